/*
 * Checks the board of order numbers, in preparation and ready to collect, against a fake back
 * office and a poll timer that the tests fire by hand. A test puts entries into the office,
 * opening the board or poll->fire() makes the controller `rest` fetch them, and the board redraws
 * from the controller. The tests therefore wait for the controller first and let queued rebuilds
 * run before they read tiles. News of a ready order comes through rest->onEvent and ends in the
 * fixture's `alerts` counter. The last suite runs the board inside the whole application view.
 */
#include "../restaurant_screens/restaurant_screen_fixture.h"

#include "app/pos_app.h"

#include "kitchen_screens/board_keys.h"
#include "kitchen_screens/board_tiles.h"
#include "kitchen_screens/ready_board_screen.h"
#include "kitchen_screens/screen_menu.h"
#include "restaurant_screens/rest_keys.h"

#include "fake_back_office/fake_reply.h"
#include "fake_loop_timer.h"
#include "screen_walk.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/t1_keys.h"
#include "t1_ui/t1_scope.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

// Used both to count requests and to script single replies. It has to equal the path that the
// controller asks for, or the counts stay at 0 and the waits run out.
const QString kBoard = QStringLiteral("/v1/pos/restaurant/ready-board");

Json entry(const char* id, const char* number, const char* status, const char* readyAt = nullptr)
{
    Json e = {{"id", id}, {"number", number}, {"status", status}};
    // The field is left out when there is no time, not set to null, so an order still in
    // preparation carries no readyAt.
    if (readyAt)
        e["readyAt"] = readyAt;
    return e;
}

// Two in preparation and three ready; "8" was readied last although it is
// listed first.
Json busyBoard()
{
    // The times decide the order: 5 at 10:02, 6 at 10:05 and 8 at 10:09. The ready panel must
    // therefore read 5, 6, 8, with 8 as the newest.
    return Json::array({entry("o1", "12", "fired"), entry("o8", "8", "ready", "2026-12-18T10:09:00Z"),
                        entry("o2", "14", "fired"), entry("o5", "5", "ready", "2026-12-18T10:02:00Z"),
                        entry("o6", "6", "ready", "2026-12-18T10:05:00Z")});
}

class ReadyBoardTest : public RestaurantScreenFixture {
protected:
    void TearDown() override
    {
        // The timer belongs to the board, so the fixture drops its pointer before the base class
        // takes down what owns it.
        poll = nullptr;
        RestaurantScreenFixture::TearDown();
    }

    ReadyBoardScreen* open(int width = 1280, int height = 820)
    {
        // The old board goes before the new one is built. Widgets are found by key under the root,
        // and two boards would both hold the same keys. On the first call the pointer is null and
        // the delete does nothing.
        delete screen;
        screen = nullptr;
        auto timer = std::make_unique<FakeLoopTimer>();
        // The raw pointer is taken before std::move gives the timer to the board, because `timer`
        // is empty afterwards. It stays good only as long as that board lives, and the next open()
        // replaces it.
        poll = timer.get();
        root->resize(width, height);
        auto* board = new ReadyBoardScreen(root.get(), std::move(timer), [this] { ++alerts; });
        // The board is placed by hand at the full size of the root, which was resized just before,
        // so the width and height passed in are what the arrangement tests measure against.
        board->setGeometry(0, 0, width, height);
        board->show();
        screen = board;
        settle();
        return board;
    }

    // Counts from the start of the test and not from the last opening, so callers note the number
    // beforehand and look at the difference.
    int boardRequests() const { return static_cast<int>(office.requestsTo(kBoard).size()); }

    // Opens the board on a loaded board (the first load done).
    ReadyBoardScreen* openLoaded(Json board, int width = 1280, int height = 820)
    {
        // The data has to be in place before open(), since opening the board is what starts the
        // first load.
        office.state().restaurant.readyBoard = std::move(board);
        const int before = boardRequests();
        ReadyBoardScreen* view = open(width, height);
        // Both halves are needed: the count alone rises while the reply is still on its way, and
        // boardLoading() alone is also false before the load has begun. The check is not fatal
        // because a fatal one can stand only in a function that returns void.
        EXPECT_TRUE(waitFor([&] { return boardRequests() == before + 1 && !rest->boardLoading(); }));
        settle();
        return view;
    }

