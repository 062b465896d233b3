/*
 * Tests how the till sends its queued work, pulls the catalog, retries refused items, onboards its
 * e-invoice unit and keeps the catalog in use current. A test puts rows, replies or faults into
 * the fake office, queues items in the local store, then runs syncNow, pullCatalog or tick and
 * compares what both sides hold. Overlapping calls are made on purpose: one is spawned and held
 * back by a slow reply or a Gate while another joins it. Settling after a login keeps the login's
 * own background work apart from the items under test.
 */
#include "controller_fixture.h"

#include "store/store_error.h"
#include "sync/catalog_loader.h"
#include "t1_api/t1_api_exception.h"

using namespace pos;
using namespace pos::test;

namespace {

// init runs on a till that is not paired yet and pairing follows, so each test starts on a paired
// till with nobody signed in.
class SyncControlTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        await(controller->init());
        pairDemo();
    }

    // Puts an item straight into the store. The controller is not told, so the test decides when
    // it is sent. The counter makes the keys idem-1, idem-2 and so on, unique within one test.
    OutboxItem queue(const QString& kind, const Json& payload, const QString& userId = QStringLiteral("u-cashier"),
                     const QString& occurredAt = QStringLiteral("2026-01-01T03:00:00.000+03:00"))
    {
        NewOutboxItem item;
        item.idem = QStringLiteral("idem-%1").arg(++m_items);
        item.kind = kind;
        item.occurredAt = occurredAt;
        item.payload = payload;
        item.userId = userId;
        return store->enqueue(item);
    }

    void signIn() { await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111"))); }

    int m_items = 0;
};

// A call that arrives while a push is on its way must not return with that push, which was put
// together before the new item was queued. It waits for it and then pushes again.
TEST_F(SyncControlTest, SyncNowJoinsTheRunningPushAndPushesOnceMore)
{
    signIn();
    await(controller->settle());
    queue(QStringLiteral("drawer_op"), Json{{"n", 1}});
    // The empty result list leaves the first item without an answer too, so the second push has to
    // carry both. The script holds for one reply; after it the office answers as usual.
    office.scriptOnce(QStringLiteral("/v1/sync/push"), FakeReply::json(Json{{"results", Json::array()}}).withDelay(300));
    controller->spawn(controller->syncNow(), QStringLiteral("first push"));
    // True without any waiting, because the spawned task runs at once up to its first reply.
    ASSERT_TRUE(controller->syncing());
    const OutboxItem late = queue(QStringLiteral("drawer_op"), Json{{"n", 2}});
    await(controller->syncNow()); // joins and returns only when the item has gone
    EXPECT_FALSE(controller->syncing());
    EXPECT_EQ(office.state().sync.timesApplied(late.idem), 1);
    EXPECT_EQ(store->outboxItem(late.idem)->status, OutboxStatus::applied);
    EXPECT_EQ(controller->outboxCount(OutboxStatus::pending), 0);
    EXPECT_TRUE(controller->lastSync().has_value());
}

TEST_F(SyncControlTest, SyncNowJoiningDuringThePullStillPushesItsItem)
{
    // The pull's catalog build waits at the gate while the test joins.
    bool hold = false;
    // While hold is false the builds at start-up and login pass straight through; once it is set,
    // the next build stops at the gate and keeps the pull open.
    Gate building;
    catalogSource = [&hold, &building](std::optional<QString> branchId) -> QCoro::Task<Catalog> {
        if (hold)
            co_await building.wait();
        CatalogRows rows;
        rows.branchId = branchId;
        co_return Catalog::fromRows(rows);
    };
    // A controller built now takes the catalog source set above.
    make();
    await(controller->init());
    await(controller->settle());
    signIn();
    await(controller->settle());
    ASSERT_TRUE(controller->online());

    hold = true;
    controller->spawn(controller->syncNow(true), QStringLiteral("push and pull"));
    // Once the build waits at the gate, the push part of this sync is over, so the item queued
    // next cannot have gone with it.
    ASSERT_TRUE(spinUntil([&building] { return building.waiting(); }));
    ASSERT_TRUE(controller->syncing());
    const OutboxItem late = queue(QStringLiteral("drawer_op"), Json{{"n", 3}});
    // Started before the gate opens, so that it meets the running sync. Awaiting it right here
    // would hang, since nothing would open the gate.
    QCoro::Task<void> joined = controller->syncNow();
    building.open();
    await(std::move(joined));
    EXPECT_EQ(store->outboxItem(late.idem)->status, OutboxStatus::applied);
    EXPECT_EQ(office.state().sync.timesApplied(late.idem), 1);
    EXPECT_EQ(controller->outboxCount(OutboxStatus::pending), 0);
    hold = false;
}

TEST_F(SyncControlTest, PullCatalogJoinsTheRunningPull)
{
    office.state().sync.putRow(QStringLiteral("products"), Json{{"id", "p1"}, {"nameAr", "قهوة"}, {"price", "5"}});
    office.clearRequests();
    // Delays the first scope's reply alone, which keeps the pull running while the second call
    // comes in.
    office.scriptOnce(QStringLiteral("/v1/sync/pull"),
                      FakeReply::json(Json{{"rows", Json::array()}, {"cursor", nullptr}}).withDelay(200));
    controller->spawn(controller->pullCatalog(), QStringLiteral("pull"));
    EXPECT_TRUE(controller->pullingCatalog());
    // Even a call for a full pull joins the one that is running and asks for nothing of its own.
    await(controller->pullCatalog(true));
    EXPECT_FALSE(controller->pullingCatalog());
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/sync/pull")).size(), 10) << "one pull over the ten scopes";
    office.clearRequests();
    await(controller->pullCatalog());
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/sync/pull")).size(), 10) << "a later call starts a new pull";
}

