/*
 * Checks how the till keeps restaurant orders, sends them to a scripted back office and recovers
 * after a restart or a failed request. The usual path is to pair, sign in and start, put an order
 * into local memory and the store, queue an operation that names its items by key, and flush the
 * queue. The answers then give local items their server ids or leave the operation queued. The
 * tests share the fixture's store, back office and controllers, so what is written to the store
 * counts only if a start follows that really reads it. A second fixture begins with an order the
 * back office has already accepted and covers the queue itself.
 */
#include "restaurant_fixture.h"

namespace pos::test {
namespace {

using RestaurantControllerTest = RestaurantFixture;

TEST_F(RestaurantControllerTest, StartOnAnUnpairedTillDoesNothing)
{
    // The stored mode differs from the default "auto", so the check below would fail if start read
    // the preferences on an unpaired till.
    store->setKv(QStringLiteral("rest.prefs"), QStringLiteral(R"({"cashierMode":"on"})"));
    await(rest->start());
    EXPECT_FALSE(rest->loaded());
    EXPECT_EQ(rest->cashierMode(), u"auto");
    EXPECT_EQ(restNotifications, 0);
}

TEST_F(RestaurantControllerTest, OrdersAndQueueSurviveARestartAndStopKeepsOnlyThePrefs)
{
    pairDemo();
    signIn();
    await(rest->start());
    rest->setCashierMode(QStringLiteral("on"));
    rest->put(order(QStringLiteral("L1"), {item(QStringLiteral("k1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), QStringLiteral("L1"), Json{{"keys", keys({"k1"})}, {"fire", false}});
    // A start works through the queue as well as reading it. The 503 keeps the create queued, so
    // the check after the restart still finds "create L1".
    office.script(QStringLiteral("/v1/orders"), FakeReply::error(503, QStringLiteral("server.busy")));

    restart();
    store->setKv(QStringLiteral("rest.tickets"), QStringLiteral(R"([{"key":"t1","n":1}])"));
    await(rest->start());
    ASSERT_TRUE(rest->byLocal(QStringLiteral("L1")));
    EXPECT_EQ(rest->byLocal(QStringLiteral("L1"))->items.at(0).key, u"k1");
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("create L1")});
    EXPECT_EQ(rest->cashierMode(), u"on");
    EXPECT_TRUE(rest->cashierRestaurant());
    EXPECT_EQ(rest->tickets().size(), 1u);

    // A second start does not read the store again.
    store->setKv(QStringLiteral("rest.orders"), QStringLiteral("[]"));
    // The stored list is now empty, so reading it again would drop L1 from memory. Orders in
    // memory win over the store once the controller is loaded.
    await(rest->start());
    EXPECT_TRUE(rest->byLocal(QStringLiteral("L1")));

    // Stopping empties memory and removes the stored orders, queue and tickets, but the
    // preferences stay. It also ends the loaded state, so the start further down reads the store
    // again and finds the mode "on".
    await(rest->stop());
    EXPECT_FALSE(rest->byLocal(QStringLiteral("L1")));
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_TRUE(rest->tickets().empty());
    for (const char* key : {"rest.orders", "rest.queue", "rest.tickets", "rest.setup"})
        EXPECT_FALSE(anyStored(key)) << key;
    EXPECT_EQ(rows::textAt(*stored("rest.prefs"), "cashierMode"), u"on");
    await(rest->start());
    EXPECT_TRUE(rest->loaded());
    EXPECT_EQ(rest->cashierMode(), u"on");
}

// Preferences fall back field by field and not as a whole. In the second case "no" is not a
// boolean, so sound stays true, while "main" from the same object is accepted. Text that is not
// JSON leaves both defaults, true and "off".
TEST_F(RestaurantControllerTest, PrefsReadLeniently)
{
    pairDemo();
    struct Case {
        const char* stored;
        bool sound;
        const char* role;
    };
    const Case cases[] = {
        {R"({"sound":null})", true, "off"},
        {R"({"sound":"no","lanRole":"main"})", true, "main"},
        {R"({"sound":false,"lanRole":7})", false, "off"},
        {"not json", true, "off"},
    };
    for (const Case& c : cases) {
        store->setKv(QStringLiteral("rest.prefs"), QString::fromUtf8(c.stored));
        // The order is write, remake, start: a start on a loaded controller does not read the
        // store again, and the later cases would see the values of the first.
        remake();
        await(rest->start());
        EXPECT_EQ(rest->sound(), c.sound) << c.stored;
        EXPECT_EQ(rest->lanRole(), QLatin1String(c.role)) << c.stored;
    }
}

TEST_F(RestaurantControllerTest, UnreadableStoredOrdersAreSkippedReportedAndKeptAside)
{
    pairDemo();
    // Just the first entry can be read: L2 has a number where its items belong, and 3 is not an
    // object. The bad entries must not take L1 down with them.
    const QString raw = QStringLiteral(R"([{"localId":"L1","items":[]},{"localId":"L2","items":7},3])");
    store->setKv(QStringLiteral("rest.orders"), raw);
    store->setKv(QStringLiteral("rest.queue"), QStringLiteral("{oops"));
    await(rest->start());
    EXPECT_TRUE(rest->byLocal(QStringLiteral("L1")));
    EXPECT_FALSE(rest->byLocal(QStringLiteral("L2")));
    // There are two bad order entries and one broken queue, yet two reports, which fits one report
    // for each stored value and not one for each entry.
    EXPECT_EQ(reports.size(), 2);
    QStringList aside;
    for (const char* prefix : {"rest.orders.unreadable.", "rest.queue.unreadable."}) {
        // The key ends in the wall time at which the value was set aside. Rebuilding it here works
        // because the fixture's clock reads the same as it did during start.
        const QString key = QString::fromLatin1(prefix) + QString::number(clock.wallMs());
        ASSERT_TRUE(store->kv(key)) << prefix;
        aside.append(*store->kv(key));
    }
    // The text is kept exactly as it was stored, including the entry for L1 that could be read, so
    // nothing is lost when the main key is written again.
    EXPECT_EQ(aside, (QStringList{raw, QStringLiteral("{oops")}));
}

TEST_F(RestaurantControllerTest, FinalOrdersWithoutQueuedWorkAreNoLongerStored)
{
    pairDemo();
    signIn();
    await(rest->start());
    RestOrder paid = order(QStringLiteral("P"), {item(QStringLiteral("k"), QStringLiteral("p1"))});
    paid.status = QStringLiteral("paid");
    rest->put(paid);
    EXPECT_TRUE(rest->byLocal(QStringLiteral("P")));
    // The paid order is still in memory but left out of the stored list, so it would not come back
    // after a restart. A queued operation would have kept it there, since the operation needs the
    // order's items.
    EXPECT_TRUE(stored("rest.orders")->empty());

    // Nor is one forgotten while something is queued for it.
    rest->put(order(QStringLiteral("Q"), {item(QStringLiteral("k"), QStringLiteral("p1"))}));
    // The error makes sure the create cannot succeed and leave the queue, which would free Q
    // before the discard is tried.
    office.script(QStringLiteral("/v1/orders"), FakeReply::error(503, QStringLiteral("server.busy")));
    rest->op(QStringLiteral("create"), QStringLiteral("Q"), Json{{"keys", keys({"k"})}});
    // Discarding Q has no effect while an operation for it is queued. The same call on P, which
    // has none, removes it.
    rest->discard(QStringLiteral("Q"));
    EXPECT_TRUE(rest->byLocal(QStringLiteral("Q")));
    rest->discard(QStringLiteral("P"));
    EXPECT_FALSE(rest->byLocal(QStringLiteral("P")));
}

TEST_F(RestaurantControllerTest, PutShowsTheOrderOnTheCustomerDisplayAndClearsItWithoutLiveItems)
{
    pairDemo();
    await(rest->start());
    RestOrder o = order(QStringLiteral("L1"), {item(QStringLiteral("k1"), QStringLiteral("p1"))});
    rest->put(o);
    ASSERT_TRUE(controller->displayOrder());
    EXPECT_EQ(rows::textAt(*controller->displayOrder(), "total"), u"10.00");
    // Putting the same local id again replaces the order. Its one item is now void, so nothing
    // live is left to show and the display is cleared; an order with a zero total is not shown
    // instead.
    o.items[0].status = QStringLiteral("void");
    rest->put(o);
    EXPECT_FALSE(controller->displayOrder());
}

// The customer display shows what the total is made of: the lines, then the
// service charge and the delivery fee on rows of their own where the order
// has them. Without either the state is what it always was.
TEST_F(RestaurantControllerTest, TheCustomerDisplayShowsTheServiceChargeAndTheDeliveryFeeApart)
{
    pairDemo();
    await(rest->start());
    // A null pct or fee leaves that field of the order unset. A null serviceCharge or deliveryFee
    // means that no such row is expected.
    struct Case {
        const char* name;
        const char* pct;
        const char* fee;
        Json serviceCharge;
        Json deliveryFee;
        const char* total;
    };
    // Two items at 10.00 make 20.00, and 12.5 percent of that is 2.50, so the total is 22.50. With
    // both charges the percentage applies to the items alone: 10 percent of 20.00 is 2.00, plus
    // 5.50 gives 27.50. Had the fee been included, the charge would be 2.55. A charge set to zero
    // looks the same as one not set.
    const Case cases[] = {
        {"neither", nullptr, nullptr, nullptr, nullptr, "20.00"},
        {"service_charge", "12.5", nullptr, "2.50", nullptr, "22.50"},
        {"delivery_fee", nullptr, "7", nullptr, "7.00", "27.00"},
        {"both", "10", "5.5", "2.00", "5.50", "27.50"},
        {"nothing_charged", "0", "0", nullptr, nullptr, "20.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestOrder o = order(QStringLiteral("F-") + QString::fromLatin1(c.name),
                            {item(QStringLiteral("k1"), QStringLiteral("p1")), item(QStringLiteral("k2"), QStringLiteral("p1"))});
        if (c.pct)
            o.serviceChargePct = Dec::parse(QString::fromLatin1(c.pct));
        if (c.fee)
            o.deliveryFee = Dec::parse(QString::fromLatin1(c.fee));
        rest->put(o);
        ASSERT_TRUE(controller->displayOrder());
        const Json shown = controller->displayState();
        EXPECT_EQ(shown["total"], c.total);
        // A missing key is read as null to match the table. Indexing it directly is not an option,
        // because the state is const and the key may be absent.
        EXPECT_EQ(shown.contains("serviceCharge") ? shown["serviceCharge"] : Json(), c.serviceCharge);
        EXPECT_EQ(shown.contains("deliveryFee") ? shown["deliveryFee"] : Json(), c.deliveryFee);
        // What the guest reads adds up to the total.
        Dec sum;
        for (const Json& line : shown["lines"])
            sum += Dec::parse(qstr(line["total"].get<std::string>()));
        for (const char* part : {"serviceCharge", "deliveryFee"}) {
            if (shown.contains(part))
                sum += Dec::parse(qstr(shown[part].get<std::string>()));
        }
        // Totals are compared as text, so the sum needs the same two decimals: 27.5 has to read
        // "27.50".
        EXPECT_EQ(sum.toFixed(2).toStdString(), c.total);
    }
}

// Order is kept within one restaurant order and not across the whole queue. The refused create of
// A holds back A's add and fire, which need its server id, while the create of B behind them still
// goes out.
TEST_F(RestaurantControllerTest, ARefusedCreateKeepsItsPlaceAndHoldsItsOrderUntilRetried)
{
    pairDemo();
    signIn();
    await(rest->start());
    rest->put(order(QStringLiteral("A"), {item(QStringLiteral("a1"), QStringLiteral("p1"))}));
    rest->put(order(QStringLiteral("B"), {item(QStringLiteral("b1"), QStringLiteral("p2"))}));
    rest->op(QStringLiteral("create"), QStringLiteral("A"), Json{{"keys", keys({"a1"})}});
    RestOrder a = *rest->byLocal(QStringLiteral("A"));
    a.items.push_back(item(QStringLiteral("a2"), QStringLiteral("p3")));
    // The item goes onto the order before its add is queued, because the operation carries only
    // the key "a2" and the item is looked up on the order.
    rest->put(a);
    rest->op(QStringLiteral("add"), QStringLiteral("A"), Json{{"keys", keys({"a2"})}});
    rest->op(QStringLiteral("fire"), QStringLiteral("A"), Json::object());
    rest->op(QStringLiteral("create"), QStringLiteral("B"), Json{{"keys", keys({"b1"})}});

    // The refusal applies to one request, the create of A at the head of the queue. The create of
    // B uses the same path afterwards and gets the normal answer.
    office.scriptOnce(QStringLiteral("/v1/orders"), FakeReply::error(422, QStringLiteral("order.invalid")));
    await(rest->flush());
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("create A"), QStringLiteral("add A"), QStringLiteral("fire A")}));
    // Three operations remain: the refused create counts as failed, and the add and the fire
    // behind it as pending. The count used for unpairing includes both kinds.
    EXPECT_EQ(rest->pendingOps(), 2);
    ASSERT_EQ(rest->failedOps().size(), 1u);
    EXPECT_EQ(rest->failedOps()[0].kind, u"create");
    EXPECT_EQ(rest->failedOps()[0].attempts, 1);
    EXPECT_TRUE(rest->byLocal(QStringLiteral("B"))->id);
    // An operation needing the server copy of A meets the refusal.
    EXPECT_EQ(refusal(rest->ready({QStringLiteral("A")})).code(), u"order.invalid");

    // Unpairing would forget them.
    EXPECT_EQ(rest->queuedOps(), 3);

    // Retrying clears the way for the whole chain. The create, the add and the fire are all gone
    // when the call returns, with no separate flush.
    await(rest->retryOp(rest->failedOps()[0].id));
    EXPECT_TRUE(rest->queue().empty());
    const RestOrder sent = *rest->byLocal(QStringLiteral("A"));
    ASSERT_TRUE(sent.id);
    const Json& server = office.state().restaurant.orders[*sent.id];
    // Item a2 is already on the local order when the create is retried. Two items and not three
    // show that it went out once, with the create or with the add but not with both.
    ASSERT_EQ(server["items"].size(), 2u);
    for (const RestItem& i : sent.items)
        EXPECT_TRUE(i.id) << qPrintable(i.key);
    await(rest->ready({QStringLiteral("A")}));
}

// A lost answer leaves the till unsure whether its items arrived. The queued add therefore records
// that it was sent and which item ids the server had before, and a retry looks for its items among
// the ids that are new since then.
TEST_F(RestaurantControllerTest, ARetriedAddWhoseItemsArrivedClaimsThemWithoutSendingAgain)
{
    pairDemo();
    signIn();
    await(rest->start());
    rest->put(order(QStringLiteral("A"), {item(QStringLiteral("a1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), QStringLiteral("A"), Json{{"keys", keys({"a1"})}});
    await(rest->flush());
    RestOrder a = *rest->byLocal(QStringLiteral("A"));
    const QString id = *a.id;
    a.items.push_back(item(QStringLiteral("a2"), QStringLiteral("p2")));
    rest->put(a);
    const OrderOp add = rest->op(QStringLiteral("add"), QStringLiteral("A"), Json{{"keys", keys({"a2"})}});

    // The first try reached the back office, its answer was lost (a 503
    // after applying it); another device added an item of its own meanwhile.
    Json& server = office.state().restaurant.orders[id];
    // Taken before the two items below are added, so it holds only the id that existed when the
    // add was first sent.
    const QStringList known{rows::textAt(server["items"][0], "id")};
    server["items"].push_back(Json{{"id", "other-1"}, {"productId", "p9"}, {"qty", 1}, {"status", "new"}});
    // Both other-1 and mine-1 are new to the till, but only mine-1 has the product of a2, which is
    // p2. Taking the first new id would claim the other device's item.
    server["items"].push_back(Json{{"id", "mine-1"}, {"productId", "p2"}, {"qty", 1}, {"status", "new"}});
    Json stored = rest->queue()[0].toJson();
    // These two fields put the queued add into the state it has after a request whose answer never
    // came. Without them a retry would look like a first try.
    stored["sent"] = true;
    stored["knownItemIds"] = Json::array({utf8(known[0])});
    store->setKv(QStringLiteral("rest.queue"), qstr(Json::array({stored}).dump()));
    store->setKv(QStringLiteral("rest.orders"), qstr(Json::array({a.toJson()}).dump()));
    // The edited queue is only read by a controller that has not loaded yet. The start that
    // follows also settles the add, so no flush is called here.
    remake();
    await(rest->start());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(server["items"].size(), 3u); // nothing sent again
    const RestOrder after = *rest->byLocal(QStringLiteral("A"));
    const auto mine = std::find_if(after.items.begin(), after.items.end(),
                                   [](const RestItem& i) { return i.key == u"a2"; });
    ASSERT_NE(mine, after.items.end());
    EXPECT_EQ(mine->id.value_or(QString()), u"mine-1");
    Q_UNUSED(add);
}

TEST_F(RestaurantControllerTest, UnpairingRefusesWhileRestaurantOperationsAreQueued)
{
    pairDemo();
    ASSERT_NE(controller->restaurant(), nullptr);
    // The count is set by hand, so only the rule in unpair is tested. It has to refuse before it
    // stops the restaurant side, since stopping would already have removed the queue it means to
    // protect.
    restaurant->queued = 2;
    EXPECT_EQ(refusal(controller->unpair()).code(), u"pos.unpair_pending");
    EXPECT_EQ(restaurant->stops, 0);
    restaurant->queued = 0;
    await(controller->unpair());
    EXPECT_EQ(restaurant->stops, 1);
}

TEST_F(RestaurantControllerTest, StopDuringACreateInFlightDoesNotBringTheOrderBack)
{
    pairDemo();
    signIn();
    await(rest->start());
    rest->put(order(QStringLiteral("A"), {item(QStringLiteral("a1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), QStringLiteral("A"), Json{{"keys", keys({"a1"})}});
    // The task runs at once up to its first wait, so the create is under way when stop is called.
    QCoro::Task<void> flushing = rest->flush();
    await(rest->stop());
    // The late answer is handled in here. It must be awaited before the checks, because that is
    // the moment when A could be put back into memory or saved again.
    await(std::move(flushing));
    EXPECT_FALSE(rest->byLocal(QStringLiteral("A")));
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_FALSE(anyStored("rest.orders"));
    EXPECT_FALSE(anyStored("rest.queue"));
}

TEST_F(RestaurantControllerTest, EachOperationGoesWithTheTokenOfTheUserWhoQueuedIt)
{
    pairDemo();
    signIn();
    // Kept now, because the session belongs to another user by the time the queue is sent.
    const QString cashierToken = controller->session()->token;
    await(rest->start());
    rest->put(order(QStringLiteral("A"), {item(QStringLiteral("a1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), QStringLiteral("A"), Json{{"keys", keys({"a1"})}});
    controller->lock();
    await(controller->pinLogin(member(QStringLiteral("u-super")), QStringLiteral("2222")));
    // With equal tokens the comparison at the end would prove nothing.
    ASSERT_NE(controller->session()->token, cashierToken);
    rest->put(order(QStringLiteral("B"), {item(QStringLiteral("b1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), QStringLiteral("B"), Json{{"keys", keys({"b1"})}});
    office.clearRequests();
    await(rest->flush());
    const QList<FakeRequest> creates = office.requestsTo(QStringLiteral("/v1/orders"));
    ASSERT_EQ(creates.size(), 2);
    // The first create still goes out under the user who queued it, though someone else is signed
    // in when the flush runs.
    EXPECT_EQ(creates[0].bearer(), cashierToken);
    EXPECT_EQ(creates[1].bearer(), controller->session()->token);
}

TEST_F(RestaurantControllerTest, LoadOrderTakesTheServerCopyAndKeepsUnsentItems)
{
    pairDemo();
    signIn();
    await(rest->start());
    rest->put(order(QStringLiteral("A"), {item(QStringLiteral("a1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), QStringLiteral("A"), Json{{"keys", keys({"a1"})}});
    await(rest->flush());
    const QString id = *rest->byLocal(QStringLiteral("A"))->id;
    // Changes the server copy behind the till's back, so the status "fired" can only come from
    // loading it.
    office.state().restaurant.orders[id]["status"] = "fired";
    RestOrder a = *rest->byLocal(QStringLiteral("A"));
    a.items.push_back(item(QStringLiteral("unsent"), QStringLiteral("p2")));
    rest->put(a);

    const std::optional<RestOrder> loaded = await(rest->loadOrder(QStringLiteral("A")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->status, u"fired");
    // The server knows one item. The one without an id is added after it, because replacing the
    // local order outright would lose what was not sent yet.
    ASSERT_EQ(loaded->items.size(), 2u);
    EXPECT_EQ(loaded->items[1].key, u"unsent");

    // Unreachable: the local copy, and the till goes offline.
    office.script(QStringLiteral("/v1/orders/") + id, FakeReply::dropped());
    // A dropped connection is not an error for the caller: it gets the local copy, which still has
    // the status from the previous load. An order unknown here gives an empty result.
    EXPECT_EQ(await(rest->loadOrder(QStringLiteral("A")))->status, u"fired");
    EXPECT_FALSE(controller->online());
    EXPECT_FALSE(await(rest->loadOrder(QStringLiteral("nope"))));
}

// An order A already on the back office, with one item k1.
class RestaurantOutboxTest : public RestaurantControllerTest {
protected:
    void SetUp() override
    {
        RestaurantControllerTest::SetUp();
        pairDemo();
        signIn();
        await(rest->start());
        rest->put(order(QStringLiteral("A"), {item(QStringLiteral("k1"), QStringLiteral("p1"))}));
        rest->op(QStringLiteral("create"), QStringLiteral("A"), Json{{"keys", keys({"k1"})}});
        await(rest->flush());
        ASSERT_TRUE(rest->queue().empty());
        serverId = *rest->byLocal(QStringLiteral("A"))->id;
        // Removes the requests made during setup, so the tests can count from zero.
        office.clearRequests();
    }
    // Adds local items and queues their "add".
    void addItems(const std::vector<RestItem>& items)
    {
        RestOrder a = *rest->byLocal(QStringLiteral("A"));
        Json ks = Json::array();
        for (const RestItem& i : items) {
            a.items.push_back(i);
            ks.push_back(utf8(i.key));
        }
        rest->put(a);
        // The whole batch becomes one operation, so its items share one request and one answer.
        rest->op(QStringLiteral("add"), QStringLiteral("A"), Json{{"keys", ks}});
    }
    // Empty both for an item without a server id and for a key not on the order. Order A has to
    // exist.
    std::optional<QString> idOf(const QString& key)
    {
        const RestOrder a = *rest->byLocal(QStringLiteral("A"));
        for (const RestItem& i : a.items) {
            if (i.key == key)
                return i.id;
        }
        return std::nullopt;
    }
    QString path(const QString& tail) { return QStringLiteral("/v1/orders/") + serverId + tail; }
    Json serverItem(const char* id, const char* product, const char* status)
    {
        return Json{{"id", id}, {"productId", product}, {"qty", 1}, {"status", status}};
    }
    // The id the back office gave to order A, known only after the create was flushed. The request
    // paths are built from it.
    QString serverId;
};

TEST_F(RestaurantOutboxTest, AnswersGiveSentItemsTheirIdsInOrder)
{
    // Two items sent together take the new ids in the answer's order.
    addItems({item(QStringLiteral("k2"), QStringLiteral("p2")), item(QStringLiteral("k3"), QStringLiteral("p3"))});
    await(rest->flush());
    const Json& server = office.state().restaurant.orders[serverId];
    // Index 0 is k1 from the setup, so the two new items sit at 1 and 2.
    EXPECT_EQ(idOf(QStringLiteral("k2")).value_or(QString()), rows::textAt(server["items"][1], "id"));
    EXPECT_EQ(idOf(QStringLiteral("k3")).value_or(QString()), rows::textAt(server["items"][2], "id"));

    // An answer with fewer new items leaves the rest without an id, and an
    // item held here stays held though the answer says "new".
    RestItem held = item(QStringLiteral("k4"), QStringLiteral("p4"));
    held.status = QStringLiteral("held");
    addItems({held, item(QStringLiteral("k5"), QStringLiteral("p5"))});
    // The answer repeats the three known items and adds just n-4, though two keys were sent. Ids
    // are given in the order of the keys: k4 takes n-4 and k5 stays without one.
    Json answer = server;
    answer["items"].push_back(serverItem("n-4", "p4", "new"));
    office.scriptOnce(path(QStringLiteral("/items")), FakeReply::json(answer));
    await(rest->flush());
    EXPECT_EQ(idOf(QStringLiteral("k4")).value_or(QString()), u"n-4");
    EXPECT_FALSE(idOf(QStringLiteral("k5")));
    const RestOrder a = *rest->byLocal(QStringLiteral("A"));
    const auto k4 = std::find_if(a.items.begin(), a.items.end(), [](const RestItem& i) { return i.key == u"k4"; });
    ASSERT_NE(k4, a.items.end());
    EXPECT_EQ(k4->status, u"held");
}

TEST_F(RestaurantOutboxTest, OperationsThatNeedNoRequestOrCountAsDone)
{
    // An "add" with nothing left to send, a "void" of an item never sent.
    rest->op(QStringLiteral("add"), QStringLiteral("A"), Json{{"keys", keys({"k1"})}});
    RestOrder a = *rest->byLocal(QStringLiteral("A"));
    a.items.push_back(item(QStringLiteral("local"), QStringLiteral("p2")));
    rest->put(a);
    // The item has no server id, so there is nothing to remove there and the operation is done
    // without a request.
    rest->op(QStringLiteral("void"), QStringLiteral("A"), Json{{"key", "local"}, {"reason", "x"}});
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_TRUE(office.requests().isEmpty());
    // Unsent items stay on the order.
    const RestOrder kept = *rest->byLocal(QStringLiteral("A"));
    EXPECT_TRUE(std::any_of(kept.items.begin(), kept.items.end(),
                            [](const RestItem& i) { return i.key == u"local" && !i.id; }));

    // A void answered 404, a fire with nothing to fire, a cancel of a closed order.
    const QString k1 = *idOf(QStringLiteral("k1"));
    // In these three answers the wanted result already holds or there is nothing left to do, so
    // the operations leave the queue instead of failing and holding up the order. A 409 alone does
    // not mean this: a settle answered with order.document_pending stays queued.
    office.scriptOnce(path(QStringLiteral("/items/")) + k1, FakeReply::error(404, QStringLiteral("order.item_not_found")));
    office.scriptOnce(path(QStringLiteral("/fire")), FakeReply::error(409, QStringLiteral("order.nothing_to_fire")));
    office.scriptOnce(path(QStringLiteral("/cancel")), FakeReply::error(409, QStringLiteral("order.closed")));
    rest->op(QStringLiteral("void"), QStringLiteral("A"), Json{{"key", "k1"}, {"reason", "x"}});
    rest->op(QStringLiteral("fire"), QStringLiteral("A"), Json::object());
    rest->op(QStringLiteral("cancel"), QStringLiteral("A"), Json{{"reason", "x"}});
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(office.requests().size(), 3);
}

TEST_F(RestaurantOutboxTest, ASettleWaitingForItsSaleStaysFirstAndKeepsItsCount)
{
    const QString settle = QStringLiteral("/v1/pos/restaurant/orders/") + serverId + QStringLiteral("/settle");
    // Answers every settle this way until the scripts are cleared, so it cannot slip through
    // early.
    office.script(settle, FakeReply::error(409, QStringLiteral("order.document_pending")));
    rest->op(QStringLiteral("settle"), QStringLiteral("A"), Json{{"localNumber", "S-1"}});
    // Only a settle queued: the server copy is up to date.
    await(rest->ready({QStringLiteral("A")}));
    rest->op(QStringLiteral("cancel"), QStringLiteral("A"), Json{{"reason", "x"}});
    // A queued cancel means the server copy is behind, so the order is not ready. The settle alone
    // did not have that effect.
    EXPECT_EQ(refusal(rest->ready({QStringLiteral("A")})).code(), u"pos.online_required");
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("settle A"), QStringLiteral("cancel A")}));
    EXPECT_EQ(rest->queue()[0].attempts, 0);
    EXPECT_EQ(rest->pendingOps(), 2);

    office.clearScripts();
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("settle")).size(), 1);
    // The cancel behind the settle leaves the queue too, but the order stays paid.
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
}

TEST_F(RestaurantOutboxTest, ServerErrorsWaitAndOfflineStopsThePass)
{
    addItems({item(QStringLiteral("k2"), QStringLiteral("p2"))});
    office.scriptOnce(path(QStringLiteral("/items")), FakeReply::error(503, QStringLiteral("server.busy")));
    await(rest->flush());
    ASSERT_EQ(rest->queue().size(), 1u);
    EXPECT_EQ(rest->queue()[0].attempts, 1);
    // No error is recorded, so the add stays pending and a later flush tries it again without a
    // retry by hand. The back office did answer, so the till remains online.
    EXPECT_FALSE(rest->queue()[0].error);
    EXPECT_TRUE(controller->online());

    // No answer at all is different from a 503: the try is still counted, but the till goes
    // offline.
    office.script(path(QStringLiteral("/items")), FakeReply::dropped());
    await(rest->flush());
    EXPECT_FALSE(controller->online());
    EXPECT_EQ(rest->queue()[0].attempts, 2);
    // Offline: nothing is tried.
    await(rest->flush());
    EXPECT_EQ(rest->queue()[0].attempts, 2);
}

TEST_F(RestaurantOutboxTest, AnOperationOfASignedOutUserWithoutATokenHoldsItsOrder)
{
    addItems({item(QStringLiteral("k2"), QStringLiteral("p2"))});
    Json q = rest->queue()[0].toJson();
    // Hands the operation to a user for whom the till has no token. It must neither be dropped nor
    // go out under the token of someone else.
    q["userId"] = "u-nobody";
    store->setKv(QStringLiteral("rest.queue"), qstr(Json::array({q}).dump()));
    store->setKv(QStringLiteral("rest.orders"),
                 qstr(Json::array({rest->byLocal(QStringLiteral("A"))->toJson()}).dump()));
    remake();
    await(rest->start());
    EXPECT_EQ(rest->queue().size(), 1u);
    EXPECT_TRUE(office.requestsTo(path(QStringLiteral("/items"))).isEmpty());
}

TEST_F(RestaurantOutboxTest, AFlushAskedDuringAFlushJoinsItAndRunsItOnceMore)
{
    addItems({item(QStringLiteral("k2"), QStringLiteral("p2"))});
    QCoro::Task<void> first = rest->flush();
    EXPECT_TRUE(rest->flushing());
    // Queued while the first pass is waiting for its answer, so that pass may already have gone by
    // it. The second flush returns only once this add is sent as well.
    addItems({item(QStringLiteral("k3"), QStringLiteral("p3"))});
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_TRUE(idOf(QStringLiteral("k3")));
    // Lets the first task finish before the test ends and its objects go away.
    await(std::move(first));
}

TEST_F(RestaurantOutboxTest, DropOfAnUnknownIdStillSavesAndNotifies)
{
    // With the key removed, the empty list found at the end can only come from a new save. It also
    // shows that an empty queue is stored as a list and not removed.
    store->setKv(QStringLiteral("rest.queue"), std::nullopt);
    const int before = restNotifications;
    rest->dropOp(QStringLiteral("no-such-op"));
    EXPECT_EQ(restNotifications, before + 1);
    EXPECT_EQ(stored("rest.queue"), Json::array());
}

} // namespace
} // namespace pos::test
