#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;
class QWebSocket;

namespace pos {

// The customer display's side of the link: connects to the till's hub,
// announces itself with a hello after every connect, passes on the state
// frames it receives and sends pay results. It retries every 3 seconds,
// for ever, until closed, except after the hub refused its pairing code:
// retrying a wrong code only counts against the till's guess limit, so the
// client then waits for a new connectToHub (with a new code). A hello the
// hub did not try (it was holding off guesses) is retried as usual.
class DisplayClient : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds connectLimit{5000};
        std::chrono::milliseconds reconnectAfter{3000};
    };

    // hello: builds the hello frame, {"t": "hello", "terminal", "code"}.
    DisplayClient(QString host, quint16 port, std::function<Json()> hello, QObject* parent = nullptr);
    DisplayClient(QString host, quint16 port, std::function<Json()> hello, Timing timing, QObject* parent = nullptr);
    ~DisplayClient() override;

    bool connected() const { return m_connected; }
    // The link now up (the hello went out), unique among every client of
    // the program; 0 before the first. A frame sent on one link and not
    // confirmed is sent again on the next.
    int linkId() const { return m_link; }
    // The hub refused the code of the last hello; no retry until the next
    // connectToHub.
    bool refused() const { return m_refused; }
    void connectToHub();
    // False when no socket is open or the send fails. True says only that
    // the socket took the bytes: a link that died unnoticed takes them too,
    // so what must arrive waits for the hub's confirmation (payConfirmed).
    bool send(const Json& frame);
    // Never connects again afterwards.
    void close();

signals:
    // A state frame of the till (the hub's own messages are not passed on).
    void received(const pos::Json& frame);
    void connectedChanged(bool connected);
    // The hub refused the pairing code.
    void codeRefused();
    // The hub took the pay result of this request ({"t": "pay_ack", "id"}).
    void payConfirmed(const QString& requestId);

private:
    void scheduleReconnect();
    void onRefused();

    QString m_host;
    quint16 m_port;
    std::function<Json()> m_hello;
    Timing m_timing;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer* m_reconnect = nullptr;
    QTimer* m_connectLimit = nullptr;
    bool m_closed = false;
    bool m_connected = false;
    bool m_refused = false;
    int m_link = 0;
};

} // namespace pos
