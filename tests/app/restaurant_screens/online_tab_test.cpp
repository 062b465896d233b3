/*
 * Drives the online orders tab, and the flash that repaints its screen, against a fake back office
 * and a clock the tests move by hand. arrives() adds an order to the office's pending list and
 * awaits a refresh, which starts the flash. tab() builds a new tab from the state of that moment,
 * so a test that moves the clock calls it again to see the new look. flashingScreen() mounts an
 * OnlineFlash on a hand-fired timer instead and counts the repaints it asks for. Both helpers
 * replace the same screen, so pointers to widgets on the old one must not be used afterwards.
 */
#include "restaurant_screen_fixture.h"

#include "restaurant_screens/online_queue.h"
#include "restaurant_screens/online_tab.h"
#include "screen_walk.h"

#include "fake_loop_timer.h"

#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

const QString kPendingPath = QStringLiteral("/v1/pos/restaurant/pending");

class OnlineTabTest : public RestaurantScreenFixture {
protected:
    // The constructor runs before SetUp(), so the base set-up already meets a cashier with both
    // rights. The member u-cashier-nd is left untouched and later serves as the one without them.
    OnlineTabTest()
    {
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions << QStringLiteral("orders.view") << QStringLiteral("orders.manage");
        }
    }

    void SetUp() override
    {
        RestaurantScreenFixture::SetUp();
        rest->setCashierMode(QStringLiteral("on"));
    }

    void TearDown() override
    {
        // Goes first, while the rest of the fixture still stands. If the screen has already taken
        // the flash with it, the pointer is null and the delete does nothing.
        delete flash;
        RestaurantScreenFixture::TearDown();
    }

    // A new order arrives: the refresh starts its flash.
    void arrives(const char* id)
    {
        // The list is copied, extended and written back, so earlier orders stay: arrives("A") and
        // then arrives("B") leave two waiting.
        Json list = office.state().restaurant.pending;
        list.push_back(Json{{"id", id}, {"provider", "jahez"}, {"number", "1024"}});
        office.state().restaurant.pending = list;
        await(rest->refreshPending(true));
    }

    OnlineTab* tab()
    {
        delete screen;
        screen = new QWidget(root.get());
        screen->setGeometry(0, 0, 400, 100);
        OnlineTab* made = OnlineTab::forScreen(root.get(), *controller, *rest, screen);
        // Null is a valid result here: it is how forScreen() says that this staff member or mode
        // gets no tab.
        if (made) {
            made->move(10, 10);
            made->resize(made->sizeHint());
        }
        screen->show();
        settle();
        return made;
    }

    // A screen with its repaint rhythm on a timer the test fires.
    void flashingScreen(bool shown = true)
    {
        delete screen;
        screen = new QWidget(root.get());
        auto timer = std::make_unique<FakeLoopTimer>();
        // Taken before the timer moves into the flash, which owns it from then on; ticks is usable
        // only while the flash lives.
        ticks = timer.get();
        flash = new OnlineFlash(screen, [this] { ++repaints; }, std::move(timer));
        if (shown)
            screen->show();
    }

    QPointer<OnlineFlash> flash;
    FakeLoopTimer* ticks = nullptr;
    int repaints = 0;
};

TEST_F(OnlineTabTest, ShowsTheWaitingCountAndIsHiddenWithoutTheRestaurantOrTheRight)
{
    setLanguage(QStringLiteral("en"));
    arrives("A");
    arrives("B");
    OnlineTab* t = tab();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectName(), QStringLiteral("type-online"));
    EXPECT_EQ(t->accessibleName(), QStringLiteral("Online orders waiting: 2"));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("online-count"))->text(), QStringLiteral("Online · 2"));
    EXPECT_GE(t->height(), 48);
    EXPECT_TRUE(accessibilityFaults(root.get()).isEmpty()) << accessibilityFaults(root.get()).join(u'\n').toStdString();
    picture(QStringLiteral("online-tab-en"));

    setLanguage(QStringLiteral("ar"));
    t = tab();
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("online-count"))->text(), QStringLiteral("أونلاين · 2"));
    EXPECT_EQ(t->accessibleName(), QStringLiteral("طلبات أونلاين بانتظار القبول: 2"));
    picture(QStringLiteral("online-tab-ar"));

    rest->setCashierMode(QStringLiteral("off"));
    EXPECT_EQ(tab(), nullptr);
    // The mode goes back on first, so the missing tab below is due to the signed-in member's
    // rights and not to the mode.
    rest->setCashierMode(QStringLiteral("on"));
    controller->lock();
    await(controller->pinLogin(member(QStringLiteral("u-cashier-nd")), QStringLiteral("4444")));
    EXPECT_EQ(tab(), nullptr);
}

