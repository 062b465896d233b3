/*
 * Keeps the table of the hub's WebSocket links and moves frames between them and the owner's
 * callbacks. A socket from the gate enters m_clients with an empty hello, and that emptiness is
 * what marks a link as not accepted. onMessage sends a hello to onHello, which checks the code,
 * the owner's check and the room before storing it; an accepted link's other frames are answered
 * as pings or go to m_handler. Frames to accepted links leave through send(), which can drop its
 * own link or cut another, so entries of the table are looked up again after such calls.
 */
#include "restaurant/lan/lan_server.h"

#include "core/errors.h"
#include "core/latch.h"
#include "diagnostics/error_reporting.h"
#include "hardware/lan_gate.h"
#include "restaurant/lan/lan_frames.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>

namespace pos {

namespace {

// How long stop() waits for the clients' sockets to end.
constexpr std::chrono::milliseconds kStopWait{1000};
// How long a refused socket may take to end after its close.
constexpr int kRefusedEndMs = 2000;

} // namespace

LanServer::LanServer(HelloCheck helloCheck, MessageHandler handler, Options options, QObject* parent)
    : QObject(parent)
    , m_helloCheck(std::move(helloCheck))
    , m_handler(std::move(handler))
    , m_options(std::move(options))
{
    // The network code is not among the limits: it stays in m_options and is compared at each
    // hello, which is why setCode() works without a new gate.
    LanGate::Limits limits;
    limits.maxFrameBytes = kLanClientFrameMaxBytes;
    limits.maxBacklogBytes = m_options.maxBacklogBytes;
    limits.helloTimeoutMs = m_options.helloTimeoutMs;
    limits.maxPending = m_options.maxPending;
    limits.maxPendingPerPeer = m_options.maxPendingPerPeer;
    limits.wrongCodesPerMinute = m_options.wrongCodesPerMinute;
    limits.provenPeersSkipAllowance = true;
    limits.newPendingReplacesOldest = true;
    limits.helloCloseCode = kLanUnauthorizedCloseCode;
    limits.clock = m_options.clock;
    m_gate = std::make_unique<LanGate>(QString::fromLatin1(kLanServiceName), limits);
    connect(m_gate.get(), &LanGate::plainRequest, this, &LanServer::answerPlainRequest);
    connect(m_gate.get(), &LanGate::newSocket, this, &LanServer::onNewSocket);
    connect(m_gate.get(), &LanGate::wrongCodeCounted, this, &LanServer::wrongCode);
}

LanServer::~LanServer()
{
    // Each socket is disconnected from the server before abort(): the "disconnected" handler would
    // otherwise call remove() and erase from m_clients while this loop walks it.
    for (Client& client : m_clients) {
        client.socket->disconnect(this);
        client.socket->abort();
        client.socket->deleteLater();
    }
    m_clients.clear();
}

QCoro::Task<void> LanServer::start()
{
    if (m_gate->listening())
        co_return;
    // A failure to bind thrown here is kept in the task and comes out where the caller awaits it.
    m_gate->listen(m_options.bindAddress, m_options.port);
    co_return;
}

QCoro::Task<void> LanServer::stop()
{
    // The table is emptied before any socket is closed, so from here on clientOf() does not find
    // these sockets and a late reply to one of them is not sent.
    const std::vector<Client> clients = std::move(m_clients);
    m_clients.clear();
    // The latch is also the context of the connections below, so they go away with it when this
    // coroutine ends.
    Latch allEnded;
    auto open = std::make_shared<int>(0);
    for (const Client& client : clients) {
        QWebSocket* socket = client.socket;
        socket->disconnect(this);
        if (client.pingTimer)
            client.pingTimer->stop();
        // A socket that has already ended gives no further "disconnected"; counted in, it would
        // hold the latch until the time runs out.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            continue;
        }
        ++*open;
        connect(socket, &QWebSocket::disconnected, &allEnded, [socket, open, latch = &allEnded] {
            socket->deleteLater();
            if (--*open == 0)
                latch->release();
        });
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("hub stopped"));
    }
    // The wait below runs the event loop, which may delete sockets that have ended. The raw
    // pointers in `clients` would then dangle, while these turn null.
    std::vector<QPointer<QWebSocket>> waited;
    for (const Client& client : clients)
        waited.emplace_back(client.socket);
    // With nothing counted, for example no clients at all, no handler would release the latch and
    // the wait would last the whole kStopWait.
    if (*open > 0)
        co_await qCoro(&allEnded, &Latch::released, kStopWait);
    // Those that did not end in time are cut.
    for (const QPointer<QWebSocket>& socket : waited) {
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
            socket->disconnect(&allEnded);
            socket->abort();
            socket->deleteLater();
        }
    }
    m_gate->close();
    // One signal for the whole batch, given even when none of its sockets had an accepted hello,
    // unlike in remove().
    if (!clients.empty())
        emit clientsChanged();
}

