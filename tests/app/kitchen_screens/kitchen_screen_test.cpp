/*
 * Drives the kitchen display against a fake back office and a clock that moves only when a test
 * advances it, then checks what is drawn, what became of the tickets and which actions were
 * logged. A test loads tickets, opens the screen, presses bump bar keys or taps widgets, and
 * settles so that pending rebuilds finish before it looks. An action changes the local ticket at
 * once, while its log line arrives later and has to be waited for. A rebuild can replace widgets,
 * so they are looked up by key again after a change instead of being kept.
 */
#include "kitchen_display_fixture.h"

#include "screen_walk.h"

#include "kitchen_screens/kitchen_alert.h"
#include "kitchen_screens/ticket_card.h"
#include "kitchen_screens/ticket_row.h"

#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"

#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace pos::test {
namespace {

namespace keys = kitchen_keys;

// Adds to the fixture the mixed list of active and bumped tickets that the bump bar tests start
// from.
class KitchenScreenTest : public KitchenDisplayFixture {
protected:
    // Three active grill tickets, oldest first: t1, t2, t3; and two bumped
    // ones, t8 finished before t9.
    void threeAndTwoBumped()
    {
        // The two bumped tickets have the same age, 900 seconds, and differ in their ready time,
        // 23:40 against 23:50. The order in which they are recalled therefore rests on when they
        // were finished, not on when they were fired.
        load(Json::array({kdsTicket("t1", "s-grill", 300), kdsTicket("t2", "s-grill", 200),
                          kdsTicket("t3", "s-grill", 100),
                          kdsTicket("t8", "s-grill", 900, "bumped", Json::array(),
                                    Json{{"readyAt", "2025-12-31T23:40:00Z"}}),
                          kdsTicket("t9", "s-grill", 900, "bumped", Json::array(),
                                    Json{{"readyAt", "2025-12-31T23:50:00Z"}})}));
    }
    QStringList cardsShown()
    {
        settle();
        QStringList out;
        for (const KdsTicket& t : kds()->viewList()) {
            if (shown(keys::ticket(t.key)))
                out << t.key;
        }
        return out;
    }
};

// --- the bump bar -------------------------------------------------------------

TEST_F(KitchenScreenTest, DigitsPickACardClampedToTheListAndZeroChangesNothing)
{
    threeAndTwoBumped();
    open();
    EXPECT_EQ(kds()->selected(), 0);
    struct Case {
        const char* name;
        int key;
        QString text;
        bool handled;
        int selected;
    };
    // The cases run in order on one screen, and each starts from the selection the last one left.
    // Seven is clamped to index 2, zero then leaves it at 2, and one brings it back to 0 before
    // the Arabic-Indic digit moves it again.
    const Case cases[] = {
        {"two picks the second", Qt::Key_2, QStringLiteral("2"), true, 1},
        {"seven with three in view picks the third", Qt::Key_7, QStringLiteral("7"), true, 2},
        {"zero changes nothing and is not taken", Qt::Key_0, QStringLiteral("0"), false, 2},
        {"one picks the first", Qt::Key_1, QStringLiteral("1"), true, 0},
        {"an Arabic-Indic three picks the third", Qt::Key_3, QString(QChar(0x0663)), true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(press(c.key, c.text), c.handled);
        EXPECT_EQ(kds()->selected(), c.selected);
    }
    // The selected card is drawn as such.
    auto* card = find<TicketCard>(keys::ticket(QStringLiteral("t3")));
    // The last case left index 2 selected, which is t3, the third oldest. The log stays empty
    // because picking a card is a matter of this screen alone and sends no action.
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->args().selected);
    EXPECT_TRUE(card->isSelected());
    EXPECT_TRUE(log().isEmpty());
}

// The returned flag tells whether the bump bar took the key. Enter, R and the digits are taken
// even with nothing to act on, while S, space and P are left to others when no ticket is selected.
TEST_F(KitchenScreenTest, KeysWithoutTicketsEnterAndRAreTakenTheOthersAreNot)
{
    load(Json::array());
    open();
    struct Case {
        const char* name;
        int key;
        const char* text;
        bool handled;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, "\r", true},
        {"keypad Enter", Qt::Key_Enter, "\r", true},
        {"R", Qt::Key_R, "r", true},
        {"S", Qt::Key_S, "s", false},
        {"space", Qt::Key_Space, " ", false},
        {"P", Qt::Key_P, "p", false},
        {"a digit", Qt::Key_4, "4", true},
        {"another key", Qt::Key_X, "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(press(c.key, QString::fromLatin1(c.text)), c.handled);
    }
    // A digit pressed on an empty list must not leave the selection pointing past the end: it
    // stays at 0.
    EXPECT_EQ(kds()->selected(), 0);
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(KitchenScreenTest, EachKeyActsOnTheSelectedTicket)
{
    threeAndTwoBumped();
    open();
    // With the second card selected, the keys have to act on t2; a bump bar that ignored the
    // selection would act on t1 and fail here.
    ASSERT_TRUE(press(Qt::Key_2, QStringLiteral("2")));
    struct Case {
        const char* name;
        int key;
        const char* text;
        const char* logged;
    };
    // The three keys act on the same ticket one after the other, so the order of the cases
    // matters: it is started, then made ready, then flagged. The flag comes last because it moves
    // the card.
    const Case cases[] = {
        {"S starts", Qt::Key_S, "s", "ticket t2 start"},
        {"space readies", Qt::Key_Space, " ", "ticket t2 ready"},
        {"P flags", Qt::Key_P, "p", "ticket t2 priority"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        EXPECT_TRUE(press(c.key, QString::fromLatin1(c.text)));
        EXPECT_TRUE(waitFor([&] { return log().contains(QString::fromLatin1(c.logged)); })) << log().join(u',').toStdString();
    }
    // The flag moved t2 ahead of the others: it is first now, and still the
    // second card is selected (the bump bar's numbers follow the list).
    EXPECT_EQ(kds()->viewList().front().key, QStringLiteral("t2"));
    // The priority flag leaves the status alone: t2 is still ready from the space key.
    EXPECT_EQ(ticket(QStringLiteral("t2")).status, QStringLiteral("ready"));
    log().clear();
    // The list is now t2, t1, t3 and index 1 is still selected, so Enter bumps t1 and not the
    // ticket the earlier keys worked on.
    EXPECT_TRUE(press(Qt::Key_Return, QStringLiteral("\r")));
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("bumped"));
    EXPECT_TRUE(waitFor([&] { return log().contains(QStringLiteral("ticket t1 bump")); }));
}

TEST_F(KitchenScreenTest, RRecallsTheNewestBumpedTicketWhateverIsSelected)
{
    threeAndTwoBumped();
    open();
    // Selects an active ticket that must stay untouched: R looks at the bumped tickets and ignores
    // the selection.
    ASSERT_TRUE(press(Qt::Key_3, QStringLiteral("3")));
    // Upper and lower case alike: the key, not the character, counts.
    EXPECT_TRUE(press(Qt::Key_R, QStringLiteral("R")));
    // t9 was finished at 23:50 and t8 at 23:40, so t9 is recalled first and t8 waits for the next
    // press.
    EXPECT_EQ(ticket(QStringLiteral("t9")).status, QStringLiteral("recalled"));
    EXPECT_EQ(ticket(QStringLiteral("t8")).status, QStringLiteral("bumped"));
    EXPECT_EQ(ticket(QStringLiteral("t3")).status, QStringLiteral("new"));
    EXPECT_TRUE(waitFor([&] { return log() == QStringList{"ticket t9 recall"}; })) << log().join(u',').toStdString();
    EXPECT_TRUE(press(Qt::Key_R, QStringLiteral("r")));
    // With t9 recalled and no longer bumped, t8 is the newest one left.
    EXPECT_EQ(ticket(QStringLiteral("t8")).status, QStringLiteral("recalled"));
    // None left: nothing happens, and the key is still taken.
    EXPECT_TRUE(press(Qt::Key_R, QStringLiteral("r")));
    // Three presses and two bumped tickets: two recalls are logged, and the third press finds
    // nothing to send.
    EXPECT_TRUE(waitFor([&] { return log().size() == 2; }));
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("new"));
}

TEST_F(KitchenScreenTest, InTheBumpedViewEnterRecallsTheSelectedTicket)
{
    threeAndTwoBumped();
    open();
    // The same Enter key that bumps in the active view recalls in this one, so the view has to be
    // switched and settled before the keys are pressed.
    ASSERT_TRUE(tap(keys::bumped));
    settle();
    ASSERT_TRUE(kds()->bumpedView());
    // Newest finished first: t9, t8.
    ASSERT_EQ(kds()->viewList().size(), 2u);
    // Index 1 is t8 here, the one finished earlier. This sets Enter apart from R, which would have
    // taken t9.
    ASSERT_TRUE(press(Qt::Key_2, QStringLiteral("2")));
    EXPECT_TRUE(press(Qt::Key_Enter, QStringLiteral("\r")));
    EXPECT_EQ(ticket(QStringLiteral("t8")).status, QStringLiteral("recalled"));
    EXPECT_EQ(ticket(QStringLiteral("t9")).status, QStringLiteral("bumped"));
    EXPECT_TRUE(waitFor([&] { return log() == QStringList{"ticket t8 recall"}; }));
}

TEST_F(KitchenScreenTest, OnlyKeyDownCountsRepeatsAndReleasesDoNothing)
{
    threeAndTwoBumped();
    open();
    // Holding a key down makes the system repeat it. If repeats counted, a cook leaning on Enter
    // would bump one ticket after another.
    EXPECT_FALSE(press(Qt::Key_Return, QStringLiteral("\r"), /*autoRepeat=*/true));
    EXPECT_FALSE(press(Qt::Key_3, QStringLiteral("3"), /*autoRepeat=*/true));
    // Built by hand and given straight to the bump bar. One press gives a key-down and a release,
    // so acting on both would do everything twice.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_FALSE(kds()->bumpKey(release));
    settle();
    EXPECT_EQ(kds()->selected(), 0);
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("new"));
}