    void goOffline()
    {
        offline();
        // The controller learns of the lost connection in its tick. Without it, it would still
        // count as online and the board would go on loading.
        await(controller->tick());
        ASSERT_FALSE(controller->online());
    }

    QStringList tilesOf(const QString& panelKey)
    {
        settle();
        QStringList out;
        auto* panel = find(panelKey);
        // A missing panel gives an empty list, so the caller's comparison fails with a readable
        // difference instead of a crash.
        if (!panel)
            return out;
        QList<BoardTile*> tiles = panel->findChildren<BoardTile*>();
        // In reading order: by row, then along the row from the start side.
        const bool rtl = panel->layoutDirection() == Qt::RightToLeft;
        // Tiles are sorted by where they stand, since the order in which findChildren() returns
        // them says nothing about the screen. For two tiles in one row at x 0 and x 300, English
        // reads 0 then 300, and Arabic reads 300 then 0.
        std::sort(tiles.begin(), tiles.end(), [rtl](BoardTile* a, BoardTile* b) {
            if (a->y() != b->y())
                return a->y() < b->y();
            return rtl ? a->x() > b->x() : a->x() < b->x();
        });
        for (BoardTile* t : tiles)
            out.append(t->objectName());
        return out;
    }

    // A picture once the rebuilds queued so far have run.
    void snap(const QString& name)
    {
        settle();
        picture(name);
    }

    bool shown(const QString& key)
    {
        settle();
        // isVisibleTo() asks about the widget within the root and does not need the root's window
        // to be on screen. A key that finds no widget counts as not shown.
        QWidget* w = find(key);
        return w && w->isVisibleTo(root.get());
    }

    // Owned by the board and not by the fixture. A test that deletes the board itself must also
    // clear this pointer.
    FakeLoopTimer* poll = nullptr;
    // Raised by the callback that open() gives to the board. It is not reset by opening another
    // board, so tests set it to 0 themselves where they need to.
    int alerts = 0;
};

// --- what the board shows ---------------------------------------------------------

TEST_F(ReadyBoardTest, ShowsBothListsAndHighlightsOnlyTheMostRecentlyReadiedNumber)
{
    openLoaded(busyBoard());
    // The keys are made from the number on the tile and not from the order's id: the order "o1"
    // with number 12 is found as board-prep-12.
    EXPECT_EQ(tilesOf(board_keys::preparing), (QStringList{"board-prep-12", "board-prep-14"}));
    EXPECT_EQ(tilesOf(board_keys::ready), (QStringList{"board-ready-5", "board-ready-6", "board-ready-8"}));
    for (const char* number : {"5", "6", "8"}) {
        SCOPED_TRACE(number);
        auto* tile = find<BoardTile>(board_keys::readyTile(QString::fromLatin1(number)));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->look(), QLatin1String(number) == u"8" ? BoardTile::Look::newest : BoardTile::Look::ready);
    }
    EXPECT_EQ(find<BoardTile>(board_keys::prepTile(QStringLiteral("12")))->look(), BoardTile::Look::preparing);
    EXPECT_FALSE(shown(board_keys::preparingEmpty));
    EXPECT_FALSE(shown(board_keys::readyEmpty));
}

TEST_F(ReadyBoardTest, AnEmptyBoardThatLoadedShowsBothPanelsWithTheirEmptyTexts)
{
    setLanguage(QStringLiteral("en"));
    openLoaded(Json::array());
    EXPECT_TRUE(shown(board_keys::panels));
    EXPECT_EQ(textOf(board_keys::preparingEmpty), QStringLiteral("Nothing being prepared"));
    EXPECT_EQ(textOf(board_keys::readyEmpty), QStringLiteral("Nothing ready yet"));
    EXPECT_EQ(textOf(board_keys::preparingTitle), QStringLiteral("Preparing"));
    EXPECT_EQ(textOf(board_keys::readyTitle), QStringLiteral("Ready — please collect"));
    EXPECT_FALSE(shown(board_keys::spinner));
    EXPECT_FALSE(shown(board_keys::error));
    snap(QStringLiteral("board-empty-en"));
    setLanguage(QStringLiteral("ar"));
    openLoaded(Json::array(), 800, 600);
    EXPECT_EQ(textOf(board_keys::readyEmpty), QStringLiteral("ما فيه طلبات جاهزة الحين"));
    snap(QStringLiteral("board-empty-800-ar"));
}

