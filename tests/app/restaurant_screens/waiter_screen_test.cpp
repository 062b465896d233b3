/*
 * Drives the waiter's order screen as a real widget tree and checks both what it shows and what
 * becomes of the stored order. A typical test stores an order with placed(), builds the screen
 * with open(), taps controls by their key and then reads widgets, notices, navigations or the
 * order held by the restaurant controller. Storing an order under a local id already in use
 * replaces it, and an open screen follows that change, so several tests step one order through its
 * states. Screen work is asynchronous: settle() or waitFor() has to come between a tap and a check
 * that depends on its result.
 */
#include "restaurant_screen_fixture.h"
#include "scripted_kitchen_hub.h"

#include "restaurant_screens/modifiers_sheet.h"
#include "fake_loop_timer.h"
#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_server.h"
#include "restaurant_screens/order_actions.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/tables_screen.h"
#include "restaurant_screens/waiter_keys.h"
#include "restaurant_screens/waiter_order.h"
#include "restaurant_screens/waiter_screen.h"

#include "core/cash_count.h"
#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "screen_walk.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/notice_host.h"
#include "ui/common/pos_notices.h"
#include "ui/common/sale_sheet_row.h"
#include "ui/printing/print_service.h"
#include "ui/top_bar/pos_top_bar.h"

#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

namespace pos::test {
namespace {

namespace keys = waiter_keys;

// One floor: a table of 4 seats, one of 20, one of none; the burger has a
// size to choose.
constexpr const char* kPlan = R"({
 "groups": [
    {"id": "size", "nameAr": "الحجم", "nameEn": "Size", "minSelect": 1, "maxSelect": 1, "modifiers": [
      {"id": "small", "groupId": "size", "nameAr": "صغير", "nameEn": "Small", "price": "0", "isDefault": true},
      {"id": "large", "groupId": "size", "nameAr": "كبير", "nameEn": "Large", "price": "4"}]}],
 "productGroups": [{"groupId": "size", "productId": "burger", "sort": 1}],
 "floors": [
  {"id": "f1", "nameAr": "الصالة", "nameEn": "Hall", "sort": 1, "tables": [
    {"id": "t2", "name": "2", "seats": 4},
    {"id": "t20", "name": "20", "seats": 20},
    {"id": "t0", "name": "0", "seats": 0}]}
]})";

// Builds a product whose SKU is its id in capitals, so "burger" gets "BURGER". The price stays
// text, as the product stores it.
Product dish(const char* id, const QString& ar, const QString& en, const char* price, const char* category)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.sku = QString::fromLatin1(id).toUpper();
    p.nameAr = ar;
    p.nameEn = en;
    p.salePrice = QString::fromLatin1(price);
    p.categoryId = QString::fromLatin1(category);
    return p;
}

// Only the burger is tied to an option group by kPlan. Soup and cola have none, which is why
// tapping the soup adds it at once while the burger opens the options sheet. The soup's price of
// 14 is also what the payment tests use as their line price.
CatalogParts menu()
{
    CatalogParts parts;
    parts.categories = {{QStringLiteral("c-mains"), QStringLiteral("رئيسي"), QStringLiteral("Mains"), 1},
                        {QStringLiteral("c-drinks"), QStringLiteral("مشروبات"), QStringLiteral("Drinks"), 2}};
    parts.products = {
        dish("burger", QStringLiteral("برجر لحم"), QStringLiteral("Beef burger"), "32", "c-mains"),
        dish("soup", QStringLiteral("شوربة عدس"), QStringLiteral("Lentil soup"), "14", "c-mains"),
        dish("cola", QStringLiteral("كولا"), QStringLiteral("Cola"), "6", "c-drinks"),
    };
    return parts;
}

// Builds one order line; the line total is computed here, so qty 2 at 6 each gives 12 whatever
// modifiers are attached later. The Arabic name and the product id come from the key: "a" gives
// "صنف a" and "p-a". No such product is on the menu, so the tests that carry an order towards
// payment overwrite the id with "soup".
RestItem item(const QString& key, const char* en, int course, std::optional<int> seat, const char* status = "new",
              int qty = 1, int each = 10)
{
    RestItem i;
    i.key = key;
    i.productId = QStringLiteral("p-") + key;
    i.nameAr = QStringLiteral("صنف ") + key;
    i.nameEn = QString::fromUtf8(en);
    i.course = course;
    i.seat = seat;
    i.status = QString::fromLatin1(status);
    i.qty = Dec::of(qty);
    i.unitPrice = Dec::of(each);
    i.lineTotal = Dec::of(qty * each);
    return i;
}

class WaiterScreenTest : public RestaurantScreenFixture {
protected:
    // The catalog source is set in the constructor, which runs before SetUp(), so it is already in
    // place when the base fixture starts up. Each call builds a new Catalog from menu().
    WaiterScreenTest()
    {
        catalogSource = [](std::optional<QString>) -> QCoro::Task<Catalog> { co_return Catalog(menu()); };
    }

    void SetUp() override
    {
        // The base goes first because the print host on the next line is built on its controller.
        RestaurantScreenFixture::SetUp();
        host = std::make_unique<ControllerPrintHost>(*controller);
        print = std::make_unique<PrintService>(*host);
        setup(kPlan);
        // The expected texts are mostly English. Tests that check Arabic switch the language
        // themselves and open the screen again.
        setLanguage(QStringLiteral("en"));
    }

    // The spawn error handler is dropped before anything else, since a test may have installed one
    // that writes into its own local list, which is gone by now. The print service was built over
    // the host, so it is destroyed before it.
    void TearDown() override
    {
        setSpawnErrorHandler({});
        RestaurantScreenFixture::TearDown();
        print.reset();
        host.reset();
    }

    // The handheld's screen for the order (none: the tables), handheld size.
    WaiterScreen* open(std::optional<QString> order, QSize size = QSize(420, 860))
    {
        // One screen exists at a time: the previous one is deleted first, so a lookup by key
        // cannot find a control of an earlier case. On the first call there is nothing to delete.
        delete screen;
        auto* made = new WaiterScreen(*print, std::move(order), root.get());
        // Sizes are set before show(), so the first layout already has the handheld's dimensions.
        root->resize(size);
        made->setGeometry(QRect(QPoint(0, 0), size));
        screen = made;
        made->show();
        settle();
        return made;
    }