// A catalog larger than one pull reads: two pages of 500 rows per scope and
// pull, and 2,600 products beside the demo shop's.
class BigCatalogTest : public ControllerFixture {
protected:
    static constexpr int kPages = 2;
    static constexpr int kProducts = 2600;

    void SetUp() override
    {
        // Set ahead of the base set-up so that the controller has the limit from the start. The
        // rows are in the office before any pairing, so the first pull already meets them.
        pullPageLimit = kPages;
        // Each product gets a barcode of its own, "62" followed by 1000000 + i. The last one, with
        // i at 2599, has 621002599, which the test below scans to see that the end of the catalog
        // arrived.
        for (int i = 0; i < kProducts; ++i) {
            const std::string id = "big-" + std::to_string(i);
            office.state().sync.putRow(QStringLiteral("products"),
                                       Json{{"id", id}, {"name_ar", "صنف"}, {"sale_price", "2.50"},
                                            {"barcodes", Json::array({Json{{"code", "62" + std::to_string(1000000 + i)}}})},
                                            {"active", true}});
        }
        ControllerFixture::SetUp();
        await(controller->init());
    }

    // Read from the office, so the demo shop's own products are counted along with the 2,600.
    int productRows() { return office.state().sync.catalog.value(QStringLiteral("products")).size(); }
};

TEST_F(BigCatalogTest, ArrivesWholeAtPairingWithoutWaitingForTheTick)
{
    // Whether the till showed its catalog as still arriving each time it
    // asked for a page of products.
    QList<bool> shownArriving;
    // The hook just looks on: returning nothing lets the office answer the page as usual.
    office.state().sync.pullHook = [this, &shownArriving](const QString& scope,
                                                          const std::optional<QString>&) -> std::optional<FakeReply> {
        if (scope == QLatin1String("products"))
            shownArriving.append(controller->pullingCatalog());
        return std::nullopt;
    };

    pairDemo();

    const int rows = productRows();
    EXPECT_EQ(int(store->catalog(QStringLiteral("products")).size()), rows) << "every product is stored";
    EXPECT_TRUE(controller->catalog().lookup(QStringLiteral("621002599"))) << "the last product scans";
    // Rounds up to whole pages: the 2,600 rows alone need (2600 + 499) / 500 = 6 pages, three
    // times what one pull reads. A page asked for again after a pull ended would raise the count.
    EXPECT_EQ(shownArriving.size(), (rows + 499) / 500) << "each page asked for once";
    EXPECT_EQ(shownArriving.count(false), 0) << "the catalog showed as arriving between pulls";
    EXPECT_FALSE(controller->pullingCatalog());
}

// Pulls follow each other while a scope has more, so one that always claims more needs an upper
// bound. Without it the call would not return.
TEST_F(BigCatalogTest, AScopeThatNeverEndsIsLeftForTheNextPull)
{
    pairDemo();
    int asked = 0;
    office.state().sync.pullHook = [&asked](const QString& scope,
                                            const std::optional<QString>& cursor) -> std::optional<FakeReply> {
        if (scope != QLatin1String("reasons"))
            return std::nullopt;
        ++asked;
        // Drops the letter and counts on: after a stored "r12" the first answer is "p13", then
        // "p14". The cursor thus tells how many pages were read since pairing.
        const int n = cursor ? cursor->mid(1).toInt() : 0;
        return FakeReply::json(Json{{"rows", Json::array()}, {"cursor", "p" + std::to_string(n + 1)}, {"more", true}});
    };
    // The cursor pairing stored ("r" and a revision) reads as its number.
    const int from = store->kv(QStringLiteral("cursor.reasons")).value_or(QString()).mid(1).toInt();

    await(controller->pullCatalog());

    // Each round reads up to kPages pages of the scope. The cursor of the last page is stored, so
    // the work done is kept although the scope did not end.
    EXPECT_EQ(asked, PosController::kPullRoundsAtOnce * kPages);
    EXPECT_EQ(store->kv(QStringLiteral("cursor.reasons")),
              QStringLiteral("p%1").arg(from + PosController::kPullRoundsAtOnce * kPages))
        << "the next pull goes on from there";
    EXPECT_FALSE(controller->pullingCatalog());
}

TEST_F(SyncControlTest, FailedPullStillReloadsTheCatalog)
{
    office.state().sync.putRow(QStringLiteral("products"),
                               Json{{"id", "p9"}, {"nameAr", "شاي"}, {"price", "3"}, {"active", true}});
    office.state().sync.pullHook = [](const QString& scope, const std::optional<QString>&) -> std::optional<FakeReply> {
        // One scope is refused while the others are answered. What the others brought must still
        // be sold, and a refusal is an answer, so the till stays online.
        if (scope == QLatin1String("customers"))
            return FakeReply::error(403, QStringLiteral("perm.denied"));
        return std::nullopt;
    };
    await(controller->pullCatalog());
    EXPECT_FALSE(controller->pullingCatalog());
    EXPECT_TRUE(controller->online());
    EXPECT_NE(controller->catalog().productById(QStringLiteral("p9")), nullptr);

    // No answer at all is what takes the till offline. The sign of a running pull has to go in
    // this case as well, or the till would show its catalog as arriving for good.
    office.script(QStringLiteral("/v1/sync/pull"), FakeReply::dropped());
    await(controller->pullCatalog());
    EXPECT_FALSE(controller->online());
    EXPECT_FALSE(controller->pullingCatalog());
}

