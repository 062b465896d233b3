// A waiter's handheld beside the cashier of the same branch, both against
// the fake back office: what the cashier settles, cancels or splits reaches
// the handheld's floor without a reconnect.
#include "restaurant_fixture.h"
#include "two_till_fixture.h"

#include "fake_back_office/fake_live_link.h"
#include "live_wait.h"

namespace pos::test {
namespace {

Product dish(const char* id, const char* price)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = QStringLiteral("طبق ") + p.id;
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.salePrice = QString::fromLatin1(price);
    return p;
}

class RestaurantHandheldTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions << QStringLiteral("orders.create") << QStringLiteral("orders.view")
                              << QStringLiteral("orders.manage") << QStringLiteral("pos.void.approve");
        }
        office.state().restaurant.setup = Json::parse(R"({"floors": [{"id": "f1", "nameAr": "الصالة", "sort": 1,
            "tables": [{"id": "t1", "name": "1"}, {"id": "t2", "name": "2"}]}]})");
        for (const char* id : {"p1", "p2"})
            office.state().sync.putRow(QStringLiteral("products"),
                                       Json{{"id", id}, {"name_ar", utf8(dish(id, "10").nameAr)}, {"sale_price", "10"},
                                            {"active", true}});

        // The cashier: shift open, signed in.
        pairDemo();
        LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-cashier");
        shift.openedAt = QStringLiteral("2026-01-01T08:00:00.000+03:00");
        store->putShift(shift);
        signIn();
        await(rest->start());

        // The handheld of the same branch, its live link up.
        office.state().pairingCodes.append(
            {QStringLiteral("MODE-waiter"), QStringLiteral("b-main"), QStringLiteral("W01"), QStringLiteral("waiter"),
             QStringLiteral("waiter"), false});
        handheld = std::make_unique<SecondTill>(office, clock);
        handheld->pair(QStringLiteral("MODE-waiter"));
        handheld->signInAs(QStringLiteral("u-cashier"), QStringLiteral("1111"));
        await(hand().start());
        ASSERT_TRUE(waitUntil([&] { return hand().liveUp(); }));
    }
    void TearDown() override
    {
        handheld.reset();
        RestaurantFixture::TearDown();
    }

    RestaurantController& hand() { return *handheld->rest; }

    // An order the cashier sent for a table, and the handheld's copy of it.
    RestOrder tableOrder(const QString& tableId, int dishes)
    {
        const RestOrder o = rest->newOrder(OrderType::dineIn, tableId);
        for (int n = 0; n < dishes; ++n)
            rest->addItem(o.localId, dish(n % 2 ? "p2" : "p1", "10"), 1, std::nullopt);
        await(rest->send(o.localId, std::nullopt, false));
        const RestOrder sent = *rest->byLocal(o.localId);
        EXPECT_TRUE(sent.id);
        await(hand().refreshOrders());
        EXPECT_TRUE(onHandheld(*sent.id)) << "the handheld has the table's order";
        return sent;
    }

    // The handheld's copy of a server order, while it is open there.
    std::optional<RestOrder> onHandheld(const QString& serverId)
    {
        for (const RestOrder& o : hand().openOrders()) {
            if (o.id == serverId)
                return o;
        }
        return std::nullopt;
    }

    // The open orders the handheld shows on a table.
    std::vector<RestOrder> onTable(const QString& tableId)
    {
        std::vector<RestOrder> out;
        for (const RestOrder& o : hand().openOrders()) {
            if (o.tableId == tableId)
                out.push_back(o);
        }
        return out;
    }

    std::unique_ptr<SecondTill> handheld;
};

// Settled or cancelled at the counter: the back office tells the branch's
// other devices, and the handheld drops the order from its floor (no Pay
// offered there any more) without asking.
TEST_F(RestaurantHandheldTest, AnOrderPaidOrCancelledAtTheCounterLeavesTheHandheldWithinSeconds)
{
    struct Case {
        const char* name;
        const char* table;
        const char* event;
        std::function<void(const RestOrder&)> close;
    };
    const Case cases[] = {
        {"paid", "t1", "order.paid",
         [this](const RestOrder& o) {
             await(rest->preparePay(o.localId));
             await(rest->pay(o.localId, {Tender{QStringLiteral("cash"), rest->byLocal(o.localId)->total()}}));
             await(rest->flush());
         }},
        {"cancelled", "t2", "order.cancelled",
         [this](const RestOrder& o) { await(rest->cancelOrder(o.localId, QStringLiteral("guest left"))); }},
    };
    const QString handheldId = handheld->controller->device()->deviceId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RestOrder o = tableOrder(QString::fromLatin1(c.table), 2);
        ASSERT_TRUE(o.id);
        const int requestsBefore = int(office.requests().size());
        c.close(o);
        ASSERT_TRUE(rest->queue().empty());
        ASSERT_TRUE(waitUntil([&] { return !onHandheld(*o.id); })) << "the handheld still offers the order";
        EXPECT_TRUE(onTable(QString::fromLatin1(c.table)).empty());
        EXPECT_TRUE(office.live().branchPushes.contains(QString::fromLatin1(c.event) + QLatin1Char(' ') + handheldId))
            << office.live().branchPushes.join(QStringLiteral(", ")).toStdString();
        // Told, not polled: the handheld asked the back office nothing.
        const QList<FakeRequest> seen = office.requests();
        const QByteArray handheldToken = handheld->controller->api().deviceToken().value_or(QString()).toUtf8();
        for (int i = requestsBefore; i < int(seen.size()); ++i)
            EXPECT_FALSE(seen[i].header("x-t1-device") == handheldToken) << seen[i].path.toStdString();
    }
    // The device that made the change is not told of it.
    const QString cashierId = controller->device()->deviceId;
    for (const QString& push : office.live().branchPushes)
        EXPECT_FALSE(push.endsWith(cashierId));
}

// No event tells of a split: the handheld's full tick reads the open orders,
// so the table shows the parts, not the bill that was split.
TEST_F(RestaurantHandheldTest, ASplitAtTheCounterReachesTheHandheldFloorWithinOneFullTick)
{
    const RestOrder o = tableOrder(QStringLiteral("t1"), 2);
    ASSERT_TRUE(o.id);
    const std::vector<RestOrder> parts = await(rest->split(o.localId, QStringLiteral("equal"), 2));
    ASSERT_EQ(parts.size(), 2u);

    await(hand().tick(false));
    EXPECT_TRUE(onHandheld(*o.id)) << "a short tick reads no orders";

    await(hand().tick(true));
    EXPECT_FALSE(onHandheld(*o.id)) << "the split bill left the floor";
    QStringList shown;
    for (const RestOrder& part : onTable(QStringLiteral("t1")))
        shown << part.id.value_or(QString());
    shown.sort();
    QStringList made;
    for (const RestOrder& part : parts)
        made << part.id.value_or(QString());
    made.sort();
    EXPECT_EQ(shown, made);
}

} // namespace
} // namespace pos::test
