#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>

namespace pos {
namespace {

// Runs a second start and keeps the event loop turning so this (first)
// instance can answer it.
QString runSecondStart(const QString& folder, const QStringList& arguments, QProcess& process)
{
    process.start(QStringLiteral(SINGLE_INSTANCE_PROBE), QStringList{folder} + arguments);
    QElapsedTimer timer;
    timer.start();
    QString out;
    while (timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForReadyRead(10);
        out += QString::fromUtf8(process.readAllStandardOutput());
        if (out.contains(u'\n'))
            break;
    }
    return out.trimmed();
}

TEST(SingleInstanceTest, SecondStartHandsItsArgumentsToTheFirstAndEnds)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::first);
    QList<QStringList> activations;
    QObject::connect(&first, &SingleInstance::activationRequested,
                     [&](const QStringList& args) { activations.append(args); });

    QProcess second;
    EXPECT_EQ(runSecondStart(folder.path(), {"--demo", "x"}, second), "handed");
    // The second start may have ended while its answer was read, and
    // waitForFinished is false for a process already known to be finished.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_EQ(activations.size(), 1);
    EXPECT_EQ(activations.first(), (QStringList{"--demo", "x"}));
}

TEST(SingleInstanceTest, ADeadFirstInstanceDoesNotBlockTheNextStart)
{
    QTemporaryDir folder;
    QProcess holder;
    EXPECT_EQ(runSecondStart(folder.path(), {}, holder), "first");
    ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
    ASSERT_TRUE(holder.waitForFinished(5000));

    SingleInstance next(folder.path());
    EXPECT_EQ(next.claim({}, 3, 50), SingleInstance::Outcome::first);
}

// Sends raw bytes to the first instance's socket and turns the event loop
// until the instance has dropped the connection or answered.
QByteArray sendRaw(const QString& folder, const QByteArray& bytes, bool* dropped)
{
    QLocalSocket peer;
    peer.connectToServer(QDir(folder).filePath(QStringLiteral("tavlo-one-pos.socket")));
    EXPECT_TRUE(peer.waitForConnected(2000));
    peer.write(bytes);
    peer.flush();
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000 && peer.state() == QLocalSocket::ConnectedState && answer.isEmpty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        peer.waitForReadyRead(10);
        answer += peer.readAll();
    }
    *dropped = peer.state() != QLocalSocket::ConnectedState;
    return answer;
}

QByteArray framed(const QByteArray& body)
{
    QByteArray message(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), message.data());
    return message + body;
}

TEST(SingleInstanceTest, HostileMessagesAreDroppedAndTheInstanceStillAnswers)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::first);
    QList<QStringList> activations;
    QObject::connect(&first, &SingleInstance::activationRequested,
                     [&](const QStringList& args) { activations.append(args); });

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        // A list count of four thousand million, as a data stream reads it.
        {"huge count", QByteArray::fromHex("FFFFFFFE")},
        {"length past the limit", QByteArray::fromHex("00010001") + QByteArray(16, 'x')},
        {"not JSON", framed("hello")},
        {"not a list of texts", framed(R"(["a", 1])")},
        {"more than announced", framed(R"(["a"])") + "junk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool dropped = false;
        EXPECT_EQ(sendRaw(folder.path(), c.bytes, &dropped), QByteArray());
        EXPECT_TRUE(dropped);
    }
    EXPECT_TRUE(activations.isEmpty());

    // A well-formed hand-over, even in pieces, is still taken.
    bool dropped = false;
    const QByteArray message = framed(R"(["--demo","م"])");
    EXPECT_EQ(sendRaw(folder.path(), message, &dropped), "ok");
    ASSERT_EQ(activations.size(), 1);
    EXPECT_EQ(activations.first(), (QStringList{"--demo", QStringLiteral("\u0645")}));
}

TEST(SingleInstanceTest, TheSocketLivesInTheGivenFolder)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim({}), SingleInstance::Outcome::first);
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("tavlo-one-pos.socket"))));
    // The program's folder is the user's runtime folder, never the shared
    // temporary folder.
    EXPECT_EQ(SingleInstance::defaultFolder(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
}

TEST(SingleInstanceTest, AnUnreadableLockFileIsStaleAtOnce)
{
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray::fromHex("00ff") + "not a lock\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString lockPath = QDir(folder.path()).filePath(QStringLiteral("tavlo-one-pos.lock"));
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(c.content);
        lock.close();

        SingleInstance next(folder.path());
        // One round with no wait: only a lock taken at once holds.
        EXPECT_EQ(next.claim({}, 1, 0), SingleInstance::Outcome::first);
        QLockFile probe(lockPath);
        qint64 pid = 0;
        QString host;
        QString app;
        ASSERT_TRUE(probe.getLockInfo(&pid, &host, &app));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
    }
}

} // namespace
} // namespace pos
