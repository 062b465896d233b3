/*
 * Drives a live cashier screen by taps, mouse events and direct calls, with a restaurant
 * controller, a local store and a scripted back office behind it, and checks what the screen shows
 * against what the order became. One screen exists at a time: open() deletes the last one, builds
 * the next under the shared root and lets it settle. Orders are made through the controller and
 * held here as copies, so a test reads them again by local id after each change. Tests of the
 * branch network swap the controller: screen deleted, old controller stopped, preferences stored,
 * new one started and installed on the root, and then a new screen opened.
 */
#include "restaurant_screen_fixture.h"
#include "scripted_kitchen_hub.h"
#include "screen_walk.h"

#include "restaurant/order_type.h"
#include "restaurant_screens/cashier_keys.h"
#include "restaurant_screens/cashier_panel.h"
#include "restaurant_screens/cashier_screen.h"
#include "restaurant_screens/menu_picker.h"
#include "restaurant_screens/order_actions.h"
#include "restaurant_screens/online_tab.h"
#include "restaurant_screens/price_list_picker.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"
#include "ui/common/bottom_sheet.h"
#include "ui/printing/print_service.h"
#include "pos_controller/controller_print_host.h"
#include "fake_loop_timer.h"
#include "../restaurant/lan/raw_lan_peer.h"
#include "fake_back_office/fake_reply.h"
#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_server.h"
#include "ui/common/notice_host.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/pos/t1_order_panel.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/pos/t1_product_card.h"
#include "t1_ui/t1_keys.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "ui/top_bar/pos_top_bar.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <sqlite3.h>

namespace pos::test {
namespace {

namespace keys = cashier_keys;

// One floor with table t1 ("2", 4 seats) and a burger with a required size.
const char* kSetup = R"({
  "floors": [{"id": "f1", "name": "Hall", "tables": [{"id": "t1", "name": "2", "seats": 4}]}],
  "groups": [
    {"id": "size", "nameAr": "الحجم", "nameEn": "Size", "minSelect": 1, "maxSelect": 1, "modifiers": [
      {"id": "small", "groupId": "size", "nameAr": "صغير", "nameEn": "Small", "price": "0", "isDefault": true}]}],
  "productGroups": [{"groupId": "size", "productId": "burger", "sort": 1}]
})";

// Sets just an id, two names and a price; the other fields keep their defaults. The id and the
// price are read as Latin-1, so they must be plain ASCII, while the Arabic name comes in as a
// QString. Tests hand these products straight to addItem() or pick(), without going through the
// till's catalog.
Product product(const char* id, const QString& ar, const QString& en, const char* price)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = ar;
    p.nameEn = en;
    p.salePrice = QString::fromLatin1(price);
    return p;
}

// The screen is given a reference to the print service, and the print service one to the print
// host. Members are destroyed in reverse order of declaration, so the service goes before its
// host, and TearDown() deletes the screen before either of them.
class CashierScreenTest : public RestaurantScreenFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it makes the controller that the print host is built on two lines
        // below. English is set last, as the texts most tests compare with are the English ones.
        RestaurantScreenFixture::SetUp();
        printHost = std::make_unique<ControllerPrintHost>(*controller);
        printService = std::make_unique<PrintService>(*printHost);
        water = product("water", QStringLiteral("ماء"), QStringLiteral("Water"), "2");
        fries = product("fries", QStringLiteral("بطاطس"), QStringLiteral("Fries"), "7");
        setLanguage(QStringLiteral("en"));
    }

    void TearDown() override
    {
        // A test that already deleted the screen has set the pointer to null, and deleting null
        // does nothing. The screen has to go before the base takes down what it works on, and the
        // null keeps a second delete from reaching it.
        delete screen;
        screen = nullptr;
        RestaurantScreenFixture::TearDown();
    }

    // Without an order id the screen starts empty; without a timer it is handed null. A test that
    // wants to drive the flash itself passes a fake timer and keeps a raw pointer to it, which is
    // good while this screen lives. The screen returned is valid until the next open().
    RestaurantCashierScreen* open(std::optional<QString> orderId = std::nullopt, int width = 1280, int height = 820,
                        std::unique_ptr<LoopTimer> flashTimer = nullptr)
    {
        // The old screen goes before the new one is made: panel() searches by name from the root
        // and would otherwise meet two side panels.
        delete screen;
        root->resize(width, height);
        auto* made = new RestaurantCashierScreen(*printService, std::move(orderId), root.get(), std::move(flashTimer));
        made->setGeometry(0, 0, width, height);
        screen = made;
        made->show();
        settle();
        return made;
    }

    // The cast is not checked, so it holds just while `screen` is one that open() made, not after
    // a test has deleted it.
    RestaurantCashierScreen* cashier() { return static_cast<RestaurantCashierScreen*>(screen); }

    void openShift()
    {
        // The shift goes straight into the store, past the controller, so the controller is
        // initialised again after it and the cashier, the one the shift belongs to, signs in once
        // more. A screen already open stays open through this and has to follow.
        LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-cashier");
        shift.openedAt = QStringLiteral("2026-01-01T08:00:00.000+03:00");
        store->putShift(shift);
        await(controller->init());
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    }

    // An order on the device with one water per course given.
    RestOrder order(OrderType type, std::vector<int> courses = {1})
    {
        // newOrder() gives a copy from before the items, so the order is read again at the end.
        // The lines follow the courses as listed: {2, 1} gives a water of course 2 first and a
        // water of course 1 after it, which the held-course test relies on.
        RestOrder o = rest->newOrder(type);
        for (const int course : courses)
            rest->addItem(o.localId, water, course, std::nullopt);
        return *rest->byLocal(o.localId);
    }

    // Two products in the till's catalog: the menu's cards.
    void menu()
    {
        // The rows are put into the back office and reach the till by the catalog pull at the end;
        // without it the menu would have no such cards. Their ids, p-water and p-juice, are other
        // products than the fixture's `water` and `fries`.
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p-water"}, {"name_ar", "مياه"}, {"name_en", "Water"}, {"sale_price", "1.50"},
                                        {"type", "stocked"}, {"active", true}});
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p-juice"}, {"name_ar", "عصير"}, {"name_en", "Juice"}, {"sale_price", "7.25"},
                                        {"type", "stocked"}, {"active", true}});
        await(controller->pullCatalog());
    }

    void waitSent()
    {
        // An empty queue alone is not enough, as a send may still be running, so both are waited
        // for. A test whose back office hangs cannot use this: its create stays queued and the
        // wait would run out.
        EXPECT_TRUE(waitFor([&] { return rest->queue().empty() && !rest->flushing(); }));
        settle();
    }

    QStringList statuses(const QString& localId)
    {
        // Gives one status per line in the order's own line order, void lines included. The named
        // copy keeps the items alive while the loop runs over them.
        QStringList out;
        const RestOrder order = *rest->byLocal(localId);
        for (const RestItem& i : order.items)
            out << i.status;
        return out;
    }

    int requestsTo(const QString& suffix)
    {
        // Matches the end of the path, whichever order it is for, and counts from the first
        // request the fake recorded. A test that wants the requests of one step must have made no
        // earlier ones to the same ending.
        int n = 0;
        for (const auto& r : office.requests())
            n += r.path.endsWith(suffix) ? 1 : 0;
        return n;
    }

    // This is the side panel's order panel, not the one in the narrow layout's sheet, which is a
    // panel of its own. The lookup also finds hidden widgets, but it checks nothing on its way, so
    // a screen must be open.
    t1ui::T1OrderPanel* panel() { return root->findChild<QWidget*>(keys::sidePanel)->findChild<CashierPanel*>()->orderPanel(); }
    bool selected(const QString& key) { return find<t1ui::T1PosPressable>(key)->isSelected(); }

    std::unique_ptr<ControllerPrintHost> printHost;
    std::unique_ptr<PrintService> printService;
    Product water;
    Product fries;
};

TEST_F(CashierScreenTest, NarrowBelow900WithThePhoneBarWideWithASidePanelHeldBetween340And420)
{
    struct Case {
        int width;
        bool narrow;
    };
    // The widths sit on both sides of the boundary: 899 is the last narrow one and 900 is already
    // wide. Exactly one of the phone bar and the side panel is visible in each case.
    for (const Case c : {Case{899, true}, Case{900, false}, Case{1280, false}}) {
        SCOPED_TRACE(c.width);
        open(std::nullopt, c.width);
        EXPECT_EQ(cashier()->narrow(), c.narrow);
        EXPECT_EQ(find(keys::phoneBar)->isVisible(), c.narrow);
        EXPECT_EQ(find(keys::sidePanel)->isVisible(), !c.narrow);
    }
    // 392 is 28% of 1400. The same share would be 280 at a width of 1000 and 560 at 2000, so those
    // two are held at 340 and 420.
    EXPECT_EQ(RestaurantCashierScreen::panelWidth(1000), 340);
    EXPECT_EQ(RestaurantCashierScreen::panelWidth(1400), 392);
    EXPECT_EQ(RestaurantCashierScreen::panelWidth(2000), 420);
    // The figures above come from the static function; this checks that the panel on a real screen
    // is laid out with the same one.
    open(std::nullopt, 1400);
    EXPECT_EQ(find(keys::sidePanel)->width(), 392);
}

