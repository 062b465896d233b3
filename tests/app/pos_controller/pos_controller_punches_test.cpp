// Attendance punches: sent at once, kept on the device, and flushed later
// without losing or doubling any.
#include "till_ops_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

class PunchesTest : public TillOpsFixture {
protected:
    // Lists the kinds in queue order. A punch without a kind shows up as an empty string, which
    // fails the comparison instead of throwing.
    QStringList queuedKinds()
    {
        QStringList out;
        for (const Json& punch : controller->pendingPunches())
            out.append(QString::fromStdString(punch.value("kind", "")));
        return out;
    }
};

TEST_F(PunchesTest, FirstPunchOfflineNeedsAnOnlineSignInFirst)
{
    goOffline();
    // Nobody has signed in on this device, so offline there is nothing to check the PIN against.
    // The punch is refused, not queued unchecked.
    EXPECT_EQ(refusal(controller->punch(member(QStringLiteral("u-cashier")), QStringLiteral("1111"), QStringLiteral("in"))).code(),
              QStringLiteral("pos.first_login_online"));

    online();
    // online() brings the fake line back; the tick lets the controller notice.
    await(controller->tick());
    const PunchResult result = await(controller->punch(member(QStringLiteral("u-cashier")), QStringLiteral("1111"), QStringLiteral("in")));
    EXPECT_FALSE(result.queued);
    EXPECT_EQ(result.kind, QStringLiteral("in"));
    // The online punch doubles as the first sign-in: it leaves this member's token and pinv
    // entries among the secrets.
    EXPECT_TRUE(await(secrets.read(QStringLiteral("t1.pos.token.u-cashier"))));
    EXPECT_TRUE(await(secrets.read(QStringLiteral("t1.pos.pinv.u-cashier"))));
    ASSERT_EQ(office.state().tillOps.punches.size(), 1);
    const Json body = office.state().tillOps.punches[0];
    EXPECT_EQ(body["kind"], "in");
    EXPECT_EQ(body["at"], "2026-01-01T00:00:00.000Z");
    // The key joins the device id, the member, the time and the kind. 1767225600000 is the punch's
    // "at", 2026-01-01T00:00:00Z, in milliseconds since 1970.
    EXPECT_EQ(body["idempotencyKey"],
              utf8(QStringLiteral("pos-%1-u-cashier-1767225600000-in").arg(controller->device()->deviceId)));
    EXPECT_EQ(controller->nextPunchKind(QStringLiteral("u-cashier")), QStringLiteral("out"));
}

TEST_F(PunchesTest, OfflinePunchIsQueuedWithAWrongPinRefused)
{
    // The online sign-in leaves the device what it needs to check the PIN later, and lock() then
    // makes the punch rely on the PIN instead of an open till.
    signIn(QStringLiteral("u-cashier"));
    controller->lock();
    goOffline();
    EXPECT_EQ(refusal(controller->punch(member(QStringLiteral("u-cashier")), QStringLiteral("9999"), QStringLiteral("in"))).code(),
              QStringLiteral("pos.pin_invalid"));
    const PunchResult result = await(controller->punch(member(QStringLiteral("u-cashier")), QStringLiteral("1111"), QStringLiteral("out")));
    EXPECT_TRUE(result.queued);
    EXPECT_EQ(queuedKinds(), QStringList{QStringLiteral("out")});
    EXPECT_EQ(controller->nextPunchKind(QStringLiteral("u-cashier")), QStringLiteral("in"));
    // A copy, taken before the flush empties the queue, so the key that was queued can be compared
    // with the key that was sent.
    const Json queued = controller->pendingPunches()[0];
    QStringList keys;
    for (auto it = queued.begin(); it != queued.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    // The whole list of stored fields: the PIN typed for the punch is not among them.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("userId"), QStringLiteral("name"), QStringLiteral("kind"), QStringLiteral("at"),
                                 QStringLiteral("idempotencyKey")}));

    online();
    await(controller->tick());
    EXPECT_TRUE(controller->pendingPunches().empty());
    ASSERT_EQ(office.state().tillOps.punches.size(), 1);
    EXPECT_EQ(office.state().tillOps.punches[0]["idempotencyKey"], queued["idempotencyKey"]);
}

struct FlushCase {
    const char* name;
    FakeReply reply;
    // Whether the punch is still queued after the scripted reply. A failure that may pass (5xx,
    // 408, 429, an expired session, no answer) keeps it; a 422 is final, and resending would not
    // help.
    bool kept;
};