TEST_F(KitchenScreenTest, TheBumpBarWorksWhileAButtonHasTheFocus)
{
    threeAndTwoBumped();
    open();
    // Qt reports a focus widget only inside the active window, so without this the focus check
    // below could not hold.
    QApplication::setActiveWindow(root.get());
    auto* expo = find<QAbstractButton>(keys::expo);
    ASSERT_NE(expo, nullptr);
    expo->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), expo);
    // Space would press the focused chip; the bump bar takes it first.
    QTest::keyClick(root->windowHandle(), Qt::Key_Space);
    settle();
    // Expo still off shows that the chip did not get the space; t1 ready shows that the bump bar
    // did.
    EXPECT_FALSE(kds()->expo());
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("ready"));
    QTest::keyClick(root->windowHandle(), Qt::Key_2);
    QTest::keyClick(root->windowHandle(), Qt::Key_Return);
    settle();
    EXPECT_EQ(ticket(QStringLiteral("t2")).status, QStringLiteral("bumped"));
    // One line for t1 made ready and one for t2 bumped. Picking the card with 2 logs nothing.
    EXPECT_TRUE(waitFor([&] { return log().size() == 2; }));
}

// --- header, filters and summary --------------------------------------------------

TEST_F(KitchenScreenTest, ChipsFollowTheStationsAndTheSwitches)
{
    threeAndTwoBumped();
    setLanguage(QStringLiteral("en"));
    open();
    // Looks the chip up at every call, because a tap can rebuild the header and leave an older
    // pointer dangling. A chip that is not there counts as not selected.
    auto selected = [&](const QString& key) {
        auto* chip = find<t1ui::T1PosPressable>(key);
        return chip && chip->isSelected();
    };
    EXPECT_TRUE(shown(keys::all));
    EXPECT_TRUE(shown(keys::station(QStringLiteral("s-grill"))));
    EXPECT_TRUE(shown(keys::station(QStringLiteral("s-drinks"))));
    EXPECT_TRUE(selected(keys::all));
    EXPECT_EQ(textOf(keys::title), QStringLiteral("Kitchen screen"));

    ASSERT_TRUE(tap(keys::station(QStringLiteral("s-drinks"))));
    settle();
    // The filter is a set of station ids, and an empty set stands for all stations. The tickets
    // loaded are for the grill, so the drinks view is empty.
    EXPECT_EQ(rest->kdsFilter(), QSet<QString>{QStringLiteral("s-drinks")});
    EXPECT_TRUE(selected(keys::station(QStringLiteral("s-drinks"))));
    EXPECT_FALSE(selected(keys::all));
    EXPECT_EQ(textOf(keys::title), QStringLiteral("Drinks"));
    EXPECT_TRUE(kds()->viewList().empty());

    // Expo on, then a station chip: the expo view goes off.
    ASSERT_TRUE(tap(keys::expo));
    settle();
    EXPECT_TRUE(kds()->expo());
    // Expo and the station chips exclude each other on screen: while expo is on, the drinks chip
    // is no longer drawn as selected.
    EXPECT_TRUE(selected(keys::expo));
    EXPECT_FALSE(selected(keys::station(QStringLiteral("s-drinks"))));
    EXPECT_EQ(textOf(keys::title), QStringLiteral("Expo"));
    ASSERT_TRUE(tap(keys::station(QStringLiteral("s-grill"))));
    settle();
    EXPECT_FALSE(kds()->expo());
    EXPECT_EQ(rest->kdsFilter(), QSet<QString>{QStringLiteral("s-grill")});
    EXPECT_EQ(textOf(keys::title), QStringLiteral("Grill"));

    ASSERT_TRUE(tap(keys::expo));
    settle();
    // The chip for all stations does two things at once: it leaves expo and clears the filter,
    // here the grill's.
    ASSERT_TRUE(tap(keys::all));
    settle();
    EXPECT_FALSE(kds()->expo());
    EXPECT_TRUE(rest->kdsFilter().isEmpty());
    EXPECT_TRUE(selected(keys::all));
    // Bumped is a switch of its own beside the station choice, so its chip and the one for all
    // stations are selected together.
    ASSERT_TRUE(tap(keys::bumped));
    settle();
    EXPECT_TRUE(selected(keys::bumped));
    EXPECT_TRUE(selected(keys::all));
}

