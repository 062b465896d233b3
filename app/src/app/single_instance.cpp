#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace pos {

namespace {

constexpr int kMaxMessage = 64 * 1024;

QString socketName(const QString& folder)
{
    // Local socket names are short paths on Linux; a hash of the folder keeps
    // one name per user and folder.
    const QByteArray hash = QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("tavlo-one-pos-%1").arg(QString::fromLatin1(hash.toHex().left(16)));
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder;
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments, int rounds, int roundMs)
{
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("tavlo-one-pos.lock")));
    // A lock whose program is gone is stale at once.
    m_lock->setStaleLockTime(0);
    for (int round = 0; round < rounds; ++round) {
        if (m_lock->tryLock(0)) {
            listen();
            return Outcome::first;
        }
        if (handOver(arguments)) {
            m_lock.reset();
            return Outcome::handedOver;
        }
        // The first program is still starting (no socket yet) or just ended.
        QThread::msleep(static_cast<unsigned long>(roundMs));
    }
    // It never answered: start on our own rather than not at all.
    listen();
    return Outcome::first;
}

bool SingleInstance::listen()
{
    const QString name = socketName(m_folder);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // A socket left by a program that died.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > kMaxMessage) {
                    socket->abort();
                    return;
                }
                QDataStream in(socket);
                in.startTransaction();
                QStringList arguments;
                in >> arguments;
                if (!in.commitTransaction())
                    return;
                socket->write("ok");
                socket->flush();
                emit activationRequested(arguments);
            });
        }
    });
    return true;
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(m_folder));
    if (!socket.waitForConnected(500))
        return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The answer says the running program took it.
    if (!socket.waitForReadyRead(2000))
        return false;
    return socket.readAll() == "ok";
}

} // namespace pos