    // The cast is unchecked and holds only after open(), which puts a WaiterScreen into the
    // fixture's screen pointer.
    WaiterScreen* waiter() const { return static_cast<WaiterScreen*>(screen); }
    // Null while the screen shows something other than an order, as the test without the
    // permission expects.
    WaiterOrder* view() { return find<WaiterOrder>(keys::order); }

    // Stores a dine-in order under localId, replacing one already stored there. It is dated seven
    // minutes back, which is where "7 min ago" in the subtitle comes from. The returned order is a
    // copy: a test that changes it has to put it again.
    RestOrder placed(const QString& localId, std::optional<QString> tableId, std::optional<int> guests,
                     std::vector<RestItem> items)
    {
        RestOrder o;
        o.localId = localId;
        o.type = OrderType::dineIn;
        o.tableId = std::move(tableId);
        o.guests = guests;
        o.createdAt = controller->now().addSecs(-60 * 7);
        o.items = std::move(items);
        rest->put(o);
        return o;
    }

    // Signs the cashier in again with these permissions only.
    void signInWith(const QStringList& permissions)
    {
        // The permissions are changed in the fake office first and the cashier then signs in anew,
        // so that the new session carries the new list.
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions = permissions;
        }
        controller->lock();
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        ASSERT_TRUE(controller->session());
    }

    // Settles before reading, so a notice raised by work still pending is seen. An empty string
    // means that no notice is showing, which the waiting loops rely on.
    QString notice()
    {
        settle();
        return NoticeHost::maybeOf(root.get())->currentText();
    }

    QStringList lines() { return keysUnder(screen, {QStringLiteral("w-line-")}); }
    // The pill for all seats shares the prefix of the numbered ones and is taken off the count:
    // four seats give five keys.
    int seatPills() { return int(keysUnder(screen, {QStringLiteral("w-seat-")}).size()) - 1; }

    // Looks for a visible sheet, because a closed dialog can still be a child of root for a while.
    // Returns null when none is open.
    BottomSheet* more()
    {
        settle();
        for (QDialog* d : root->findChildren<QDialog*>()) {
            if (d->objectName() == keys::moreSheet && d->isVisible())
                return qobject_cast<BottomSheet*>(d);
        }
        return nullptr;
    }

    // Returns null if the sheet did not appear, so callers assert on the result before they tap a
    // row in it.
    BottomSheet* openMore()
    {
        EXPECT_TRUE(tap(keys::menu));
        return more();
    }

    // Declared before the service that uses it, so that even without the explicit resets members
    // are destroyed in the right order, last declared first.
    std::unique_ptr<ControllerPrintHost> host;
    std::unique_ptr<PrintService> print;
};

// The number of pills comes from the table's seats if the setup knows the table, otherwise from
// the guests, otherwise it is 4, and the result is kept between 1 and 12. So 20 seats give 12
// pills, 0 seats give 1, and 6 guests at a table of 4 still give 4.
TEST_F(WaiterScreenTest, SeatPillsFollowTheTableThenTheGuestsAndStayBetweenOneAndTwelve)
{
    struct Case {
        const char* name;
        std::optional<QString> table;
        std::optional<int> guests;
        int pills;
    };
    // The unknown table falls through to its 3 guests. A guest count of 0 is a value and not a
    // missing one, so it gives the minimum of 1 and not the default of 4.
    const Case cases[] = {
        {"no table, no guests", std::nullopt, std::nullopt, 4},
        {"a table of 20 seats", QStringLiteral("t20"), 3, 12},
        {"a table of no seats", QStringLiteral("t0"), 3, 1},
        {"a table of 4 seats, 6 guests", QStringLiteral("t2"), 6, 4},
        {"a table the setup does not know, 3 guests", QStringLiteral("t-gone"), 3, 3},
        {"no table, 30 guests", std::nullopt, 30, 12},
        {"no table, no one counted", std::nullopt, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        placed(QStringLiteral("A"), c.table, c.guests, {item(QStringLiteral("a"), "Soup", 1, std::nullopt)});
        open(QStringLiteral("A"));
        // Without the order page there are no seat pills to count, so a wrong page ends the test
        // here with a clearer failure.
        ASSERT_EQ(waiter()->shows(), WaiterScreen::Shows::order);
        EXPECT_EQ(seatPills(), c.pills);
        // The count alone would not show how the pills are numbered: pill n must exist and pill n
        // + 1 must not.
        EXPECT_TRUE(find(keys::seat(c.pills)));
        EXPECT_FALSE(find(keys::seat(c.pills + 1)));
    }
    // The sheet is offered the seats unheld: none without table and guests.
    const RestOrder bare = placed(QStringLiteral("B"), std::nullopt, std::nullopt, {});
    EXPECT_EQ(WaiterOrder::seatsForSheet(*rest, bare), 0);
    const RestOrder big = placed(QStringLiteral("C"), QStringLiteral("t20"), 2, {});
    // The same table gave 12 pills above, so the limit belongs to the pills and not to the seats
    // passed to the sheet.
    EXPECT_EQ(WaiterOrder::seatsForSheet(*rest, big), 20);
}

// The five items differ so that each rule has a witness: "b" has no seat, "c" and "d" belong to
// other courses, and "e" matches course 1 and seat 1 but is void.
TEST_F(WaiterScreenTest, TheListShowsTheCurrentCourseAndSeatOnly)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"), 3,
           {item(QStringLiteral("a"), "Soup", 1, 1, "fired"), item(QStringLiteral("b"), "Bread", 1, std::nullopt, "fired"),
            item(QStringLiteral("c"), "Steak", 2, 2, "held"), item(QStringLiteral("d"), "Cheese plate", 4, 1, "held"),
            item(QStringLiteral("e"), "Salad", 1, 1, "void")});
    open(QStringLiteral("A"));
    // The screen starts on course 1 with no seat filter, so "b" is listed although it has no seat.
    // The void "e" is left out.
    EXPECT_EQ(lines(), (QStringList{keys::line(QStringLiteral("a")), keys::line(QStringLiteral("b"))}));
    EXPECT_TRUE(find<t1ui::T1PosPressable>(keys::seatAll)->isSelected());

    // With a seat filter, items without a seat are not listed.
    ASSERT_TRUE(tap(keys::seat(1)));
    EXPECT_EQ(lines(), QStringList{keys::line(QStringLiteral("a"))});
    EXPECT_EQ(view()->seatFilter(), 1);
    ASSERT_TRUE(tap(keys::course(2)));
    // Choosing a course keeps the seat filter: course 2 holds only "c" at seat 2, so with seat 1
    // still chosen nothing is left and the empty state shows.
    EXPECT_EQ(lines(), QStringList());
    EXPECT_TRUE(find<t1ui::T1EmptyState>(keys::empty)->isVisible());
    ASSERT_TRUE(tap(keys::seatAll));
    EXPECT_EQ(lines(), QStringList{keys::line(QStringLiteral("c"))});

    // Only three course pills: the course-4 item is never listed, yet it
    // counts in the total and its held item is offered to fire.
    EXPECT_FALSE(find(keys::course(4)));
    for (int c = 1; c <= 3; ++c) {
        ASSERT_TRUE(tap(keys::course(c)));
        EXPECT_FALSE(lines().contains(keys::line(QStringLiteral("d"))));
    }
    // Four items of 10 that are not void make 40.00: "a", "b", "c" and the unlisted "d". The void
    // "e" adds nothing.
    EXPECT_EQ(find<t1ui::T1Amount>(keys::total)->amount(), u"40.00");
    BottomSheet* sheet = openMore();
    ASSERT_NE(sheet, nullptr);
    // Only courses with held items get a row. Course 1 has none, as its items are fired or void.
    EXPECT_EQ(keysUnder(sheet, {QStringLiteral("w-fire-")}), (QStringList{keys::fireCourse(2), keys::fireCourse(4)}));
    // A course beyond the three named ones is called by its number, while course 2 goes by its
    // name.
    EXPECT_EQ(find<SaleSheetRow>(keys::fireCourse(4))->title()->text(), QStringLiteral("Fire Course 4"));
    EXPECT_EQ(find<SaleSheetRow>(keys::fireCourse(2))->title()->text(), QStringLiteral("Fire Mains"));
    sheet->reject();
}

