#include "restaurant_fixture.h"

#include "fake_back_office/fake_live_link.h"
#include "live_wait.h"

namespace pos::test {
namespace {

class RestaurantLiveTest : public RestaurantFixture {
protected:
    // Pairs as a device of this mode.
    void pairAs(const QString& mode)
    {
        const QString code = QStringLiteral("MODE-") + mode;
        office.state().pairingCodes.append({code, QStringLiteral("b-main"), QStringLiteral("X01"), mode, mode, false});
        await(controller->pair(code));
        await(controller->settle());
    }
    QString deviceId() const { return controller->device()->deviceId; }
    void prefs(const char* json) { store->setKv(QStringLiteral("rest.prefs"), QString::fromUtf8(json)); }
    void grantOrders()
    {
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions << QStringLiteral("orders.view") << QStringLiteral("orders.manage");
        }
    }
    // A cashier with the restaurant screens, signed in, its link up.
    void liveCashier()
    {
        grantOrders();
        pairDemo();
        signIn();
        prefs(R"({"cashierMode":"on"})");
        await(rest->start());
        ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    }
    // Sends an event, then one that every cashier answers with a notification
    // ("order.ready" for no order): both arrive in order on the one link, so
    // once the second has been handled, so has the first.
    void pushThenMark(const QString& type, const Json& data)
    {
        const int before = restNotifications;
        office.live().push(type, data);
        office.live().push(QStringLiteral("order.ready"), {{"id", "no-such-order"}});
        ASSERT_TRUE(waitUntil([&] { return restNotifications > before; }));
    }
    RestOrder serverOrder(const QString& localId, const QString& serverId, const QString& status)
    {
        RestOrder o = order(localId, {item(QStringLiteral("k1"), QStringLiteral("p1"))});
        o.id = serverId;
        o.status = status;
        o.items[0].id = QStringLiteral("i-") + localId;
        return o;
    }
};

TEST_F(RestaurantLiveTest, TopicsFollowTheDeviceRole)
{
    struct Case {
        const char* name;
        const char* mode;
        const char* prefs;
        QStringList expected; // "<id>" stands for the device id
    };
    const char* stations = R"({"stations":[{"id":"s-2","sort":2},{"id":"s-1","sort":1},{"id":"s-3","sort":3}],
                               "device":{"stationIds":["s-3"]}})";
    const Case cases[] = {
        {"hub: every station, then its orders", "cashier", R"({"lanRole":"main"})", {"kds:s-1", "kds:s-2", "kds:s-3", "orders:<id>"}},
        {"kitchen display: its filter", "kitchen", R"({"kdsFilter":["s-2","s-9"]})", {"kds:s-2"}},
        {"kitchen display: its own stations", "kitchen", "{}", {"kds:s-3"}},
        {"waiter", "waiter", "{}", {"orders:<id>"}},
        {"ready board", "ready_board", "{}", {"orders:<id>"}},
        {"cashier with restaurant screens", "cashier", R"({"cashierMode":"on"})", {"orders:<id>"}},
        {"cashier without restaurant screens", "cashier", R"({"cashierMode":"off"})", {}},
        {"kiosk", "kiosk", "{}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup as the back office gives it at start.
        office.state().restaurant.setup = Json::parse(stations);
        prefs(c.prefs);
        pairAs(QString::fromUtf8(c.mode));
        remake();
        await(rest->start());
        QStringList expected = c.expected;
        expected.replaceInStrings(QStringLiteral("<id>"), deviceId());
        EXPECT_EQ(rest->liveTopics(), expected);
        await(rest->stop());
        await(controller->unpair());
    }
}

TEST_F(RestaurantLiveTest, ACashierWithRestaurantScreensListensToItsOrdersAndCatchesUpWhenGreeted)
{
    liveCashier();
    // Every link asks for this device's orders (a setup refresh that lands
    // once the link is up restarts it, with the same topics here).
    ASSERT_FALSE(office.live().topicsSeen.isEmpty());
    for (const QStringList& topics : office.live().topicsSeen)
        EXPECT_EQ(topics, QStringList{QStringLiteral("orders:") + deviceId()});
    // Coming up fetched the waiting delivery-app orders.
    ASSERT_TRUE(waitUntil([&] { return !office.requestsTo(QStringLiteral("/v1/pos/restaurant/pending")).isEmpty(); }));
    // The token is in the link's address only: nothing reported carries it.
    const QString token = *api.deviceToken();
    for (const QString& report : reports)
        EXPECT_FALSE(report.contains(token));

    // A drop is reported down; stopping ends the link for good.
    const int before = restNotifications;
    office.live().drop();
    ASSERT_TRUE(waitUntil([&] { return !rest->liveUp() && restNotifications > before; }));
    await(rest->stop());
    ASSERT_TRUE(waitUntil([&] { return office.live().openCount() == 0; }));
    EXPECT_FALSE(rest->liveUp());
}

TEST_F(RestaurantLiveTest, DevicesWithoutTopicsOpenNoLink)
{
    for (const QString& mode : {QStringLiteral("kiosk"), QStringLiteral("cashier")}) {
        SCOPED_TRACE(mode.toStdString());
        prefs(R"({"cashierMode":"off"})");
        pairAs(mode);
        remake();
        await(rest->start());
        await(controller->settle());
        // A request to the back office after the start: a link attempt would
        // have been made before it.
        await(api.time());
        EXPECT_FALSE(rest->liveUp());
        await(rest->stop());
        await(controller->unpair());
    }
    EXPECT_EQ(office.live().topicsSeen.size(), 0);
    EXPECT_EQ(office.live().refused, 0);
}