TEST_F(CashierScreenTest, TheNarrowSheetFollowsTheOrderOnScreen)
{
    const RestOrder o = order(OrderType::takeaway);
    open(o.localId, 600, 900);
    EXPECT_EQ(textOf(keys::phoneCount), QStringLiteral("Order · 1 item"));
    ASSERT_TRUE(tap(keys::openOrder));
    ASSERT_TRUE(waitFor([&] { return dialogNamed<BottomSheet>(keys::orderSheet) != nullptr; }));
    settle();
    auto* sheetPanel = find<CashierPanel>(keys::sheetPanel);
    ASSERT_NE(sheetPanel, nullptr);
    EXPECT_EQ(sheetPanel->orderPanel()->args().lines.size(), 1);
    // The line is added on the controller, not by a tap on the screen. The open sheet and the
    // phone bar behind it must both follow, from one line to two, without the sheet being opened
    // again.
    rest->addItem(o.localId, fries, 1, std::nullopt);
    settle();
    EXPECT_EQ(sheetPanel->orderPanel()->args().lines.size(), 2);
    EXPECT_EQ(textOf(keys::phoneCount), QStringLiteral("Order · 2 items"));
    pictureOf(dialogNamed<BottomSheet>(keys::orderSheet), QStringLiteral("cashier-sheet-en"));
}

TEST_F(CashierScreenTest, StaffWhoCannotTakeOrdersSeeOnlyTheRefusalAndSwitchCashier)
{
    // The cashier signed in by the set-up is locked out first, then the member without the right
    // to take orders signs in. The screen is opened after that, so it is built for this member
    // from the start.
    controller->lock();
    await(controller->pinLogin(member(QStringLiteral("u-cashier-nd")), QStringLiteral("4444")));
    open();
    EXPECT_TRUE(find(keys::denied)->isVisible());
    // isVisibleTo() asks whether the type bar is hidden somewhere between itself and the root,
    // whatever the state of the root window.
    EXPECT_FALSE(find(keys::typeBar)->isVisibleTo(root.get()));
    picture(QStringLiteral("cashier-denied-en"));
    ASSERT_TRUE(tap(keys::deniedSwitch));
    EXPECT_EQ(controller->phase(), PosPhase::locked);
}

TEST_F(CashierScreenTest, TheFirstProductOnAnEmptyTakeawayScreenCreatesATakeawayOrder)
{
    open();
    EXPECT_EQ(panel()->title(), QStringLiteral("New order"));
    EXPECT_TRUE(selected(keys::type(QStringLiteral("takeaway"))));
    // pick() is a task, and it is awaited so that the order exists on the next line. Opening the
    // screen makes no order by itself; the first product does, with the type selected in the bar
    // and no table.
    await(cashier()->pick(water));
    ASSERT_TRUE(cashier()->orderId());
    const std::optional<RestOrder> made = rest->byLocal(*cashier()->orderId());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type, OrderType::takeaway);
    EXPECT_FALSE(made->tableId);
}

TEST_F(CashierScreenTest, DineInWithoutATableOpensTheTablesAndKeepsDineInForTheNextOrder)
{
    open();
    ASSERT_TRUE(tap(keys::type(QStringLiteral("dine_in"))));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("push /tables")});
    settle();
    EXPECT_TRUE(selected(keys::type(QStringLiteral("dine_in"))));
    // The tap leaves just the chosen type behind, not an order. The order comes with the next
    // product, so the type has to be remembered by the screen while the tables are visited.
    EXPECT_FALSE(cashier()->orderId());
    await(cashier()->pick(water));
    ASSERT_TRUE(cashier()->orderId());
    const RestOrder made = *rest->byLocal(*cashier()->orderId());
    EXPECT_EQ(made.type, OrderType::dineIn);
    EXPECT_FALSE(made.tableId);
}

TEST_F(CashierScreenTest, AnotherTypeChangesAnUnsentOrderButNoTabTakesATapOnceTheOrderIsOnTheServer)
{
    const RestOrder o = order(OrderType::takeaway);
    open(o.localId);
    ASSERT_TRUE(tap(keys::type(QStringLiteral("delivery"))));
    settle();
    // The type changes on the same order: the local id stays, so the items on it stay with it.
    EXPECT_EQ(rest->byLocal(o.localId)->type, OrderType::delivery);
    EXPECT_TRUE(selected(keys::type(QStringLiteral("delivery"))));

    // Hold sends the order without firing it. The id it has afterwards shows that the back office
    // knows the order, and that is the point from which the four type tabs stop taking taps.
    ASSERT_TRUE(tap(keys::hold));
    waitSent();
    ASSERT_TRUE(rest->byLocal(o.localId)->id);
    for (const char* wire : {"dine_in", "takeaway", "delivery", "drive_thru"})
        EXPECT_FALSE(enabled(keys::type(QString::fromLatin1(wire)))) << wire;
}