TEST_F(ReadyBoardTest, AnEmptyBoardShowsTheSpinnerWhileItLoads)
{
    office.state().restaurant.readyBoard = busyBoard();
    // Replaces only the next reply and holds it back for 300 ms, which leaves time to see the
    // spinner. open() is used because openLoaded() would wait until the load is over.
    office.scriptOnce(kBoard, FakeReply::json(busyBoard()).withDelay(300));
    open();
    // The start of the load is awaited first. Otherwise the later wait for its end could pass
    // before it had begun.
    ASSERT_TRUE(waitFor([&] { return rest->boardLoading(); }));
    EXPECT_TRUE(shown(board_keys::spinner));
    EXPECT_FALSE(shown(board_keys::panels));
    ASSERT_TRUE(waitFor([&] { return !rest->boardLoading(); }));
    EXPECT_FALSE(shown(board_keys::spinner));
    EXPECT_EQ(tilesOf(board_keys::ready).size(), 3);
}

TEST_F(ReadyBoardTest, ALoadErrorShowsOnlyWhileTheBoardIsEmptyAndRetryLoadsAgain)
{
    setLanguage(QStringLiteral("en"));
    office.state().restaurant.readyBoard = busyBoard();
    // The error carries its text in both languages, and the card must show the English one, so the
    // description comes from the reply and only the title is the board's own.
    office.scriptOnce(kBoard, FakeReply::error(503, QStringLiteral("server.unavailable"), QStringLiteral("الخادم مشغول"),
                                               QStringLiteral("The server is busy")));
    open();
    ASSERT_TRUE(waitFor([&] { return boardRequests() == 1 && !rest->boardLoading(); }));
    ASSERT_TRUE(shown(board_keys::error));
    auto* card = find<t1ui::T1ErrorState>(board_keys::error);
    EXPECT_EQ(card->titleText(), QStringLiteral("Could not load the board"));
    EXPECT_EQ(card->descriptionText(), QStringLiteral("The server is busy"));
    snap(QStringLiteral("board-error-en"));

    // Retry is a full load: the spinner shows, then the numbers.
    ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::ErrorRetry)));
    // The count of 2 is the failed first load plus the retry, so a retry that sent nothing, or
    // sent twice, would not pass.
    ASSERT_TRUE(waitFor([&] { return boardRequests() == 2 && !rest->boardLoading(); }));
    EXPECT_FALSE(shown(board_keys::error));
    EXPECT_EQ(tilesOf(board_keys::preparing).size(), 2);

    // A failed poll while numbers are up leaves them as they were.
    office.scriptOnce(kBoard, FakeReply::error(503, QStringLiteral("server.unavailable")));
    poll->fire();
    // The controller does record the failed poll. Waiting for that makes the next checks
    // meaningful: the error exists, and the board still keeps it off the screen because it has
    // numbers to show.
    ASSERT_TRUE(waitFor([&] { return rest->boardError().has_value(); }));
    EXPECT_TRUE(rest->boardError());
    EXPECT_FALSE(shown(board_keys::error));
    EXPECT_EQ(tilesOf(board_keys::ready), (QStringList{"board-ready-5", "board-ready-6", "board-ready-8"}));
}

// --- loads and polls --------------------------------------------------------------

