/*
 * Runs PosApi over a real T1ApiClient against a fake back office, then inspects both the parsed
 * reply and the request the office recorded. Some tests use the seeded demo data, which gives
 * working pair codes, staff and PINs; others script a reply for a path to force a given shape or
 * failure. The device token is state held by the api object and goes out as x-t1-device, while the
 * cashier's bearer token is passed with each call that needs it.
 */
#include "device/pos_api.h"

#include "core/errors.h"

#include "async_wait.h"
#include "fake_back_office/fake_back_office.h"

#include "t1_api/t1_api_exception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;
using namespace pos;
using pos::test::FakeBackOffice;
using pos::test::FakeReply;
using pos::test::FakeRequest;
using t1api::T1ApiClient;
using t1api::T1ApiException;

namespace {

class PosApiTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not as listed here: the office must exist
    // before the client asks for its address, and the client before the api that uses it.
    PosApiTest()
        : client(office.baseUrl(), QStringLiteral("ar"), 5s, /*useCookies=*/false)
        , api(client)
    {
        // The pair codes, the four staff members and their PINs used below come from this seed.
        // Tests that only use scripted replies don't depend on it.
        office.state().seedDemo();
    }

    template <typename T>
    T await(QCoro::Task<T> task)
    {
        return pos::test::await(std::move(task));
    }

    // Turns an expected failure into a value, so a test can check its status, code and texts one
    // by one. Only T1ApiException is caught; another exception type leaves this method and fails
    // the test.
    T1ApiException failureOf(QCoro::Task<Json> task)
    {
        try {
            pos::test::await(std::move(task));
        } catch (const T1ApiException& e) {
            return e;
        }
        // A call that succeeds marks the test as failed but doesn't stop it. The made-up exception
        // with status -1 lets the caller's later checks run, and they then fail too.
        ADD_FAILURE() << "the call did not fail";
        return T1ApiException(-1, QStringLiteral("none"));
    }

    FakeBackOffice office;
    T1ApiClient client;
    PosApi api;
};

// Lists the keys in the order the object holds them, so comparing with a QStringList checks the
// order of the body's fields as well as their names.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(qstr(it.key()));
    return keys;
}

} // namespace

TEST_F(PosApiTest, PairsSignsInAndApprovesAgainstTheBackOffice)
{
    // An old token is set on purpose: pairing has to leave it out of the request, as the missing
    // x-t1-device header below shows.
    api.setDeviceToken(QStringLiteral("stale-token"));
    const Json paired = await(api.pair({.code = "DEMO-1234", .deviceTime = "2026-03-01T09:00:00.000Z",
                                        .model = std::nullopt, .platform = "windows"}));
    const FakeRequest pairRequest = office.lastRequest();
    // There is no model key, not even one with a null value, because the model was given as
    // std::nullopt.
    EXPECT_EQ(keysOf(pairRequest.json()), (QStringList{"code", "platform", "appVersion", "deviceTime"}));
    EXPECT_EQ(pairRequest.json()["appVersion"], "1.0.4");
    EXPECT_FALSE(pairRequest.hasHeader("x-t1-device"));
    EXPECT_FALSE(pairRequest.hasHeader("authorization"));
    EXPECT_EQ(paired["code"], "T01");

    // The api doesn't take over the token from the pairing reply in this flow; the test hands it
    // over, and the staff call then sends it as x-t1-device.
    api.setDeviceToken(qstr(paired["deviceToken"].get<std::string>()));
    const QList<Json> staff = await(api.staffList());
    ASSERT_EQ(staff.size(), 4);
    EXPECT_EQ(office.lastRequest().header("x-t1-device"), api.deviceToken()->toUtf8());

    const Json login = await(api.pinLogin(QStringLiteral("u-cashier"), QStringLiteral("1111")));
    const QString token = qstr(login["token"].get<std::string>());
    const Json me = await(api.me(token));
    EXPECT_EQ(office.lastRequest().header("authorization"), ("Bearer " + token).toUtf8());
    EXPECT_EQ(me["permissions"], Json::array({"pos.sell", "pos.refund", "pos.drawer"}));

    // The bearer belongs to the cashier who asks, while userId and pin belong to the person who
    // approves. That is why the body names u-super but holds no trace of the cashier's token.
    const Json approval = await(api.approve({.bearer = token, .permission = "pos.discount.approve", .pin = "2222",
                                             .reason = "regular customer", .userId = "u-super"}));
    EXPECT_EQ(keysOf(office.lastRequest().json()), (QStringList{"userId", "pin", "permission", "reason"}));
    EXPECT_TRUE(approval.contains("approvalId"));

    // Comes after a successful sign-in with 1111, so the user is known to exist and the 401 can
    // only be about the PIN.
    const T1ApiException wrongPin = failureOf(api.pinLogin(QStringLiteral("u-cashier"), QStringLiteral("9999")));
    EXPECT_EQ(wrongPin.status(), 401);
    EXPECT_EQ(wrongPin.code(), "pos.pin_invalid");
}

