// Shifts from the opening count to the Z report, online and offline, and the
// figures the till reckons itself.
#include "till_ops_fixture.h"

#include "core/shift_math.h"
#include "store/sqlite_statement.h"

using namespace pos;
using namespace pos::test;

namespace {

class ShiftsTest : public TillOpsFixture {};

TEST_F(ShiftsTest, OpeningCountDropsZerosAndQueuesTheOpen)
{
    signIn();
    goOffline();
    // The zero count of 50s is dropped before anything is stored, so the count keeps {100: 2} and
    // the float is 2 x 100 = 200.00.
    const LocalShift shift = await(controller->openShift(notes({{QStringLiteral("100"), 2}, {QStringLiteral("50"), 0}})));
    EXPECT_TRUE(shift.localId.startsWith(QStringLiteral("S-")));
    EXPECT_EQ(shift.openingCount, notes({{QStringLiteral("100"), 2}}));
    EXPECT_EQ(shift.openingFloat, QStringLiteral("200.00"));
    EXPECT_EQ(store->shift(shift.localId), shift);
    const std::vector<OutboxItem> opens = outboxOf(QStringLiteral("shift_open"));
    ASSERT_EQ(opens.size(), 1u);
    // The whole payload is compared, so a key added to it fails here as well as a wrong value.
    EXPECT_EQ(opens[0].payload, (Json{{"localId", utf8(shift.localId)}, {"openingCount", {{"100", 2}}}, {"openedAt", utf8(shift.openedAt)}}));
    // The label is the Arabic word for a shift followed by a member's name, ready to show in a
    // list of queued items.
    EXPECT_EQ(opens[0].label, QStringLiteral("وردية نورة العتيبي"));

    // A second open is refused while a shift is current, even with an empty count and no
    // connection.
    EXPECT_EQ(refusal(controller->openShift({})).code(), QStringLiteral("shift.already_open"));
}

TEST_F(ShiftsTest, WaitersEmptyCountOpensAtZero)
{
    signIn();
    goOffline();
    const LocalShift shift = await(controller->openShift({}));
    EXPECT_EQ(shift.openingFloat, QStringLiteral("0.00"));
    // An empty count has to travel as an empty object. Json::object() does not equal null or an
    // empty array, so either of those would fail here.
    EXPECT_EQ(outboxOf(QStringLiteral("shift_open"))[0].payload["openingCount"], Json::object());
}

// One day of one drawer: sales, a refund and drawer movements; the figures of
// the close add up to exactly these, on the device and in the back office.
class ShiftDayTest : public TillOpsFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Leaves one open shift with a known set of movements. The figures in expectDayFigures are
    // worked out from these exact amounts, so a change to any line here needs the same change
    // there.
    void runDay()
    {
        signIn();
        await(controller->openShift(notes({{QStringLiteral("100"), 5}})));
        putDoc(QStringLiteral("sale"), QStringLiteral("T01-000001"), QStringLiteral("115.00"), QStringLiteral("15.00"),
               {{QStringLiteral("cash"), QStringLiteral("115.00")}});
        // This sale is paid by card, so it raises sales, VAT and discounts but adds nothing to the
        // expected cash.
        putDoc(QStringLiteral("sale"), QStringLiteral("T01-000002"), QStringLiteral("230.00"), QStringLiteral("30.00"),
               {{QStringLiteral("mada"), QStringLiteral("230.00")}}, QStringLiteral("10.00"));
        putDoc(QStringLiteral("refund"), QStringLiteral("R01-000001"), QStringLiteral("23.00"), QStringLiteral("3.00"),
               {{QStringLiteral("cash"), QStringLiteral("23.00")}});
        DrawerOpOptions cashIn{.amount = Dec::of("50"), .note = QStringLiteral("change from the bank")};
        await(controller->drawerOp(QStringLiteral("cash_in"), cashIn));
        DrawerOpOptions drop{.amount = Dec::of("200"), .reasonId = QStringLiteral("r-safe")};
        await(controller->drawerOp(QStringLiteral("drop"), drop));
        // Designated initialisers must follow the order in which DrawerOpOptions declares its
        // members, which is why accountId stands before amount and reasonId.
        DrawerOpOptions payOut{.accountId = QStringLiteral("acc-1"), .amount = Dec::of("30"), .reasonId = QStringLiteral("r-cleaning")};
        await(controller->drawerOp(QStringLiteral("pay_out"), payOut));
        // A no_sale carries no amount, and no expected figure has a share for it. If it moved any
        // of them, the sums below would break.
        DrawerOpOptions noSale{.reasonId = QStringLiteral("r-change")};
        await(controller->drawerOp(QStringLiteral("no_sale"), noSale));
        await(controller->settle());
    }

