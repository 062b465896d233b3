#include "hardware/net_io.h"

#include "core/latch.h"

#include <QTcpSocket>

#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcoroiodevice.h>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace pos {

namespace {

using namespace std::chrono_literals;

constexpr auto kSendConnect = 6s;
constexpr auto kSendFlush = 6s;
constexpr auto kQueryConnect = 4s;
constexpr auto kQueryAnswer = 1500ms;

// Sockets are torn down with deleteLater-free destruction after abort(), so
// no queued signal reaches a coroutine that has already returned.
struct SocketCloser {
    void operator()(QTcpSocket* socket) const
    {
        socket->abort();
        delete socket;
    }
};
using Socket = std::unique_ptr<QTcpSocket, SocketCloser>;

// Waits for the connection or its failure, whichever comes first: a refused
// connection or an unknown host fails at once instead of after the limit.
QCoro::Task<void> connectOrThrow(QTcpSocket& socket, const QString& host, int port, std::chrono::milliseconds limit)
{
    socket.connectToHost(host, static_cast<quint16>(port));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || !(co_await qCoro(&socket, &QAbstractSocket::stateChanged, left)).has_value())
            throw NetIoError(QStringLiteral("connect to %1:%2 failed: connection timed out").arg(host).arg(port));
    }
    if (socket.state() != QAbstractSocket::ConnectedState)
        throw NetIoError(QStringLiteral("connect to %1:%2 failed: %3").arg(host).arg(port).arg(socket.errorString()));
}

} // namespace

NetIoError::NetIoError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QCoro::Task<void> tcpSend(QString host, int port, QByteArray bytes)
{
    // Counted from Qt's own reports: when the link fails Qt drops what it
    // still holds, so an empty write buffer does not mean the job left.
    qint64 written = 0;
    std::optional<QString> failure;
    Socket socket(new QTcpSocket);
    co_await connectOrThrow(*socket, host, port, kSendConnect);
    QObject::connect(socket.get(), &QTcpSocket::bytesWritten, socket.get(), [&written](qint64 n) { written += n; });
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, socket.get(),
                     [&failure, raw = socket.get()](QAbstractSocket::SocketError) {
                         if (!failure)
                             failure = raw->errorString();
                     });
    auto stopped = [&](const QString& what) {
        return NetIoError(QStringLiteral("write to %1:%2 %3").arg(host).arg(port).arg(what));
    };
    if (socket->write(bytes) != bytes.size())
        throw stopped(QStringLiteral("failed: %1").arg(socket->errorString()));
    const auto deadline = std::chrono::steady_clock::now() + kSendFlush;
    while (written < bytes.size()) {
        if (failure)
            throw stopped(QStringLiteral("failed after %1 of %2 bytes: %3").arg(written).arg(bytes.size()).arg(*failure));
        if (socket->state() != QAbstractSocket::ConnectedState)
            throw stopped(QStringLiteral("failed after %1 of %2 bytes: the printer closed the connection")
                              .arg(written)
                              .arg(bytes.size()));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            throw stopped(QStringLiteral("did not finish: timed out"));
        // Wakes on progress and on the end of the link alike, so a reset is
        // seen at once rather than at the time limit.
        Latch wake;
        QObject::connect(socket.get(), &QTcpSocket::bytesWritten, &wake, &Latch::release);
        QObject::connect(socket.get(), &QAbstractSocket::stateChanged, &wake, &Latch::release);
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &wake, &Latch::release);
        co_await qCoro(&wake, &Latch::released, left);
    }
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(*socket).waitForDisconnected(kSendFlush);
    // A reset while the last bytes were being handed over is a failed job too.
    if (failure && socket->error() != QAbstractSocket::RemoteHostClosedError)
        throw stopped(QStringLiteral("failed at the end: %1").arg(*failure));
}

QCoro::Task<std::optional<int>> tcpQuery(QString host, int port)
{
    Socket socket(new QTcpSocket);
    co_await connectOrThrow(*socket, host, port, kQueryConnect);
    socket->write(QByteArray("\x10\x04\x04", 3));
    socket->flush();
    const auto deadline = std::chrono::steady_clock::now() + kQueryAnswer;
    while (socket->bytesAvailable() == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || socket->state() != QAbstractSocket::ConnectedState)
            co_return std::nullopt;
        if (!co_await qCoro(*socket).waitForReadyRead(left))
            co_return std::nullopt;
    }
    char first = 0;
    socket->getChar(&first);
    co_return static_cast<unsigned char>(first);
}

} // namespace pos
