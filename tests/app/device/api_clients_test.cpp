/*
 * Checks the pair of back office clients built from one address and one settings object: a session
 * client with cookies and a longer timeout, and a device client without cookies. Both take their
 * language from the settings, even when it changes after they were built.
 */
#include "device/api_clients.h"

#include "async_wait.h"
#include "fake_back_office/fake_back_office.h"
#include "settings/app_settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pos;
using pos::test::FakeBackOffice;
using pos::test::FakeReply;

TEST(ApiClientsTest, TwoClientsThatFollowTheUiLanguage)
{
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("prefs.ini")));
    FakeBackOffice office;
    office.script(QStringLiteral("/v1/a"), FakeReply::json(Json::object()).withHeader("set-cookie", "sid=1"));
    ApiClients clients(office.baseUrl(), settings);

    EXPECT_EQ(clients.session().timeout(), std::chrono::seconds(30));
    EXPECT_TRUE(clients.session().useCookies());
    EXPECT_EQ(clients.device().timeout(), std::chrono::seconds(20));
    EXPECT_FALSE(clients.device().useCookies());
    EXPECT_EQ(clients.session().acceptLanguage(), "ar");

    // The clients already exist here, so a language copied once at construction would fail the
    // checks below.
    settings.setLocale(QStringLiteral("en"));
    // Both clients get the same scripted reply with its set-cookie header, so the cookie
    // difference checked afterwards comes from the clients themselves.
    for (t1api::T1ApiClient* client : {&clients.session(), &clients.device()}) {
        pos::test::await(client->request("GET", QStringLiteral("/v1/a")));
        EXPECT_EQ(office.lastRequest().header("accept-language"), "en");
    }
    // Only the session client keeps what the back office sets.
    EXPECT_EQ(clients.session().cookies().header(), "sid=1");
    EXPECT_TRUE(clients.device().cookies().isEmpty());
}
