/*
 * Drives T1ErrorReporter from captureException to the HTTP request that a fake collector receives.
 * Time has two sources: the reporters made by the fixture read the hand-set m_now, so
 * de-duplication and rate limits are tested without waiting, while the posts run in real time on
 * the Qt event loop and tests must wait for them. The fixture owns those reporters and waits for
 * their posts before destroying them. Beyond the content of an event, the tests cover limits,
 * unusable DSNs, failing collectors, flushing and destruction in mid-post.
 */
#include "t1_api/error_reporter.h"

#include "fake_collector/fake_collector.h"
#include "t1_api/envelope_sender.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace t1api;
using pos::test::FakeCollector;
using Json = nlohmann::ordered_json;

namespace {

constexpr qint64 kStart = 1'767'225'600'000; // 2026-01-01T00:00:00Z

// Runs the event loop while it polls the condition, because posts and replies make progress there.
// The 15 seconds lie above the 10-second send limit that makeReporter sets by default, so even a
// post that hangs ends before this wait gives up.
bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 15'000);
}

// Returns the names in the order they were inserted, which ordered_json keeps. Comparing the list
// pins both the set of fields and their order, without their values.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

// Lets the event loop finish what destroyed reporters left: the queued ends
// of aborted posts first, then the deferred deletion of their HTTP clients.
void settle()
{
    QCoreApplication::sendPostedEvents();
    // Outside a running event loop the plain call above leaves DeferredDelete events queued, so
    // they are requested by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ErrorReporterTest : public ::testing::Test {
protected:
    // The order matters: wait until the posts have ended, destroy the reporters, then run what
    // they left on the event loop. EXPECT instead of ASSERT lets the cleanup go on when one
    // reporter does not drain in time.
    void TearDown() override
    {
        for (const auto& reporter : m_reporters)
            EXPECT_TRUE(drained(*reporter));
        m_reporters.clear();
        settle();
    }

    // The reporter stays owned by m_reporters. The vector holds pointers, so a returned reference
    // remains valid when later calls make the vector grow.
    T1ErrorReporter& makeReporter(const QString& dsn, int sendTimeoutMs = 10'000,
                                  QString release = QStringLiteral("pos@1.0.4+8"))
    {
        // The clock lambda reads m_now at each call, so a test can move time after the reporter is
        // built. It captures the fixture, which therefore has to outlive the reporter.
        m_reporters.push_back(std::make_unique<T1ErrorReporter>(
            std::move(release), T1Tags{{QStringLiteral("service"), QStringLiteral("pos")}}, dsn,
            [this] { return m_now; }, sendTimeoutMs));
        return *m_reporters.back();
    }

    // The type is fixed, so within these tests errors differ by their text or by the stack passed
    // along with them.
    static T1ReportedError error(const QString& text)
    {
        return {QStringLiteral("pos::StateError"), text};
    }

    // True once no post is pending, whether the posts succeeded or failed; a test that cares about
    // delivery must look at the collector.
    static bool drained(const T1ErrorReporter& reporter)
    {
        return waitUntil([&] { return reporter.pendingCount() == 0; });
    }

    // Declared before the reporters and so destroyed after them: the address they post to stays
    // served while they exist.
    FakeCollector m_collector;
    qint64 m_now = kStart;
    std::vector<std::unique_ptr<T1ErrorReporter>> m_reporters;
};

