/*
 * Keeps the bytes of each connection in a property on its socket, so several can be open at once.
 * read() fills that buffer and either answers a status query or cuts the job at the set limit;
 * finish() records the collected bytes as one job, draws its picture and announces it. finish()
 * can be reached twice for one socket, and the "done" property lets only the first call through.
 */
#include "fake_printer/fake_printer.h"

#include "fake_printer/escpos_picture.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace pos::test {

namespace {

const char* const kBuffer = "fakePrinterBytes";
const QByteArray kStatusQuery("\x10\x04\x04", 3);

} // namespace

FakePrinter::FakePrinter(quint16 port, QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, port);
    connect(m_server, &QTcpServer::newConnection, this, &FakePrinter::accept);
}

FakePrinter::~FakePrinter() = default;

bool FakePrinter::listening() const
{
    return m_server->isListening();
}

quint16 FakePrinter::port() const
{
    return m_server->serverPort();
}

QString FakePrinter::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void FakePrinter::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
    }
}

void FakePrinter::read(QTcpSocket* socket)
{
    QByteArray bytes = socket->property(kBuffer).toByteArray() + socket->readAll();
    // The whole buffer must equal the query, so one that arrives in pieces still matches once
    // complete; later ones on the same connection count as job bytes.
    if (bytes == kStatusQuery && !socket->property("answered").toBool()) {
        ++m_queries;
        socket->setProperty("answered", true);
        socket->setProperty("query", true);
        if (m_status)
            socket->write(QByteArray(1, char(*m_status)));
        // Emptied so that a job following on the same connection starts without the query bytes.
        socket->setProperty(kBuffer, QByteArray());
        return;
    }
    if (m_cutAfter && bytes.size() >= *m_cutAfter) {
        bytes.truncate(*m_cutAfter);
        // Stored before abort(), which can emit disconnected at once and so run finish(), where
        // the property is read.
        socket->setProperty(kBuffer, bytes);
        socket->abort();
        finish(socket);
        return;
    }
    socket->setProperty(kBuffer, bytes);
}

void FakePrinter::finish(QTcpSocket* socket)
{
    if (socket->property("done").toBool())
        return;
    socket->setProperty("done", true);
    const QByteArray bytes = socket->property(kBuffer).toByteArray() + (socket->isOpen() ? socket->readAll() : QByteArray());
    socket->deleteLater();
    if (bytes.isEmpty() && socket->property("query").toBool())
        return;
    m_jobs.append(bytes);
    const QImage picture = readEscPos(bytes).picture;
    m_pictures.append(picture);
    if (!m_folder.isEmpty() && !picture.isNull()) {
        QDir().mkpath(m_folder);
        picture.save(QDir(m_folder).filePath(QStringLiteral("job-%1.png").arg(m_jobs.size())), "PNG");
    }
    // Sent after both lists have grown, so a handler can read them at this index. It is
    // zero-based: index 0 goes with job-1.png.
    emit jobReceived(int(m_jobs.size() - 1));
}

} // namespace pos::test