TEST_F(PosApiTest, ModelIsSentOnlyWhenKnown)
{
    await(api.pair({.code = "DEMO-5678", .deviceTime = "2026-03-01T09:00:00.000Z", .model = "Sunmi T2",
                    .platform = "windows"}));
    // When the model is known it stands between platform and appVersion, not at the end.
    EXPECT_EQ(keysOf(office.lastRequest().json()), (QStringList{"code", "platform", "model", "appVersion", "deviceTime"}));
    // A used code is refused with the server's own words.
    const T1ApiException used = failureOf(
        api.pair({.code = "DEMO-5678", .deviceTime = "x", .model = std::nullopt, .platform = "windows"}));
    EXPECT_EQ(used.code(), "device.pair_code_used");
    EXPECT_TRUE(used.messageAr().has_value());
}

TEST_F(PosApiTest, EveryCallHasItsPathHeadersAndBody)
{
    // One row per call: what to invoke and what the office must then have recorded. A std::nullopt
    // authorization means that the header is absent, and a null body means that nothing was sent
    // as content.
    struct Case {
        const char* name;
        std::function<QCoro::Task<Json>(PosApi&)> call;
        QByteArray method;
        QString path;
        QByteArray rawQuery;
        bool deviceHeader;
        std::optional<QByteArray> authorization;
        Json body;
    };
    // The lambdas below capture this by reference, so it has to outlive the table. The calls that
    // take a payload must post it unchanged.
    const Json payload{{"localNumber", "T01-1"}};
    // Query values are form-encoded: the space in \"T01 1\" becomes a plus, and the plus of a
    // phone number becomes %2B so that it isn't read back as a space. Only the time call goes
    // without the device header although a token is set.
    const std::vector<Case> cases = {
        {"time", [](PosApi& a) { return a.time(); }, "GET", "/v1/time", "", false, std::nullopt, nullptr},
        {"settings", [](PosApi& a) { return a.settings(); }, "GET", "/v1/pos/settings", "", true, std::nullopt, nullptr},
        {"clock", [](PosApi& a) { return a.clock("2026-03-01T09:00:00.000Z"); }, "POST", "/v1/pos/clock", "", true,
         std::nullopt, Json{{"deviceTime", "2026-03-01T09:00:00.000Z"}}},
        {"shift_x", [](PosApi& a) { return a.shiftX("sh-1", "tk"); }, "GET", "/v1/shifts/sh-1/x", "", true,
         "Bearer tk", nullptr},
        {"lookup", [](PosApi& a) { return a.lookupDocument("T01 1", "tk"); }, "GET", "/v1/pos/documents/lookup",
         "number=T01+1", true, "Bearer tk", nullptr},
        {"einvoice_since_none", [](PosApi& a) { return a.einvoiceStatus(std::nullopt); }, "GET",
         "/v1/pos/einvoice-status", "", true, std::nullopt, nullptr},
        {"einvoice_since", [](PosApi& a) { return a.einvoiceStatus("2026-03-01T00:00:00Z"); }, "GET",
         "/v1/pos/einvoice-status", "since=2026-03-01T00%3A00%3A00Z", true, std::nullopt, nullptr},
        {"sale", [&](PosApi& a) { return a.sale(payload, "tk"); }, "POST", "/v1/pos/sales", "", true, "Bearer tk",
         payload},
        {"refund", [&](PosApi& a) { return a.refund(payload, "tk"); }, "POST", "/v1/pos/refunds", "", true,
         "Bearer tk", payload},
        {"gift_cards", [&](PosApi& a) { return a.sellGiftCards(payload, "tk"); }, "POST", "/v1/pos/gift-cards", "",
         true, "Bearer tk", payload},
        {"wallet_topup", [&](PosApi& a) { return a.topupWallet(payload, "tk"); }, "POST", "/v1/pos/wallet-topups", "",
         true, "Bearer tk", payload},
        {"loyalty", [](PosApi& a) { return a.loyaltyLookup("+966500000001", "tk"); }, "GET", "/v1/loyalty/lookup",
         "phone=%2B966500000001", true, "Bearer tk", nullptr},
        {"wallet", [](PosApi& a) { return a.wallet("w-42", "tk"); }, "GET", "/v1/wallets/w-42", "", true, "Bearer tk",
         nullptr},
        {"gift_card_lookup", [](PosApi& a) { return a.giftCardLookup("GC-1234", "tk"); }, "GET",
         "/v1/gift-cards/lookup", "code=GC-1234", true, "Bearer tk", nullptr},
        {"approve_without_cashier", [](PosApi& a) {
             return a.approve({.bearer = std::nullopt, .permission = "pos.drawer", .pin = "1", .reason = "r",
                               .userId = "u"});
         }, "POST", "/v1/pos/approve", "", true, std::nullopt,
         Json{{"userId", "u"}, {"pin", "1"}, {"permission", "pos.drawer"}, {"reason", "r"}}},
    };
    api.setDeviceToken(QStringLiteral("dev-tk"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripting the path keeps the demo data out of it: ids such as sh-1 or w-42 needn't
        // exist, and the same small object comes back for each row.
        office.script(c.path, FakeReply::json(Json{{"ok", true}}));
        EXPECT_EQ(await(c.call(api)), (Json{{"ok", true}}));
        const FakeRequest r = office.lastRequest();
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.rawQuery, c.rawQuery);
        EXPECT_EQ(r.hasHeader("x-t1-device"), c.deviceHeader);
        EXPECT_EQ(r.header("authorization"), c.authorization);
        EXPECT_EQ(r.json(), c.body);
        // A content type is expected exactly when there is a body, so the GET rows must not carry
        // one.
        EXPECT_EQ(r.hasHeader("content-type"), !c.body.is_null());
    }
}

