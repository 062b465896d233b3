/*
 * Serves the last published state to displays that proved the pairing code, and passes their
 * frames on to listeners. LanGate accepts connections and hands over either a plain HTTP request,
 * answered once, or a WebSocket, which becomes a Client that gets no state until its hello is
 * accepted. publish stores the state, notes its pay request and sends it to the paired clients;
 * sendText records who got which request, and onMessage checks a pay result against that record. A
 * send can drop a client, so code that goes on after one finds it again with clientOf.
 */
#include "hardware/display_hub_server.h"

#include "hardware/display_frame.h"
#include "hardware/lan_gate.h"

#include <QNetworkInterface>
#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>

namespace pos {

namespace {

// With a 33rd open request the oldest is forgotten; a late result for it is still confirmed to the
// display but no longer passed on.
constexpr int kRememberedPayRequests = 32;
constexpr qint64 kMaxFrameBytes = kDisplayFrameMaxBytes;


// Identities of displays that give no "displayId" start with this; those
// that give one start with "display:".
const QString kConnectionIdentity = QStringLiteral("connection:");
// In UTF-16 units. A longer id is not cut but ignored, and the connection is used instead.
constexpr qsizetype kMaxDisplayIdLength = 128;

// Who sent a hello: its "displayId" when it gives a usable one, else the
// connection it came on.
QString identityOf(const Json& hello, const QWebSocket* socket)
{
    // The prefixes keep the two kinds apart: a display calling itself "connection:1f" becomes
    // "display:connection:1f" and cannot pass for another's connection.
    if (auto it = hello.find("displayId"); it != hello.end() && it->is_string()) {
        const QString id = QString::fromStdString(it->get<std::string>());
        if (!id.isEmpty() && id.size() <= kMaxDisplayIdLength)
            return QStringLiteral("display:") + id;
    }
    // The socket's address can be used again after it is deleted, which is why dropClient removes
    // such identities from the pay requests.
    return kConnectionIdentity + QString::number(quintptr(socket), 16);
}

} // namespace

DisplayHubServer::DisplayHubServer(Options options, QObject* parent)
    : DisplayHub(parent)
    , m_options(std::move(options))
{
    // The limits are handed over once, here. The pairing code is not among them: it stays in
    // m_options, where it can change while the hub runs.
    LanGate::Limits limits;
    limits.maxFrameBytes = kMaxFrameBytes;
    limits.maxBacklogBytes = m_options.maxBacklogBytes;
    limits.helloTimeoutMs = m_options.helloTimeoutMs;
    limits.maxPending = m_options.maxPending;
    limits.maxPendingPerPeer = m_options.maxPendingPerPeer;
    limits.wrongCodesPerMinute = m_options.wrongCodesPerMinute;
    limits.helloCloseCode = kCodeInvalidCloseCode;
    limits.clock = m_options.clock;
    m_gate = std::make_unique<LanGate>(QStringLiteral("t1-display"), limits);
    connect(m_gate.get(), &LanGate::plainRequest, this, &DisplayHubServer::answerPlainRequest);
    connect(m_gate.get(), &LanGate::newSocket, this, &DisplayHubServer::onNewSocket);
}

DisplayHubServer::~DisplayHubServer()
{
    // Without this, a socket destroyed by the clear below could signal disconnected and send
    // dropClient into a list being emptied.
    for (auto& client : m_clients)
        client->socket->disconnect(this);
    m_clients.clear();
}

bool DisplayHubServer::running() const
{
    return m_gate->listening();
}

quint16 DisplayHubServer::serverPort() const
{
    return m_gate->serverPort();
}

void DisplayHubServer::setPairingCode(const QString& code)
{
    m_options.pairingCode = code;
    // Wrong tries are counted per code, so a new one starts from zero.
    m_wrongSinceNewCode = 0;
}

int DisplayHubServer::pendingConnections() const
{
    return m_gate->pendingConnections();
}

qint64 DisplayHubServer::bufferedBytes() const
{
    return m_gate->bufferedBytes();
}

QString DisplayHubServer::newPairingCode()
{
    return LanGate::newCode();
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
            // An IPv6 scope would show up in the text as a suffix such as "%eth0".
            plain.setScopeId(QString());
            out.append(plain.toString());
        }
    }
    return out;
}

// Nothing in the body suspends. An exception from listen is kept in the task and reaches whoever
// awaits it.
QCoro::Task<void> DisplayHubServer::start()
{
    if (m_gate->listening())
        co_return;
    m_gate->listen(m_options.bindAddress, m_options.port);
    // A restart listens where displays already look for us.
    m_options.port = m_gate->serverPort();
    co_return;
}

