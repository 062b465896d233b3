/*
 * Runs RestaurantApi against an in-process fake back office and checks both sides of each call:
 * the request that went out and the answer that came back. The fixture seeds the office with a
 * device and a staff token, and calls go from the api through PosApi and the HTTP client to the
 * office. The tests then read lastRequest for the latest request, or the office's state for the
 * effects. Order matters within a test, since each call builds on what earlier ones left in the
 * office, and lastRequest must be read before the next call.
 */
#include "restaurant/restaurant_api.h"

#include "core/errors.h"
#include "device/pos_api.h"
#include "restaurant/rest_order.h"

#include "async_wait.h"
#include "fake_back_office/fake_back_office.h"

#include "t1_api/t1_api_client.h"
#include "t1_api/t1_api_exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace pos {
namespace {

using test::FakeBackOffice;
using test::FakeReply;
using test::FakeRequest;
using t1api::T1ApiException;

// Goes out in the x-t1-device header. The fixture registers it with the office and sets it on
// posApi; both sides must agree.
const QString kDevice = QStringLiteral("dev-token-1");
// Passed to each staff call and sent as the bearer token; the office maps it to a cashier user.
const QString kStaff = QStringLiteral("staff-token-1");

// Gives each test its own office and client, so orders, logs and scripted replies do not carry
// over between tests.
class RestaurantApiTest : public ::testing::Test {
protected:
    RestaurantApiTest()
        : client(office.baseUrl(), QStringLiteral("ar"), 5s, /*useCookies=*/false)
        , posApi(client)
        , api(posApi)
    {
        // The office must know the device and the staff token before the first call, as it answers
        // device.invalid or auth.session_expired when they are absent.
        office.state().seedDemo();
        test::FakeDevice device;
        device.deviceId = QStringLiteral("d-1");
        device.token = kDevice;
        device.mode = QStringLiteral("cashier");
        office.state().devices.append(device);
        office.state().staffTokens.insert(kStaff, QStringLiteral("u-cashier"));
        posApi.setDeviceToken(kDevice);
    }

    template <typename T>
    T await(QCoro::Task<T> task)
    {
        return test::await(std::move(task));
    }

    // Returns the exception so that a test can check its code, status and messages together. Only
    // T1ApiException is caught; an ArgumentError passes through, which is why those cases use
    // EXPECT_THROW with await.
    template <typename T>
    T1ApiException failureOf(QCoro::Task<T> task)
    {
        try {
            test::await(std::move(task));
        } catch (const T1ApiException& e) {
            return e;
        }
        ADD_FAILURE() << "the call did not fail";
        // Keeps the caller going after the recorded failure; the values -1 and "none" match none
        // of the expected ones.
        return T1ApiException(-1, QStringLiteral("none"));
    }

