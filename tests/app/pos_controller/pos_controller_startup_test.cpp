/*
 * Drives the till controller through start-up, ticks, going online, the idle lock and shutdown
 * against a scripted back office. The fixture's store and secrets outlive a controller, so a test
 * can pair one, call make() for a fresh one and see what init finds again. Going online and timer
 * firings run in the background, and settle waits for that work before a test reads the outcome.
 * Idle time is moved with clock.advance, while setWallMs changes the wall time alone.
 */
#include "controller_fixture.h"

#include "pos_controller/payment_hold.h"
#include "scripted_payment_terminal.h"

#include "core/errors.h"
#include "store/kv_clock_memory.h"

using namespace pos;
using namespace pos::test;

namespace {

class StartupTest : public ControllerFixture {};

struct HalfPairedCase {
    const char* name;
    bool record;
    bool token;
};

// Pairing has two halves, the device record in the store and the token among the secrets. With one
// of them missing the till starts as unpaired, and the timer, the display hub, the restaurant part
// and the requests must all stay away.
TEST_F(StartupTest, HalfPairedStartsUnpairedAndStartsNothing)
{
    const HalfPairedCase cases[] = {
        {"record_without_token", true, false},
        {"token_without_record", false, true},
        {"neither", false, false},
    };
    for (const HalfPairedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both halves are cleared in each round because they outlive the controller: the record of
        // the first case and the token of the second would together make a paired till.
        store->setKv(QStringLiteral("device"), std::nullopt);
        await(secrets.remove(QStringLiteral("t1.pos.device")));
        if (c.record)
            store->setKvJson(QStringLiteral("device"), Json{{"deviceId", "d1"}, {"tenantId", "t"}, {"code", "T01"}});
        if (c.token)
            await(secrets.write(QStringLiteral("t1.pos.device"), QStringLiteral("dtk")));
        make();
        office.clearRequests();
        await(controller->init());
        // Background work gets its chance to run first, so that an empty request list means
        // nothing was sent and not that it was looked at too early.
        await(controller->settle());
        EXPECT_EQ(controller->phase(), PosPhase::unpaired);
        EXPECT_FALSE(timer->isActive());
        EXPECT_EQ(hub->starts(), 0);
        EXPECT_EQ(restaurant, nullptr);
        EXPECT_TRUE(office.requests().isEmpty());
    }
}

TEST_F(StartupTest, PairedStartLocksStartsTheLoopAndGoesOnline)
{
    pairDemo();
    // Set on the paired controller and expected in the one built next, which has to start the hub
    // once.
    await(controller->setDisplayHub(true));
    make();
    office.clearRequests();
    await(controller->init());
    // The phase, the staff and the running timer are checked before settle: they stand when init
    // returns, while the connection comes up behind them.
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_EQ(controller->device()->code, QStringLiteral("T01"));
    EXPECT_EQ(controller->staff().size(), 4);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->intervalMs(), 15000);
    await(controller->settle());
    EXPECT_TRUE(controller->online());
    EXPECT_EQ(hub->starts(), 1);
    ASSERT_NE(restaurant, nullptr);
    EXPECT_EQ(restaurant->starts, 1);
    EXPECT_EQ(restaurant->catchUps, 1);
    // Going online: time, clock check, settings, staff, in this order.
    QStringList paths;
    for (const FakeRequest& r : office.requests())
        paths.append(r.path);
    // Compares the first four requests and leaves open what follows them.
    EXPECT_EQ(paths.mid(0, 4), (QStringList{"/v1/time", "/v1/pos/clock", "/v1/pos/settings", "/v1/pos/staff"}));
}

TEST_F(StartupTest, TickOnUnpairedTillDoesNothing)
{
    await(controller->init());
    notifications = 0;
    await(controller->tick());
    EXPECT_EQ(controller->tickCount(), 0);
    EXPECT_EQ(notifications, 0);
}

// At 15,000 ms a tick, twenty ticks are five minutes. Each tick asks for the time, while the
// settings and the e-invoice statuses come with ticks 20 and 40. The restaurant part is told with
// each tick whether it is such a one, which is true at the indexes 19 and 39.
TEST_F(StartupTest, EveryTwentiethTickPullsAndRefreshes)
{
    pairDemo();
    office.clearRequests();
    for (int i = 1; i <= 40; ++i)
        await(controller->tick());
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/time")).size(), 40);
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/settings")).size(), 2);
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/einvoice-status")).size(), 2);
    ASSERT_NE(restaurant, nullptr);
    QList<bool> expected(40, false);
    expected[19] = expected[39] = true;
    EXPECT_EQ(restaurant->ticks, expected);
}