// Answers one HTTP request with the last state, "{}" before the first publish, or with 401, and
// then closes the connection.
void DisplayHubServer::answerPlainRequest(QTcpSocket* socket, const QByteArray& head)
{
    const QString code = QString::fromUtf8(LanGate::headerValue(head, "x-t1-display-code"));
    const QHostAddress peer = socket->peerAddress();
    QByteArray status = "200 OK";
    QByteArray body = m_lastState.toUtf8();
    // The limit is asked first, so during a hold-off even the right code gets 401 and is not
    // compared.
    if (!m_gate->mayTryCode(peer) || !codeMatches(code)) {
        // A request without a code, or one made during the hold-off, does not count as a wrong
        // try.
        if (!code.isEmpty() && m_gate->mayTryCode(peer))
            wrongCode(peer);
        status = "401 Unauthorized";
        body = "{\"error\":\"unauthorized\"}";
    }
    QByteArray reply = "HTTP/1.1 " + status + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    socket->write(reply);
    // Closes after the reply still waiting in the socket has been written.
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

QCoro::Task<void> DisplayHubServer::stop()
{
    // Goes on when clients are left even though the gate no longer listens.
    if (!m_gate->listening() && m_clients.empty())
        co_return;
    // The live list is empty before any socket closes, so a call that comes in meanwhile finds no
    // client.
    auto clients = std::move(m_clients);
    m_clients.clear();
    for (auto& client : clients) {
        client->socket->disconnect(this);
        client->socket->close();
        // Deleted once the close frame had its chance to leave.
        client->socket.release()->deleteLater();
    }
    m_payRequests.clear();
    m_gate->close();
    // Sent last, when no client is left; a charge waiting in DisplayPaymentTerminal ends on it.
    // m_lastState is kept, so displays that pair after a restart get it at once.
    emit stopped();
    co_return;
}

bool DisplayHubServer::terminalReady() const
{
    for (const auto& client : m_clients) {
        if (!client->paired || !client->hello)
            continue;
        // Just a JSON true counts; 1 or "true" does not.
        auto it = client->hello->find("terminal");
        if (it != client->hello->end() && it->is_boolean() && it->get<bool>())
            return true;
    }
    return false;
}

int DisplayHubServer::clients() const
{
    int count = 0;
    // The list also holds sockets that have not paired or are being closed.
    for (const auto& client : m_clients)
        count += client->paired ? 1 : 0;
    return count;
}

void DisplayHubServer::publish(const Json& state)
{
    m_lastState = QString::fromStdString(state.dump());
    // Must come before the sends: sendText enters each display under the current pay request.
    rememberPayRequest(state);
    // Over a copy: a failed send drops its client from the live list.
    std::vector<QWebSocket*> targets;
    for (const auto& client : m_clients) {
        if (client->paired)
            targets.push_back(client->socket.get());
    }
    for (QWebSocket* socket : targets) {
        // The pointer is merely compared until clientOf finds it, so a socket dropped by an
        // earlier send in this loop does no harm.
        if (Client* client = clientOf(socket))
            sendText(*client, m_lastState);
    }
}

void DisplayHubServer::rememberPayRequest(const Json& state)
{
    // A state without a pay request leaves none current, but earlier ones stay in m_payRequests so
    // that a late result can still be matched.
    m_currentPayId.reset();
    auto pay = state.find("pay");
    if (pay == state.end() || !pay->is_object())
        return;
    auto id = pay->find("id");
    if (id == pay->end() || !id->is_string())
        return;
    const QString payId = QString::fromStdString(id->get<std::string>());
    m_currentPayId = payId;
    // A request published again keeps its list of displays. If p1 went to one display and the
    // state is then republished with p1, that display's result is still accepted.
    for (const auto& request : m_payRequests) {
        if (request.id == payId)
            return;
    }
    m_payRequests.append(PayRequest{payId, {}});
    while (m_payRequests.size() > kRememberedPayRequests)
        m_payRequests.removeFirst();
}

// The client may be gone when this returns, so callers must not use their reference afterwards.
void DisplayHubServer::sendText(Client& client, const QString& text)
{
    // Noted before the send: a display that got the request although the send was reported as
    // failed can still give its result.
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
    QWebSocket* socket = client.socket.get();
    // A cut may drop the client at once: it is looked up again.
    if (m_gate->cutIfOverBounds(socket)) {
        if (Client* still = clientOf(socket))
            still->paired = false;
    }
}

void DisplayHubServer::onNewSocket(QWebSocket* raw)
{
    auto client = std::make_unique<Client>();
    // The client owns the socket from here on; it starts unpaired and without an identity.
    client->socket.reset(raw);
    connect(raw, &QWebSocket::textMessageReceived, this, [this, raw](const QString& text) { onMessage(raw, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { dropClient(raw); });
    m_clients.push_back(std::move(client));
}

bool DisplayHubServer::codeMatches(const QString& code) const
{
    return LanGate::codeMatches(m_options.pairingCode, code);
}

void DisplayHubServer::wrongCode(const QHostAddress& peer)
{
    m_gate->wrongCode(peer);
    // With the default of 10, the ninth wrong code returns here and the tenth replaces the code.
    // An empty code is never replaced, as that would open pairing.
    if (++m_wrongSinceNewCode < m_options.wrongCodesBeforeNewCode || m_options.pairingCode.isEmpty())
        return;
    // Whatever was learnt about the old code is worth nothing now.
    QString code = newPairingCode();
    // The random code could equal the old one, which would change nothing.
    while (code == m_options.pairingCode)
        code = newPairingCode();
    setPairingCode(code);
    // Sent once the new code is in force, so pairingCode already returns it to a slot.
    emit pairingCodeReplaced(code);
}

// Sends the reason both as a frame and as a close code. DisplayClient retries by itself after
// 4429, but after 4401 it waits for a new connectToHub.
void DisplayHubServer::refuse(Client& client, bool tried)
{
    m_gate->refusing(client.socket.get());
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
    // An unreadable or oversized frame is dropped without an answer, and the client stays as it
    // was.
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
        const bool mayTry = client->paired ? !m_gate->peerThrottled(socket->peerAddress())
                                           : m_gate->mayTryCode(socket->peerAddress());
        // The code is compared only when a try is allowed, so a refusal during the hold-off does
        // not tell whether it was right.
        const bool matches = mayTry && codeMatches(QString::fromStdString(code));
        if (!matches) {
            // A try that was not allowed is not counted: it learnt nothing.
            if (mayTry)
                wrongCode(socket->peerAddress());
            // A paired display that repeats its hello with a wrong code loses its pairing, and
            // terminalReady stops counting its terminal.
            client->paired = false;
            client->hello.reset();
            refuse(*client, mayTry);
            return;
        }
        // The code stays here: listeners get the hello without it.
        frame->erase("code");
        // Read before the flag is set: a repeated hello updates the stored one but does not send
        // the state again.
        const bool first = !client->paired;
        client->paired = true;
        // A paired display no longer counts against the unpaired caps.
        m_gate->accept(socket);
        client->hello = *frame;
        // Must be set before sendText, which records no display with an empty identity.
        client->identity = identityOf(*frame, socket);
        if (first)
            sendText(*client, m_lastState);
        // Uses the local frame, since the send above may have removed the client.
        emit received(*frame);
        return;
    }

    // Everything but a hello needs pairing first; other frames are ignored without a reply.
    if (!client->paired)
        return;

    if (type != frame->end() && type->is_string() && type->get<std::string>() == "pay_result") {
        auto id = frame->find("id");
        if (id == frame->end() || !id->is_string())
            return;
        const QString payId = QString::fromStdString(id->get<std::string>());
        // The display keeps an approval until it hears that it arrived: a
        // result for a request decided already (or forgotten) is confirmed
        // too, so the display stops sending it.
        const auto confirm = [this, socket, &id] {
            Json ack = Json::object();
            ack["t"] = "pay_ack";
            ack["id"] = *id;
            if (Client* still = clientOf(socket))
                sendText(*still, QString::fromStdString(ack.dump()));
        };
        for (qsizetype i = 0; i < m_payRequests.size(); ++i) {
            if (m_payRequests[i].id != payId)
                continue;
            // A display that was not sent this request gets neither a confirmation nor a hearing.
            // One with displayId "d7" that was sent p1, lost its link and paired again is still
            // listed as "display:d7", so its result passes.
            if (!m_payRequests[i].sentTo.contains(client->identity))
                return;
            // Once: the first result for a request decides it.
            m_payRequests.removeAt(i);
            const Json taken = *frame;
            confirm();
            emit received(taken);
            return;
        }
        // No open request has this id: the display gets its ack, but listeners hear nothing.
        confirm();
        return;
    }
    emit received(*frame);
}

// Null when the socket's client has been dropped; callers rely on this to notice it.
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
            // Taken out of the list before the erase, which would otherwise delete the socket at
            // once, possibly inside its own disconnected signal.
            std::unique_ptr<Client> gone = std::move(*it);
            m_clients.erase(it);
            gone->socket->disconnect(this);
            gone->socket.release()->deleteLater();
            return;
        }
    }
}

} // namespace pos
