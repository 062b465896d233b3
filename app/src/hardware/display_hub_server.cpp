#include "hardware/display_hub_server.h"

#include "core/secure_random.h"
#include "hardware/display_frame.h"

#include <QNetworkInterface>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

#include <openssl/crypto.h>

namespace pos {

namespace {

constexpr qint64 kRetryAfterWrongCodeMs = 1000;
constexpr qint64 kWrongCodeWindowMs = 60 * 1000;
constexpr int kRememberedPayRequests = 32;

constexpr qint64 kMaxFrameBytes = kDisplayFrameMaxBytes;
constexpr qsizetype kMaxRequestHead = 8 * 1024;
constexpr int kRequestHeadLimitMs = 5000;
// What Qt may read ahead of a peer: room for a request head or a whole
// frame and the next one's start; past it the peer waits for us to read.
constexpr qint64 kMaxInputBytes = kMaxRequestHead + 2 * kMaxFrameBytes;

// Identities of displays that give no "displayId" start with this; those
// that give one start with "display:".
const QString kConnectionIdentity = QStringLiteral("connection:");
constexpr qsizetype kMaxDisplayIdLength = 128;

// Who sent a hello: its "displayId" when it gives a usable one, else the
// connection it came on.
QString identityOf(const Json& hello, const QWebSocket* socket)
{
    if (auto it = hello.find("displayId"); it != hello.end() && it->is_string()) {
        const QString id = QString::fromStdString(it->get<std::string>());
        if (!id.isEmpty() && id.size() <= kMaxDisplayIdLength)
            return QStringLiteral("display:") + id;
    }
    return kConnectionIdentity + QString::number(quintptr(socket), 16);
}

// The value of one header line of an HTTP request head; empty when absent.
QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}
} // namespace

DisplayHubServer::DisplayHubServer(Options options, QObject* parent)
    : DisplayHub(parent)
    , m_options(std::move(options))
{
    m_uptime.start();
}

DisplayHubServer::~DisplayHubServer()
{
    for (auto& client : m_clients)
        client->socket->disconnect(this);
    m_clients.clear();
}

bool DisplayHubServer::running() const
{
    return m_server != nullptr;
}

quint16 DisplayHubServer::serverPort() const
{
    if (!m_server)
        return 0;
    return m_server->serverPort();
}

void DisplayHubServer::setPairingCode(const QString& code)
{
    m_options.pairingCode = code;
    m_wrongSinceNewCode = 0;
}

qint64 DisplayHubServer::elapsedMs() const
{
    return m_options.clock ? m_options.clock->elapsedMs() : m_uptime.elapsed();
}

int DisplayHubServer::pendingConnections() const
{
    int count = 0;
    for (const Pending& pending : m_pending)
        count += pending.socket ? 1 : 0;
    return count;
}

qint64 DisplayHubServer::bufferedBytes() const
{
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
    for (const auto& client : m_clients)
        add(client->transport.data());
    return total;
}

QString DisplayHubServer::newPairingCode()
{
    const QByteArray bytes = secureRandomBytes(4);
    quint32 value = 0;
    for (char b : bytes)
        value = (value << 8) | static_cast<unsigned char>(b);
    return QStringLiteral("%1").arg(value % 1000000u, 6, 10, QLatin1Char('0'));
}

QStringList DisplayHubServer::localAddresses()
{
    QStringList out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || ip.isLinkLocal())
                continue;
            QHostAddress plain = ip;
            plain.setScopeId(QString());
            out.append(plain.toString());
        }
    }
    return out;
}

QCoro::Task<void> DisplayHubServer::start()
{
    if (m_server)
        co_return;
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(m_options.bindAddress, m_options.port))
        throw std::runtime_error(QStringLiteral("the customer display hub cannot listen on %1:%2: %3")
                                     .arg(m_options.bindAddress.toString())
                                     .arg(m_options.port)
                                     .arg(server->errorString())
                                     .toStdString());
    // A restart listens where displays already look for us.
    m_options.port = server->serverPort();
    connect(server.get(), &QTcpServer::newConnection, this, &DisplayHubServer::onNewConnection);
    m_upgrader = std::make_unique<QWebSocketServer>(QStringLiteral("t1-display"), QWebSocketServer::NonSecureMode);
    connect(m_upgrader.get(), &QWebSocketServer::newConnection, this, &DisplayHubServer::onNewSocket);
    m_server = std::move(server);
    co_return;
}

