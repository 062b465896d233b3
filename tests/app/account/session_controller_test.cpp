/*
 * Exercises SessionController against a fake back office and an in-memory secret store: restoring,
 * signing in with and without a second step, signing out, and failures at each stage. The fixture
 * records the status at every change notification, so tests can check what was announced as well
 * as where the session ended. Secrets outlive a change of back office, which lets a test seed a
 * token and then start a new session on it. Two tests stand outside the fixture: one needs a
 * failing store, the other only parses profiles.
 */
#include "account/session.h"

#include "async_wait.h"
#include "core/in_memory_secret_store.h"
#include "fake_back_office/fake_back_office.h"

#include "t1_api/t1_api_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace pos;
using pos::test::FakeBackOffice;
using pos::test::FakeReply;
using t1api::T1ApiClient;
using t1api::T1ApiException;

namespace {

// Tests seed and inspect the store under these names, so they must equal the keys the session code
// uses; otherwise a seeded token would go unseen.
const QString kTokenKey = QStringLiteral("t1.session.token");
const QString kProfileKey = QStringLiteral("t1.session.me");

// A closed port: no back office answers there.
QUrl unreachableUrl()
{
    // The address is read while the server exists, and the server is destroyed on return.
    FakeBackOffice gone;
    return gone.baseUrl();
}

// Wires a client and a session to a seeded fake back office. The session is built on *client, so
// it is declared after the client and therefore destroyed before it.
class SessionTest : public ::testing::Test {
protected:
    SessionTest()
    {
        office.state().seedDemo();
        useBackOffice(office.baseUrl());
    }

    void useBackOffice(const QUrl& url)
    {
        // The old session must go before the client it was built on is replaced. The secrets stay,
        // so the new session starts as the app would after a restart on the same device.
        session.reset();
        client = std::make_unique<T1ApiClient>(url, QStringLiteral("ar"), 5s, /*useCookies=*/true);
        session = std::make_unique<SessionController>(*client, SecureTokenStore(secrets));
        // Every new session needs its own connection. The list is not cleared here, so it runs on
        // across sessions within a test.
        QObject::connect(session.get(), &SessionController::changed, [this] { statuses.append(session->status()); });
    }

    void store(const QString& key, const QString& value) { pos::test::await(secrets.write(key, value)); }

    // Runs a task that is expected to fail and hands back its API error. Other exception types
    // pass through and fail the test. If the task succeeds, the failure is recorded and a
    // placeholder with status -1 is returned, so the caller's later checks still run.
    T1ApiException failureOf(QCoro::Task<void> task)
    {
        try {
            pos::test::await(std::move(task));
        } catch (const T1ApiException& e) {
            return e;
        }
        ADD_FAILURE() << "the operation did not fail";
        return T1ApiException(-1, QStringLiteral("none"));
    }

    FakeBackOffice office;
    InMemorySecretStore secrets;
    std::unique_ptr<T1ApiClient> client;
    std::unique_ptr<SessionController> session;
    QList<SessionStatus> statuses;
};

} // namespace

TEST_F(SessionTest, RestoreWithoutTokenSignsOutWithoutAsking)
{
    // A new session is restoring until restore() settles it.
    EXPECT_EQ(session->status(), SessionStatus::restoring);
    pos::test::await(session->restore());
    EXPECT_EQ(session->status(), SessionStatus::signedOut);
    EXPECT_EQ(statuses, QList<SessionStatus>{SessionStatus::signedOut});
    // With no stored token there is nothing to ask about, so not even the profile is requested.
    EXPECT_TRUE(office.requests().isEmpty());
}

TEST_F(SessionTest, RestoreLoadsTheProfileWithTheStoredToken)
{
    // Makes the fake accept acc-1 as the token of u-owner; without this entry the restore would be
    // refused.
    office.state().accountTokens.insert(QStringLiteral("acc-1"), QStringLiteral("u-owner"));
    store(kTokenKey, QStringLiteral("acc-1"));
    pos::test::await(session->restore());
    EXPECT_EQ(session->status(), SessionStatus::signedIn);
    EXPECT_EQ(office.lastRequest().header("authorization"), "Bearer acc-1");
    ASSERT_TRUE(session->profile().has_value());
    EXPECT_EQ(session->profile()->tenantName(false), "Tavlo Demo Café");
    // The loaded profile is cached as well, which is what a later offline restore relies on.
    EXPECT_TRUE(secrets.values().contains(kProfileKey));
}

