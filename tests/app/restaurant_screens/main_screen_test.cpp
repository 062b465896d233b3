// Where a cashier lands once the shift is open, and where Back leads from a
// screen opened with nothing under it: a restaurant's till takes orders on
// the restaurant screen, a shop's sells on the sale screen.
#include "screens/pin_screen.h"
#include "screens/placeholder_screen.h"
#include "screens/settings_screen.h"

#include "screen_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

struct Landing {
    bool restaurantScreens;
    const char* navigation;
};

class OpenShiftLandingTest : public ScreenFixture, public ::testing::WithParamInterface<Landing> {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
    }

    bool idle() { return !static_cast<PinScreen*>(screen)->busy(); }
};

TEST_P(OpenShiftLandingTest, OpeningTheShiftLeadsToTheTillsMainScreen)
{
    ASSERT_NE(restaurant, nullptr);
    restaurant->restaurantScreens = GetParam().restaurantScreens;
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    pressPin(QStringLiteral("1111"));
    ASSERT_TRUE(waitFor([&] { return controller->session().has_value() && idle(); }));
    ASSERT_TRUE(tap(QStringLiteral("count-plus-100")));
    navigations.clear();
    ASSERT_TRUE(tap(QStringLiteral("open-shift")));
    ASSERT_TRUE(waitFor([&] { return idle() && !navigations.isEmpty(); }));
    ASSERT_TRUE(controller->shift().has_value());
    EXPECT_EQ(navigations.join(u' '), QString::fromLatin1(GetParam().navigation));
}

INSTANTIATE_TEST_SUITE_P(RestaurantOrShop, OpenShiftLandingTest,
                         ::testing::Values(Landing{true, "go /restaurant"}, Landing{false, "go /sell"}));

class BackHomeTest : public ScreenFixture, public ::testing::WithParamInterface<Landing> {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
        ASSERT_NE(restaurant, nullptr);
        restaurant->restaurantScreens = GetParam().restaurantScreens;
    }
};

// The settings screen and a placeholder opened with no page under them:
// Back leads a signed-in cashier to the till's main screen, and to the PIN
// screen when nobody is signed in.
TEST_P(BackHomeTest, BackWithNothingUnderLeadsToTheTillsMainScreen)
{
    const auto backs = [&] {
        auto* settingsScreen = new SettingsScreen(root.get());
        settingsScreen->back();
        delete settingsScreen;
        screen = new PlaceholderScreen(QStringLiteral("/somewhere"), root.get());
        root->show();
        screen->show();
        EXPECT_TRUE(tap(QStringLiteral("placeholder-back")));
        delete screen;
        screen = nullptr;
    };
    backs();
    EXPECT_EQ(navigations.join(u' '), QStringLiteral("go /pin go /pin"));

    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    navigations.clear();
    backs();
    const QString home = QString::fromLatin1(GetParam().navigation);
    EXPECT_EQ(navigations.join(u' '), home + u' ' + home);
}

INSTANTIATE_TEST_SUITE_P(RestaurantOrShop, BackHomeTest,
                         ::testing::Values(Landing{true, "go /restaurant"}, Landing{false, "go /sell"}));

} // namespace