// The accessible name is the whole row as one text: quantity, name, seat, modifiers, note, status
// and line total. Parts that do not apply are dropped along with their separators.
TEST_F(WaiterScreenTest, ARowNamesTheItemItsSeatModifiersNotesAndStatus)
{
    // Quantity 2 at 6 each, so the row must show the line total 12.00 and not the unit price.
    RestItem cola = item(QStringLiteral("a"), "Cola", 1, 2, "new", 2, 6);
    cola.modifiers = {Json{{"modifierId", "m1"}, {"nameAr", "ثلج"}, {"nameEn", "Ice"}}};
    cola.notes = QStringLiteral("no straw");
    placed(QStringLiteral("A"), QStringLiteral("t2"), 3, {cola, item(QStringLiteral("b"), "Soup", 1, std::nullopt, "fired")});
    open(QStringLiteral("A"));
    EXPECT_EQ(find(keys::line(QStringLiteral("a")))->accessibleName(),
              QStringLiteral("2× Cola, Seat 2 · Ice · no straw · New, 12.00"));
    // A quantity of one has no "1×" prefix, an item without a seat names none, and the status
    // "fired" reads "In the kitchen".
    EXPECT_EQ(find(keys::line(QStringLiteral("b")))->accessibleName(), QStringLiteral("Soup, In the kitchen, 10.00"));
    EXPECT_EQ(textOf(keys::title), QStringLiteral("Table 2 · 3 guests"));
    EXPECT_EQ(textOf(keys::subtitle), QStringLiteral("3 guests · 7 min ago"));

    // In Arabic the item, modifier, seat and status change language, but the note stays as it was
    // typed.
    setLanguage(QStringLiteral("ar"));
    open(QStringLiteral("A"));
    EXPECT_EQ(find(keys::line(QStringLiteral("a")))->accessibleName(),
              QStringLiteral("2× صنف a, مقعد 2 · ثلج · no straw · جديد, 12.00"));
    EXPECT_EQ(textOf(keys::title), QStringLiteral("طاولة 2 · 3 ضيوف"));
}

// Takes one order through three states: with a new item, with only fired and held items, and with
// nothing but a void item. The order is replaced under the open screen, so the buttons must follow
// the change without a new open().
TEST_F(WaiterScreenTest, NewItemsEnableHoldAndSendAndKeepPayAwayWhilePayingHereStaysOffered)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2,
           {item(QStringLiteral("a"), "Soup", 1, 1, "fired"), item(QStringLiteral("b"), "Steak", 2, 1, "new")});
    open(QStringLiteral("A"));
    EXPECT_TRUE(enabled(keys::hold));
    EXPECT_TRUE(enabled(keys::fire));
    // isVisibleTo() asks whether the button itself is hidden below root, whatever the state of the
    // window around it.
    EXPECT_FALSE(find(keys::pay)->isVisibleTo(root.get()));
    BottomSheet* sheet = openMore();
    ASSERT_NE(sheet, nullptr);
    // The row in the sheet stays enabled with new items because paying from there sends them
    // first; a later test follows that path.
    EXPECT_TRUE(enabled(keys::payMenu));
    EXPECT_FALSE(enabled(keys::split));
    // A disabled row carries its reason in the accessible name, so a screen reader tells the
    // waiter what to do first.
    EXPECT_EQ(find(keys::split)->accessibleName(), QStringLiteral("Split the bill, Send the new items first"));
    sheet->reject();
    settle();

    placed(QStringLiteral("A"), QStringLiteral("t2"), 2,
           {item(QStringLiteral("a"), "Soup", 1, 1, "fired"), item(QStringLiteral("b"), "Steak", 2, 1, "held")});
    settle();
    // A held item is no longer new, so there is nothing left to hold or send. It does not keep the
    // order from being paid or split either.
    EXPECT_FALSE(enabled(keys::hold));
    EXPECT_FALSE(enabled(keys::fire));
    EXPECT_TRUE(enabled(keys::pay));
    sheet = openMore();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(enabled(keys::split));
    EXPECT_TRUE(enabled(keys::payMenu));
    sheet->reject();
    settle();

    // Nothing live: no Pay, and no paying here either.
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1, "void")});
    // The void item is the only one left, so although nothing new stands in the way there is also
    // nothing to pay for.
    settle();
    EXPECT_FALSE(find(keys::pay)->isVisibleTo(root.get()));
    sheet = openMore();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(enabled(keys::payMenu));
    EXPECT_FALSE(enabled(keys::split));
    sheet->reject();
}

