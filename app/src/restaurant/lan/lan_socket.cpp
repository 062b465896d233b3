/*
 * Keeps one WebSocket to the hub alive through a cycle of attempt, hello, welcome, pings and
 * retry. connect() works on a local socket and stores it in m_socket only once it is open; from
 * then on the socket's signals drive onFrame() and drop(). A failed attempt or lost link ends in
 * drop(), whose single-shot timer calls connect() again. m_closed ends that cycle, while
 * m_streamsClosed silences signals that are already queued. Both coroutines can outlive the
 * object, so they check a QPointer to it after waiting.
 */
#include "restaurant/lan/lan_socket.h"

#include "core/errors.h"
#include "core/latch.h"
#include "core/spawn.h"
#include "diagnostics/error_reporting.h"
#include "restaurant/lan/lan_frames.h"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <qcoro/qcorosignal.h>

namespace pos {

namespace {

// How long close() waits for the open WebSocket to end.
constexpr std::chrono::milliseconds kCloseWait{1000};

} // namespace

LanSocket::LanSocket(QString host, HelloBuilder hello, quint16 port, QObject* parent)
    : LanSocket(std::move(host), std::move(hello), port, Timing{}, {}, parent)
{
}

LanSocket::LanSocket(QString host, HelloBuilder hello, quint16 port, Timing timing, Report report, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_port(port)
    , m_hello(std::move(hello))
    , m_timing(timing)
    , m_report(std::move(report))
    , m_retry(new QTimer(this))
    , m_ping(new QTimer(this))
{
    m_retry->setSingleShot(true);
    QObject::connect(m_retry, &QTimer::timeout, this, [this] { spawn(connect(), QStringLiteral("kitchen hub link")); });
    m_ping->setInterval(m_timing.pingInterval);
    QObject::connect(m_ping, &QTimer::timeout, this, &LanSocket::onPingTick);
}

LanSocket::~LanSocket()
{
    m_closed = true;
    m_streamsClosed = true;
    if (m_socket) {
        // Cutting the signals first keeps abort() from calling drop() on an object that is being
        // destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

QCoro::Task<void> LanSocket::connect()
{
    // m_socket stays null while an attempt is suspended, so m_attempting is what keeps a second
    // call from opening another WebSocket.
    if (m_closed || m_socket || m_attempting)
        co_return;
    m_attempting = true;
    QPointer<LanSocket> self(this);
    QPointer<QWebSocket> socket(new QWebSocket());
    socket->setMaxAllowedIncomingFrameSize(quint64(kLanHubFrameMaxBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kLanHubFrameMaxBytes));
    {
        // Success, refusal and error all release the same latch; the outcome is read from the
        // socket's state afterwards. The time-out covers a host that never answers. Leaving the
        // block destroys the latch, and its connections with it.
        Latch settled;
        QObject::connect(socket.data(), &QWebSocket::connected, &settled, &Latch::release);
        QObject::connect(socket.data(), &QWebSocket::disconnected, &settled, &Latch::release);
        QObject::connect(socket.data(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &settled,
                         [latch = &settled](QAbstractSocket::SocketError) { latch->release(); });
        QUrl url;
        url.setScheme(QStringLiteral("ws"));
        url.setHost(m_host);
        url.setPort(m_port);
        url.setPath(QStringLiteral("/"));
        socket->open(url);
        co_await qCoro(&settled, &Latch::released, m_timing.connectTimeout);
    }
    // The object was destroyed during the wait. No member may be touched now, and the socket has
    // no parent, so it has to be freed here.
    if (!self) {
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
        co_return;
    }
    m_attempting = false;
    const bool open = socket && socket->state() == QAbstractSocket::ConnectedState;
    if (m_closed) {
        // close() came while the attempt ran: the new WebSocket goes too.
        if (open) {
            Latch ended;
            QObject::connect(socket.data(), &QWebSocket::disconnected, &ended, &Latch::release);
            socket->close();
            co_await qCoro(&ended, &Latch::released, kCloseWait);
        }
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
        co_return;
    }
    if (!open) {
        if (socket) {
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
        }
        drop();
        co_return;
    }
    // drop() is connected only from here on, so a failed attempt reaches it once, by the direct
    // call above.
    m_socket = socket.data();
    m_awaitingPong = false;
    m_ping->start();
    QObject::connect(m_socket, &QWebSocket::pong, this, [this] { m_awaitingPong = false; });
    QObject::connect(m_socket, &QWebSocket::textMessageReceived, this, &LanSocket::onFrame);
    QObject::connect(m_socket, &QWebSocket::disconnected, this, &LanSocket::drop);
    QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError) { drop(); });
    Json hello;
    try {
        hello = m_hello();
    } catch (...) {
        if (m_report)
            m_report(std::current_exception(), QStringLiteral("lan.hello"));
        else
            errorReporter().captureException(std::current_exception(), std::nullopt,
                                             {{QStringLiteral("kind"), QStringLiteral("lan.hello")}});
        drop();
        co_return;
    }
    const QString text = lanFrameText(hello);
    // sendTextMessage() returns a byte count, so it is compared with the UTF-8 length. Ten Arabic
    // letters are 20 bytes, while text.size() would say 10.
    if (m_socket->sendTextMessage(text) != text.toUtf8().size())
        drop();
}

void LanSocket::onFrame(const QString& text)
{
    std::optional<Json> frame = readLanFrame(text, kLanHubFrameMaxBytes);
    // A malformed frame is reported with its first 200 characters and skipped; the link stays up.
    if (!frame) {
        const auto error = std::make_exception_ptr(FormatError(QStringLiteral("a kitchen hub frame is not a JSON object"),
                                                               text.left(200)));
        if (m_report)
            m_report(error, QStringLiteral("lan.frame"));
        else
            errorReporter().captureException(error, std::nullopt, {{QStringLiteral("kind"), QStringLiteral("lan.frame")}});
        return;
    }
    // A repeated welcome on the same link raises no second status but is still passed on as a
    // message. m_welcomed changes at once, so send() works even before the queued status arrives.
    if (lanFrameType(*frame) == QLatin1String("welcome") && !m_welcomed) {
        m_welcomed = true;
        deliverStatus(true);
    }
    deliverMessage(*frame);
}

void LanSocket::forgetSocket()
{
    m_ping->stop();
    m_awaitingPong = false;
    if (!m_socket)
        return;
    // The member is cleared and the signals cut before abort(), which can emit disconnected at
    // once and would enter drop() again. Deletion is deferred because this may be running inside
    // one of the socket's own signals.
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void LanSocket::drop()
{
    const bool wasWelcomed = m_welcomed;
    m_welcomed = false;
    forgetSocket();
    if (wasWelcomed)
        deliverStatus(false);
    if (m_closed)
        return;
    // Starting a running timer restarts it, so at most one retry is pending.
    m_retry->start(m_timing.retryDelay);
}

void LanSocket::onPingTick()
{
    if (!m_socket)
        return;
    // With the default interval, a ping sent at 5 seconds and still unanswered at 10 ends the link
    // there.
    if (m_awaitingPong) {
        // The hub did not answer the last ping: the link is dead.
        drop();
        return;
    }
    m_awaitingPong = true;
    m_socket->ping();
}

bool LanSocket::send(const Json& frame)
{
    if (!m_socket || !m_welcomed)
        return false;
    const QString text = lanFrameText(frame);
    return m_socket->sendTextMessage(text) == text.toUtf8().size();
}

QCoro::Task<void> LanSocket::close()
{
    // Set before any waiting, so an attempt still in flight sees it when it resumes and closes its
    // own socket.
    m_closed = true;
    m_retry->stop();
    m_ping->stop();
    if (m_socket) {
        QPointer<QWebSocket> socket(m_socket);
        m_socket = nullptr;
        // With drop() disconnected, closing a welcomed link emits no status(false).
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState) {
            Latch ended;
            QObject::connect(socket.data(), &QWebSocket::disconnected, &ended, &Latch::release);
            socket->close();
            QPointer<LanSocket> self(this);
            co_await qCoro(&ended, &Latch::released, kCloseWait);
            // The destructor found m_socket already null, so the socket is left for this coroutine
            // to delete.
            if (!self) {
                if (socket)
                    socket->deleteLater();
                co_return;
            }
        }
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
    m_welcomed = false;
    m_streamsClosed = true;
}

void LanSocket::deliverStatus(bool up)
{
    QMetaObject::invokeMethod(
        this,
        [this, up] {
            // Tested at delivery rather than when queued, so a signal still waiting when close()
            // finishes is discarded.
            if (!m_streamsClosed)
                emit status(up);
        },
        Qt::QueuedConnection);
}

void LanSocket::deliverMessage(const Json& frame)
{
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
            if (!m_streamsClosed)
                emit messages(frame);
        },
        Qt::QueuedConnection);
}

} // namespace pos