// Fired takeaway and delivery orders leave the screen for the next
// customer; a dine-in order stays, and a held one always does.
TEST_F(CashierScreenTest, SendingClearsTheScreenOnlyForAFiredOrderThatIsNotDineIn)
{
    struct Case {
        const char* name;
        OrderType type;
        const QString& key;
        bool cleared;
        const char* status;
    };
    const Case cases[] = {
        {"takeaway fired", OrderType::takeaway, keys::fire, true, "fired"},
        {"dine-in fired", OrderType::dineIn, keys::fire, false, "fired"},
        {"takeaway held", OrderType::takeaway, keys::hold, false, "held"},
        {"dine-in held", OrderType::dineIn, keys::hold, false, "held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has an order and a screen of its own, so a screen cleared by one case does not
        // carry over to the next.
        const RestOrder o = order(c.type);
        open(o.localId);
        EXPECT_EQ(textOf(keys::fire), QStringLiteral("Send to kitchen"));
        ASSERT_TRUE(tap(c.key));
        waitSent();
        EXPECT_EQ(statuses(o.localId), QStringList{QString::fromLatin1(c.status)});
        // A cleared screen has no order id, while the order itself is still in the controller: its
        // status was read by local id just above.
        EXPECT_EQ(cashier()->orderId().has_value(), !c.cleared);
    }
}

// The kitchen has the order the moment it is fired (over the branch
// network); a back office that takes the request and does not answer must not
// keep the sent order on screen, where the next guest's items would join it.
TEST_F(CashierScreenTest, AFiredTakeawayClearsTheScreenWhileTheBackOfficeHasNotAnswered)
{
    const RestOrder o = order(OrderType::takeaway);
    open(o.localId);
    office.script(QStringLiteral("/v1/orders"), FakeReply::hanging());
    // The back office stays silent until the test lets the network give up,
    // however slowly the machine runs the steps between.
    client.setTimeout(std::chrono::minutes(10));
    ASSERT_TRUE(tap(keys::fire));
    // The request must have reached the back office first; otherwise the screen could have cleared
    // before anything was sent, and the test would say nothing about a reply that is still
    // awaited.
    ASSERT_TRUE(waitFor([&] { return office.requestsTo(QStringLiteral("/v1/orders")).size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return !cashier()->orderId().has_value(); }));
    // The flush still running shows that the screen cleared during the request and not after it.
    // The line reads fired all the same, because that status is set on the device before any
    // answer.
    EXPECT_TRUE(rest->flushing());
    EXPECT_EQ(statuses(o.localId), QStringList{QStringLiteral("fired")});
    // It has no number yet: the notice names none rather than "#".
    EXPECT_EQ(noticeText(), QStringLiteral("Sent to the kitchen"));
    // The create stays queued for the next push.
    office.dropHanging();
    // Dropping the connection ends the flush without an answer, so the create must still be in the
    // queue afterwards.
    ASSERT_TRUE(waitFor([&] { return !rest->flushing(); }));
    EXPECT_FALSE(rest->queue().empty());
}

// A fire the kitchen hub refuses is never announced as sent: the cashier is
// told the hub did not take it and that its items go to the kitchen through
// the back office (the send queued them there), with the order named, and a
// takeaway stays on screen. On the hub device itself (its kitchen
// full) and on a till whose hub refuses it over the branch network alike.
TEST_F(CashierScreenTest, AFireTheKitchenRefusedIsNotAnnouncedAsSentAndStaysOnScreen)
{
    // A hub that takes nobody's fire.
    LanServer::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    // Port 0 lets the system choose a free port. The tills below are told which one through
    // serverPort(), so the server has to be started before they are.
    options.port = 0;
    options.code = QStringLiteral("123456");
    LanServer refusing(
        [](const Json&) -> std::optional<QString> {
            return lanFrameText(lanWelcomeFrame(QStringLiteral("hub"), QStringLiteral("Hub"), {}, LanBoard{}));
        },
        [](const Json&, const Json& frame, const LanServer::Reply& reply) {
            // Just fires are answered; other frames are passed over without a reply. The
            // acknowledgement repeats the fire's and the order's ids from the frame and carries
            // the hub-full text as its last field, which makes it a refusal.
            if (lanFrameType(frame) != QLatin1String("fire"))
                return;
            const LanFire fire = readLanFire(frame, QDateTime::currentDateTimeUtc());
            reply(lanAckFrame(LanAck{fire.fireId, fire.orderLocalId, QStringLiteral("9"), QString::fromLatin1(kLanHubFull)}));
        },
        options);
    await(refusing.start());
    // The table matters to the last case: t1 is named "2" here, and that is where "table 2" in the
    // expected notice comes from. The till gets this set-up through refreshSetup() in each case.
    office.state().restaurant.setup = Json::parse(
        R"({"stations":[{"id":"s1","nameAr":"شواية","sort":1}],
            "floors":[{"id":"f1","name":"Hall","tables":[{"id":"t1","name":"2","seats":4}]}]})");
    // The back office keeps quiet: the order gets no number of its own.
    office.script(QStringLiteral("/v1/orders"), FakeReply::hanging());
    client.setTimeout(std::chrono::minutes(10));

    struct Case {
        const char* name;
        bool hubDevice;
        OrderType type;
        const char* named; // how the refusal names the order
    };
    const Case cases[] = {
        {"the hub device, its kitchen full", true, OrderType::takeaway, "Takeaway"},
        {"a till whose hub refuses", false, OrderType::takeaway, "Takeaway"},
        {"a till whose hub refuses, a table's order", false, OrderType::dineIn, "table 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen works on the controller, so it goes before the controller is stopped and
        // replaced. On the first pass this takes down the controller the fixture made.
        delete screen;
        screen = nullptr;
        if (rest)
            await(rest->stop());
        // The role, the host and the code are stored before the new controller is made, so that it
        // starts as a hub or as a till of one according to the case.
        store->setKv(QStringLiteral("rest.prefs"),
                     c.hubDevice ? QStringLiteral(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})")
                                 : QStringLiteral(R"({"cashierMode":"on","lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
        if (c.hubDevice) {
            // The hub's kitchen is full of open tickets (no one device of the
            // branch can fill it alone: the hub device's own fired most).
            store->setKv(QStringLiteral("rest.hub"), QString::fromUtf8(fullKitchen().storedText()));
        }
        rest = std::make_unique<RestaurantController>(*controller);
        // On the hub device 0 asks for any free port for its own server; on a till it is the port
        // of the refusing server to connect to. It must be set before start().
        rest->lanPort = c.hubDevice ? 0 : refusing.serverPort();
        await(rest->start());
        await(rest->refreshSetup());
        // The root still refers to the controller just replaced, so the new one is installed
        // before a screen is opened. The kitchen already on the root is kept as it is.
        RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
        if (c.hubDevice) {
            // Checks the ground before the tap: the hub must be listening with a full kitchen, and
            // a till must be connected. Otherwise the fire would be told as something else than
            // refused.
            ASSERT_NE(rest->hubPort(), 0);
            ASSERT_TRUE(rest->kitchenState()->full());
        } else {
            ASSERT_TRUE(waitFor([&] { return rest->lanStatus() == LanStatus::connected; }));
        }
        const RestOrder o = rest->newOrder(
            c.type, c.type == OrderType::dineIn ? std::optional<QString>(QStringLiteral("t1")) : std::nullopt);
        rest->addItem(o.localId, water, 1, std::nullopt);
        open(o.localId);
        NoticeHost* notices = NoticeHost::maybeOf(root.get());
        ASSERT_NE(notices, nullptr);
        // A notice left by the case before would be taken for this one's.
        notices->hide();
        QStringList seen;
        // Adds the text now showing when it differs from the last one kept. It runs right after
        // the tap and again at each poll of the wait, so a text that is soon replaced by another
        // can still be seen and checked.
        const auto look = [&] {
            if (const QString text = notices->currentText(); !text.isEmpty() && (seen.isEmpty() || seen.last() != text))
                seen.append(text);
        };
        ASSERT_TRUE(tap(keys::fire));
        look();
        // The refusal and its notice do not have to come at the same moment, so both are waited
        // for before the texts are judged.
        ASSERT_TRUE(waitFor([&] {
            look();
            return !rest->fireRefusals().empty() && !seen.isEmpty();
        }));
        settle();
        look();
        EXPECT_EQ(seen.filter(QStringLiteral("sent to the kitchen")), QStringList{}) << seen.join(u'|').toStdString();
        EXPECT_EQ(seen.last(), QStringLiteral("The kitchen hub is full and did not take the items of order ")
                                   + QString::fromUtf8(c.named)
                                   + QStringLiteral(" — they go to the kitchen through the back office. Bump "
                                                    "finished tickets to make room."));
        // Takeaway orders leave the screen when a fire is taken, so an order still here shows that
        // the refusal was not handled as a send.
        EXPECT_EQ(cashier()->orderId(), std::optional<QString>(o.localId));
        // The banner names it too.
        EXPECT_TRUE(textOf(rest_keys::fireRefused(o.localId) + QStringLiteral("-text"))
                        .contains(QString::fromUtf8(c.named)));
        // The full kitchen is cleared from the store, so that the tills of the later cases do not
        // start with it.
        store->setKv(QStringLiteral("rest.hub"), std::nullopt);
    }
    // Taken down from the outside in: the screen, then the controller it uses, then the requests
    // left hanging, and last the server the till was connected to.
    delete screen;
    screen = nullptr;
    await(rest->stop());
    office.dropHanging();
    await(refusing.stop());
}

// A fire the full hub refused goes to the kitchen through the back office,
// and the screen says so throughout: the line reads "In the kitchen", Send is
// not offered again, and the notice and the banner name the order alike,
// also once the back office has given it its number.
TEST_F(CashierScreenTest, ARefusedFireIsToldAsGoingThroughTheBackOfficeWithOneNameForTheOrder)
{
    setup(R"({"stations":[{"id":"s1","nameAr":"شواية","sort":1}]})");
    // The back office gives the order its number when it learns of it.
    office.state().restaurant.numberOnCreate = true;
    // The fixture's controller is stopped before the preferences and the full kitchen are stored,
    // and the new one is made after them. It therefore starts as a hub that already has no room,
    // which the check below confirms before the screen is opened.
    await(rest->stop());
    store->setKv(QStringLiteral("rest.prefs"), QStringLiteral(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})"));
    store->setKv(QStringLiteral("rest.hub"), QString::fromUtf8(fullKitchen().storedText()));
    rest = std::make_unique<RestaurantController>(*controller);
    rest->lanPort = 0;
    await(rest->start());
    ASSERT_TRUE(rest->kitchenState() && rest->kitchenState()->full());
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    const RestOrder o = order(OrderType::takeaway);
    open(o.localId);
    NoticeHost* notices = NoticeHost::maybeOf(root.get());
    ASSERT_NE(notices, nullptr);
    notices->hide();
    ASSERT_TRUE(tap(keys::fire));
    ASSERT_TRUE(waitFor([&] { return !notices->currentText().isEmpty(); }));
    // The notice is kept as it read when it first appeared. The order has its number after the
    // wait that follows, and the banner must still say exactly this text, so the number must not
    // change how the order is named there.
    const QString told = notices->currentText();
    waitSent();
    ASSERT_TRUE(rest->byLocal(o.localId)->number.has_value());
    EXPECT_TRUE(told.contains(QStringLiteral("through the back office"))) << told.toStdString();
    EXPECT_EQ(textOf(rest_keys::fireRefused(o.localId) + QStringLiteral("-text")), told);
    EXPECT_EQ(orderKitchenLabel(screen, *rest->byLocal(o.localId)), QStringLiteral("In the kitchen"));
    // The line counts as fired although the hub refused it, since the back office passes it on.
    // That is what keeps Send from being offered for it again.
    EXPECT_EQ(statuses(o.localId), QStringList{QStringLiteral("fired")});
    delete screen;
    screen = nullptr;
    await(rest->stop());
}

// What the cashier is told of a send is what the kitchen hub answered: a
// fire it took is sent, even while the refusal of an earlier press of the
// same order is still on the banner; one it keeps silent about is told as
// not confirmed once the bounded wait is over, and the order is free again
// (Pay works on it) while the fire stays queued for the hub.
TEST_F(CashierScreenTest, TheCashierIsToldWhatTheKitchenHubAnswered)
{
    using Answer = ScriptedKitchenHub::Answer;
    ScriptedKitchenHub hub;
    await(hub.start());
    setup(R"({"stations":[{"id":"s1","nameAr":"شواية","sort":1}],
              "floors":[{"id":"f1","name":"Hall","tables":[{"id":"t1","name":"2","seats":4}]}]})");
    await(rest->stop());
    store->setKv(QStringLiteral("rest.prefs"),
                 QStringLiteral(R"({"cashierMode":"on","lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    rest = std::make_unique<RestaurantController>(*controller);
    // The scripted hub is running by now and its port is known. The port has to be set before the
    // controller starts and connects.
    rest->lanPort = hub.port();
    std::vector<FakeLoopTimer*> answerTimers;
    // The controller asks this for a timer when it starts waiting for the hub's answer. It owns
    // the timer it gets; the list keeps raw pointers, so a test may use one just while its wait is
    // still on. The list is a local taken by reference, hence the guard below that removes this
    // maker.
    rest->fireAnswerTimers = [&answerTimers] {
        auto timer = std::make_unique<FakeLoopTimer>();
        answerTimers.push_back(timer.get());
        return timer;
    };
    // A check that fails early leaves no timer maker over this test's list.
    const auto forgetTimers = qScopeGuard([this] {
        if (rest)
            rest->fireAnswerTimers = {};
    });
    await(rest->start());
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    ASSERT_TRUE(waitFor([&] { return rest->lanStatus() == LanStatus::connected; }));
    NoticeHost* notices = NoticeHost::maybeOf(root.get());
    ASSERT_NE(notices, nullptr);

    const RestOrder o = rest->newOrder(OrderType::dineIn, QStringLiteral("t1"));
    rest->addItem(o.localId, water, 1, std::nullopt);
    open(o.localId);
    // A press waits for the step before it to end (its back-office part too).
    const auto free = [&] { return waitFor([&] { return !OrderStepHold::held(screen, o.localId); }); };
    // The order of steps matters: the order must be free or the tap would not count, the hub's
    // answer is set before the fire can reach it, and the old notice is hidden so that the next
    // text belongs to this press. The checks are EXPECT ones because an ASSERT cannot leave a
    // function that returns a value.
    const auto press = [&](Answer a) {
        EXPECT_TRUE(free());
        hub.answer = a;
        notices->hide();
        EXPECT_TRUE(tap(keys::fire));
        EXPECT_TRUE(waitFor([&] { return !notices->currentText().isEmpty(); }));
        settle();
        return notices->currentText();
    };

    // Refused: told so, and the banner keeps it.
    EXPECT_TRUE(press(Answer::refuse).startsWith(QStringLiteral("The kitchen hub is full and did not take the items of order")));
    ASSERT_EQ(rest->fireRefusals().size(), 1u);

    // The next press is taken: told as sent, the earlier refusal notwithstanding.
    rest->addItem(o.localId, fries, 1, std::nullopt);
    // The added item gives the button something new to send; the settle lets the panel show it
    // before the press.
    settle();
    const QString taken = press(Answer::take);
    EXPECT_TRUE(taken.startsWith(QStringLiteral("Order #")) && taken.endsWith(QStringLiteral(" sent to the kitchen")))
        << taken.toStdString();
    // A fire that is taken does not remove the earlier refusal: still one. So the notice of a
    // press cannot be worked out from whether a refusal exists, but from the answer to that very
    // fire.
    EXPECT_EQ(rest->fireRefusals().size(), 1u);

    // A hub that takes the fire and never answers: told as not confirmed
    // once the wait is over; the fire stays queued, the order is free.
    rest->addItem(o.localId, water, 2, std::nullopt);
    settle();
    ASSERT_TRUE(free());
    hub.answer = Answer::silent;
    notices->hide();
    // The presses before may have made timers too, so the count is compared with the one from just
    // before the tap. One more means that the wait for this fire has begun.
    const std::size_t timersBefore = answerTimers.size();
    ASSERT_TRUE(tap(keys::fire));
    ASSERT_TRUE(waitFor([&] { return answerTimers.size() > timersBefore; }));
    settle();
    // While the wait lasts nothing is announced and the order stays held, so a further press or a
    // payment cannot start on it.
    EXPECT_EQ(notices->currentText(), QString());
    EXPECT_TRUE(OrderStepHold::held(screen, o.localId));
    EXPECT_EQ(answerTimers.back()->intervalMs(), RestaurantController::kFireAnswerMs);
    // Ends the wait at once; the real interval, checked just above, never has to pass.
    answerTimers.back()->fire();
    ASSERT_TRUE(waitFor([&] { return !notices->currentText().isEmpty(); }));
    EXPECT_TRUE(notices->currentText().startsWith(QStringLiteral("The kitchen has not confirmed order #")));
    EXPECT_TRUE(notices->currentText().endsWith(
        QStringLiteral(" yet — it stays queued and goes as soon as the kitchen hub takes it.")));
    ASSERT_TRUE(waitFor([&] { return !OrderStepHold::held(screen, o.localId); }));
    // Giving up the wait does not give up the fire: it is still queued for the hub, and the order
    // stays on screen, now free for its next step.
    EXPECT_TRUE(rest->fireWaiting(o.localId));
    EXPECT_EQ(cashier()->orderId(), std::optional<QString>(o.localId));

    delete screen;
    screen = nullptr;
    await(rest->stop());
    await(hub.stop());
}

// On the hub device itself, a fire its store could not keep waits in the
// hub's outbox: the cashier is told the kitchen has not got it yet, not that
// it was sent.
TEST_F(CashierScreenTest, OnTheHubDeviceAFireItsStoreCouldNotKeepIsNotToldAsSent)
{
    setup(R"({"stations":[{"id":"s1","nameAr":"شواية","sort":1}]})");
    await(rest->stop());
    store->setKv(QStringLiteral("rest.prefs"), QStringLiteral(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})"));
    // The hub starts while its store still works; the writes are broken afterwards. So it is the
    // keeping of the fire that fails here, not the start of the hub.
    rest = std::make_unique<RestaurantController>(*controller);
    rest->lanPort = 0;
    await(rest->start());
    ASSERT_TRUE(rest->kitchenState());
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    // Every write of the hub's state fails from now on (a full disk, say).
    const auto breakHubStore = [&](bool broken) {
        // Opens a second connection to the till's own database file. Triggers belong to the
        // database and not to a connection, so those made here also stop the controller's writes.
        // Insert and update each need one, and the key pattern limits them to the hub's records:
        // the order itself can still be stored.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("tavlo_one_pos.db")).toUtf8().constData(), &db), SQLITE_OK);
        const std::string sql =
            broken ? "create trigger full_i before insert on kv when new.key like 'rest.hub%' begin select raise(abort, 'disk full'); end;"
                     "create trigger full_u before update on kv when new.key like 'rest.hub%' begin select raise(abort, 'disk full'); end;"
                   : "drop trigger full_i; drop trigger full_u;";
        // SQLite allocates the message on failure, and it is the caller's to free with
        // sqlite3_free(), which takes null as well when all went well.
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    };
    breakHubStore(true);
    const RestOrder o = order(OrderType::takeaway);
    open(o.localId);
    NoticeHost* notices = NoticeHost::maybeOf(root.get());
    ASSERT_NE(notices, nullptr);
    notices->hide();
    ASSERT_TRUE(tap(keys::fire));
    ASSERT_TRUE(waitFor([&] { return !notices->currentText().isEmpty(); }));
    settle();
    EXPECT_TRUE(notices->currentText().startsWith(QStringLiteral("The kitchen has not confirmed order ")))
        << notices->currentText().toStdString();
    EXPECT_TRUE(rest->fireWaiting(o.localId));
    EXPECT_EQ(cashier()->orderId(), std::optional<QString>(o.localId));
    // The triggers go before the controller is stopped, so that a write of the hub's state made on
    // the way down is not refused.
    breakHubStore(false);
    delete screen;
    screen = nullptr;
    await(rest->stop());
}

// A held starter and a new main: the first press sends the main; a second
// press before the panel changed must not fire course 1 once more.
TEST_F(CashierScreenTest, ADoubleTapOnSendSendsOnceAndNeverFiresCourseOneAgain)
{
    const RestOrder o = order(OrderType::dineIn);
    // Sent without firing, the water of course 1 becomes held. The fries added next are new and of
    // course 2, so the button sends the fries at first; with nothing new left it would turn to
    // firing the held course, which is what a second press must not reach.
    await(rest->send(o.localId, std::nullopt, false));
    waitSent();
    rest->addItem(o.localId, fries, 2, std::nullopt);
    open(o.localId);
    EXPECT_EQ(statuses(o.localId), (QStringList{QStringLiteral("held"), QStringLiteral("new")}));
    ASSERT_TRUE(tap(keys::fire));
    // The second press comes before the panel could change.
    auto* fire = find<QAbstractButton>(keys::fire);
    QTest::mouseClick(fire, Qt::LeftButton, {}, fire->rect().center());
    // Once everything is sent, one request to /fire is expected: a second one would be the held
    // water going out with the second press.
    waitSent();
    // One fire for the main, none for course 1, nothing refused.
    EXPECT_EQ(requestsTo(QStringLiteral("/fire")), 1);
    EXPECT_TRUE(rest->failedOps().empty());
    EXPECT_EQ(statuses(o.localId).last(), QStringLiteral("fired"));
}

TEST_F(CashierScreenTest, WithOnlyHeldItemsTheButtonFiresTheCourseOfTheFirstHeldItem)
{
    // The first line is of course 2 and the second of course 1, both held after the send. The
    // button takes the course of the first held line, not the lowest number, so the line of course
    // 2 ends as fired and the one of course 1 stays held.
    const RestOrder o = order(OrderType::dineIn, {2, 1});
    await(rest->send(o.localId, std::nullopt, false));
    waitSent();
    open(o.localId);
    EXPECT_EQ(textOf(keys::fire), QStringLiteral("Fire the held course"));
    // Hold is for items that are still new; with everything already held there is nothing for it
    // to do.
    EXPECT_FALSE(enabled(keys::hold));
    ASSERT_TRUE(tap(keys::fire));
    waitSent();
    EXPECT_EQ(statuses(o.localId), (QStringList{QStringLiteral("fired"), QStringLiteral("held")}));
}

TEST_F(CashierScreenTest, AnOrderThatNeverLeftTheDeviceIsDiscardedWithoutAReason)
{
    const RestOrder o = order(OrderType::takeaway, {1, 1});
    open(o.localId);
    ASSERT_TRUE(tap(keys::cancel));
    settle();
    EXPECT_EQ(dialogNamed(rest_keys::reasonDialog), nullptr);
    // The order is gone from the controller altogether. A sent order that is cancelled, as in the
    // next test, stays there and is just no longer active.
    EXPECT_FALSE(rest->byLocal(o.localId));
    EXPECT_FALSE(cashier()->orderId());
    // With no order on screen there is nothing to cancel and nothing to start over from, so both
    // buttons are off.
    EXPECT_FALSE(enabled(keys::cancel));
    EXPECT_FALSE(enabled(keys::newOrder));
}

TEST_F(CashierScreenTest, CancellingASentOrderAsksForAReasonAndBackKeepsIt)
{
    const RestOrder o = order(OrderType::dineIn);
    open(o.localId);
    ASSERT_TRUE(tap(keys::hold));
    waitSent();
    // The expected title uses the number as the back office gave it; if there were none, the title
    // would end right after "#".
    const QString number = rest->byLocal(o.localId)->number.value_or(QString());
    ASSERT_TRUE(tap(keys::cancel));
    ASSERT_TRUE(waitFor([&] { return dialogNamed<t1ui::T1Dialog>(rest_keys::reasonDialog) != nullptr; }));
    auto* dialog = dialogNamed<t1ui::T1Dialog>(rest_keys::reasonDialog);
    EXPECT_EQ(dialog->title(), QStringLiteral("Cancel order #") + number);
    // The reason dialog reads in English and names every control.
    EXPECT_EQ(accessibilityFaults(dialog).join(u'\n').toStdString(), "");
    EXPECT_EQ(arabicTexts(dialog).join(u'\n').toStdString(), "");
    // Two letters between blanks are not enough of a reason, so the OK button stays off. "guest
    // left" further down is accepted.
    enter(rest_keys::reasonField, QStringLiteral(" ab "));
    EXPECT_FALSE(enabled(rest_keys::reasonOk));
    ASSERT_TRUE(tap(rest_keys::reasonBack));
    settle();
    EXPECT_TRUE(rest->byLocal(o.localId)->isActive());
    EXPECT_EQ(cashier()->orderId(), o.localId);

    ASSERT_TRUE(tap(keys::cancel));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::reasonDialog) != nullptr; }));
    enter(rest_keys::reasonField, QStringLiteral("guest left"));
    ASSERT_TRUE(tap(rest_keys::reasonOk));
    ASSERT_TRUE(waitFor([&] { return !cashier()->orderId(); }));
    // Read after the screen has let the order go: it still exists under its local id, but as an
    // order that is no longer active.
    EXPECT_FALSE(rest->byLocal(o.localId)->isActive());
}