    // Members are built in declaration order: the client needs the running office's address,
    // posApi needs the client, and api needs posApi. Moving a line would use a member before it
    // exists.
    FakeBackOffice office;
    t1api::T1ApiClient client;
    PosApi posApi;
    RestaurantApi api;
};

TEST_F(RestaurantApiTest, AnOrderGoesThroughItsDay)
{
    RestItem burger;
    burger.key = QStringLiteral("k1");
    burger.productId = QStringLiteral("p-burger");
    burger.qty = Dec::parse("2");
    burger.course = 1;
    // The copy differs in product and course, so firing course 1 below must send the burger and
    // leave the cake.
    RestItem dessert = burger;
    dessert.productId = QStringLiteral("p-cake");
    dessert.course = 2;
    Json order{{"localId", "L-1"}, {"type", "dine_in"}, {"tableId", "t-4"}, {"items", Json::array({burger.toInput()})}};
    const Json created = await(api.create(order, kStaff));
    const QString id = qstr(created["id"].get<std::string>());
    EXPECT_EQ(office.lastRequest().header("authorization"), ("Bearer " + kStaff).toUtf8());
    EXPECT_EQ(office.lastRequest().header("x-t1-device"), kDevice.toUtf8());

    const Json added = await(api.addItems(id, Json::array({dessert.toInput()}), kStaff));
    const Json sent{{"items", Json::array({dessert.toInput()})}};
    EXPECT_EQ(office.lastRequest().json().dump(), sent.dump());
    EXPECT_EQ(added["items"].size(), 2u);

    // With one line in each course, firing course 1 reports a single line fired.
    const Json fired = await(api.fire(id, kStaff, 1));
    EXPECT_EQ(office.lastRequest().body, QByteArray(R"({"course":1})"));
    EXPECT_EQ(fired["fired"], 1);
    const RestOrder local = RestOrder::fromServer(fired["order"]);
    EXPECT_EQ(local.localId, QStringLiteral("L-1"));
    EXPECT_EQ(local.type, OrderType::dineIn);

    // Without a course the body is an empty object, not an absent one, and is still declared as
    // JSON.
    await(api.fire(id, kStaff, std::nullopt));
    EXPECT_EQ(office.lastRequest().body, QByteArray("{}"));
    EXPECT_TRUE(office.lastRequest().header("content-type").value_or(QByteArray()).startsWith("application/json"));

    // Index 1 is the cake, added after the burger; the office assigned its id.
    const QString itemId = qstr(added["items"][1]["id"].get<std::string>());
    // A void is a DELETE with no body, so the reason travels in the query. Its '&' has to be
    // escaped, or the reason would end at "guest changed mind ".
    const Json voided = await(api.voidItem(id, itemId, QStringLiteral("guest changed mind & left"), kStaff));
    const FakeRequest voidRequest = office.lastRequest();
    EXPECT_EQ(voidRequest.method, QByteArray("DELETE"));
    EXPECT_TRUE(voidRequest.body.isEmpty());
    EXPECT_FALSE(voidRequest.hasHeader("content-type"));
    EXPECT_EQ(voidRequest.queryValue(QStringLiteral("reason")), QStringLiteral("guest changed mind & left"));
    EXPECT_EQ(voided["items"][1]["status"], "void");

    EXPECT_EQ(await(api.move(id, QStringLiteral("t-7"), kStaff))["tableId"], "t-7");
    await(api.billPrinted(id, kStaff));
    EXPECT_EQ(office.lastRequest().body, QByteArray("{}"));
    EXPECT_EQ(await(api.order(id, kStaff))["status"], "billed");
    EXPECT_EQ(await(api.callTrack(id, kStaff))["status"], "waiting");

    // The order is already billed and still comes back for status=open; it leaves the list once it
    // is settled.
    const QList<Json> open = await(api.openOrders(kStaff));
    EXPECT_EQ(office.lastRequest().rawQuery, QByteArray("status=open"));
    ASSERT_EQ(open.size(), 1);
    await(api.settleOrder(id, QStringLiteral("T01-000042"), kStaff));
    EXPECT_TRUE(await(api.openOrders(kStaff)).isEmpty());
    EXPECT_EQ(office.state().restaurant.log,
              (QStringList{QStringLiteral("bill ") + id, QStringLiteral("settle ") + id + QStringLiteral(" T01-000042")}));
}

TEST_F(RestaurantApiTest, SplitMergeCancelAndSoldOut)
{
    const QString a = qstr(await(api.create(Json{{"localId", "A"}}, kStaff))["id"].get<std::string>());
    const QString b = qstr(await(api.create(Json{{"localId", "B"}}, kStaff))["id"].get<std::string>());
    // Three equal parts come back as separate orders, and the first is seen to point to the order
    // it was split from.
    const QList<Json> parts = await(api.split(a, Json{{"by", "equal"}, {"parts", 3}}, kStaff));
    EXPECT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0]["parentOrderId"], a.toStdString());

    // The path names the order that stays, b, and the body names the one merged into it.
    await(api.merge(b, parts[0]["id"].get<std::string>().c_str(), kStaff));
    EXPECT_EQ(office.lastRequest().json(), (Json{{"orderId", parts[0]["id"]}}));
    EXPECT_EQ(office.lastRequest().path, QStringLiteral("/v1/pos/restaurant/orders/") + b + QStringLiteral("/merge"));

    await(api.cancel(b, QStringLiteral("guest left"), kStaff));
    EXPECT_EQ(office.lastRequest().json(), (Json{{"reason", "guest left"}}));
    await(api.setAvailability(QStringLiteral("p-fish"), false, kStaff));
    EXPECT_EQ(office.lastRequest().body, QByteArray(R"({"productId":"p-fish","available":false})"));
    // The default of true means a call that recorded nothing would fail here as well.
    EXPECT_EQ(office.state().restaurant.availability.value(QStringLiteral("p-fish"), true), false);

    // A split answered with anything but a list is not taken for done.
    office.scriptOnce(QStringLiteral("/v1/orders/") + a + QStringLiteral("/split"), FakeReply::json(Json{{"ok", true}}));
    EXPECT_EQ(failureOf(api.split(a, Json{{"by", "equal"}, {"parts", 2}}, kStaff)).code(), QStringLiteral("response.invalid"));
}

