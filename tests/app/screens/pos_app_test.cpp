#include "app/pos_app.h"
#include "screen_fixture.h"
#include "screens/customer_display_screen.h"
#include "startup/startup_failure.h"
#include "ui/common/notice_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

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

// A cashier signed in with the shift open: the till's main screen is the
// sale screen.
class PosAppSellingTest : public PosAppTest {
protected:
    void SetUp() override
    {
        PosAppTest::SetUp();
        pairDemo();
        LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-cashier");
        shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
        store->putShift(shift);
        signIn();
    }

    void signIn()
    {
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        await(controller->settle());
    }

    // Taps a control of the app's current screen by its key.
    ::testing::AssertionResult tapIn(PosApp& app, const QString& key)
    {
        auto* control = app.currentScreen() ? app.currentScreen()->findChild<QAbstractButton*>(key) : nullptr;
        if (!control || !control->isVisible() || !control->isEnabled())
            return ::testing::AssertionFailure() << "no visible, enabled " << key.toStdString() << " on "
                                                 << app.currentPath().toStdString();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        return ::testing::AssertionSuccess();
    }

    // The routes on the app's stack, the bottom one first.
    static QString stack(const PosApp& app) { return app.stackPaths().join(u' '); }

    // The root view as the till mounts it, on the main screen.
    std::unique_ptr<PosApp> mount()
    {
        auto app = std::make_unique<PosApp>(session, settings, *controller);
        app->resize(1280, 820);
        app->navigate(QStringLiteral("/sell"));
        app->show();
        return app;
    }
};

// The restaurant side's screen choice decides a cashier's main screen.
TEST_F(PosAppSellingTest, ACashierWithTheRestaurantScreensSwitchedOnIsSentToTheRestaurantScreen)
{
    struct Case {
        bool restaurantScreens;
        const char* path;
    };
    for (const Case c : {Case{true, "/restaurant"}, Case{false, "/sell"}}) {
        SCOPED_TRACE(c.path);
        ASSERT_NE(restaurant, nullptr);
        restaurant->restaurantScreens = c.restaurantScreens;
        PosApp app(session, settings, *controller);
        app.setScreen(QStringLiteral("/restaurant"), [](PosApp& root, const QUrlQuery&) { return new QWidget(&root); });
        app.navigate(QStringLiteral("/pin"));
        EXPECT_EQ(app.currentPath(), QString::fromLatin1(c.path));
    }
}

// Opening the shift on the PIN screen leads a restaurant cashier to the
// restaurant screen, not to the retail one.
TEST_F(PosAppTest, OpeningTheShiftLeadsARestaurantCashierToTheRestaurantScreen)
{
    pairDemo();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(controller->settle());
    ASSERT_NE(restaurant, nullptr);
    restaurant->restaurantScreens = true;
    PosApp app(session, settings, *controller);
    app.setScreen(QStringLiteral("/restaurant"), [](PosApp& root, const QUrlQuery&) { return new QWidget(&root); });
    app.resize(1280, 820);
    app.navigate(QStringLiteral("/pin"));
    app.show();
    ASSERT_EQ(app.currentPath(), "/pin");
    for (const char* key : {"count-plus-100", "open-shift"}) {
        auto* control = app.currentScreen()->findChild<QAbstractButton*>(QString::fromLatin1(key));
        ASSERT_NE(control, nullptr) << key;
        ASSERT_TRUE(control->isVisible() && control->isEnabled()) << key;
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    }
    ASSERT_TRUE(waitFor([&] { return controller->shift().has_value() && app.currentPath() != u"/pin"; }));
    EXPECT_EQ(app.currentPath(), "/restaurant");
}

TEST_F(PosAppSellingTest, PushedRoutesStackAndPopBackToTheSameScreen)
{
    const std::unique_ptr<PosApp> mounted = mount();
    PosApp& app = *mounted;
    ASSERT_EQ(app.currentPath(), "/sell");
    QWidget* sell = app.currentScreen();
    AppScope& scope = AppScope::of(sell);
    EXPECT_FALSE(scope.canPop());

    // From the sale screen's menu: the menu closes, the route opens on top.
    ASSERT_TRUE(tapIn(app, QStringLiteral("open-menu")));
    ASSERT_TRUE(tapIn(app, QStringLiteral("menu-status")));
    ASSERT_TRUE(waitFor([&] { return app.currentPath() == u"/status"; }));
    EXPECT_EQ(stack(app), "/sell /status");
    EXPECT_TRUE(scope.canPop());
    // A second tap opens no second copy; another route stacks on top.
    scope.push(QStringLiteral("/status"));
    // (A route without a screen of its own yet shows the placeholder.)
    scope.push(QStringLiteral("/later"));
    EXPECT_EQ(stack(app), "/sell /status /later");

    // Every pushed screen has a way back, down to the very screen it was
    // opened from, as it was left.
    ASSERT_TRUE(tapIn(app, QStringLiteral("placeholder-back")));
    EXPECT_EQ(app.currentPath(), "/status");
    EXPECT_TRUE(app.currentScreen()->inherits("pos::StatusScreen"));
    ASSERT_TRUE(tapIn(app, QStringLiteral("status-back")));
    EXPECT_EQ(app.currentScreen(), sell);
    EXPECT_FALSE(sell->findChild<QWidget*>(QStringLiteral("pos-menu"))->isVisible());
    EXPECT_FALSE(scope.canPop());
    scope.pop();
    EXPECT_EQ(app.currentScreen(), sell);

    // A route that replaced the stack has nothing to pop: its way back leads
    // to the main screen.
    scope.go(QStringLiteral("/later"));
    EXPECT_EQ(stack(app), "/later");
    ASSERT_TRUE(tapIn(app, QStringLiteral("placeholder-back")));
    EXPECT_EQ(app.currentPath(), "/sell");
}