QTcpSocket* DisplayHubServer::transportOf(const QWebSocket& socket) const
{
    for (const Pending& pending : m_pending) {
        QTcpSocket* transport = pending.socket.data();
        if (transport && transport->peerPort() == socket.peerPort() && transport->peerAddress() == socket.peerAddress()
            && transport->localPort() == socket.localPort())
            return transport;
    }
    return nullptr;
}

bool DisplayHubServer::admit(QTcpSocket* socket)
{
    std::erase_if(m_pending, [](const Pending& pending) { return !pending.socket; });
    const QString peer = socket->peerAddress().toString();
    const auto fromPeer = std::count_if(m_pending.begin(), m_pending.end(),
                                        [&](const Pending& pending) { return pending.peer == peer; });
    if (static_cast<int>(m_pending.size()) >= m_options.maxPending || fromPeer >= m_options.maxPendingPerPeer)
        return false;
    m_pending.push_back(Pending{socket, peer});
    socket->setReadBufferSize(kMaxInputBytes);
    return true;
}

void DisplayHubServer::onNewConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        if (!admit(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The request head decides: a WebSocket upgrade goes to the upgrader,
        // anything else gets the plain answer.
        auto* limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, &QTcpSocket::abort);
        limit->start(kRequestHeadLimitMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequestBytes(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            onRequestBytes(socket);
    }
}

void DisplayHubServer::onRequestBytes(QTcpSocket* socket)
{
    const QByteArray seen = socket->peek(kMaxRequestHead + 1);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    if (end < 0) {
        if (seen.size() > kMaxRequestHead)
            socket->abort();
        return;
    }
    const QByteArray head = seen.left(end);
    // From here the socket belongs to whoever answers it (it stays counted
    // until it is gone or paired).
    QObject::disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    for (QTimer* timer : socket->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        timer->stop();
    if (headerValue(head, "upgrade").toLower() == "websocket" && m_upgrader) {
        // The WebSocket takes the connection over and deletes it itself.
        QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        m_upgrader->handleConnection(socket);
        return;
    }
    answerPlainRequest(socket, head);
}

void DisplayHubServer::answerPlainRequest(QTcpSocket* socket, const QByteArray& head)
{
    const QString code = QString::fromUtf8(headerValue(head, "x-t1-display-code"));
    const QHostAddress peer = socket->peerAddress();
    QByteArray status = "200 OK";
    QByteArray body = m_lastState.toUtf8();
    if (!mayTryCode(peer) || !codeMatches(code)) {
        if (!code.isEmpty() && mayTryCode(peer))
            wrongCode(peer);
        status = "401 Unauthorized";
        body = "{\"error\":\"unauthorized\"}";
    }
    QByteArray reply = "HTTP/1.1 " + status + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(reply);
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

QCoro::Task<void> DisplayHubServer::stop()
{
    if (!m_server && m_clients.empty())
        co_return;
    auto clients = std::move(m_clients);
    m_clients.clear();
    for (auto& client : clients) {
        client->socket->disconnect(this);
        client->socket->close();
        // Deleted once the close frame had its chance to leave.
        client->socket.release()->deleteLater();
    }
    m_payRequests.clear();
    if (m_server)
        m_server->close();
    m_server.reset();
    m_upgrader.reset();
    emit stopped();
    co_return;
}

bool DisplayHubServer::terminalReady() const
{
    for (const auto& client : m_clients) {
        if (!client->paired || !client->hello)
            continue;
        auto it = client->hello->find("terminal");
        if (it != client->hello->end() && it->is_boolean() && it->get<bool>())
            return true;
    }
    return false;
}

int DisplayHubServer::clients() const
{
    int count = 0;
    for (const auto& client : m_clients)
        count += client->paired ? 1 : 0;
    return count;
}

void DisplayHubServer::publish(const Json& state)
{
    m_lastState = QString::fromStdString(state.dump());
    rememberPayRequest(state);
    // Over a copy: a failed send drops its client from the live list.
    std::vector<QWebSocket*> targets;
    for (const auto& client : m_clients) {
        if (client->paired)
            targets.push_back(client->socket.get());
    }
    for (QWebSocket* socket : targets) {
        if (Client* client = clientOf(socket))
            sendText(*client, m_lastState);
    }
}

void DisplayHubServer::rememberPayRequest(const Json& state)
{
    m_currentPayId.reset();
    auto pay = state.find("pay");
    if (pay == state.end() || !pay->is_object())
        return;
    auto id = pay->find("id");
    if (id == pay->end() || !id->is_string())
        return;
    const QString payId = QString::fromStdString(id->get<std::string>());
    m_currentPayId = payId;
    for (const auto& request : m_payRequests) {
        if (request.id == payId)
            return;
    }
    m_payRequests.append(PayRequest{payId, {}});
    while (m_payRequests.size() > kRememberedPayRequests)
        m_payRequests.removeFirst();
}

void DisplayHubServer::sendText(Client& client, const QString& text)
{
    if (m_currentPayId) {
        for (auto& request : m_payRequests) {
            if (request.id == *m_currentPayId && !client.identity.isEmpty() && !request.sentTo.contains(client.identity))
                request.sentTo.append(client.identity);
        }
    }
    if (client.socket->sendTextMessage(text) != text.toUtf8().size()) {
        // Its end is reported later; it gets no more states meanwhile.
        client.paired = false;
        return;
    }
    overBounds(client);
}

bool DisplayHubServer::overBounds(Client& client)
{
    QTcpSocket* transport = client.transport.data();
    if (!transport)
        return false;
    const qint64 backlog = transport->bytesToWrite();
    // Before its hello a peer gets nothing: what Qt would answer on its own
    // (a pong) is dropped with the connection before it leaves.
    const bool answeredUnpaired = !client.paired && !client.refused && backlog > 0;
    if (!answeredUnpaired && backlog <= m_options.maxBacklogBytes)
        return false;
    client.paired = false;
    // Unsent bytes go with the connection; the WebSocket reports its end
    // and is dropped from the list then.
    transport->abort();
    return true;
}

void DisplayHubServer::onNewSocket()
{
    if (!m_upgrader)
        return;
    while (m_upgrader->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(m_upgrader->nextPendingConnection());
        if (!socket)
            continue;
        socket->setParent(nullptr);
        auto client = std::make_unique<Client>();
        QWebSocket* raw = socket.get();
        // A frame's announced size is checked before it is read: without the
        // frame limit a single frame is buffered whole, however large.
        raw->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
        raw->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
        client->transport = transportOf(*raw);
        if (!client->transport) {
            // Not one this hub accepted (and counted): nothing to bound it by.
            raw->abort();
            socket.release()->deleteLater();
            continue;
        }
        // Queued, so it runs after the WebSocket has handled the same bytes.
        connect(client->transport.data(), &QTcpSocket::readyRead, this, [this, raw] {
            if (Client* c = clientOf(raw))
                overBounds(*c);
        }, Qt::QueuedConnection);
        client->socket = std::move(socket);
        connect(raw, &QWebSocket::textMessageReceived, this,
                [this, raw](const QString& text) { onMessage(raw, text); });
        connect(raw, &QWebSocket::disconnected, this, [this, raw] { dropClient(raw); });
        client->helloTimer = new QTimer(raw);
        client->helloTimer->setSingleShot(true);
        connect(client->helloTimer, &QTimer::timeout, this, [this, raw] {
            Client* c = clientOf(raw);
            if (c && !c->paired)
                c->socket->close(QWebSocketProtocol::CloseCode(kCodeInvalidCloseCode), QStringLiteral("unauthorized"));
        });
        client->helloTimer->start(m_options.helloTimeoutMs);
        m_clients.push_back(std::move(client));
    }
}

bool DisplayHubServer::codeMatches(const QString& code) const
{
    const QByteArray expected = m_options.pairingCode.toUtf8();
    const QByteArray given = code.toUtf8();
    if (expected.isEmpty() || given.size() != expected.size())
        return false;
    return CRYPTO_memcmp(expected.constData(), given.constData(), static_cast<size_t>(expected.size())) == 0;
}

bool DisplayHubServer::peerThrottled(const QHostAddress& peer)
{
    auto it = m_failedPeers.find(peer.toString());
    if (it == m_failedPeers.end())
        return false;
    if (elapsedMs() - it.value() >= kRetryAfterWrongCodeMs) {
        m_failedPeers.erase(it);
        return false;
    }
    return true;
}

bool DisplayHubServer::mayTryCode(const QHostAddress& peer)
{
    const qint64 now = elapsedMs();
    while (!m_wrongCodes.isEmpty() && now - m_wrongCodes.first() >= kWrongCodeWindowMs)
        m_wrongCodes.removeFirst();
    // Many addresses guessing at once share one allowance.
    if (m_wrongCodes.size() >= m_options.wrongCodesPerMinute)
        return false;
    return !peerThrottled(peer);
}

void DisplayHubServer::wrongCode(const QHostAddress& peer)
{
    const qint64 now = elapsedMs();
    m_failedPeers.insert(peer.toString(), now);
    m_wrongCodes.append(now);
    if (++m_wrongSinceNewCode < m_options.wrongCodesBeforeNewCode || m_options.pairingCode.isEmpty())
        return;
    // Whatever was learnt about the old code is worth nothing now.
    QString code = newPairingCode();
    while (code == m_options.pairingCode)
        code = newPairingCode();
    setPairingCode(code);
    emit pairingCodeReplaced(code);
}

void DisplayHubServer::refuse(Client& client, bool tried)
{
    client.refused = true;
    if (!tried) {
        // Its code was not looked at: it may try again later.
        client.socket->sendTextMessage(QStringLiteral("{\"t\":\"error\",\"code\":\"display.try_later\"}"));
        client.socket->close(QWebSocketProtocol::CloseCode(kTryLaterCloseCode), QStringLiteral("try later"));
        return;
    }
    client.socket->sendTextMessage(QStringLiteral("{\"t\":\"error\",\"code\":\"display.code_invalid\"}"));
    client.socket->close(QWebSocketProtocol::CloseCode(kCodeInvalidCloseCode), QStringLiteral("unauthorized"));
}

void DisplayHubServer::onMessage(QWebSocket* socket, const QString& text)
{
    Client* client = clientOf(socket);
    if (!client)
        return;
    std::optional<Json> frame = readDisplayFrame(text, kMaxFrameBytes);
    if (!frame)
        return;
    const auto type = frame->find("t");
    const bool isHello = type != frame->end() && type->is_string() && type->get<std::string>() == "hello";

    if (isHello) {
        std::string code;
        if (auto it = frame->find("code"); it != frame->end() && it->is_string())
            code = it->get<std::string>();
        // A paired display saying hello again (its terminal changed) is not
        // held up by strangers' wrong codes.
        const bool mayTry = client->paired ? !peerThrottled(socket->peerAddress()) : mayTryCode(socket->peerAddress());
        const bool matches = mayTry && codeMatches(QString::fromStdString(code));
        if (!matches) {
            // A try that was not allowed is not counted: it learnt nothing.
            if (mayTry)
                wrongCode(socket->peerAddress());
            client->paired = false;
            client->hello.reset();
            refuse(*client, mayTry);
            return;
        }
        // The code stays here: listeners get the hello without it.
        frame->erase("code");
        const bool first = !client->paired;
        client->paired = true;
        // A paired display no longer counts against the unpaired caps.
        std::erase_if(m_pending, [transport = client->transport.data()](const Pending& pending) {
            return pending.socket.data() == transport;
        });
        client->hello = *frame;
        client->identity = identityOf(*frame, socket);
        if (client->helloTimer)
            client->helloTimer->stop();
        if (first)
            sendText(*client, m_lastState);
        emit received(*frame);
        return;
    }

    if (!client->paired)
        return;

    if (type != frame->end() && type->is_string() && type->get<std::string>() == "pay_result") {
        auto id = frame->find("id");
        if (id == frame->end() || !id->is_string())
            return;
        const QString payId = QString::fromStdString(id->get<std::string>());
        for (qsizetype i = 0; i < m_payRequests.size(); ++i) {
            if (m_payRequests[i].id != payId)
                continue;
            if (!m_payRequests[i].sentTo.contains(client->identity))
                return;
            // Once: the first result for a request decides it.
            m_payRequests.removeAt(i);
            emit received(*frame);
            return;
        }
        return;
    }
    emit received(*frame);
}

DisplayHubServer::Client* DisplayHubServer::clientOf(QWebSocket* socket)
{
    for (auto& client : m_clients) {
        if (client->socket.get() == socket)
            return client.get();
    }
    return nullptr;
}

void DisplayHubServer::dropClient(QWebSocket* socket)
{
    // A display known by its own id keeps its requests for when it is back.
    if (Client* client = clientOf(socket); client && client->identity.startsWith(kConnectionIdentity)) {
        for (auto& request : m_payRequests)
            request.sentTo.removeAll(client->identity);
    }
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if ((*it)->socket.get() == socket) {
            std::unique_ptr<Client> gone = std::move(*it);
            m_clients.erase(it);
            gone->socket->disconnect(this);
            gone->socket.release()->deleteLater();
            return;
        }
    }
}

} // namespace pos