TEST_F(SessionTest, RestoreOfflineUsesTheCachedProfile)
{
    store(kTokenKey, QStringLiteral("acc-1"));
    store(kProfileKey, QStringLiteral(R"({"user":{"name":"Sara"}})"));
    // Switched after seeding: the new session finds the token and the cached profile in the store
    // but reaches no server.
    useBackOffice(unreachableUrl());
    pos::test::await(session->restore());
    EXPECT_EQ(session->status(), SessionStatus::signedIn);
    EXPECT_EQ(session->profile()->name(), "Sara");
    // The client must carry the stored token even though no server confirmed it, so that later
    // requests are authorised.
    EXPECT_EQ(client->token(), "acc-1");
}

// A refusal outweighs the cache: the cached profile stands in only when the back office cannot be
// reached, and only if it can be parsed. In every other case here the token, the cache and the
// client's token are all dropped.
TEST_F(SessionTest, RestoreForgetsTheSessionWhenItCannotStand)
{
    struct Case {
        const char* name;
        bool offline;
        std::optional<QString> cachedProfile;
    };
    const Case cases[] = {
        {"refused_401_with_cache", false, QStringLiteral(R"({"user":{"name":"Sara"}})")},
        {"offline_without_cache", true, std::nullopt},
        {"offline_with_unreadable_cache", true, QStringLiteral("not json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake does not know this token, so the online case is refused. Each case seeds anew
        // because the one before it must have emptied the store.
        store(kTokenKey, QStringLiteral("acc-stale"));
        if (c.cachedProfile)
            store(kProfileKey, *c.cachedProfile);
        useBackOffice(c.offline ? unreachableUrl() : office.baseUrl());
        pos::test::await(session->restore());
        EXPECT_EQ(session->status(), SessionStatus::signedOut);
        // Covers both keys: a leftover profile would also leak into the next case, which may
        // expect none.
        EXPECT_TRUE(secrets.values().isEmpty());
        EXPECT_FALSE(client->token().has_value());
        EXPECT_FALSE(session->profile().has_value());
    }
}

TEST_F(SessionTest, IdentifierIsTrimmedPasswordSentAsTyped)
{
    // The leading space makes the password wrong on purpose: the refusal and the recorded body
    // both show that it was not trimmed, while the identifier lost its spaces and line break.
    const T1ApiException e =
        failureOf(session->login(QStringLiteral("  owner@demo.test \n"), QStringLiteral(" demo-password")));
    EXPECT_EQ(e.code(), "auth.invalid_credentials");
    EXPECT_EQ(office.lastRequest().json(), (Json{{"identifier", "owner@demo.test"}, {"password", " demo-password"}}));
}

TEST_F(SessionTest, LoginWithoutSecondStepSignsIn)
{
    pos::test::await(session->login(QStringLiteral(" owner@demo.test "), QStringLiteral("demo-password")));
    EXPECT_EQ(session->status(), SessionStatus::signedIn);
    // Exactly one notification: listeners hear of the sign-in once, with no intermediate status.
    EXPECT_EQ(statuses, QList<SessionStatus>{SessionStatus::signedIn});
    const QString token = secrets.values().value(kTokenKey);
    EXPECT_FALSE(token.isEmpty());
    // The stored token and the one in use must be the same, or the next start would restore a
    // different session.
    EXPECT_EQ(client->token(), token);
    EXPECT_EQ(session->profile()->name(), "نورة العتيبي");
    EXPECT_TRUE(secrets.values().value(kProfileKey).contains(QLatin1String("Tavlo Demo")));
}

TEST_F(SessionTest, RefusedLoginChangesNothing)
{
    const T1ApiException e = failureOf(session->login(QStringLiteral("owner@demo.test"), QStringLiteral("nope")));
    EXPECT_EQ(e.code(), "auth.invalid_credentials");
    // Still the initial status, since a refused login does not move the session to signedOut or
    // notify anyone.
    EXPECT_EQ(session->status(), SessionStatus::restoring);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(secrets.values().isEmpty());
    // The typed password must not appear in the error's text, which may end up on screen or in a
    // log.
    EXPECT_FALSE(e.toString().contains(QLatin1String("nope")));
}

// Walks the second step in order: the password opens a challenge, a code is requested, a wrong
// code is refused, and the right one signs in. The session stays at mfaRequired until the last
// step.
TEST_F(SessionTest, SecondStepChallengeCodeAndRetry)
{
    pos::test::await(session->login(QStringLiteral("mfa@demo.test"), QStringLiteral("demo-password")));
    ASSERT_EQ(session->status(), SessionStatus::mfaRequired);
    EXPECT_EQ(session->challenge()->methods, (QStringList{"totp", "sms"}));

    pos::test::await(session->sendMfaCode(QStringLiteral("sms")));
    EXPECT_EQ(office.lastRequest().json()["method"], "sms");
    // A request to send a code names the method but has no code field.
    EXPECT_FALSE(office.lastRequest().json().contains("code"));
    EXPECT_EQ(session->status(), SessionStatus::mfaRequired);

    const T1ApiException wrong = failureOf(session->verifyMfa(QStringLiteral("sms"), QStringLiteral("000000")));
    EXPECT_EQ(wrong.code(), "auth.mfa_code_invalid");
    // A wrong code does not use up the challenge, so the next verifyMfa can succeed without a new
    // login.
    EXPECT_TRUE(session->challenge().has_value());

    pos::test::await(session->verifyMfa(QStringLiteral("sms"), QStringLiteral("123456")));
    EXPECT_EQ(session->status(), SessionStatus::signedIn);
    EXPECT_FALSE(session->challenge().has_value());
    EXPECT_EQ(session->profile()->name(), "سارة القحطاني");
}

TEST_F(SessionTest, ChallengeKeepsOnlyKnownMethods)
{
    // The scripted reply stands in for the fake's own login, so the credentials below do not
    // matter. Of the two methods offered, only "sms" is one the session knows, and the other is
    // dropped.
    office.script("/v1/auth/login", FakeReply::json(Json{
                                        {"ok", true}, {"mfaRequired", true}, {"mfaToken", "m1"},
                                        {"methods", Json::array({"sms", "carrier-pigeon"})}}));
    pos::test::await(session->login(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(session->challenge()->methods, QStringList{"sms"});
    // Cancelling discards the challenge and ends at signedOut, not back at restoring.
    session->cancelMfa();
    EXPECT_EQ(session->status(), SessionStatus::signedOut);
    EXPECT_FALSE(session->challenge().has_value());
}

TEST_F(SessionTest, ReplyWithoutTokenFailsWithNoToken)
{
    // A second step is announced but no mfaToken comes with it, so there is neither a session
    // token nor a usable challenge.
    office.script("/v1/auth/login", FakeReply::json(Json{{"ok", true}, {"mfaRequired", true}}));
    const T1ApiException e = failureOf(session->login(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(e.code(), "auth.no_token");
    // The HTTP call itself succeeded; the error is raised from the content of the reply and keeps
    // its 200.
    EXPECT_EQ(e.status(), 200);
    EXPECT_EQ(e.messageEn(), "The server did not return a session token for this app. Update the app or contact support.");
    EXPECT_EQ(session->status(), SessionStatus::restoring);
    EXPECT_TRUE(secrets.values().isEmpty());
}

// Without a challenge both calls finish quietly: no exception, no request and no notification.
TEST_F(SessionTest, WithoutChallengeSecondStepSendsNothing)
{
    pos::test::await(session->sendMfaCode(QStringLiteral("sms")));
    pos::test::await(session->verifyMfa(QStringLiteral("sms"), QStringLiteral("123456")));
    EXPECT_TRUE(office.requests().isEmpty());
    EXPECT_TRUE(statuses.isEmpty());
}

// The token is saved before the profile is fetched, so a failing /v1/me leaves it in the store and
// in the client. Sign-in is not reported, yet a later restore has a token to work with.
TEST_F(SessionTest, ProfileFailureAfterSignInKeepsTheToken)
{
    office.script("/v1/me", FakeReply::error(500, "boom"));
    const T1ApiException e = failureOf(session->login(QStringLiteral("owner@demo.test"), QStringLiteral("demo-password")));
    EXPECT_EQ(e.status(), 500);
    EXPECT_EQ(session->status(), SessionStatus::restoring);
    EXPECT_TRUE(secrets.values().contains(kTokenKey));
    EXPECT_TRUE(client->token().has_value());
}

TEST_F(SessionTest, ProfileFailureAfterSecondStepLeavesAWayOn)
{
    pos::test::await(session->login(QStringLiteral("mfa@demo.test"), QStringLiteral("demo-password")));
    ASSERT_EQ(session->status(), SessionStatus::mfaRequired);
    // Only the profile request is made to fail; the code check still gets the fake's normal
    // answer.
    office.script("/v1/me", FakeReply::error(500, "boom"));

    const T1ApiException e = failureOf(session->verifyMfa(QStringLiteral("sms"), QStringLiteral("123456")));
    EXPECT_EQ(e.status(), 500);
    // The challenge is spent: the sign-in page comes back with the error on
    // it, never a verification page whose verify does nothing.
    EXPECT_FALSE(session->challenge().has_value());
    EXPECT_EQ(session->status(), SessionStatus::signedOut);
    EXPECT_EQ(statuses.last(), SessionStatus::signedOut);
    ASSERT_TRUE(session->error().has_value());
    EXPECT_EQ(session->error()->code(), "boom");
    EXPECT_TRUE(secrets.values().contains(kTokenKey));

    // Retrying the profile with the kept token signs in and clears the error.
    office.clearScripts();
    // No second code is needed, because restore() starts from the token saved before the profile
    // failed.
    pos::test::await(session->restore());
    EXPECT_EQ(session->status(), SessionStatus::signedIn);
    EXPECT_EQ(session->profile()->name(), "سارة القحطاني");
    EXPECT_FALSE(session->error().has_value());
}

TEST_F(SessionTest, LogoutAlwaysEndsSignedOutLocally)
{
    pos::test::await(session->login(QStringLiteral("owner@demo.test"), QStringLiteral("demo-password")));
    // Copied first, because logging out clears the client's token.
    const QString token = *client->token();
    pos::test::await(session->logout());
    EXPECT_EQ(office.lastRequest().path, "/v1/auth/logout");
    // The request must still carry the token, so that the back office can revoke it; clearing
    // locally comes after.
    EXPECT_EQ(office.lastRequest().header("authorization"), ("Bearer " + token).toUtf8());
    EXPECT_FALSE(office.state().accountTokens.contains(token));
    EXPECT_EQ(session->status(), SessionStatus::signedOut);
    EXPECT_TRUE(secrets.values().isEmpty());

    // Offline: nothing reaches the back office, the device forgets all the same.
    store(kTokenKey, QStringLiteral("acc-1"));
    store(kProfileKey, QStringLiteral(R"({"user":{"name":"Sara"}})"));
    useBackOffice(unreachableUrl());
    // With the server out of reach, this signs in from the cached profile, giving logout a live
    // session to end.
    pos::test::await(session->restore());
    ASSERT_EQ(session->status(), SessionStatus::signedIn);
    // Awaited without a catch: the unreachable server must not surface as an exception here.
    pos::test::await(session->logout());
    EXPECT_EQ(session->status(), SessionStatus::signedOut);
    EXPECT_TRUE(secrets.values().isEmpty());
    EXPECT_FALSE(client->token().has_value());
}

namespace {

// A keychain that is locked or gone: every access fails.
class BrokenSecretStore final : public SecretStore {
public:
    // With no co_await or co_return these are ordinary functions, so they throw at the call itself
    // and not when the task is awaited.
    QCoro::Task<std::optional<QString>> read(QString) override { throw std::runtime_error("keychain locked"); }
    QCoro::Task<void> write(QString, QString) override { throw std::runtime_error("keychain locked"); }
    QCoro::Task<void> remove(QString) override { throw std::runtime_error("keychain locked"); }
};

} // namespace

// Storage errors must arrive as they were thrown, neither turned into an API error nor taken as
// signed out. The session is built by hand because the fixture's store does not fail.
TEST(SessionStorageTest, StorageFailuresReachTheCaller)
{
    FakeBackOffice office;
    office.state().seedDemo();
    T1ApiClient client(office.baseUrl(), QStringLiteral("ar"), 5s, true);
    BrokenSecretStore broken;
    SessionController session(client, SecureTokenStore(broken));
    int notifications = 0;
    QObject::connect(&session, &SessionController::changed, [&notifications] { ++notifications; });

    EXPECT_THROW(pos::test::await(session.restore()), std::runtime_error);
    EXPECT_EQ(session.status(), SessionStatus::restoring);
    // The credentials are valid, so the failure comes from the storage and not from a refusal.
    EXPECT_THROW(pos::test::await(session.login(QStringLiteral("owner@demo.test"), QStringLiteral("demo-password"))),
                 std::runtime_error);
    EXPECT_NE(session.status(), SessionStatus::signedIn);
    // No status was announced, so listeners never saw a sign-in that could not be stored.
    EXPECT_EQ(notifications, 0);
}

// The display name falls back from name to email to phone and then to an empty string. A tenant
// with only an Arabic name gives it for English too, while no tenant gives nullopt.
TEST(ProfileTest, NameAndTenantNameFallBacks)
{
    struct Case {
        const char* name;
        const char* json;
        QString expectedName;
        std::optional<QString> arabic;
        std::optional<QString> english;
    };
    const Case cases[] = {
        {"full", R"({"user":{"name":"Sara","email":"s@x"},"tenant":{"nameAr":"مقهى","nameEn":"Cafe"}})", "Sara",
         QStringLiteral("مقهى"), QStringLiteral("Cafe")},
        {"email_when_no_name", R"({"user":{"email":"s@x","phone":"+966"},"tenant":{"nameAr":"مقهى"}})", "s@x",
         QStringLiteral("مقهى"), QStringLiteral("مقهى")},
        {"phone_last", R"({"user":{"phone":"+966"}})", "+966", std::nullopt, std::nullopt},
        {"nothing", R"({"user":{}})", "", std::nullopt, std::nullopt},
        {"no_user", R"({})", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Profile p(Json::parse(c.json));
        EXPECT_EQ(p.name(), c.expectedName);
        EXPECT_EQ(p.tenantName(true), c.arabic);
        EXPECT_EQ(p.tenantName(false), c.english);
    }
}