TEST_F(WaiterScreenTest, HoldAndSendTellWhatHappened)
{
    struct Case {
        const char* name;
        QString key;
        QString status;
        QString notice;
    };
    const Case cases[] = {
        {"hold", keys::hold, QStringLiteral("held"), QStringLiteral("Held — fire it when the guests are ready")},
        {"send", keys::fire, QStringLiteral("fired"), QStringLiteral("Sent to the kitchen")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the order left by the previous case, so both items start as new again and the
        // check on their status cannot pass on old data.
        rest->discard(QStringLiteral("A"));
        // The items are in courses 1 and 2 while the screen shows course 1: both must change, not
        // just the listed one.
        placed(QStringLiteral("A"), QStringLiteral("t2"), 2,
               {item(QStringLiteral("a"), "Soup", 1, 1), item(QStringLiteral("b"), "Steak", 2, 1)});
        open(QStringLiteral("A"));
        // Hides a notice left from the case before. Otherwise the wait below could end at once on
        // the old text.
        NoticeHost::maybeOf(root.get())->hide();
        ASSERT_TRUE(tap(c.key));
        ASSERT_TRUE(waitFor([&] { return !notice().isEmpty(); }));
        EXPECT_EQ(notice(), c.notice);
        // Every new item of every course went.
        const RestOrder after = *rest->byLocal(QStringLiteral("A"));
        for (const RestItem& i : after.items)
            EXPECT_EQ(i.status, c.status);
        // No new item remains, so Hold goes off again.
        EXPECT_FALSE(enabled(keys::hold));
    }
}

// Linked to a hub, the handheld tells a send as the kitchen hub answered
// it: refused, taken, or not confirmed once a bounded wait for a hub that
// keeps silent is over (the fire then stays queued for the hub).
TEST_F(WaiterScreenTest, SendTellsWhatTheKitchenHubAnswered)
{
    using Answer = ScriptedKitchenHub::Answer;
    ScriptedKitchenHub hub;
    await(hub.start());
    // The fixture's controller runs without a hub, so it is stopped and replaced. The LAN role has
    // to be in the stored preferences before the new one starts.
    await(rest->stop());
    store->setKv(QStringLiteral("rest.prefs"),
                 QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    rest = std::make_unique<RestaurantController>(*controller);
    // The port is known only once the hub has started, and it has to be set before rest->start()
    // connects.
    rest->lanPort = hub.port();
    std::vector<FakeLoopTimer*> answerTimers;
    // The controller owns each timer it is given; the list keeps plain pointers, usable only as
    // long as the controller keeps the timer. That is why the test fires just the newest one,
    // right after it was made.
    rest->fireAnswerTimers = [&answerTimers] {
        auto timer = std::make_unique<FakeLoopTimer>();
        answerTimers.push_back(timer.get());
        return timer;
    };
    // A check that fails early leaves no timer maker over this test's list.
    const auto forgetTimers = qScopeGuard([this] {
        // The guard is declared after the list and so runs before the list is destroyed. The check
        // covers a controller that is already gone.
        if (rest)
            rest->fireAnswerTimers = {};
    });
    await(rest->start());
    await(rest->refreshSetup());
    // The scope on root still refers to the replaced controller, so the new one is installed
    // before a screen is opened. The kitchen part is carried over unchanged.
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    // A send before the link is up would not test the hub's answer.
    ASSERT_TRUE(waitFor([&] { return rest->lanStatus() == LanStatus::connected; }));

    struct Case {
        const char* name;
        Answer answer;
        const char* told; // how the notice begins
    };
    // Only the beginning of a notice is compared, because two of them go on with details of the
    // order.
    const Case cases[] = {
        {"refused", Answer::refuse, "The kitchen hub is full and did not take the items of order "},
        {"taken", Answer::take, "Sent to the kitchen"},
        {"silent", Answer::silent, "The kitchen has not confirmed order "},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has its own local id (W1, W2, W3), so a fire still waiting for one order
        // cannot be taken for that of another.
        const QString localId = QStringLiteral("W%1").arg(++n);
        placed(localId, QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1)});
        open(localId);
        hub.answer = c.answer;
        NoticeHost::maybeOf(root.get())->hide();
        // Timers from earlier cases stay in the list, so the wait below looks for growth and not
        // for a first entry.
        const std::size_t timersBefore = answerTimers.size();
        ASSERT_TRUE(tap(keys::fire));
        if (c.answer == Answer::silent) {
            // With a silent hub the timer must exist before it can be fired by hand. Until then no
            // notice may show, because the outcome is still open. Firing it ends the bounded wait
            // without real time passing.
            ASSERT_TRUE(waitFor([&] { return answerTimers.size() > timersBefore; }));
            EXPECT_EQ(notice(), QString());
            answerTimers.back()->fire();
        }
        ASSERT_TRUE(waitFor([&] { return !notice().isEmpty(); }));
        EXPECT_TRUE(notice().startsWith(QString::fromUtf8(c.told))) << notice().toStdString();
        // Only the unanswered fire stays queued. A refusal is an answer too, so nothing waits
        // after it.
        EXPECT_EQ(rest->fireWaiting(localId), c.answer == Answer::silent);
        // The send step must have let go of the order before the order is discarded.
        ASSERT_TRUE(waitFor([&] { return !OrderStepHold::held(screen, localId); }));
        rest->discard(localId);
    }
    // The screen works with the controller, so it goes before the controller stops. The pointer is
    // cleared so that a later delete of it does nothing. The client then stops before the hub it
    // is linked to.
    delete screen;
    screen = nullptr;
    await(rest->stop());
    await(hub.stop());
}

TEST_F(WaiterScreenTest, ADoubleTapOnSendSendsOnceAndNeverFiresAHeldCourse)
{
    // Offline, the operations stay in rest->queue(), where the end of the test can count them.
    offline();
    // The starters wait for the guests; the mains are new.
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2,
           {item(QStringLiteral("a"), "Soup", 1, 1, "held"), item(QStringLiteral("b"), "Steak", 2, 1)});
    open(QStringLiteral("A"));
    // The button is looked up once and clicked directly, so both clicks reach the same widget with
    // no settle() in between.
    auto* send = find<QAbstractButton>(keys::fire);
    ASSERT_NE(send, nullptr);
    // Both presses land before anything is rebuilt.
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
    settle();
    const RestOrder after = *rest->byLocal(QStringLiteral("A"));
    // After the first click "b" is no longer new, and the held soup is all that a second send
    // could find. It has to stay held.
    EXPECT_EQ(after.items[0].status, u"held") << "a second send fired course 1";
    EXPECT_EQ(after.items[1].status, u"fired");
    QStringList kinds;
    for (const OrderOp& op : rest->queue())
        kinds << op.kind;
    // The order had not been sent before, so one "create" is all that may be queued; a second
    // entry would mean that the second click got through.
    EXPECT_EQ(kinds, QStringList{QStringLiteral("create")});
}