TEST_F(OnlineTabTest, TheTabAlternatesEvery800MsWhileTheFlashLastsAndIsPlainWithNothingWaiting)
{
    OnlineTab* t = tab();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->waiting(), 0);
    EXPECT_FALSE(t->flashOn());
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("online-count"))->color(), t1ui::t1c(t).text);

    // Put the clock at the start of an even slice.
    clock.setWallMs(clock.wallMs() - clock.wallMs() % 1600);
    arrives("A");
    t = tab();
    EXPECT_TRUE(t->flashOn());
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("online-count"))->color(), t1ui::t1c(t).surface);
    // The order arrived at a multiple of 1600 ms: the tab is lit from 0 to 799 and unlit from 800
    // to 1599, so it is off here and on again one step later.
    clock.advance(800);
    t = tab();
    EXPECT_FALSE(t->flashOn());
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("online-count"))->color(), t1ui::t1Status(t).warn.ink);
    picture(QStringLiteral("online-tab-off-ar"));
    clock.advance(800);
    EXPECT_TRUE(tab()->flashOn());
    // The flash lasts 20 seconds; the tab stays warn toned while orders wait.
    clock.advance(20'000);
    t = tab();
    EXPECT_FALSE(t->flashOn());
    EXPECT_EQ(t->waiting(), 1);
}

TEST_F(OnlineTabTest, ATapOpensTheQueueWhichEndsTheFlash)
{
    arrives("A");
    OnlineTab* t = tab();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(tap(QStringLiteral("type-online")));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(online_keys::queue) != nullptr; }));
    EXPECT_FALSE(rest->pendingFlash());
    EXPECT_FALSE(rest->pendingFlashUntil().has_value());
    // The queue belongs to the screen, not to the tab a rebuild replaces.
    delete screen;
    screen = nullptr;
    settle();
    EXPECT_NE(dialogNamed(online_keys::queue), nullptr);
    dialogNamed(online_keys::queue)->reject();
    settle();
}

TEST_F(OnlineTabTest, TheScreenRepaintsUntilTheQueueIsOpenedEvenAfterTheFlashEnds)
{
    flashingScreen();
    EXPECT_EQ(ticks->intervalMs(), 800);
    ticks->fire();
    // Nothing is waiting yet, so a tick asks for no repaint.
    EXPECT_EQ(repaints, 0);

    arrives("A");
    ticks->fire();
    EXPECT_EQ(repaints, 1);
    clock.advance(25'000);
    ASSERT_FALSE(rest->pendingFlash());
    ticks->fire();
    EXPECT_EQ(repaints, 2);
    // A screen covered by another one is not repainted.
    screen->hide();
    ticks->fire();
    EXPECT_EQ(repaints, 2);
    screen->show();

    // Marks the orders as seen without opening the queue; from here on a visible screen is no
    // longer repainted either.
    rest->seenPending();
    ticks->fire();
    EXPECT_EQ(repaints, 2);
    // The rhythm goes with its screen.
    delete screen;
    screen = nullptr;
    EXPECT_TRUE(flash.isNull());
}

TEST_F(OnlineTabTest, TheWaitingOrdersAreRefreshedSilentlyOnceAfterTheFirstFrame)
{
    office.state().restaurant.pending = Json::array({Json{{"id", "A"}, {"provider", "keeta"}}});
    // Forgets the requests made so far, so the counts below cover this screen alone.
    office.clearRequests();
    flashingScreen(false);
    settle();
    EXPECT_TRUE(office.requestsTo(kPendingPath).isEmpty());
    screen->show();
    bool loadingSeen = false;
    // Listens to each change on the way, so even a brief loading state would be caught.
    QObject::connect(rest.get(), &RestaurantController::changed, screen, [&] { loadingSeen |= rest->pendingLoading(); });
    ASSERT_TRUE(waitFor([&] { return rest->pending().size() == 1; }));
    EXPECT_FALSE(loadingSeen);
    screen->hide();
    screen->show();
    settle();
    EXPECT_EQ(office.requestsTo(kPendingPath).size(), 1);
}

} // namespace
} // namespace pos::test
