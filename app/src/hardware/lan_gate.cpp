/*
 * Accepts TCP connections, peeks at each request head and hands the connection on as a plain
 * request or a WebSocket while holding it to limits. A connection enters m_pending in admit and
 * stays counted there until it is gone or accepted. An upgraded one also gets an entry in
 * m_sockets, whose accepted and refused marks tell cutIfOverBounds what the peer may be sent.
 * Wrong codes are kept per address and in one shared list, both timed by elapsedMs; mayTryCode
 * reads them, while accept and wrongCode record how a try ended.
 */
#include "hardware/lan_gate.h"

#include "core/secure_random.h"

#include <QDebug>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <stdexcept>

#include <openssl/crypto.h>

namespace pos {

namespace {

// How long one wrong code counts against the shared allowance.
constexpr qint64 kWrongCodeWindowMs = 60 * 1000;
// Past this many remembered addresses, expired ones are forgotten.
constexpr qsizetype kFailedPeersPruneAt = 1024;

} // namespace

// Rethrows the stored exception to sort it by type. Only ListenError carries a port, so other
// failures leave port at 0 and addressInUse false. The ListenError handler has to come before the
// std::exception one, which would catch it as well and lose both values.
ListenFailure ListenFailure::of(std::exception_ptr error)
{
    ListenFailure failure;
    try {
        std::rethrow_exception(error);
    } catch (const ListenError& e) {
        failure.port = e.port();
        failure.addressInUse = e.addressInUse();
        failure.message = QString::fromStdString(e.what());
    } catch (const std::exception& e) {
        failure.message = QString::fromStdString(e.what());
    } catch (...) {
        failure.message = QStringLiteral("unknown error");
    }
    return failure;
}

void ListenFailure::log(const QString& server) const
{
    if (addressInUse && port != 0)
        qWarning().noquote() << QStringLiteral("%1: port %2 is taken by another program (%3)").arg(server).arg(port).arg(message);
    else
        qWarning().noquote() << QStringLiteral("%1 did not start: %2").arg(server, message);
}

// The stopwatch starts here because elapsedMs falls back to it when the limits name no clock.
LanGate::LanGate(QString serverName, Limits limits, QObject* parent)
    : QObject(parent)
    , m_serverName(std::move(serverName))
    , m_limits(std::move(limits))
{
    m_uptime.start();
}

LanGate::~LanGate()
{
    close();
}

void LanGate::listen(const QHostAddress& address, quint16 port)
{
    // A second call while listening changes nothing, not even when it names another address or
    // port.
    if (m_server)
        return;
    // The server stays local until listening has worked, so a throw leaves the gate as it was and
    // listen can be tried again.
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address, port))
        throw ListenError(QStringLiteral("%1 cannot listen on %2:%3: %4")
                              .arg(m_serverName, address.toString())
                              .arg(port)
                              .arg(server->errorString())
                              .toStdString(),
                          port, server->serverError() == QAbstractSocket::AddressInUseError);
    connect(server.get(), &QTcpServer::newConnection, this, &LanGate::onNewConnection);
    // The upgrader never listens on a port of its own. It gets its connections from onRequestBytes
    // through handleConnection and does the WebSocket handshake on them.
    m_upgrader = std::make_unique<QWebSocketServer>(m_serverName, QWebSocketServer::NonSecureMode);
    connect(m_upgrader.get(), &QWebSocketServer::newConnection, this, &LanGate::onNewSocket);
    m_server = std::move(server);
}

void LanGate::close()
{
    if (m_server) {
        m_server->disconnect(this);
        m_server->close();
    }
    m_server.reset();
    m_upgrader.reset();
    // Connections still reading their request head go with the server;
    // upgraded ones belong to their WebSocket's owner.
    QSet<const QTcpSocket*> upgraded;
    for (const Guarded& guarded : std::as_const(m_sockets))
        upgraded.insert(guarded.transport.data());
    // Aborting a socket can emit its signals at once, and handlers may come back into the gate.
    // The loop therefore walks a moved-out list, and m_pending is refilled with the upgraded
    // connections that have not proven their code, which stay counted.
    const auto pending = std::move(m_pending);
    m_pending.clear();
    for (const Pending& entry : pending) {
        if (entry.socket && !upgraded.contains(entry.socket.data()))
            entry.socket->abort();
        else if (entry.socket)
            m_pending.push_back(entry);
    }
}

bool LanGate::listening() const
{
    return m_server != nullptr;
}