TEST_F(ReadyBoardTest, PollsEveryTwentySecondsOnlyWhileOnlineAndNoBranchLinkCarriesTheBoard)
{
    openLoaded(busyBoard());
    ASSERT_TRUE(poll->isActive());
    EXPECT_EQ(poll->intervalMs(), ReadyBoardScreen::kPollMs);
    struct Case {
        const char* name;
        LanStatus lan;
        bool polls;
    };
    // The cases run on one board that is not opened again, so it has to look at the link at each
    // tick and not just once. The order also covers polling that starts again after a lost link
    // and stops once more when the link returns.
    const Case cases[] = {
        {"no branch link", LanStatus::off, true},
        {"linked to the hub", LanStatus::connected, false},
        {"this device is the hub", LanStatus::hub, false},
        {"link lost", LanStatus::lost, true},
        {"connecting", LanStatus::connecting, true},
        {"linked again", LanStatus::connected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lan = c.lan;
        const int before = boardRequests();
        poll->fire();
        // A load of our own after the tick: a poll the tick started runs first
        // and makes the controller load once more, so two requests tell it apart.
        await(rest->refreshBoard(true));
        // Without a poll the only request is the test's own, so the difference is 1, and with one
        // it is 2. This way a poll that must not happen is ruled out without waiting a fixed time
        // for it.
        EXPECT_EQ(boardRequests() - before, c.polls ? 2 : 1);
        EXPECT_FALSE(rest->boardLoading()) << "a poll is silent";
    }
}

TEST_F(ReadyBoardTest, OfflineTheBoardNeitherLoadsNorPollsAndStaysEmpty)
{
    // The connection goes before the board opens, so the first load is covered as well as the
    // poll.
    goOffline();
    open();
    settle();
    poll->fire();
    // A request started by mistake gets its chance to go out before the count is compared with 0.
    settle();
    EXPECT_EQ(boardRequests(), 0);
    EXPECT_TRUE(shown(board_keys::panels));
    EXPECT_TRUE(shown(board_keys::preparingEmpty));
    EXPECT_TRUE(shown(board_keys::readyEmpty));
    EXPECT_FALSE(rest->boardLoading());

    // Back online, the next tick of the poll fills the board.
    office.state().restaurant.readyBoard = busyBoard();
    online();
    // As when going offline, the controller notices the change only in its tick. Until then the
    // poll would still be skipped.
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    poll->fire();
    ASSERT_TRUE(waitFor([&] { return rest->boardReady().size() == 3; }));
    EXPECT_EQ(tilesOf(board_keys::preparing), (QStringList{"board-prep-12", "board-prep-14"}));
    EXPECT_EQ(alerts, 0) << "the board's first load is silent";
}

// --- sound --------------------------------------------------------------------

TEST_F(ReadyBoardTest, OnlyANewReadyOrderSoundsAndOnlyWhileTheSoundIsOn)
{
    // Number 9 is already ready in the first load and becomes part of what the board knows. Only
    // what is ready beyond it counts as news afterwards.
    openLoaded(Json::array({entry("o1", "12", "fired"), entry("o2", "9", "ready", "2026-12-18T10:00:00Z")}));
    ASSERT_TRUE(rest->onEvent);
    EXPECT_EQ(alerts, 0) << "the first load is silent";

    // Order 12 becomes ready: one alert.
    office.state().restaurant.readyBoard = Json::array(
        {entry("o2", "9", "ready", "2026-12-18T10:00:00Z"), entry("o1", "12", "ready", "2026-12-18T10:01:00Z")});
    poll->fire();
    ASSERT_TRUE(waitFor([&] { return rest->boardReady().size() == 2; }));
    // The reply lists two ready orders, but 9 was known before, so only 12 is new and the count is
    // 1 and not 2.
    EXPECT_EQ(alerts, 1);
    settle();
    EXPECT_EQ(find<BoardTile>(board_keys::readyTile(QStringLiteral("12")))->look(), BoardTile::Look::newest);
    EXPECT_EQ(find<BoardTile>(board_keys::readyTile(QStringLiteral("9")))->look(), BoardTile::Look::ready);

    struct Case {
        const char* event;
        bool sound;
        int alerts;
    };
    const Case cases[] = {
        {"ready", true, 1}, {"ticket", true, 0}, {"online", true, 0}, {"ready", false, 0}, {"ticket", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.sound ? " with sound" : " muted"));
        rest->setSound(c.sound);
        // Reset for each case, since c.alerts is the count for a single event and not a running
        // total. Only "ready" with the sound on gives 1.
        alerts = 0;
        // The handler is called directly, without a load in between, so the table checks its
        // choice by event name and sound setting alone.
        rest->onEvent(QString::fromLatin1(c.event));
        EXPECT_EQ(alerts, c.alerts);
    }
}