TEST_F(KitchenScreenTest, AChangeOfLanguageRebuildsInPlaceAndKeepsTheView)
{
    threeAndTwoBumped();
    setLanguage(QStringLiteral("en"));
    open();
    ASSERT_TRUE(press(Qt::Key_2, QStringLiteral("2")));
    ASSERT_TRUE(tap(keys::expo));
    settle();
    EXPECT_EQ(textOf(keys::title), QStringLiteral("Expo"));
    // The language changes while the screen is open, with no new open() in between. The title
    // turning Arabic shows the rebuild, and expo still being on shows that the view outlived it.
    setLanguage(QStringLiteral("ar"));
    settle();
    EXPECT_EQ(textOf(keys::title), QStringLiteral("التجميع"));
    EXPECT_TRUE(kds()->expo());
    EXPECT_TRUE(kds()->property(kFollowsLanguage).toBool());
}

TEST_F(KitchenScreenTest, OneStationShowsNoStationChipsAndNoAll)
{
    setup(kOneStation);
    load(Json::array({kdsTicket("t1", "s-grill", 30)}));
    setLanguage(QStringLiteral("en"));
    open();
    // With a single station there is nothing to choose between, so the chips are not made at all:
    // find() returns null, which is stricter than being hidden.
    EXPECT_FALSE(find(keys::all));
    EXPECT_FALSE(find(keys::station(QStringLiteral("s-grill"))));
    EXPECT_TRUE(shown(keys::expo));
    EXPECT_TRUE(shown(keys::bumped));
    // The one station shown names the screen.
    EXPECT_EQ(textOf(keys::title), QStringLiteral("Grill"));
}

TEST_F(KitchenScreenTest, ExpoShowsReadyTicketsAndWithBumpedEveryBumpedTicket)
{
    Json tickets = Json::array({kdsTicket("t1", "s-grill", 300), kdsTicket("t2", "s-grill", 200, "ready")});
    // The ids run from b10 to b44, which makes 35 bumped tickets, more than the view will list.
    for (int i = 0; i < 35; ++i) {
        const std::string id = "b" + std::to_string(i + 10);
        tickets.push_back(kdsTicket(id.c_str(), "s-grill", 3000, "bumped"));
    }
    load(tickets);
    open();
    ASSERT_TRUE(tap(keys::expo));
    settle();
    // Of the active tickets expo lists the ready one alone: t1 is new and stays out.
    ASSERT_EQ(kds()->viewList().size(), 1u);
    EXPECT_EQ(kds()->viewList().front().key, QStringLiteral("t2"));
    ASSERT_TRUE(tap(keys::bumped));
    settle();
    EXPECT_TRUE(kds()->expo());
    // 35 are loaded and 30 are listed, so the bumped view stops at 30 with expo on as well.
    EXPECT_EQ(kds()->viewList().size(), 30u);
}

