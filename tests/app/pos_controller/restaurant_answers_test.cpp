// Answers the outbox must read with care: requests the back office applied
// while their answer never came back, refusals, and answers that also hold
// lines another device added meanwhile.

#include "restaurant_fixture.h"

#include "sell/product.h"

// Texts in failure messages as text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pos::test {
namespace {

Product burger()
{
    Product p;
    p.id = QStringLiteral("p-burger");
    p.nameAr = QStringLiteral("برجر");
    p.nameEn = QStringLiteral("Burger");
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.categoryId = QStringLiteral("c-main");
    p.salePrice = QStringLiteral("12");
    return p;
}

class RestaurantAnswersTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions.append(QStringLiteral("orders.create"));
        }
        pairDemo();
        signIn();
        await(rest->start());
    }
    void TearDown() override
    {
        office.setLever({});
        RestaurantFixture::TearDown();
    }

    // The back office applies the next POSTs to a path ending so, but the
    // connection closes before any answer; a request sent again is applied
    // again.
    void loseAnswers(const QString& pathEnd, int count)
    {
        office.loseAnswers([pathEnd](const FakeRequest& r) { return r.method == "POST" && r.path.endsWith(pathEnd); },
                           count);
    }
    void answersComeBack()
    {
        office.setLever({});
        await(controller->tick());
        ASSERT_TRUE(controller->online());
    }
    QStringList serverOrdersOf(const QString& localId)
    {
        QStringList out;
        FakeRestaurantState& r = office.state().restaurant;
        for (const QString& id : r.orderIds) {
            if (r.orders[id].value("localId", "") == localId.toStdString())
                out.append(id);
        }
        return out;
    }
};

TEST_F(RestaurantAnswersTest, ANewOrderWhoseAnswerWasLostIsNotMadeTwice)
{
    // Sent with and without fire: each is made once and keeps its state.
    for (const bool fire : {false, true}) {
        SCOPED_TRACE(fire ? "fire" : "hold");
        const RestOrder o = rest->newOrder(OrderType::takeaway);
        const RestItem first = rest->addItem(o.localId, burger(), 1, std::nullopt);

        loseAnswers(QStringLiteral("/v1/orders"), 1);
        await(rest->send(o.localId, std::nullopt, fire));
        EXPECT_FALSE(controller->online());
        EXPECT_EQ(kinds(), QStringList{QStringLiteral("create ") + o.localId});
        ASSERT_EQ(serverOrdersOf(o.localId).size(), 1);
        // Another device that found the order adds the same dish meanwhile.
        office.state().restaurant.orders[serverOrdersOf(o.localId)[0]]["items"].push_back(
            Json{{"productId", "p-burger"}, {"qty", "1"}, {"course", 1}, {"id", "i-other"}, {"status", "held"}});

        answersComeBack();
        await(rest->flush());
        EXPECT_TRUE(rest->queue().empty());
        const QStringList held = serverOrdersOf(o.localId);
        ASSERT_EQ(held.size(), 1);
        const RestOrder local = *rest->byLocal(o.localId);
        EXPECT_EQ(local.id, held[0]);
        const Json& server = office.state().restaurant.orders[held[0]];
        // Ours is the line the create made, the first; the other device's follows.
        ASSERT_EQ(server["items"].size(), 2u);
        ASSERT_EQ(local.items.size(), 2u);
        EXPECT_EQ(local.items[0].key, first.key);
        EXPECT_EQ(local.items[0].id, QString::fromStdString(server["items"][0].value("id", "")));
        EXPECT_EQ(local.items[0].status, fire ? QStringLiteral("fired") : QStringLiteral("held"));
        EXPECT_EQ(local.items[1].id, QStringLiteral("i-other"));

        // Later lines go to that order.
        rest->addItem(o.localId, burger(), 2, std::nullopt);
        await(rest->send(o.localId, std::nullopt, false));
        EXPECT_TRUE(rest->queue().empty());
        EXPECT_EQ(office.state().restaurant.orders[held[0]]["items"].size(), 3u);
    }
}

