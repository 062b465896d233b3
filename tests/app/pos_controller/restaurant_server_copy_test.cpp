// The back office's copy of an order laid over the till's: what the till
// has not told it yet wins, a line sent once is never kept beside its
// server line, a paid order stays paid, and an answer the till cannot read
// or that is about another order refuses only its own operation.

#include "restaurant_fixture.h"

#include "sell/product.h"

// Texts in failure messages as text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pos::test {
namespace {

Product dish(const char* id = "p-burger", const char* price = "22")
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = QStringLiteral("برجر");
    p.nameEn = QStringLiteral("Burger");
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.categoryId = QStringLiteral("c-main");
    p.salePrice = QString::fromLatin1(price);
    return p;
}

class RestaurantServerCopyTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions.append({QStringLiteral("orders.create"), QStringLiteral("orders.view"),
                                     QStringLiteral("pos.void.approve")});
        }
    }
    void TearDown() override
    {
        office.setLever({});
        RestaurantFixture::TearDown();
    }
    // A paired till (the demo one, or one of the given device mode) with the
    // cashier signed in and the restaurant side started.
    void begin(const char* prefs = nullptr, const char* mode = nullptr)
    {
        if (mode) {
            const QString code = QStringLiteral("MODE-") + QString::fromLatin1(mode);
            office.state().pairingCodes.append({code, QStringLiteral("b-main"), QStringLiteral("K01"),
                                                QString::fromLatin1(mode), QString::fromLatin1(mode), false});
            await(controller->pair(code));
            await(controller->settle());
        } else {
            pairDemo();
        }
        signIn();
        if (prefs)
            store->setKv(QStringLiteral("rest.prefs"), QString::fromUtf8(prefs));
        remake();
        rest->lanPort = 1; // no hub listens there
        await(rest->start());
    }
    // A takeaway order with these dishes, sent without firing.
    QString sentOrder(std::initializer_list<const char*> products)
    {
        const RestOrder o = rest->newOrder(OrderType::takeaway);
        for (const char* p : products)
            rest->addItem(o.localId, dish(p), 1, std::nullopt);
        await(rest->send(o.localId, std::nullopt, false));
        for (const OrderOp& op : rest->queue())
            EXPECT_NE(op.orderLocalId, o.localId) << op.kind.toStdString();
        return o.localId;
    }
    RestOrder local(const QString& localId) { return *rest->byLocal(localId); }
    QString serverId(const QString& localId) { return local(localId).id.value_or(QString()); }
    Json& serverOrder(const QString& localId) { return office.state().restaurant.orders[serverId(localId)]; }
    QStringList liveKeys(const RestOrder& o)
    {
        QStringList out;
        for (const RestItem& i : o.live())
            out.append(i.key);
        return out;
    }
    QStringList serverLineIds(const Json& o)
    {
        QStringList out;
        for (const Json& i : o["items"])
            out.append(QString::fromStdString(i.value("id", "")));
        return out;
    }
    QStringList lineIds(const RestOrder& o)
    {
        QStringList out;
        for (const RestItem& i : o.items)
            out.append(i.id.value_or(QStringLiteral("-")));
        return out;
    }
};

// --- what the till has not told the back office yet ------------------------------------