TEST_F(CashierScreenTest, PayWaitsForAnOpenShift)
{
    const RestOrder o = order(OrderType::takeaway);
    open(o.localId);
    EXPECT_FALSE(panel()->payButton()->isEnabled());
    EXPECT_TRUE(find(keys::shiftNote)->isVisible());
    EXPECT_EQ(textOf(keys::shiftNote), QStringLiteral("Open the shift to take payments."));

    // The shift is opened while the screen is up. The Pay button and the note must follow the
    // controller without the screen being opened again.
    openShift();
    settle();
    EXPECT_TRUE(panel()->payButton()->isEnabled());
    EXPECT_FALSE(find(keys::shiftNote)->isVisible());
}

// One bill, one VAT figure: the panel shows the VAT the payment, the receipt
// and the invoice carry (the lines' net amounts rounded each, then taxed),
// here 4.79 where the total alone would give 4.78.
TEST_F(CashierScreenTest, ThePanelShowsTheVatTheSaleWillCarry)
{
    setup(kSetup);
    RestOrder o = rest->newOrder(OrderType::takeaway);
    const Product dishes[] = {water, fries, product("tea", QStringLiteral("شاي"), QStringLiteral("Tea"), "3")};
    // With 15% included, 10.05 is 8.74 net and 16.58 is 14.42 net. The nets add up to 8.74 + 8.74
    // + 14.42 = 31.90, and 15% of that is 4.785, rounded to 4.79. Taken from the total alone,
    // 36.68 × 15 / 115 is 4.784, which rounds to 4.78. The prices are chosen so that the two ways
    // differ.
    const char* prices[] = {"10.05", "10.05", "16.58"};
    for (int n = 0; n < 3; ++n) {
        const char* price = prices[n];
        RestItem i = rest->addItem(o.localId, dishes[n], 1, std::nullopt);
        // The order is read again after each addItem(), so that putting it back keeps the lines
        // already there. The new line is found by its key and given the price of this test in both
        // its unit price and its total, which are equal at a quantity of one.
        o = *rest->byLocal(o.localId);
        for (RestItem& mine : o.items) {
            if (mine.key == i.key) {
                mine.unitPrice = Dec::parse(price);
                mine.lineTotal = Dec::parse(price);
            }
        }
        rest->put(o);
    }
    open(o.localId);
    EXPECT_EQ(panel()->args().totals.total, QStringLiteral("36.68"));
    EXPECT_EQ(panel()->args().totals.vat, rest->billVat(*rest->byLocal(o.localId)));
    EXPECT_EQ(panel()->args().totals.vat, QStringLiteral("4.79"));
}

