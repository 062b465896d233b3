#include "restaurant_fixture.h"

namespace pos::test {
namespace {

using RestaurantSaveTest = RestaurantFixture;

// The list a full dump of the kept orders gives: every active order and
// every order with something queued, in insertion order.
QString plainDump(const RestaurantController& rest)
{
    QSet<QString> queued;
    for (const OrderOp& op : rest.queue())
        queued.insert(op.orderLocalId);
    Json list = Json::array();
    for (const QString& id : rest.orderIds()) {
        const RestOrder order = *rest.byLocal(id);
        if (order.isActive() || queued.contains(id))
            list.push_back(order.toJson());
    }
    return qstr(list.dump());
}

RestItem dish(const QString& key, const char* qty)
{
    RestItem i = item(key, QStringLiteral("p-") + key);
    i.nameEn = QStringLiteral("Burger \"double\"");
    i.qty = Dec::parse(qty);
    i.modifiers.push_back(Json{{"modifierId", "m-chili"}, {"nameAr", "حار"}, {"price", "2.00"}, {"qty", 1}});
    i.seat = 2;
    return i;
}

// Every way an order or a queued operation changes leaves the stored texts
// exactly what dumping the whole lists writes: the kept texts of the
// unchanged ones are joined with the new texts of the changed ones.
TEST_F(RestaurantSaveTest, StoredOrdersAreTheWholeListDumpedAfterEveryChange)
{
    pairDemo();
    signIn();
    await(rest->start());
    const auto expectSame = [&](const char* step) {
        const std::optional<QString> text = storedText("rest.orders");
        ASSERT_TRUE(text) << step;
        EXPECT_EQ(*text, plainDump(*rest)) << step;
        Json queue = Json::array();
        for (const OrderOp& op : rest->queue())
            queue.push_back(op.toJson());
        EXPECT_EQ(*storedText("rest.queue"), qstr(queue.dump())) << step;
    };

    office.script(QStringLiteral("/v1/orders"), FakeReply::error(503, QStringLiteral("server.busy")));
    rest->put(order(QStringLiteral("L1"), {dish(QStringLiteral("a"), "1")}));
    rest->put(order(QStringLiteral("L2"), {dish(QStringLiteral("b"), "2"), dish(QStringLiteral("c"), "1.5")}));
    rest->put(order(QStringLiteral("L3"), {}));
    expectSame("three orders");

    RestOrder changed = *rest->byLocal(QStringLiteral("L2"));
    changed.items[0].qty = Dec::of(5);
    changed.items[1].notes = QStringLiteral("بدون بصل");
    rest->put(changed);
    expectSame("one order changed");
    EXPECT_TRUE(storedText("rest.orders")->contains(QStringLiteral("بدون بصل")));

    // Final with nothing queued: left out. Final with an operation queued: kept.
    rest->put(rest->byLocal(QStringLiteral("L1"))->copyWith({.status = QStringLiteral("cancelled")}));
    rest->op(QStringLiteral("create"), QStringLiteral("L3"), Json{{"keys", Json::array()}, {"fire", false}});
    rest->put(rest->byLocal(QStringLiteral("L3"))->copyWith({.status = QStringLiteral("paid")}));
    expectSame("final orders");

    // A try the back office turns away changes the operation in place.
    await(rest->flush());
    ASSERT_EQ(rest->queue().size(), 1u);
    EXPECT_EQ(rest->queue()[0].attempts, 1);
    expectSame("a try turned away");
    EXPECT_FALSE(storedText("rest.orders")->contains(QStringLiteral("\"L1\"")));

    rest->discard(QStringLiteral("L1"));
    rest->put(order(QStringLiteral("L1"), {dish(QStringLiteral("d"), "3")}));
    expectSame("a discarded order made again");
    EXPECT_TRUE(storedText("rest.orders")->contains(QStringLiteral("p-d")));

    // The outbox writes the back office's answer onto the order.
    office.clearScripts();
    rest->op(QStringLiteral("create"), QStringLiteral("L2"), Json{{"keys", keys({"b", "c"})}, {"fire", false}});
    await(rest->flush());
    ASSERT_TRUE(rest->byLocal(QStringLiteral("L2"))->id);
    expectSame("after the outbox");

    // Cancelled through the outbox: the order leaves the list with its
    // last operation.
    rest->op(QStringLiteral("cancel"), QStringLiteral("L2"), Json{{"reason", "guest left"}});
    await(rest->flush());
    ASSERT_EQ(rest->byLocal(QStringLiteral("L2"))->status, u"cancelled");
    ASSERT_TRUE(rest->queue().empty());
    expectSame("after a cancel");
    EXPECT_FALSE(storedText("rest.orders")->contains(QStringLiteral("\"L2\"")));

    restart();
    await(rest->start());
    RestOrder again = *rest->byLocal(QStringLiteral("L1"));
    again.items[0].qty = Dec::of(7);
    rest->put(again);
    expectSame("after a restart");
}

// A till updated in the field keeps its data: the whole lists the earlier
// version stored (orders with one that does not read, tickets, the LAN
// outbox) are read on start and moved to one record per element, the old
// keys removed, the unreadable order kept aside; the next process reads
// the same, in the same order.
TEST_F(RestaurantSaveTest, WholeListsOfAnEarlierVersionAreMovedToRecordsOnStart)
{
    pairDemo();
    signIn();
    const RestOrder b = order(QStringLiteral("L-b"), {dish(QStringLiteral("b"), "2")});
    const RestOrder a = order(QStringLiteral("L-a"), {dish(QStringLiteral("a"), "1")});
    store->setKv(QStringLiteral("rest.orders"),
                 qstr(Json::array({b.toJson(), Json{{"broken", true}}, a.toJson()}).dump()));
    const Json ticket{{"key", "t-1"}, {"stationId", "s1"}, {"status", "new"}};
    store->setKv(QStringLiteral("rest.tickets"), qstr(Json::array({ticket}).dump()));
    const Json frame{{"t", "done"}, {"orderLocalId", "L-b"}};
    store->setKv(QStringLiteral("rest.lanOutbox"), qstr(Json::array({frame, frame}).dump()));

    await(rest->start());
    EXPECT_EQ(rest->orderIds(), (QStringList{QStringLiteral("L-b"), QStringLiteral("L-a")}));
    EXPECT_EQ(rest->tickets().size(), 1u);
    EXPECT_EQ(rest->lanOutbox().size(), 2u);
    for (const char* key : {"rest.orders", "rest.tickets", "rest.lanOutbox"})
        EXPECT_FALSE(store->kv(QString::fromLatin1(key))) << key;
    EXPECT_EQ(store->kvWithPrefix(QStringLiteral("rest.orders#")).size(), 2u);
    EXPECT_EQ(store->kvWithPrefix(QStringLiteral("rest.lanOutbox#")).size(), 2u);
    bool keptAside = false;
    for (const auto& [key, value] : store->kvWithPrefix(QStringLiteral("rest.orders.unreadable.")))
        keptAside = keptAside || value.contains(QStringLiteral("broken"));
    EXPECT_TRUE(keptAside);
    EXPECT_EQ(*storedText("rest.orders"), plainDump(*rest));

    restart();
    await(rest->start());
    EXPECT_EQ(rest->orderIds(), (QStringList{QStringLiteral("L-b"), QStringLiteral("L-a")}));
    EXPECT_EQ(rest->byLocal(QStringLiteral("L-a"))->toJson(), a.toJson());
    EXPECT_EQ(rest->tickets().size(), 1u);
    EXPECT_EQ(rest->lanOutbox().size(), 2u);
}

// A stop can fall between storing an operation and storing the order it
// changes: the void of a fired line is queued, the stored order still has
// the line live. On start the queue is laid over the order, so a payment
// never charges the voided dish.
TEST_F(RestaurantSaveTest, AVoidQueuedBeforeItsOrderWasStoredStandsAfterARestart)
{
    pairDemo();
    signIn();
    RestItem fired = dish(QStringLiteral("k1"), "1");
    fired.status = QStringLiteral("fired");
    fired.id = QStringLiteral("i-1");
    RestItem kept = dish(QStringLiteral("k2"), "1");
    kept.status = QStringLiteral("fired");
    kept.id = QStringLiteral("i-2");
    RestOrder o = order(QStringLiteral("L-v"), {fired, kept});
    o.id = QStringLiteral("o-v");
    o.status = QStringLiteral("fired");
    const Json queued{{"id", "op-1"}, {"kind", "void"}, {"orderLocalId", "L-v"}, {"userId", "u-owner"},
                      {"payload", {{"key", "k1"}, {"reason", "wrong dish"}}}, {"attempts", 0}};
    store->setKv(QStringLiteral("rest.orders"), qstr(Json::array({o.toJson()}).dump()));
    store->setKv(QStringLiteral("rest.queue"), qstr(Json::array({queued}).dump()));

    await(rest->start());
    ASSERT_EQ(rest->queue().size(), 1u);
    const RestOrder after = *rest->byLocal(QStringLiteral("L-v"));
    EXPECT_EQ(after.items[0].status, u"void");
    EXPECT_EQ(after.items[1].status, u"fired");
    EXPECT_EQ(after.total(), o.copyWith({.items = std::vector<RestItem>{kept}}).total());

    // And it is stored so: the next process reads the void without the queue.
    restart();
    await(rest->start());
    EXPECT_EQ(rest->byLocal(QStringLiteral("L-v"))->items[0].status, u"void");
}

// The customer picked for an order is stored with it: after a restart the
// order still names the customer and its cart gets it (the invoice carries
// the customer, stored value and account sales stay offered). An order an
// earlier version stored, with a customer id only, still reads.
TEST_F(RestaurantSaveTest, AnOrdersCustomerIsStoredWithItAndReachesItsCartAfterARestart)
{
    pairDemo();
    signIn();
    await(rest->start());
    Customer mona;
    mona.id = QStringLiteral("c-1");
    mona.kind = QStringLiteral("business");
    mona.nameAr = QStringLiteral("منى");
    mona.nameEn = QStringLiteral("Mona");
    mona.vatNumber = QStringLiteral("300000000000003");
    rest->put(order(QStringLiteral("A"), {dish(QStringLiteral("a"), "1")}));
    controller->cart().setCustomer(mona);
    rest->setOrderInfo(QStringLiteral("A"), mona.id);
    controller->cart().clear();
    controller->cart().setCustomer(std::nullopt);
    RestOrder old = order(QStringLiteral("B"), {dish(QStringLiteral("b"), "1")});
    old.customerId = QStringLiteral("c-9");

    restart();
    // B as an earlier version stored it: the order alone.
    const std::optional<Json> kept = stored("rest.orders");
    ASSERT_TRUE(kept);
    Json list = *kept;
    list.push_back(old.toJson());
    StoredRows(QStringLiteral("rest.orders")).removeAll(*store);
    store->setKv(QStringLiteral("rest.orders"), qstr(list.dump()));
    signIn();
    await(rest->start());

    struct Case {
        const char* localId;
        std::optional<QString> customer;
    };
    const Case cases[] = {{"A", QStringLiteral("Mona")}, {"B", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localId);
        const std::optional<RestOrder> o = rest->byLocal(QString::fromLatin1(c.localId));
        ASSERT_TRUE(o);
        ASSERT_TRUE(o->customerId);
        const std::optional<Customer> known = rest->orderCustomer(*o);
        EXPECT_EQ(known ? known->name(false) : std::optional<QString>(), c.customer);
        rest->loadIntoCart(*o);
        const std::optional<Customer>& inCart = controller->cart().customer();
        EXPECT_EQ(inCart ? inCart->name(false) : std::optional<QString>(), c.customer);
        if (c.customer) {
            EXPECT_EQ(inCart->id, mona.id);
            EXPECT_EQ(inCart->vatNumber, mona.vatNumber);
            EXPECT_TRUE(inCart->canTakeStandardInvoice());
        }
    }
}

} // namespace
} // namespace pos::test