// Asking for the bill marks the order whether or not a printer is set up. Without one the waiter
// gets a notice in place of paper, the sheet closes by itself and no print job is made.
TEST_F(WaiterScreenTest, PrintingTheBillMarksItAndSaysSoWithoutAPrinter)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1, "fired")});
    open(QStringLiteral("A"));
    ASSERT_NE(openMore(), nullptr);
    ASSERT_TRUE(tap(keys::bill));
    settle();
    EXPECT_TRUE(rest->byLocal(QStringLiteral("A"))->billPrinted);
    ASSERT_TRUE(waitFor([&] { return !notice().isEmpty(); }));
    EXPECT_EQ(notice(), QStringLiteral("Bill requested — take it with \"Pay\" here or at the cashier"));
    EXPECT_EQ(more(), nullptr);
    EXPECT_TRUE(printer.jobs().isEmpty());
}

TEST_F(WaiterScreenTest, ThePrinterGetsTheBillAndAFailureStillLeavesItMarked)
{
    QStringList escaped;
    // A printing failure surfaces in this handler and not as a notice, so it is collected here.
    // The list is local, which is why TearDown() removes the handler.
    setSpawnErrorHandler([&escaped](std::exception_ptr, const QString& what) { escaped << what; });
    // With a network printer configured the bill goes to the fake printer, which records jobs or
    // fails on request.
    PrinterConfig config = controller->printer();
    config.kind = PrinterKind::network;
    config.address = QStringLiteral("10.0.0.9");
    await(controller->setPrinter(config));
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "prints");
        rest->discard(QStringLiteral("A"));
        placed(QStringLiteral("A"), QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1, "fired")});
        // The failure setting lasts until it is changed, so the case that prints sets it to none
        // explicitly.
        printer.setFailure(fails ? std::optional<PrinterException>(PrinterException(QStringLiteral("الطابعة لا ترد"),
                                                                                    QStringLiteral("No answer")))
                                 : std::nullopt);
        // The job list grows over the cases, so only the difference is checked.
        const qsizetype before = printer.jobs().size();
        escaped.clear();
        open(QStringLiteral("A"));
        NoticeHost::maybeOf(root.get())->hide();
        ASSERT_NE(openMore(), nullptr);
        ASSERT_TRUE(tap(keys::bill));
        settle();
        EXPECT_TRUE(rest->byLocal(QStringLiteral("A"))->billPrinted);
        if (fails) {
            ASSERT_TRUE(waitFor([&] { return !escaped.isEmpty(); }));
            // The order is marked as billed although nothing was printed, and the screen itself
            // raises no notice about it.
            EXPECT_EQ(notice(), QString());
        } else {
            ASSERT_TRUE(waitFor([&] { return !notice().isEmpty(); }));
            EXPECT_EQ(printer.jobs().size() - before, 1);
        }
    }
}

// The permission is checked before the order: even with a stored order the denied page comes up,
// and it leads to a change of user.
TEST_F(WaiterScreenTest, WithoutCreateOrdersOnlyTheSwitchUserPageShowsEvenWithAnOrder)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1)});
    // The list replaces the cashier's permissions altogether, so only this one is left.
    signInWith({QStringLiteral("pos.sell")});
    open(QStringLiteral("A"));
    EXPECT_EQ(waiter()->shows(), WaiterScreen::Shows::denied);
    // The order view is not built at all, rather than merely hidden behind the denied page.
    EXPECT_EQ(view(), nullptr);
    EXPECT_NE(root->findChild<PosTopBar*>(), nullptr);
    picture(QStringLiteral("waiter-denied-en"));
    ASSERT_TRUE(tap(keys::deniedSwitch));
    // Switching the user ends the session, so the next person has to sign in.
    EXPECT_FALSE(controller->session());
}

TEST_F(WaiterScreenTest, TheScreenShowsTheTablesWithoutAKnownOrderAndWhenItGoes)
{
    open(std::nullopt);
    EXPECT_EQ(waiter()->shows(), WaiterScreen::Shows::tables);
    // The tables in waiter mode: no back button, opening leads here.
    ASSERT_NE(root->findChild<TablesScreen*>(), nullptr);
    EXPECT_TRUE(root->findChild<TablesScreen*>()->waiterMode());
    picture(QStringLiteral("waiter-tables-en"));
    // An id that no stored order has is treated like no id at all.
    open(QStringLiteral("nobody"));
    EXPECT_EQ(waiter()->shows(), WaiterScreen::Shows::tables);
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1)});
    open(QStringLiteral("A"));
    EXPECT_EQ(waiter()->shows(), WaiterScreen::Shows::order);
    // The order vanishes under an open screen, which must fall back to the tables without being
    // opened again.
    rest->discard(QStringLiteral("A"));
    settle();
    EXPECT_EQ(waiter()->shows(), WaiterScreen::Shows::tables);
}

TEST_F(WaiterScreenTest, BackAndTablesLeadToTheTables)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1)});
    open(QStringLiteral("A"));
    ASSERT_TRUE(tap(keys::back));
    // The fixture records navigations without acting on them, so after Back the order is still on
    // screen and the sheet can be tried too.
    ASSERT_NE(openMore(), nullptr);
    ASSERT_TRUE(tap(keys::toTables));
    settle();
    EXPECT_EQ(navigations, (QStringList{QStringLiteral("go /waiter"), QStringLiteral("go /waiter")}));
}