TEST_F(CashierScreenTest, LinesShowTheirDetailsAndVoidLinesStayWithoutCountingOrActions)
{
    setup(kSetup);
    RestOrder o = rest->newOrder(OrderType::dineIn);
    // The 2 is the course and the 3 the seat, which come back as "Seat 3" and "Course 2" on the
    // line. The fries have no seat and are made void next, by a change to a copy of the order that
    // is then put back.
    const RestItem kept = rest->addItem(o.localId, water, 2, 3);
    const RestItem gone = rest->addItem(o.localId, fries, 1, std::nullopt);
    o = *rest->byLocal(o.localId);
    for (RestItem& i : o.items) {
        if (i.key == gone.key)
            i = i.copyWith({.status = QStringLiteral("void")});
    }
    rest->put(o);
    open(o.localId);

    auto* keptLine = find<t1ui::T1OrderLine>(keys::line(kept.key));
    auto* voidLine = find<t1ui::T1OrderLine>(keys::line(gone.key));
    ASSERT_NE(keptLine, nullptr);
    ASSERT_NE(voidLine, nullptr);
    EXPECT_EQ(keptLine->args().details, (QStringList{QStringLiteral("Seat 3"), QStringLiteral("Course 2")}));
    EXPECT_TRUE(static_cast<bool>(keptLine->args().onIncrease));
    EXPECT_EQ(voidLine->args().details, QStringList{QStringLiteral("Void")});
    // A callback that is not set is how a line offers no such action, so none of the three may be
    // set on a void line.
    EXPECT_FALSE(voidLine->args().onIncrease || voidLine->args().onDecrease || voidLine->args().onRemove);
    // Just the water counts: one item, 2.00 in total, and a VAT of 2.00 × 15 / 115 = 0.26. The
    // void fries at 7 are in none of these figures.
    EXPECT_EQ(panel()->args().totals.itemCount, 1);
    EXPECT_EQ(panel()->args().totals.total, QStringLiteral("2.00"));
    EXPECT_EQ(panel()->args().totals.vat, QStringLiteral("0.26"));
    EXPECT_EQ(textOf(keys::phoneCount), QStringLiteral("Order · 1 item"));

    QTest::mouseClick(keptLine->plusKey(), Qt::LeftButton, {}, keptLine->plusKey()->rect().center());
    settle();
    EXPECT_EQ(rest->byLocal(o.localId)->items.front().qty, Dec::parse("2"));
    picture(QStringLiteral("cashier-lines-en"));
    setLanguage(QStringLiteral("ar"));
    settle();
    picture(QStringLiteral("cashier-lines-ar"));
}

TEST_F(CashierScreenTest, ATableUnknownToTheSetupShowsNoTablePartAndAKnownOneDoes)
{
    setup(kSetup);
    for (const char* table : {"t-gone", "t1"}) {
        SCOPED_TRACE(table);
        const RestOrder o = rest->newOrder(OrderType::dineIn, QString::fromLatin1(table), 2);
        open(o.localId);
        // t-gone is in no floor of the set-up, while t1 is there under the name "2". The order is
        // made with either id; what differs is whether the panel and the top bar can name a table.
        const bool known = QLatin1String(table) == QLatin1String("t1");
        EXPECT_EQ(panel()->args().tableLabel.has_value(), known);
        EXPECT_EQ(panel()->args().subtitle.contains(QStringLiteral("Table")), known);
        QStringList titles;
        for (auto* t : root->findChild<PosTopBar*>()->findChildren<t1ui::T1Text*>())
            titles << t->text();
        // The dash stands where the number would be, as this order has not been sent. The whole
        // title is compared, so a table's name showing up elsewhere in the bar does not count.
        EXPECT_EQ(titles.contains(QStringLiteral("Order #— · Table 2")), known) << titles.join(u'|').toStdString();
    }
}

const char* kLists = R"({
  "device": {"requirePriceList": true},
  "priceLists": [{"id": "A", "name": "Hall", "items": []}]
})";