    // Holds two separate reckonings to the same numbers: the figures returned by the close, and
    // those read back from the Z report. Sales are 115 + 230 = 345 with VAT of 15 + 30 = 45.
    static void expectDayFigures(const ShiftFigures& f)
    {
        EXPECT_EQ(f.openingFloat, Dec::of("500"));
        EXPECT_EQ(f.salesCount, 2);
        EXPECT_EQ(f.salesTotal, Dec::of("345"));
        EXPECT_EQ(f.salesVat, Dec::of("45"));
        EXPECT_EQ(f.discounts, Dec::of("10"));
        EXPECT_EQ(f.refundsTotal, Dec::of("23"));
        EXPECT_EQ(f.refundsVat, Dec::of("3"));
        EXPECT_EQ(f.cashIn, Dec::of("50"));
        // The pay_out of 30 must show under payOut alone. Cash-out is a separate figure, and this
        // day has none.
        EXPECT_EQ(f.cashOut, Dec::zero());
        EXPECT_EQ(f.payOut, Dec::of("30"));
        EXPECT_EQ(f.drops, Dec::of("200"));
        // 500 + 115 cash sales - 23 cash refund + 50 in - 200 dropped - 30 paid out
        EXPECT_EQ(f.expectedCash, Dec::of("412"));
    }
};

// Runs once per connection state. The day itself is traded in the same way both times; the
// connection is cut just before the close, so a difference in the figures can only come from
// closing.
TEST_P(ShiftDayTest, CloseGivesTheSumOfTheShift)
{
    const bool connected = GetParam();
    runDay();
    if (!connected)
        goOffline();
    // The id has to be read before the close, because closing clears the controller's current
    // shift and the stored one is looked up by this id further down.
    const QString localId = controller->shift()->localId;
    const CloseResult result = await(controller->closeShift(notes({{QStringLiteral("100"), 4}})));

    EXPECT_EQ(result.counted, Dec::of("400"));
    EXPECT_EQ(result.server, connected);
    // Without a connection the shift rests at "closing", and becomes "closed" once the back office
    // has answered.
    EXPECT_EQ(result.shift.status, connected ? QStringLiteral("closed") : QStringLiteral("closing"));
    expectDayFigures(result.figures);
    // Variance is counted less expected: 400 - 412 = -12, so a drawer that is short gives a
    // negative number.
    EXPECT_EQ(result.variance(), Dec::of("-12"));
    EXPECT_FALSE(controller->shift().has_value());
    const std::vector<OutboxItem> closes = outboxOf(QStringLiteral("shift_close"));
    // Exactly one close item exists in both cases, so a close made online goes through the outbox
    // too.
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].payload["closingCount"], (Json{{"100", 4}}));

    if (!connected) {
        // The close reaches the back office with the next push, and the Z
        // report it answers is the same reckoning.
        online();
        await(controller->tick());
        await(controller->settle());
        // The store is asked, since the controller no longer holds this shift.
        const std::optional<LocalShift> stored = store->shift(localId);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->status, QStringLiteral("closed"));
        ASSERT_TRUE(stored->z);
        expectDayFigures(ShiftFigures::fromServer(*stored->z));
    }
}

// The generator turns the flag into a readable test name suffix, "online" for true and "offline"
// for false. GoogleTest needs these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Connection, ShiftDayTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "online" : "offline"; });

