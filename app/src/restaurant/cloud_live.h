#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <memory>

class QTimer;
class QWebSocket;

namespace pos {

// The back office's live link: a WebSocket that pushes restaurant events.
// It reconnects by itself 3 seconds after every failure or drop until
// closed, and reports the link up only once the back office greets the
// device ({"type": "hello"}), down only when a greeted connection ends.
// Every JSON object received (the greeting too) is passed on through
// events(), in order, a turn's share at a time; anything else is dropped.
//
// The address carries the device token in its query, as the back office
// expects; address() is the form to show or log, with the token hidden.
class CloudLive : public QObject {
    Q_OBJECT
public:
    struct Timing {
        // Giving up on an attempt that has not opened the socket.
        std::chrono::milliseconds connectLimit{8000};
        // Keep-alive; a ping still unanswered when the next is due ends
        // the connection.
        std::chrono::milliseconds pingEvery{20000};
        std::chrono::milliseconds reconnectAfter{3000};
    };
    // A larger message closes the connection.
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    // What the socket takes in per turn of the loop: one message at its
    // largest (with its frame's head), so that a burst of thousands of
    // events sent at once reaches here a slice at a time.
    static constexpr qint64 kReadBufferBytes = kMaxMessageBytes + 64;
    // How long one turn of the loop hands messages on before the rest wait
    // for the next turn.
    static constexpr std::chrono::milliseconds kHandOverPerTurn{8};

    explicit CloudLive(QUrl uri, QObject* parent = nullptr);
    CloudLive(QUrl uri, Timing timing, QObject* parent = nullptr);
    ~CloudLive() override;

    // Opens the socket unless the link is closed or already has one.
    void connect();
    // Ends the link for good: cancels a pending reconnect, closes the socket
    // (an attempt under way included) and emits nothing more.
    void close();

    bool connected() const { return m_connected; }
    bool closed() const { return m_closed; }
    // Whether a reconnect is scheduled.
    bool reconnectPending() const;
    // The address with the device token replaced.
    QString address() const;

    // The text form of a link address with its "device" value hidden.
    static QString redacted(const QUrl& uri);

signals:
    void events(const pos::Json& message);
    void status(bool up);

private:
    void drop();
    void onText(const QString& text);
    // Hands the messages received on, for one turn's share of time.
    void handOver();
    void onPingDue();

    QUrl m_uri;
    Timing m_timing;
    std::unique_ptr<QWebSocket> m_socket;
    QTimer* m_retry = nullptr;
    QTimer* m_limit = nullptr;
    QTimer* m_ping = nullptr;
    bool m_closed = false;
    bool m_connected = false;
    bool m_pongDue = false;
    // Received and not yet handed on, oldest first, each with the
    // connection it came on.
    struct Received {
        quint64 connection = 0;
        QByteArray text;
    };
    std::deque<Received> m_inbox;
    // Counts the connections opened; the greeting counts on the open one only.
    quint64 m_connection = 0;
    bool m_handOverQueued = false;
};

} // namespace pos