TEST_F(CashierScreenTest, ARequiredPriceListIsChosenBeforeTheFirstItemAndDismissingAddsNothing)
{
    setup(kLists);
    open();
    EXPECT_EQ(find<PriceListChip>(rest_keys::priceListChip)->text(), QStringLiteral("Choose a price list"));
    // The task is kept and not awaited: it stops at the sheet and goes on once that is answered,
    // so awaiting it here would wait for a choice nobody makes. The test acts on the sheet first
    // and then awaits the rest.
    auto task = cashier()->pick(water);
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::priceListSheet) != nullptr; }));
    dialogNamed(rest_keys::priceListSheet)->reject();
    await(std::move(task));
    EXPECT_FALSE(cashier()->orderId());
    EXPECT_TRUE(rest->orderIds().isEmpty());

    // The dismissal is not remembered: the next product asks for the list again, and this time the
    // choice lets the same pick go through to an order.
    auto again = cashier()->pick(water);
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::priceListSheet) != nullptr; }));
    settle();
    ASSERT_TRUE(tap(rest_keys::priceList(QStringLiteral("A"))));
    await(std::move(again));
    ASSERT_TRUE(cashier()->orderId());
    EXPECT_EQ(rest->byLocal(*cashier()->orderId())->priceListId, QStringLiteral("A"));
    settle();
    EXPECT_EQ(find<PriceListChip>(rest_keys::priceListChip)->text(), QStringLiteral("Hall"));
}

TEST_F(CashierScreenTest, ThePriceListChipLocksOnceTheOrderIsSentOrItsCreateIsQueued)
{
    setup(R"({"priceLists": [{"id": "A", "name": "Hall", "items": []}]})");
    const RestOrder o = order(OrderType::takeaway);
    open(o.localId);
    EXPECT_TRUE(find<PriceListChip>(rest_keys::priceListChip)->hasTap());
    EXPECT_EQ(find<PriceListChip>(rest_keys::priceListChip)->text(), QStringLiteral("Menu prices"));

    // A create still queued locks the list as a sent order does.
    rest->op(QStringLiteral("create"), o.localId, Json{{"keys", Json::array()}, {"fire", false}});
    // op() is called straight on the controller, so the screen is told by hand to look again. The
    // order has no id from the back office at this point; the queued create alone has to lock the
    // list.
    rest->notify();
    settle();
    EXPECT_FALSE(find<PriceListChip>(rest_keys::priceListChip)->hasTap());

    const RestOrder sent = order(OrderType::takeaway);
    open(sent.localId);
    ASSERT_TRUE(tap(keys::hold));
    waitSent();
    ASSERT_TRUE(rest->byLocal(sent.localId)->id);
    EXPECT_FALSE(find<PriceListChip>(rest_keys::priceListChip)->hasTap());
}

TEST_F(CashierScreenTest, ANewDeliveryAppOrderFlashesTheOnlineTabUntilTheQueueIsOpened)
{
    // The permission is added at the back office and the cashier signs in again, so that the new
    // session carries it. Without orders.view there would be no online tab to look at.
    for (FakeStaff& s : office.state().staff) {
        if (s.userId == u"u-cashier")
            s.permissions.append(QStringLiteral("orders.view"));
    }
    controller->lock();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    rest->setCashierMode(QStringLiteral("on"));
    office.state().restaurant.pending = Json::parse(R"([{"id": "ag-1", "provider": "hungerstation", "number": "77"}])");
    // The clock is set back to a whole multiple of 1600 ms, for example from 5000 to 4800, so that
    // the flash starts at a known phase: on when the screen opens, off one interval later.
    clock.setWallMs(clock.wallMs() / 1600 * 1600);
    auto timer = std::make_unique<FakeLoopTimer>();
    // The timer is moved into the screen on the next line; this pointer stays valid while that
    // screen lives.
    FakeLoopTimer* ticks = timer.get();
    open(std::nullopt, 1280, 820, std::move(timer));
    // The first frame asks for the waiting orders quietly.
    ASSERT_TRUE(waitFor([&] { return rest->pending().size() == 1; }));
    settle();
    EXPECT_EQ(textOf(keys::onlineCount), QStringLiteral("Online · 1"));
    EXPECT_EQ(find(keys::online)->accessibleName(), QStringLiteral("Online orders waiting: 1"));
    EXPECT_TRUE(find<OnlineTab>(keys::online)->flashOn());
    // The clock and the timer are separate fakes: the phase follows the clock, and the tick makes
    // the tab look at it. Both are needed for the flash to turn.
    clock.advance(OnlineFlash::kIntervalMs);
    ticks->fire();
    settle();
    EXPECT_FALSE(find<OnlineTab>(keys::online)->flashOn());
    picture(QStringLiteral("cashier-online-en"));
    // Past the flash time the tab keeps repainting until the queue is opened.
    clock.advance(60'000);
    // A QPointer becomes null when its widget is deleted, so comparing it after the tick shows
    // whether the tab was painted again in place or made anew.
    QPointer<QWidget> tab = find(keys::online);
    ticks->fire();
    settle();
    EXPECT_EQ(find(keys::online), tab.data());

    ASSERT_TRUE(tap(keys::online));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("online-queue")) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !rest->pendingLoading(); }));
    settle();
    pictureOf(dialogNamed(QStringLiteral("online-queue")), QStringLiteral("cashier-queue-en"));
    ASSERT_TRUE(tap(QStringLiteral("online-close")));
    settle();
    // Opening the queue is what ends the flash. The tick that follows must then leave the tab
    // where it is.
    EXPECT_FALSE(rest->pendingFlashUntil().has_value());
    tab = find(keys::online);
    ticks->fire();
    settle();
    EXPECT_FALSE(tab.isNull());
}

TEST_F(CashierScreenTest, TheFlashAndNotificationsRepaintTheTypeBarInPlaceAndATapAcrossATickCounts)
{
    for (FakeStaff& s : office.state().staff) {
        if (s.userId == u"u-cashier")
            s.permissions.append(QStringLiteral("orders.view"));
    }
    controller->lock();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    rest->setCashierMode(QStringLiteral("on"));
    office.state().restaurant.pending = Json::parse(R"([{"id": "ag-1", "provider": "hungerstation", "number": "77"}])");
    clock.setWallMs(clock.wallMs() / 1600 * 1600);
    auto timer = std::make_unique<FakeLoopTimer>();
    FakeLoopTimer* ticks = timer.get();
    open(std::nullopt, 1280, 820, std::move(timer));
    ASSERT_TRUE(waitFor([&] { return rest->pending().size() == 1; }));
    settle();

    const QStringList bar = {keys::type(QStringLiteral("dine_in")), keys::type(QStringLiteral("takeaway")),
                             keys::type(QStringLiteral("delivery")), keys::type(QStringLiteral("drive_thru")),
                             keys::online};
    std::vector<QPointer<QWidget>> before;
    for (const QString& key : bar)
        before.emplace_back(find(key));
    // The null check comes first: with a tab both deleted and gone from the bar, the comparison
    // alone would be null against null and pass as the same.
    auto sameBar = [&] {
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i].isNull() || find(bar[int(i)]) != before[i].data())
                return false;
        }
        return true;
    };
    QPointer<t1ui::T1PosPressable> takeaway = find<t1ui::T1PosPressable>(keys::type(QStringLiteral("takeaway")));
    takeaway->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(takeaway->hasFocus());

    // Two flash ticks and a notification: the phase turns, nothing is made anew.
    const bool phase = find<OnlineTab>(keys::online)->flashOn();
    // Two ticks of one interval each turn the phase and turn it back. The notification between
    // them must neither change it nor cost the takeaway tab its focus, which a tab made anew would
    // lose.
    clock.advance(OnlineFlash::kIntervalMs);
    ticks->fire();
    settle();
    EXPECT_NE(find<OnlineTab>(keys::online)->flashOn(), phase);
    rest->notify();
    settle();
    clock.advance(OnlineFlash::kIntervalMs);
    ticks->fire();
    settle();
    EXPECT_EQ(find<OnlineTab>(keys::online)->flashOn(), phase);
    ASSERT_TRUE(sameBar());
    ASSERT_TRUE(takeaway);
    EXPECT_TRUE(takeaway->hasFocus());

    // A tap whose press and release straddle a tick still chooses.
    QPointer<t1ui::T1PosPressable> delivery = find<t1ui::T1PosPressable>(keys::type(QStringLiteral("delivery")));
    // Press and release are sent apart with a tick in between. If the tick replaced the tab, the
    // release would have no widget left to go to, which the check before it catches.
    QTest::mousePress(delivery, Qt::LeftButton, {}, delivery->rect().center());
    clock.advance(OnlineFlash::kIntervalMs);
    ticks->fire();
    settle();
    ASSERT_TRUE(delivery);
    QTest::mouseRelease(delivery, Qt::LeftButton, {}, delivery->rect().center());
    settle();
    EXPECT_EQ(cashier()->type(), OrderType::delivery);
    EXPECT_TRUE(selected(keys::type(QStringLiteral("delivery"))));
    EXPECT_TRUE(sameBar());

    // A cashier who may not view orders: the tab goes, the rest stays put
    // through every later tick.
    for (FakeStaff& s : office.state().staff) {
        if (s.userId == u"u-cashier")
            s.permissions.removeAll(QStringLiteral("orders.view"));
    }
    // The right is taken away at the back office and takes effect with the new sign-in, while the
    // screen stays open.
    controller->lock();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    ASSERT_FALSE(controller->session()->can(QStringLiteral("orders.view")));
    settle();
    EXPECT_EQ(find(keys::online), nullptr);
    // sameBar() no longer fits, as the online tab has gone. Index 1 is takeaway in the list the
    // pointers were taken from, and it must still be the same widget.
    takeaway = find<t1ui::T1PosPressable>(keys::type(QStringLiteral("takeaway")));
    ASSERT_EQ(takeaway.data(), before[1].data());
    takeaway->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        clock.advance(OnlineFlash::kIntervalMs);
        ticks->fire();
        settle();
    }
    ASSERT_EQ(find(keys::type(QStringLiteral("takeaway"))), before[1].data());
    ASSERT_TRUE(takeaway);
    EXPECT_TRUE(takeaway->hasFocus());
}