TEST_F(ShiftsTest, ClosingShiftNeverBlocksTheNextOneNorARestart)
{
    signIn();
    goOffline();
    const LocalShift first = await(controller->openShift(notes({{QStringLiteral("100"), 1}})));
    // An empty closing count is accepted, as an empty opening count is.
    await(controller->closeShift({}));
    ASSERT_EQ(store->shift(first.localId)->status, QStringLiteral("closing"));

    // A restart finds the closing shift in the store but does not make it current.
    make();
    await(controller->init());
    signIn();
    EXPECT_FALSE(controller->shift().has_value());
    // The refusal shift.already_open concerns the current shift. One that is still closing does
    // not trigger it, so trading can go on before the earlier close is answered.
    const LocalShift next = await(controller->openShift({}));
    EXPECT_NE(next.localId, first.localId);
    EXPECT_EQ(controller->shift()->localId, next.localId);
    EXPECT_EQ(store->shift(first.localId)->status, QStringLiteral("closing"));
}

// Pins which refusal wins when several could apply. This member lacks the right to close, yet
// hears shift.not_found while no shift is open and perm.denied once there is one. After lock() the
// missing session is reported ahead of the missing permission.
TEST_F(ShiftsTest, CloseChecks)
{
    signIn(QStringLiteral("u-cashier"));
    EXPECT_EQ(refusal(controller->closeShift({})).code(), QStringLiteral("shift.not_found"));
    await(controller->openShift({}));
    EXPECT_EQ(refusal(controller->closeShift({})).code(), QStringLiteral("perm.denied"));
    controller->lock();
    EXPECT_EQ(refusal(controller->closeShift({})).code(), QStringLiteral("auth.session_expired"));
}

TEST_F(ShiftsTest, CloseWithoutServerIdHasNoShiftId)
{
    signIn();
    goOffline();
    await(controller->openShift({}));
    await(controller->closeShift({}));
    // The key must be absent, not null: contains() is also true for a key whose value is null.
    // With no server id yet, localId is what identifies the shift.
    EXPECT_FALSE(outboxOf(QStringLiteral("shift_close"))[0].payload.contains("shiftId"));
}

TEST_F(ShiftsTest, RejectedItemsDoNotCount)
{
    signIn();
    await(controller->openShift({}));
    // The open has to be accepted before the rule below is installed, so that the shift stands and
    // just the later items are refused.
    await(controller->settle());
    // Turns down each item except a shift_open, for which it returns no verdict of its own.
    office.state().sync.decide = [](const Json& item) -> std::optional<Json> {
        if (item.value("kind", Json()) == "shift_open")
            return std::nullopt;
        return Json{{"status", "rejected"}, {"error", {{"code", "validation.failed"}}}};
    };
    putDoc(QStringLiteral("sale"), QStringLiteral("T01-000009"), QStringLiteral("50.00"), QStringLiteral("0.00"),
           {{QStringLiteral("cash"), QStringLiteral("50.00")}});
    DrawerOpOptions cashIn{.amount = Dec::of("20"), .reasonId = QStringLiteral("r")};
    await(controller->drawerOp(QStringLiteral("cash_in"), cashIn));
    await(controller->syncNow());
    await(controller->settle());
    // Two rejected items show that putDoc queued the sale as well, alongside the drawer movement.
    // Without this check the zeros below could have another cause.
    ASSERT_EQ(controller->outboxCount(OutboxStatus::rejected), 2);
    const ShiftFigures f = controller->localFigures(*controller->shift());
    // The float is zero here, so counting the refused items would give 50 + 20 = 70 in expected
    // cash instead of nothing.
    EXPECT_EQ(f.salesCount, 0);
    EXPECT_EQ(f.cashIn, Dec::zero());
    EXPECT_EQ(f.expectedCash, Dec::zero());
}

