#include "controller_fixture.h"

#include "restaurant/restaurant_controller.h"

#include "core/json_read.h"

namespace pos::test {
namespace {

RestItem item(const QString& key, const QString& product)
{
    RestItem i;
    i.key = key;
    i.productId = product;
    i.nameAr = QStringLiteral("برجر");
    i.qty = Dec::one();
    i.unitPrice = Dec::of(10);
    i.lineTotal = Dec::of(10);
    return i;
}

RestOrder order(const QString& localId, std::vector<RestItem> items)
{
    RestOrder o;
    o.localId = localId;
    o.items = std::move(items);
    return o;
}

Json keys(std::initializer_list<const char*> list)
{
    Json out = Json::array();
    for (const char* k : list)
        out.push_back(k);
    return out;
}

class RestaurantControllerTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        remake();
    }
    void TearDown() override
    {
        rest.reset();
        ControllerFixture::TearDown();
    }
    // A restaurant side over the current till, as a new process makes it.
    void remake()
    {
        rest = std::make_unique<RestaurantController>(*controller);
        QObject::connect(rest.get(), &RestaurantController::changed, [this] { ++restNotifications; });
    }
    void restart()
    {
        rest.reset();
        make();
        await(controller->init());
        remake();
    }
    void signIn() { await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111"))); }
    std::optional<Json> stored(const char* key)
    {
        const std::optional<QString> raw = store->kv(QString::fromLatin1(key));
        return raw ? tryParseJson(utf8(*raw)) : std::nullopt;
    }
    QStringList kinds()
    {
        QStringList out;
        for (const OrderOp& op : rest->queue())
            out.append(op.kind + QLatin1Char(' ') + op.orderLocalId);
        return out;
    }

    std::unique_ptr<RestaurantController> rest;
    int restNotifications = 0;
};

TEST_F(RestaurantControllerTest, StartOnAnUnpairedTillDoesNothing)
{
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
    await(rest->start());
    EXPECT_TRUE(rest->byLocal(QStringLiteral("L1")));

    await(rest->stop());
    EXPECT_FALSE(rest->byLocal(QStringLiteral("L1")));
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_TRUE(rest->tickets().empty());
    for (const char* key : {"rest.orders", "rest.queue", "rest.tickets", "rest.setup"})
        EXPECT_FALSE(store->kv(QString::fromLatin1(key))) << key;
    EXPECT_EQ(rows::textAt(*stored("rest.prefs"), "cashierMode"), u"on");
    await(rest->start());
    EXPECT_TRUE(rest->loaded());
    EXPECT_EQ(rest->cashierMode(), u"on");
}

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
        remake();
        await(rest->start());
        EXPECT_EQ(rest->sound(), c.sound) << c.stored;
        EXPECT_EQ(rest->lanRole(), QLatin1String(c.role)) << c.stored;
    }
}

TEST_F(RestaurantControllerTest, UnreadableStoredOrdersAreSkippedReportedAndKeptAside)
{
    pairDemo();
    const QString raw = QStringLiteral(R"([{"localId":"L1","items":[]},{"localId":"L2","items":7},3])");
    store->setKv(QStringLiteral("rest.orders"), raw);
    store->setKv(QStringLiteral("rest.queue"), QStringLiteral("{oops"));
    await(rest->start());
    EXPECT_TRUE(rest->byLocal(QStringLiteral("L1")));
    EXPECT_FALSE(rest->byLocal(QStringLiteral("L2")));
    EXPECT_EQ(reports.size(), 2);
    QStringList aside;
    for (const char* prefix : {"rest.orders.unreadable.", "rest.queue.unreadable."}) {
        const QString key = QString::fromLatin1(prefix) + QString::number(clock.wallMs());
        ASSERT_TRUE(store->kv(key)) << prefix;
        aside.append(*store->kv(key));
    }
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
    EXPECT_TRUE(stored("rest.orders")->empty());

    // Nor is one forgotten while something is queued for it.
    rest->put(order(QStringLiteral("Q"), {item(QStringLiteral("k"), QStringLiteral("p1"))}));
    office.script(QStringLiteral("/v1/orders"), FakeReply::error(503, QStringLiteral("server.busy")));
    rest->op(QStringLiteral("create"), QStringLiteral("Q"), Json{{"keys", keys({"k"})}});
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
    o.items[0].status = QStringLiteral("void");
    rest->put(o);
    EXPECT_FALSE(controller->displayOrder());
}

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
    rest->put(a);
    rest->op(QStringLiteral("add"), QStringLiteral("A"), Json{{"keys", keys({"a2"})}});
    rest->op(QStringLiteral("fire"), QStringLiteral("A"), Json::object());
    rest->op(QStringLiteral("create"), QStringLiteral("B"), Json{{"keys", keys({"b1"})}});

    office.scriptOnce(QStringLiteral("/v1/orders"), FakeReply::error(422, QStringLiteral("order.invalid")));
    await(rest->flush());
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("create A"), QStringLiteral("add A"), QStringLiteral("fire A")}));
    EXPECT_EQ(rest->pendingOps(), 2);
    ASSERT_EQ(rest->failedOps().size(), 1u);
    EXPECT_EQ(rest->failedOps()[0].kind, u"create");
    EXPECT_EQ(rest->failedOps()[0].attempts, 1);
    EXPECT_TRUE(rest->byLocal(QStringLiteral("B"))->id);
    // An operation needing the server copy of A meets the refusal.
    EXPECT_EQ(refusal(rest->ready({QStringLiteral("A")})).code(), u"order.invalid");

    // Unpairing would forget them.
    EXPECT_EQ(rest->queuedOps(), 3);

    await(rest->retryOp(rest->failedOps()[0].id));
    EXPECT_TRUE(rest->queue().empty());
    const RestOrder sent = *rest->byLocal(QStringLiteral("A"));
    ASSERT_TRUE(sent.id);
    const Json& server = office.state().restaurant.orders[*sent.id];
    ASSERT_EQ(server["items"].size(), 2u);
    for (const RestItem& i : sent.items)
        EXPECT_TRUE(i.id) << qPrintable(i.key);
    await(rest->ready({QStringLiteral("A")}));
}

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
    const QStringList known{rows::textAt(server["items"][0], "id")};
    server["items"].push_back(Json{{"id", "other-1"}, {"productId", "p9"}, {"qty", 1}, {"status", "new"}});
    server["items"].push_back(Json{{"id", "mine-1"}, {"productId", "p2"}, {"qty", 1}, {"status", "new"}});
    Json stored = rest->queue()[0].toJson();
    stored["sent"] = true;
    stored["knownItemIds"] = Json::array({utf8(known[0])});
    store->setKv(QStringLiteral("rest.queue"), qstr(Json::array({stored}).dump()));
    store->setKv(QStringLiteral("rest.orders"), qstr(Json::array({a.toJson()}).dump()));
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
    restaurant->queued = 2;
    EXPECT_EQ(refusal(controller->unpair()).code(), u"pos.unpair_pending");
    EXPECT_EQ(restaurant->stops, 0);
    restaurant->queued = 0;
    await(controller->unpair());
    EXPECT_EQ(restaurant->stops, 1);
}

} // namespace
} // namespace pos::test
