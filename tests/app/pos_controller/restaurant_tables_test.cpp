/*
 * Runs the restaurant side of the till against a fake back office and checks how tables and their
 * orders are looked up, given a state, read, moved, merged and marked as billed. SetUp pairs the
 * till, signs in and starts it on a two-floor layout. Tests then make orders with local(), which
 * stay on the till, or sent(), which pushes them through the queue and yields a back office id;
 * much of the behaviour turns on whether that id exists. office.state() holds the server's side,
 * and scripted replies produce the failures.
 */
#include "restaurant_fixture.h"

namespace pos::test {
namespace {

// A table row for tableState() and orderOnTable(), which take the row itself and not an id, so
// tables missing from the layout work too. A null currentOrderId leaves the field unset: the row
// names no order.
DiningTable diningTable(const char* id, const char* status = "free", const char* currentOrderId = nullptr)
{
    DiningTable t;
    t.id = QString::fromLatin1(id);
    t.name = t.id;
    t.status = QString::fromLatin1(status);
    if (currentOrderId)
        t.currentOrderId = QString::fromLatin1(currentOrderId);
    return t;
}

class RestaurantTablesTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        pairDemo();
        signIn();
        // The layout has to be in the fake before rest->start(), because the lookups afterwards go
        // through rest. Floors are listed against their sort order and t2 before t1, so a lookup
        // cannot lean on position.
        office.state().restaurant.setup = Json::parse(R"({"floors": [
          {"id": "f2", "nameAr": "السطح", "sort": 2, "tables": [{"id": "t9", "name": "S9"}]},
          {"id": "f1", "nameAr": "الصالة", "sort": 1, "tables": [{"id": "t2", "name": "2"}, {"id": "t1", "name": "1"}]}
        ]})");
        await(rest->start());
    }
    // An order on a table, not sent yet.
    RestOrder local(const char* localId, const char* tableId, const char* status = "open")
    {
        // The order gets one line of product p1, keyed after the order: order A has line A-1.
        // Tests rely on these keys when they queue operations and compare merged lines.
        RestOrder o = order(QString::fromLatin1(localId), {item(QString::fromLatin1(localId) + QStringLiteral("-1"),
                                                                 QStringLiteral("p1"))});
        o.type = OrderType::dineIn;
        // With a null table the order stays off every table. The state test uses this for a paid
        // order that a row can reach by its back office id alone.
        if (tableId)
            o.tableId = QString::fromLatin1(tableId);
        o.status = QString::fromLatin1(status);
        rest->put(o);
        // The caller holds a copy; a change to it counts only after another rest->put().
        return o;
    }
    // An order on a table that the back office has.
    QString sent(const char* localId, const char* tableId)
    {
        local(localId, tableId);
        // put() queues nothing by itself, so the create is queued by hand, naming the key of the
        // one line that local() made.
        rest->op(QStringLiteral("create"), QString::fromLatin1(localId),
                 Json{{"keys", Json::array({std::string(localId) + "-1"})}});
        await(rest->flush());
        // An empty queue shows that the create went through. Otherwise the id returned below would
        // be an empty string and callers would build paths from it.
        EXPECT_TRUE(rest->queue().empty());
        return rest->byLocal(QString::fromLatin1(localId))->id.value_or(QString());
    }
    // A reference into the fake's state: assigning through it changes the server's copy, while the
    // till keeps its own until it reads the order again.
    Json& serverOrder(const QString& id) { return office.state().restaurant.orders[id]; }
    QStringList keysOf(const char* localId)
    {
        QStringList out;
        // The order must exist, since the result is dereferenced unchecked. The local copy keeps
        // the items alive for the whole loop.
        const RestOrder o = *rest->byLocal(QString::fromLatin1(localId));
        for (const RestItem& i : o.items)
            out.append(i.key);
        return out;
    }
};

TEST_F(RestaurantTablesTest, TablesAreFoundByIdAcrossFloors)
{
    EXPECT_EQ(rest->table(QStringLiteral("t9"))->name, u"S9");
    EXPECT_FALSE(rest->table(QStringLiteral("t7")));
    EXPECT_EQ(rest->tableName(QStringLiteral("t1")).value_or(QString()), u"1");
    EXPECT_FALSE(rest->tableName(std::nullopt));
    EXPECT_FALSE(rest->tableName(QStringLiteral("t7")));
    // The first active order on the table, in the order they were made.
    local("Paid", "t1", "paid");
    local("A", "t1");
    local("B", "t1");
    // Paid was put on t1 first but is skipped as finished; of the two open orders the earlier one
    // wins.
    EXPECT_EQ(rest->orderForTable(QStringLiteral("t1"))->localId, u"A");
    EXPECT_FALSE(rest->orderForTable(QStringLiteral("t2")));
}