// The page's title tells where added items will go: the chosen seat, or all seats, and the current
// course. It is read once with the starting choice and once after both were changed.
TEST_F(WaiterScreenTest, TheAddPageNamesTheSeatAndCourseAndClosesWithDone)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1)});
    open(QStringLiteral("A"));
    ASSERT_TRUE(tap(keys::add));
    EXPECT_TRUE(view()->addPageShown());
    EXPECT_EQ(textOf(keys::addTitle), QStringLiteral("Add items · all seats · Starters"));
    // The add page reads in English and names every control.
    settle();
    // Both checks return a list of findings. Joining them into one text and comparing it with an
    // empty one makes a failure print each of them.
    EXPECT_EQ(accessibilityFaults(root.get()).join(u'\n').toStdString(), "");
    EXPECT_EQ(arabicTexts(root.get()).join(u'\n').toStdString(), "");
    ASSERT_TRUE(tap(keys::addDone));
    EXPECT_FALSE(view()->addPageShown());
    settle();
    ASSERT_TRUE(tap(keys::seat(3)));
    settle();
    ASSERT_TRUE(tap(keys::course(2)));
    settle();
    ASSERT_TRUE(tap(keys::add));
    EXPECT_EQ(textOf(keys::addTitle), QStringLiteral("Add items · seat 3 · Mains"));
    // Stands in for a notice such as the one that follows an added item. Done must take it away
    // with the page.
    showPosInfo(screen, QStringLiteral("Something"));
    ASSERT_TRUE(tap(keys::addDone));
    // Closing the page hides what it left on screen.
    EXPECT_EQ(notice(), QString());
    setLanguage(QStringLiteral("ar"));
    open(QStringLiteral("A"));
    ASSERT_TRUE(tap(keys::add));
    // A newly built screen starts over with all seats and course 1; seat 3 and course 2 from the
    // earlier screen are not kept.
    EXPECT_EQ(textOf(keys::addTitle), QStringLiteral("أضف أصناف · كل المقاعد · المقبلات"));
}

// The four items cover the statuses fired, new and held, a row without a seat and a second course,
// so one picture shows most kinds of row.
TEST_F(WaiterScreenTest, PicturesAtAHandheldSizeInBothLanguages)
{
    RestItem burger = item(QStringLiteral("a"), "Beef burger", 1, 1, "fired", 1, 32);
    burger.modifiers = {Json{{"modifierId", "m1"}, {"nameAr", "جبن"}, {"nameEn", "Cheese"}}};
    placed(QStringLiteral("A"), QStringLiteral("t2"), 3,
           {burger, item(QStringLiteral("b"), "Cola", 1, 2, "new", 2, 6),
            item(QStringLiteral("c"), "Soup", 1, std::nullopt, "held", 1, 14),
            item(QStringLiteral("d"), "Steak", 2, 3, "held", 1, 78)});
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        const QString lang = en ? QStringLiteral("en") : QStringLiteral("ar");
        open(QStringLiteral("A"));
        if (en) {
            // Checked for English only, since Arabic text is expected in the other run.
            EXPECT_EQ(arabicTextsShown({}).join(u'\n').toStdString(), "");
        }
        EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
        picture(QStringLiteral("waiter-order-") + lang);
        BottomSheet* sheet = openMore();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
        pictureOf(sheet, QStringLiteral("waiter-more-") + lang);
        sheet->reject();
        settle();
        // No item is in course 3, so this brings up the empty state for its picture.
        ASSERT_TRUE(tap(keys::course(3)));
        picture(QStringLiteral("waiter-empty-") + lang);
        ASSERT_TRUE(tap(keys::add));
        settle();
        picture(QStringLiteral("waiter-add-") + lang);
    }
    // Comes after the loop because the cashier keeps the reduced permissions from here on. The
    // English picture of this page is taken by the test on missing permission.
    signInWith({QStringLiteral("pos.sell")});
    setLanguage(QStringLiteral("ar"));
    open(QStringLiteral("A"));
    picture(QStringLiteral("waiter-denied-ar"));
}

// --- with the order steps ------------------------------------------------------------

TEST_F(WaiterScreenTest, AProductWithoutOptionsGoesToTheSeatAndCourseAtOnceAndThePageStaysOpen)
{
    // The order starts empty, so the first item found later can only be the one added by the tap.
    placed(QStringLiteral("A"), QStringLiteral("t2"), 3, {});
    open(QStringLiteral("A"));
    ASSERT_TRUE(tap(keys::seat(2)));
    settle();
    ASSERT_TRUE(tap(keys::course(2)));
    settle();
    ASSERT_TRUE(tap(keys::add));
    settle();
    // The soup has no option group in kPlan, so there is nothing to ask and the chosen seat 2 and
    // course 2 apply directly.
    ASSERT_TRUE(tap(rest_keys::menuItem(QStringLiteral("soup"))));
    ASSERT_TRUE(waitFor([&] { return !rest->byLocal(QStringLiteral("A"))->items.empty(); }));
    const RestItem added = rest->byLocal(QStringLiteral("A"))->items.front();
    EXPECT_EQ(added.productId, QStringLiteral("soup"));
    EXPECT_EQ(added.seat, 2);
    EXPECT_EQ(added.course, 2);
    EXPECT_EQ(added.qty, Dec::one());
    EXPECT_EQ(dialogNamed(rest_keys::modifiersSheet), nullptr);
    EXPECT_TRUE(view()->addPageShown());
    ASSERT_TRUE(waitFor([&] { return !notice().isEmpty(); }));
    EXPECT_EQ(notice(), QStringLiteral("Added \"Lentil soup\""));

    // A product with options opens the sheet, which asks for seat and course too.
    ASSERT_TRUE(tap(rest_keys::menuItem(QStringLiteral("burger"))));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::modifiersSheet) != nullptr; }));
    settle();
    // These are the sheet's own controls for seat and course, with keys apart from the pills on
    // the screen behind it.
    EXPECT_NE(find(rest_keys::seat(2)), nullptr);
    EXPECT_NE(find(rest_keys::course(2)), nullptr);
    pictureOf(dialogNamed(rest_keys::modifiersSheet), QStringLiteral("waiter-modifiers-en"));
    dialogNamed(rest_keys::modifiersSheet)->reject();
    settle();
    // Rejecting the sheet adds nothing: the soup is still the only item, and the add page is still
    // there for the next tap.
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->items.size(), 1u);
    EXPECT_TRUE(view()->addPageShown());
}