TEST_F(ReadyBoardTest, TheAlertHandlerStaysSafeToCallAfterTheBoardHasGone)
{
    open();
    ASSERT_TRUE(rest->onEvent);
    // The board takes its timer with it, so both fixture pointers are cleared by hand. Otherwise
    // later code would use or free them again.
    delete screen;
    screen = nullptr;
    poll = nullptr;
    settle();
    // The handler keeps nothing of the screen: the controller may still call it.
    alerts = 0;
    rest->onEvent(QStringLiteral("ready"));
    // The callback given to open() works on the fixture, which is still alive, so the count can
    // rise with no board on screen.
    EXPECT_EQ(alerts, 1);
    rest->setSound(false);
    rest->onEvent(QStringLiteral("ready"));
    // The count stays at 1 because the handler asks for the sound setting at the moment of the
    // call. A value remembered from the time of opening would have let this second event sound.
    EXPECT_EQ(alerts, 1);
}

// --- the menu -------------------------------------------------------------------

TEST_F(ReadyBoardTest, TheMenuFlipsTheSoundAndTheReadyPanelFollows)
{
    setLanguage(QStringLiteral("en"));
    openLoaded(busyBoard());
    // The labels below depend on this starting state: the menu entry names what a press will do,
    // so it reads "Mute" while the sound is on, whereas the line in the ready panel tells the
    // present state.
    ASSERT_TRUE(rest->sound());
    EXPECT_EQ(find<t1ui::T1Button>(board_keys::menu)->label(), QStringLiteral("Settings"));
    EXPECT_EQ(textOf(board_keys::soundLine + QStringLiteral("-text")), QStringLiteral("A sound with every ready order"));

    ASSERT_TRUE(tap(board_keys::menu));
    ASSERT_TRUE(shown(board_keys::menuPopup));
    EXPECT_EQ(find<t1ui::T1Button>(board_keys::menuSound)->label(), QStringLiteral("Mute"));
    EXPECT_EQ(find<t1ui::T1Button>(board_keys::menuLan)->label(), QStringLiteral("Branch network"));
    EXPECT_EQ(find<t1ui::T1Button>(board_keys::menuStatus)->label(), QStringLiteral("Device status"));
    EXPECT_EQ(find(board_keys::menuSound)->height(), 48);
    snap(QStringLiteral("board-menu-en"));
    ASSERT_TRUE(tap(board_keys::menuSound));
    EXPECT_FALSE(shown(board_keys::menuPopup));
    EXPECT_FALSE(rest->sound());
    EXPECT_EQ(textOf(board_keys::soundLine + QStringLiteral("-text")), QStringLiteral("Sound off"));

    // Choosing an entry closed the menu, so it has to be opened again before the second press, now
    // with the opposite label.
    ASSERT_TRUE(tap(board_keys::menu));
    EXPECT_EQ(find<t1ui::T1Button>(board_keys::menuSound)->label(), QStringLiteral("Unmute"));
    ASSERT_TRUE(tap(board_keys::menuSound));
    EXPECT_TRUE(rest->sound());
    EXPECT_EQ(textOf(board_keys::soundLine + QStringLiteral("-text")), QStringLiteral("A sound with every ready order"));
}

TEST_F(ReadyBoardTest, TheMenuOpensTheBranchNetworkAndTheDeviceStatusOverTheBoard)
{
    open();
    for (const auto& [key, route] : {std::pair{board_keys::menuLan, QStringLiteral("push /lan")},
                                     std::pair{board_keys::menuStatus, QStringLiteral("push /status")}}) {
        SCOPED_TRACE(route.toStdString());
        // Emptied for each entry, so the list holds this tap's navigation alone. The expected
        // "push", as opposed to a replacement, is what keeps the board underneath.
        navigations.clear();
        ASSERT_TRUE(tap(board_keys::menu));
        ASSERT_TRUE(tap(key));
        EXPECT_EQ(navigations, QStringList{route});
        EXPECT_FALSE(shown(board_keys::menuPopup));
    }
}