// The 100,500 old rows each bring in 1.00 under the shift "sh-old". If the sum ignored the shift,
// cash-in would be 100,550; if it read a limited listing from the oldest end, the two new
// movements would be missed. The rows are marked applied, so their shift id is what must keep them
// out, not a refusal.
TEST_F(ShiftsTest, DrawerMovementsCountHoweverLongTheQueue)
{
    // Months of a till that never prunes its queue: more items than any
    // listing of it reads, all of earlier shifts.
    SqliteStatement(store->database(),
                    "insert into outbox(idem, kind, occurred_at, payload, user_id, status) "
                    "select 'old-' || n, 'drawer_op', 't', "
                    "'{\"shiftLocalId\":\"sh-old\",\"kind\":\"cash_in\",\"amount\":\"1.00\"}', 'u', 'applied' "
                    "from (with recursive c(n) as (select 1 union all select n + 1 from c where n < 100500) "
                    "select n from c)")
        .run();
    signIn();
    goOffline();
    await(controller->openShift({}));
    DrawerOpOptions cashIn{.amount = Dec::of("50"), .reasonId = QStringLiteral("r")};
    await(controller->drawerOp(QStringLiteral("cash_in"), cashIn));
    DrawerOpOptions drop{.amount = Dec::of("20"), .reasonId = QStringLiteral("r")};
    await(controller->drawerOp(QStringLiteral("drop"), drop));
    const ShiftFigures f = controller->localFigures(*controller->shift());
    EXPECT_EQ(f.cashIn, Dec::of("50"));
    EXPECT_EQ(f.drops, Dec::of("20"));
    // The float is zero, so 50 in less 20 dropped leaves 30.
    EXPECT_EQ(f.expectedCash, Dec::of("30"));
}

TEST_F(ShiftsTest, PrepaidWithoutSettledCountsAsCash)
{
    signIn();
    goOffline();
    await(controller->openShift({}));
    LocalDoc doc;
    doc.localNumber = QStringLiteral("PP-1");
    doc.kind = QStringLiteral("prepaid");
    doc.shiftLocalId = controller->shift()->localId;
    doc.createdAt = controller->stamp().iso;
    // The document has a payable amount but no "settled" entry to say how it was paid. The whole
    // 100.00 is then taken as cash, so it has to appear in the expected drawer.
    doc.json = Json{{"prepaidKind", "gift_card_sale"}, {"payable", "100.00"}};
    // Written straight to the store with nothing put in the outbox here, so the figure must come
    // from the stored document.
    store->putDoc(doc);
    const ShiftFigures f = controller->localFigures(*controller->shift());
    EXPECT_EQ(f.giftCards.count, 1);
    EXPECT_EQ(f.expectedCash, Dec::of("100"));
}

TEST_F(ShiftsTest, XFiguresFromTheBackOfficeOnlyWhenNothingWaits)
{
    signIn();
    await(controller->openShift(notes({{QStringLiteral("10"), 3}})));
    await(controller->settle());
    // The open has been answered and the shift has its server id, which sets the stage for figures
    // from the back office.
    ASSERT_TRUE(controller->shift()->serverId);

    XFigures x = await(controller->xFigures());
    EXPECT_TRUE(x.server);
    EXPECT_EQ(x.figures.openingFloat, Dec::of("30"));

    goOffline();
    DrawerOpOptions cashIn{.amount = Dec::of("5"), .reasonId = QStringLiteral("r")};
    await(controller->drawerOp(QStringLiteral("cash_in"), cashIn));
    // Marks this one item to get no answer, so it stays pending although the till is connected
    // again. It must be marked before online() and tick(), or the item would be applied and
    // nothing would wait.
    office.state().sync.unanswered.insert(outboxOf(QStringLiteral("drawer_op"))[0].idem);
    online();
    await(controller->tick());
    await(controller->settle());
    ASSERT_EQ(controller->outboxCount(OutboxStatus::pending), 1);
    // The request count is taken now so that the last line can show the back office was not even
    // asked, rather than asked and its answer dropped.
    const int asked = office.state().tillOps.xRequests;
    x = await(controller->xFigures());
    EXPECT_FALSE(x.server);
    // The waiting 5 is in the till's own figures, whereas a back office that has not answered the
    // item might leave it out.
    EXPECT_EQ(x.figures.cashIn, Dec::of("5"));
    EXPECT_EQ(office.state().tillOps.xRequests, asked);
}

