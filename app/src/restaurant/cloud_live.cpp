#include "restaurant/cloud_live.h"

#include "core/json_read.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace pos {

CloudLive::CloudLive(QUrl uri, QObject* parent)
    : CloudLive(std::move(uri), Timing{}, parent)
{
}

CloudLive::CloudLive(QUrl uri, Timing timing, QObject* parent)
    : QObject(parent)
    , m_uri(std::move(uri))
    , m_timing(timing)
    , m_retry(new QTimer(this))
    , m_limit(new QTimer(this))
    , m_ping(new QTimer(this))
{
    m_retry->setSingleShot(true);
    QObject::connect(m_retry, &QTimer::timeout, this, &CloudLive::connect);
    m_limit->setSingleShot(true);
    QObject::connect(m_limit, &QTimer::timeout, this, &CloudLive::drop);
    QObject::connect(m_ping, &QTimer::timeout, this, &CloudLive::onPingDue);
}

CloudLive::~CloudLive()
{
    m_closed = true;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool CloudLive::reconnectPending() const
{
    return m_retry->isActive();
}

QString CloudLive::redacted(const QUrl& uri)
{
    QUrl shown = uri;
    QUrlQuery query(shown);
    if (query.hasQueryItem(QStringLiteral("device"))) {
        query.removeAllQueryItems(QStringLiteral("device"));
        QString rest = query.query(QUrl::FullyEncoded);
        shown.setQuery(QStringLiteral("device=redacted") + (rest.isEmpty() ? QString() : QStringLiteral("&") + rest));
    }
    shown.setUserInfo(QString());
    return shown.toString(QUrl::FullyEncoded);
}

QString CloudLive::address() const
{
    return redacted(m_uri);
}

void CloudLive::connect()
{
    if (m_closed || m_socket)
        return;
    m_retry->stop();
    m_socket = std::make_unique<QWebSocket>();
    ++m_connection;
    // Qt closes the connection on a frame or message past these limits.
    m_socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    m_socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    m_socket->setReadBufferSize(kReadBufferBytes);
    QWebSocket* socket = m_socket.get();
    QObject::connect(socket, &QWebSocket::connected, this, [this] {
        m_limit->stop();
        m_pongDue = false;
        m_ping->start(m_timing.pingEvery);
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, &CloudLive::onText);
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this,
                     [this](const QByteArray& bytes) { onText(QString::fromUtf8(bytes)); });
    QObject::connect(socket, &QWebSocket::pong, this, [this] { m_pongDue = false; });
    QObject::connect(socket, &QWebSocket::disconnected, this, &CloudLive::drop);
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError) { drop(); });
    m_limit->start(m_timing.connectLimit);
    socket->open(m_uri);
}

void CloudLive::onText(const QString& text)
{
    // Qt enforces the limit on what it receives; this guards a message that
    // reaches here some other way.
    if (text.size() > kMaxMessageBytes) {
        drop();
        return;
    }
    // One read of the socket can hold thousands of messages: they are read
    // and handed on over the next turns, so that the loop keeps turning.
    m_inbox.push_back({m_connection, text.toUtf8()});
    if (m_handOverQueued)
        return;
    m_handOverQueued = true;
    QTimer::singleShot(0, this, &CloudLive::handOver);
}

void CloudLive::handOver()
{
    m_handOverQueued = false;
    QElapsedTimer spent;
    spent.start();
    const QPointer<CloudLive> self(this);
    while (!m_inbox.empty() && !m_closed) {
        const Received received = std::move(m_inbox.front());
        m_inbox.pop_front();
        const QByteArray& text = received.text;
        const std::optional<Json> message = tryParseJson(std::string_view(text.constData(), std::size_t(text.size())));
        if (message && message->is_object()) {
            const auto type = message->find("type");
            // A connection that ended still hands on what it sent before, but
            // its greeting no longer brings the link up.
            const bool current = m_socket && received.connection == m_connection;
            const bool hello = type != message->end() && type->is_string() && type->get<std::string>() == "hello";
            if (current && hello && !m_connected) {
                m_connected = true;
                emit status(true);
                // A listener may have closed or deleted the link.
                if (!self || m_closed)
                    return;
            }
            emit events(*message);
            if (!self)
                return;
        }
        if (spent.elapsed() >= kHandOverPerTurn.count() && !m_inbox.empty()) {
            m_handOverQueued = true;
            QTimer::singleShot(0, this, &CloudLive::handOver);
            return;
        }
    }
}

void CloudLive::onPingDue()
{
    if (!m_socket)
        return;
    if (m_pongDue) {
        drop();
        return;
    }
    m_pongDue = true;
    m_socket->ping();
}

void CloudLive::drop()
{
    const bool was = m_connected;
    m_connected = false;
    m_limit->stop();
    m_ping->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        // It may be the sender of the signal that called here.
        m_socket.release()->deleteLater();
    }
    if (m_closed)
        return;
    if (was) {
        const QPointer<CloudLive> self(this);
        emit status(false);
        if (!self || m_closed)
            return;
    }
    m_retry->start(m_timing.reconnectAfter);
}

void CloudLive::close()
{
    m_closed = true;
    m_connected = false;
    m_inbox.clear();
    m_retry->stop();
    m_limit->stop();
    m_ping->stop();
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    // An attempt under way has no connection to close politely.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->close();
    else
        m_socket->abort();
    m_socket.release()->deleteLater();
}

} // namespace pos