TEST_F(ReadyBoardTest, EscapeOrATapBesideTheMenuClosesIt)
{
    open();
    ASSERT_TRUE(tap(board_keys::menu));
    ASSERT_TRUE(shown(board_keys::menuPopup));
    // A key press goes to the widget with the focus, as it would from a keyboard. If nothing has
    // the focus, the popup gets the key directly.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : find(board_keys::menuPopup),
                    Qt::Key_Escape);
    EXPECT_FALSE(shown(board_keys::menuPopup));

    ASSERT_TRUE(tap(board_keys::menu));
    ASSERT_TRUE(shown(board_keys::menuPopup));
    QWidget* backdrop = find(board_keys::menuPopup);
    // The widget behind this key also takes in the space beside the menu. A point 20 pixels from
    // its left and bottom edges is far from the menu, which opens from the gear at the top.
    QTest::mouseClick(backdrop, Qt::LeftButton, {}, QPoint(20, backdrop->height() - 20));
    EXPECT_FALSE(shown(board_keys::menuPopup));
    // A tap beside the menu must only close it. An entry chosen by accident would show as a
    // navigation or as a changed sound setting.
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_TRUE(rest->sound());
}

// --- arrangement ----------------------------------------------------------------

// A busy evening: 42 orders ready, readied in the order of their numbers.
// Nobody scrolls a board, so at the sizes of the screens it is hung on the
// numbers just called stay in view, the newest highlighted at the end, and
// the oldest are the ones that give way.
TEST_F(ReadyBoardTest, TheNewestReadyNumbersStayInViewWhenNotAllFit)
{
    Json board = Json::array();
    for (int i = 1; i <= 42; ++i) {
        // Numbers are padded to two digits, so order 7 is readied at 10:07. The times run from
        // 10:01 to 10:42, and the hour would move on only from order 60.
        const std::string at = QStringLiteral("2026-12-18T%1:%2:00Z")
                                   .arg(10 + i / 60, 2, 10, QLatin1Char('0'))
                                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                                   .toStdString();
        board.push_back(entry(("o" + std::to_string(i)).c_str(), std::to_string(i).c_str(), "ready", at.c_str()));
    }
    // One order in preparation keeps the other panel filled too, so the ready tiles have to manage
    // with the space of a board in use.
    board.push_back(entry("p1", "50", "fired"));
    const QSize sizes[] = {{1366, 768}, {1280, 720}, {1024, 768}, {600, 900}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(size.width());
        openLoaded(board, size.width(), size.height());
        QWidget* panel = find(board_keys::ready);
        ASSERT_NE(panel, nullptr);
        // The tiles wholly in view, in reading order.
        QStringList inView;
        for (const QString& key : tilesOf(board_keys::ready)) {
            auto* tile = find<BoardTile>(key);
            // A tile is wholly in view when the box around its visible part equals its full
            // rectangle. One that falls short must show nothing at all, because a number cut in
            // half could be misread.
            if (tile->isVisibleTo(root.get()) && tile->visibleRegion().boundingRect() == tile->rect())
                inView << key;
            else
                EXPECT_TRUE(tile->visibleRegion().isEmpty()) << key.toStdString() << " is cut";
        }
        ASSERT_FALSE(inView.isEmpty());
        EXPECT_EQ(inView.last(), board_keys::readyTile(QStringLiteral("42"))) << inView.join(u' ').toStdString();
        EXPECT_EQ(find<BoardTile>(inView.last())->look(), BoardTile::Look::newest);
        // A run of the newest: from some number up to 42, none missing.
        const int from = 43 - int(inView.size());
        // With 12 tiles in view, for example, `from` is 43 - 12 = 31, and the tiles must be 31 to
        // 42 in that order with none left out.
        for (int i = 0; i < inView.size(); ++i)
            EXPECT_EQ(inView.at(i), board_keys::readyTile(QString::number(from + i)));
        // A single tile would pass the check of the run above, so more than one is asked for.
        EXPECT_GT(inView.size(), 1);
        // The sound line stays at the bottom of the panel, below the tiles.
        QWidget* line = find(board_keys::soundLine);
        auto* newest = find<BoardTile>(inView.last());
        // The lower edge of the tile and the upper edge of the line are both turned into panel
        // coordinates. y() alone counts from each widget's own parent and could not be compared.
        EXPECT_LT(newest->mapTo(panel, QPoint(0, newest->height())).y(), line->mapTo(panel, QPoint(0, 0)).y());
        snap(QStringLiteral("board-42-%1x%2").arg(size.width()).arg(size.height()));
    }
}

