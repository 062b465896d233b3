#pragma once

#include "fake_collector/parsed_envelope.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QTcpServer;
class QTcpSocket;

namespace pos::test {

// A request as it reached the collector. Header names are lower case.
struct CollectorRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    // The body parsed as an envelope; none when it does not parse.
    std::optional<ParsedEnvelope> envelope;
};

// An error collector on 127.0.0.1 (an ephemeral port) that speaks just enough
// HTTP/1.1 to take envelope posts. It records every request and answers 200
// with {"id": ...}, unless a test pulls a lever: another status, or hanging
// (read the request, never answer), or dropping the connection.
class FakeCollector : public QObject {
    Q_OBJECT
public:
    enum class Mode { Answer, Hang, Drop };

    explicit FakeCollector(QObject* parent = nullptr);
    ~FakeCollector() override;

    quint16 port() const;
    // A DSN that reports here: http://<key>@127.0.0.1:<port><prefix>/<project>.
    QString dsn(const QString& key = QStringLiteral("0123456789abcdef0123456789abcdef"),
                const QString& project = QStringLiteral("3"), const QString& prefix = {}) const;

    void setMode(Mode mode) { m_mode = mode; }
    void setStatus(int status) { m_status = status; }

    const QList<CollectorRequest>& requests() const { return m_requests; }
    // The event of every request whose body parsed as an envelope with an
    // item of type "event", in arrival order.
    QList<nlohmann::ordered_json> events() const;

    // A loopback URL where nothing listens (a collector that is down).
    static QString deadDsn();

signals:
    void received();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);

    QTcpServer* m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<CollectorRequest> m_requests;
    Mode m_mode = Mode::Answer;
    int m_status = 200;
};

} // namespace pos::test
