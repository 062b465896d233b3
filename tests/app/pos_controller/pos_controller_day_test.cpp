// Whole stretches of a till's day, and the interleavings that must neither
// lose nor double a queued write.
#include "controller_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

class TillDayTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        await(controller->init());
    }

    // What issuing does: queue an item for the signed-in cashier, then ask
    // for a push.
    OutboxItem write(int n)
    {
        NewOutboxItem item;
        item.idem = QStringLiteral("sale-%1").arg(n);
        item.kind = QStringLiteral("sale");
        item.occurredAt = controller->stamp().iso;
        item.payload = Json{{"localNumber", QStringLiteral("T01-%1").arg(n, 6, 10, QLatin1Char('0')).toStdString()}};
        item.userId = controller->session() ? controller->session()->userId : QStringLiteral("u-cashier");
        const OutboxItem stored = store->enqueue(item);
        controller->afterWrite();
        return stored;
    }

    // Every queued item reached the back office exactly once and the till
    // agrees with it.
    void expectAllAppliedOnce(int count)
    {
        EXPECT_EQ(office.state().sync.applied.size(), count);
        for (int n = 1; n <= count; ++n)
            EXPECT_EQ(office.state().sync.timesApplied(QStringLiteral("sale-%1").arg(n)), 1) << n;
        EXPECT_EQ(controller->outboxCount(OutboxStatus::pending), 0);
        EXPECT_EQ(controller->outboxCount(OutboxStatus::applied), count);
    }
};

TEST_F(TillDayTest, ScriptedDay)
{
    office.state().extraSettings = Json{{"device", {{"settings", {{"screenLockMinutes", 2}}}}}};
    office.state().sync.putRow(QStringLiteral("products"),
                               Json{{"id", "p1"}, {"nameAr", "قهوة"}, {"price", "12"}, {"active", true}});

    // Pair, then the cashier signs in.
    await(controller->pair(QStringLiteral("DEMO-1234")));
    await(controller->settle());
    ASSERT_NE(controller->catalog().productById(QStringLiteral("p1")), nullptr);
    const CashierSession cashier = await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    EXPECT_EQ(controller->phase(), PosPhase::selling);
    await(controller->settle());

    // The line drops; fifty sales are queued over the next minutes.
    offline();
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    for (int n = 1; n <= 50; ++n) {
        write(n);
        controller->touch();
        clock.advance(1000);
    }
    await(controller->settle());
    EXPECT_EQ(controller->outboxCount(OutboxStatus::pending), 50);
    EXPECT_TRUE(office.state().sync.applied.isEmpty());

    // The line comes back; meanwhile the back office got a new product.
    office.state().sync.putRow(QStringLiteral("products"),
                               Json{{"id", "p2"}, {"nameAr", "شاي"}, {"price", "6"}, {"active", true}});
    online();
    controller->touch();
    timer->fire();
    await(controller->settle());
    EXPECT_TRUE(controller->online());
    expectAllAppliedOnce(50);
    EXPECT_EQ(office.state().sync.receivedWith.value(QStringLiteral("sale-50")), QStringLiteral("u-cashier"));
    EXPECT_NE(controller->catalog().productById(QStringLiteral("p2")), nullptr) << "going online pulls the catalog";
    EXPECT_TRUE(controller->lastSync().has_value());

    // Two idle minutes: the next tick locks the till.
    clock.advance(120'000);
    timer->fire();
    await(controller->settle());
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_FALSE(controller->session().has_value());

    // The cashier signs in again and sells on.
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    EXPECT_EQ(controller->phase(), PosPhase::selling);
    EXPECT_NE(controller->session()->token, cashier.token);
    write(51);
    await(controller->settle());
    expectAllAppliedOnce(51);
}

TEST_F(TillDayTest, TickOverlappingASlowPushLosesAndDoublesNothing)
{
    pairDemo();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(controller->settle());
    // The first push hangs for a while and then fails; ticks (each asking
    // the slow time first) and writes keep coming meanwhile.
    office.scriptOnce(QStringLiteral("/v1/sync/push"), FakeReply::error(503, QStringLiteral("http.503")).withDelay(300));
    office.script(QStringLiteral("/v1/time"), FakeReply::json(Json{{"epochMs", 0}}).withDelay(100));
    int n = 0;
    for (int round = 0; round < 10; ++round) {
        write(++n);
        timer->fire();
        write(++n);
        timer->fire(); // skipped while the previous tick still runs
        QCoreApplication::processEvents();
    }
    await(controller->settle());
    expectAllAppliedOnce(n);
    EXPECT_FALSE(controller->syncing());
    EXPECT_LT(controller->tickCount(), 20) << "overlapping firings were skipped";
}

TEST_F(TillDayTest, IdleLockDuringAPushKeepsTheCashiersItems)
{
    office.state().extraSettings = Json{{"device", {{"settings", {{"screenLockMinutes", 1}}}}}};
    pairDemo();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(controller->settle());
    // The sale's push is slow; the till locks itself while it waits.
    office.scriptOnce(QStringLiteral("/v1/sync/push"), FakeReply::error(503, QStringLiteral("http.503")).withDelay(300));
    write(1);
    ASSERT_TRUE(controller->syncing());
    clock.advance(60'000);
    EXPECT_TRUE(controller->checkIdleLock());
    write(2); // queued under the same cashier, who is no longer signed in
    await(controller->syncNow());
    await(controller->settle());
    expectAllAppliedOnce(2);
    EXPECT_EQ(office.state().sync.receivedWith.value(QStringLiteral("sale-2")), QStringLiteral("u-cashier"));
    EXPECT_EQ(controller->phase(), PosPhase::locked);
}

TEST_F(TillDayTest, ApprovalSnapshotsTheRequesterAcrossAnIdleLock)
{
    office.state().extraSettings = Json{{"device", {{"settings", {{"screenLockMinutes", 1}}}}}};
    pairDemo();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    const QString token = controller->session()->token;
    office.scriptOnce(QStringLiteral("/v1/pos/approve"),
                      FakeReply::json(Json{{"approvalId", "apr-9"}}).withDelay(200));
    bool done = false;
    auto run = [](PosController& c, StaffMember supervisor, bool& flag) -> QCoro::Task<void> {
        co_await c.approve(supervisor, QStringLiteral("2222"), QStringLiteral("pos.discount.approve"),
                           QStringLiteral("loyal customer"));
        flag = true;
    };
    auto task = run(*controller, member(QStringLiteral("u-super")), done);
    clock.advance(60'000);
    EXPECT_TRUE(controller->checkIdleLock());
    await(std::move(task));
    EXPECT_TRUE(done);
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/approve")).first().bearer(), token);
    EXPECT_EQ(controller->lastApproval()->value("approvalId", ""), "apr-9");
}

TEST_F(TillDayTest, CatalogPullDuringAPush)
{
    pairDemo();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(controller->settle());
    office.state().sync.putRow(QStringLiteral("products"),
                               Json{{"id", "p7"}, {"nameAr", "ماء"}, {"price", "1"}, {"active", true}});
    office.scriptOnce(QStringLiteral("/v1/sync/push"), FakeReply::error(502, QStringLiteral("http.502")).withDelay(200));
    for (int n = 1; n <= 5; ++n)
        write(n);
    controller->spawn(controller->pullCatalog(), QStringLiteral("pull"));
    for (int n = 6; n <= 10; ++n)
        write(n);
    await(controller->settle());
    await(controller->syncNow());
    expectAllAppliedOnce(10);
    EXPECT_NE(controller->catalog().productById(QStringLiteral("p7")), nullptr);
}

} // namespace