TEST_F(ReadyBoardTest, PanelsAndTilesFollowTheWidth)
{
    struct Case {
        const char* name;
        const char* language;
        int width;
        bool sideBySide;
        TileSize ready;
        TileSize preparing;
    };
    // Tile sizes and arrangement change at different widths: at 800 the tiles are already the
    // small ones while the panels still stand side by side, and at 600 the panels are stacked with
    // the same small tiles.
    const Case cases[] = {
        {"wide", "en", 1280, true, {440, 190, 110}, {300, 150, 80}},
        {"800 wide", "en", 800, true, {260, 120, 64}, {180, 96, 48}},
        {"800 wide, Arabic", "ar", 800, true, {260, 120, 64}, {180, 96, 48}},
        {"600 wide", "en", 600, false, {260, 120, 64}, {180, 96, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool ar = QLatin1String(c.language) == u"ar";
        setLanguage(QString::fromLatin1(c.language));
        openLoaded(busyBoard(), c.width, 820);
        QWidget* preparing = find(board_keys::preparing);
        QWidget* ready = find(board_keys::ready);
        ASSERT_TRUE(preparing && ready);
        if (c.sideBySide) {
            EXPECT_EQ(preparing->y(), ready->y());
            // Preparing on the start side.
            EXPECT_EQ(preparing->x() < ready->x(), !ar);
            EXPECT_NEAR(preparing->width(), c.width / 2, 1);
        } else {
            EXPECT_LT(ready->y(), preparing->y()) << "Ready on top";
            EXPECT_EQ(preparing->width(), c.width);
            EXPECT_NEAR(preparing->height(), ready->height(), 1);
        }
        auto* readyTile = find<BoardTile>(board_keys::readyTile(QStringLiteral("8")));
        auto* prepTile = find<BoardTile>(board_keys::prepTile(QStringLiteral("12")));
        EXPECT_EQ(readyTile->height(), c.ready.height);
        // The width is checked only as an upper bound, since a tile may be narrower where its
        // panel has less room. The height and the size of the number are exact.
        EXPECT_LE(readyTile->width(), c.ready.maxWidth);
        EXPECT_EQ(readyTile->numberSize(), c.ready.numberSize);
        EXPECT_EQ(prepTile->height(), c.preparing.height);
        EXPECT_LE(prepTile->width(), c.preparing.maxWidth);
        EXPECT_EQ(prepTile->numberSize(), c.preparing.numberSize);
        snap(QStringLiteral("board-%1-%2").arg(c.width).arg(QString::fromLatin1(c.language)));
    }
}

TEST_F(ReadyBoardTest, TheGearKeepsToTheTopEndCornerBelowTheBanners)
{
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        ReadyBoardScreen* board = openLoaded(busyBoard());
        QWidget* gear = find(board_keys::menu);
        EXPECT_EQ(gear->y(), 8);
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: on a board
        // 1280 wide, a right edge of 1271 leaves 1280 - 1271 - 1 = 8. In Arabic the end side is
        // the left, so x itself is the gap.
        EXPECT_EQ(en ? board->width() - gear->geometry().right() - 1 : gear->x(), 8);
    }
    goOffline();
    settle();
    ASSERT_TRUE(shown(rest_keys::offline));
    QWidget* gear = find(board_keys::menu);
    // The gear moves down by the height of the banner and keeps its gap of 8. The banner's
    // position is mapped to the board first, as its own y() counts from its parent. The language
    // is still Arabic from the second pass.
    EXPECT_EQ(gear->y(), find(rest_keys::offline)->mapTo(screen, QPoint(0, 0)).y() + find(rest_keys::offline)->height() + 8);
    snap(QStringLiteral("board-offline-ar"));
}

// --- people -------------------------------------------------------------------

TEST_F(ReadyBoardTest, EveryNumberAndControlHasANameInTheInterfaceLanguage)
{
    for (const bool en : {true, false}) {
        SCOPED_TRACE(en ? "English" : "Arabic");
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        openLoaded(busyBoard());
        EXPECT_EQ(find(board_keys::readyTile(QStringLiteral("8")))->accessibleName(),
                  en ? QStringLiteral("Order 8") : QStringLiteral("الطلب 8"));
        EXPECT_EQ(accessibilityFaults(root.get()), QStringList());
        if (en) {
            EXPECT_EQ(arabicTexts(root.get()), QStringList());
        }
        ASSERT_TRUE(tap(board_keys::menu));
        // Checked a second time with the menu open, so that the names of its entries are covered
        // as well.
        EXPECT_EQ(accessibilityFaults(root.get()), QStringList());
        if (en) {
            EXPECT_EQ(arabicTexts(root.get()), QStringList());
        } else {
            snap(QStringLiteral("board-menu-ar"));
        }
    }
}

TEST_F(ReadyBoardTest, NumbersFollowTheDigitSetting)
{
    // Set on the root before the board is opened, so the tiles find the digit setting there when
    // they are built.
    t1ui::T1Scope::installOn(root.get(), t1ui::T1Digits::arabicIndic);
    openLoaded(busyBoard());
    // The key keeps the digits as the office sent them, so the tile is still looked up as "12"
    // while it shows ١٢.
    auto* tile = find<BoardTile>(board_keys::prepTile(QStringLiteral("12")));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->shownNumber(), QStringLiteral("١٢"));
    snap(QStringLiteral("board-1280-ar-digits"));
}

} // namespace
} // namespace pos::test