// The state combines the row's status with the orders known here, and each row below isolates one
// rule of precedence between the two.
TEST_F(RestaurantTablesTest, TheStateOfATable)
{
    RestOrder printed = local("Printed", "t-printed", "fired");
    // The flag alone makes the difference: this order stays fired like the next one, yet its table
    // shows billed and the other occupied.
    printed.billPrinted = true;
    rest->put(printed);
    local("Fired", "t-fired", "fired");
    local("Billed", "t-billed", "billed");
    local("OnBill", "t-bill");
    local("OnCleaning", "t-busy-cleaning");
    // This order and the next get back office ids but do not sit on the tables whose rows name
    // them, so currentOrderId is the only link.
    RestOrder paid = local("Paid", nullptr, "paid");
    paid.id = QStringLiteral("o-paid");
    rest->put(paid);
    RestOrder open = local("Open", "t-elsewhere");
    open.id = QStringLiteral("o-open");
    rest->put(open);

    struct Case {
        DiningTable table;
        const char* state;
    };
    // Best read in pairs. Status bill gives billed with an open order (t-bill) but free without
    // one (t-empty-bill); cleaning gives occupied with an order and paid without. An id the till
    // does not know, o-unknown, is believed and gives occupied, while o-paid is known to be
    // finished, so the row falls back to its own status, free or reserved.
    const Case cases[] = {
        {diningTable("t-printed"), "billed"},
        {diningTable("t-fired"), "occupied"},
        {diningTable("t-billed"), "billed"},
        {diningTable("t-bill", "bill"), "billed"},
        {diningTable("t-busy-cleaning", "cleaning"), "occupied"},
        {diningTable("t-cleaning", "cleaning"), "paid"},
        {diningTable("t-paid-open", "paid_open", "o-x"), "paid"},
        {diningTable("t-server", "free", "o-unknown"), "occupied"},
        {diningTable("t-server-open", "free", "o-open"), "occupied"},
        {diningTable("t-stale", "free", "o-paid"), "free"},
        {diningTable("t-stale-reserved", "reserved", "o-paid"), "reserved"},
        {diningTable("t-reserved", "reserved"), "reserved"},
        {diningTable("t-empty-bill", "bill"), "free"},
        {diningTable("t-free"), "free"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rest->tableState(c.table), QLatin1String(c.state)) << qPrintable(c.table.id);
}

TEST_F(RestaurantTablesTest, TheOrderOnATableIsReadFromTheBackOfficeWhenNotHere)
{
    // Known here: loaded, so the server's news arrive.
    const QString mine = sent("Mine", "t1");
    serverOrder(mine)["status"] = "served";
    // The row names no order, so it is found by its table and then read again; without that read
    // the status would still be open.
    EXPECT_EQ(await(rest->orderOnTable(diningTable("t1")))->status, u"served");

    // Another till's order, with and without its local id.
    auto& r = office.state().restaurant;
    // These orders go straight into the fake, so the till has not seen them before. o-bare also
    // lacks items, which must not stop it from being read.
    r.orders.insert(QStringLiteral("o-theirs"), Json{{"id", "o-theirs"}, {"localId", "their-L"}, {"status", "fired"},
                                                     {"tableId", "t2"}, {"items", Json::array()}});
    r.orders.insert(QStringLiteral("o-bare"), Json{{"id", "o-bare"}, {"status", "open"}, {"tableId", "t9"}});
    r.orders.insert(QStringLiteral("o-done"), Json{{"id", "o-done"}, {"localId", "done-L"}, {"status", "paid"}});
    const std::optional<RestOrder> theirs = await(rest->orderOnTable(diningTable("t2", "free", "o-theirs")));
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->localId, u"their-L");
    // Reading the order also stores it here, under the local id the server gave.
    EXPECT_TRUE(rest->byLocal(QStringLiteral("their-L")));
    const std::optional<RestOrder> bare = await(rest->orderOnTable(diningTable("t9", "free", "o-bare")));
    ASSERT_TRUE(bare);
    // Without a local id from the server the till makes its own, 36 characters long like a
    // hyphenated UUID, and the order can be found by it.
    EXPECT_EQ(bare->localId.size(), 36);
    EXPECT_EQ(rest->byLocal(bare->localId)->id.value_or(QString()), u"o-bare");
    // Not active, or not there: none, nothing stored.
    EXPECT_FALSE(await(rest->orderOnTable(diningTable("t5", "free", "o-done"))));
    EXPECT_FALSE(rest->byLocal(QStringLiteral("done-L")));
    EXPECT_FALSE(await(rest->orderOnTable(diningTable("t5", "free", "o-404"))));
    // Neither the row nor the till has an order for t5, so the answer is none.
    EXPECT_FALSE(await(rest->orderOnTable(diningTable("t5"))));

    // Unreachable: none, and the till is offline; offline nothing is asked.
    office.script(QStringLiteral("/v1/orders/o-theirs"), FakeReply::dropped());
    // The reads above stored o-theirs here, and o-bare too, yet neither is handed back when the
    // back office cannot be asked: the caller gets none, not a stale copy.
    EXPECT_FALSE(await(rest->orderOnTable(diningTable("t5", "free", "o-theirs"))));
    EXPECT_FALSE(controller->online());
    office.clearRequests();
    EXPECT_FALSE(await(rest->orderOnTable(diningTable("t5", "free", "o-bare"))));
    EXPECT_TRUE(office.requests().isEmpty());
}