// The level is the number of hours of the highest step reached, 12, 20 or 23, and 0 below the
// first. A step counts from its exact hour: 11h59 gives 0 and 12h gives 12. Past 23 hours it stays
// there.
TEST_F(SyncControlTest, OfflineWarningLevels)
{
    struct Case {
        const char* name;
        qint64 ageMs;
        int level;
    };
    const qint64 hour = 3'600'000;
    const Case cases[] = {
        {"11h59", 12 * hour - 60'000, 0}, {"12h", 12 * hour, 12},  {"19h59", 20 * hour - 60'000, 12},
        {"20h", 20 * hour, 20},           {"23h", 23 * hour, 23}, {"30h", 30 * hour, 23},
    };
    // With nothing waiting there is no age, and the level is 0.
    EXPECT_EQ(controller->offlineWarningLevel(), 0);
    EXPECT_FALSE(controller->oldestPendingAgeMs().has_value());
    offline();
    const QDateTime at = clock.now();
    // The age is read back from this text. Keeping the milliseconds matters at the exact hours: a
    // time cut to the second would make the item look older than it is.
    queue(QStringLiteral("drawer_op"), Json::object(), QStringLiteral("u-cashier"),
          at.toOffsetFromUtc(3 * 3600).toString(Qt::ISODateWithMs));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the time from the moment of queueing and does not add to the case before, so the
        // cases do not depend on their order.
        clock.setWallMs(at.toMSecsSinceEpoch() + c.ageMs);
        EXPECT_EQ(controller->offlineWarningLevel(), c.level);
    }
}

TEST_F(SyncControlTest, EinvoiceStatuses)
{
    office.state().till.einvoiceServerTime = QStringLiteral("2026-01-01T00:05:00Z");
    // The rows try out where a status comes from: einvoiceStatus first, then the status of
    // lastSubmission, then "pending". A status that is a number is kept as text, and a row without
    // a textual localNumber, or one that is no object, is passed over.
    office.state().till.einvoiceRows = Json::array({
        Json{{"localNumber", "T01-000001"}, {"einvoiceStatus", "reported"}},
        Json{{"localNumber", "T01-000002"}, {"lastSubmission", {{"status", "rejected"}}}},
        Json{{"localNumber", "T01-000003"}},
        Json{{"localNumber", "T01-000004"}, {"einvoiceStatus", 7}},
        Json{{"localNumber", 5}, {"einvoiceStatus", "reported"}},
        Json("not a row"),
    });
    await(controller->refreshEinvoiceStatus());
    // Compared as text, so the order of the entries counts as well as their values.
    EXPECT_EQ(controller->einvoiceStatus().dump(),
              Json({{"T01-000001", "reported"}, {"T01-000002", "rejected"}, {"T01-000003", "pending"},
                    {"T01-000004", "7"}})
                  .dump());
    await(controller->refreshEinvoiceStatus());
    // The second request asks for changes since the server time of the first reply, which does not
    // depend on how the till's own clock is set.
    EXPECT_EQ(office.state().till.einvoiceSince.last(), QStringLiteral("2026-01-01T00:05:00Z"));

    // A known number keeps its place; the map keeps the 500 reported last.
    Json rows = Json::array();
    // With the four from before, 604 numbers have been reported and 500 are kept. The four and D-1
    // to D-100 fall out, which leaves D-101 in front.
    for (int i = 1; i <= 600; ++i)
        rows.push_back(Json{{"localNumber", QStringLiteral("D-%1").arg(i).toStdString()}, {"einvoiceStatus", "cleared"}});
    office.state().till.einvoiceRows = rows;
    await(controller->refreshEinvoiceStatus());
    const Json statuses = controller->einvoiceStatus();
    EXPECT_EQ(statuses.size(), 500u);
    EXPECT_EQ(statuses.begin().key(), "D-101");
    EXPECT_FALSE(statuses.contains("T01-000001"));

    // A failed refresh keeps what was there.
    office.script(QStringLiteral("/v1/pos/einvoice-status"), FakeReply::error(500, QStringLiteral("internal")));
    await(controller->refreshEinvoiceStatus());
    EXPECT_EQ(controller->einvoiceStatus().size(), 500u);
    EXPECT_TRUE(controller->online());
}