bool LanServer::running() const
{
    return m_gate->listening();
}

quint16 LanServer::serverPort() const
{
    return m_gate->serverPort();
}

void LanServer::setCode(const QString& code)
{
    m_options.code = code;
}

int LanServer::openSockets() const
{
    return static_cast<int>(m_clients.size());
}

int LanServer::pendingConnections() const
{
    return m_gate->pendingConnections();
}

qint64 LanServer::bufferedBytes() const
{
    return m_gate->bufferedBytes();
}

std::vector<Json> LanServer::clients() const
{
    std::vector<Json> out;
    for (const Client& client : m_clients) {
        if (!client.hello.empty())
            out.push_back(client.hello);
    }
    return out;
}

void LanServer::answerPlainRequest(QTcpSocket* socket, const QByteArray&)
{
    Json body = Json::object();
    body["service"] = kLanServiceName;
    body["clients"] = openSockets();
    const QByteArray text = QByteArray::fromStdString(body.dump());
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    // Qt writes out what is still buffered before it closes the connection, so the answer is not
    // cut short.
    socket->disconnectFromHost();
}

void LanServer::onNewSocket(QWebSocket* socket)
{
    // A frame goes as one WebSocket fragment: split at the library's
    // default size, a fragment may end inside a character, and the device's
    // side refuses such a fragment (close 1007), so a large welcome with
    // Arabic names would never arrive. A device takes frames this large.
    socket->setOutgoingFrameSize(std::min<quint64>(quint64(kLanHubFrameMaxBytes), QWebSocket::maxOutgoingFrameSize()));
    Client client;
    client.socket = socket;
    client.hello = Json::object();
    // A child of the socket, so it is deleted with it. It stays idle until onHello starts it at
    // the first accepted hello.
    client.pingTimer = new QTimer(socket);
    client.pingTimer->setInterval(m_options.pingIntervalMs);
    connect(client.pingTimer, &QTimer::timeout, this, [this, socket] { onPingTick(socket); });
    // The handlers capture the socket and look its entry up: a pointer to the Client would go
    // stale when the vector grows or loses an entry.
    connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (Client* c = clientOf(socket))
            c->awaitingPong = false;
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { onMessage(socket, text); });
    // Links ended by a bare abort(), as in onPingTick and cutLargestBacklog, leave the table
    // through this handler.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        remove(socket);
        socket->deleteLater();
    });
    m_clients.push_back(client);
}

// With the default 5000 ms, a ping sent at 5 s and still unanswered at 10 s ends the link at that
// tick. A client that dies just after answering is cut almost two intervals later.
void LanServer::onPingTick(QWebSocket* socket)
{
    Client* client = clientOf(socket);
    if (!client)
        return;
    if (client->awaitingPong) {
        // The last ping went unanswered: the client is gone or stuck.
        socket->abort();
        return;
    }
    client->awaitingPong = true;
    socket->ping();
    // send() checks the bounds too, but only when a frame goes out; this catches a link that gets
    // no frames.
    m_gate->cutIfOverBounds(socket);
}

// The pointer holds only until the table next gains or loses an entry. Callers look up again after
// a call that may do either.
LanServer::Client* LanServer::clientOf(QWebSocket* socket)
{
    for (Client& client : m_clients) {
        if (client.socket == socket)
            return &client;
    }
    return nullptr;
}

// Neither closes nor deletes the socket; that is left to the caller. A socket not in the table is
// ignored, so a second call does no harm. The signal comes last, when listeners already see the
// table without the link.
void LanServer::remove(QWebSocket* socket)
{
    auto it = std::find_if(m_clients.begin(), m_clients.end(), [socket](const Client& c) { return c.socket == socket; });
    if (it == m_clients.end())
        return;
    const bool wasAccepted = !it->hello.empty();
    if (it->pingTimer)
        it->pingTimer->stop();
    m_clients.erase(it);
    if (wasAccepted)
        emit clientsChanged();
}

