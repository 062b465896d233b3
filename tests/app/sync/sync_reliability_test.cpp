#include "sync/sync_engine.h"

#include "core/spawn.h"
#include "fake_clock.h"
#include "sync_fixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace pos;
using namespace pos::test;

namespace {

class SyncReliabilityTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // A time-out the chaos can hit often without making the run long.
        shortClient = std::make_unique<t1api::T1ApiClient>(office.baseUrl(), QStringLiteral("ar"),
                                                           std::chrono::milliseconds(250), false);
        shortApi = std::make_unique<PosApi>(*shortClient);
        shortApi->setDeviceToken(QString::fromLatin1(kDeviceToken));
        engine = std::make_unique<SyncEngine>(
            store(), *shortApi,
            [this](QString userId) -> QCoro::Task<std::optional<QString>> { co_return tokens.value(userId); });
    }

    void TearDown() override { engine.reset(); }

    std::unique_ptr<t1api::T1ApiClient> shortClient;
    std::unique_ptr<PosApi> shortApi;
};

// The back office answers at random: server errors, time-outs, dropped
// connections, bodies that are not JSON, and faults after it has applied the
// batch, so the till sends again and hears "duplicate". The till keeps
// pushing, one push per tick of its loop, until nothing is pending. Every
// item must arrive exactly once, none may be lost or stay pending, and the
// till's counts must agree with the back office's.
TEST_F(SyncReliabilityTest, ChaosRunAppliesEveryItemExactlyOnce)
{
    const QStringList users{"u1", "u2"};
    QStringList queued;
    for (int i = 0; i < 1000; ++i)
        queued.append(enqueue(i % 7 == 0 ? "drawer_op" : "sale", users[(i / 37) % 2],
                              Json{{"localNumber", "POS1-" + std::to_string(i)}})
                          .idem);

    std::mt19937 random(20260101);
    int faults = 0;
    fake().pushFault = [&random, &faults]() -> std::optional<FakePushFault> {
        const int roll = int(random() % 100);
        if (roll >= 55)
            return std::nullopt;
        ++faults;
        const bool afterApply = roll % 2 == 1;
        switch (roll % 7) {
        case 0:
            return FakePushFault{afterApply, FakeReply::error(500, "internal")};
        case 1:
            return FakePushFault{afterApply, FakeReply::raw(502, "<html>bad gateway</html>", "text/html")};
        case 2:
            return FakePushFault{afterApply, FakeReply::error(503, "service.unavailable")};
        case 3:
            // Rarer: each costs the client's whole time-out.
            return roll < 10 ? FakePushFault{afterApply, FakeReply::hanging()}
                             : FakePushFault{afterApply, FakeReply::dropped()};
        case 4:
            return FakePushFault{afterApply, FakeReply::dropped()};
        case 5:
            return FakePushFault{afterApply, FakeReply::raw(200, "{\"results\": [", "application/json")};
        default:
            return FakePushFault{afterApply, FakeReply::raw(200, "upstream says no", "text/plain")};
        }
    };

    FakeClock clock;
    PushReport total;
    int ticks = 0;
    while (store().outboxCounts()[OutboxStatus::pending] > 0 && ticks < 2000) {
        // A tick of the till's loop: the next push is 15 s later, on the fake
        // clock, never in real time.
        clock.advance(15000);
        ++ticks;
        const PushReport report = await(engine->push());
        total.applied += report.applied;
        total.duplicate += report.duplicate;
        total.rejected += report.rejected;
    }

    EXPECT_GT(faults, 20) << "the run must actually meet faults";
    EXPECT_GT(total.duplicate, 0) << "faults after applying must show up as duplicates";
    const std::map<OutboxStatus, int> counts = store().outboxCounts();
    EXPECT_EQ(counts.at(OutboxStatus::pending), 0) << "none stuck";
    EXPECT_EQ(counts.at(OutboxStatus::rejected), 0);
    EXPECT_EQ(counts.at(OutboxStatus::applied), total.applied);
    EXPECT_EQ(counts.at(OutboxStatus::duplicate), total.duplicate);
    EXPECT_EQ(total.applied + total.duplicate, 1000);

    ASSERT_EQ(fake().applied.size(), 1000) << "none lost, none applied twice";
    for (const QString& idem : queued) {
        ASSERT_EQ(fake().timesApplied(idem), 1) << qPrintable(idem);
        const OutboxItem stored = item(idem);
        EXPECT_EQ(stored.entityId, fake().appliedItem(idem)->entityId);
        EXPECT_EQ(fake().appliedItem(idem)->userId, stored.userId) << "sent with its own user's token";
    }
}

TEST_F(SyncReliabilityTest, CatalogPullDuringAPushLosesAndDuplicatesNothing)
{
    makeEngine(); // no faults here: the client's usual time-out
    for (int i = 0; i < 300; ++i)
        enqueue("sale", "u1", Json{{"localNumber", "S-" + std::to_string(i)}});
    for (int i = 1; i <= 700; ++i)
        fake().putRow("products", Json{{"id", std::to_string(i)}, {"price", "1.00"}});

    // The pull runs while the push waits for the back office between its
    // batches; both write to the store on the same event loop.
    std::optional<PushReport> report;
    spawn([](SyncEngine& engine, std::optional<PushReport>& out) -> QCoro::Task<void> {
        out = co_await engine.push();
    }(*engine, report));
    ASSERT_TRUE(engine->isPushing());
    const int rows = await(engine->pull());
    // Items queued while both run.
    const OutboxItem late = enqueue("sale", "u1", Json{{"localNumber", "S-late"}});
    const PushReport second = await(engine->push());

    ASSERT_TRUE(report);
    EXPECT_EQ(rows, 700);
    EXPECT_EQ(store().catalog("products").size(), 700u);
    EXPECT_EQ(report->applied + second.applied, 301);
    EXPECT_EQ(item(late.idem).status, OutboxStatus::applied);
    EXPECT_EQ(fake().applied.size(), 301);
    EXPECT_EQ(store().outboxCounts()[OutboxStatus::applied], 301);
}

} // namespace