TEST_F(PosApiTest, IdsInPathsAreEncodedAsOneSegment)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<Json>(PosApi&)> call;
        QByteArray rawPath;
    };
    // Slashes, question marks and hashes inside an id must not split the path or start a query. In
    // \"w 1/2\" the space becomes %20 and the slash %2F, giving w%201%2F2 as a single segment.
    const Case cases[] = {
        {"shift", [](PosApi& a) { return a.shiftX("../../admin?x=1#", "tk"); }, "/v1/shifts/..%2F..%2Fadmin%3Fx%3D1%23/x"},
        {"wallet", [](PosApi& a) { return a.wallet("w 1/2", "tk"); }, "/v1/wallets/w%201%2F2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first so that lastRequest() can't return the request of an earlier row.
        office.clearRequests();
        // No reply is scripted for these ids, so the call is expected to fail; only the address it
        // asked for matters here.
        failureOf(c.call(api));
        EXPECT_EQ(office.lastRequest().rawPath, c.rawPath);
        EXPECT_TRUE(office.lastRequest().rawQuery.isEmpty());
    }
    // Percent-encoding leaves dots as they are, so these ids would still act as path steps, and an
    // empty one would leave /v1/shifts//x. They must throw before a request leaves the client.
    for (const QString id : {"", ".", ".."}) {
        office.clearRequests();
        EXPECT_THROW(pos::test::await(api.shiftX(id, "tk")), ArgumentError) << qPrintable(id);
        EXPECT_TRUE(office.requests().isEmpty());
    }
}