quint16 LanGate::serverPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

qint64 LanGate::elapsedMs() const
{
    return m_limits.clock ? m_limits.clock->elapsedMs() : m_uptime.elapsed();
}

int LanGate::pendingConnections() const
{
    // Entries whose socket has been deleted linger until admit clears them out, so the list's size
    // alone could be too high.
    int count = 0;
    for (const Pending& pending : m_pending)
        count += pending.socket ? 1 : 0;
    return count;
}

qint64 LanGate::bufferedBytes() const
{
    // Between its upgrade and accept a connection is in both m_pending and m_sockets. The set
    // keeps its bytes from being counted twice.
    QSet<const QTcpSocket*> seen;
    qint64 total = 0;
    auto add = [&](const QTcpSocket* socket) {
        if (socket && !seen.contains(socket)) {
            seen.insert(socket);
            total += socket->bytesAvailable() + socket->bytesToWrite();
        }
    };
    for (const Pending& pending : m_pending)
        add(pending.socket.data());
    for (const Guarded& guarded : m_sockets)
        add(guarded.transport.data());
    return total;
}

QString LanGate::newCode()
{
    const QByteArray bytes = secureRandomBytes(4);
    quint32 value = 0;
    for (char b : bytes)
        value = (value << 8) | static_cast<unsigned char>(b);
    // Pads with zeros on the left, so the code has to be handled as text: the bytes 00 0F 42 47
    // give 1000007, which becomes "000007".
    return QStringLiteral("%1").arg(value % 1000000u, 6, 10, QLatin1Char('0'));
}

// Finds the first header with this name; lowerName must already be lower case, since only the name
// from the request is lowered. The loop starts at 1 to pass over the request line, and trimming
// removes the "\r" that splitting at "\n" leaves behind.
QByteArray LanGate::headerValue(const QByteArray& head, const QByteArray& lowerName)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().toLower() == lowerName)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

bool LanGate::admit(QTcpSocket* socket)
{
    // Deleted sockets go first, or they would use up places under both caps.
    std::erase_if(m_pending, [](const Pending& pending) { return !pending.socket; });
    const QString peer = socket->peerAddress().toString();
    const auto fromPeer = std::count_if(m_pending.begin(), m_pending.end(),
                                        [&](const Pending& pending) { return pending.peer == peer; });
    const bool peerFull = fromPeer >= m_limits.maxPendingPerPeer;
    const bool allFull = static_cast<int>(m_pending.size()) >= m_limits.maxPending;
    if (peerFull || allFull) {
        // When the address's own cap is full, one of its own connections has to make way, even if
        // the total is full as well. Otherwise the empty name lets closeOldestPending choose the
        // address. With the default of 4 per address, a fifth connection from one address replaces
        // its first or is refused.
        if (!m_limits.newPendingReplacesOldest || !closeOldestPending(peerFull ? peer : QString()))
            return false;
    }
    m_pending.push_back(Pending{socket, peer});
    // What Qt may read ahead of a peer: room for a request head or a whole
    // frame and the next one's start; past it the peer waits for us to read.
    socket->setReadBufferSize(kMaxRequestHead + 2 * m_limits.maxFrameBytes);
    return true;
}

bool LanGate::closeOldestPending(const QString& peer)
{
    QString from = peer;
    if (from.isEmpty()) {
        // Finds the address with the most connections in one pass. The strict comparison lets the
        // address that reaches the top count first keep it: for A, B, B, A the choice is B.
        QHash<QString, int> counts;
        int most = 0;
        for (const Pending& pending : m_pending) {
            const int n = ++counts[pending.peer];
            if (n > most) {
                most = n;
                from = pending.peer;
            }
        }
    }
    // m_pending is in the order the connections came: the first is the oldest.
    const auto oldest = std::find_if(m_pending.begin(), m_pending.end(),
                                     [&](const Pending& pending) { return pending.peer == from; });
    if (oldest == m_pending.end())
        return false;
    // The entry is erased before the abort, because abort can run handlers that change m_pending
    // and would leave the iterator invalid.
    const QPointer<QTcpSocket> socket = oldest->socket;
    m_pending.erase(oldest);
    // Its WebSocket, when it has one, reports the end to its owner.
    if (socket)
        socket->abort();
    return true;
}