void LanServer::report(std::exception_ptr error, const QString& what) const
{
    // A given hook replaces the error reporter; the two do not both hear of an error.
    if (m_options.report) {
        m_options.report(error, what);
        return;
    }
    errorReporter().captureException(error, std::nullopt, {{QStringLiteral("kind"), what}});
}

void LanServer::onMessage(QWebSocket* socket, const QString& text)
{
    Client* client = clientOf(socket);
    if (!client)
        return;
    const bool accepted = !client->hello.empty();
    std::optional<Json> frame = readLanFrame(text, kLanClientFrameMaxBytes);
    if (!frame) {
        // A stranger's noise is not worth a report; a member's is a fault.
        if (accepted)
            report(std::make_exception_ptr(FormatError(QStringLiteral("a kitchen client's frame is not a JSON object"),
                                                       text.left(200))),
                   QStringLiteral("lan.frame"));
        return;
    }
    const QString type = lanFrameType(*frame);
    // Looked at before the accepted check, since a hello is the way in. An accepted client may
    // send another, which goes through the same checks.
    if (type == QLatin1String("hello")) {
        onHello(socket, std::move(*frame));
        return;
    }
    if (!accepted)
        return;
    if (type == QLatin1String("ping")) {
        send(socket, lanFrameText(lanPongFrame(readLanPing(*frame))));
        return;
    }
    // A copy, because the handler may reply or broadcast, and a failed send erases entries and
    // would leave `client` dangling.
    const Json hello = client->hello;
    // The reply may outlive the link: the QPointer covers a socket already deleted, clientOf() one
    // that has left the table but still awaits deletion.
    QPointer<QWebSocket> target(socket);
    const Reply reply = [this, target](const Json& answer) {
        if (target && clientOf(target.data()))
            send(target.data(), lanFrameText(answer));
    };
    try {
        m_handler(hello, *frame, reply);
    } catch (...) {
        // One frame that does not read costs that frame, never the link.
        report(std::current_exception(), QStringLiteral("lan.frame"));
    }
}

void LanServer::onHello(QWebSocket* socket, Json frame)
{
    const QHostAddress peer = socket->peerAddress();
    const QString code = LanHello::codeOf(frame);
    // A try that was not allowed is not counted: it learnt nothing.
    if (!m_gate->mayTryCode(peer)) {
        refuse(socket);
        return;
    }
    if (!LanGate::codeMatches(m_options.code, code)) {
        m_gate->wrongCode(peer);
        refuse(socket);
        return;
    }
    // The code stays here: the table and its listeners get the hello without it.
    frame.erase("code");
    // A check that throws leaves this empty, so the hello is reported and then refused just like
    // one the check turned down.
    std::optional<QString> welcome;
    try {
        welcome = m_helloCheck(frame);
    } catch (...) {
        report(std::current_exception(), QStringLiteral("lan.hello"));
    }
    // The entry is looked up only after the check, which is the owner's code and may have changed
    // the table.
    Client* client = clientOf(socket);
    if (!client)
        return;
    if (!welcome) {
        refuse(socket);
        return;
    }
    // A repeated hello must not start the timer again: that would put off the tick already due.
    const bool first = client->hello.empty();
    if (!roomForClient(socket, frame)) {
        refuse(socket);
        return;
    }
    // roomForClient may have erased earlier entries, which shifts the later ones down: with an old
    // link in slot 0 and this one in slot 1, this one is now in slot 0 and the former pointer is
    // wrong.
    client = clientOf(socket);
    if (!client)
        return;
    // The stored hello still holds its "t", by which onMessage chose this path, so it is not empty
    // and the link counts as accepted from here.
    client->hello = std::move(frame);
    m_gate->accept(socket);
    if (first)
        client->pingTimer->start();
    send(socket, *welcome);
    emit clientsChanged();
}