TEST_F(RestaurantApiTest, DeliveryAppsBoardAndKitchen)
{
    // A reference into the office, so that setting fields prepares its answers and the log shows
    // calls made later.
    auto& r = office.state().restaurant;
    r.pending = Json::array({Json{{"id", "po-1"}, {"provider", "jahez"}}, Json{{"id", "po-2"}, {"provider", "keeta"}}});
    r.readyBoard = Json::array({Json{{"number", "12"}}, 7});
    r.feeds.insert(QStringLiteral("grill"), Json::array({Json{{"id", "tk-1"}}}));
    r.setup = Json{{"floors", Json::array()}, {"serviceChargePct", "10"}};

    EXPECT_EQ(await(api.pending(kStaff)).size(), 2);
    await(api.acceptOnline(QStringLiteral("po-1"), 20, kStaff));
    EXPECT_EQ(office.lastRequest().body, QByteArray(R"({"prepMinutes":20})"));
    await(api.rejectOnline(QStringLiteral("po-2"), QStringLiteral("closed"), kStaff));
    EXPECT_EQ(r.log, (QStringList{"accept po-1 20", "reject po-2 closed"}));
    EXPECT_TRUE(await(api.pending(kStaff)).isEmpty());

    // Device calls carry no bearer at all.
    EXPECT_EQ(await(api.setup())["serviceChargePct"], "10");
    EXPECT_FALSE(office.lastRequest().hasHeader("authorization"));
    // The board was set up with one object and a bare 7; the element that is not an object is
    // dropped.
    EXPECT_EQ(await(api.readyBoard()).size(), 1);
    EXPECT_EQ(await(api.kitchenFeed(QStringLiteral("grill"))).size(), 1);
    await(api.ticket(QStringLiteral("tk-1"), QStringLiteral("bump")));
    EXPECT_EQ(office.lastRequest().body, QByteArray("{}"));
    EXPECT_FALSE(office.lastRequest().hasHeader("authorization"));
    await(api.itemAction(QStringLiteral("tk-1"), QStringLiteral("it-3"), QStringLiteral("ready")));
    // Skips the accept and reject entries already checked above.
    EXPECT_EQ(r.log.mid(2), (QStringList{"ticket tk-1 bump", "item tk-1 it-3 ready"}));
}

TEST_F(RestaurantApiTest, HeadersWithoutValuesAreNotSent)
{
    await(api.setup());
    EXPECT_FALSE(office.lastRequest().hasHeader("authorization"));
    // A missing staff token leaves the header out entirely instead of sending "Bearer " with
    // nothing behind it.
    EXPECT_EQ(failureOf(api.openOrders(std::nullopt)).code(), QStringLiteral("auth.session_expired"));
    EXPECT_FALSE(office.lastRequest().hasHeader("authorization"));

    // The api was built earlier from this posApi and still follows the change, so the token is
    // looked up when a call is made.
    posApi.setDeviceToken(std::nullopt);
    EXPECT_EQ(failureOf(api.setup()).code(), QStringLiteral("device.invalid"));
    EXPECT_FALSE(office.lastRequest().hasHeader("x-t1-device"));
}