void LanGate::onNewConnection()
{
    // One signal may stand for several waiting connections. m_server is tested on each round
    // because a plainRequest handler may have closed the gate meanwhile.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!admit(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The request head decides: a WebSocket upgrade goes to the upgrader,
        // anything else to the owner's plain answer.
        auto* limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, &QTcpSocket::abort);
        limit->start(kRequestHeadLimitMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequestBytes(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that came before readyRead was connected might not be signalled again, so they are
        // looked at here.
        if (socket->bytesAvailable() > 0)
            onRequestBytes(socket);
    }
}

// Runs on each arrival of bytes until the blank line that ends the head is there. Peeking leaves
// the bytes in the socket, where the upgrader needs them for its handshake. Asking for one byte
// more than the limit tells a head that is too long from one that may still be completed.
void LanGate::onRequestBytes(QTcpSocket* socket)
{
    const QByteArray seen = socket->peek(kMaxRequestHead + 1);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    if (end < 0 || end > kMaxRequestHead) {
        if (seen.size() > kMaxRequestHead)
            socket->abort();
        return;
    }
    const QByteArray head = seen.left(end);
    // From here the socket belongs to whoever answers it (it stays counted
    // until it is gone or accepted).
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    // A timer left running would abort the connection five seconds after it came, even in the
    // middle of an answer or as a working WebSocket.
    for (QTimer* timer : socket->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->stop();
    if (headerValue(head, "upgrade").toLower() == "websocket" && m_upgrader) {
        // The WebSocket takes the connection over and deletes it itself.
        QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_upgrader->handleConnection(socket);
        return;
    }
    emit plainRequest(socket, head);
}

// QWebSocket does not expose its TCP socket, so the connection is found by peer address, peer port
// and local port. The search covers m_pending alone, so it has to happen before accept removes the
// entry.
QTcpSocket* LanGate::transportOf(const QWebSocket& socket) const
{
    for (const Pending& pending : m_pending) {
        QTcpSocket* transport = pending.socket.data();
        if (transport && transport->peerPort() == socket.peerPort() && transport->peerAddress() == socket.peerAddress()
            && transport->localPort() == socket.localPort())
            return transport;
    }
    return nullptr;
}

void LanGate::onNewSocket()
{
    if (!m_upgrader)
        return;
    while (m_upgrader->hasPendingConnections()) {
        QWebSocket* socket = m_upgrader->nextPendingConnection();
        if (!socket)
            continue;
        // The socket comes as a child of the upgrader and would be deleted with it in close.
        // Without a parent it outlives the gate's closing and belongs to the receiver of
        // newSocket.
        socket->setParent(nullptr);
        // A frame's announced size is checked before it is read: without the
        // frame limit a single frame is buffered whole, however large.
        socket->setMaxAllowedIncomingFrameSize(quint64(m_limits.maxFrameBytes));
        socket->setMaxAllowedIncomingMessageSize(quint64(m_limits.maxFrameBytes));
        QTcpSocket* transport = transportOf(*socket);
        if (!transport) {
            // Not one this gate admitted (and counted): nothing to bound it by.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_sockets.insert(socket, Guarded{transport, false, false});
        // The pointer serves as a key only; the object behind it is already being destroyed when
        // this runs.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_sockets.remove(socket); });
        // Queued, so it runs after the WebSocket has handled the same bytes.
        connect(transport, &QTcpSocket::readyRead, this, [this, socket] { cutIfOverBounds(socket); },
                Qt::QueuedConnection);
        auto* helloLimit = new QTimer(socket);
        // accept finds the timer by this name, so the two strings must stay the same.
        helloLimit->setObjectName(QStringLiteral("lan-gate-hello-limit"));
        helloLimit->setSingleShot(true);
        connect(helloLimit, &QTimer::timeout, this, [this, socket] {
            auto it = m_sockets.find(socket);
            if (it != m_sockets.end() && !it->accepted) {
                // Marked before closing, so that cutIfOverBounds lets the close frame out instead
                // of taking it for an answer sent before the hello.
                it->refused = true;
                socket->close(QWebSocketProtocol::CloseCode(m_limits.helloCloseCode), m_limits.helloCloseReason);
            }
        });
        helloLimit->start(m_limits.helloTimeoutMs);
        // Comes last, so the receiver gets a socket that is already registered and can call accept
        // or refusing from its handler.
        emit newSocket(socket);
    }
}

// Does nothing for a socket the gate does not know. An accepted socket leaves m_pending but keeps
// its m_sockets entry, so its backlog is still checked.
void LanGate::accept(QWebSocket* socket)
{
    auto it = m_sockets.find(socket);
    if (it == m_sockets.end())
        return;
    it->accepted = true;
    it->refused = false;
    // Only the shop's own devices get here, so the set stays small; the
    // bound is for a network that changes addresses all day.
    if (m_provenPeers.size() >= kFailedPeersPruneAt)
        m_provenPeers.clear();
    if (const QTcpSocket* transport = it->transport.data())
        m_provenPeers.insert(transport->peerAddress().toString());
    if (auto* limit = socket->findChild<QTimer*>(QStringLiteral("lan-gate-hello-limit"), Qt::FindDirectChildrenOnly))
        limit->stop();
    std::erase_if(m_pending, [transport = it->transport.data()](const Pending& pending) {
        return pending.socket.data() == transport;
    });
}

// Call this before sending the refusal; otherwise the unsent bytes of that answer count as a reply
// before the hello, and cutIfOverBounds drops them.
void LanGate::refusing(QWebSocket* socket)
{
    auto it = m_sockets.find(socket);
    if (it != m_sockets.end())
        it->refused = true;
}

bool LanGate::cutIfOverBounds(QWebSocket* socket)
{
    auto it = m_sockets.find(socket);
    if (it == m_sockets.end())
        return false;
    QTcpSocket* transport = it->transport.data();
    if (!transport)
        return false;
    const qint64 backlog = transport->bytesToWrite();
    // Before its hello a peer gets nothing: what Qt would answer on its own
    // (a pong) is dropped with the connection before it leaves.
    const bool answeredUnaccepted = !it->accepted && !it->refused && backlog > 0;
    // A backlog exactly at the limit is still allowed. A refused socket is let off the hello rule
    // but not this limit.
    if (!answeredUnaccepted && backlog <= m_limits.maxBacklogBytes)
        return false;
    // Unsent bytes go with the connection; the WebSocket reports its end.
    transport->abort();
    return true;
}

bool LanGate::codeMatches(const QString& expected, const QString& given)
{
    const QByteArray want = expected.toUtf8();
    const QByteArray got = given.toUtf8();
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be equal
    // before it is called.
    if (want.isEmpty() || got.size() != want.size())
        return false;
    return CRYPTO_memcmp(want.constData(), got.constData(), static_cast<size_t>(want.size())) == 0;
}

bool LanGate::peerThrottled(const QHostAddress& peer)
{
    auto it = m_failedPeers.find(peer.toString());
    if (it == m_failedPeers.end())
        return false;
    // With a hold-off of 1000 ms, a wrong code at 5000 blocks the address at 5999 and no longer at
    // 6000. The expired entry is removed on the way, so asking also tidies the table.
    if (elapsedMs() - it.value() >= m_limits.retryAfterWrongCodeMs) {
        m_failedPeers.erase(it);
        return false;
    }
    return true;
}

bool LanGate::mayTryCode(const QHostAddress& peer)
{
    const qint64 now = elapsedMs();
    // Wrong codes are appended in time order, so dropping expired ones from the front is enough.
    // This makes a sliding minute, not one that restarts on the clock.
    while (!m_wrongCodes.isEmpty() && now - m_wrongCodes.first() >= kWrongCodeWindowMs)
        m_wrongCodes.removeFirst();
    // Many addresses guessing at once share one allowance.
    const bool proven = m_limits.provenPeersSkipAllowance && m_provenPeers.contains(peer.toString());
    if (!proven && m_limits.wrongCodesPerMinute > 0 && m_wrongCodes.size() >= m_limits.wrongCodesPerMinute)
        return false;
    // An address's own hold-off applies even when it has proven the code before.
    return !peerThrottled(peer);
}

void LanGate::wrongCode(const QHostAddress& peer)
{
    const qint64 now = elapsedMs();
    if (m_failedPeers.size() >= kFailedPeersPruneAt) {
        for (auto it = m_failedPeers.begin(); it != m_failedPeers.end();)
            it = now - it.value() >= m_limits.retryAfterWrongCodeMs ? m_failedPeers.erase(it) : std::next(it);
    }
    // Replaces an earlier time for the same address, so each further wrong code starts its
    // hold-off again.
    m_failedPeers.insert(peer.toString(), now);
    if (m_limits.wrongCodesPerMinute > 0)
        m_wrongCodes.append(now);
    ++m_wrongCodeCount;
    // Emitted once all counts are updated, so a receiver that asks wrongCodes or mayTryCode sees
    // this one included.
    emit wrongCodeCounted();
}

} // namespace pos
