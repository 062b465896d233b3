/*
 * Answers one HTTP request per connection with whatever the handler chose, faults included. Bytes
 * gather in a property on the socket until the head and the declared body are complete. Then the
 * handler runs and its reply goes out at once, after a delay or on releaseHeld(), or stays
 * unanswered until dropHanging() or the client ends it. A WebSocket request leaves this path
 * before a byte is consumed and goes to the upgrade callback, if one is set. Accepting, reading
 * and delayed answers are driven by signals and timers, so a Qt event loop must run.
 */
#include "fake_back_office/fake_http_server.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace pos::test {
namespace {

// The state of a connection sits on its socket as dynamic properties, so it goes away with the
// socket and needs no table here.
constexpr const char* kBufferProperty = "fakeHttpBuffer";
constexpr const char* kHandledProperty = "fakeHttpHandled";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

FakeHttpServer::FakeHttpServer(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

void FakeHttpServer::stopListening()
{
    m_server->close();
}

void FakeHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        // A socket deletes itself once disconnected, which is why the hanging and held lists keep
        // QPointers.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket* socket)
{
    // readyRead can fire again after the request was complete; later bytes are thrown away so the
    // handler is not called twice for one connection.
    if (socket->property(kHandledProperty).toBool()) {
        socket->readAll();
        return;
    }
    if (m_upgrade && socket->property(kBufferProperty).toByteArray().isEmpty()) {
        // Peeked, so an upgrade hands the whole request on unread.
        const QByteArray seen = socket->peek(socket->bytesAvailable());
        // An incomplete head stays on the socket, and the next readyRead peeks at it again from
        // its first byte.
        const qsizetype end = seen.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The leading newline ties the match to the start of a header line, and lowering the case
        // accepts any spelling of the name.
        if (seen.left(end).toLower().contains("\nupgrade: websocket")) {
            socket->setProperty(kHandledProperty, true);
            // Both connections go before the hand-over: otherwise this class would still read the
            // socket's bytes and delete it under its new owner.
            socket->disconnect(this);
            QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            m_upgrade(socket, seen.left(end + 4));
            return;
        }
    }
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    socket->setProperty(kBufferProperty, buffer);

    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // Splitting at '\n' leaves a '\r' that trimmed() removes. value() yields an empty array for a
    // missing part, so a short request line gives empty fields instead of an index error.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    FakeRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);
    // "/v1/a%20b?x=1" gives rawPath "/v1/a%20b", rawQuery "x=1" and path "/v1/a b". Decoding comes
    // after the split, so an encoded "%3F" stays in the path.
    const qsizetype q = target.indexOf('?');
    request.rawPath = q < 0 ? target : target.left(q);
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    request.path = QUrl::fromPercentEncoding(request.rawPath);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name == "content-length")
            contentLength = value.toLongLong();
    }
    // With the blank line found at 40 the body starts at 44; a content-length of 10 then waits for
    // 54 bytes. Without that header the length is 0 and the head alone completes the request.
    const qsizetype bodyStart = headEnd + 4;
    if (buffer.size() - bodyStart < contentLength)
        return; // wait for the rest of the body
    request.body = buffer.mid(bodyStart, contentLength);
    socket->setProperty(kHandledProperty, true);
    socket->setProperty(kBufferProperty, QByteArray());

    FakeReply reply = m_handler(request);
    // The order decides when several are set: hang wins over held, and held over a delay.
    if (reply.hang) {
        // The connection stays open until the client gives up or the test
        // drops it.
        m_hanging.append(QPointer<QTcpSocket>(socket));
        return;
    }
    if (reply.held) {
        m_held.append({QPointer<QTcpSocket>(socket), reply});
        return;
    }
    if (reply.delayMs > 0) {
        // The client may leave during the delay; the guard is then null and nothing is sent.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply]() {
            if (guard)
                answer(guard, reply);
        });
        return;
    }
    answer(socket, reply);
}

int FakeHttpServer::dropHanging()
{
    int dropped = 0;
    // The list is emptied first, so a second call counts none of these again; connections the
    // client already closed are not counted.
    for (const QPointer<QTcpSocket>& socket : std::exchange(m_hanging, {})) {
        if (socket && socket->state() != QAbstractSocket::UnconnectedState) {
            socket->abort();
            ++dropped;
        }
    }
    return dropped;
}

int FakeHttpServer::releaseHeld()
{
    int sent = 0;
    for (const auto& [socket, reply] : std::exchange(m_held, {})) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            answer(socket, reply);
            ++sent;
        }
    }
    return sent;
}

void FakeHttpServer::answer(QTcpSocket* socket, const FakeReply& reply)
{
    // Checked here rather than in onReadyRead(), so a held or delayed reply can end in a drop too.
    if (reply.drop) {
        socket->abort();
        return;
    }
    // The wire bytes replace the status line, headers and body alike; disconnectFromHost() still
    // sends what is queued before closing.
    if (!reply.wire.isEmpty()) {
        socket->write(reply.wire);
        socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasRequestId = false;
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
        hasRequestId = hasRequestId || name.toLower() == "x-request-id";
    }
    if (!hasRequestId)
        out += "x-request-id: req-" + QByteArray::number(m_nextRequestId++) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "content-type: " + reply.contentType + "\r\n";
    if (reply.endless) {
        // Chunks of "0," after an opening bracket, refilled whenever the
        // client has taken the last ones, until it hangs up.
        out += "transfer-encoding: chunked\r\nconnection: close\r\n\r\n";
        socket->write(out);
        static const QByteArray chunkBody = [] {
            QByteArray body(64 * 1024, '0');
            // Commas at the odd positions make "0,0,…0,". The block ends in a comma, so blocks
            // join into one JSON array that never closes.
            for (qsizetype i = 1; i < body.size(); i += 2)
                body[i] = ',';
            return body;
        }();
        const QByteArray chunk = QByteArray::number(chunkBody.size(), 16) + "\r\n" + chunkBody + "\r\n";
        socket->write("1\r\n[\r\n");
        auto refill = [socket, chunk]() {
            // Keeps about four chunks queued, which bounds memory however slowly the client reads.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
                socket->write(chunk);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, refill);
        refill();
        return;
    }
    if (reply.trickleMs > 0) {
        // A body far longer than will ever be sent: one blank per interval
        // until the client hangs up.
        out += "content-length: 1048576\r\nconnection: close\r\n\r\n";
        socket->write(out);
        // As a child of the socket, the timer stops when the socket is deleted.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket]() { socket->write(" "); });
        timer->start(reply.trickleMs);
        return;
    }
    out += "content-length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "connection: close\r\n\r\n";
    out += reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}

} // namespace pos::test