TEST_F(PunchesTest, FlushKeepsWhatMayStillGoThrough)
{
    const FlushCase cases[] = {
        {"server_error", FakeReply::error(502, QStringLiteral("http.502")), true},
        {"request_timeout", FakeReply::error(408, QStringLiteral("http.408")), true},
        {"too_many", FakeReply::error(429, QStringLiteral("rate.limited")), true},
        {"token_expired", FakeReply::error(401, QStringLiteral("auth.session_expired")), true},
        {"network", FakeReply::dropped(), true},
        {"refused", FakeReply::error(422, QStringLiteral("attendance.invalid")), false},
    };
    signIn(QStringLiteral("u-cashier"));
    for (const FlushCase& c : cases) {
        SCOPED_TRACE(c.name);
        goOffline();
        await(controller->punchSelf(QStringLiteral("in")));
        // Each round punches "in", so without a moved clock the next round's punch would have the
        // same idempotency key as this one.
        clock.advance(1000);
        ASSERT_EQ(controller->pendingPunches().size(), 1u);
        online();
        office.script(QStringLiteral("/v1/attendance/punch"), c.reply);
        await(controller->tick());
        EXPECT_EQ(controller->pendingPunches().size(), c.kept ? 1u : 0u);
        // With the script gone the fake takes punches as usual. The queue must be empty again
        // here, because the next round counts on finding exactly its own punch.
        office.clearScripts();
        await(controller->tick());
        await(controller->tick());
        EXPECT_TRUE(controller->pendingPunches().empty());
    }
}

TEST_F(PunchesTest, PunchQueuedDuringAFlushIsKept)
{
    signIn(QStringLiteral("u-cashier"));
    goOffline();
    await(controller->punchSelf(QStringLiteral("in")));
    online();
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    goOffline();
    clock.advance(5);
    await(controller->punchSelf(QStringLiteral("out")));
    ASSERT_EQ(controller->pendingPunches().size(), 1u);

    // The flush waits for the back office; meanwhile the line drops for the
    // next punch, which is queued.
    online();
    controller->networkDown();
    // The 300 ms delay holds the flush open long enough to queue another punch in the middle of
    // it.
    office.script(QStringLiteral("/v1/attendance/punch"), FakeReply::json(Json{{"log", Json::object()}}).withDelay(300));
    office.script(QStringLiteral("/v1/time"), FakeReply::json(Json{{"now", "x"}}));
    // Earlier punches reached the same path. Without clearing them the wait below would end at
    // once, before this flush had sent anything.
    office.clearRequests();
    // The task is held and not awaited: it runs up to its first wait, and the test carries on
    // beside it.
    QCoro::Task<void> going = controller->tick();
    ASSERT_TRUE(spinUntil([this] { return !office.requestsTo(QStringLiteral("/v1/attendance/punch")).isEmpty(); }));
    controller->networkDown();
    clock.advance(5);
    await(controller->punchSelf(QStringLiteral("in")));
    // The flush must take out only what it sent. The queue goes from [out] to [out, in] and ends
    // as [in]; writing back a list read before the wait would lose the second punch.
    await(std::move(going));
    await(controller->settle());
    // The flushed punch went; the one queued meanwhile waits.
    EXPECT_EQ(queuedKinds(), QStringList{QStringLiteral("in")});
}

TEST_F(PunchesTest, PunchTheBackOfficeCannotTakeNowIsKept)
{
    signIn(QStringLiteral("u-cashier"));
    office.script(QStringLiteral("/v1/attendance/punch"), FakeReply::error(503, QStringLiteral("http.503")));
    const PunchResult busy = await(controller->punchSelf(QStringLiteral("in")));
    EXPECT_TRUE(busy.queued);
    EXPECT_EQ(controller->pendingPunches().size(), 1u);

    // A final refusal goes to the caller and is not queued. The one punch still waiting below is
    // the "in" from the 503.
    office.script(QStringLiteral("/v1/attendance/punch"), FakeReply::error(422, QStringLiteral("attendance.invalid")));
    EXPECT_EQ(refusal(controller->punchSelf(QStringLiteral("out"))).code(), QStringLiteral("attendance.invalid"));
    EXPECT_EQ(controller->pendingPunches().size(), 1u);
}

TEST_F(PunchesTest, SameMillisecondSameKindSameKey)
{
    signIn(QStringLiteral("u-cashier"));
    goOffline();
    await(controller->punchSelf(QStringLiteral("in")));
    // The clock stands still between the two calls. The queue keeps both entries, and the equal
    // key is what marks them as the same punch.
    await(controller->punchSelf(QStringLiteral("in")));
    const Json queue = controller->pendingPunches();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]["idempotencyKey"], queue[1]["idempotencyKey"]);
}

TEST_F(PunchesTest, PunchSelfNeedsASession)
{
    // punchSelf() is given neither member nor PIN, so only a session can tell whose punch it is.
    EXPECT_EQ(refusal(controller->punchSelf(QStringLiteral("in"))).code(), QStringLiteral("auth.session_expired"));
}

} // namespace
