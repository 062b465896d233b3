/*
 * Exercises spawn, which runs a detached coroutine and hands an escaping exception to a
 * replaceable process-wide handler, and the fake clock used by tests. The helper coroutines wait
 * on a short timer first, so they fail from the event loop and not inside the call to spawn. The
 * tests then keep the loop turning until the report arrives.
 */
#include "core/spawn.h"

#include "async_wait.h"
#include "core/errors.h"
#include "fake_clock.h"

#include <qcoro/qcorotimer.h>

#include <QTimer>

#include <gtest/gtest.h>

using namespace pos;

namespace {

QCoro::Task<void> failLater(bool& started)
{
    // Set before the first suspension, which lets the caller see that the body ran inside spawn
    // itself. The flag is held by reference and must outlive the coroutine's use of it.
    started = true;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    throw StateError(QStringLiteral("boom"));
}

QCoro::Task<int> answerLater()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    co_return 42;
}

} // namespace

TEST(SpawnTest, EscapedExceptionReachesTheHandlerNotTheEventLoop)
{
    QString reportedWhat;
    QString reportedMessage;
    setSpawnErrorHandler([&](std::exception_ptr error, const QString& what) {
        reportedWhat = what;
        try {
            std::rethrow_exception(error);
        } catch (const T1Error& e) {
            reportedMessage = e.message();
        }
    });
    bool started = false;
    spawn(failLater(started), QStringLiteral("test work"));
    EXPECT_TRUE(started) << "spawned work starts at once";
    // The detached task finishes on the event loop; wait for the report.
    test::await(answerLater());
    // Each round runs the event loop for about a millisecond; the limit of 50 turns a lost report
    // into a failed check instead of a hang.
    for (int i = 0; i < 50 && reportedWhat.isEmpty(); ++i)
        test::await(answerLater());
    EXPECT_EQ(reportedWhat, "test work");
    EXPECT_EQ(reportedMessage, "boom");
    // The handler captures this test's locals by reference, so it has to be removed before they go
    // out of scope.
    setSpawnErrorHandler({});
}

namespace {

QCoro::Task<void> failWithSecret()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    throw StateError(QStringLiteral("login failed for owner@example.com with \"password\": \"hunter22\""));
}

// Global because qInstallMessageHandler takes a plain function pointer, which cannot carry
// captures.
QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

} // namespace

TEST(SpawnTest, DefaultHandlerLogsTheErrorScrubbed)
{
    setSpawnErrorHandler({});
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    spawn(failWithSecret(), QStringLiteral("sign-in"));
    for (int i = 0; i < 50 && g_warnings.isEmpty(); ++i)
        test::await(answerLater());
    // Restored before the ASSERT, which returns from the test on failure and would otherwise leave
    // the collector installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings.first().contains("sign-in"));
    EXPECT_FALSE(g_warnings.first().contains("hunter22")) << g_warnings.first().toStdString();
    EXPECT_FALSE(g_warnings.first().contains("owner@example.com")) << g_warnings.first().toStdString();
}

TEST(FakeClockTest, AdvanceMovesBothClocksSetWallOnlyTheWall)
{
    test::FakeClock clock(1000, 50);
    clock.advance(10);
    EXPECT_EQ(clock.wallMs(), 1010);
    EXPECT_EQ(clock.elapsedMs(), 60);
    clock.setWallMs(0);
    EXPECT_EQ(clock.elapsedMs(), 60);
    EXPECT_EQ(clock.now().toString(Qt::ISODateWithMs), "1970-01-01T00:00:00.000Z");
}