TEST_F(RestaurantAnswersTest, AFireWhoseAnswerWasLostLeavesTheLinesAsTheKitchenHasThem)
{
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    const RestItem held = rest->addItem(o.localId, burger(), 2, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));
    ASSERT_TRUE(rest->queue().empty());

    // Fired without a course: the back office fires every waiting line,
    // the one held before too.
    Product tea = burger();
    tea.id = QStringLiteral("p-tea");
    const RestItem added = rest->addItem(o.localId, tea, 1, std::nullopt);
    loseAnswers(QStringLiteral("/fire"), 1);
    await(rest->send(o.localId, std::nullopt, true));
    EXPECT_FALSE(controller->online());

    answersComeBack();
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    const RestOrder local = *rest->byLocal(o.localId);
    const Json& server = office.state().restaurant.orders[*local.id];
    QMap<QString, QString> statuses;
    for (const Json& i : server["items"])
        statuses.insert(QString::fromStdString(i.value("id", "")), QString::fromStdString(i.value("status", "")));
    ASSERT_EQ(local.items.size(), 2u);
    for (const RestItem& i : local.items) {
        SCOPED_TRACE(qPrintable(i.key == held.key ? QStringLiteral("held before") : QStringLiteral("added")));
        ASSERT_TRUE(i.id);
        EXPECT_EQ(i.status, QStringLiteral("fired"));
        EXPECT_EQ(statuses.value(*i.id), QStringLiteral("fired"));
    }
    EXPECT_EQ(local.items[1].key, added.key);
}

TEST_F(RestaurantAnswersTest, LinesAnotherDeviceAddedMeanwhileAreNotTakenForOurs)
{
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    rest->addItem(o.localId, burger(), 1, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));
    const QString orderId = *rest->byLocal(o.localId)->id;
    Json& server = office.state().restaurant.orders[orderId];

    // First refused, then answered; each time another device has just
    // added the same dish.
    const auto otherDeviceAdds = [&server](const char* id) {
        server["items"].push_back(Json{{"productId", "p-burger"}, {"qty", "1"}, {"course", 1}, {"id", id}, {"status", "held"}});
    };
    const RestItem ours = rest->addItem(o.localId, burger(), 1, std::nullopt);
    office.setLever([&](FakeRequest& request, const std::function<FakeReply()>& route) {
        if (request.method == "POST" && request.path.endsWith(QStringLiteral("/items"))) {
            if (server["items"].size() == 1) {
                otherDeviceAdds("i-other-1");
                return FakeReply::error(409, QStringLiteral("order.busy"), QStringLiteral("الطلب مشغول."),
                                        QStringLiteral("The order is busy."));
            }
            otherDeviceAdds("i-other-2");
        }
        return route();
    });
    await(rest->send(o.localId, std::nullopt, false));
    ASSERT_EQ(rest->failedOps().size(), 1u);
    await(rest->retryOp(rest->failedOps()[0].id));
    EXPECT_TRUE(rest->queue().empty());

    // Sent again rather than matched with the other device's line, and
    // given the id of the line its request made: the last one.
    ASSERT_EQ(server["items"].size(), 4u);
    const QString made = QString::fromStdString(server["items"][3].value("id", ""));
    const RestOrder local = *rest->byLocal(o.localId);
    QStringList ids;
    for (const RestItem& i : local.items) {
        ids.append(i.id.value_or(QString()));
        if (i.key == ours.key) {
            EXPECT_EQ(i.id, made);
        }
    }
    ids.sort();
    QStringList serverIds;
    for (const Json& i : server["items"])
        serverIds.append(QString::fromStdString(i.value("id", "")));
    serverIds.sort();
    EXPECT_EQ(ids, serverIds);
}

} // namespace
} // namespace pos::test
