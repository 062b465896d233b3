#include "restaurant_fixture.h"

#include "fake_back_office/fake_restaurant_pricing.h"

namespace pos::test {
namespace {

// The till's main loop finds the back office again.
#define backOnline()                                                                                                   \
    do {                                                                                                               \
        online();                                                                                                      \
        controller->touch();                                                                                           \
        timer->fire();                                                                                                 \
        await(controller->settle());                                                                                   \
    } while (false)

class RestaurantOutboxKeptTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        pairDemo();
        signIn();
    }
    int settles() { return int(office.state().restaurant.log.filter(QStringLiteral("settle ")).size()); }
    // The back office's orders made for this local id.
    QStringList madeFor(const QString& localId)
    {
        QStringList out;
        for (const QString& id : office.state().restaurant.orderIds) {
            if (office.state().restaurant.orders[id].value("localId", "") == localId.toStdString())
                out << id;
        }
        return out;
    }
};

// An operation whose order this till can no longer read (its stored record
// is damaged) is not finished: it stays queued as a failed operation staff
// see, and a settle among them keeps its sale's number when dismissed.
TEST_F(RestaurantOutboxKeptTest, AnOperationWhoseOrderDoesNotReadStaysAsAFailedOperation)
{
    struct Case {
        const char* kind;
        Json payload;
        const char* backOfficeLog; // what the back office must not have been asked
    };
    const Case cases[] = {
        {"settle", {{"localNumber", "S-17"}}, "settle "},
        {"cancel", {{"reason", "guest left"}}, "cancel "},
        {"void", {{"key", "k1"}, {"reason", "wrong dish"}}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString localId = QStringLiteral("L-%1").arg(++n);
        const QString serverId = QStringLiteral("o-kept-%1").arg(n);
        office.state().restaurant.orders[serverId] = Json{{"id", serverId.toStdString()},
                                                          {"localId", localId.toStdString()},
                                                          {"status", "fired"},
                                                          {"items", Json::array({Json{{"id", "i-1"}, {"status", "fired"}}})}};
        office.state().restaurant.orderIds << serverId;
        // The record of the order does not read; its operation does.
        const Json damaged{{"localId", localId.toStdString()}, {"id", serverId.toStdString()}, {"items", "lost"}};
        const Json queued{{"id", "op-" + std::to_string(n)}, {"kind", c.kind}, {"orderLocalId", localId.toStdString()},
                          {"userId", "u-cashier"}, {"payload", c.payload}, {"attempts", 0}};
        store->setKv(QStringLiteral("rest.orders"), qstr(Json::array({damaged}).dump()));
        store->setKv(QStringLiteral("rest.queue"), qstr(Json::array({queued}).dump()));
        const int settledBefore = settles();
        const qsizetype logBefore = office.state().restaurant.log.size();

        restart();
        signIn();
        await(rest->start());
        await(rest->flush());
        EXPECT_FALSE(rest->byLocal(localId));
        ASSERT_EQ(rest->queue().size(), 1u);
        const std::vector<OrderOp> failed = rest->failedOps();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].kind, QString::fromLatin1(c.kind));
        ASSERT_TRUE(failed[0].error);
        EXPECT_EQ(rows::textAt(*failed[0].error, "code"), u"pos.order_unreadable");
        EXPECT_FALSE(rows::textAt(*failed[0].error, "messageAr").isEmpty());
        const QString en = rows::textAt(*failed[0].error, "messageEn");
        EXPECT_TRUE(en.contains(QStringLiteral("could not be read"))) << qPrintable(en);
        if (std::string_view(c.kind) == "settle") {
            EXPECT_TRUE(en.contains(QStringLiteral("S-17"))) << qPrintable(en);
        }
        // Nothing reached the back office, which still holds the order open.
        EXPECT_EQ(settles(), settledBefore);
        if (*c.backOfficeLog) {
            EXPECT_TRUE(office.state().restaurant.log.mid(logBefore).filter(QString::fromLatin1(c.backOfficeLog)).isEmpty());
        }
        EXPECT_EQ(office.state().restaurant.orders[serverId].value("status", ""), "fired");

        // It is still there after another start, until staff dismiss it.
        restart();
        signIn();
        await(rest->start());
        await(rest->flush());
        ASSERT_EQ(rest->failedOps().size(), 1u);
        rest->dropOp(rest->failedOps()[0].id);
        EXPECT_TRUE(rest->queue().empty());
        if (std::string_view(c.kind) == "settle") {
            const std::optional<Json> marks = stored("rest.unsettled");
            ASSERT_TRUE(marks && marks->is_array() && !marks->empty());
            EXPECT_EQ(rows::textAt(marks->back(), "localNumber"), u"S-17");
        }
    }
}