// Pays three orders in turn and checks where each payment leads. Parts of a split order share a
// parent id; only an open order with the same parent counts as the next part.
TEST_F(WaiterScreenTest, AfterPayingAPartTheHandheldGoesToTheNextPartAndOtherwiseToTheTables)
{
    // placed() stores the order first; the copy is then completed and stored again under the same
    // id, replacing the first. The item gets a product that is on the menu.
    const auto part = [&](const char* id, std::optional<QString> parent) {
        RestOrder o = placed(QString::fromLatin1(id), QStringLiteral("t2"), 2,
                             {item(QString::fromLatin1(id) + QStringLiteral("-1"), "Lentil soup", 1, 1, "fired", 1, 14)});
        o.items.front().productId = QStringLiteral("soup");
        o.status = QStringLiteral("fired");
        o.parentOrderId = std::move(parent);
        rest->put(o);
    };
    part("P1", QStringLiteral("srv-1"));
    part("P2", QStringLiteral("srv-1"));
    part("Q", std::nullopt);
    part("R", std::nullopt);
    struct Case {
        const char* name;
        QString pay;
        QString next;
    };
    // The sequence matters: P2 is still open when P1 is paid, but P1 is closed by the time P2 is.
    // "R" is never paid, so "Q" leads to the tables although another order is open.
    const Case cases[] = {
        {"a part with another part open", QStringLiteral("P1"), QStringLiteral("go /waiter?order=P2")},
        {"the last part", QStringLiteral("P2"), QStringLiteral("go /waiter")},
        {"an order split from nothing, with others open", QStringLiteral("Q"), QStringLiteral("go /waiter")},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the wait at the end sees the navigation of this payment and not of the
        // one before.
        navigations.clear();
        open(c.pay);
        ASSERT_TRUE(tap(keys::pay));
        if (first) {
            // No shift yet: the waiter opens one in their own name.
            ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::waiterShift) != nullptr; }));
            settle();
            ASSERT_TRUE(tap(rest_keys::waiterShiftOpen));
            // The shift stays open after the first payment, so the later cases go straight to the
            // tip.
            first = false;
        }
        ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::tipDialog) != nullptr; }));
        settle();
        ASSERT_TRUE(tap(rest_keys::tip(10)));
        settle();
        // Ten percent of the 14.00 on the order is 1.40.
        EXPECT_EQ(find<t1ui::T1Amount>(rest_keys::tipAmount)->amount(), u"1.40");
        ASSERT_TRUE(tap(rest_keys::tipOk));
        ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("payment-dialog")) != nullptr; }));
        settle();
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("done-new")) != nullptr; }));
        settle();
        ASSERT_TRUE(tap(QStringLiteral("done-new")));
        ASSERT_TRUE(waitFor([&] { return !navigations.isEmpty(); }));
        EXPECT_EQ(navigations, QStringList{c.next});
        EXPECT_EQ(rest->byLocal(c.pay)->status, u"paid");
    }
    // The shift opened during the first payment outlives all three.
    ASSERT_TRUE(controller->shift());
}

// The order was paid on another device and this handheld has not heard yet:
// Pay finds out first, before the waiter opens a shift or takes a tip for it.
TEST_F(WaiterScreenTest, PayOnAnOrderPaidElsewhereIsRefusedBeforeTheShiftAndTheTip)
{
    // The handheld's copy says "fired" while the office's copy says "paid". The shared id "o-a"
    // ties the two together, so the second put gives the local order that id.
    RestOrder o = placed(QStringLiteral("A"), QStringLiteral("t2"), 2,
                         {item(QStringLiteral("a-1"), "Lentil soup", 1, 1, "fired", 1, 14)});
    o.items.front().productId = QStringLiteral("soup");
    o.status = QStringLiteral("fired");
    o.id = QStringLiteral("o-a");
    rest->put(o);
    office.state().restaurant.orders.insert(QStringLiteral("o-a"), Json::parse(R"({
      "id": "o-a", "localId": "A", "type": "dine_in", "status": "paid", "guests": 2,
      "items": [{"id": "i-1", "productId": "soup", "nameAr": "شوربة", "qty": "1", "unitPrice": "14.00",
                 "lineTotal": "14.00", "status": "fired"}]})"));
    office.state().restaurant.orderIds.append(QStringLiteral("o-a"));
    // Paying can learn the office's state only while connected, so the test makes sure of that
    // first.
    ASSERT_TRUE(controller->online());
    open(QStringLiteral("A"));
    ASSERT_TRUE(tap(keys::pay));
    // The press ends: the waiter is told why, and the order is let go.
    ASSERT_TRUE(waitFor([&] { return !OrderStepHold::held(screen, QStringLiteral("A")) && !noticeText().isEmpty(); }))
        << noticeText().toStdString();
    settle();
    // The refusal also brings the local copy up to date, so the handheld stops treating the order
    // as open.
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->status, u"paid");
    EXPECT_EQ(dialogNamed(rest_keys::waiterShift), nullptr);
    EXPECT_EQ(dialogNamed(rest_keys::tipDialog), nullptr);
    EXPECT_FALSE(controller->shift()) << "no shift was opened for it";
}

TEST_F(WaiterScreenTest, PayingHereWithNewItemsSendsThemFirstAndLeavingThePaymentStaysOnTheOrder)
{
    const CashCount none;
    // With a shift already open the payment steps skip the shift dialog. The cash count is left
    // empty.
    await(controller->openShift(none));
    RestOrder o = placed(QStringLiteral("A"), QStringLiteral("t2"), 2,
                         {item(QStringLiteral("a"), "Lentil soup", 1, 1, "new", 1, 14)});
    o.items.front().productId = QStringLiteral("soup");
    rest->put(o);
    open(QStringLiteral("A"));
    ASSERT_NE(openMore(), nullptr);
    // Paid from the sheet, because the Pay button is hidden as long as the order has a new item.
    ASSERT_TRUE(tap(keys::payMenu));
    // A shift is open: the tip comes first, and without a choice it is none.
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::tipDialog) != nullptr; }));
    settle();
    EXPECT_EQ(dialogNamed(rest_keys::waiterShift), nullptr);
    ASSERT_TRUE(tap(rest_keys::tipOk));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("payment-dialog")) != nullptr; }));
    // The item is sent during the payment steps, so an order whose payment is then abandoned has
    // still gone to the kitchen.
    EXPECT_FALSE(rest->byLocal(QStringLiteral("A"))->hasNew()) << "sent before the payment dialog opened";
    settle();
    ASSERT_TRUE(tap(QStringLiteral("pay-back")));
    ASSERT_TRUE(waitFor([&] { return !OrderStepHold::held(screen, QStringLiteral("A")); }));
    settle();
    // Leaving the payment is not the same as finishing it: no navigation happens and the order
    // stays active on screen.
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_TRUE(rest->byLocal(QStringLiteral("A"))->isActive());
    EXPECT_EQ(waiter()->shows(), WaiterScreen::Shows::order);
}

