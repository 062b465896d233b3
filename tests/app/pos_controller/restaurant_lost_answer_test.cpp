// Requests the back office applied while their answer never came back: the
// retry must not apply them a second time.

#include "restaurant_fixture.h"

#include "sell/product.h"

// Texts in failure messages as text.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pos::test {
namespace {

// Plain product used for order lines. A test that needs a second product copies it and changes the
// id.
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

// Starts each test with a paired, signed-in cashier and a started restaurant module. A test then
// runs in three steps: loseAnswers() cuts off the reply to a chosen request, answersComeBack()
// restores the link, and flush() retries what stayed queued.
class RestaurantLostAnswerTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        // Granted before pairing and sign-in, so whatever those steps read from the staff list
        // already includes it.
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
        // The lever captures this fixture, so it is removed before the base class takes the rest
        // down.
        office.setLever({});
        RestaurantFixture::TearDown();
    }

    // The back office applies the next POSTs to a path ending so (and the
    // network's resend of each) but the connection drops before any answer.
    void loseAnswers(const QString& pathEnd, int count)
    {
        // The lambda is mutable because its own copy of count goes down from call to call. With
        // count 1, the first matching POST is routed and dropped, its resend is dropped too, and
        // the next one gets a normal answer.
        office.setLever([this, pathEnd, count](FakeRequest& request, const std::function<FakeReply()>& route) mutable {
            if (request.method != "POST" || !request.path.endsWith(pathEnd))
                return route();
            const QByteArray signature = request.body;
            // A body equal to the last lost one is taken as the resend. It is dropped without
            // being routed, so the server state changes once per lost request, and it does not use
            // up count.
            if (signature == m_lastLost) {
                m_lastLost.clear();
                return FakeReply::dropped();
            }
            if (count == 0)
                return route();
            // Routed for its effect on the server state alone; the reply is thrown away.
            route();
            m_lastLost = signature;
            --count;
            return FakeReply::dropped();
        });
    }
    void answersComeBack()
    {
        office.setLever({});
        // Otherwise a retry with the same body, under a later loseAnswers(), would pass for a
        // resend and never reach the server.
        m_lastLost.clear();
        // The lost answer left the controller offline; this tick has to bring it back online
        // before a test flushes the queue. A failed assert here ends only this helper, not the
        // calling test.
        await(controller->tick());
        ASSERT_TRUE(controller->online());
    }
    // Server ids of the orders carrying this local id, in server order. Two entries mean that a
    // retry made the order again.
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

private:
    QByteArray m_lastLost;
};

TEST_F(RestaurantLostAnswerTest, ANewOrderWhoseAnswerWasLostIsNotMadeTwice)
{
    // Sent with and without fire: each is made once and keeps its state.
    for (const bool fire : {false, true}) {
        SCOPED_TRACE(fire ? "fire" : "hold");
        const RestOrder o = rest->newOrder(OrderType::takeaway);
        const RestItem first = rest->addItem(o.localId, burger(), 1, std::nullopt);

        loseAnswers(QStringLiteral("/v1/orders"), 1);
        await(rest->send(o.localId, std::nullopt, fire));
        EXPECT_FALSE(controller->online());
        // The device still holds the create as unsent, although the server already has the order,
        // as the next check shows.
        EXPECT_EQ(kinds(), QStringList{QStringLiteral("create ") + o.localId});
        ASSERT_EQ(serverOrdersOf(o.localId).size(), 1);

        answersComeBack();
        await(rest->flush());
        EXPECT_TRUE(rest->queue().empty());
        const QStringList held = serverOrdersOf(o.localId);
        ASSERT_EQ(held.size(), 1);
        const RestOrder local = *rest->byLocal(o.localId);
        EXPECT_EQ(local.id, held[0]);
        const Json& server = office.state().restaurant.orders[held[0]];
        ASSERT_EQ(server["items"].size(), 1u);
        ASSERT_EQ(local.items.size(), 1u);
        // The line keeps its local key and takes its id from the server's line.
        EXPECT_EQ(local.items[0].key, first.key);
        EXPECT_EQ(local.items[0].id, QString::fromStdString(server["items"][0].value("id", "")));
        EXPECT_EQ(local.items[0].status, fire ? QStringLiteral("fired") : QStringLiteral("held"));

        // Later lines go to that order.
        rest->addItem(o.localId, burger(), 2, std::nullopt);
        // Two lines on the same server order show that the device uses the id it learned from the
        // retry.
        await(rest->send(o.localId, std::nullopt, false));
        EXPECT_TRUE(rest->queue().empty());
        EXPECT_EQ(office.state().restaurant.orders[held[0]]["items"].size(), 2u);
    }
}

TEST_F(RestaurantLostAnswerTest, AFireWhoseAnswerWasLostLeavesTheLinesAsTheKitchenHasThem)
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
    // Only paths ending in "/fire" lose their answer, so a request that adds the new line under
    // another path is answered as usual.
    loseAnswers(QStringLiteral("/fire"), 1);
    await(rest->send(o.localId, std::nullopt, true));
    EXPECT_FALSE(controller->online());

    answersComeBack();
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    const RestOrder local = *rest->byLocal(o.localId);
    const Json& server = office.state().restaurant.orders[*local.id];
    // Keyed by the server's line id, so the comparison does not depend on both sides listing the
    // lines in the same order.
    QMap<QString, QString> statuses;
    for (const Json& i : server["items"])
        statuses.insert(QString::fromStdString(i.value("id", "")), QString::fromStdString(i.value("status", "")));
    ASSERT_EQ(local.items.size(), 2u);
    for (const RestItem& i : local.items) {
        SCOPED_TRACE(qPrintable(i.key == held.key ? QStringLiteral("held before") : QStringLiteral("added")));
        // Checked first because the id is dereferenced below.
        ASSERT_TRUE(i.id);
        EXPECT_EQ(i.status, QStringLiteral("fired"));
        EXPECT_EQ(statuses.value(*i.id), QStringLiteral("fired"));
    }
    EXPECT_EQ(local.items[1].key, added.key);
}

} // namespace
} // namespace pos::test
