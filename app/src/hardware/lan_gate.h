#pragma once

#include "core/clock.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace pos {

// A server of the shop's network that could not listen: the port it asked
// for, and whether another program holds that port.
class ListenError : public std::runtime_error {
public:
    ListenError(const std::string& what, quint16 port, bool addressInUse)
        : std::runtime_error(what)
        , m_port(port)
        , m_addressInUse(addressInUse)
    {
    }
    quint16 port() const { return m_port; }
    bool addressInUse() const { return m_addressInUse; }

private:
    quint16 m_port;
    bool m_addressInUse;
};

// What the owner is told of a hub that did not start.
struct ListenFailure {
    quint16 port = 0;          // 0: the failure did not name one
    bool addressInUse = false; // another program holds the port
    QString message;           // the failure as the system gave it

    // From a failure caught while starting a hub; any exception reads.
    static ListenFailure of(std::exception_ptr error);

    // Writes the failure to the log as one line naming the server:
    // "<server>: port N is taken by another program (...)" when another
    // program holds the port (what scripts that start the till look for to
    // start it again on another port), else "<server> did not start: ...".
    void log(const QString& server) const;
};

// The front door of the till's servers on the shop's network (the customer
// display hub and the kitchen hub). Anyone on that network can connect, so
// what a peer costs the till is bounded here, the same way for both:
//  - connections that have not proven the server's code (plain requests and
//    WebSockets before an accepted hello) are capped in total and per
//    address; more are closed at once;
//  - a request head must arrive within 5 seconds and 8 KiB;
//  - a WebSocket frame or message larger than maxFrameBytes closes its
//    socket, and what Qt reads ahead of a peer is capped;
//  - a socket without an accepted hello after helloTimeoutMs is closed with
//    helloCloseCode, and one that would be answered before its hello (Qt's
//    own pong) is cut;
//  - a socket whose unsent backlog passes maxBacklogBytes is cut;
//  - codes are compared in constant time, an empty code matches nothing,
//    and a wrong code holds its address off for a while (and, when
//    wrongCodesPerMinute is set, counts against one allowance for all).
// The owner answers plain requests (plainRequest), takes the WebSockets
// (newSocket), tells the gate which proved their code (accept) or are being
// refused (refusing), and checks a socket's backlog after sending to it.
class LanGate : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxFrameBytes = 64 * 1024;
        qint64 maxBacklogBytes = 8 * 1024 * 1024;
        int helloTimeoutMs = 10000;
        int maxPending = 32;
        int maxPendingPerPeer = 4;
        qint64 retryAfterWrongCodeMs = 1000; // per address
        int wrongCodesPerMinute = 0;         // all addresses together; 0: no shared allowance
        // An address that proved the code before is not held up by the
        // shared allowance (only by its own wrong codes): strangers guessing
        // do not keep the shop's own devices out.
        bool provenPeersSkipAllowance = false;
        // When the caps on unproven connections are full, a new one closes
        // the oldest unproven connection of the address holding the most
        // (of its own address, when that cap is the full one) instead of
        // being refused: silent connections cannot keep a device out, since
        // its hello follows its connection at once.
        bool newPendingReplacesOldest = false;
        int helloCloseCode = 4401;
        QString helloCloseReason = QStringLiteral("unauthorized");
        const Clock* clock = nullptr; // none: the machine's stopwatch
    };

    static constexpr qsizetype kMaxRequestHead = 8 * 1024;
    static constexpr int kRequestHeadLimitMs = 5000;

    // serverName: what the WebSocket handshake names the server.
    LanGate(QString serverName, Limits limits, QObject* parent = nullptr);
    ~LanGate() override;

    // Throws ListenError naming the address when it cannot listen.
    void listen(const QHostAddress& address, quint16 port);
    // Stops listening and cuts the connections not yet upgraded; WebSockets
    // handed out stay their owner's.
    void close();
    bool listening() const;
    quint16 serverPort() const;
    const Limits& limits() const { return m_limits; }

    // Connections that have not proven their code yet.
    int pendingConnections() const;
    // What Qt holds for all connections now: input not yet processed and
    // output not yet sent.
    qint64 bufferedBytes() const;

    // The socket proved its code: it leaves the caps and its hello time-out.
    void accept(QWebSocket* socket);
    // The socket's refusal is on its way out: it may be answered that.
    void refusing(QWebSocket* socket);
    // Cuts the socket when it went past its bounds; true when it did. The
    // socket's end is reported by its disconnected signal, possibly before
    // this returns.
    bool cutIfOverBounds(QWebSocket* socket);

    // Constant-time comparison; an empty expected code matches nothing.
    static bool codeMatches(const QString& expected, const QString& given);
    // Whether a code from this address may be tried now.
    bool mayTryCode(const QHostAddress& peer);
    // Whether this address is held off after a wrong code (the shared
    // allowance aside).
    bool peerThrottled(const QHostAddress& peer);
    // Counts a wrong code from this address.
    void wrongCode(const QHostAddress& peer);
    // Wrong codes counted since the gate was made.
    int wrongCodes() const { return m_wrongCodeCount; }

    // Six random digits.
    static QString newCode();
    // The value of one header line of an HTTP request head; empty when absent.
    static QByteArray headerValue(const QByteArray& head, const QByteArray& lowerName);

signals:
    // A request that is not a WebSocket upgrade, with its head (up to the
    // blank line). The receiver writes its answer and closes the socket; the
    // socket deletes itself once disconnected.
    void plainRequest(QTcpSocket* socket, const QByteArray& head);
    // An upgraded WebSocket, without parent: the receiver owns it (and
    // deletes it with deleteLater). Its frame limits and hello time-out are set.
    void newSocket(QWebSocket* socket);
    // A wrong code was counted; for the owner to tell its user.
    void wrongCodeCounted();

private:
    struct Guarded {
        QPointer<QTcpSocket> transport;
        bool accepted = false;
        bool refused = false;
    };
    struct Pending {
        QPointer<QTcpSocket> socket;
        QString peer;
    };

    void onNewConnection();
    void onRequestBytes(QTcpSocket* socket);
    void onNewSocket();
    bool admit(QTcpSocket* socket);
    // Closes the oldest unproven connection of `peer` (of the address
    // holding the most when empty); false when there is none.
    bool closeOldestPending(const QString& peer);
    QTcpSocket* transportOf(const QWebSocket& socket) const;
    qint64 elapsedMs() const;

    QString m_serverName;
    Limits m_limits;
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QWebSocketServer> m_upgrader;
    QHash<QWebSocket*, Guarded> m_sockets;
    std::vector<Pending> m_pending;
    // Addresses that gave a wrong code recently, with when.
    QHash<QString, qint64> m_failedPeers;
    // When recent wrong codes came, from anyone (the last minute's).
    QList<qint64> m_wrongCodes;
    int m_wrongCodeCount = 0;
    // Addresses whose sockets proved the code.
    QSet<QString> m_provenPeers;
    QElapsedTimer m_uptime;
};

} // namespace pos
