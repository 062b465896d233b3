/*
 * Keeps one WebSocket link to the hub and reports its events as signals. connectToHub opens a
 * fresh socket and sends the hello once it is up; only then does send accept frames. A failed
 * hello, a socket error, a lost link or the connect limit leads to scheduleReconnect, which drops
 * the socket and starts the timer that calls connectToHub again. A refused code sets m_refused and
 * close sets m_closed, and scheduleReconnect starts no timer while either is set.
 */
#include "hardware/display_client.h"

#include "hardware/display_frame.h"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace pos {

namespace {

// The close code of the hub's refusal (DisplayHubServer::kCodeInvalidCloseCode).
constexpr int kCodeRefusedCloseCode = 4401;

} // namespace

DisplayClient::DisplayClient(QString host, quint16 port, std::function<Json()> hello, QObject* parent)
    : DisplayClient(std::move(host), port, std::move(hello), Timing{}, parent)
{
}

DisplayClient::DisplayClient(QString host, quint16 port, std::function<Json()> hello, Timing timing, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
    , m_hello(std::move(hello))
    , m_timing(timing)
    , m_reconnect(new QTimer(this))
    , m_connectLimit(new QTimer(this))
{
    m_reconnect->setSingleShot(true);
    connect(m_reconnect, &QTimer::timeout, this, &DisplayClient::connectToHub);
    m_connectLimit->setSingleShot(true);
    connect(m_connectLimit, &QTimer::timeout, this, [this] {
        if (!m_connected)
            scheduleReconnect();
    });
}

DisplayClient::~DisplayClient()
{
    m_closed = true;
    if (m_socket) {
        // Disconnected first, so abort cannot call back into a half-destroyed object.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void DisplayClient::connectToHub()
{
    if (m_closed)
        return;
    // Cleared for each new try, otherwise scheduleReconnect would start no timer if this one
    // fails.
    m_refused = false;
    m_reconnect->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<QWebSocket>();
    m_socket->setMaxAllowedIncomingFrameSize(kDisplayStateMaxBytes);
    m_socket->setMaxAllowedIncomingMessageSize(kDisplayStateMaxBytes);
    QWebSocket* socket = m_socket.get();
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        m_connectLimit->stop();
        Json hello;
        try {
            hello = m_hello();
        } catch (...) {
            scheduleReconnect();
            return;
        }
        const QString text = QString::fromStdString(hello.dump());
        // Compared in UTF-8 bytes, not in QString units: two Arabic letters are 2 units but 4
        // bytes.
        if (socket->sendTextMessage(text) != text.toUtf8().size()) {
            scheduleReconnect();
            return;
        }
        // Set after the hello went out, so send cannot put a frame ahead of it.
        m_connected = true;
        static int lastLink = 0;
        m_link = ++lastLink;
        emit connectedChanged(true);
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        // The till's frames are read under the same caps the hub holds
        // displays to; anything else is not from a till of ours.
        const std::optional<Json> value = readDisplayFrame(text, kDisplayStateMaxBytes);
        if (!value)
            return;
        // The till's states carry no "t"; a frame that has one is the hub's own message and is not
        // passed on as a state.
        const auto type = value->find("t");
        if (type == value->end()) {
            emit received(*value);
            return;
        }
        if (type->is_string() && type->get<std::string>() == "pay_ack") {
            if (const auto id = value->find("id"); id != value->end() && id->is_string())
                emit payConfirmed(qstr(id->get<std::string>()));
            return;
        }
        // Other errors are ignored here. After "display.try_later" the hub closes with 4429, and
        // the disconnected handler below plans a normal retry.
        const auto code = value->find("code");
        if (type->is_string() && type->get<std::string>() == "error" && code != value->end() && code->is_string()
            && code->get<std::string>() == "display.code_invalid")
            onRefused();
    });
    // The close code tells of a refusal even when the error frame was not seen. If that frame came
    // first, this handler is already disconnected.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (int(socket->closeCode()) == kCodeRefusedCloseCode)
            onRefused();
        else
            scheduleReconnect();
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { scheduleReconnect(); });
    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(m_host);
    url.setPort(m_port);
    // Runs until the socket reports connected, so a host that never answers also ends in a retry.
    m_connectLimit->start(m_timing.connectLimit);
    socket->open(url);
}

bool DisplayClient::send(const Json& frame)
{
    if (!m_socket || !m_connected)
        return false;
    const QString text = QString::fromStdString(frame.dump());
    return m_socket->sendTextMessage(text) == text.toUtf8().size();
}

void DisplayClient::close()
{
    m_closed = true;
    m_reconnect->stop();
    m_connectLimit->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        // Unlike abort, close sends a close frame, and deleteLater leaves the socket alive until
        // the event loop runs again.
        m_socket->close();
        m_socket.release()->deleteLater();
    }
    if (m_connected) {
        m_connected = false;
        emit connectedChanged(false);
    }
}

void DisplayClient::onRefused()
{
    if (m_refused)
        return;
    // Set before scheduleReconnect, which then drops the link without planning a retry. The signal
    // goes last, so a slot may call connectToHub at once.
    m_refused = true;
    scheduleReconnect();
    emit codeRefused();
}

void DisplayClient::scheduleReconnect()
{
    const bool was = m_connected;
    m_connected = false;
    m_connectLimit->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // deleteLater, because this often runs inside one of the socket's own signals.
        m_socket.release()->deleteLater();
    }
    if (was)
        emit connectedChanged(false);
    // Checked after the signal, so a slot that calls close is respected.
    if (m_closed || m_refused)
        return;
    m_reconnect->start(m_timing.reconnectAfter);
}

} // namespace pos
