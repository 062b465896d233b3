/*
 * Checks the top bar of the till's screens, with its connection pill and menu, and the counter for
 * notes and coins. Small page classes take the place of till screens and own a bar and a menu; the
 * tests change the controller's state by a login or a lost connection and read what the bar and
 * the menu entries make of it. A menu action runs from the event loop after the tap, so a test
 * must let events run before it looks for the effect.
 */
#include "ui/top_bar/connection_pill.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"
#include "ui/count/denomination_counter.h"

#include "screen_fixture.h"

#include "t1_ui/forms/t1_input_core.h"

using namespace pos;
using namespace pos::test;

namespace {

// A screen with the bar and the menu, as the till screens place them.
class BarPage : public QWidget {
public:
    // The menu is made before the bar, which takes a pointer to it. Both are children of the page
    // and are deleted with it.
    explicit BarPage(QWidget* parent)
        : QWidget(parent)
    {
        menu = new PosMenu(PosMenuActions{}, this);
        bar = new PosTopBar(QStringLiteral("Sell"), std::nullopt, {{QStringLiteral("F2"), QStringLiteral("Pay")}},
                            nullptr, menu, this);
    }
    // There is no layout, so the bar is stretched over the page's width by hand and keeps its
    // fixed height.
    void resizeEvent(QResizeEvent*) override { bar->setGeometry(0, 0, width(), PosTopBar::kHeight); }
    PosMenu* menu;
    PosTopBar* bar;
};

// The same with a held-orders action that counts its runs.
int heldRuns = 0;
class HeldBarPage : public BarPage {
public:
    explicit HeldBarPage(QWidget* parent)
        : BarPage(parent)
    {
        delete menu;
        PosMenuActions actions;
        // The count is kept outside the page, so it can still be read once the page is deleted.
        actions.onHeld = [] { ++heldRuns; };
        menu = new PosMenu(std::move(actions), this);
    }
};

class TopBarTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
    }
    // Asks the menu anew on each call, so the answer follows the state of the moment. An id that
    // is not listed gives a default item with an empty id, which tells an entry left out from one
    // listed without an action. The cast needs a BarPage as the shown screen.
    PosMenuItem item(const QString& id)
    {
        for (const PosMenuItem& i : static_cast<BarPage*>(screen)->menu->items()) {
            if (i.id == id)
                return i;
        }
        return {};
    }
};

} // namespace

TEST_F(TopBarTest, NarrowBarKeepsOnlyTitlePillAndMenu)
{
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    // 599 and 600 lie on either side of the limit. The widest comes last, so the picture and the
    // tap on the chip below have the full bar.
    for (int width : {599, 600, 1500}) {
        SCOPED_TRACE(width);
        root->resize(width, 700);
        show<BarPage>();
        const bool narrow = width < 600;
        EXPECT_EQ(find(QStringLiteral("top-printer"))->isVisible(), !narrow);
        EXPECT_EQ(find(QStringLiteral("cashier-chip"))->isVisible(), !narrow);
        EXPECT_EQ(find(QStringLiteral("live-clock"))->isVisible(), !narrow);
        EXPECT_TRUE(find(QStringLiteral("connection-pill"))->isVisible());
        EXPECT_TRUE(find(QStringLiteral("open-menu"))->isVisible());
    }
    picture(QStringLiteral("top_bar_wide_ar"));
    EXPECT_EQ(PosTopBar::avatarLetter(QStringLiteral("أحمد الزهراني")), QStringLiteral("أ"));
    EXPECT_EQ(PosTopBar::firstWord(QStringLiteral("أحمد الزهراني")), QStringLiteral("أحمد"));
    // An empty name gives the Arabic question mark, so the avatar is not left blank.
    EXPECT_EQ(PosTopBar::avatarLetter(QString()), QStringLiteral("؟"));
    ASSERT_TRUE(tap(QStringLiteral("cashier-chip")));
    EXPECT_EQ(controller->phase(), PosPhase::locked);
}

