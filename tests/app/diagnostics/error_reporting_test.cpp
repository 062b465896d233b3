/*
 * Runs the error reporting hooks against a fake collector and checks what arrives there. Failures
 * reach the reporter by several routes: spawned tasks and the start-up body are tagged zone,
 * critical Qt messages are tagged framework, and terminate and fatal messages are checked in a
 * child process. Reports are sent in the background, so the tests wait for the collector before
 * they look. Each hook also has to pass on to the handler installed before it, which is why the
 * tests install their own handlers first.
 */
#include "diagnostics/error_reporting.h"

#include "async_wait.h"
#include "core/errors.h"
#include "core/spawn.h"
#include "fake_collector/fake_collector.h"

#include <QLoggingCategory>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <cstdio>

using namespace pos;
using pos::test::FakeCollector;
using Json = nlohmann::ordered_json;

namespace {

Q_LOGGING_CATEGORY(printLog, "pos.print")

bool waitUntil(const std::function<bool()>& condition)
{
    // Keeps the event loop running while it waits, which the sending of reports depends on. It
    // returns false after 15 seconds.
    return QTest::qWaitFor(condition, 15'000);
}

// Fails only after a turn of the event loop, so the exception is thrown when the caller has
// already moved on. The text is taken by value because the coroutine outlives the call that
// started it.
QCoro::Task<void> failLater(QString text)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1);
    co_await timer;
    throw StateError(text);
}

QCoro::Task<void> nothing()
{
    co_return;
}

// Records what reaches the handler that was there before the reporter's.
QStringList& recorded()
{
    // A message handler is a plain function pointer and can't capture a test's state, so the list
    // is shared by all tests and cleared in SetUp.
    static QStringList messages;
    return messages;
}

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    recorded().append(message);
}

class ErrorReportingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorded().clear();
        // Installed before a test starts the reporter, so this becomes the handler that the
        // reporter's hook must pass messages on to.
        m_previous = qInstallMessageHandler(recordMessage);
    }
    void TearDown() override
    {
        // Order matters here: reports still under way are waited for first, then the reporter's
        // hooks go, and only then is the handler from before the test put back. The spawn handler
        // is global too and is emptied for the next test.
        EXPECT_TRUE(waitUntil([&] { return m_reporter.pendingCount() == 0; }));
        stopErrorReporting();
        qInstallMessageHandler(m_previous);
        setSpawnErrorHandler({});
    }

    // Declared before the reporter, which asks it for its DSN while being built, and destroyed
    // after it.
    FakeCollector m_collector;
    t1api::T1ErrorReporter m_reporter{QStringLiteral("pos@1.0.4+8"),
                                      {{QStringLiteral("service"), QStringLiteral("pos")}},
                                      m_collector.dsn()};
    QtMessageHandler m_previous = nullptr;
};

// The result points into the given event, so the event must stay alive while it is used.
const Json& onlyException(const Json& event)
{
    return event["exception"]["values"][0];
}

} // namespace

TEST_F(ErrorReportingTest, WorkStartedWithoutWaitingIsReportedAsZone)
{
    test::await(runWithErrorReporting(
        [] {
            // The start-up body itself ends well; only the task it left running fails. The report
            // must therefore come from the spawn hook.
            spawn(failLater(QStringLiteral("sync failed for sara@example.sa")), QStringLiteral("sync"));
            return nothing();
        },
        m_reporter));
    ASSERT_TRUE(waitUntil([&] { return m_collector.events().size() == 1; }));
    const Json event = m_collector.events().first();
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["tags"], Json::parse(R"({"service":"pos","kind":"zone"})"));
    EXPECT_EQ(onlyException(event)["type"], "pos::StateError");
    // The address in the thrown text is masked before the report leaves the process.
    EXPECT_EQ(onlyException(event)["value"], "sync failed for [email]");
    // The hooks outlive the start-up body: later failures are reported too.
    spawn(failLater(QStringLiteral("later")), QStringLiteral("later"));
    ASSERT_TRUE(waitUntil([&] { return m_collector.events().size() == 2; }));
    EXPECT_EQ(onlyException(m_collector.events()[1])["value"], "later");
}

TEST_F(ErrorReportingTest, FailedStartUpBodyIsReportedAndNotPassedOn)
{
    // The failure is swallowed after being reported, so the caller sees a normal end. Compare the
    // test without a DSN, where it is passed on.
    EXPECT_NO_THROW(test::await(runWithErrorReporting(
        []() -> QCoro::Task<void> { return failLater(QStringLiteral("boot failed")); }, m_reporter)));
    ASSERT_TRUE(waitUntil([&] { return m_collector.events().size() == 1; }));
    EXPECT_EQ(m_collector.events().first()["tags"]["kind"], "zone");
    EXPECT_EQ(onlyException(m_collector.events().first())["value"], "boot failed");
}

