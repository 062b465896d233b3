#include "app/pos_app.h"
#include "screen_fixture.h"
#include "startup/startup_failure.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

namespace pos::test {
namespace {

// The root view over a real till and account session: it follows the till
// to the screen its state calls for.
class PosAppTest : public ScreenFixture {};

TEST_F(PosAppTest, FollowsTheTillFromPairingToThePinScreen)
{
    PosApp app(session, settings, *controller);
    EXPECT_EQ(app.currentPath(), "/pair");
    EXPECT_TRUE(app.currentScreen()->inherits("pos::PairScreen"));
    // Always-open screens stay even while unpaired.
    app.navigate(QStringLiteral("/settings"));
    EXPECT_EQ(app.currentPath(), "/settings");
    app.navigate(QStringLiteral("/sell"));
    EXPECT_EQ(app.currentPath(), "/pair");

    pairDemo();
    EXPECT_EQ(app.currentPath(), "/pin");
    EXPECT_TRUE(app.currentScreen()->inherits("pos::PinScreen"));
    // The print service is the till's receipt printer now.
    EXPECT_TRUE(static_cast<bool>(controller->printReceipt()));
}

TEST_F(PosAppTest, ScreensAskForRoutesThroughTheScope)
{
    PosApp app(session, settings, *controller);
    AppScope::of(app.currentScreen()).go(QStringLiteral("/account"));
    EXPECT_EQ(app.currentPath(), "/account");
    EXPECT_TRUE(app.currentScreen()->inherits("pos::LoginScreen"));
}

// A cashier who only types or scans is not idle.
TEST_F(PosAppTest, KeysCountAsActivityForTheIdleLock)
{
    office.state().extraSettings = Json{{"device", {{"settings", {{"screenLockMinutes", 2}}}}}};
    pairDemo();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    PosApp app(session, settings, *controller);
    clock.advance(100'000);
    QTest::keyClick(app.currentScreen(), Qt::Key_5);
    clock.advance(100'000); // past the limit since sign-in, not since the key
    EXPECT_FALSE(controller->checkIdleLock());
    EXPECT_EQ(controller->phase(), PosPhase::selling);
    clock.advance(20'000);
    EXPECT_TRUE(controller->checkIdleLock());
}

TEST(StartupFailureScreenTest, DetailsCopyAndRetry)
{
    int retries = 0;
    StartupFailureScreen screen(QStringLiteral("database is locked"), [&] { ++retries; },
                                QStringLiteral("/tmp/logs/startup.log"));
    EXPECT_EQ(screen.details(), "database is locked\n\n/tmp/logs/startup.log");
    auto* details = screen.findChild<QPlainTextEdit*>(QStringLiteral("startup_failure.details"));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->toPlainText(), screen.details());
    auto* copy = screen.findChild<QWidget*>(QStringLiteral("startup_failure.copy"));
    auto* retry = screen.findChild<QWidget*>(QStringLiteral("startup_failure.retry"));
    ASSERT_TRUE(copy && retry);
    screen.resize(800, 600);
    screen.show();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), screen.details());
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retries, 1);

    StartupFailureScreen noLog(QStringLiteral("boom"), {}, std::nullopt);
    EXPECT_EQ(noLog.details(), "boom");
}

} // namespace
} // namespace pos::test