TEST_F(StartupTest, OfflineTickTriesToGoOnlineAndALostLineIsNoticed)
{
    pairDemo();
    offline();
    await(controller->tick());
    EXPECT_FALSE(controller->online());
    online();
    await(controller->tick());
    EXPECT_TRUE(controller->online());
}

TEST_F(StartupTest, TimerFiringsRunTicksAndAnOverlappingFiringIsSkipped)
{
    pairDemo();
    // The delay keeps the first tick waiting while the timer fires twice more. Those firings are
    // dropped and not saved up: the count is 1 after settle, and the next firing makes it 2.
    office.script(QStringLiteral("/v1/time"), FakeReply::json(Json{{"epochMs", 0}}).withDelay(300));
    timer->fire();
    timer->fire(); // the first tick still waits for the slow time answer
    timer->fire();
    await(controller->settle());
    EXPECT_EQ(controller->tickCount(), 1);
    timer->fire();
    await(controller->settle());
    EXPECT_EQ(controller->tickCount(), 2);
}

// The clock and settings requests are counted because they are steps of going online: a second run
// beside the first would send each of them twice.
TEST_F(StartupTest, GoingOnlineRunsOnceAtATime)
{
    pairDemo();
    office.script(QStringLiteral("/v1/time"), FakeReply::json(Json{{"epochMs", 0}}).withDelay(200));
    make();
    office.clearRequests();
    await(controller->init()); // starts going online in the background
    timer->fire();             // an offline tick asks again meanwhile
    await(controller->settle());
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/clock")).size(), 1);
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/settings")).size(), 1);
    EXPECT_TRUE(controller->online());
}

// One idle time against one limit. signedIn false locks the till before the time passes, and locks
// says whether the tick has to lock it.
struct IdleCase {
    const char* name;
    int lockMinutes;
    qint64 idleMs;
    bool signedIn;
    bool locks;
};