TEST_F(ErrorReporterTest, EventArrivesAsAnEnvelopeWithEveryFieldScrubbed)
{
    auto* reporter = &makeReporter(m_collector.dsn());
    const QString stack = QStringLiteral("#0      Till.pay (file:///app/till.cpp:12:7)\n"
                                         "#1      main (file:///app/main.cpp:40)\n"
                                         "not a frame line");
    m_now = kStart + 1234;
    // The extra tags try four rules: kind passes unchanged, customer_phone loses its harmless
    // value because of its name, screen keeps its name but has the token in its value redacted,
    // and the empty tag disappears.
    const auto id = reporter->captureException(
        error(QStringLiteral("refused for sara@example.sa")), stack,
        {{QStringLiteral("kind"), QStringLiteral("startup")},
         {QStringLiteral("customer_phone"), QStringLiteral("anything")},
         {QStringLiteral("screen"), QStringLiteral("pay?token=abc")},
         {QStringLiteral("empty"), QString()}},
        QStringLiteral("fatal"));
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(*id).hasMatch()) << id->toStdString();
    ASSERT_TRUE(waitUntil([&] { return m_collector.requests().size() == 1; }));

    const auto& request = m_collector.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.headers.value("content-type"), "text/plain;charset=UTF-8");
    EXPECT_EQ(request.headers.value("cookie"), QByteArray());
    const QUrl target(QString::fromUtf8(request.target));
    EXPECT_EQ(target.path(), "/api/3/envelope/");
    // Compared fully decoded, so it does not matter whether the slash in sentry_client was
    // percent-encoded on the wire.
    EXPECT_EQ(QUrlQuery(target).toString(QUrl::FullyDecoded),
              "sentry_version=7&sentry_key=0123456789abcdef0123456789abcdef&sentry_client=t1-report-app/1.0");

    // Guards the dereference below and prints the raw body when it could not be read as an
    // envelope.
    ASSERT_TRUE(request.envelope.has_value()) << request.body.toStdString();
    ASSERT_TRUE(request.body.endsWith('\n'));
    EXPECT_EQ(request.body.count('\n'), 3);
    const auto& envelope = *request.envelope;
    EXPECT_EQ(keysOf(envelope.headers), (std::vector<std::string>{"event_id", "sent_at", "dsn"}));
    EXPECT_EQ(envelope.headers["event_id"], id->toStdString());
    EXPECT_EQ(envelope.headers["sent_at"], "2026-01-01T00:00:01.234Z");
    EXPECT_EQ(envelope.headers["dsn"],
              QStringLiteral("http://0123456789abcdef0123456789abcdef@127.0.0.1:%1/3").arg(m_collector.port()).toStdString());
    ASSERT_EQ(envelope.items.size(), 1u);
    EXPECT_EQ(envelope.items[0].headers, Json::parse(R"({"type":"event","content_type":"application/json"})"));

    const Json event = envelope.items[0].json();
    EXPECT_EQ(keysOf(event), (std::vector<std::string>{"event_id", "timestamp", "platform", "level", "release",
                                                       "environment", "exception", "tags", "sdk"}));
    EXPECT_EQ(event["event_id"], id->toStdString());
    // Seconds with a fraction, from the same clock as sent_at: (1767225600000 + 1234) / 1000 =
    // 1767225601.234. The comparison allows for rounding in the last bits.
    EXPECT_DOUBLE_EQ(event["timestamp"].get<double>(), 1767225601.234);
    EXPECT_EQ(event["platform"], "native");
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["release"], "pos@1.0.4+8");
    EXPECT_EQ(event["environment"], "production");
    EXPECT_EQ(event["sdk"], Json::parse(R"({"name":"t1.report.app","version":"1.0.0"})"));
    EXPECT_EQ(event["tags"], Json::parse(R"({"service":"pos","kind":"startup","customer_phone":"[redacted]",
                                             "screen":"pay?token=[redacted]"})"));
    // The frames come out reversed, main first. The frame of main has no colno since its location
    // carries one number, and the line that is not a frame is dropped.
    const Json expectedException = Json::parse(R"({"values":[{
        "type":"pos::StateError",
        "value":"refused for [email]",
        "stacktrace":{"frames":[
            {"function":"main","filename":"file:///app/main.cpp","lineno":40,"in_app":true},
            {"function":"Till.pay","filename":"file:///app/till.cpp","lineno":12,"colno":7,"in_app":true}]}}]})");
    EXPECT_EQ(event["exception"], expectedException);
}

TEST_F(ErrorReporterTest, SameErrorIsSentOncePerTenSeconds)
{
    auto* reporter = &makeReporter(m_collector.dsn());
    EXPECT_TRUE(reporter->captureException(error(QStringLiteral("boom"))).has_value());
    // One millisecond short of the limit is still a repeat. This refused attempt must not restart
    // the ten seconds: if it did, the capture at 10,000 ms below would come 1 ms after it and be
    // refused as well.
    m_now += 9'999;
    EXPECT_FALSE(reporter->captureException(error(QStringLiteral("boom"))).has_value());
    // Another stack's first line makes another error.
    EXPECT_TRUE(reporter->captureException(error(QStringLiteral("boom")), QStringLiteral("#0 f (a.cpp:1)")).has_value());
    m_now = kStart + 10'000;
    EXPECT_TRUE(reporter->captureException(error(QStringLiteral("boom"))).has_value());
    // The de-duplication key uses the text before scrubbing.
    EXPECT_TRUE(reporter->captureException(error(QStringLiteral("no user a@b.sa"))).has_value());
    EXPECT_TRUE(reporter->captureException(error(QStringLiteral("no user c@d.sa"))).has_value());
    // Five of the six captures were accepted. Indexes 3 and 4 are the two that differ before
    // scrubbing and read alike after it.
    ASSERT_TRUE(waitUntil([&] { return m_collector.events().size() == 5; }));
    EXPECT_EQ(m_collector.events()[3]["exception"]["values"][0]["value"], "no user [email]");
    EXPECT_EQ(m_collector.events()[4]["exception"]["values"][0]["value"], "no user [email]");
}