// A create whose answer was lost, for an order the back office has closed
// since (paid on another device), is not made a second time behind staff's
// back: it waits as a failed operation that says the order may already be
// there, and staff send it again or dismiss it.
TEST_F(RestaurantOutboxKeptTest, ALostCreateWhoseOrderClosedElsewhereWaitsForStaff)
{
    struct Case {
        const char* action;
        int ordersAfter;
    };
    const Case cases[] = {{"send again", 2}, {"dismiss", 1}};
    await(rest->start());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString localId = QStringLiteral("A-%1").arg(++n);
        rest->put(order(localId, {item(QStringLiteral("a1"), QStringLiteral("p1"))}));
        rest->op(QStringLiteral("create"), localId, Json{{"keys", keys({"a1"})}});
        office.state().restaurant.createAnswersLost = 1;
        await(rest->flush());
        EXPECT_FALSE(controller->online());
        ASSERT_EQ(madeFor(localId).size(), 1);
        EXPECT_FALSE(rest->byLocal(localId)->id);
        // Paid on another device meanwhile: no longer among the open orders.
        ASSERT_TRUE(payOrderElsewhere(office, madeFor(localId)[0]));

        backOnline();
        await(rest->flush());
        ASSERT_EQ(madeFor(localId).size(), 1) << "made a second time";
        ASSERT_EQ(rest->queue().size(), 1u);
        const std::vector<OrderOp> failed = rest->failedOps();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].kind, u"create");
        ASSERT_TRUE(failed[0].error);
        EXPECT_EQ(rows::textAt(*failed[0].error, "code"), u"pos.order_maybe_sent");
        EXPECT_FALSE(rows::textAt(*failed[0].error, "messageAr").isEmpty());
        EXPECT_TRUE(rows::textAt(*failed[0].error, "messageEn").contains(QStringLiteral("may already be")));
        // Later flushes leave it to staff.
        await(rest->flush());
        EXPECT_EQ(madeFor(localId).size(), 1);
        // Stored so: it is there after a restart too.
        const std::optional<Json> queue = stored("rest.queue");
        ASSERT_TRUE(queue && queue->size() == 1);
        EXPECT_EQ(rows::textAt(rows::field(queue->at(0), "error"), "code"), u"pos.order_maybe_sent");

        if (std::string_view(c.action) == "send again")
            await(rest->retryOp(rest->failedOps()[0].id));
        else
            rest->dropOp(rest->failedOps()[0].id);
        EXPECT_TRUE(rest->queue().empty());
        EXPECT_EQ(madeFor(localId).size(), c.ordersAfter);
        if (c.ordersAfter == 2) {
            EXPECT_EQ(rest->byLocal(localId)->id.value_or(QString()), madeFor(localId)[1]);
        }
    }
}

// A server fault of the back office's own says the order was not made, and
// the create goes again by itself; a gateway's time-out or bad gateway says
// nothing of what stood behind it: the order may have been made (and paid
// elsewhere since), so the create waits for staff.
TEST_F(RestaurantOutboxKeptTest, ACreateAnsweredByAGatewayFaultIsNotMadeAgainByItself)
{
    struct Case {
        int status;
        bool madeBehind; // the back office made the order before the fault
        const char* failedCode; // empty: sent again and made once
    };
    const Case cases[] = {{503, false, ""}, {502, true, "pos.order_maybe_sent"}, {504, true, "pos.order_maybe_sent"}};
    await(rest->start());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QString localId = QStringLiteral("G-%1").arg(++n);
        rest->put(order(localId, {item(QStringLiteral("g1"), QStringLiteral("p1"))}));
        rest->op(QStringLiteral("create"), localId, Json{{"keys", keys({"g1"})}});
        bool faulted = false;
        office.setLever([&](FakeRequest& request, const std::function<FakeReply()>& route) {
            if (faulted || request.method != "POST" || request.path != u"/v1/orders")
                return route();
            faulted = true;
            if (c.madeBehind)
                route();
            return FakeReply::error(c.status, QStringLiteral("server.fault"));
        });
        await(rest->flush());
        office.setLever({});
        ASSERT_TRUE(faulted);
        if (c.madeBehind) {
            ASSERT_EQ(madeFor(localId).size(), 1);
            ASSERT_TRUE(payOrderElsewhere(office, madeFor(localId)[0]));
        }
        backOnline();
        await(rest->flush());
        await(rest->flush());
        EXPECT_EQ(madeFor(localId).size(), 1) << "made a second time, or never";
        if (std::string_view(c.failedCode).empty()) {
            EXPECT_TRUE(rest->failedOps().empty());
            EXPECT_TRUE(rest->queue().empty());
        } else {
            const std::vector<OrderOp> failed = rest->failedOps();
            ASSERT_EQ(failed.size(), 1u);
            ASSERT_TRUE(failed[0].error);
            EXPECT_EQ(rows::textAt(*failed[0].error, "code"), QString::fromLatin1(c.failedCode));
            rest->dropOp(failed[0].id);
        }
    }
}