TEST_F(CashierScreenTest, ALongPressMarksAProductSoldOutForTheBranchAndBackAgain)
{
    menu();
    open();
    // Holds the water's card until the question shows; lets go.
    const auto hold = [&]() -> t1ui::T1Dialog* {
        settle();
        // The card is looked up at each call, since the menu may have been painted again after the
        // product was marked.
        QWidget* card = find(rest_keys::menuItem(QStringLiteral("p-water")));
        if (!card)
            return nullptr;
        // The button stays down until the question shows, which is what makes it a long press and
        // not a tap. It is let go in either case, also when no question came, so the mouse is not
        // left pressed for the next step.
        QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
        const bool asked = waitFor([&] { return dialogNamed<t1ui::T1Dialog>(keys::soldOutDialog) != nullptr; });
        QTest::mouseRelease(card, Qt::LeftButton, {}, card->rect().center());
        settle();
        return asked ? dialogNamed<t1ui::T1Dialog>(keys::soldOutDialog) : nullptr;
    };
    struct Case {
        const char* language;
        QString title;
        QString ok;
        const char* logged;
        bool soldOut;
    };
    const Case cases[] = {
        {"en", QStringLiteral("Mark \"Water\" sold out?"), QStringLiteral("Sold out"), "available p-water false", true},
        // Sold out now: the same hold on its dimmed card brings it back.
        {"ar", QStringLiteral("«مياه» متوفر من جديد؟"), QStringLiteral("متوفر"), "available p-water true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        t1ui::T1Dialog* asked = hold();
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->title(), c.title);
        EXPECT_EQ(textOf(keys::soldOutOk), c.ok);
        pictureOf(asked, QStringLiteral("cashier-sold-out-") + QString::fromLatin1(c.language));
        EXPECT_EQ(accessibilityFaults(asked).join(u'\n').toStdString(), "");
        if (QLatin1String(c.language) == u"en") {
            EXPECT_EQ(arabicTexts(asked).join(u'\n').toStdString(), "");
        }
        ASSERT_TRUE(tap(keys::soldOutOk));
        // Waits for the controller's own list of sold-out products, then checks what was asked of
        // the back office and how the card looks.
        ASSERT_TRUE(waitFor([&] { return rest->soldOut().contains(QStringLiteral("p-water")) == c.soldOut; }));
        EXPECT_EQ(office.state().restaurant.log.last(), QString::fromLatin1(c.logged));
        settle();
        EXPECT_EQ(find<t1ui::T1ProductCard>(rest_keys::menuItem(QStringLiteral("p-water")))->isOutOfStock(), c.soldOut);
        // The dialog must be gone before the next hold; otherwise the old one would be found at
        // once and taken for the new question.
        ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::soldOutDialog) == nullptr; }));
    }

    // Back asks nothing of the back office.
    const qsizetype logged = office.state().restaurant.log.size();
    // The water is available again after the second case, so this question offers to mark it sold
    // out. Its Back must close it with no new entry in the back office's log.
    ASSERT_NE(hold(), nullptr);
    ASSERT_TRUE(tap(keys::soldOutBack));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::soldOutDialog) == nullptr; }));
    EXPECT_EQ(office.state().restaurant.log.size(), logged);
}

// The side menu's Clock in / out opens the punch dialog here too.
TEST_F(CashierScreenTest, ClockInOutFromTheSideMenu)
{
    open();
    ASSERT_TRUE(tap(QStringLiteral("open-menu")));
    settle();
    ASSERT_TRUE(tap(QStringLiteral("menu-punch")));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("punch-dialog")) != nullptr; }));
    dialogNamed<QDialog>(QStringLiteral("punch-dialog"))->reject();
    settle();
}

// Dine-in orders carry the branch's service charge; others none.
TEST_F(CashierScreenTest, AServiceChargeShowsItsRowUnderThePanel)
{
    setup(R"({"device": {"serviceChargePct": "10"}})");
    // Two waters at 2 make 4.00; 10% of that is 0.40, and the total becomes 4.40. The takeaway
    // order further down has the same branch setting and must not show the row.
    const RestOrder hall = order(OrderType::dineIn, {1, 1});
    open(hall.localId);
    ASSERT_TRUE(find(keys::service)->isVisible());
    EXPECT_EQ(find<t1ui::T1Text>(keys::service + QStringLiteral("-text"))->text(), QStringLiteral("Service 10%"));
    EXPECT_EQ(find<t1ui::T1Amount>(keys::service + QStringLiteral("-amount"))->amount(), QStringLiteral("0.40"));
    // Read as one figure: what it is and how much.
    EXPECT_EQ(find(keys::service)->accessibleName(), QStringLiteral("Service 10% 0.40 SAR"));
    EXPECT_EQ(panel()->args().totals.total, QStringLiteral("4.40"));

    const RestOrder counter = order(OrderType::takeaway);
    open(counter.localId);
    EXPECT_FALSE(find(keys::service)->isVisible());
}

// A delivery order's fee is part of its total and shows on a row of its own
// under the panel, so the subtotal and the fee come to the total shown.
TEST_F(CashierScreenTest, ADeliveryFeeShowsItsRowUnderThePanel)
{
    RestOrder delivery = order(OrderType::delivery, {1, 1});
    // The fee is set on a copy that is then put back. It is shown with two decimals, 5.50, and
    // added to the two waters: 4.00 + 5.50 = 9.50, while the subtotal stays at the items alone.
    delivery.deliveryFee = Dec::parse("5.5");
    rest->put(delivery);
    struct Case {
        const char* language;
        QString caption;
        QString name;
    };
    const Case cases[] = {
        {"en", QStringLiteral("Delivery fee"), QStringLiteral("Delivery fee 5.50 SAR")},
        {"ar", QStringLiteral("رسوم توصيل"), QStringLiteral("رسوم توصيل 5.50 ريال")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        open(delivery.localId);
        ASSERT_NE(find(keys::deliveryFee), nullptr);
        ASSERT_TRUE(find(keys::deliveryFee)->isVisible());
        EXPECT_EQ(find<t1ui::T1Text>(keys::deliveryFee + QStringLiteral("-text"))->text(), c.caption);
        EXPECT_EQ(find<t1ui::T1Amount>(keys::deliveryFee + QStringLiteral("-amount"))->amount(), QStringLiteral("5.50"));
        EXPECT_EQ(find(keys::deliveryFee)->accessibleName(), c.name);
        EXPECT_EQ(panel()->args().totals.subtotal, QStringLiteral("4.00"));
        EXPECT_EQ(panel()->args().totals.total, QStringLiteral("9.50"));
        EXPECT_FALSE(find(keys::service)->isVisible());
        EXPECT_EQ(accessibilityFaults(root.get()), QStringList{});
        picture(QStringLiteral("cashier-delivery-fee-") + QString::fromLatin1(c.language));
    }

    const RestOrder counter = order(OrderType::takeaway);
    open(counter.localId);
    EXPECT_FALSE(find(keys::deliveryFee)->isVisible());
}

TEST_F(CashierScreenTest, ACustomerPickedForAnEmptyScreenStartsAnOrderThatCarriesThem)
{
    office.state().sync.putRow(QStringLiteral("customers"),
                               Json{{"id", "c1"}, {"code", "C-0001"}, {"kind", "individual"},
                                    {"name_ar", "خالد العمري"}, {"name_en", "Khalid Al-Omari"}});
    // The customer exists just at the back office until this pull, so it has to come before the
    // screen is opened and the customer is looked for.
    await(controller->pullCatalog());
    open();
    EXPECT_EQ(panel()->args().customerName, std::nullopt);
    QTest::mouseClick(panel()->customerChip(), Qt::LeftButton, {}, panel()->customerChip()->rect().center());
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("customer-c1")) != nullptr; }));
    settle();
    ASSERT_TRUE(tap(QStringLiteral("customer-c1")));
    // Choosing the customer makes the order, without a product. The customer must be in both
    // places: on the order, and in the controller's cart, whose name the panel shows.
    ASSERT_TRUE(waitFor([&] { return cashier()->orderId().has_value(); }));
    settle();
    const RestOrder made = *rest->byLocal(*cashier()->orderId());
    EXPECT_EQ(made.customerId, QStringLiteral("c1"));
    EXPECT_EQ(made.type, OrderType::takeaway);
    ASSERT_TRUE(controller->cart().customer());
    EXPECT_EQ(panel()->args().customerName, controller->cart().customer()->name(false));
}

TEST_F(CashierScreenTest, ATapOnAPlainMenuCardBecomesALineAndCountsInTheCard)
{
    menu();
    open();
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("menu-p-water")) != nullptr; }));
    ASSERT_TRUE(tap(QStringLiteral("menu-p-water")));
    // The order and its line do not have to appear together, so the wait is for an order that
    // already has an item.
    ASSERT_TRUE(waitFor([&] { return cashier()->orderId() && !rest->byLocal(*cashier()->orderId())->items.empty(); }));
    settle();
    EXPECT_EQ(dialogNamed(rest_keys::modifiersSheet), nullptr);
    const RestOrder made = *rest->byLocal(*cashier()->orderId());
    EXPECT_EQ(made.type, OrderType::takeaway);
    ASSERT_EQ(made.items.size(), 1u);
    EXPECT_EQ(made.items.front().qty, Dec::one());
    EXPECT_EQ(panel()->args().lines.size(), 1);
    EXPECT_EQ(root->findChild<MenuPicker*>()->results().isEmpty(), false);
    picture(QStringLiteral("cashier-menu-en"));
}

