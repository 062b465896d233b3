#include "hardware/net_io.h"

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
    Socket socket(new QTcpSocket);
    co_await connectOrThrow(*socket, host, port, kSendConnect);
    if (socket->write(bytes) != bytes.size())
        throw NetIoError(QStringLiteral("write to %1:%2 failed: %3").arg(host).arg(port).arg(socket->errorString()));
    const auto deadline = std::chrono::steady_clock::now() + kSendFlush;
    while (socket->bytesToWrite() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || !(co_await qCoro(*socket).waitForBytesWritten(left)).has_value())
            throw NetIoError(QStringLiteral("write to %1:%2 did not finish: %3")
                                 .arg(host)
                                 .arg(port)
                                 .arg(socket->state() == QAbstractSocket::ConnectedState ? QStringLiteral("timed out")
                                                                                         : socket->errorString()));
    }
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        co_await qCoro(*socket).waitForDisconnected(kSendFlush);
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