// A refused item is not sent again under its old key. The catalog is pulled, a copy with the same
// payload is queued under a new key and pushed, and the old item is marked as a duplicate so that
// it leaves the refused list.
TEST_F(SyncControlTest, RetryOfARefusedItem)
{
    signIn();
    await(controller->settle());
    office.state().sync.decide = [](const Json&) -> std::optional<Json> {
        return Json{{"status", "rejected"},
                    {"error", {{"code", "sync.total_mismatch"}, {"messageAr", "ع"}, {"messageEn", "e"}}}};
    };
    const OutboxItem item = queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000001"}});
    await(controller->syncNow());
    ASSERT_EQ(controller->rejected().size(), 1u);
    office.state().sync.decide = nullptr;
    office.clearRequests();
    await(controller->retryRejected(controller->rejected().front()));
    EXPECT_GE(office.requestsTo(QStringLiteral("/v1/sync/pull")).size(), 1) << "prices are refreshed first";
    EXPECT_EQ(store->outboxItem(item.idem)->status, OutboxStatus::duplicate);
    EXPECT_TRUE(controller->rejected().empty());
    ASSERT_EQ(office.state().sync.applied.size(), 1);
    const FakePushedItem& sent = office.state().sync.applied.first();
    EXPECT_NE(sent.idem, item.idem);
    EXPECT_EQ(sent.payload, item.payload);
    // One applied item, the copy. The old one counts as a duplicate and not as applied, so the
    // sale is not counted twice.
    EXPECT_EQ(controller->outboxCount(OutboxStatus::applied), 1);
    // Retrying an item that is not refused does nothing.
    const std::size_t outboxSize = store->outbox().size();
    // By now the item is marked as a duplicate, so there is nothing to retry and the queue keeps
    // its size.
    await(controller->retryRejected(*store->outboxItem(item.idem)));
    EXPECT_EQ(store->outbox().size(), outboxSize);
}

// A double press, or "retry all" run twice, hands in the same refused item
// twice: it is queued again once, under one new key.
TEST_F(SyncControlTest, RetryingTheSameRefusedItemTwiceQueuesItOnce)
{
    signIn();
    await(controller->settle());
    office.state().sync.decide = [](const Json&) -> std::optional<Json> {
        return Json{{"status", "rejected"}, {"error", {{"code", "document.below_min_price"}}}};
    };
    const OutboxItem item = queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000007"}});
    await(controller->syncNow());
    ASSERT_EQ(controller->rejected().size(), 1u);
    office.state().sync.decide = nullptr;
    // A copy, taken while the item is refused. It goes on saying so after the store has moved on,
    // so the later calls can be stopped only by what the store holds.
    const OutboxItem refused = controller->rejected().front();

    // The first press is still under way when the second comes in. The third comes after all work
    // has settled, so both the overlap and the late repeat are tried.
    controller->spawn(controller->retryRejected(refused), QStringLiteral("first press"));
    await(controller->retryRejected(refused));
    await(controller->settle());
    await(controller->retryRejected(refused)); // "retry all" once more

    const std::vector<OutboxItem> all = store->outbox();
    ASSERT_EQ(all.size(), 2u) << "the refused item and one copy";
    EXPECT_EQ(store->outboxItem(item.idem)->status, OutboxStatus::duplicate);
    ASSERT_EQ(office.state().sync.applied.size(), 1);
    EXPECT_NE(office.state().sync.applied.first().idem, item.idem);
    EXPECT_TRUE(controller->rejected().empty());
}

// Queued work is sent in the name of the user who made it, who need not be signed in. A stored
// token serves for that, an unknown user has none, and for the user signed in the session's token
// goes before the stored one.
TEST_F(SyncControlTest, TokensForQueuedWork)
{
    await(secrets.write(QStringLiteral("t1.pos.token.u-cashier"), QStringLiteral("old-token")));
    EXPECT_EQ(await(controller->tokenFor(QStringLiteral("u-cashier"))), QStringLiteral("old-token"));
    EXPECT_FALSE(await(controller->tokenFor(QStringLiteral("u-nobody"))).has_value());
    signIn();
    // Makes the stored token differ from the session's, since otherwise the check below could not
    // tell which of them was used.
    await(secrets.write(QStringLiteral("t1.pos.token.u-cashier"), QStringLiteral("older-token")));
    EXPECT_EQ(await(controller->tokenFor(QStringLiteral("u-cashier"))), controller->session()->token);
}

// The office numbers accepted items in the order they arrive, across all kinds: shift_open-1,
// shift_open-2, sale-3. Each id has to find its way back to the shift or document that the payload
// names.
TEST_F(SyncControlTest, AcceptedItemsMapServerIdsBack)
{
    signIn();
    await(controller->settle());
    LocalShift current;
    current.localId = QStringLiteral("sh-1");
    current.userId = QStringLiteral("u-cashier");
    current.openedAt = QStringLiteral("2026-01-01T03:00:00.000+03:00");
    store->putShift(current);
    LocalShift other = current;
    other.localId = QStringLiteral("sh-0");
    other.status = QStringLiteral("closed");
    store->putShift(other);
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111"))); // picks up the open shift
    ASSERT_EQ(controller->shift()->localId, QStringLiteral("sh-1"));
    LocalDoc doc;
    doc.localNumber = QStringLiteral("T01-000001");
    doc.kind = QStringLiteral("sale");
    doc.shiftLocalId = QStringLiteral("sh-1");
    doc.createdAt = current.openedAt;
    store->putDoc(doc);
    // The closed shift goes first. Were an accepted shift_open simply credited to the current
    // shift, sh-1 would be given the id that belongs to sh-0.
    queue(QStringLiteral("shift_open"), Json{{"localId", "sh-0"}});
    queue(QStringLiteral("shift_open"), Json{{"localId", "sh-1"}});
    queue(QStringLiteral("sale"), Json{{"localNumber", "T01-000001"}});
    await(controller->syncNow());
    EXPECT_EQ(store->shift(QStringLiteral("sh-0"))->serverId, QStringLiteral("shift_open-1"));
    // Read from the controller and not from the store: the shift it holds in memory has to get the
    // server's id and number too.
    EXPECT_EQ(controller->shift()->serverId, QStringLiteral("shift_open-2"));
    EXPECT_EQ(controller->shift()->number, QStringLiteral("SH-2"));
    EXPECT_EQ(store->doc(QStringLiteral("T01-000001"))->documentId, QStringLiteral("sale-3"));
}

} // namespace