TEST_F(RestaurantLiveTest, OrderReadyMovesOnlyAnOpenOrFiredOrder)
{
    liveCashier();
    struct Case {
        const char* status;
        const char* after;
    };
    const Case cases[] = {
        {"open", "ready"}, {"fired", "ready"}, {"ready", "ready"}, {"served", "served"}, {"billed", "billed"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QString localId = QStringLiteral("L%1").arg(++n);
        const QString serverId = QStringLiteral("o-%1").arg(n);
        rest->put(serverOrder(localId, serverId, QString::fromLatin1(c.status)));
        pushThenMark(QStringLiteral("order.ready"), {{"id", serverId.toStdString()}, {"number", "12"}});
        EXPECT_EQ(rest->byLocal(localId)->status, QString::fromLatin1(c.after));
    }
    // The stored copy follows.
    bool stored = false;
    const Json orders = this->stored("rest.orders").value_or(Json::array());
    for (const Json& o : orders) {
        if (rows::textAt(o, "localId") == u"L1")
            stored = rows::textAt(o, "status") == u"ready";
    }
    EXPECT_TRUE(stored);
}

TEST_F(RestaurantLiveTest, AnEventForAnOrderTheCashierDoesNotWaitOnChangesNothing)
{
    liveCashier();
    office.state().restaurant.pending = Json::array({Json{{"id", "p-1"}, {"provider", "jahez"}, {"orderId", "o-77"}}});
    await(rest->refreshPending());
    ASSERT_EQ(rest->pending().size(), 1u);
    office.clearRequests();
    rest->put(serverOrder(QStringLiteral("L1"), QStringLiteral("o-1"), QStringLiteral("open")));

    // Not among the waiting delivery-app orders, and not an aggregator order:
    // no refresh, no notification beyond the marker's own.
    const int before = restNotifications;
    pushThenMark(QStringLiteral("order.cancelled"), {{"orderId", "o-2"}});
    pushThenMark(QStringLiteral("order.created"), {{"id", "o-5"}, {"type", "dine_in"}});
    pushThenMark(QStringLiteral("ticket.new"), {{"id", "t-1"}});
    EXPECT_EQ(restNotifications, before + 3);
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/pos/restaurant/pending")).isEmpty());
    EXPECT_EQ(rest->byLocal(QStringLiteral("L1"))->status, u"open");
}

TEST_F(RestaurantLiveTest, DeliveryAppEventsRefreshTheWaitingOrders)
{
    liveCashier();
    office.state().restaurant.pending = Json::array({Json{{"id", "p-1"}, {"provider", "jahez"}, {"orderId", "o-77"}}});
    await(rest->refreshPending());
    ASSERT_EQ(rest->pending().size(), 1u);

    // Cancelled at the delivery app: matched by "orderId", else by "id".
    office.state().restaurant.pending = Json::array();
    office.live().push(QStringLiteral("order.cancelled"), {{"id", "o-77"}});
    ASSERT_TRUE(waitUntil([&] { return rest->pending().empty(); }));

    office.state().restaurant.pending = Json::array({Json{{"id", "p-2"}, {"provider", "jahez"}, {"orderId", "o-78"}}});
    office.live().push(QStringLiteral("order.created"), {{"id", "o-78"}, {"type", "aggregator"}});
    ASSERT_TRUE(waitUntil([&] { return rest->pending().size() == 1; }));
    EXPECT_TRUE(rest->pendingFlash());
}

// Paid at the counter or cancelled on another device: the order leaves the
// open orders of every cashier and waiter, and cannot be paid there. The
// cashier that is the branch's kitchen hub too: its kitchen follows the
// event, and so do its own orders.
TEST_F(RestaurantLiveTest, AnOrderPaidOrCancelledElsewhereIsClosedHereToo)
{
    struct Case {
        const char* mode;
        const char* event;
        const char* status;
    };
    const Case cases[] = {
        {"cashier", "order.paid", "paid"},
        {"cashier", "order.cancelled", "cancelled"},
        {"waiter", "order.paid", "paid"},
        {"waiter", "order.cancelled", "cancelled"},
        {"hub", "order.paid", "paid"},
        {"hub", "order.cancelled", "cancelled"},
    };
    grantOrders();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.event);
        if (n == 0 || std::string_view(c.mode) != cases[n - 1].mode) {
            if (n > 0) {
                await(rest->stop());
                await(controller->unpair());
            }
            const bool hub = std::string_view(c.mode) == "hub";
            prefs(hub ? R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})" : R"({"cashierMode":"on"})");
            pairAs(hub ? QStringLiteral("cashier") : QString::fromLatin1(c.mode));
            remake();
            rest->lanPort = 0;
            signIn();
            await(rest->start());
            ASSERT_EQ(rest->kitchenState() != nullptr, hub);
            ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
        }
        const QString localId = QStringLiteral("L%1").arg(++n);
        const QString serverId = QStringLiteral("o-%1").arg(n);
        rest->put(serverOrder(localId, serverId, QStringLiteral("fired")));
        // Already closed here: the event changes nothing.
        rest->put(serverOrder(localId + QStringLiteral("x"), serverId + QStringLiteral("x"), QStringLiteral("paid")));
        pushThenMark(QString::fromLatin1(c.event), {{"orderId", serverId.toStdString()}});
        pushThenMark(QString::fromLatin1(c.event), {{"id", (serverId + QStringLiteral("x")).toStdString()}});
        EXPECT_EQ(rest->byLocal(localId)->status, QString::fromLatin1(c.status));
        EXPECT_EQ(rest->byLocal(localId + QStringLiteral("x"))->status, u"paid");
        const std::vector<RestOrder> open = rest->openOrders();
        EXPECT_TRUE(std::none_of(open.begin(), open.end(), [&](const RestOrder& o) { return o.localId == localId; }));
    }
}

} // namespace
} // namespace pos::test
