#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTcpServer;
class QTcpSocket;

namespace pos::test {

// A receipt printer on the network, on 127.0.0.1: every connection that
// sends a job is one job (recorded when the sender closes); a connection that
// opens with the status query (DLE EOT 4) gets the status byte (or silence).
// Raster jobs are turned back into pictures and, with an output folder,
// written there as job-<n>.png.
class FakePrinter : public QObject {
    Q_OBJECT
public:
    // Listens on 127.0.0.1:port (0: a free port). Check listening().
    explicit FakePrinter(quint16 port = 0, QObject* parent = nullptr);
    ~FakePrinter() override;

    bool listening() const;
    quint16 port() const;
    QString address() const; // "127.0.0.1:<port>"

    // The answer to DLE EOT 4; nothing: stay silent.
    void setStatusByte(std::optional<quint8> status) { m_status = status; }
    void setOutputFolder(const QString& folder) { m_folder = folder; }
    // Lever: close every job connection after this many bytes, unread rest.
    void setCutAfter(std::optional<qsizetype> bytes) { m_cutAfter = bytes; }

    const QList<QByteArray>& jobs() const { return m_jobs; }
    const QList<QImage>& pictures() const { return m_pictures; } // one per job, null without raster
    int statusQueries() const { return m_queries; }

signals:
    void jobReceived(int index);

private:
    void accept();
    void read(QTcpSocket* socket);
    void finish(QTcpSocket* socket);

    QTcpServer* m_server;
    std::optional<quint8> m_status;
    std::optional<qsizetype> m_cutAfter;
    QString m_folder;
    QList<QByteArray> m_jobs;
    QList<QImage> m_pictures;
    int m_queries = 0;
};

} // namespace pos::test