namespace {

class OnboardingTest : public SyncControlTest {};

// Goes through the refusals in the order in which they are named: permission first, then the
// connection, then the waiting items. Each step clears one obstacle and leaves the next in place.
TEST_F(OnboardingTest, NeedsPermissionConnectionAndAnEmptyQueue)
{
    // Nobody has signed in yet, so there is no one with the permission.
    EXPECT_EQ(refusal(controller->onboardEgs(QStringLiteral("simulation"), QStringLiteral("123456"))).code(),
              QStringLiteral("perm.denied"));
    await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
    await(controller->settle());
    offline();
    queue(QStringLiteral("drawer_op"), Json::object(), QStringLiteral("u-owner"));
    // The item was put straight into the store; this tells the controller about it, as a real
    // write would.
    controller->afterWrite();
    await(controller->tick());
    EXPECT_EQ(refusal(controller->onboardEgs(QStringLiteral("simulation"), QStringLiteral("123456"))).code(),
              QStringLiteral("pos.offline")) << "offline is named before the pending items";
    online();
    // The push fails while the other requests are answered. The till is therefore online with its
    // item still waiting, which is the one state that leads to pos.egs_pending.
    office.script(QStringLiteral("/v1/sync/push"), FakeReply::error(500, QStringLiteral("internal")));
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    EXPECT_EQ(refusal(controller->onboardEgs(QStringLiteral("simulation"), QStringLiteral("123456"))).code(),
              QStringLiteral("pos.egs_pending"));
    // In none of the three cases was the unit asked, so a refusal leaves its state alone.
    EXPECT_TRUE(signer.onboardCalls().isEmpty());
}

TEST_F(OnboardingTest, HandsTheUnitWhatItNeedsAndShowsRefusals)
{
    await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
    await(controller->settle());
    await(controller->onboardEgs(QStringLiteral("simulation"), QStringLiteral("123456")));
    ASSERT_EQ(signer.onboardCalls().size(), 1);
    const OnboardRequest& sent = signer.onboardCalls().first();
    EXPECT_EQ(sent.bearerToken, controller->session()->token);
    EXPECT_EQ(sent.deviceCode, QStringLiteral("T01"));
    EXPECT_EQ(sent.deviceId, controller->device()->deviceId);
    EXPECT_EQ(sent.otp, QStringLiteral("123456"));
    // The signing time is Riyadh time without its offset.
    EXPECT_EQ(sent.signingTime(), QStringLiteral("2026-01-01T03:00:00"));
    EXPECT_EQ(signer.state(), EgsState::ready);

    // The office's refusal must reach the cashier under its own code and text, turned into a
    // PosError. It is an answer from the server, so the till does not go offline over it.
    signer.setOnboard([](const OnboardRequest&) -> EgsCredentials {
        throw t1api::T1ApiException(409, QStringLiteral("einvoice.compliance_failed"),
                                    {.messageAr = QStringLiteral("رفضت"), .messageEn = QStringLiteral("rejected")});
    });
    const PosError e = refusal(controller->onboardEgs(QStringLiteral("simulation"), QStringLiteral("654321")));
    EXPECT_EQ(e.code(), QStringLiteral("einvoice.compliance_failed"));
    EXPECT_EQ(e.messageEn(), QStringLiteral("rejected"));
    EXPECT_TRUE(controller->online());
}

} // namespace