TEST_F(ErrorReportingTest, CriticalMessagesAreReportedAndPassedOn)
{
    test::await(runWithErrorReporting(nothing, m_reporter));
    // Three messages, two reports: the warning goes to the previous handler only.
    qCritical("printer gone, token=abc123");
    qCCritical(printLog) << "paper out";
    qWarning("only a warning");
    ASSERT_TRUE(waitUntil([&] { return m_collector.events().size() == 2; }));
    const Json first = m_collector.events()[0];
    EXPECT_EQ(first["tags"], Json::parse(R"({"service":"pos","kind":"framework"})"));
    EXPECT_EQ(onlyException(first)["type"], "qCritical");
    EXPECT_EQ(onlyException(first)["value"], "printer gone, token=[redacted]");
    // A message from a named logging category has that name in the library tag; the first one,
    // from the default category, has no such tag.
    EXPECT_EQ(m_collector.events()[1]["tags"], Json::parse(R"({"service":"pos","kind":"framework","library":"pos.print"})"));
    // The previous handler gets the text as written, with the token still in it. Masking applies
    // to the report alone.
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("printer gone, token=abc123"), QStringLiteral("paper out"),
                                       QStringLiteral("only a warning")}));

    // Both earlier reports have to be finished first, otherwise the zero checked after stopping
    // could not be told from their leftovers.
    ASSERT_TRUE(waitUntil([&] { return m_reporter.pendingCount() == 0; }));
    stopErrorReporting();
    qCritical("after stop");
    EXPECT_EQ(m_reporter.pendingCount(), 0) << "nothing is reported once the hooks are gone";
    EXPECT_EQ(recorded().last(), "after stop");
}

TEST_F(ErrorReportingTest, WithoutDsnNothingIsInstalledAndFailuresPassThrough)
{
    t1api::T1ErrorReporter off(QStringLiteral("pos@1.0.4+8"), {}, QString());
    QString seen;
    // Stands for a handler the program set earlier. Without a DSN the reporting must not replace
    // it, so the spawned failure has to arrive here.
    setSpawnErrorHandler([&seen](std::exception_ptr, const QString& what) { seen = what; });
    // Two failures in one body: the spawned one goes to the handler above, and the returned one
    // leaves runWithErrorReporting unchanged.
    EXPECT_THROW(test::await(runWithErrorReporting(
                     [] {
                         spawn(failLater(QStringLiteral("x")), QStringLiteral("kept handler"));
                         return failLater(QStringLiteral("boot failed"));
                     },
                     off)),
                 StateError);
    EXPECT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, "kept handler");
    qCritical("not reported");
    EXPECT_EQ(recorded().last(), "not reported");
    EXPECT_TRUE(m_collector.requests().isEmpty());
}

namespace {
// The collector of the death test's child process, read by the handlers that
// run after the reporter's, just before the process ends.
FakeCollector* g_collector = nullptr;

// Gives -1 when no collector was set, so a wrong set-up can't pass for zero reports.
int reportsArrived()
{
    return g_collector ? static_cast<int>(g_collector->events().size()) : -1;
}

// A terminate handler must not return, hence the abort. The count is printed first because the
// parent process can only see this output.
[[noreturn]] void previousTerminate()
{
    std::fprintf(stderr, "previous terminate ran after %d report(s)\n", reportsArrived());
    std::abort();
}

void previousFatalHandler(QtMsgType type, const QMessageLogContext&, const QString&)
{
    // Other message types are ignored, so only the fatal one can produce the line the parent looks
    // for. Qt ends the process once the handler returns.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "fatal passed on after %d report(s)\n", reportsArrived());
}
} // namespace

// The process ends right after these hooks, so the report must have reached
// the collector before the previous handler runs.
TEST_F(ErrorReportingTest, TerminateIsReportedThenLeftToThePreviousHandler)
{
    // In this style the child starts the test program afresh and runs this test up to the
    // statement, so it has a fixture and collector of its own instead of threads lost in a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child only, so the parent's terminate handler is left alone. The
    // test's handler is set before the reporting starts, which makes it the previous one. Output
    // of \"after 0 report(s)\" would mean the hook didn't wait for delivery.
    EXPECT_DEATH(
        {
            g_collector = &m_collector;
            std::set_terminate(previousTerminate);
            test::await(runWithErrorReporting(nothing, m_reporter));
            std::terminate();
        },
        "previous terminate ran after 1 report\\(s\\)");
}

TEST_F(ErrorReportingTest, FatalMessageIsReportedBeforeTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Same order as for terminate: the test's message handler goes in first, then the reporter's
    // hook on top of it. The count printed by the lower handler shows that delivery was complete
    // by then.
    EXPECT_DEATH(
        {
            g_collector = &m_collector;
            qInstallMessageHandler(previousFatalHandler);
            test::await(runWithErrorReporting(nothing, m_reporter));
            qFatal("store corrupted");
        },
        "fatal passed on after 1 report\\(s\\)");
}