TEST_F(WaiterScreenTest, ADoubleTapOnPayOrSplitOpensOneDialogUntilItsStepEnds)
{
    const CashCount none;
    await(controller->openShift(none));
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2, {item(QStringLiteral("a"), "Soup", 1, 1, "fired")});
    open(QStringLiteral("A"));
    // Counts the visible dialogs with this name, so that two opened by a double tap show up as 2
    // where a plain lookup would find just one.
    const auto visible = [&](const QString& key) {
        settle();
        int n = 0;
        for (QDialog* d : root->findChildren<QDialog*>())
            n += d->objectName() == key && d->isVisible() ? 1 : 0;
        return n;
    };
    auto* pay = find<QAbstractButton>(keys::pay);
    ASSERT_NE(pay, nullptr);
    // Both clicks come before any settle(). The first must take the hold on the order at once, or
    // the second would open another tip dialog.
    QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
    QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
    ASSERT_TRUE(waitFor([&] { return visible(rest_keys::tipDialog) > 0; }));
    EXPECT_EQ(visible(rest_keys::tipDialog), 1);
    EXPECT_TRUE(OrderStepHold::held(screen, QStringLiteral("A")));
    // While the tip is asked, neither paying here nor splitting starts.
    dialogNamed(rest_keys::tipDialog)->reject();
    ASSERT_TRUE(waitFor([&] { return !OrderStepHold::held(screen, QStringLiteral("A")); }));
    EXPECT_EQ(visible(QStringLiteral("payment-dialog")), 0);

    // While another step holds the order, Split, Pay and Send start nothing.
    {
        // Takes the hold as another step would. It is released when the variable leaves this
        // block, so the split after the block can start.
        std::optional<OrderStepHold> other = OrderStepHold::take(screen, QStringLiteral("A"));
        ASSERT_TRUE(other);
        ASSERT_NE(openMore(), nullptr);
        ASSERT_TRUE(tap(keys::split));
        settle();
        EXPECT_EQ(visible(rest_keys::splitDialog), 0);
        // The sheet is opened anew for each row that is tried.
        ASSERT_NE(openMore(), nullptr);
        ASSERT_TRUE(tap(keys::payMenu));
        settle();
        EXPECT_EQ(visible(rest_keys::tipDialog), 0);
    }
    ASSERT_NE(openMore(), nullptr);
    ASSERT_TRUE(tap(keys::split));
    ASSERT_TRUE(waitFor([&] { return visible(rest_keys::splitDialog) > 0; }));
    EXPECT_TRUE(OrderStepHold::held(screen, QStringLiteral("A")));
    // The hold lasts as long as the split dialog and must be released on cancel too, or the order
    // would stay blocked.
    dialogNamed(rest_keys::splitDialog)->reject();
    ASSERT_TRUE(waitFor([&] { return !OrderStepHold::held(screen, QStringLiteral("A")); }));
}

// Rebuilding the controls on a notification would lose keyboard focus and could swallow a tap
// halfway through, so the screen has to update the ones it has. The test compares widget identity
// before and after.
TEST_F(WaiterScreenTest, PillsAndRowsAreUpdatedInPlaceOnEveryNotification)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2,
           {item(QStringLiteral("a"), "Soup", 1, 1, "fired"), item(QStringLiteral("b"), "Bread", 1, 2, "new")});
    open(QStringLiteral("A"));
    const QStringList keysKept = {keys::seatAll, keys::seat(1), keys::seat(2), keys::course(1), keys::course(2),
                                  keys::line(QStringLiteral("a")), keys::line(QStringLiteral("b"))};
    // A QPointer turns null when its widget is destroyed. A plain pointer could not tell a kept
    // widget from a new one that happens to reuse the address.
    std::vector<QPointer<QWidget>> before;
    for (const QString& key : keysKept)
        before.emplace_back(find(key));
    QPointer<t1ui::T1PosPressable> seat2 = find<t1ui::T1PosPressable>(keys::seat(2));
    // A pill that was replaced would lose the focus, so keeping it is a second sign that the
    // widget was reused.
    seat2->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(seat2->hasFocus());

    // A notification, then a change of one item and a new one: the pills and
    // the rows that stay are the same controls, the changed row reads anew.
    rest->notify();
    settle();
    // "a" is unchanged, "b" goes from 2 to 3 pieces and "c" is new: one row to keep, one to update
    // in place and one to add.
    placed(QStringLiteral("A"), QStringLiteral("t2"), 2,
           {item(QStringLiteral("a"), "Soup", 1, 1, "fired"), item(QStringLiteral("b"), "Bread", 1, 2, "new", 3),
            item(QStringLiteral("c"), "Tea", 1, 1, "new")});
    settle();
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(keysKept[int(i)].toStdString());
        EXPECT_FALSE(before[i].isNull());
        EXPECT_EQ(find(keysKept[int(i)]), before[i].data());
    }
    ASSERT_TRUE(seat2);
    EXPECT_TRUE(seat2->hasFocus());
    EXPECT_EQ(lines(), (QStringList{keys::line(QStringLiteral("a")), keys::line(QStringLiteral("b")),
                                    keys::line(QStringLiteral("c"))}));
    // The kept row shows the new values: 3 at 10 each make 30.00.
    EXPECT_EQ(find(keys::line(QStringLiteral("b")))->accessibleName(), QStringLiteral("3× Bread, Seat 2 · New, 30.00"));

    // A seat chosen by tap: the same pills change their selection.
    ASSERT_TRUE(tap(keys::seat(1)));
    settle();
    // Entry 1 of the saved widgets is the pill for seat 1, as keysKept lists it right after the
    // one for all seats.
    EXPECT_EQ(find(keys::seat(1)), before[1].data());
    EXPECT_TRUE(find<t1ui::T1PosPressable>(keys::seat(1))->isSelected());
    EXPECT_FALSE(find<t1ui::T1PosPressable>(keys::seatAll)->isSelected());
    // "b" sits at seat 2 and drops out, while the newly added "c" at seat 1 stays.
    EXPECT_EQ(lines(), (QStringList{keys::line(QStringLiteral("a")), keys::line(QStringLiteral("c"))}));
}

} // namespace
} // namespace pos::test