// The back office reckons a shift from the payloads as the till sends them:
// a sale's tendered "payments" (the change comes off the cash) and
// "expectedPayable", a refund's "refund" tenders; neither carries its VAT.
TEST_F(ShiftsTest, BackOfficeFiguresCountTheSalesAsSent)
{
    signIn();
    await(controller->openShift(notes({{QStringLiteral("100"), 2}})));
    await(controller->settle());
    const QString shift = controller->shift()->localId;
    // Queues a payload by hand, in the form it is sent, and stores no local document. The payload
    // is taken by value because the lambda adds the shift id to it and then moves it into the
    // item.
    const auto push = [&](const QString& kind, Json payload) {
        NewOutboxItem item;
        item.idem = uuidV4();
        item.kind = kind;
        item.occurredAt = controller->stamp().iso;
        payload["shiftLocalId"] = utf8(shift);
        item.payload = std::move(payload);
        item.userId = controller->session()->userId;
        store->enqueue(item);
    };
    // The tenders come to 10 + 50 = 60 against 37.80 payable, so the change is 22.20. The card
    // amount stays whole and the cash kept is 27.80.
    push(QStringLiteral("sale"), Json{{"localNumber", "T01-000001"},
                                      {"payments", Json::array({Json{{"method", "mada"}, {"amount", "10.00"}},
                                                                Json{{"method", "cash"}, {"amount", "50.00"}}})},
                                      {"expectedPayable", "37.80"}});
    push(QStringLiteral("refund"), Json{{"localNumber", "T01-R00001"},
                                        {"refund", Json::array({Json{{"method", "cash"}, {"amount", "11.50"}}})},
                                        {"expectedPayable", "11.50"}});
    // The items went into the store behind the controller's back, so it is told of the write here
    // before the tick.
    controller->afterWrite();
    await(controller->tick());
    await(controller->settle());
    // With anything still pending, xFigures() would answer from the till and the test would not
    // reach the back office's reckoning.
    ASSERT_EQ(controller->outboxCount(OutboxStatus::pending), 0);

    const XFigures x = await(controller->xFigures());
    ASSERT_TRUE(x.server);
    EXPECT_EQ(x.figures.salesCount, 1);
    EXPECT_EQ(x.figures.salesTotal, Dec::of("37.80"));
    // VAT is taken out of the gross amount at 15 parts in 115: 37.80 x 15 / 115 = 4.93, and for
    // the refund 11.50 x 15 / 115 = 1.50.
    EXPECT_EQ(x.figures.salesVat, Dec::of("4.93"));
    EXPECT_EQ(x.figures.refundsTotal, Dec::of("11.50"));
    EXPECT_EQ(x.figures.refundsVat, Dec::of("1.50"));
    // 200 float + 27.80 cash kept of the sale (50 less 22.20 change) - 11.50
    EXPECT_EQ(x.figures.expectedCash, Dec::of("216.30"));
}

TEST_F(ShiftsTest, SignInTakesOverTheShiftTheBackOfficeHoldsOpen)
{
    // The open shift must be in place before signIn(), since signing in is what picks it up.
    office.state().tillOps.openShifts = Json::array(
        {{{"id", "srv-7"}, {"userId", "u-cashier"}, {"openedAt", "2026-01-01T08:00:00+03:00"}, {"openingCount", {{"100", 2.7}}}, {"number", "SH-7"}}});
    signIn();
    ASSERT_TRUE(controller->shift());
    const LocalShift shift = *controller->shift();
    // A shift taken over has no local id of its own, so the server's id serves as both.
    EXPECT_EQ(shift.localId, QStringLiteral("srv-7"));
    EXPECT_EQ(shift.serverId, QStringLiteral("srv-7"));
    // The name follows the shift's userId, not the member who has just signed in.
    EXPECT_EQ(shift.userName, QStringLiteral("أحمد الزهراني"));
    // A fractional count is cut down, not rounded: 2.7 notes become 2, where rounding would give
    // 3.
    EXPECT_EQ(shift.openingCount, notes({{QStringLiteral("100"), 2}}));
    // The record from the back office has no float, and none is worked out from the count: it
    // stays 0.00 although two notes of 100 are listed.
    EXPECT_EQ(shift.openingFloat, QStringLiteral("0.00"));
    EXPECT_EQ(shift.number, QStringLiteral("SH-7"));
    EXPECT_EQ(store->shift(QStringLiteral("srv-7")), shift);
}

TEST_F(ShiftsTest, EmptyServerListRecoversNothing)
{
    signIn();
    EXPECT_FALSE(controller->shift().has_value());
}

} // namespace
