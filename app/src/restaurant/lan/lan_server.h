#pragma once

#include "core/clock.h"
#include "core/json.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QTimer;
class QWebSocket;

namespace pos {

class LanGate;

// The kitchen hub's server on the branch network: an HTTP server (port 8766
// by default, all IPv4 interfaces) whose clients upgrade to a WebSocket and
// exchange the frames of lan_frames.h. A client is accepted once its hello
// carries the branch's network code and the owner's hello check gives the
// welcome; until then its frames are dropped unanswered. Any request that is
// not an upgrade gets {"service": "tavlo-one-kitchen-hub", "clients": n}.
//
// Only clients that prove the code are kept: the front door (LanGate) caps
// connections without an accepted hello per address and in total (a new one
// closes the oldest of them, so silent connections never keep a device
// out), closes a socket with no accepted hello after 10 seconds, a client
// frame over 256 KiB, a request head over 8 KiB, and a client that leaves
// more than 8 MiB unread; a wrong code holds its address off for a second,
// all addresses together get a few wrong codes a minute (addresses that
// proved the code before are not held up by that), and codes are compared
// in constant time (an empty code lets nobody in). Accepted clients are
// capped per device (a new link closes its oldest) and in total (past it a
// hello is refused), and so are the unsent bytes of all of them (past it the
// client holding the most is cut). Both ends ping every 5 seconds; a client
// that did not answer the last ping is cut.
class LanServer : public QObject {
    Q_OBJECT
public:
    // Gives the welcome frame's text for an accepted hello (lanFrameText,
    // or one made from kept texts), or none to refuse it.
    using HelloCheck = std::function<std::optional<QString>(const Json& hello)>;
    // Sends one frame back to the client whose frame is being handled.
    using Reply = std::function<void(const Json& frame)>;
    // Handles a frame (other than hello and ping) of an accepted client.
    using MessageHandler = std::function<void(const Json& hello, const Json& frame, const Reply& reply)>;
    // Hears of a frame that did not read or that its handler failed on.
    using Report = std::function<void(std::exception_ptr error, const QString& what)>;

    struct Options {
        QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
        quint16 port = 8766; // 0 picks a free port (tests)
        QString code;        // the branch's network code; empty: nobody is accepted
        int helloTimeoutMs = 10000;
        int maxPending = 64;       // sockets without an accepted hello, all addresses
        int maxPendingPerPeer = 4; // the same, one address
        qint64 maxBacklogBytes = 8 * 1024 * 1024; // unsent bytes a client may hold up
        int wrongCodesPerMinute = 10;             // all addresses together
        qint64 maxTotalBacklogBytes = 64 * 1024 * 1024; // the same, all clients together
        int maxClients = 64;                      // accepted clients in total
        int maxClientsPerDevice = 2;              // accepted clients of one hello "deviceId"
        int pingIntervalMs = 5000;
        const Clock* clock = nullptr; // none: the machine's stopwatch
        Report report;                // none: the error reporter
    };

    LanServer(HelloCheck helloCheck, MessageHandler handler, Options options, QObject* parent = nullptr);
    ~LanServer() override;

    // Listens; does nothing when already listening. Throws std::runtime_error
    // when the port cannot be bound (the server stays stopped).
    QCoro::Task<void> start();
    // Closes every client's WebSocket (waiting a moment for each to end),
    // empties the table and cuts the connections still open. A later start
    // listens anew.
    QCoro::Task<void> stop();
    bool running() const;
    // The port listened on (the chosen one when 0 was asked); 0 when stopped.
    quint16 serverPort() const;
    // The next hellos are checked against this code; accepted clients stay.
    void setCode(const QString& code);

    // Sends the frame, encoded once, to every accepted client (for which
    // `to`, when given, is true on its hello), in the order they connected.
    // A client whose send fails is dropped.
    void broadcast(const Json& frame, const std::function<bool(const Json& hello)>& to = {});
    // Whether any client is accepted.
    bool hasClients() const;
    // The hellos of the accepted clients, in the order they connected.
    std::vector<Json> clients() const;
    // Open WebSockets, accepted or not (what the plain answer counts).
    int openSockets() const;
    // Connections without an accepted hello (plain requests included).
    int pendingConnections() const;
    // What Qt holds for all connections now.
    qint64 bufferedBytes() const;

signals:
    // A client was accepted or left; for listeners that show the count.
    void clientsChanged();
    // A hello came with a wrong code (someone may be guessing it).
    void wrongCode();

private:
    struct Client {
        QWebSocket* socket = nullptr; // owned; deleted later when it leaves
        Json hello;                   // empty object until a hello is accepted
        QTimer* pingTimer = nullptr;
        bool awaitingPong = false;
    };

    void answerPlainRequest(QTcpSocket* socket, const QByteArray& head);
    void onNewSocket(QWebSocket* socket);
    void onMessage(QWebSocket* socket, const QString& text);
    void onHello(QWebSocket* socket, Json frame);
    void refuse(QWebSocket* socket);
    // Makes room for the socket's accepted hello: closes the oldest links of
    // the same device beyond its cap; false when the total cap is full.
    bool roomForClient(QWebSocket* socket, const Json& hello);
    // When all clients together hold too much unsent, cuts the one that
    // holds the most.
    void cutLargestBacklog();
    void send(QWebSocket* socket, const QString& text);
    void onPingTick(QWebSocket* socket);
    Client* clientOf(QWebSocket* socket);
    // Takes the socket out of the table; it is deleted once it has ended.
    void remove(QWebSocket* socket);
    void report(std::exception_ptr error, const QString& what) const;

    HelloCheck m_helloCheck;
    MessageHandler m_handler;
    Options m_options;
    std::unique_ptr<LanGate> m_gate;
    std::vector<Client> m_clients;
};

} // namespace pos