TEST_F(TopBarTest, PillTextByState)
{
    setLanguage(QStringLiteral("en"));
    show<BarPage>();
    // The same pill is read before and after the connection goes, so its text must follow the
    // controller without a new page. The tick is what lets the controller notice.
    auto* pill = find<ConnectionPill>(QStringLiteral("connection-pill"));
    ASSERT_TRUE(controller->online());
    EXPECT_EQ(pill->text(), QStringLiteral("Online"));
    offline();
    await(controller->tick());
    EXPECT_EQ(pill->text(), QStringLiteral("Offline"));
    picture(QStringLiteral("top_bar_offline_en"));
    ASSERT_TRUE(tap(QStringLiteral("connection-pill")));
    EXPECT_EQ(navigations.last(), QStringLiteral("push /status"));
}

TEST_F(TopBarTest, MenuDimsWhatNeedsAShiftOrPermission)
{
    setLanguage(QStringLiteral("en"));
    show<BarPage>();
    // Locked, no shift.
    EXPECT_TRUE(item(QStringLiteral("sell")).action);
    // An entry that cannot run stays listed but has no action, and its hint can say why. Nobody is
    // signed in yet, hence no refund right; the hint is gone after the login below.
    EXPECT_FALSE(item(QStringLiteral("refund")).action);
    EXPECT_EQ(item(QStringLiteral("refund")).hint, QStringLiteral("No refund permission"));
    EXPECT_FALSE(item(QStringLiteral("drawer")).action);
    EXPECT_FALSE(item(QStringLiteral("close")).action);
    EXPECT_FALSE(item(QStringLiteral("held")).action);
    EXPECT_EQ(item(QStringLiteral("bookings")).hint, QStringLiteral("Open the shift first"));
    EXPECT_TRUE(item(QStringLiteral("gift-card")).id.isEmpty());
    EXPECT_TRUE(item(QStringLiteral("punch")).id.isEmpty());
    EXPECT_TRUE(item(QStringLiteral("status")).action);
    EXPECT_TRUE(item(QStringLiteral("lock")).action);

    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    EXPECT_TRUE(item(QStringLiteral("refund")).hint.isEmpty());
    // A screen that gives no punch dialog does not list an entry that would
    // do nothing.
    EXPECT_TRUE(item(QStringLiteral("punch")).id.isEmpty());

    ASSERT_TRUE(tap(QStringLiteral("open-menu")));
    EXPECT_TRUE(static_cast<BarPage*>(screen)->menu->isOpen());
    EXPECT_TRUE(find(QStringLiteral("menu-status"))->isEnabled());
    // The cashier is signed in now, but no shift is open, so the drawer entry stays dimmed.
    EXPECT_FALSE(find(QStringLiteral("menu-drawer"))->isEnabled());
    picture(QStringLiteral("menu_en"));
    ASSERT_TRUE(tap(QStringLiteral("menu-status")));
    EXPECT_FALSE(static_cast<BarPage*>(screen)->menu->isOpen());
    ASSERT_TRUE(waitFor([&] { return !navigations.isEmpty(); }));
    EXPECT_EQ(navigations.last(), QStringLiteral("push /status"));
}

// Clock in / out is listed with a session wherever a screen gives it, and
// the entry runs what the screen gave: the restaurant cashier and status
// screens give the punch dialog.
TEST_F(TopBarTest, ClockInOutIsListedOnlyWhereItRuns)
{
    int punches = 0;
    auto* page = show<QWidget>();
    PosMenuActions actions;
    actions.onPunch = [&] { ++punches; };
    auto* menu = new PosMenu(std::move(actions), page);
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    PosMenuItem punch;
    for (const PosMenuItem& i : menu->items()) {
        if (i.id == u"punch")
            punch = i;
    }
    // An entry that was not found leaves punch with no action and stops the test here. The action
    // is called directly and not by a tap, so its effect is there at once, without running events.
    ASSERT_TRUE(punch.action);
    punch.action();
    EXPECT_EQ(punches, 1);
}