// Each write of an order reaches the back office once when its connection
// closes without an answer: nothing sends it again behind the till's back.
// Once back online the till finds out what became of it (the order or lines
// looked up, a fire or settle asked again), and the back office, which takes
// every request as new, ends with one order, its lines once, one settlement.
TEST_F(RestaurantOutboxKeptTest, AWriteWhoseConnectionClosesUnansweredIsAppliedOnce)
{
    using Loss = FakeBackOffice::Loss;
    struct Case {
        const char* kind;
        QByteArray method;
        const char* pathEnd; // empty: the path is /v1/orders itself
        Loss loss;
    };
    const Case cases[] = {
        {"create", "POST", "", Loss::closed},         {"create", "POST", "", Loss::notHttp},
        {"add", "POST", "/items", Loss::closed},      {"fire", "POST", "/fire", Loss::closed},
        {"void", "DELETE", "", Loss::closed},         {"move", "POST", "/move", Loss::notHttp},
        {"settle", "POST", "/settle", Loss::closed},
    };
    await(rest->start());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.loss == Loss::notHttp ? ", not HTTP" : ""));
        const QString localId = QStringLiteral("W-%1").arg(++n);
        const QString sale = QStringLiteral("S-%1").arg(n);
        const auto picked = [&c](const FakeRequest& r) {
            if (r.method != c.method)
                return false;
            if (c.method == "DELETE")
                return r.path.contains(QStringLiteral("/items/"));
            return *c.pathEnd ? r.path.endsWith(QLatin1String(c.pathEnd)) && r.path != u"/v1/orders"
                              : r.path == u"/v1/orders";
        };
        const auto onWire = [&] {
            int count = 0;
            for (const FakeRequest& r : office.requests())
                count += picked(r) ? 1 : 0;
            return count;
        };
        office.clearRequests();
        rest->put(order(localId, {item(QStringLiteral("w1"), QStringLiteral("p1")), item(QStringLiteral("w2"), QStringLiteral("p1"))}));
        rest->op(QStringLiteral("create"), localId, Json{{"keys", keys({"w1"})}});
        rest->op(QStringLiteral("add"), localId, Json{{"keys", keys({"w2"})}});
        rest->op(QStringLiteral("fire"), localId, Json{{"keys", keys({"w1", "w2"})}});
        rest->op(QStringLiteral("void"), localId, Json{{"key", "w1"}, {"reason", "wrong dish"}});
        rest->op(QStringLiteral("move"), localId, Json{{"tableId", "t-2"}});
        rest->op(QStringLiteral("settle"), localId, Json{{"localNumber", sale.toStdString()}});
        office.loseAnswers(picked, 1, c.loss);

        await(rest->flush());
        EXPECT_FALSE(controller->online()) << "the lost answer reads as the network gone";
        EXPECT_EQ(onWire(), 1) << "sent again by the HTTP layer";

        backOnline();
        await(rest->flush());
        EXPECT_TRUE(rest->failedOps().empty());
        EXPECT_TRUE(rest->queue().empty());
        const QStringList made = madeFor(localId);
        ASSERT_EQ(made.size(), 1) << "orders made for one order";
        const Json& there = office.state().restaurant.orders[made[0]];
        ASSERT_EQ(there["items"].size(), 2u) << there.dump();
        EXPECT_EQ(there["items"][0].value("status", ""), "void");
        EXPECT_EQ(there["items"][1].value("status", ""), "fired");
        EXPECT_EQ(there.value("tableId", ""), "t-2");
        EXPECT_EQ(there.value("status", ""), "paid");
        EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("settle %1 ").arg(made[0])).size(), 1);
        const std::optional<RestOrder> here = rest->byLocal(localId);
        ASSERT_TRUE(here);
        EXPECT_EQ(here->id.value_or(QString()), made[0]);
        EXPECT_EQ(here->status, u"paid");
    }
}