namespace {

class CatalogReloadTest : public ControllerFixture {};

// Two builds can run at the same time, and they may finish in another order than they began. The
// catalog of the later one has to stay, whichever ends last.
TEST_F(CatalogReloadTest, ASlowBuildOvertakenByANewerOneIsDropped)
{
    await(controller->init());
    pairDemo();
    // The source outlives this body (the fixture keeps it for tear-down), so
    // what it counts lives with it, not on this stack.
    auto firstBuildGate = std::make_shared<Gate>();
    auto calls = std::make_shared<int>(0);
    Gate& firstBuild = *firstBuildGate;
    catalogSource = [firstBuildGate, calls](std::optional<QString> branchId) -> QCoro::Task<Catalog> {
        // The first call waits at the gate and then gives "old"; the next one passes and gives
        // "new". The product on sale thus tells which build won.
        const int call = ++*calls;
        if (call == 1)
            co_await firstBuildGate->wait();
        CatalogRows rows;
        rows.products = {Json{{"id", call == 1 ? "old" : "new"}, {"name_ar", "منتج"}, {"sale_price", "1"}}};
        rows.branchId = branchId;
        co_return Catalog::fromRows(rows);
    };
    make();
    bool started = false;
    auto start = [](PosController& c, bool& flag) -> QCoro::Task<void> {
        co_await c.init();
        flag = true;
    };
    auto init = start(*controller, started);
    // Holds right after the start, since init runs at once up to the build that waits.
    ASSERT_TRUE(firstBuild.waiting());
    EXPECT_EQ(controller->phase(), PosPhase::locked) << "the PIN screen comes before the catalog";
    EXPECT_FALSE(started) << "start-up goes on once the catalog stands";
    await(controller->pullCatalog()); // builds again and finishes first
    EXPECT_NE(controller->catalog().productById(QStringLiteral("new")), nullptr);
    // The old build now ends after the new one. init still has to return normally although its
    // catalog is thrown away.
    firstBuild.open();
    await(std::move(init));
    EXPECT_TRUE(started);
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_NE(controller->catalog().productById(QStringLiteral("new")), nullptr);
    EXPECT_EQ(controller->catalog().productById(QStringLiteral("old")), nullptr);
}

// A build of a big catalog holds a second catalog beside the one in use
// until it is done: a pull that stored nothing new (the start's pull, most
// five-minute pulls) keeps the catalog it has.
TEST_F(CatalogReloadTest, APullThatStoresNothingNewKeepsTheCatalog)
{
    await(controller->init());
    pairDemo();
    make();
    await(controller->init());
    // The address of the product list stands for the catalog itself: the same address afterwards
    // means that no new one was put in its place, which equal rows alone would not show.
    const void* built = &controller->catalog().products();
    await(controller->settle());
    ASSERT_TRUE(controller->online());
    EXPECT_EQ(&controller->catalog().products(), built) << "the start's own pull found the rows the pairing stored";

    struct Step {
        const char* what;
        std::function<void()> before;
        bool full;
        bool rebuilt;
    };
    // The order matters. The second "nothing new" shows that the added product is not stored a
    // second time, the full pull rebuilds even though no row has changed, and the lost answer
    // comes last because its script stays in force.
    const Step steps[] = {
        {"nothing new", [] {}, false, false},
        {"a new product", [this] {
             office.state().sync.putRow(QStringLiteral("products"),
                                        Json{{"id", "p-new"}, {"name_ar", "قهوة"}, {"sale_price", "5"}});
         }, false, true},
        {"nothing new again", [] {}, false, false},
        {"a full pull, which replaces every scope", [] {}, true, true},
        {"no answer", [this] { office.script(QStringLiteral("/v1/sync/pull"), FakeReply::dropped()); }, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        // Each build makes a catalog of its own; the one in use lives on
        // until a new one takes its place.
        const void* inUse = &controller->catalog().products();
        await(controller->pullCatalog(step.full));
        EXPECT_EQ(&controller->catalog().products() != inUse, step.rebuilt);
    }
    EXPECT_NE(controller->catalog().productById(QStringLiteral("p-new")), nullptr);
}

// A pull that stores a few changed rows patches the catalog in use: its
// other products stay shared (a second whole catalog beside it would double a
// big shop's memory), and the till sells what changed at once. A listing
// that empties a scope builds the catalog whole, without what it dropped.
TEST_F(CatalogReloadTest, APullOfAFewChangedRowsPatchesTheCatalogInUse)
{
    await(controller->init());
    pairDemo();
    // The new controller starts from what the pairing stored, so the products added below come to
    // it through a pull.
    make();
    await(controller->init());
    await(controller->settle());
    ASSERT_TRUE(controller->online());
    for (const char* id : {"p-tea", "p-milk", "p-bread"}) {
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", id}, {"name_ar", std::string("صنف ") + id}, {"sale_price", "3.00"}});
    }
    await(controller->pullCatalog());
    const qsizetype count = controller->catalog().productCount();
    ASSERT_GE(count, 3);
    ASSERT_TRUE(controller->catalog().patchedIds().isEmpty()) << "the first products are built whole";
    const QString a = controller->catalog().products()[0].id;
    const QString b = controller->catalog().products()[1].id;
    const QString code = QStringLiteral("777001");
    // Hands out a copy of the office's row. Changing it has no effect until putRow sends it back,
    // and the fields a test does not touch keep their values.
    auto rowOf = [this](const QString& id) {
        for (const auto& row : office.state().sync.catalog[QStringLiteral("products")]) {
            if (row.json.value("id", "") == id.toStdString())
                return row.json;
        }
        ADD_FAILURE() << "no row " << id.toStdString();
        return nlohmann::ordered_json::object();
    };
    // Builds a second catalog from the same database and compares both as lists such as
    // "p-tea=3.00". A product that is missing, out of place or at an old price makes the lists
    // differ.
    const auto sameAsWhole = [this](const Catalog& c) {
        const Catalog whole = CatalogLoader::load(store->database().path(), c.branchId());
        QStringList patchedOrder, wholeOrder;
        for (const Product& p : c.products())
            patchedOrder.append(p.id + QLatin1Char('=') + p.salePrice);
        for (const Product& p : whole.products())
            wholeOrder.append(p.id + QLatin1Char('=') + p.salePrice);
        EXPECT_EQ(patchedOrder, wholeOrder) << "the products in Arabic-name order, as a whole build gives them";
    };

    // A price changed, a barcode given, a product added.
    auto rowA = rowOf(a);
    rowA["sale_price"] = "77.00";
    rowA["barcodes"] = nlohmann::ordered_json::array({{{"code", code.toStdString()}}});
    office.state().sync.putRow(QStringLiteral("products"), rowA);
    office.state().sync.putRow(QStringLiteral("products"), Json{{"id", "p-new"}, {"name_ar", "قهوة عربية مختصة"},
                                                                {"sale_price", "5"}, {"barcodes", {Json{{"code", "999000"}}}}});
    await(controller->pullCatalog());
    {
        const Catalog& c = controller->catalog();
        // The patch holds the changed product and the new one. With three products at the start,
        // sharedProductCount stays at 3, the old form of the changed one included, while
        // productCount goes to 4.
        EXPECT_EQ(c.patchedIds(), QSet<QString>({a, QStringLiteral("p-new")}));
        EXPECT_EQ(c.sharedProductCount(), count);
        EXPECT_EQ(c.productCount(), count + 1);
        EXPECT_EQ(c.productById(a)->salePrice, QStringLiteral("77.00"));
        ASSERT_TRUE(c.lookup(code));
        EXPECT_EQ(c.lookup(code)->product.id, a);
        ASSERT_TRUE(c.lookup(QStringLiteral("999000")));
        EXPECT_EQ(c.lookup(QStringLiteral("999000"))->product.id, QStringLiteral("p-new"));
        ASSERT_EQ(c.search(QStringLiteral("قهوة عربية مختصة")).size(), 1);
        sameAsWhole(c);
    }

    // The barcode moves to another product: a patch of the patched catalog.
    rowA["barcodes"] = nlohmann::ordered_json::array();
    auto rowB = rowOf(b);
    rowB["barcodes"].push_back({{"code", code.toStdString()}});
    office.state().sync.putRow(QStringLiteral("products"), rowA);
    office.state().sync.putRow(QStringLiteral("products"), rowB);
    await(controller->pullCatalog());
    {
        const Catalog& c = controller->catalog();
        // Patches add up: a and p-new come from the first one and b from the second, all over the
        // same shared products.
        EXPECT_EQ(c.patchedIds(), QSet<QString>({a, b, QStringLiteral("p-new")}));
        EXPECT_EQ(c.sharedProductCount(), count) << "still the products built at the start";
        ASSERT_TRUE(c.lookup(code));
        EXPECT_EQ(c.lookup(code)->product.id, b) << "the barcode moved";
        EXPECT_EQ(c.productById(a)->salePrice, QStringLiteral("77.00"));
        sameAsWhole(c);
    }

    // Taking a row away makes the scope come as a new listing. A patch adds and replaces products,
    // so dropping one goes through a whole build.
    office.state().sync.removeRow(QStringLiteral("products"), b);
    await(controller->pullCatalog());
    const Catalog& c = controller->catalog();
    EXPECT_TRUE(c.patchedIds().isEmpty()) << "a scope listed anew is built whole";
    EXPECT_EQ(c.productById(b), nullptr) << "the till no longer sells what the store no longer holds";
    EXPECT_FALSE(c.lookup(code));
    // One product was added and one removed since the start: count + 1 - 1.
    EXPECT_EQ(c.productCount(), count);
    for (const Product& p : c.search(QString()))
        EXPECT_NE(p.id, b);
}

TEST_F(CatalogReloadTest, ACatalogThatCannotBeReadFailsTheStartAfterThePinScreen)
{
    await(controller->init());
    pairDemo();
    catalogSource = [](std::optional<QString>) -> QCoro::Task<Catalog> {
        throw StoreError(QStringLiteral("disk I/O error"), 10);
        // Not reached, but co_return is what makes this lambda a coroutine. The error therefore
        // comes out when the build is awaited, as one from a real source would.
        co_return Catalog();
    };
    make();
    EXPECT_THROW(await(controller->init()), StoreError);
    // The PIN screen that stood during the build is taken back: the phase returns to loading and
    // the timer does not run, so no tick works without a catalog.
    EXPECT_EQ(controller->phase(), PosPhase::loading);
    EXPECT_FALSE(timer->isActive());
}

} // namespace

namespace {

// These three fields are enough for a row to be sold; barcodes and the active flag may be missing.
Json product(const char* id)
{
    return Json{{"id", id}, {"name_ar", "شاي"}, {"sale_price", "3"}};
}

} // namespace

// A catalog row that is not a catalog row is left out and reported, and the
// rest of its page is sold. A page that does not read is reported at every
// pull and shown as holding its scope up, while the till stays online.
TEST_F(SyncControlTest, BadCatalogRowsAndPagesAreReportedNotSwallowed)
{
    FakeSyncState& sync = office.state().sync;
    sync.putRow(QStringLiteral("products"), product("g1"));
    // Reads as JSON but is a list and not an object, so this row can be refused by itself. The
    // products before and after it have to arrive.
    sync.putRawRow(QStringLiteral("products"), "[1]");
    sync.putRow(QStringLiteral("products"), product("g2"));
    reports.clear();
    await(controller->pullCatalog());
    EXPECT_NE(controller->catalog().productById(QStringLiteral("g1")), nullptr);
    EXPECT_NE(controller->catalog().productById(QStringLiteral("g2")), nullptr);
    EXPECT_EQ(reports, QStringList{QStringLiteral("catalog row refused")});
    EXPECT_EQ(controller->catalogRowsRefused(), 1);
    EXPECT_TRUE(controller->catalogHeldUp().isEmpty());

    // 1e400 is beyond what a double can hold, so the text fails to parse and takes its whole page
    // along. g4 is a good row, but it sits behind this one on that page.
    sync.putRawRow(QStringLiteral("products"), R"({"id":"g3","sale_price":1e400})");
    sync.putRow(QStringLiteral("products"), product("g4"));
    // Two rounds show that the scope stays where it is: the same page is asked for and reported
    // again, and the scope is listed as held up once, not once per pull.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        reports.clear();
        await(controller->pullCatalog());
        EXPECT_EQ(reports, QStringList{QStringLiteral("catalog page unreadable")});
        EXPECT_EQ(controller->catalogHeldUp(), QStringList{QStringLiteral("products")});
        EXPECT_TRUE(controller->online());
        EXPECT_FALSE(controller->pullingCatalog());
    }
    EXPECT_EQ(controller->catalog().productById(QStringLiteral("g4")), nullptr) << "held up with its page";