namespace pos::test {
namespace {

// The root view on a device paired as a ready board.
class ReadyBoardRouteTest : public ScreenFixture {};

TEST_F(ReadyBoardRouteTest, ABoardDeviceOpensTheBoardWithoutSignInAndItsMenuStacksOverIt)
{
    // The office has to know the code before pair() is called with it. The mode given here is what
    // leads the device to the board.
    office.state().pairingCodes.append(
        {QStringLiteral("BOARD-1"), QStringLiteral("b-main"), QStringLiteral("X01"), QStringLiteral("ready_board"),
         QStringLiteral("ready_board"), false});
    // Declared before the application view and so destroyed after it, because the view works with
    // this controller until its own end.
    auto rest = std::make_unique<RestaurantController>(*controller);
    PosApp app(session, settings, *controller);
    RestaurantScope::installOn(&app, *rest);
    app.resize(1280, 820);
    app.show();
    await(controller->pair(QStringLiteral("BOARD-1")));
    await(controller->settle());
    ASSERT_TRUE(waitFor([&] { return app.currentPath() == u"/board"; }));
    QWidget* board = app.currentScreen();
    EXPECT_TRUE(board->inherits("pos::ReadyBoardScreen"));

    const auto tapIn = [&](const QString& key) {
        // Looked up on the current screen at each call, and the fatal check leaves only the
        // lambda. The test itself would go on after a missing button.
        auto* control = app.currentScreen()->findChild<QAbstractButton*>(key);
        ASSERT_NE(control, nullptr) << key.toStdString();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    };
    tapIn(board_keys::menu);
    tapIn(board_keys::menuStatus);
    ASSERT_TRUE(waitFor([&] { return app.currentPath() == u"/status"; }));
    EXPECT_EQ(app.stackPaths(), (QStringList{"/board", "/status"}));
    AppScope::of(app.currentScreen()).pop();
    // Compares the widget itself and not just the path: the board stayed alive under the status
    // page and came back as it was, without being built again.
    EXPECT_EQ(app.currentScreen(), board);
}

} // namespace
} // namespace pos::test