TEST_F(KitchenScreenTest, TheSummaryCountsActiveTicketsAndTheirAverageAge)
{
    setLanguage(QStringLiteral("en"));
    load(Json::array());
    open();
    EXPECT_EQ(textOf(keys::summary), QStringLiteral("0 tickets"));
    // Ages of 10 and 11 seconds average 10.5, shown as 0:10: the fraction is dropped, not rounded
    // up. The bumped ticket counts neither in the number nor in the average; its 600 seconds would
    // show at once.
    load(Json::array({kdsTicket("t1", "s-grill", 10), kdsTicket("t2", "s-drinks", 11),
                      kdsTicket("t9", "s-grill", 600, "bumped")}));
    EXPECT_EQ(textOf(keys::summary), QStringLiteral("2 tickets · avg 0:10"));
    // Counted whatever the switches show.
    ASSERT_TRUE(tap(keys::bumped));
    EXPECT_EQ(textOf(keys::summary), QStringLiteral("2 tickets · avg 0:10"));
    // Clocks run with the repaint, without any change of the controller.
    EXPECT_TRUE(kds()->repaintTimer()->isActive());
    EXPECT_EQ(kds()->repaintTimer()->interval(), 1000);
    // The clock is in milliseconds, so this is one minute: the average goes from 10.5 to 70.5
    // seconds and reads 1:10. The timer's signal is raised by hand, so the test does not wait for
    // a real second to pass.
    clock.advance(60'000);
    QMetaObject::invokeMethod(kds()->repaintTimer(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(textOf(keys::summary), QStringLiteral("2 tickets · avg 1:10"));
}

TEST_F(KitchenScreenTest, EachSecondMovesTheClocksInPlaceAndATurnOfToneMakesTheCardAnew)
{
    setLanguage(QStringLiteral("en"));
    // Seven minutes into the grill's eight.
    load(Json::array({kdsTicket("t1", "s-grill", 7 * 60)}));
    open();
    // Kept to compare with the card found after the first repaint: the same address means that the
    // clock was moved in place and the card was not made again.
    auto* card = find<TicketCard>(keys::ticket(QStringLiteral("t1")));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(keys::timer(QStringLiteral("t1"))), QStringLiteral("7:00"));
    // One turn of the display's repaint without waiting for it. The fake clock has to be advanced
    // beforehand, or the repaint draws the same time again.
    const auto second = [&] {
        QMetaObject::invokeMethod(kds()->repaintTimer(), "timeout", Qt::DirectConnection);
        settle();
    };
    // 7:00 plus 30 seconds is 7:30, still inside the grill's 8 minutes, so the tone holds. The
    // label, which a screen reader reads, and the summary have to move along with the drawn clock.
    clock.advance(30'000);
    second();
    EXPECT_EQ(find<TicketCard>(keys::ticket(QStringLiteral("t1"))), card);
    EXPECT_EQ(textOf(keys::timer(QStringLiteral("t1"))), QStringLiteral("7:30"));
    EXPECT_EQ(card->label(), QStringLiteral("Ticket #1 · 7:30"));
    EXPECT_EQ(textOf(keys::summary), QStringLiteral("1 ticket · avg 7:30"));
    // Past the target the card turns late: drawn anew in its new colours.
    clock.advance(31'000);
    second();
    // Looked up again because the change of tone replaces the card; the earlier pointer must not
    // be used from here on.
    auto* late = find<TicketCard>(keys::ticket(QStringLiteral("t1")));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->tone(), TicketTone::late);
    EXPECT_NE(late->findChild<QWidget*>(keys::head(QStringLiteral("late"))), nullptr);
    EXPECT_EQ(textOf(keys::timer(QStringLiteral("t1"))), QStringLiteral("8:01"));
}

// --- cards ----------------------------------------------------------------------------

TEST_F(KitchenScreenTest, ACardShowsItsNumberTypeTableCourseClockAndTone)
{
    setLanguage(QStringLiteral("en"));
    // The clock stands at midnight, which the ready times are set against. For example, t4 was
    // fired 60 seconds ago, at 23:59:00, and was ready at 23:59:30, so its clock stopped at 0:30.
    // t3 at 780 seconds is past 720, one and a half times the grill's 480, while t2 at 540 lies
    // between the two limits.
    load(Json::array({
        kdsTicket("t1", "s-grill", 30, "new", Json::array(), Json{{"course", 1}, {"tableName", "4"}}),
        kdsTicket("t2", "s-grill", 9 * 60, "preparing", Json::array(), Json{{"course", 2}}),
        kdsTicket("t3", "s-grill", 13 * 60, "preparing"),
        kdsTicket("t4", "s-drinks", 60, "ready", Json::array(), Json{{"readyAt", "2025-12-31T23:59:30Z"}}),
        kdsTicket("t5", "s-drinks", 120, "recalled", Json::array(), Json{{"readyAt", "2025-12-31T23:59:00Z"}}),
    }));
    open();
    struct Case {
        const char* key;
        const char* line;
        const char* clock;
        const char* tone;
    };
    const Case cases[] = {
        // Course 1 says nothing of its course.
        {"t1", "Dine-in · table \u20684\u2069", "0:30", "ok"},
        // Past the grill's 8 minutes: late; course 2 is named.
        {"t2", "Dine-in · course 2", "9:00", "late"},
        // Past one and a half times the target.
        {"t3", "Dine-in", "13:00", "critical"},
        // A ready ticket's clock stops at its ready time.
        {"t4", "Dine-in", "0:30", "ready"},
        // A recalled ticket with a ready time counts on to now.
        {"t5", "Dine-in", "2:00", "ok"},
    };
    // Five cards are wider than the row: scroll each into view first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        std::vector<KdsTicket> list = kds()->viewList();
        // The view is sorted by age, not in the order of the cases: t3 is the oldest here and t1
        // the youngest. The index therefore has to be found by key before the row can be scrolled
        // to it.
        const auto at = std::find_if(list.begin(), list.end(), [&](const KdsTicket& t) { return t.key == key; });
        ASSERT_NE(at, list.end());
        // A card out of view is not built, so looking for it without this step could give null.
        // Settling lets the row make the card first.
        find<TicketRow>(keys::tickets)->reveal(int(at - list.begin()));
        settle();
        auto* card = find<TicketCard>(keys::ticket(key));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(textOf(keys::line(key)), QString::fromUtf8(c.line));
        EXPECT_EQ(textOf(keys::timer(key)), QString::fromLatin1(c.clock));
        // The number is the key without its leading letter, so t4 reads as #4.
        EXPECT_EQ(textOf(keys::number(key)), QLatin1Char('#') + key.mid(1));
        EXPECT_EQ(ticketToneName(card->tone()), QString::fromLatin1(c.tone));
        EXPECT_NE(card->findChild<QWidget*>(keys::head(QString::fromLatin1(c.tone))), nullptr);
        EXPECT_EQ(card->label(), QStringLiteral("Ticket #%1 · %2").arg(key.mid(1), QString::fromLatin1(c.clock)));
    }
}

// The number under a card's clock is the bump bar's key for it: a screen
// reader says so in the display's language, not a bare digit.
TEST_F(KitchenScreenTest, TheBumpBarNumberOfACardIsReadAsWhatItIs)
{
    load(Json::array({kdsTicket("t1", "s-grill", 300), kdsTicket("t2", "s-grill", 200)}));
    struct Case {
        const char* language;
        const char* key;
        const char* name;
    };
    const Case cases[] = {
        {"en", "t1", "Bump bar key: 1"},
        {"en", "t2", "Bump bar key: 2"},
        {"ar", "t1", "رقم أزرار التحكم: 1"},
        {"ar", "t2", "رقم أزرار التحكم: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key);
        // The screen is opened again for each case, so the name is checked as it is first built in
        // that language. The older ticket, t1, comes first and gets key 1, though the selection
        // counts from 0.
        setLanguage(QString::fromLatin1(c.language));
        open();
        QWidget* number = find(keys::position(QString::fromLatin1(c.key)));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->accessibleName(), QString::fromUtf8(c.name));
    }
}

// A card's clock is read as how long the ticket has waited, or how long it
// took once ready, in the display's language: not as a bare "9:00".
TEST_F(KitchenScreenTest, TheClockOfACardIsReadAsHowLongTheTicketWaited)
{
    // Whole minutes are spoken and the rest is dropped: 65 seconds is 1 minute. t3 was fired 200
    // seconds ago and was ready 60 seconds ago, so it took 140 seconds, which reads as 2 minutes.
    load(Json::array({kdsTicket("t1", "s-grill", 9 * 60), kdsTicket("t2", "s-grill", 65),
                      kdsTicket("t3", "s-grill", 200, "ready", Json::array(), Json{{"readyAt", "2025-12-31T23:59:00Z"}})}));
    struct Case {
        const char* language;
        const char* key;
        const char* name;
    };
    const Case cases[] = {
        {"en", "t1", "Waiting 9 minutes"},
        {"en", "t2", "Waiting 1 minute"},
        {"en", "t3", "Ready after 2 minutes"},
        {"ar", "t1", "ينتظر منذ 9 دقائق"},
        {"ar", "t2", "ينتظر منذ دقيقة"},
        {"ar", "t3", "جاهز بعد دقيقتين"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key);
        setLanguage(QString::fromLatin1(c.language));
        open();
        QWidget* timer = find(keys::timer(QString::fromLatin1(c.key)));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->accessibleName(), QString::fromUtf8(c.name));
    }
    // The name follows the clock as it moves in place.
    setLanguage(QStringLiteral("en"));
    open();
    auto* card = find<TicketCard>(keys::ticket(QStringLiteral("t1")));
    // From 9:00 to 10:00 the ticket stays late, between the target of 8 minutes and the critical
    // limit of 12, so the card is kept. The spoken name must then be updated on the existing
    // widget along with the text.
    clock.advance(60'000);
    QMetaObject::invokeMethod(kds()->repaintTimer(), "timeout", Qt::DirectConnection);
    settle();
    EXPECT_EQ(find<TicketCard>(keys::ticket(QStringLiteral("t1"))), card);
    EXPECT_EQ(textOf(keys::timer(QStringLiteral("t1"))), QStringLiteral("10:00"));
    EXPECT_EQ(find(keys::timer(QStringLiteral("t1")))->accessibleName(), QStringLiteral("Waiting 10 minutes"));
}

TEST_F(KitchenScreenTest, TheButtonsFollowTheStatus)
{
    load(Json::array({kdsTicket("t1", "s-grill", 30, "new"), kdsTicket("t2", "s-grill", 40, "preparing"),
                      kdsTicket("t3", "s-grill", 50, "ready")}));
    open();
    struct Case {
        const char* key;
        bool start;
        bool ready;
    };
    // Start shows for a new ticket and ready for one being prepared, so at most one of the two is
    // there. Priority and bump stay available in all three states, and recall belongs to the
    // bumped view.
    const Case cases[] = {{"t1", true, false}, {"t2", false, true}, {"t3", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(shown(keys::start(key)), c.start);
        EXPECT_EQ(shown(keys::ready(key)), c.ready);
        EXPECT_TRUE(shown(keys::priority(key)));
        EXPECT_TRUE(shown(keys::bump(key)));
        EXPECT_FALSE(find(keys::recall(key)));
    }
    // The status is checked straight after the tap with no wait: the screen changes the ticket
    // locally before the back office has answered.
    ASSERT_TRUE(tap(keys::start(QStringLiteral("t1"))));
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("preparing"));
    ASSERT_TRUE(tap(keys::priority(QStringLiteral("t2"))));
    EXPECT_TRUE(ticket(QStringLiteral("t2")).priority);
    // The flag moves t2 to the front and the cards are rebuilt, so the tap on t3 has to wait until
    // its button is in place again.
    settle();
    ASSERT_TRUE(tap(keys::bump(QStringLiteral("t3"))));
    EXPECT_EQ(ticket(QStringLiteral("t3")).status, QStringLiteral("bumped"));
    EXPECT_TRUE(waitFor([&] { return log().size() == 3; }));
    // The actions arrive in the order they were tapped, one line for each.
    EXPECT_EQ(log(), (QStringList{"ticket t1 start", "ticket t2 priority", "ticket t3 bump"}));

    // The bumped view has only "Recall". The back office's answers to the
    // actions reload the tickets, so wait for the header and the card they
    // rebuild rather than for a fixed number of turns of the loop.
    ASSERT_TRUE(waitFor([&] { return shown(keys::bumped); }));
    ASSERT_TRUE(tap(keys::bumped));
    ASSERT_TRUE(waitFor([&] { return shown(keys::recall(QStringLiteral("t3"))); }));
    EXPECT_FALSE(find(keys::bump(QStringLiteral("t3"))));
    EXPECT_FALSE(find(keys::priority(QStringLiteral("t3"))));
    ASSERT_TRUE(tap(keys::recall(QStringLiteral("t3"))));
    EXPECT_EQ(ticket(QStringLiteral("t3")).status, QStringLiteral("recalled"));
}

TEST_F(KitchenScreenTest, ItemsToggleReadyExceptVoidOnesAndNoneInTheBumpedView)
{
    setLanguage(QStringLiteral("en"));
    // The second item is void: it is still listed, but nobody has to make it, so it must not keep
    // the ticket from becoming ready.
    Json items = Json::array({kdsItem("i1", "برجر", "Burger", "2"), kdsItem("i2", "بطاطس", "Fries", "1", "void")});
    items[0]["modifiers"] = Json::array({"بدون بصل"});
    items[0]["seat"] = 2;
    load(Json::array({kdsTicket("t1", "s-grill", 30, "preparing", items),
                      kdsTicket("t9", "s-grill", 600, "bumped", Json::array({kdsItem("i9", "شاي", "Tea")}))}));
    open();
    auto* burger = find<t1ui::T1PosPressable>(keys::item(QStringLiteral("i1")));
    auto* fries = find<t1ui::T1PosPressable>(keys::item(QStringLiteral("i2")));
    ASSERT_NE(burger, nullptr);
    ASSERT_NE(fries, nullptr);
    // Heard with its modifier, as it is drawn.
    EXPECT_EQ(burger->label(), QStringLiteral("2  Burger · seat 2 · بدون بصل"));
    // A void item has no tap handler, so a tap on it finds nothing to do and reports false.
    EXPECT_FALSE(fries->hasTap());
    EXPECT_EQ(fries->label(), QStringLiteral("1  Fries · void"));
    EXPECT_FALSE(tap(keys::item(QStringLiteral("i2"))));

    // The last unready item makes the ticket ready; the all-day count drops it.
    EXPECT_TRUE(shown(keys::totals));
    // The burger is the one item left to make. Marking it ready makes the whole ticket ready, even
    // though the void fries never were.
    ASSERT_TRUE(tap(keys::item(QStringLiteral("i1"))));
    settle();
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("ready"));
    // Found again, since the pointer from before the tap may belong to a card that has been
    // replaced. The state is added at the end of the label, so it is heard as well as seen.
    EXPECT_EQ(find<t1ui::T1PosPressable>(keys::item(QStringLiteral("i1")))->label(),
              QStringLiteral("2  Burger · seat 2 · بدون بصل · ready"));
    EXPECT_FALSE(find(keys::totals));
    EXPECT_TRUE(waitFor([&] { return log().contains(QStringLiteral("item t1 i1 ready")); }));

    ASSERT_TRUE(tap(keys::bumped));
    settle();
    // The ticket is finished here, so its items are for reading only.
    auto* tea = find<t1ui::T1PosPressable>(keys::item(QStringLiteral("i9")));
    ASSERT_NE(tea, nullptr);
    EXPECT_FALSE(tea->hasTap());
}

TEST_F(KitchenScreenTest, TheAllDayCountListsWhatIsStillToMakeAndHidesInTheBumpedView)
{
    // The burger is on both tickets, in amounts of 2 and 1.5. The count adds up the same dish
    // across tickets and keeps the half: 3.5. The tea is on one ticket alone.
    load(Json::array({kdsTicket("t1", "s-grill", 30, "new", Json::array({kdsItem("a", "برجر", "Burger", "2")})),
                      kdsTicket("t2", "s-grill", 20, "new",
                                Json::array({kdsItem("b", "برجر", "Burger", "1.5"), kdsItem("c", "شاي", "Tea", "3")}))}));
    open();
    ASSERT_TRUE(shown(keys::totals));
    EXPECT_EQ(find(keys::total(0))->accessibleName(), QStringLiteral("برجر: 3.5"));
    EXPECT_EQ(find(keys::total(1))->accessibleName(), QStringLiteral("شاي: 3"));
    ASSERT_TRUE(tap(keys::bumped));
    EXPECT_FALSE(shown(keys::totals));
}

TEST_F(KitchenScreenTest, TappingACardSelectsItAndASelectionPastTheEndMovesToTheLast)
{
    threeAndTwoBumped();
    open();
    ASSERT_TRUE(tap(keys::ticket(QStringLiteral("t3"))));
    settle();
    EXPECT_EQ(kds()->selected(), 2);
    // Two tickets leave: the selection moves to the last card.
    await(rest->ticketAction(QStringLiteral("t1"), QStringLiteral("bump")));
    await(rest->ticketAction(QStringLiteral("t2"), QStringLiteral("bump")));
    settle();
    // The selection was index 2 of three. One card is left, so it moves to 0, the last valid
    // index, and lands on t3 again.
    EXPECT_EQ(kds()->selected(), 0);
    EXPECT_TRUE(find<TicketCard>(keys::ticket(QStringLiteral("t3")))->args().selected);
}

TEST_F(KitchenScreenTest, OnlyTheCardsInViewAreBuilt)
{
    Json tickets = Json::array();
    // Each ticket is one second younger than the one before it, so the view keeps them in this
    // order and the card at index i is t(i + 1).
    for (int i = 0; i < 200; ++i) {
        const std::string id = "t" + std::to_string(i + 1);
        tickets.push_back(kdsTicket(id.c_str(), "s-grill", 4000 - i));
    }
    load(tickets);
    open();
    auto* row = find<TicketRow>(keys::tickets);
    ASSERT_NE(row, nullptr);
    const QList<int> first = row->built();
    EXPECT_FALSE(first.isEmpty());
    // The exact number depends on the width of the row. The bound of 6 is what matters: far below
    // the 200 tickets loaded, it shows that building follows the view and not the list.
    EXPECT_LE(first.size(), 6);
    EXPECT_EQ(first.front(), 0);
    // Picking the ninth card scrolls it into view, and only its neighbours are made.
    ASSERT_TRUE(press(Qt::Key_9, QStringLiteral("9")));
    // The row itself may have been rebuilt by the selection, so it is fetched again before it is
    // asked. Key 9 selects index 8, which is t9.
    row = find<TicketRow>(keys::tickets);
    EXPECT_TRUE(row->built().contains(8));
    EXPECT_LE(row->built().size(), 6);
    EXPECT_TRUE(shown(keys::ticket(QStringLiteral("t9"))));
    // The place in the row survives the next repaint.
    const int offset = row->offset();
    EXPECT_GT(offset, 0);
    // Announces a change without making one, so the screen rebuilds with the same tickets. The
    // offset is then read from a row looked up anew and must equal the one noted before.
    rest->notify();
    settle();
    EXPECT_EQ(find<TicketRow>(keys::tickets)->offset(), offset);
}

// A burst of live tickets among those shown is read and sorted into the
// list a turn's worth at a time before the screen is built again: new
// tickets, rewrites of shown ones (some turned urgent, some fired earlier)
// and bumps; the screen then lists them in the order a fresh sort gives.
TEST_F(KitchenScreenTest, ABurstReadAheadOfTheRebuildIsListedInTheOrderOfAFreshSort)
{
    setLanguage(QStringLiteral("en"));
    load(Json::array());
    open();
    // What the test expects of one ticket after its last event. It is kept apart from the
    // controller, so the final order is worked out without the code under test.
    struct Listed {
        bool priority = false;
        int ageSec = 0;
        bool bumped = false;
    };
    std::map<QString, Listed> expected;
    // Sends one live event and notes the same ticket as expected. A second push for the same
    // number overwrites the first in the map, just as the later event should replace the ticket on
    // the display. Every third number goes to the drinks station, so both feeds are mixed.
    const auto push = [&](int n, bool priority, int ageSec, const char* status = "new") {
        const std::string id = "t" + std::to_string(n);
        office.live().push(QStringLiteral("ticket.new"),
                           kdsTicket(id.c_str(), n % 3 ? "s-grill" : "s-drinks", ageSec, status, Json::array(),
                                     Json{{"priority", priority}}));
        expected[QString::fromStdString(id)] = {priority, ageSec, std::string_view(status) == "bumped"};
    };
    const auto active = [&] {
        std::size_t n = 0;
        for (const auto& [key, listed] : expected)
            n += listed.bumped ? 0 : 1;
        return n;
    };
    // Shown first; several share an age, so the key orders them.
    for (int i = 0; i < 300; ++i)
        push(i, i % 37 == 0, 600 - i % 50);
    ASSERT_TRUE(waitFor([&] { return kds()->viewList().size() == 300; }));

    // 2200 new tickets with ages from 1 to 400 seconds, scattered by the multiplication so that
    // they do not arrive already sorted. All are younger than those shown.
    for (int i = 300; i < 2500; ++i)
        push(i, i % 101 == 0, 1 + (i * 7) % 400);
    // Rewrites of shown tickets: they become older than anything else, and the even numbers turn
    // urgent too. Each has to leave its old place in the list and appear once in its new one.
    for (int i = 1; i < 300; i += 3)
        push(i, i % 2 == 0, 900 - i);
    // Bumps 43 shown tickets, from t2 to t296. Some were rewritten just before: t16, for instance,
    // was made urgent by the loop above and is now bumped, and the bump has to win.
    for (int i = 2; i < 300; i += 7)
        push(i, false, 10, "bumped");
    // The last event, a bump, is in.
    ASSERT_TRUE(waitFor([&] {
        // A bumped ticket may be gone from the map or still be there with its new status; either
        // one shows that the event was read.
        const auto last = rest->tickets().find(QStringLiteral("t296"));
        return last == rest->tickets().end() || rows::textAt(last->second, "status") == u"bumped";
    }));
    const QString summary = QString::number(active()) + QStringLiteral(" tickets");
    // Past a thousand tickets the screen follows on its one-second repaint.
    QMetaObject::invokeMethod(kds()->repaintTimer(), "timeout", Qt::DirectConnection);
    // 2500 tickets less the 43 bumped leaves 2457 to count. The list is built over several turns
    // of the loop, so the summary is waited for. It is compared by its start, since an average age
    // follows.
    ASSERT_TRUE(waitFor([&] { return textOf(keys::summary).startsWith(summary); }))
        << textOf(keys::summary).toStdString();

    std::vector<std::pair<QString, Listed>> sorted;
    for (const auto& entry : expected) {
        if (!entry.second.bumped)
            sorted.push_back(entry);
    }
    // The rule the display has to match: priority first, then the oldest, then the key. Keys are
    // compared as text, so t10 comes before t2.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.second.priority != b.second.priority)
            return a.second.priority;
        if (a.second.ageSec != b.second.ageSec)
            return a.second.ageSec > b.second.ageSec;
        return a.first < b.first;
    });
    QStringList order;
    for (const auto& entry : sorted)
        order.append(entry.first);
    QStringList listed;
    for (const KdsTicket& t : kds()->viewList())
        listed.append(t.key);
    // Compares the whole list and not just its size, so a ticket that is doubled, missing or left
    // in its old place is caught.
    EXPECT_EQ(listed, order);
}