    // The back office mends the row: the scope moves on.
    sync.catalog[QStringLiteral("products")].removeIf([](const FakeSyncState::Row& row) { return row.raw.has_value(); });
    sync.putRow(QStringLiteral("products"), product("g3"));
    reports.clear();
    await(controller->pullCatalog());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(controller->catalogHeldUp().isEmpty());
    EXPECT_NE(controller->catalog().productById(QStringLiteral("g4")), nullptr);

    // A product row that reads as JSON but not as a product (its price is
    // no number) is stored, left out of the catalog by its id and counted
    // with the rows left out; mended, it is sold and the count goes down.
    Json g5 = product("g5");
    g5["sale_price"] = "three";
    sync.putRow(QStringLiteral("products"), g5);
    await(controller->pullCatalog());
    EXPECT_EQ(controller->catalog().productById(QStringLiteral("g5")), nullptr);
    ASSERT_EQ(controller->catalog().refusedRows().size(), 1);
    EXPECT_EQ(controller->catalog().refusedRows().front().id, QStringLiteral("g5"));
    // Two kinds are added up: the list refused during the first pull, and g5, which is stored but
    // left out when the catalog is built. Mending g5 takes away its own share and leaves 1.
    EXPECT_EQ(controller->catalogRowsRefused(), 2);
    sync.putRow(QStringLiteral("products"), product("g5"));
    await(controller->pullCatalog());
    EXPECT_NE(controller->catalog().productById(QStringLiteral("g5")), nullptr);
    EXPECT_EQ(controller->catalogRowsRefused(), 1);
}