TEST_F(PosApiTest, WithoutADeviceTokenNoDeviceHeaderIsSent)
{
    // The request is still sent without the header, and the refusal comes from the back office.
    const T1ApiException e = failureOf(api.settings());
    EXPECT_FALSE(office.lastRequest().hasHeader("x-t1-device"));
    EXPECT_EQ(e.code(), "device.invalid");
}

TEST_F(PosApiTest, RepliesOfTheWrongShapeAreResponseInvalid)
{
    // The HTTP call succeeds with valid JSON, but a list arrives where an object is needed. The
    // error keeps status 200 and carries the received body in its details.
    office.script("/v1/me", FakeReply::json(Json::array({1, 2})));
    const T1ApiException list = failureOf(api.me(QStringLiteral("tk")));
    EXPECT_EQ(list.code(), "response.invalid");
    EXPECT_EQ(list.status(), 200);
    EXPECT_EQ(list.messageEn(), "Unexpected server response.");
    EXPECT_EQ(list.messageAr(), "وصل رد غير متوقع من الخادم.");
    EXPECT_EQ(list.details(), Json::array({1, 2}));

    // A body that isn't JSON ends up in the details as plain text, and an empty 204 reply as null.
    office.script("/v1/time", FakeReply::raw(200, "pong", "text/plain"));
    EXPECT_EQ(failureOf(api.time()).details(), "pong");
    office.script("/v1/pos/settings", FakeReply::empty(204));
    EXPECT_EQ(failureOf(api.settings()).details(), nullptr);

    // One bad entry doesn't lose the list: the 7 is dropped and the object before it is kept.
    office.script("/v1/pos/staff", FakeReply::json(Json::array({Json{{"id", "u1"}}, 7})));
    const QList<Json> staff = await(api.staffList());
    ASSERT_EQ(staff.size(), 1);
    EXPECT_EQ(staff[0], (Json{{"id", "u1"}}));

    office.script("/v1/pos/staff", FakeReply::json(Json{{"staff", Json::array()}}));
    // The failureOf helper takes a task that yields Json, and the staff list yields a QList, so
    // the exception is caught by hand.
    try {
        await(api.staffList());
        ADD_FAILURE() << "an object was taken as the staff list";
    } catch (const T1ApiException& e) {
        EXPECT_EQ(e.code(), "response.invalid");
    }
}

TEST_F(PosApiTest, ClientFailuresPassThrough)
{
    office.script("/v1/time", FakeReply::dropped());
    EXPECT_TRUE(failureOf(api.time()).isNetwork());
    office.script("/v1/pos/settings", FakeReply::error(409, "device.disabled", "", "Disabled"));
    const T1ApiException e = failureOf(api.settings());
    EXPECT_EQ(e.status(), 409);
    EXPECT_EQ(e.code(), "device.disabled");
}

TEST_F(PosApiTest, OnlyBulkCallsTakeBigReplies)
{
    // A catalog page may be large; any other reply of that size is refused
    // before it fills the till's memory.
    const Json big{{"items", std::string(size_t(t1api::kReplyLimit), 'x')}};
    // The string alone is kReplyLimit bytes long, so the JSON around it takes the reply over the
    // limit. Both calls below get the same reply and differ only in the bulk flag.
    office.script("/v1/pos/catalog", FakeReply::json(big));
    EXPECT_EQ(failureOf(api.map("GET", "/v1/pos/catalog")).code(), "response.invalid");
    EXPECT_EQ(await(api.map("GET", "/v1/pos/catalog", PosApiCall{.bulk = true})), big);
}