TEST_F(ErrorReporterTest, AtMostTwentyEventsPerMinute)
{
    auto* reporter = &makeReporter(m_collector.dsn());
    int sent = 0;
    for (int i = 0; i < 25; ++i) {
        // The 25 attempts lie 100 ms apart, so the last comes at 2,400 ms, well inside the first
        // minute. The texts differ, which keeps de-duplication out of the count.
        m_now = kStart + i * 100;
        const auto id = reporter->captureException(error(QStringLiteral("error %1").arg(i)));
        EXPECT_EQ(id.has_value(), i < 20) << i;
        sent += id.has_value();
    }
    EXPECT_EQ(sent, 20);
    // Closed until a full 60,000 ms have passed since the first event; the millisecond before that
    // is still refused.
    m_now = kStart + 59'999;
    EXPECT_FALSE(reporter->captureException(error(QStringLiteral("late"))).has_value());
    // The window opens again; a dropped error was not remembered as sent.
    m_now = kStart + 60'000;
    EXPECT_TRUE(reporter->captureException(error(QStringLiteral("error 21"))).has_value());
    ASSERT_TRUE(waitUntil([&] { return m_collector.events().size() == 21; }));
    EXPECT_TRUE(drained(*reporter));
}

TEST_F(ErrorReporterTest, RememberedKeysArePrunedAboveTwoHundred)
{
    auto* reporter = &makeReporter(m_collector.dsn());
    // Ten windows of 20 errors give 200 remembered keys; each window's first
    // error opens it, the other 19 come 55 seconds later.
    for (int window = 0; window < 10; ++window) {
        for (int i = 0; i < 20; ++i) {
            m_now = kStart + window * 60'000 + (i == 0 ? 0 : 55'000);
            ASSERT_TRUE(reporter->captureException(error(QStringLiteral("e%1-%2").arg(window).arg(i))).has_value());
        }
    }
    // Exactly 200 keys are all kept, although most are long past their ten seconds: pruning starts
    // above that number.
    EXPECT_EQ(reporter->rememberedCount(), 200);
    // In the next window the last 19 keys are 5 seconds old; every older one goes.
    m_now = kStart + 10 * 60'000;
    // This capture adds key 201 and sets off the pruning. The first error of window 9 is 60
    // seconds old and goes with the earlier windows; its other 19 are 5 seconds old and stay,
    // which with the new key makes 20.
    ASSERT_TRUE(reporter->captureException(error(QStringLiteral("fresh"))).has_value());
    EXPECT_EQ(reporter->rememberedCount(), 20);
    EXPECT_FALSE(reporter->captureException(error(QStringLiteral("fresh"))).has_value());
    // Sent 5 seconds ago, so it must still count as a repeat: pruning may not forget a key inside
    // its ten seconds. The minute limit has room here, so the refusal comes from the remembered
    // key.
    EXPECT_FALSE(reporter->captureException(error(QStringLiteral("e9-3"))).has_value());
    EXPECT_TRUE(drained(*reporter));
}

TEST_F(ErrorReporterTest, WithoutUsableDsnNothingIsSent)
{
    // An absent DSN, text that is no URL and a scheme other than HTTP. Each must leave the
    // reporter disabled, with captures refused before a post is started.
    for (const QString& dsn : {QString(), QStringLiteral("not a url"), QStringLiteral("ftp://k@host/3")}) {
        auto* reporter = &makeReporter(dsn);
        EXPECT_FALSE(reporter->enabled());
        EXPECT_FALSE(reporter->captureException(error(QStringLiteral("boom"))).has_value());
        EXPECT_EQ(reporter->pendingCount(), 0);
    }
}