// What the back office sends never ends a tick: a reply the till cannot
// read is reported and the tick goes on with its next steps, so the
// five-minute refresh of the settings and the staff still comes.
TEST_F(SyncControlTest, AnUnreadableReplyDoesNotEndTheTick)
{
    // arrange sets up one bad reply, and reported is the text expected among the reports; null
    // means that the case asks for no report.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reported; // what the till reports of it, if anything
    };
    const Case cases[] = {
        {"a catalog row that is a list",
         [this] { office.state().sync.putRawRow(QStringLiteral("products"), "[1]"); }, "catalog row refused"},
        {"a push answer of the wrong shape",
         [this] {
             signIn();
             queue(QStringLiteral("drawer_op"), Json{{"kind", "no_sale"}});
             // Answers each push with a number where the list of results should be, so the item
             // stays without a result while the ticks go on.
             office.state().sync.pushFault = [] {
                 return std::optional<FakePushFault>(FakePushFault{false, FakeReply::json(Json{{"results", 5}})});
             };
         },
         "sync reply unreadable"},
        {"a staff member whose name is not text",
         [this] {
             office.script(QStringLiteral("/v1/pos/staff"),
                           FakeReply::json(Json::array({Json{{"id", "s1"}, {"name", Json{{"ar", "x"}}}}})));
         },
         nullptr},
        {"a staff list that is not a list",
         [this] { office.script(QStringLiteral("/v1/pos/staff"), FakeReply::json(Json{{"staff", 1}})); },
         "staff list refused"},
        {"settings whose sale number is text",
         [this] {
             office.script(QStringLiteral("/v1/pos/settings"), FakeReply::json(Json{{"sequences", Json{{"sale", "x"}}}}));
         },
         "POS settings refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        office.clearRequests();
        reports.clear();
        // As the loop's timer runs them: a tick that ends in an error is
        // counted, and the next one starts afresh.
        int ended = 0;
        // Any 40 ticks in a row hold two of the twentieth ticks, so two refreshes are due whatever
        // number a case starts from. The second one shows that the loop went on after the first
        // bad reply.
        for (int i = 0; i < 40; ++i) {
            try {
                await(controller->tick());
            } catch (const std::exception&) {
                ++ended;
            }
        }
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/settings")).size(), 2);
        EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/staff")).size(), 2);
        EXPECT_TRUE(controller->online());
        // Looks for the text anywhere in the list, since 40 ticks may report the same fault more
        // than once or other things beside it.
        if (c.reported) {
            EXPECT_TRUE(reports.contains(QString::fromUtf8(c.reported))) << reports.join(u'|').toStdString();
        }
        // The fault and the scripted replies would stay in force for the next case, so both are
        // taken off before it begins.
        office.state().sync.pushFault = nullptr;
        office.clearScripts();
    }
}