bool LanServer::roomForClient(QWebSocket* socket, const Json& hello)
{
    // A hello without a device id is not grouped with others; only the total cap applies to it.
    const QString deviceId = LanHello::fromJson(hello).deviceId.value_or(QString());
    std::vector<QWebSocket*> sameDevice;
    int accepted = 0;
    for (const Client& client : m_clients) {
        // The socket's own entry is not counted, so an accepted client that repeats its hello does
        // not take a second place.
        if (client.hello.empty() || client.socket == socket)
            continue;
        ++accepted;
        if (!deviceId.isEmpty() && LanHello::fromJson(client.hello).deviceId == deviceId)
            sameDevice.push_back(client.socket);
    }
    // The oldest links of the device go first: one that came back after a
    // blip replaces the link it left behind.
    const std::size_t keep = std::size_t(std::max(0, m_options.maxClientsPerDevice - 1));
    // With a cap of 2, keep is 1: of two older links the first is closed (0 + 1 < 2) and the
    // second stays (1 + 1 is not below 2), which with the new one makes two. Adding keep to i, not
    // subtracting it from the size, avoids wrapping below zero when the list is shorter than keep.
    for (std::size_t i = 0; i + keep < sameDevice.size(); ++i) {
        QWebSocket* old = sameDevice[i];
        remove(old);
        old->disconnect(this);
        connect(old, &QWebSocket::disconnected, old, &QObject::deleteLater);
        // The socket is the timer's context, so the cut is dropped if the socket has been deleted
        // by then.
        QTimer::singleShot(kRefusedEndMs, old, [old] { old->abort(); });
        old->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("replaced"));
        --accepted;
    }
    return accepted < m_options.maxClients;
}

// Also ends the link of an accepted client whose repeated hello fails. The server's handlers are
// cut off before the close, so frames still arriving are not handled; the error frame is queued
// ahead of the close and reaches the client first.
void LanServer::refuse(QWebSocket* socket)
{
    remove(socket);
    m_gate->refusing(socket);
    socket->disconnect(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    // One that does not answer the close is cut a little later.
    QTimer::singleShot(kRefusedEndMs, socket, [socket] { socket->abort(); });
    socket->sendTextMessage(lanFrameText(lanErrorFrame()));
    socket->close(QWebSocketProtocol::CloseCode(kLanUnauthorizedCloseCode), QStringLiteral("unauthorized"));
}

void LanServer::send(QWebSocket* socket, const QString& text)
{
    // sendTextMessage returns UTF-8 bytes, not characters: an Arabic letter is one QChar but two
    // bytes, so a comparison with text.size() would take a good send for a failed one.
    const QByteArray bytes = text.toUtf8();
    if (socket->sendTextMessage(text) != bytes.size()) {
        // Its end is reported by the socket itself later.
        remove(socket);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater, Qt::UniqueConnection);
        // Removes only the connections to the server; the deleteLater one just made has the socket
        // as its receiver and stays.
        socket->disconnect(this);
        socket->abort();
        return;
    }
    if (!m_gate->cutIfOverBounds(socket))
        cutLargestBacklog();
}

void LanServer::cutLargestBacklog()
{
    if (m_gate->bufferedBytes() <= m_options.maxTotalBacklogBytes)
        return;
    // All links together hold too much unsent: the one holding the most goes.
    QWebSocket* largest = nullptr;
    // At most one link is cut per call, and on a tie the one that connected first. The abort waits
    // until after the loop because it may erase the entry, and a link with nothing unsent is
    // spared.
    qint64 most = -1;
    for (const Client& client : m_clients) {
        const qint64 backlog = client.socket->bytesToWrite();
        if (backlog > most) {
            most = backlog;
            largest = client.socket;
        }
    }
    if (largest && most > 0)
        largest->abort();
}

bool LanServer::hasClients() const
{
    return std::any_of(m_clients.begin(), m_clients.end(), [](const Client& c) { return !c.hello.empty(); });
}

void LanServer::broadcast(const Json& frame, const std::function<bool(const Json& hello)>& to)
{
    // Sockets are gathered first because sending may erase entries, which would break a loop over
    // m_clients.
    std::vector<QWebSocket*> targets;
    for (const Client& client : m_clients) {
        if (client.hello.empty())
            continue;
        if (to) {
            bool chosen = false;
            // A filter that throws leaves out that client only; the rest still get the frame.
            try {
                chosen = to(client.hello);
            } catch (...) {
                report(std::current_exception(), QStringLiteral("lan.broadcast"));
            }
            if (!chosen)
                continue;
        }
        targets.push_back(client.socket);
    }
    // Encoded once, and only when someone is to get it.
    if (targets.empty())
        return;
    const QString text = lanFrameText(frame);
    for (QWebSocket* socket : targets) {
        // An earlier send in this loop may have cut this link for its backlog; its pointer is only
        // compared here, not followed, until it is found in the table.
        if (clientOf(socket))
            send(socket, text);
    }
}

} // namespace pos