TEST_F(TopBarTest, MenuActionRunsAfterTheTapAndNeverForADeletedScreen)
{
    // The variable keeps its value between tests in one process, so it is set back first.
    heldRuns = 0;
    show<HeldBarPage>();
    auto* page = static_cast<HeldBarPage*>(screen);
    page->menu->open();
    ASSERT_TRUE(tap(QStringLiteral("menu-held")));
    EXPECT_FALSE(page->menu->isOpen());
    EXPECT_EQ(heldRuns, 0) << "runs after the tap's own handling";
    QCoreApplication::processEvents();
    EXPECT_EQ(heldRuns, 1);

    // The screen goes (a redirect) between the tap and its action.
    page->menu->open();
    ASSERT_TRUE(tap(QStringLiteral("menu-held")));
    // The action is queued at this point and must go with the screen: the count stays at 1 instead
    // of reaching 2. The pointer is cleared so that nothing reaches for the deleted page.
    delete screen;
    screen = nullptr;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(heldRuns, 1);
}

TEST_F(TopBarTest, DenominationCounterReportsCopies)
{
    QList<CashCount> reports;
    // Each report is stored as a copy, so three taps can be told apart as three reports.
    auto* counter = new DenominationCounter(emptyCount(), [&](const CashCount& c) { reports.append(c); }, true,
                                            riyalDenominations(), root.get());
    counter->setGeometry(0, 0, 700, 800);
    root->show();
    counter->show();
    // At zero the minus button is disabled, so a count cannot go below it.
    EXPECT_FALSE(enabled(QStringLiteral("count-minus-0.25")));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tap(QStringLiteral("count-plus-0.25")));
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(countOf(reports.last(), QStringLiteral("0.25")), 3);
    // Pieces times denomination: 3 * 0.25 is 0.75.
    EXPECT_EQ(find<t1ui::T1Amount>(QStringLiteral("count-value-0.25"))->amount(), QStringLiteral("0.75"));
    ASSERT_TRUE(tap(QStringLiteral("count-minus-0.25")));
    EXPECT_EQ(countOf(reports.last(), QStringLiteral("0.25")), 2);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("count-0.25"))->text(), QStringLiteral("2"));

    // Cleared first, because typing adds to the text already in the field. 12 pieces of 500 then
    // make 6000.00.
    find<QLineEdit>(QStringLiteral("count-500"))->clear();
    type(QStringLiteral("count-500"), QStringLiteral("12"));
    EXPECT_EQ(countOf(reports.last(), QStringLiteral("500")), 12);
    EXPECT_EQ(find<t1ui::T1Amount>(QStringLiteral("count-value-500"))->amount(), QStringLiteral("6000.00"));
    find<QLineEdit>(QStringLiteral("count-500"))->clear();
    // An emptied field counts as 0 but stays empty, so digits typed next do not land behind a 0.
    EXPECT_EQ(countOf(reports.last(), QStringLiteral("500")), 0);
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("count-500"))->text().isEmpty());
    // Not cleared this time, so the typing lands behind the 0 already there. The letter is dropped
    // and the field stops at five characters, which leaves 01234.
    type(QStringLiteral("count-200"), QStringLiteral("a123456"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("count-200"))->text(), QStringLiteral("01234"));
    picture(QStringLiteral("counter_large_ar"));

    // Each button is read out with the denomination it counts.
    EXPECT_EQ(find<QWidget>(QStringLiteral("count-minus-500"))->accessibleName(), QStringLiteral("أنقص 500"));
    EXPECT_EQ(find<QWidget>(QStringLiteral("count-plus-0.25"))->accessibleName(), QStringLiteral("زد 0.25"));
    // Each field says which pieces it counts.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("count-500"))->accessibleName(), QStringLiteral("عدد قطع فئة 500"));
}