// The limit itself already locks: 2 minutes are 120,000 ms, so 119,999 leaves the till open and
// 120,000 closes it. A limit of 0 turns the lock off, even after an hour.
TEST_F(StartupTest, IdleLock)
{
    const IdleCase cases[] = {
        {"never_with_0", 0, 3'600'000, true, false},
        {"under_the_limit", 2, 119'999, true, false},
        {"at_the_limit", 2, 120'000, true, true},
        {"past_the_limit", 2, 600'000, true, true},
        {"already_locked", 2, 600'000, false, false},
    };
    pairDemo();
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        office.state().extraSettings = Json{{"device", {{"settings", {{"screenLockMinutes", c.lockMinutes}}}}}};
        // A new controller for each case fetches the changed limit when it goes online; the
        // assertion below makes sure the limit has arrived before any time is moved.
        make();
        await(controller->init());
        await(controller->settle());
        ASSERT_EQ(controller->screenLockMinutes(), c.lockMinutes);
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        if (!c.signedIn)
            controller->lock();
        const PosPhase before = controller->phase();
        clock.advance(c.idleMs);
        await(controller->tick());
        EXPECT_EQ(controller->phase(), c.locks ? PosPhase::locked : before);
        EXPECT_EQ(controller->session().has_value(), c.signedIn && !c.locks);
    }
}

// The lock would take the sale screen with the payment: a card approved
// after it would pay for no sale and the cart would be charged again.
TEST_F(StartupTest, IdleLockWaitsForAnOpenPaymentAndAPendingCardCharge)
{
    office.state().extraSettings = Json{{"device", {{"settings", {{"screenLockMinutes", 2}}}}}};
    pairDemo();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    {
        // The payment counts as open for as long as this object lives, so the closing brace is
        // what ends it.
        PaymentHold payment(*controller);
        EXPECT_TRUE(controller->paymentOpen());
        clock.advance(10 * 60'000);
        await(controller->tick());
        EXPECT_EQ(controller->phase(), PosPhase::selling);
    }
    // The end of the payment is activity: the full idle time counts from it.
    EXPECT_FALSE(controller->paymentOpen());
    // One minute is under the limit of two. Counted from the login, eleven minutes would have
    // passed and the tick would lock.
    clock.advance(60'000);
    await(controller->tick());
    EXPECT_EQ(controller->phase(), PosPhase::selling);

    // Set far above the ten minutes moved below, so that the charge is still pending when the tick
    // runs.
    controller->setCardTimeLimit(std::chrono::hours(1));
    auto terminal = std::make_shared<ScriptedPaymentTerminal>(TerminalVendor::geidea);
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-IDLE")));
    // The task starts at once and is awaited further down. In between the terminal holds its
    // answer back, which gives the idle check a charge in progress.
    QCoro::Task<TerminalCharge> charging = controller->chargeCard(terminal, Dec::of("20"), QStringLiteral("mada"));
    ASSERT_TRUE(spinUntil([&terminal] { return terminal->holding(); }));
    clock.advance(10 * 60'000);
    await(controller->tick());
    EXPECT_EQ(controller->phase(), PosPhase::selling);
    terminal->release();
    EXPECT_EQ(await(std::move(charging)).outcome, TerminalOutcome::approved);
    // Unlike the end of a PaymentHold, the end of the charge does not start the idle time afresh:
    // the ten minutes still count and this tick locks.
    await(controller->tick());
    EXPECT_EQ(controller->phase(), PosPhase::locked) << "idle, and nothing in the way any more";
}

// A cash tender leaves nothing to keep. A card tender is kept as a late approval, with
// terminalTxnId as the charge's localId and terminalRef as the result's reference, and handing it
// in twice adds one entry.
TEST_F(StartupTest, CardTenderWithoutItsSaleIsKeptOnce)
{
    pairDemo();
    Tender cash{QStringLiteral("cash"), Dec::of("5")};
    controller->keepCardTender(cash);
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
    Tender card{QStringLiteral("mada"), Dec::of("40")};
    card.terminalRef = QStringLiteral("RRN-K");
    card.provider = QStringLiteral("geidea");
    card.terminalTxnId = QStringLiteral("TT-K");
    controller->keepCardTender(card);
    controller->keepCardTender(card);
    ASSERT_EQ(controller->lateCardApprovals().size(), 1);
    const LateCardApproval& kept = controller->lateCardApprovals().first();
    EXPECT_EQ(kept.charge.localId, QStringLiteral("TT-K"));
    EXPECT_EQ(kept.charge.amount, Dec::of("40"));
    EXPECT_EQ(kept.charge.method, QStringLiteral("mada"));
    EXPECT_EQ(kept.result.reference, QStringLiteral("RRN-K"));

    // The re-check hands the same tender out again.
    auto terminal = std::make_shared<ScriptedPaymentTerminal>(TerminalVendor::geidea);
    const TerminalCharge checked = await(controller->recheckCard(kept.charge, terminal));
    ASSERT_TRUE(checked.tender);
    // Compares the whole tender, so provider and both terminal numbers have to survive the way
    // through the kept approval. Handing it out also takes it off the list.
    EXPECT_EQ(*checked.tender, card);
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
}

// Idle time is not measured by the wall clock. An hour set by hand is far past the two minutes,
// yet the cashier stays signed in.
TEST_F(StartupTest, IdleLockIgnoresTheWallClock)
{
    office.state().extraSettings = Json{{"device", {{"settings", {{"screenLockMinutes", 2}}}}}};
    pairDemo();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    clock.setWallMs(clock.wallMs() + 3'600'000); // someone sets the clock an hour on
    EXPECT_FALSE(controller->checkIdleLock());
    EXPECT_EQ(controller->phase(), PosPhase::selling);
}

TEST_F(StartupTest, LockWithoutDeviceIsUnpaired)
{
    controller->lock();
    EXPECT_EQ(controller->phase(), PosPhase::unpaired);
}

// An empty reply counts as an offset of 0, and 600,000 ms, ten minutes, as skewed. A 401 locks the
// till with a single notification, but the pairing and the last known offset stay.
TEST_F(StartupTest, ClockReplies)
{
    pairDemo();
    office.script(QStringLiteral("/v1/pos/clock"), FakeReply::json(Json::object()));
    await(controller->checkClock());
    EXPECT_EQ(controller->serverOffsetMs(), 0);
    EXPECT_EQ(controller->clockVerdict().problem(), ClockProblem::none);

    office.script(QStringLiteral("/v1/pos/clock"), FakeReply::json(Json{{"offsetMs", 600'000}}));
    await(controller->checkClock());
    EXPECT_EQ(controller->serverOffsetMs(), 600'000);
    EXPECT_EQ(controller->clockVerdict().problem(), ClockProblem::skewed);

    office.script(QStringLiteral("/v1/pos/clock"), FakeReply::error(401, QStringLiteral("device.invalid")));
    notifications = 0;
    await(controller->checkClock());
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_TRUE(controller->device().has_value());
    EXPECT_EQ(controller->serverOffsetMs(), 600'000);
    EXPECT_EQ(notifications, 1);
}

TEST_F(StartupTest, SettleWithoutWorkReturnsAtOnce)
{
    bool done = false;
    auto check = [](PosController& c, bool& flag) -> QCoro::Task<void> {
        co_await c.settle();
        flag = true;
    };
    // A QCoro task runs at once up to its first real wait. The flag being set here, before any
    // event loop has turned, shows that settle did not wait.
    auto task = check(*controller, done);
    EXPECT_TRUE(done);
    await(std::move(task));
}

TEST_F(StartupTest, EnsureCanIssueNeedsSessionAndTrustedClock)
{
    pairDemo();
    // ensureCanIssue is a plain function that throws, and refusal takes a task, so a small
    // coroutine carries the error over.
    EXPECT_EQ(refusal([](PosController& c) -> QCoro::Task<void> {
                  c.ensureCanIssue();
                  co_return;
              }(*controller)).code(),
              QStringLiteral("auth.session_expired"));
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    EXPECT_NO_THROW(controller->ensureCanIssue());
    clock.setWallMs(clock.wallMs() - 3'600'000); // set back an hour while running
    // The clock must be refused without a server to compare it with: the tick runs offline, after
    // the wall time went back while running time did not.
    offline();
    await(controller->tick());
    try {
        controller->ensureCanIssue();
        ADD_FAILURE() << "issued with a clock set back";
    } catch (const PosError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("pos.clock_blocked"));
        EXPECT_FALSE(e.messageEn().isEmpty());
    }
}

TEST_F(StartupTest, ServerSequencesRaiseLocalNumbers)
{
    office.state().extraSettings = Json{{"sequences", {{"sale", 41}, {"refund", 7}}}};
    pairDemo();
    EXPECT_EQ(store->currentSeq(QStringLiteral("sale")), 41);
    EXPECT_EQ(store->currentSeq(QStringLiteral("refund")), 7);
    office.state().extraSettings = Json{{"sequences", {{"sale", 3}}}};
    // Twenty ticks bring the next settings refresh, which carries the lower 3. Taking it over
    // would hand out the sale numbers from 4 to 41 a second time.
    for (int i = 0; i < 20; ++i)
        await(controller->tick());
    EXPECT_EQ(store->currentSeq(QStringLiteral("sale")), 41); // never lowered
}

TEST_F(StartupTest, ShutdownDrainsBackgroundWorkAndTheControllerCanGoMidCall)
{
    pairDemo();
    office.script(QStringLiteral("/v1/time"), FakeReply::json(Json{{"epochMs", 0}}).withDelay(200));
    timer->fire();
    // The tick still waits for the delayed time answer, and shutdown returns after it has
    // finished.
    await(controller->shutdown());
    EXPECT_EQ(controller->tickCount(), 1);
    // A call still waiting when the controller is destroyed must not touch it.
    make();
    await(controller->init());
    await(controller->settle());
    bool finished = false;
    auto runTick = [](PosController* c, bool& flag) -> QCoro::Task<void> {
        co_await c->tick();
        flag = true;
    };
    auto task = runTick(controller.get(), finished);
    // The tick has already started and is waiting when its controller goes. The task must still
    // come to its end, which sets the flag.
    controller.reset();
    await(std::move(task));
    EXPECT_TRUE(finished);
}

} // namespace

namespace {

TEST_F(StartupTest, UnreadableStoredSettingsFailStartUpAndStayLoading)
{
    pairDemo();
    // Written as raw text, since setKvJson would store a value that reads. With the start failed,
    // the timer must not run ticks on a till that is half set up.
    store->setKv(QStringLiteral("posSettings"), QStringLiteral("{not json"));
    make();
    EXPECT_THROW(await(controller->init()), pos::FormatError);
    EXPECT_EQ(controller->phase(), PosPhase::loading);
    EXPECT_FALSE(timer->isActive());
}

} // namespace