TEST_F(RestaurantTablesTest, MovingAnOrder)
{
    local("A", "t1");
    local("B", "t2");
    // t1 is the table A already sits on. Moving an order to its own table is refused just like
    // moving it to B's.
    for (const char* target : {"t1", "t2"})
        EXPECT_EQ(refusal(rest->moveTable(QStringLiteral("A"), QString::fromLatin1(target))).code(), u"table.occupied")
            << target;

    // Never sent: moved here only.
    await(rest->moveTable(QStringLiteral("A"), QStringLiteral("t9")));
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->tableId.value_or(QString()), u"t9");
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(rows::textAt(stored("rest.orders")->at(0), "tableId"), u"t9");

    // Its create queued but not through yet: the move is queued behind it.
    office.scriptOnce(QStringLiteral("/v1/orders"), FakeReply::error(503, QStringLiteral("server.busy")));
    // The 503 keeps the create in the queue, so B has no back office id yet and its move can only
    // follow the create. The error is scripted for one call, which lets the later flush deliver
    // both. t1 is free by now because A went to t9.
    rest->op(QStringLiteral("create"), QStringLiteral("B"), Json{{"keys", keys({"B-1"})}});
    await(rest->moveTable(QStringLiteral("B"), QStringLiteral("t1")));
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("create B"), QStringLiteral("move B")}));
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    const QString b = *rest->byLocal(QStringLiteral("B"))->id;
    EXPECT_EQ(rows::textAt(serverOrder(b), "tableId"), u"t1");

    // Known to the back office: moved there at once.
    await(rest->moveTable(QStringLiteral("B"), QStringLiteral("t2")));
    // t2 became free with B's previous move. No flush is needed here: the queue is empty and the
    // server already has the new table.
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(rows::textAt(serverOrder(b), "tableId"), u"t2");
    EXPECT_EQ(rest->tableState(diningTable("t2")), u"occupied");

    // An unknown local id is not treated as a refusal; the move simply ends.
    await(rest->moveTable(QStringLiteral("nope"), QStringLiteral("t1")));
    controller->lock();
    // The session is checked before anything changes, so B is still on t2 afterwards.
    EXPECT_EQ(refusal(rest->moveTable(QStringLiteral("B"), QStringLiteral("t1"))).code(), u"auth.session_expired");
    EXPECT_EQ(rest->byLocal(QStringLiteral("B"))->tableId.value_or(QString()), u"t2");
}