TEST_F(CashierScreenTest, ADineInProductWithOptionsAsksSeatAndCourseUpToTheTablesSeats)
{
    // The size group must be chosen from and is tied to p-juice alone. That is why the water goes
    // straight in below and the juice opens the sheet.
    setup(R"({
      "floors": [{"id": "f1", "name": "Hall", "tables": [{"id": "t1", "name": "2", "seats": 4}]}],
      "groups": [{"id": "size", "nameAr": "الحجم", "nameEn": "Size", "minSelect": 1, "maxSelect": 1, "modifiers": [
        {"id": "small", "groupId": "size", "nameAr": "صغير", "nameEn": "Small", "price": "0", "isDefault": true}]}],
      "productGroups": [{"groupId": "size", "productId": "p-juice", "sort": 1}]
    })");
    menu();
    const RestOrder o = rest->newOrder(OrderType::dineIn, QStringLiteral("t1"), 2);
    open(o.localId);
    // Without options the line goes straight in.
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("menu-p-water")) != nullptr; }));
    ASSERT_TRUE(tap(QStringLiteral("menu-p-water")));
    ASSERT_TRUE(waitFor([&] { return rest->byLocal(o.localId)->items.size() == 1; }));
    EXPECT_EQ(dialogNamed(rest_keys::modifiersSheet), nullptr);

    ASSERT_TRUE(tap(QStringLiteral("menu-p-juice")));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::modifiersSheet) != nullptr; }));
    settle();
    // The table has 4 seats although the order was opened with 2, so the seats offered run up to
    // the table's own count and stop there.
    EXPECT_NE(find(rest_keys::seat(4)), nullptr);
    EXPECT_EQ(find(rest_keys::seat(5)), nullptr);
    EXPECT_NE(find(rest_keys::course(2)), nullptr);
    dialogNamed(rest_keys::modifiersSheet)->reject();
    settle();
    // Closing the sheet adds no line: the one item is the water from before.
    EXPECT_EQ(rest->byLocal(o.localId)->items.size(), 1u);
}

TEST_F(CashierScreenTest, ADoubleTapOnPayOpensOnePaymentDialog)
{
    // Pay is off without an open shift, so the double tap would otherwise press a disabled button.
    openShift();
    const RestOrder o = order(OrderType::takeaway);
    open(o.localId);
    QAbstractButton* pay = panel()->payButton();
    ASSERT_TRUE(pay->isEnabled());
    // Two clicks in a row with nothing run in between, so the second comes before the dialog of
    // the first can cover the button.
    QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
    QTest::mouseClick(pay, Qt::LeftButton, {}, pay->rect().center());
    ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("payment-dialog")) != nullptr; }));
    settle();
    // A press while the dialog is up still opens nothing.
    QMetaObject::invokeMethod(pay, [pay] { pay->click(); });
    settle();
    // Counts the dialogs that are visible under the root, so one that is closed but not yet
    // deleted would not be counted.
    int open = 0;
    for (QDialog* d : root->findChildren<QDialog*>())
        open += d->objectName() == u"payment-dialog" && d->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 1);
    // The unsent item went to the kitchen before the dialog opened.
    EXPECT_EQ(statuses(o.localId), QStringList{QStringLiteral("fired")});
    dialogNamed(QStringLiteral("payment-dialog"))->reject();
    settle();
}

TEST_F(CashierScreenTest, ADoubleTapOnSplitOpensOneSplitDialog)
{
    const RestOrder o = order(OrderType::dineIn, {1, 1});
    open(o.localId);
    ASSERT_TRUE(tap(keys::split));
    // The second tap has to be accepted by the button too; what must not happen is a second dialog
    // from it.
    ASSERT_TRUE(tap(keys::split));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::splitDialog) != nullptr; }));
    settle();
    int open = 0;
    for (QDialog* d : root->findChildren<QDialog*>())
        open += d->objectName() == rest_keys::splitDialog && d->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 1);
    dialogNamed(rest_keys::splitDialog)->reject();
    settle();
    EXPECT_EQ(cashier()->orderId(), o.localId);
}

TEST_F(CashierScreenTest, ATapOnANewLineOpensItsMenuWhoseCourseMovesIt)
{
    const RestOrder o = order(OrderType::dineIn);
    open(o.localId);
    // The line is looked up by its item's key, here and again after the change, since the panel
    // may have made its lines anew.
    auto* line = find<t1ui::T1OrderLine>(keys::line(o.items.front().key));
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(line->body(), Qt::LeftButton, {}, line->body()->rect().center());
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::lineSheet) != nullptr; }));
    settle();
    ASSERT_TRUE(tap(rest_keys::lineCourse(3)));
    ASSERT_TRUE(waitFor([&] { return rest->byLocal(o.localId)->items.front().course == 3; }));
    settle();
    EXPECT_EQ(find<t1ui::T1OrderLine>(keys::line(o.items.front().key))->args().details,
              QStringList{QStringLiteral("Course 3")});
}

TEST_F(CashierScreenTest, AnOrderPickedFromTheOpenOrdersOfTheSideMenuComesOnScreen)
{
    ASSERT_NE(restaurant, nullptr);
    // Set before the screen is opened, so that it is already in force when the side menu is used.
    restaurant->restaurantScreens = true;
    // The order is made but not put on screen: the screen opens empty and takes this order over
    // from the list, with its type and its one line.
    const RestOrder other = order(OrderType::delivery);
    open();
    ASSERT_TRUE(tap(QStringLiteral("open-menu")));
    settle();
    ASSERT_TRUE(tap(QStringLiteral("menu-open-orders")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("open-order-") + other.localId) != nullptr; }));
    settle();
    ASSERT_TRUE(tap(QStringLiteral("open-order-") + other.localId));
    ASSERT_TRUE(waitFor([&] { return cashier()->orderId() == other.localId; }));
    settle();
    EXPECT_TRUE(selected(keys::type(QStringLiteral("delivery"))));
    EXPECT_EQ(panel()->args().lines.size(), 1);
}

// The handler holds the controller, not the screen: it stays installed
// when the screen goes (alerts still sound while another screen shows) and
// runs safely then; the sanitizer build catches any use of the screen.
TEST_F(CashierScreenTest, TheAlertHandlerIsSafeAfterTheScreenHasGone)
{
    // Any handler set earlier is removed, so that the one found after open() is known to be the
    // screen's.
    rest->onEvent = {};
    open();
    ASSERT_TRUE(static_cast<bool>(rest->onEvent));
    QPointer<QWidget> gone(screen);
    delete screen;
    screen = nullptr;
    ASSERT_TRUE(gone.isNull());
    EXPECT_TRUE(static_cast<bool>(rest->onEvent)) << "the handler went with the screen";
    // A copy of the handler is called, after the screen is gone. Anything it held of the screen
    // would be used after deletion in these three calls.
    const std::function<void(const QString&)> handler = rest->onEvent;
    for (const char* event : {"online", "ready", "ticket"})
        handler(QString::fromLatin1(event));
    // Still the handler the screen installed, still callable.
    EXPECT_TRUE(static_cast<bool>(rest->onEvent));
}

TEST_F(CashierScreenTest, PicturesInBothLanguages)
{
    setup(kSetup);
    menu();
    // The shift is opened first so that the pictures show the screen of a cashier who can take
    // payments, with the Pay button on and without the note about the shift.
    openShift();
    RestOrder o = rest->newOrder(OrderType::dineIn, QStringLiteral("t1"), 3);
    rest->addItem(o.localId, water, 1, 1);
    rest->addItem(o.localId, fries, 2, 2, {}, {}, Dec::parse("2"), QStringLiteral("no onion"));
    for (const char* language : {"en", "ar"}) {
        setLanguage(QString::fromLatin1(language));
        // The language is set before each screen is built. The same order is then shown in the
        // wide and the narrow layout, after the empty screen.
        open();
        picture(QStringLiteral("cashier-empty-") + QString::fromLatin1(language));
        open(o.localId);
        picture(QStringLiteral("cashier-order-") + QString::fromLatin1(language));
        open(o.localId, 700, 900);
        picture(QStringLiteral("cashier-narrow-") + QString::fromLatin1(language));
    }
    setLanguage(QStringLiteral("en"));
    open(o.localId);
    EXPECT_EQ(arabicTexts(root.get(), {QStringLiteral("cashier-"), QStringLiteral("top-subtitle")}), QStringList{});
    EXPECT_EQ(accessibilityFaults(root.get()), QStringList{});
    open(o.localId, 700, 900);
    // The sheet is a dialog that comes up just on this tap, so the check of the wide screen above
    // has not covered its controls.
    ASSERT_TRUE(tap(keys::openOrder));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::orderSheet) != nullptr; }));
    settle();
    EXPECT_EQ(accessibilityFaults(dialogNamed(keys::orderSheet)).join(u'\n').toStdString(), "");
}

} // namespace
} // namespace pos::test