// --- the ticket area's states -------------------------------------------------------

TEST_F(KitchenScreenTest, TheTicketAreaShowsTheFirstStateThatApplies)
{
    setLanguage(QStringLiteral("en"));
    // The setup loading for the first time: a spinner.
    rest = std::make_unique<RestaurantController>(*controller);
    RestaurantScope::installOn(root.get(), *rest, {});
    office.scriptOnce(QStringLiteral("/v1/pos/restaurant"), FakeReply::json(Json::parse(kTwoStations)).withDelay(300));
    // The load is started but not awaited. Its answer is held back for 300 milliseconds, so the
    // screen can be opened and looked at while the request is still under way.
    QCoro::Task<void> setupLoad = rest->refreshSetup();
    open();
    EXPECT_TRUE(shown(keys::loading));
    await(std::move(setupLoad));
    settle();
    EXPECT_FALSE(shown(keys::loading));
    // The setup is in and has stations but no tickets, so the spinner gives way to the empty
    // panel.
    EXPECT_TRUE(shown(keys::empty));

    // A setup without stations: the panel with "Refresh", only while online.
    setup(R"({"stations":[]})");
    ASSERT_TRUE(shown(keys::noStations));
    auto* panel = find<t1ui::T1EmptyState>(keys::noStations);
    EXPECT_EQ(panel->args().title, QStringLiteral("No kitchen stations for this branch"));
    ASSERT_NE(panel->actionButton(), nullptr);
    // Offline a refresh could not succeed, so the panel stays and loses its button. It is looked
    // up again because the change of network rebuilds it.
    controller->networkDown();
    settle();
    EXPECT_EQ(find<t1ui::T1EmptyState>(keys::noStations)->actionButton(), nullptr);
}