TEST_F(RestaurantTablesTest, MergingFoldsTheSecondOrderIntoTheFirst)
{
    const QString a = sent("A", "t1");
    const QString b = sent("B", "t2");
    // B's later line waits in the outbox; the merge sends it first.
    RestOrder bLocal = *rest->byLocal(QStringLiteral("B"));
    RestItem more = item(QStringLiteral("B-2"), QStringLiteral("p2"));
    bLocal.items.push_back(more);
    rest->put(bLocal);
    rest->op(QStringLiteral("add"), QStringLiteral("B"), Json{{"keys", keys({"B-2"})}});

    await(rest->merge(QStringLiteral("A"), QStringLiteral("B")));
    // B's lines follow A's in their own order. B-2 can be among them because its queued add was
    // delivered before the merge.
    EXPECT_EQ(keysOf("A"), (QStringList{QStringLiteral("A-1"), QStringLiteral("B-1"), QStringLiteral("B-2")}));
    const RestOrder merged = *rest->byLocal(QStringLiteral("A"));
    // After the merge each line must carry a back office id, including those that came from B.
    for (const RestItem& i : merged.items)
        EXPECT_TRUE(i.id) << qPrintable(i.key);
    // The folded order can still be looked up here, cancelled and without lines, but the stored
    // rows checked below hold A alone.
    const RestOrder folded = *rest->byLocal(QStringLiteral("B"));
    EXPECT_EQ(folded.status, u"cancelled");
    EXPECT_TRUE(folded.items.empty());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("merge")), QStringList{QStringLiteral("merge %1 %2").arg(a, b)});
    QStringList storedIds;
    const Json kept = *stored("rest.orders");
    for (const Json& o : kept)
        storedIds.append(rows::textAt(o, "localId"));
    EXPECT_EQ(storedIds, QStringList{QStringLiteral("A")});
}

