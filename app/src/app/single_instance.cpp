#include "app/single_instance.h"

#include "core/json.h"
#include "core/json_read.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <optional>

namespace pos {

namespace {

// A hand-over is the arguments as a JSON list of texts, preceded by its
// length in four bytes (big-endian). The length is checked before anything
// is kept, so a peer that announces more than this is dropped at once.
constexpr quint32 kMaxMessage = 64 * 1024;

QString lockPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("tavlo-one-pos.lock"));
}

// The socket lives in the folder itself (the user's runtime folder, which
// only the user can enter), never under a guessable name in the shared
// temporary folder where another user could take it first.
QString socketPath(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("tavlo-one-pos.socket"));
}

QByteArray encodeMessage(const QStringList& arguments)
{
    Json list = Json::array();
    for (const QString& argument : arguments)
        list.push_back(utf8(argument));
    const QByteArray body = QByteArray::fromStdString(list.dump());
    QByteArray message(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), message.data());
    return message + body;
}

// The arguments of a whole message body, none when it is not a JSON list of
// texts.
std::optional<QStringList> decodeMessage(const QByteArray& body)
{
    const std::optional<Json> list = tryParseJson(std::string_view(body.constData(), size_t(body.size())));
    if (!list || !list->is_array())
        return std::nullopt;
    QStringList arguments;
    for (const Json& argument : *list) {
        if (!argument.is_string())
            return std::nullopt;
        arguments.append(qstr(argument.get<std::string>()));
    }
    return arguments;
}

// A lock file whose owner cannot be read (empty or damaged, as a power cut
// during its writing leaves it) names no program that could answer.
bool lockUnreadable(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    QLockFile probe(path);
    qint64 pid = 0;
    QString host;
    QString application;
    return !probe.getLockInfo(&pid, &host, &application);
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
    const QString path = lockPath(m_folder);
    m_lock = std::make_unique<QLockFile>(path);
    // A lock whose program is gone is stale at once.
    m_lock->setStaleLockTime(0);
    for (int round = 0; round < rounds; ++round) {
        if (m_lock->tryLock(0)) {
            listen();
            return Outcome::first;
        }
        // An unreadable lock names no program to wait for. A program that
        // is creating its lock holds a system lock on the file from the
        // moment it exists, so this removes only a lock nobody holds.
        if (lockUnreadable(path) && m_lock->removeStaleLockFile() && m_lock->tryLock(0)) {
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
    const QString name = socketPath(m_folder);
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
            // What came so far: the length, then at most the body it
            // announced. One message per connection.
            auto pending = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, pending] {
                if (pending->size() < 4) {
                    pending->append(socket->read(4 - pending->size()));
                    if (pending->size() < 4)
                        return;
                    if (qFromBigEndian<quint32>(pending->constData()) > kMaxMessage) {
                        socket->abort();
                        return;
                    }
                }
                const qint64 whole = 4 + qint64(qFromBigEndian<quint32>(pending->constData()));
                pending->append(socket->read(whole - pending->size()));
                if (pending->size() < whole)
                    return;
                const std::optional<QStringList> arguments = decodeMessage(pending->mid(4));
                if (!arguments || socket->bytesAvailable() > 0) {
                    socket->abort();
                    return;
                }
                // Taken: anything more on this connection is ignored.
                disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
                socket->write("ok");
                socket->flush();
                emit activationRequested(*arguments);
            });
        }
    });
    return true;
}

bool SingleInstance::handOver(const QStringList& arguments)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_folder));
    if (!socket.waitForConnected(500))
        return false;
    socket.write(encodeMessage(arguments));
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The answer says the running program took it.
    if (!socket.waitForReadyRead(2000))
        return false;
    return socket.readAll() == "ok";
}

} // namespace pos