TEST_F(KitchenScreenTest, AFeedRefusalShowsTheNotEnabledPanelOrTheErrorOnlyWhileThereAreNoTickets)
{
    setLanguage(QStringLiteral("en"));
    open();
    struct Case {
        const char* code;
        const char* panel;
    };
    const Case cases[] = {
        {"apps.not_enabled", "kds-not-enabled"},
        {"perm.denied", "kds-not-enabled"},
        {"server.error", "kds-error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The status is 403 in all three cases, so it is the code that decides: the first two lead
        // to the panel that says the screen is not enabled, any other to the error panel. The
        // reply is scripted once, so a later load is answered normally.
        office.scriptOnce(kGrillFeed, FakeReply::error(403, QString::fromLatin1(c.code), QStringLiteral("مرفوض"),
                                                       QStringLiteral("Refused here")));
        await(rest->refreshTickets());
        settle();
        ASSERT_TRUE(shown(QString::fromLatin1(c.panel)));
        if (QString::fromLatin1(c.panel) == keys::notEnabled) {
            auto* panel = find<t1ui::T1EmptyState>(keys::notEnabled);
            EXPECT_EQ(panel->args().title, QStringLiteral("The kitchen screen is not enabled"));
            EXPECT_EQ(panel->args().description, QStringLiteral("Refused here"));
            // Trying again would not change a refusal of this kind, so no button is offered; the
            // error panel below has one.
            EXPECT_EQ(panel->actionButton(), nullptr);
        } else {
            auto* panel = find<t1ui::T1ErrorState>(keys::error);
            EXPECT_EQ(panel->titleText(), QStringLiteral("Could not load the tickets"));
            EXPECT_EQ(panel->descriptionText(), QStringLiteral("Refused here"));
            // Its retry loads again.
            office.clearRequests();
            QTest::mouseClick(panel->buttons().front(), Qt::LeftButton);
            // Waits for the load to finish and not only for the request, so it cannot run on into
            // the next case.
            EXPECT_TRUE(waitFor([&] { return !office.requestsTo(kGrillFeed).isEmpty() && !rest->ticketsLoading(); }));
        }
    }
    // With tickets on hand an error leaves them on screen.
    load(Json::array({kdsTicket("t1", "s-grill", 30)}));
    office.scriptOnce(kGrillFeed, FakeReply::error(403, QStringLiteral("apps.not_enabled")));
    await(rest->refreshTickets());
    settle();
    // The controller does hold the error, so the panel is missing because tickets come first, not
    // because the refusal went unnoticed.
    ASSERT_TRUE(rest->ticketsError());
    EXPECT_FALSE(find(keys::notEnabled));
    EXPECT_TRUE(shown(keys::ticket(QStringLiteral("t1"))));
}

TEST_F(KitchenScreenTest, TheEmptyPanelNamesTheView)
{
    setLanguage(QStringLiteral("en"));
    load(Json::array());
    open();
    ASSERT_TRUE(shown(keys::empty));
    EXPECT_EQ(find<t1ui::T1EmptyState>(keys::empty)->args().title, QStringLiteral("No tickets — all quiet"));
    // Both views are empty but need different words: no active tickets means a quiet kitchen,
    // while an empty bumped view says nothing about that.
    ASSERT_TRUE(tap(keys::bumped));
    settle();
    EXPECT_EQ(find<t1ui::T1EmptyState>(keys::empty)->args().title, QStringLiteral("No bumped tickets"));
}

TEST_F(KitchenScreenTest, TheFirstFrameLoadsTheTicketsWhenNoneAreKept)
{
    // Put into the back office's feed without loading it, so the controller holds no tickets when
    // the screen opens and the screen has to ask by itself.
    office.state().restaurant.feeds[QStringLiteral("s-grill")] = Json::array({kdsTicket("t1", "s-grill", 30)});
    office.clearRequests();
    open();
    EXPECT_TRUE(waitFor([&] { return !rest->activeTickets().empty(); }));
    // Exactly one request: the first frame starts the load, and the repaints that follow must not
    // start it again.
    EXPECT_EQ(office.requestsTo(kGrillFeed).size(), 1);
    // With tickets kept, a new screen does not load again.
    office.clearRequests();
    open();
    settle();
    EXPECT_TRUE(office.requestsTo(kGrillFeed).isEmpty());
}

// --- footer, drawer and sound -----------------------------------------------------

TEST_F(KitchenScreenTest, TheSoundButtonSwitchesTheAlertSound)
{
    setLanguage(QStringLiteral("en"));
    open();
    ASSERT_TRUE(rest->sound());
    EXPECT_EQ(textOf(keys::sound), QStringLiteral("Alert sound on"));
    ASSERT_TRUE(tap(keys::sound));
    // The switch belongs to the controller, so it is read there as well as from the button's text.
    // That is also where the alert handler looks.
    EXPECT_FALSE(rest->sound());
    EXPECT_EQ(textOf(keys::sound), QStringLiteral("Alert sound off"));
    ASSERT_TRUE(tap(keys::sound));
    EXPECT_TRUE(rest->sound());
}

TEST_F(KitchenScreenTest, TheAlertHandlerSoundsOnlyWithTheSwitchOnAndOutlivesTheScreen)
{
    int played = 0;
    // A counter stands in for the sound. The handler reads the switch at each event and not when
    // it is made, so turning the sound off below silences the handler that already exists.
    const auto handler = kitchenAlert(*rest, [&played] { ++played; });
    for (const char* event : {"ticket", "ready", "online"})
        handler(QString::fromLatin1(event));
    EXPECT_EQ(played, 3);
    rest->setSound(false);
    handler(QStringLiteral("ticket"));
    EXPECT_EQ(played, 3);

    // The screen installs its own; closing the screen leaves a handler that
    // touches nothing of it.
    open();
    ASSERT_TRUE(rest->onEvent);
    // The controller outlives the screen and still holds the handler the screen installed. The
    // pointer is cleared so that it does not dangle.
    delete screen;
    screen = nullptr;
    // Sound is turned on so that the handler runs all the way through; with it off it would stop
    // at the switch and prove little. The load afterwards shows that the controller goes on
    // working with no screen.
    rest->setSound(true);
    rest->onEvent(QStringLiteral("ticket"));
    load(Json::array({kdsTicket("t1", "s-grill", 30)}));
    EXPECT_EQ(rest->activeTickets().size(), 1u);
}

TEST_F(KitchenScreenTest, TheDrawerRefreshesOnlyOnlineAndOpensTheNetworkAndStatusScreens)
{
    setLanguage(QStringLiteral("en"));
    open();
    ASSERT_TRUE(tap(keys::menu));
    settle();
    ASSERT_TRUE(shown(keys::drawer));
    EXPECT_EQ(textOf(keys::device), QStringLiteral("Grill screen"));
    EXPECT_TRUE(enabled(keys::refresh));
    // The new ticket waits at the back office, so it can reach the controller only through the
    // refresh tapped next.
    office.state().restaurant.feeds[QStringLiteral("s-grill")] = Json::array({kdsTicket("t1", "s-grill", 30)});
    ASSERT_TRUE(tap(keys::refresh));
    EXPECT_TRUE(waitFor([&] { return !rest->activeTickets().empty(); }));
    // Choosing an entry closes the drawer, which is why the menu is tapped again before each of
    // the next ones.
    EXPECT_FALSE(shown(keys::drawer));

    ASSERT_TRUE(tap(keys::menu));
    settle();
    ASSERT_TRUE(tap(keys::lan));
    settle();
    ASSERT_TRUE(tap(keys::menu));
    settle();
    ASSERT_TRUE(tap(keys::status));
    settle();
    // The screen asks for a route and the fixture notes it, so the two screens are never built
    // here; what counts is the routes and their order.
    EXPECT_EQ(navigations, (QStringList{"push /lan", "push /status"}));

    controller->networkDown();
    ASSERT_TRUE(tap(keys::menu));
    settle();
    // Offline the drawer still opens and the entry stays in place, disabled.
    EXPECT_FALSE(enabled(keys::refresh));
}

// --- language, accessibility and pictures ---------------------------------------------

TEST_F(KitchenScreenTest, BothLanguagesReadWholeAndEveryControlIsNamed)
{
    // The items and tickets are chosen to fill the cards: a void and a ready item, a modifier,
    // notes, a table, a course, a priority flag and several tones. The more kinds of text are on
    // screen, the more the language and accessibility checks can find.
    Json items = Json::array({kdsItem("i1", "برجر لحم", "Beef burger", "2"), kdsItem("i2", "بطاطس", "Fries", "1", "void"),
                              kdsItem("i3", "شاي", "Tea", "1", "ready")});
    items[0]["modifiers"] = Json::array({"Extra cheese"});
    items[0]["notes"] = "Well done";
    load(Json::array({kdsTicket("t12", "s-grill", 9 * 60, "preparing", items,
                                Json{{"tableName", "4"}, {"course", 2}, {"notes", "Allergy: nuts"}, {"priority", true}}),
                      kdsTicket("t13", "s-grill", 40, "new"), kdsTicket("t14", "s-drinks", 13 * 60, "preparing"),
                      kdsTicket("t15", "s-drinks", 60, "ready", Json::array(),
                                Json{{"readyAt", "2025-12-31T23:59:30Z"}})}));
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const bool en = QLatin1String(language) == QLatin1String("en");
        setLanguage(QString::fromLatin1(language));
        open();
        picture(en ? QStringLiteral("kitchen-en") : QStringLiteral("kitchen-ar"));
        EXPECT_EQ(textOf(keys::sound),
                  en ? QStringLiteral("Alert sound on") : QStringLiteral("صوت التنبيه مفعّل"));
        if (en) {
            // The Arabic names are the shop's own data.
            const QStringList arabic =
                arabicTextsShown({QStringLiteral("برجر"), QStringLiteral("الشواية"), QStringLiteral("المشروبات")});
            EXPECT_TRUE(arabic.isEmpty()) << arabic.join(u'\n').toStdString();
        }
        EXPECT_TRUE(accessibilityFaultsShown().isEmpty()) << accessibilityFaultsShown().join(u'\n').toStdString();
        // The accessibility check runs a second time with the drawer open, since its controls are
        // not on screen before. Opening the screen anew for the next language starts without the
        // drawer.
        ASSERT_TRUE(tap(keys::menu));
        settle();
        picture(en ? QStringLiteral("kitchen-drawer-en") : QStringLiteral("kitchen-drawer-ar"));
        EXPECT_TRUE(accessibilityFaultsShown().isEmpty()) << accessibilityFaultsShown().join(u'\n').toStdString();
    }
}