// The customer display's preview opens over the status page on the till
// itself, never connects, and its exit leads back.
TEST_F(PosAppSellingTest, TheDisplayPreviewOpensOverTheStatusPageAndExitsBack)
{
    const std::unique_ptr<PosApp> mounted = mount();
    PosApp& app = *mounted;
    AppScope& scope = AppScope::of(app.currentScreen());
    scope.push(QStringLiteral("/status"));
    scope.push(QStringLiteral("/display?preview=1"));
    ASSERT_EQ(app.currentPath(), "/display");
    auto* display = qobject_cast<CustomerDisplayScreen*>(app.currentScreen());
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->preview());
    EXPECT_EQ(display->client(), nullptr);
    ASSERT_TRUE(tapIn(app, QStringLiteral("display-exit")));
    EXPECT_EQ(app.currentPath(), "/status");
}

TEST_F(PosAppSellingTest, TheRedirectOfThePhaseStillWins)
{
    const std::unique_ptr<PosApp> mounted = mount();
    PosApp& app = *mounted;
    AppScope& scope = AppScope::of(app.currentScreen());
    scope.push(QStringLiteral("/refund"));
    EXPECT_EQ(stack(app), "/sell /refund");

    // Locking sends the till to the PIN screen with nothing under it.
    controller->lock();
    EXPECT_EQ(stack(app), "/pin");
    EXPECT_FALSE(scope.canPop());
    // A push the redirect turns away stacks nothing.
    scope.push(QStringLiteral("/refund"));
    EXPECT_EQ(stack(app), "/pin");

    // The status screen opens over the locked till; a sign-in meanwhile
    // leaves it there, and stepping back lands where the till now belongs.
    scope.push(QStringLiteral("/status"));
    EXPECT_EQ(stack(app), "/pin /status");
    signIn();
    EXPECT_EQ(stack(app), "/pin /status");
    scope.pop();
    EXPECT_EQ(stack(app), "/sell");
    EXPECT_TRUE(app.currentScreen()->inherits("pos::SellScreen"));
}

// The refund and shift close pages follow a language change in place: the
// number typed and the cash counted stay, in the new language.
TEST_F(PosAppSellingTest, TheRefundAndClosePagesKeepTheirEntriesAcrossALanguageChange)
{
    settings.setLocale(QStringLiteral("ar"));
    const std::unique_ptr<PosApp> mounted = mount();
    PosApp& app = *mounted;
    AppScope& scope = AppScope::of(app.currentScreen());

    scope.push(QStringLiteral("/refund"));
    ASSERT_EQ(app.currentPath(), "/refund");
    QPointer<QWidget> refund = app.currentScreen();
    auto* number = refund->findChild<QLineEdit*>(QStringLiteral("refund-number"));
    ASSERT_NE(number, nullptr);
    number->setText(QStringLiteral("T01-000042"));
    settings.setLocale(QStringLiteral("en"));
    ASSERT_TRUE(waitFor([&] {
        auto* find = app.currentScreen()->findChild<t1ui::T1Button*>(QStringLiteral("refund-lookup"));
        return find && find->isVisible() && find->label() == u"Find";
    }));
    EXPECT_EQ(app.currentScreen(), refund.data());
    EXPECT_EQ(app.currentScreen()->findChild<QLineEdit*>(QStringLiteral("refund-number"))->text(), "T01-000042");

    scope.go(QStringLiteral("/close"));
    ASSERT_EQ(app.currentPath(), "/close");
    QPointer<QWidget> close = app.currentScreen();
    ASSERT_TRUE(tapIn(app, QStringLiteral("count-plus-100")));
    ASSERT_TRUE(tapIn(app, QStringLiteral("count-plus-100")));
    settings.setLocale(QStringLiteral("ar"));
    ASSERT_TRUE(waitFor([&] {
        auto* print = app.currentScreen()->findChild<t1ui::T1Button*>(QStringLiteral("print-x"));
        return print && print->isVisible() && print->label() == u"طباعة X";
    }));
    EXPECT_EQ(app.currentScreen(), close.data());
    auto* counted = app.currentScreen()->findChild<t1ui::T1Amount*>(QStringLiteral("counted-total"));
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(counted->amount(), "200.00");
}


// The display code replaced after wrong tries is told to the cashier once,
// whatever screen is up.
TEST_F(PosAppTest, ReplacedDisplayCodeIsToldOnce)
{
    PosApp app(session, settings, *controller);
    NoticeHost* notices = NoticeHost::maybeOf(&app);
    ASSERT_TRUE(notices);
    hub->replaceCode(QStringLiteral("735120"));
    ASSERT_TRUE(notices->current());
    EXPECT_EQ(notices->current()->objectName(), "display-code-replaced");
    EXPECT_TRUE(notices->currentText().startsWith(QStringLiteral("تغيّر رمز شاشة العميل")));
    notices->hide();
    emit controller->changed();
    EXPECT_FALSE(notices->current());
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

TEST(StartupFailureAppTest, DetailsCopyAndRetry)
{
    int retries = 0;
    StartupFailureApp screen(QStringLiteral("database is locked"), [&] { ++retries; },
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

    StartupFailureApp noLog(QStringLiteral("boom"), {}, std::nullopt);
    EXPECT_EQ(noLog.details(), "boom");
}

} // namespace
} // namespace pos::test