// The steps share the orders A and B and build on each other, so each refusal has to leave both
// intact for the next step to mean anything.
TEST_F(RestaurantTablesTest, AMergeIsRefusedWithoutChangingEitherOrder)
{
    sent("A", "t1");
    const QString b = sent("B", "t2");
    local("Never", "t9");

    struct Case {
        const char* what;
        const char* first;
        const char* other;
        const char* code;
    };
    // Never exists on the till but has no back office id, so it is a matter of being online and
    // not an invalid merge like the two rows above it.
    const Case invalid[] = {
        {"the same order", "A", "A", "order.merge_invalid"},
        {"a missing order", "A", "gone", "order.merge_invalid"},
        {"an order never sent", "A", "Never", "pos.online_required"},
    };
    for (const Case& c : invalid)
        EXPECT_EQ(refusal(rest->merge(QString::fromLatin1(c.first), QString::fromLatin1(c.other))).code(),
                  QLatin1String(c.code))
            << c.what;

    // A line not sent yet (no operation for it) is never merged away.
    RestOrder bLocal = *rest->byLocal(QStringLiteral("B"));
    bLocal.items.push_back(item(QStringLiteral("B-new"), QStringLiteral("p2")));
    rest->put(bLocal);
    EXPECT_EQ(refusal(rest->merge(QStringLiteral("A"), QStringLiteral("B"))).code(), u"pos.online_required");
    EXPECT_EQ(keysOf("B"), (QStringList{QStringLiteral("B-1"), QStringLiteral("B-new")}));

    // A queued line that stays pending, then one the back office refuses.
    rest->op(QStringLiteral("add"), QStringLiteral("B"), Json{{"keys", keys({"B-new"})}});
    const QString items = QStringLiteral("/v1/orders/") + b + QStringLiteral("/items");
    // A 503 leaves the add waiting, so the merge stops with pos.online_required. A 422 is a final
    // answer, so its own code and message reach the caller instead.
    office.script(items, FakeReply::error(503, QStringLiteral("server.busy")));
    EXPECT_EQ(refusal(rest->merge(QStringLiteral("A"), QStringLiteral("B"))).code(), u"pos.online_required");
    office.script(items, FakeReply::error(422, QStringLiteral("order.item_invalid"), QStringLiteral("صنف غير صالح."),
                                          QStringLiteral("Invalid item.")));
    const PosError refused = refusal(rest->merge(QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_EQ(refused.code(), u"order.item_invalid");
    EXPECT_EQ(refused.messageEn(), u"Invalid item.");
    // The refused add is still at the head of the queue and would stop the next merge as well.
    // Dropping it, and then taking B-new off the order, leaves B with B-1 alone, so that the merge
    // gets as far as the back office.
    rest->dropOp(rest->queue().at(0).id);

    // The back office refuses the merge itself.
    RestOrder bSent = *rest->byLocal(QStringLiteral("B"));
    bSent.items.pop_back();
    rest->put(bSent);
    office.scriptOnce(QStringLiteral("/v1/pos/restaurant/orders/") + rest->byLocal(QStringLiteral("A"))->id.value_or(QString())
                          + QStringLiteral("/merge"),
                      FakeReply::error(409, QStringLiteral("order.closed")));
    EXPECT_EQ(refusal(rest->merge(QStringLiteral("A"), QStringLiteral("B"))).code(), u"order.closed");
    // The lines are folded here only once the back office agrees: after its refusal B is still
    // open and A has just its own line.
    EXPECT_EQ(rest->byLocal(QStringLiteral("B"))->status, u"open");
    EXPECT_EQ(keysOf("A"), QStringList{QStringLiteral("A-1")});

    // Offline, or nobody signed in.
    office.script(QStringLiteral("/v1/pos/restaurant/orders/") + rest->byLocal(QStringLiteral("A"))->id.value_or(QString())
                      + QStringLiteral("/merge"),
                  FakeReply::dropped());
    // This attempt discovers the lost connection and takes the till offline; the second one starts
    // offline. Both give the same code.
    EXPECT_EQ(refusal(rest->merge(QStringLiteral("A"), QStringLiteral("B"))).code(), u"pos.online_required");
    EXPECT_FALSE(controller->online());
    EXPECT_EQ(refusal(rest->merge(QStringLiteral("A"), QStringLiteral("B"))).code(), u"pos.online_required");
    controller->lock();
    // The till is still offline, so this code shows that the missing session is reported ahead of
    // the missing connection.
    EXPECT_EQ(refusal(rest->merge(QStringLiteral("A"), QStringLiteral("B"))).code(), u"auth.session_expired");
    EXPECT_EQ(rest->byLocal(QStringLiteral("B"))->status, u"open");
    EXPECT_TRUE(office.state().restaurant.log.filter(QStringLiteral("merge")).isEmpty());
}

TEST_F(RestaurantTablesTest, ThePrintedBillMarksTheTableAndTellsTheBackOffice)
{
    const QString a = sent("A", "t1");
    // Both copies are set to fired by hand, so the till and the server agree before the bill is
    // printed.
    serverOrder(a)["status"] = "fired";
    RestOrder fired = *rest->byLocal(QStringLiteral("A"));
    fired.status = QStringLiteral("fired");
    rest->put(fired);
    // The call is not awaited: flag and table state change at once, and settle() then waits for
    // the message to the back office.
    rest->markBillPrinted(QStringLiteral("A"));
    EXPECT_TRUE(rest->byLocal(QStringLiteral("A"))->billPrinted);
    EXPECT_EQ(rest->tableState(diningTable("t1")), u"billed");
    await(controller->settle());
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("bill")), QStringList{QStringLiteral("bill ") + a});

    // Never sent: marked here only. A refusal is not reported; a lost
    // connection only takes the till offline.
    local("Local", "t2");
    // Without this the calls made for A would still be listed and the check for no requests would
    // fail.
    office.clearRequests();
    rest->markBillPrinted(QStringLiteral("Local"));
    await(controller->settle());
    EXPECT_TRUE(office.requests().isEmpty());
    EXPECT_TRUE(rest->byLocal(QStringLiteral("Local"))->billPrinted);

    const QString bill = QStringLiteral("/v1/orders/") + a + QStringLiteral("/bill");
    office.scriptOnce(bill, FakeReply::error(409, QStringLiteral("order.closed")));
    // A is marked already, but marking it again sends the call again, which is how both failures
    // are provoked.
    rest->markBillPrinted(QStringLiteral("A"));
    await(controller->settle());
    EXPECT_TRUE(controller->online());
    EXPECT_TRUE(reports.isEmpty());
    office.script(bill, FakeReply::dropped());
    rest->markBillPrinted(QStringLiteral("A"));
    await(controller->settle());
    EXPECT_FALSE(controller->online());
    // An unknown id is ignored and does not create an order.
    rest->markBillPrinted(QStringLiteral("nope"));
    EXPECT_FALSE(rest->byLocal(QStringLiteral("nope")));
}

} // namespace
} // namespace pos::test