TEST_F(RestaurantServerCopyTest, AVoidStillQueuedStaysVoidWhateverTheBackOfficeCopySays)
{
    begin();
    struct Case {
        const char* name;
        // Makes the operations before the void, or the void itself, fail.
        std::function<void(const QString& localId, const QString& key)> fault;
    };
    const Case cases[] = {
        {"behind a refused move",
         [this](const QString& localId, const QString&) {
             office.scriptOnce(QStringLiteral("/v1/orders/") + serverId(localId) + QStringLiteral("/move"),
                               FakeReply::error(409, QStringLiteral("table.occupied")));
             await(rest->moveTable(localId, QStringLiteral("t-9")));
             ASSERT_EQ(rest->failedOps().size(), 1u);
         }},
        {"after a fire answered, the void itself failing",
         [this](const QString& localId, const QString& key) {
             RestOrder o = local(localId);
             QString id;
             for (const RestItem& i : o.items) {
                 if (i.key == key)
                     id = *i.id;
             }
             office.script(QStringLiteral("/v1/orders/") + serverId(localId) + QStringLiteral("/items/") + id,
                           FakeReply::error(503, QStringLiteral("server.unavailable")));
             // The fire goes out first and its answer holds the line fired.
             controller->networkDown(nullptr);
             await(rest->fireCourse(localId, 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString localId = sentOrder({"p-burger", "p-fries"});
        const QString voided = local(localId).items[1].key;
        c.fault(localId, voided);
        const bool wasOnline = controller->online();
        if (!wasOnline) {
            await(rest->voidItem(localId, voided, QStringLiteral("wrong dish")));
            await(controller->tick());
            ASSERT_TRUE(controller->online());
            await(rest->flush());
        } else {
            await(rest->voidItem(localId, voided, QStringLiteral("wrong dish")));
        }
        ASSERT_FALSE(rest->queue().empty());
        EXPECT_EQ(liveKeys(local(localId)), QStringList{local(localId).items[0].key});

        // The cashier opens the order: the line is not live again, and the
        // bill does not count it.
        const std::optional<RestOrder> opened = await(rest->loadOrder(localId));
        ASSERT_TRUE(opened);
        EXPECT_EQ(liveKeys(*opened), QStringList{opened->items[0].key});
        EXPECT_EQ(opened->total(), opened->items[0].lineTotal);
        office.clearScripts();
        for (const OrderOp& op : rest->failedOps())
            rest->dropOp(op.id);
        await(rest->flush());
    }
}

// A dish added and fired while the back office answers 503: its add still
// waits in the queue, so the back office's copy cannot hold it yet. Opened
// over that copy, the order keeps it, on the bill and for the kitchen.
TEST_F(RestaurantServerCopyTest, ADishFiredWhileItsAddWaitsStaysOnTheOrder)
{
    begin();
    const QString localId = sentOrder({"p-burger"});
    office.script(QStringLiteral("/v1/orders/") + serverId(localId) + QStringLiteral("/items"),
                  FakeReply::error(503, QStringLiteral("server.unavailable")));
    rest->addItem(localId, dish("p-fries", "9"), 1, std::nullopt);
    const QString fries = local(localId).items.back().key;
    await(rest->send(localId, std::nullopt, true));
    ASSERT_FALSE(rest->queue().empty()) << "the add waits";
    ASSERT_EQ(serverOrder(localId)["items"].size(), 1u);

    const std::optional<RestOrder> opened = await(rest->loadOrder(localId));
    ASSERT_TRUE(opened);
    EXPECT_EQ(liveKeys(*opened), (QStringList{opened->items[0].key, fries}));
    EXPECT_EQ(opened->items.back().status, u"fired");
    EXPECT_EQ(opened->total().toFixed(2), (opened->items[0].lineTotal + Dec::of(9)).toFixed(2)) << "the fries are on the bill";
    EXPECT_EQ(liveKeys(local(localId)), (QStringList{local(localId).items[0].key, fries}));
    office.clearScripts();
}

TEST_F(RestaurantServerCopyTest, AnOrderFoundOnAnotherTableKeepsItsQueuedVoid)
{
    begin();
    const RestOrder o = rest->newOrder(OrderType::dineIn, QStringLiteral("t-1"), 2);
    rest->addItem(o.localId, dish(), 1, std::nullopt);
    rest->addItem(o.localId, dish("p-fries"), 1, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));
    const RestOrder sent = local(o.localId);
    // The void waits for the back office; another device moves the order.
    office.script(QStringLiteral("/v1/orders/") + *sent.id + QStringLiteral("/items/") + *sent.items[1].id,
                  FakeReply::error(503, QStringLiteral("server.unavailable")));
    await(rest->voidItem(o.localId, sent.items[1].key, QStringLiteral("wrong dish")));
    ASSERT_EQ(rest->queue().size(), 1u);
    serverOrder(o.localId)["tableId"] = "t-2";
    DiningTable table;
    table.id = QStringLiteral("t-2");
    table.currentOrderId = sent.id;
    const std::optional<RestOrder> found = await(rest->orderOnTable(table));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->localId, o.localId);
    EXPECT_EQ(liveKeys(*found), QStringList{sent.items[0].key});
}

TEST_F(RestaurantServerCopyTest, AMoveStillQueuedKeepsItsTable)
{
    begin();
    const QString localId = sentOrder({"p-burger"});
    office.scriptOnce(QStringLiteral("/v1/orders/") + serverId(localId) + QStringLiteral("/move"),
                      FakeReply::error(409, QStringLiteral("order.busy")));
    await(rest->moveTable(localId, QStringLiteral("t-9")));
    ASSERT_EQ(rest->failedOps().size(), 1u);
    const std::optional<RestOrder> opened = await(rest->loadOrder(localId));
    EXPECT_EQ(opened->tableId.value_or(QString()), u"t-9");
    // Dropped, the back office's table stands again.
    rest->dropOp(rest->failedOps()[0].id);
    EXPECT_FALSE(await(rest->loadOrder(localId))->tableId);
}

// --- a line sent once --------------------------------------------------------------

TEST_F(RestaurantServerCopyTest, ASentLineTheAnswerLeftOutIsTheServersLineNotOneBesideIt)
{
    begin();
    // The back office makes the line but answers without it.
    office.state().restaurant.createAnswerLeavesOut = 1;
    const QString opened = sentOrder({"p-burger"});
    const QString refreshed = sentOrder({"p-burger"});
    office.state().restaurant.createAnswerLeavesOut = 0;
    const QString key = local(opened).items[0].key;
    ASSERT_EQ(serverOrder(opened)["items"].size(), 1u);

    // Read again by opening the order, or by the open-orders refresh:
    // one burger, the back office's, under the line's own key.
    await(rest->loadOrder(opened));
    await(rest->refreshOrders());
    for (const QString& localId : {opened, refreshed}) {
        SCOPED_TRACE(localId.toStdString());
        const RestOrder o = local(localId);
        EXPECT_EQ(lineIds(o), serverLineIds(serverOrder(localId)));
        ASSERT_EQ(o.items.size(), 1u);
        EXPECT_EQ(o.total(), o.items[0].lineTotal);
    }
    EXPECT_EQ(local(opened).items[0].key, key);

    // So after a restart too.
    restart();
    signIn();
    await(rest->start());
    for (const QString& localId : {opened, refreshed})
        EXPECT_EQ(lineIds(local(localId)), serverLineIds(serverOrder(localId)));
}

TEST_F(RestaurantServerCopyTest, ARetriedAddWhoseFirstTryNeverArrivedSendsItsLineBesideAnEarlierOneOfTheSameDish)
{
    begin();
    const QString localId = sentOrder({"p-burger"});
    const QString first = *local(localId).items[0].id;
    // The second burger's request never reaches the back office.
    office.setLever([](FakeRequest& request, const std::function<FakeReply()>& route) {
        if (request.method == "POST" && request.path.endsWith(QStringLiteral("/items")))
            return FakeReply::dropped();
        return route();
    });
    const RestItem second = rest->addItem(localId, dish(), 1, std::nullopt);
    await(rest->send(localId, std::nullopt, false));
    ASSERT_FALSE(controller->online());
    ASSERT_TRUE(rest->queue()[0].sent);

    office.setLever({});
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    // Sent, not taken for the burger already there.
    ASSERT_EQ(serverOrder(localId)["items"].size(), 2u);
    const RestOrder o = local(localId);
    EXPECT_EQ(lineIds(o), serverLineIds(serverOrder(localId)));
    EXPECT_EQ(o.items[0].id.value_or(QString()), first);
    EXPECT_EQ(o.items[1].key, second.key);
}

// --- a paid order ------------------------------------------------------------------

TEST_F(RestaurantServerCopyTest, ADroppedSettlementLeavesThePaidOrderPaidOnThisTill)
{
    begin();
    const QString localId = sentOrder({"p-burger"});
    const QString id = serverId(localId);
    // Paid here; the back office refuses the settlement and staff drop it.
    rest->put(local(localId).copyWith({.status = QStringLiteral("paid")}));
    office.scriptOnce(QStringLiteral("/v1/pos/restaurant/orders/") + id + QStringLiteral("/settle"),
                      FakeReply::error(409, QStringLiteral("order.busy")));
    rest->op(QStringLiteral("settle"), localId, Json{{"localNumber", "S-7"}});
    await(rest->flush());
    ASSERT_EQ(rest->failedOps().size(), 1u);
    rest->dropOp(rest->failedOps()[0].id);
    ASSERT_EQ(serverOrder(localId)["status"], "open");

    // The back office still lists it open: it is not payable here again,
    // before or after a restart.
    await(rest->refreshOrders());
    EXPECT_EQ(local(localId).status, u"paid");
    restart();
    signIn();
    await(rest->start());
    await(rest->refreshOrders());
    const std::optional<RestOrder> after = rest->byLocal(localId);
    EXPECT_TRUE(!after || !after->isActive());
    EXPECT_TRUE(rest->openOrders().empty());
    ASSERT_TRUE(stored("rest.unsettled"));
    ASSERT_EQ(stored("rest.unsettled")->size(), 1u);
    EXPECT_EQ((*stored("rest.unsettled"))[0].value("localNumber", ""), "S-7");

    // Closed on the back office: the mark goes.
    office.state().restaurant.orders[id]["status"] = "paid";
    await(rest->refreshOrders());
    EXPECT_EQ(stored("rest.unsettled"), Json::array());
}

// --- the kitchen hub ---------------------------------------------------------------

TEST_F(RestaurantServerCopyTest, ANewOrderFoundAfterALostAnswerTellsTheKitchenHubItsServerId)
{
    begin(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})");
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    rest->addItem(o.localId, dish(), 1, std::nullopt);
    // The back office makes the order; its answer is lost, and anything
    // sent again would be made again.
    office.loseAnswers([](const FakeRequest& r) { return r.method == "POST" && r.path == u"/v1/orders"; });
    await(rest->send(o.localId, std::nullopt, false));
    ASSERT_FALSE(controller->online());
    await(controller->tick());
    await(rest->flush());
    ASSERT_TRUE(rest->queue().empty());
    const QString id = serverId(o.localId);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(office.state().restaurant.orderIds.size(), 1);

    const auto link = std::find_if(rest->lanOutbox().begin(), rest->lanOutbox().end(),
                                   [](const Json& f) { return rows::textAt(f, "t") == u"link"; });
    ASSERT_NE(link, rest->lanOutbox().end());
    EXPECT_EQ(rows::textAt(*link, "orderLocalId"), o.localId);
    EXPECT_EQ(rows::textAt(*link, "orderId"), id);
}

// --- answers that refuse their own operation only ------------------------------------------

TEST_F(RestaurantServerCopyTest, AnAnswerTheTillCannotReadRefusesOnlyItsOperation)
{
    begin();
    struct Case {
        const char* name;
        // Spoils the answer to the next lines sent to the order.
        std::function<void(const QString& localId)> spoil;
    };
    const auto answered = [this](const QString& localId, const std::function<void(Json&)>& change) {
        Json answer = serverOrder(localId);
        change(answer);
        office.scriptOnce(QStringLiteral("/v1/orders/") + serverId(localId) + QStringLiteral("/items"),
                          FakeReply::json(answer));
    };
    const Case cases[] = {
        {"a fractional number where a decimal text stands",
         [&](const QString& localId) {
             answered(localId, [](Json& a) { a["items"].push_back(Json{{"id", "i-x"}, {"productId", "p-fries"}, {"qty", 1}, {"unitPrice", 12.5}}); });
         }},
        {"delivery that is not an object",
         [&](const QString& localId) { answered(localId, [](Json& a) { a["delivery"] = "door"; }); }},
        {"an order id that cannot go into a path", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.spoil)
            office.state().restaurant.nextOrderId = QStringLiteral("..");
        const QString a = sentOrder({"p-burger"});
        ASSERT_FALSE(serverId(a).isEmpty());
        if (c.spoil)
            c.spoil(a);
        rest->addItem(a, dish("p-fries"), 1, std::nullopt);
        await(rest->send(a, std::nullopt, false));

        // The operation carries the error, its order waits, the others go on.
        ASSERT_EQ(rest->failedOps().size(), 1u);
        EXPECT_EQ(rest->failedOps()[0].orderLocalId, a);
        EXPECT_EQ(rest->failedOps()[0].error->value("code", ""), "response.invalid");
        EXPECT_FALSE(rest->failedOps()[0].error->value("messageEn", "").empty());
        const QString b = sentOrder({"p-burger"});
        EXPECT_FALSE(serverId(b).isEmpty());
        await(rest->tick(true));
        EXPECT_EQ(serverId(a), c.spoil ? serverId(a) : QStringLiteral(".."));
        EXPECT_EQ(rest->queue().size(), 1u);

        // Dropped, the till goes on as before.
        rest->dropOp(rest->failedOps()[0].id);
        await(rest->flush());
        EXPECT_TRUE(rest->queue().empty());
    }
}

TEST_F(RestaurantServerCopyTest, AKioskOrderTheBackOfficeKeepsUnreadableHoldsOnlyItself)
{
    begin(nullptr, "kiosk");
    ASSERT_TRUE(rest->isKiosk());
    // The back office keeps the first kiosk order in a form the till cannot
    // read, in every answer about it from now on.
    bool spoilt = false;
    office.setLever([this, &spoilt](FakeRequest& request, const std::function<FakeReply()>& route) {
        if (spoilt || request.method != "POST" || request.path != u"/v1/orders")
            return route();
        spoilt = true;
        route();
        FakeRestaurantState& r = office.state().restaurant;
        r.orders[r.orderIds.last()]["delivery"] = "door";
        return FakeReply::json(r.orders[r.orderIds.last()]);
    });
    const RestOrder first = rest->newOrder(OrderType::kiosk);
    rest->addItem(first.localId, dish(), 1, std::nullopt);
    await(rest->send(first.localId, std::nullopt, false));
    ASSERT_EQ(rest->failedOps().size(), 1u);
    EXPECT_EQ(rest->failedOps()[0].orderLocalId, first.localId);

    // The next guest's order still reaches the back office, and a retry of
    // the first is refused again rather than stopping the outbox.
    const RestOrder next = rest->newOrder(OrderType::kiosk);
    rest->addItem(next.localId, dish("p-juice", "9"), 1, std::nullopt);
    await(rest->send(next.localId, std::nullopt, false));
    EXPECT_FALSE(serverId(next.localId).isEmpty());
    await(rest->retryOp(rest->failedOps()[0].id));
    ASSERT_EQ(rest->failedOps().size(), 1u);
    await(rest->tick(true));
    EXPECT_EQ(office.state().restaurant.orderIds.size(), 2);
}

TEST_F(RestaurantServerCopyTest, AnAnswerAboutAnotherOrderIsRefusedAndNeverRepointsTheOrder)
{
    begin();
    const QString a = sentOrder({"p-burger"});
    const QString b = sentOrder({"p-burger"});
    const QString idA = serverId(a);
    const QString idB = serverId(b);

    office.state().restaurant.answerAsOrder = idB;
    rest->addItem(a, dish("p-fries"), 1, std::nullopt);
    await(rest->send(a, std::nullopt, false));
    ASSERT_EQ(rest->failedOps().size(), 1u);
    EXPECT_EQ(rest->failedOps()[0].error->value("code", ""), "response.invalid");
    EXPECT_EQ(serverId(a), idA);
    // Opening the order reads it again: the answer about B leaves A as it is.
    const std::optional<RestOrder> opened = await(rest->loadOrder(a));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id.value_or(QString()), idA);
    EXPECT_EQ(serverId(b), idB);

    // Answers come right again: the retry finds its line, and the settlement
    // goes to A.
    office.state().restaurant.answerAsOrder.reset();
    await(rest->retryOp(rest->failedOps()[0].id));
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(lineIds(local(a)), serverLineIds(office.state().restaurant.orders[idA]));
    rest->op(QStringLiteral("settle"), a, Json{{"localNumber", "S-1"}});
    await(rest->flush());
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("settle")),
              QStringList{QStringLiteral("settle ") + idA + QStringLiteral(" S-1")});
}

} // namespace
} // namespace pos::test
