#pragma once

#include "core/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>

class QTimer;
class QWebSocket;

namespace pos {

// A device's link to the branch's kitchen hub: one WebSocket to
// ws://<host>:<port>/, a hello after every connect, and every frame the hub
// sends passed on (messages). The link counts as up from the hub's welcome
// (status true) until it drops (status false, only for a welcomed link). A
// failed attempt or a dropped link is retried after the retry delay, without
// end, until close(). Both ends ping every 5 seconds; a ping the hub left
// unanswered ends the link. A hub frame over 16 MiB ends the link too.
//
// The signals are delivered on a later turn of the event loop, in the order
// of the events (status true comes before the welcome's message), and
// never after close().
class LanSocket : public QObject {
    Q_OBJECT
public:
    using HelloBuilder = std::function<Json()>;
    using Report = std::function<void(std::exception_ptr error, const QString& what)>;

    struct Timing {
        std::chrono::milliseconds connectTimeout{4000};
        std::chrono::milliseconds retryDelay{2000};
        std::chrono::milliseconds pingInterval{5000};
    };

    // host: a name or an IPv4 address, no port. hello: called anew before
    // every hello, so it reflects the current settings.
    LanSocket(QString host, HelloBuilder hello, quint16 port = 8766, QObject* parent = nullptr);
    LanSocket(QString host, HelloBuilder hello, quint16 port, Timing timing, Report report = {},
              QObject* parent = nullptr);
    ~LanSocket() override;

    // One attempt: opens the WebSocket (giving up after the connect
    // time-out) and sends the hello. Does nothing when closed, when a
    // WebSocket is open or while an attempt runs. A failure schedules the
    // next attempt.
    QCoro::Task<void> connect();
    // False before the welcome, without an open WebSocket or when the send
    // fails; nothing is queued here.
    bool send(const Json& frame);
    // Closes for good: no retry, the open WebSocket closed (waiting a moment
    // for its end), no more signals.
    QCoro::Task<void> close();

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool isClosed() const { return m_closed; }
    bool isWelcomed() const { return m_welcomed; }
    bool hasOpenSocket() const { return m_socket != nullptr; }

signals:
    void status(bool welcomed);
    void messages(const pos::Json& frame);

private:
    void onFrame(const QString& text);
    void drop();
    void onPingTick();
    void deliverStatus(bool up);
    void deliverMessage(const Json& frame);
    void forgetSocket();

    QString m_host;
    quint16 m_port;
    HelloBuilder m_hello;
    Timing m_timing;
    Report m_report;
    QWebSocket* m_socket = nullptr; // owned; deleted later when forgotten
    QTimer* m_retry = nullptr;
    QTimer* m_ping = nullptr;
    bool m_awaitingPong = false;
    bool m_attempting = false;
    bool m_closed = false;
    bool m_streamsClosed = false;
    bool m_welcomed = false;
};

} // namespace pos
