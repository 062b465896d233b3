/*
 * Takes the account calls of T1ApiClient through whole sign-ins against a fake back office filled
 * with demo data. The calls build on each other: a sign-in yields a token, or an mfaToken that a
 * second step turns into one, and the test hands the token to setToken before it asks for the
 * profile. Unreadable answers are scripted in place of the real ones. The last test starts the
 * fake back office as a separate program and reaches it through the address it prints.
 */
#include "t1_api/t1_api_client.h"

#include "async_wait.h"
#include "fake_back_office/fake_back_office.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using pos::test::FakeBackOffice;
using pos::test::FakeReply;
using namespace t1api;

namespace {

class AccountClientTest : public ::testing::Test {
protected:
    AccountClientTest()
        : client(office.baseUrl(), QStringLiteral("ar"), 5s, true)
    {
        // Must come before any sign-in, as the accounts used below come from the demo data.
        office.state().seedDemo();
    }

    FakeBackOffice office;
    T1ApiClient client;
};

} // namespace

TEST_F(AccountClientTest, SignsInAndReadsTheProfile)
{
    const AuthResult r = pos::test::await(client.authLogin({"owner@demo.test", "demo-password"}));
    EXPECT_TRUE(r.ok);
    ASSERT_TRUE(r.token.has_value());
    // Read before the next call, which would itself become the last request.
    EXPECT_EQ(office.lastRequest().json(), (Json{{"identifier", "owner@demo.test"}, {"password", "demo-password"}}));
    EXPECT_EQ(office.lastRequest().header("content-type"), "application/json; charset=utf-8");

    client.setToken(r.token);
    const Json me = pos::test::await(client.profile());
    EXPECT_EQ(me["tenant"]["nameEn"], "Tavlo Demo Café");
    pos::test::await(client.authLogout());
    EXPECT_EQ(office.lastRequest().path, "/v1/auth/logout");
    // Signing out is sent with no body at all, not with a JSON null.
    EXPECT_TRUE(office.lastRequest().body.isEmpty());
}

TEST_F(AccountClientTest, SecondStepAsksForACodeThenChecksIt)
{
    const AuthResult first = pos::test::await(client.authLogin({"mfa@demo.test", "demo-password"}));
    EXPECT_EQ(first.mfaRequired, true);
    ASSERT_TRUE(first.mfaToken.has_value());
    // Without a code the call asks for one to be sent; with a code it checks it. The same mfaToken
    // serves all three calls, so a wrong code must not use it up.
    const AuthResult sent = pos::test::await(client.authTwoFactor({*first.mfaToken, TwoFactorMethod::sms, std::nullopt}));
    EXPECT_EQ(sent.sent, true);
    EXPECT_EQ(sent.expiresInSec, 300.0);
    try {
        pos::test::await(client.authTwoFactor({*first.mfaToken, TwoFactorMethod::sms, QStringLiteral("000000")}));
        ADD_FAILURE() << "a wrong code was accepted";
    } catch (const T1ApiException& e) {
        EXPECT_EQ(e.status(), 422);
        EXPECT_EQ(e.code(), "auth.mfa_code_invalid");
    }
    const AuthResult done =
        pos::test::await(client.authTwoFactor({*first.mfaToken, TwoFactorMethod::sms, QStringLiteral("123456")}));
    EXPECT_TRUE(done.token.has_value());
}

TEST_F(AccountClientTest, RefusedAndUnreadableSignIns)
{
    try {
        pos::test::await(client.authLogin({"owner@demo.test", "wrong"}));
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const T1ApiException& e) {
        EXPECT_EQ(e.status(), 401);
        EXPECT_EQ(e.code(), "auth.invalid_credentials");
        EXPECT_TRUE(e.messageEn().has_value());
    }

    struct Case {
        const char* name;
        FakeReply reply;
        QString details;
    };
    // These answers arrive with status 200 and decode without trouble, "hello" to a string and the
    // empty body to null. They fail only when read as an AuthResult, and the reader's message ends
    // up in details.
    const Case cases[] = {
        {"no_ok", FakeReply::json(Json{{"token", "t"}}), QStringLiteral("AuthResult.ok is required but missing")},
        {"list", FakeReply::json(Json::array()), QStringLiteral("expected object, got array: []")},
        {"text", FakeReply::raw(200, "hello", "text/plain"), QStringLiteral("expected object, got string: hello")},
        {"empty", FakeReply::empty(200), QStringLiteral("expected object, got null: null")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        office.scriptOnce("/v1/auth/login", c.reply);
        try {
            pos::test::await(client.authLogin({"owner@demo.test", "demo-password"}));
            ADD_FAILURE() << "an unreadable reply was accepted";
        } catch (const T1ApiException& e) {
            EXPECT_EQ(e.code(), "response.invalid");
            EXPECT_EQ(e.status(), 200);
            EXPECT_EQ(QString::fromStdString(e.details().get<std::string>()), c.details);
        }
    }
}

TEST(FakeBackOfficeProgramTest, RunsStandaloneWithTheDemoData)
{
    QProcess program;
    // Port 0 lets the system pick a free port, so the address is known only from what the program
    // prints.
    program.start(QStringLiteral(FAKE_BACK_OFFICE_EXE), {"--port", "0", "--seed", "demo"});
    ASSERT_TRUE(program.waitForStarted(10000));
    QByteArray banner;
    // Output may arrive in pieces, so reading goes on until a full line is there or nothing new
    // comes for 10 seconds.
    while (!banner.contains('\n') && program.waitForReadyRead(10000))
        banner += program.readLine();
    const qsizetype at = banner.indexOf("http://");
    ASSERT_GE(at, 0) << banner.toStdString();
    const QUrl base(QString::fromUtf8(banner.mid(at, banner.indexOf(' ', at) - at)));

    T1ApiClient device(base, QStringLiteral("ar"), 10s, false);
    const Json pair = pos::test::await(device.request(
        "POST", "/v1/devices/pair",
        {.body = Json{{"code", "DEMO-1234"}, {"platform", "windows"}, {"appVersion", "1.0.4"},
                      {"deviceTime", "2026-01-01T00:00:00.000Z"}},
         .hasBody = true}));
    EXPECT_EQ(pair["code"], "T01");
    const QString token = QString::fromStdString(pair["deviceToken"].get<std::string>());
    // The device token travels in its own x-t1-device header. Passed to setToken, it would go out
    // as the bearer token instead.
    const Json staff = pos::test::await(
        device.request("GET", "/v1/pos/staff", {.headers = {{"x-t1-device", token}}}));
    EXPECT_EQ(staff.size(), 4u);

    T1ApiClient session(base, QStringLiteral("ar"), 10s, true);
    EXPECT_TRUE(pos::test::await(session.authLogin({"owner@demo.test", "demo-password"})).token.has_value());

    // terminate only asks the program to end, hence the wait. Should it still run afterwards, or
    // an ASSERT above leave early, the destructor of QProcess kills it.
    program.terminate();
    program.waitForFinished(10000);
}