TEST_F(ErrorReporterTest, ExtraTagsOverrideReporterTagsAndEmptyOnesAreLeftOut)
{
    auto* reporter = &makeReporter(m_collector.dsn(), 10'000, QString());
    // Calls buildEvent directly, so nothing is posted. The extra service tag replaces the
    // reporter's own value, and the empty phone tag is left out instead of showing up as
    // [redacted].
    const Json event = reporter->buildEvent(error(QStringLiteral("x")), std::nullopt, QStringLiteral("error"),
                                            {{QStringLiteral("service"), QStringLiteral("kitchen")},
                                             {QStringLiteral("phone"), QStringLiteral("")},
                                             {QStringLiteral("library"), QStringLiteral("qt.network")}});
    EXPECT_FALSE(event.contains("release")) << "an empty release is left out";
    EXPECT_EQ(event["tags"], Json::parse(R"({"service":"kitchen","library":"qt.network"})"));
    EXPECT_EQ(event["exception"]["values"][0]["stacktrace"]["frames"], Json::array());
}

TEST(ReportedErrorTest, NamesTheDynamicTypeOfAnException)
{
    struct Local {};
    const auto runtime = T1ReportedError::fromException(std::make_exception_ptr(std::runtime_error("bad")));
    EXPECT_EQ(runtime.type, "std::runtime_error");
    EXPECT_EQ(runtime.text, "bad");
    // Local does not derive from std::exception, so there is no what() to read and the type falls
    // back to unknown.
    const auto other = T1ReportedError::fromException(std::make_exception_ptr(Local{}));
    EXPECT_EQ(other.type, "unknown");
    // Rethrowing a null exception_ptr is undefined behaviour, so null has to be handled before any
    // rethrow.
    EXPECT_EQ(T1ReportedError::fromException(nullptr).type, "unknown");
}

// A collector that is down, hangs or fails never reaches the caller: capture
// returns at once with an id and the post ends by itself.
TEST_F(ErrorReporterTest, CollectorDownSlowOrFailingNeverReachesTheCaller)
{
    {
        auto* reporter = &makeReporter(FakeCollector::deadDsn());
        EXPECT_TRUE(reporter->captureException(error(QStringLiteral("down"))).has_value());
        EXPECT_TRUE(drained(*reporter));
    }
    {
        m_collector.setMode(FakeCollector::Mode::Hang);
        // A send limit of 300 ms keeps the wait for the abort short.
        auto* reporter = &makeReporter(m_collector.dsn(), 300);
        EXPECT_TRUE(reporter->captureException(error(QStringLiteral("slow"))).has_value());
        // Still pending right after the capture, as the event loop has not run in between:
        // captureException does not wait for the answer.
        EXPECT_EQ(reporter->pendingCount(), 1);
        // Makes sure the post has reached the collector, so that what ends it below is the time
        // limit and not a failed connection.
        ASSERT_TRUE(waitUntil([&] { return m_collector.requests().size() == 1; }));
        EXPECT_TRUE(drained(*reporter)) << "the post is aborted at its time limit";
    }
    for (const auto mode : {FakeCollector::Mode::Drop, FakeCollector::Mode::Answer}) {
        m_collector.setMode(mode);
        m_collector.setStatus(500);
        // A new reporter per turn is needed: the clock stands still and the text is the same, so a
        // shared one would refuse the second capture as a repeat.
        auto* reporter = &makeReporter(m_collector.dsn());
        EXPECT_TRUE(reporter->captureException(error(QStringLiteral("failing"))).has_value());
        EXPECT_TRUE(drained(*reporter));
    }
}

// A process about to end flushes its last report; a collector that hangs
// holds it up no longer than the limit.
TEST_F(ErrorReporterTest, FlushWaitsForThePostsInFlight)
{
    auto* reporter = &makeReporter(m_collector.dsn(), 2'000);
    EXPECT_TRUE(reporter->flush(0)) << "nothing in flight";
    ASSERT_TRUE(reporter->captureException(error(QStringLiteral("last words"))).has_value());
    // The event is checked straight afterwards without waitUntil, so flush itself has to run the
    // event loop until the post has ended.
    EXPECT_TRUE(reporter->flush(10'000));
    EXPECT_EQ(m_collector.events().size(), 1);

    m_collector.setMode(FakeCollector::Mode::Hang);
    ASSERT_TRUE(reporter->captureException(error(QStringLiteral("unheard"))).has_value());
    // The 100 ms limit ends long before the 2,000 ms send limit, so flush gives up while the post
    // goes on. TearDown then waits for that post to reach its own limit.
    EXPECT_FALSE(reporter->flush(100));
    EXPECT_EQ(reporter->pendingCount(), 1);
    m_collector.setMode(FakeCollector::Mode::Answer);
}

TEST_F(ErrorReporterTest, ReporterGoneWithAPostInFlight)
{
    m_collector.setMode(FakeCollector::Mode::Hang);
    // Built outside makeReporter because the test must destroy it by hand; TearDown neither owns
    // it nor waits for its post.
    auto reporter = std::make_unique<T1ErrorReporter>(QStringLiteral("pos@1.0.4+8"), T1Tags{}, m_collector.dsn());
    EXPECT_TRUE(reporter->captureException(error(QStringLiteral("in flight"))).has_value());
    // The request has to be at the collector before reset; otherwise the reporter would not be
    // destroyed in the middle of a post.
    ASSERT_TRUE(waitUntil([&] { return m_collector.requests().size() == 1; }));
    reporter.reset();
    // The aborted post ends on the event loop; nothing may touch the reporter.
    settle();
    EXPECT_EQ(m_collector.requests().size(), 1);
}

} // namespace