// A create the back office never saw (its connection was refused) is sent
// again by itself once the till is back online; only a lost answer waits for
// staff. The till goes offline either way.
TEST_F(RestaurantOutboxKeptTest, ACreateThatNeverLeftIsSentAgainByItself)
{
    await(rest->start());
    const QString localId = QStringLiteral("N-1");
    rest->put(order(localId, {item(QStringLiteral("n1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), localId, Json{{"keys", keys({"n1"})}});
    office.clearRequests();
    office.refuseConnections(true);
    await(rest->flush());
    office.refuseConnections(false);
    EXPECT_FALSE(controller->online());
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/orders")).isEmpty());
    ASSERT_EQ(rest->queue().size(), 1u);
    EXPECT_FALSE(rest->queue()[0].sent);
    const std::optional<Json> queue = stored("rest.queue");
    ASSERT_TRUE(queue && queue->size() == 1);
    EXPECT_EQ(rows::field(queue->at(0), "sent"), Json(false));

    backOnline();
    await(rest->flush());
    EXPECT_TRUE(rest->failedOps().empty());
    EXPECT_TRUE(rest->queue().empty());
    ASSERT_EQ(madeFor(localId).size(), 1);
    EXPECT_EQ(rest->byLocal(localId)->id.value_or(QString()), madeFor(localId)[0]);
}

// An order the back office holds twice anyway (two open orders made for one
// order here, by a network that sent the request again): the till follows
// the first and lists the other beside it with its own number, for staff to
// cancel; a refresh of the open orders keeps both apart.
TEST_F(RestaurantOutboxKeptTest, ATwinOrderThereIsShownBesideTheOneFollowed)
{
    await(rest->start());
    const QString localId = QStringLiteral("D-1");
    rest->put(order(localId, {item(QStringLiteral("d1"), QStringLiteral("p1"))}));
    rest->op(QStringLiteral("create"), localId, Json{{"keys", keys({"d1"})}});
    office.loseAnswers([](const FakeRequest& r) { return r.method == "POST" && r.path == u"/v1/orders"; });
    await(rest->flush());
    ASSERT_EQ(madeFor(localId).size(), 1);
    FakeRestaurantState& r = office.state().restaurant;
    const QString first = madeFor(localId)[0];
    r.orders[first]["number"] = "41";
    Json twin = r.orders[first];
    twin["id"] = "o-twin";
    twin["number"] = "42";
    twin["items"][0]["id"] = "i-twin";
    r.orders.insert(QStringLiteral("o-twin"), twin);
    r.orderIds << QStringLiteral("o-twin");

    backOnline();
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(rest->byLocal(localId)->id.value_or(QString()), first);
        EXPECT_EQ(rest->byLocal(localId)->number.value_or(QString()), u"41");
        std::optional<RestOrder> other;
        for (const QString& id : rest->orderIds()) {
            const std::optional<RestOrder> o = rest->byLocal(id);
            if (o && o->id == u"o-twin")
                other = o;
        }
        ASSERT_TRUE(other) << "the second order there is not shown";
        EXPECT_NE(other->localId, localId);
        EXPECT_TRUE(other->isActive());
        EXPECT_EQ(other->number.value_or(QString()), u"42");
    };
    check("after the create");
    EXPECT_FALSE(reports.filter(QStringLiteral("41")).filter(QStringLiteral("42")).isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    // Staff are told, with both numbers, until they dismiss it.
    ASSERT_EQ(rest->twinOrders().size(), 1u);
    EXPECT_EQ(rest->twinOrders()[0].localId, localId);
    EXPECT_EQ(rest->twinOrders()[0].followed, u"#41");
    EXPECT_EQ(rest->twinOrders()[0].others, QStringList{QStringLiteral("#42")});
    await(rest->refreshOrders());
    check("after a refresh");
    EXPECT_EQ(rest->twinOrders().size(), 1u);
    rest->dismissTwins(localId);
    EXPECT_TRUE(rest->twinOrders().empty());
}

} // namespace
} // namespace pos::test