TEST_F(KitchenScreenTest, PicturesOfThePanels)
{
    for (const char* language : {"en", "ar"}) {
        const bool en = QLatin1String(language) == QLatin1String("en");
        setLanguage(QString::fromLatin1(language));
        open();
        // The refusal carries its message in both languages, so the panel can show the one that
        // fits the display, and the picture holds a full panel in each.
        office.scriptOnce(kGrillFeed, FakeReply::error(403, QStringLiteral("apps.not_enabled"),
                                                       QStringLiteral("شاشة المطبخ غير مفعلة لهذا الجهاز"),
                                                       QStringLiteral("The kitchen screen is off for this device")));
        await(rest->refreshTickets());
        settle();
        ASSERT_TRUE(shown(keys::notEnabled));
        picture(en ? QStringLiteral("kitchen-not-enabled-en") : QStringLiteral("kitchen-not-enabled-ar"));
        EXPECT_TRUE(accessibilityFaultsShown().isEmpty()) << accessibilityFaultsShown().join(u'\n').toStdString();
        // A successful load of no tickets replaces the refusal, and the same screen moves on from
        // the first panel to the empty one for the second picture.
        load(Json::array());
        picture(en ? QStringLiteral("kitchen-empty-en") : QStringLiteral("kitchen-empty-ar"));
        if (en) {
            // Two station names are allowed here and no dish, because no tickets are loaded and
            // the chips are the only shop data left on screen.
            const QStringList arabic = arabicTextsShown({QStringLiteral("الشواية"), QStringLiteral("المشروبات")});
            EXPECT_TRUE(arabic.isEmpty()) << arabic.join(u'\n').toStdString();
        }
    }
}

} // namespace
} // namespace pos::test