TEST_F(RestaurantApiTest, AnswersOfTheWrongShapeAreRefused)
{
    // A 200 with an object where a list is expected is a failure, not an empty list. The status
    // stays 200, so the code is what tells it apart from a refusal by the server.
    office.script(QStringLiteral("/v1/orders"), FakeReply::json(Json{{"orders", Json::array()}}));
    const T1ApiException notAList = failureOf(api.openOrders(kStaff));
    EXPECT_EQ(notAList.status(), 200);
    EXPECT_EQ(notAList.code(), QStringLiteral("response.invalid"));
    EXPECT_EQ(notAList.messageEn(), QStringLiteral("Unexpected server response."));
    EXPECT_EQ(notAList.messageAr(), QStringLiteral("وصل رد غير متوقع من الخادم."));

    // Of five elements the two objects are kept, in their order; the others do not spoil the list.
    office.script(QStringLiteral("/v1/orders"), FakeReply::json(Json::array({1, Json{{"id", "o-1"}}, "x", nullptr, Json{{"id", "o-2"}}})));
    const QList<Json> objects = await(api.openOrders(kStaff));
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[1]["id"], "o-2");

    office.script(QStringLiteral("/v1/orders/o-9"), FakeReply::json(Json::array()));
    EXPECT_EQ(failureOf(api.order(QStringLiteral("o-9"), kStaff)).code(), QStringLiteral("response.invalid"));

    // Refusals and transport failures pass through unchanged.
    EXPECT_EQ(failureOf(api.order(QStringLiteral("o-404"), kStaff)).code(), QStringLiteral("order.not_found"));
    // Simulates a connection cut without a reply. There is no HTTP status then, which shows as 0.
    office.script(QStringLiteral("/v1/pos/restaurant"), FakeReply::dropped());
    const T1ApiException dropped = failureOf(api.setup());
    EXPECT_EQ(dropped.status(), 0);
    EXPECT_EQ(dropped.code(), QStringLiteral("network.unreachable"));
}

TEST_F(RestaurantApiTest, IdsStayOneSegmentOfThePath)
{
    const Json created = await(api.create(Json{{"localId", "L"}}, kStaff));
    Q_UNUSED(created);
    // The id reaches no other path: the staff list is never served.
    EXPECT_EQ(failureOf(api.order(QStringLiteral("../pos/staff"), kStaff)).code(), QStringLiteral("not_found"));
    EXPECT_EQ(office.lastRequest().rawPath, QByteArray("/v1/orders/..%2Fpos%2Fstaff"));
    // The returned error is of no interest here; the check is that '?' and '#' go out as %3F and
    // %23 and do not start a query or fragment.
    failureOf(api.voidItem(QStringLiteral("a?b"), QStringLiteral("c#d"), QStringLiteral("r"), kStaff));
    EXPECT_EQ(office.lastRequest().rawPath, QByteArray("/v1/orders/a%3Fb/items/c%23d"));
    // Percent-encoding leaves dots as they are, so ".." would still mean the parent path; it is
    // refused with ArgumentError. An empty segment is refused too.
    EXPECT_THROW(await(api.order(QStringLiteral(".."), kStaff)), ArgumentError);
    EXPECT_THROW(await(api.ticket(QStringLiteral("tk"), QString())), ArgumentError);
}

TEST_F(RestaurantApiTest, LiveUrlFollowsTheBaseScheme)
{
    struct Case {
        const char* base;
        std::optional<QString> token;
        // Each topic is escaped on its own and then joined with a plain comma, so "kds:grill"
        // gives kds%3Agrill and the comma remains a separator.
        QStringList topics;
        const char* url;
    };
    // http turns into ws and https into wss, the port is kept, and the base path /api is replaced
    // by /v1/ws. A '+' in the token becomes %2B, since many query decoders read a bare '+' as a
    // space. With no token or topics the parameters stay, with empty values.
    const Case cases[] = {
        {"http://10.0.0.5:8080/api", QStringLiteral("tok"), {"kds:grill", "orders:d-1"},
         "ws://10.0.0.5:8080/v1/ws?device=tok&topics=kds%3Agrill,orders%3Ad-1"},
        {"https://bo.example.sa", QStringLiteral("a&b=c+d"), {"orders:d-1"},
         "wss://bo.example.sa/v1/ws?device=a%26b%3Dc%2Bd&topics=orders%3Ad-1"},
        {"https://bo.example.sa:8443", std::nullopt, {}, "wss://bo.example.sa:8443/v1/ws?device=&topics="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        t1api::T1ApiClient other(QUrl(QString::fromLatin1(c.base)), QStringLiteral("ar"), 5s, false);
        PosApi device(other);
        device.setDeviceToken(c.token);
        // Compared in fully encoded form, because a decoded one could hide whether the escapes are
        // there.
        EXPECT_EQ(RestaurantApi(device).liveUrl(c.topics).toString(QUrl::FullyEncoded), QString::fromLatin1(c.url));
    }
}

} // namespace
} // namespace pos
