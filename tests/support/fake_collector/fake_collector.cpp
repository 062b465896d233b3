/*
 * Takes HTTP requests on a loopback socket and keeps them for a test to look at. Bytes gather in
 * one buffer per connection until takeRequest can cut a whole request off the front and try its
 * body as an envelope. onReadyRead then records the request, answers, stays silent or drops the
 * connection by the current mode, and emits received. Everything runs from socket signals, so the
 * event loop has to turn for requests to arrive.
 */
#include "fake_collector/fake_collector.h"

#include "refusing_port.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace pos::test {
namespace {

// Parses one complete request out of buffer; none while more bytes are needed.
std::optional<CollectorRequest> takeRequest(QByteArray& buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    CollectorRequest request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.target = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Lines without a name before the colon are skipped. Names are lower-cased because the
        // lookup of content-length below is case-sensitive.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the blank-line separator: with headEnd at 100 and a length of 20, 124 bytes are
    // needed. Until then the buffer stays untouched and the head is parsed again on the next read.
    if (buffer.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    // Whatever follows the body stays in the buffer as the start of the next request on this
    // connection.
    buffer.remove(0, headEnd + 4 + length);
    // A body that is no envelope still counts as a request; its envelope stays empty, and events()
    // passes over it.
    try {
        request.envelope = ParsedEnvelope::parse(request.body);
    } catch (const MalformedEnvelope&) {
    }
    return request;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

FakeCollector::FakeCollector(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which port() and dsn() read back from the server.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &FakeCollector::onNewConnection);
}

FakeCollector::~FakeCollector() = default;

quint16 FakeCollector::port() const
{
    return m_server->serverPort();
}

QString FakeCollector::dsn(const QString& key, const QString& project, const QString& prefix) const
{
    return QStringLiteral("http://%1@127.0.0.1:%2%3/%4").arg(key).arg(port()).arg(prefix, project);
}

QString FakeCollector::deadDsn()
{
    // Held for the test program's life, so the port stays dead.
    static const RefusingPort dead;
    const quint16 port = dead.port();
    return QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/3").arg(port);
}

QList<nlohmann::ordered_json> FakeCollector::events() const
{
    QList<nlohmann::ordered_json> out;
    for (const CollectorRequest& request : m_requests) {
        if (!request.envelope)
            continue;
        for (const EnvelopeItem& item : request.envelope->items) {
            if (item.type() == QLatin1String("event"))
                out.append(item.json());
        }
    }
    return out;
}

void FakeCollector::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Buffers are keyed by socket pointer, so the entry goes before the socket is deleted;
            // a later socket at the same address must not inherit old bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeCollector::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may complete several requests, or none, so this runs until takeRequest wants more
    // bytes.
    while (std::optional<CollectorRequest> request = takeRequest(buffer)) {
        // Recorded before the mode is looked at, so hung and dropped requests show up in
        // requests() as well.
        m_requests.append(std::move(*request));
        switch (m_mode) {
        case Mode::Answer: {
            const auto& envelope = m_requests.last().envelope;
            const std::string id = envelope ? envelope->headers.value("event_id", std::string()) : std::string();
            const QByteArray body = R"({"id":")" + QByteArray::fromStdString(id) + "\"}";
            socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reasonPhrase(m_status)
                          + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\n\r\n" + body);
            break;
        }
        case Mode::Hang:
            break;
        case Mode::Drop:
            // abort() can emit disconnected at once, and that handler removes the entry buffer
            // refers to. Returning here keeps the loop from touching the dangling reference.
            socket->abort();
            emit received();
            return;
        }
        emit received();
    }
}

} // namespace pos::test
