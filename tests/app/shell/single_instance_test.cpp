#include "app/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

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

} // namespace
} // namespace pos
