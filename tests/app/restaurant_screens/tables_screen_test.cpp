/*
 * Drives the restaurant tables screen through its own widgets against a fake back office, and
 * checks what it shows, where it navigates and what it leaves in the order store. The fixture
 * class loads a two-floor plan, builds the screen under a shared root window and offers helpers
 * that put orders on tables, click tiles and look up dialogs. A typical test places orders, sets
 * the language, opens the screen, taps a table and then an action, and waits for a navigation or a
 * notice, because the actions finish asynchronously. Orders live in the restaurant controller that
 * the screen reads, so putting a changed order there is how a test acts as another device. Tests
 * that swap in their own controller must delete the screen and put the shared one back before that
 * controller goes.
 */
#include "restaurant_screen_fixture.h"
#include "fit_check.h"

#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/table_states.h"
#include "restaurant_screens/table_tile.h"
#include "restaurant_screens/tables_keys.h"
#include "restaurant_screens/tables_screen.h"

#include "core/spawn.h"
#include "core/tax_spec.h"
#include "sell/catalog.h"
#include "fake_back_office/fake_reply.h"
#include "pos_controller/controller_print_host.h"
#include "screen_walk.h"
#include "ui/top_bar/pos_top_bar.h"
#include "ui/common/notice_host.h"
#include "ui/common/pos_notices.h"
#include "ui/printing/order_pre_bill.h"
#include "ui/printing/print_service.h"

#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_skeleton.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

namespace keys = tables_keys;

// Two floors: the hall with tables of 1, 4, 6 and 0 seats, a reserved one
// and one being cleaned; the roof with a free table and one the back office
// says holds its order "o-srv".
constexpr const char* kPlan = R"({"floors": [
  {"id": "f2", "nameAr": "السطح", "nameEn": "Roof", "sort": 2, "tables": [
    {"id": "t7", "name": "7", "seats": 2},
    {"id": "t8", "name": "8", "seats": 4, "currentOrderId": "o-srv"}]},
  {"id": "f1", "nameAr": "الصالة", "nameEn": "Hall", "sort": 1, "tables": [
    {"id": "t1", "name": "1", "seats": 1},
    {"id": "t2", "name": "2", "seats": 4},
    {"id": "t3", "name": "3", "seats": 6},
    {"id": "t4", "name": "4", "seats": 4, "status": "reserved"},
    {"id": "t5", "name": "5", "seats": 2, "status": "cleaning"},
    {"id": "t6", "name": "6", "seats": 0}]}
]})";

// Adds to the restaurant fixture the print service the screen needs and the shorthand for tables.
// One screen exists at a time, held in the base class's screen pointer, and the helpers look
// widgets up again on each call because a rebuild may replace them.
class TablesScreenTest : public RestaurantScreenFixture {
protected:
    void SetUp() override
    {
        // The base comes first: the office, the controller and the root window used below belong
        // to it.
        RestaurantScreenFixture::SetUp();
        // The back office prices the dishes as the till does.
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p-burger"}, {"name_ar", "برجر"}, {"sale_price", "25"}, {"active", true}});
        // The cola, like the burger, has no English name in these rows; the unit prices match
        // those placed() writes into its lines, 25 and 5.
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p-cola"}, {"name_ar", "كولا"}, {"sale_price", "5"}, {"active", true}});
        // Built in dependency order: the host refers to the controller and the print service
        // refers to the host.
        host = std::make_unique<ControllerPrintHost>(*controller);
        print = std::make_unique<PrintService>(*host);
        setup(kPlan);
    }

    void TearDown() override
    {
        // One test installs a handler that writes into a local list by reference. That list is
        // gone once the test body ends, so the handler is cleared before the rest of the teardown
        // can report anything to it.
        setSpawnErrorHandler({});
        RestaurantScreenFixture::TearDown();
        // The print service goes after the base teardown, because screens are handed a reference
        // to it, and before the host it was built on.
        print.reset();
        host.reset();
    }

    // Replaces the current screen with a new one of the given width and a height of 820, shows it
    // and lets pending work finish. A second call therefore starts without the selection and floor
    // of the former screen. Pointers to the old screen's widgets are dead after it.
    TablesScreen* open(bool waiter = false, int width = 1280)
    {
        // Deleting the former screen takes it out of the root's children, so the two never overlap
        // and lookups under the root can't hit stale tiles. Deleting a null pointer on the first
        // call does nothing.
        delete screen;
        auto* made = new TablesScreen(*print, waiter, root.get());
        // Root and screen are sized separately here; a test that later changes the size has to do
        // the same for both.
        root->resize(width, 820);
        made->setGeometry(0, 0, width, 820);
        screen = made;
        made->show();
        settle();
        return made;
    }

    // The cast holds only while the current screen was made by open(), which creates nothing but a
    // TablesScreen. It is not checked at run time.
    TablesScreen* tables() const { return static_cast<TablesScreen*>(screen); }

    // A dine-in order on a table, with a burger and two colas, not sent yet.
    RestOrder placed(const QString& localId, const QString& tableId, std::optional<int> guests = 3,
                     qint64 minutesAgo = 12)
    {
        // No id is set, which is what marks the order as not yet known to the back office; sent()
        // waits for that id to appear.
        RestOrder o;
        o.localId = localId;
        o.type = OrderType::dineIn;
        o.tableId = tableId;
        o.guests = guests;
        o.waiterName = QStringLiteral("Sara");
        // Counted back from the controller's clock: the default of 12 minutes gives a creation
        // time 720 seconds earlier, which a tile shows as "12m".
        o.createdAt = controller->now().addSecs(-60 * minutesAgo);
        RestItem burger;
        // Line keys derive from the order's local id, so order A has A-1 and A-2, and two orders
        // merged together keep distinct keys.
        burger.key = localId + QStringLiteral("-1");
        burger.productId = QStringLiteral("p-burger");
        burger.nameAr = QStringLiteral("برجر");
        burger.nameEn = QStringLiteral("Burger");
        burger.unitPrice = Dec::of(25);
        burger.lineTotal = Dec::of(25);
        burger.modifiers = {Json{{"modifierId", "m1"}, {"nameAr", "جبن"}, {"nameEn", "Cheese"}}};
        RestItem cola;
        cola.key = localId + QStringLiteral("-2");
        cola.productId = QStringLiteral("p-cola");
        // Left without an English name on purpose: the tests rely on it to see the Arabic name
        // used as a fallback in English.
        cola.nameAr = QStringLiteral("كولا");
        cola.qty = Dec::of(2);
        cola.unitPrice = Dec::of(5);
        // Line totals are written out, not computed: 25 for the burger and 2 × 5 = 10 for the
        // colas make the 35.00 the panel and the bill are checked against.
        cola.lineTotal = Dec::of(10);
        o.items = {burger, cola};
        // The returned order is a copy. A test that changes it has to put it again for the screen
        // to see the change.
        rest->put(o);
        return o;
    }

    // The same, known to the back office (created, not fired).
    void sent(const QString& localId, const QString& tableId)
    {
        placed(localId, tableId);
        // The operation lists the lines it covers, here A-1 and A-2 for order A.
        Json keysSent = Json::array();
        const RestOrder order = *rest->byLocal(localId);
        for (const RestItem& i : order.items)
            keysSent.push_back(i.key.toStdString());
        rest->op(QStringLiteral("create"), localId, Json{{"keys", keysSent}});
        await(rest->flush());
        // A failed ASSERT returns from this helper only; the calling test carries on. The same
        // goes for tapTable().
        ASSERT_TRUE(rest->queue().empty());
        ASSERT_TRUE(rest->byLocal(localId)->id);
    }

    // Takes the table's name as printed on the plan, "2", not its id, "t2". The table must be on
    // the floor being shown, otherwise there is no tile to find.
    void tapTable(const QString& name)
    {
        // Settling first lets a pending rebuild finish, so the click lands on the tile that stays.
        settle();
        auto* tile = find<TableTile>(keys::table(name));
        ASSERT_NE(tile, nullptr) << name.toStdString();
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        settle();
    }

    // Gives the open dialog with this key, or null when there is none, so it also serves to check
    // that nothing was asked.
    t1ui::T1Dialog* dialog(const QString& key)
    {
        settle();
        return dialogNamed<t1ui::T1Dialog>(key);
    }

    // The keys of the buttons a dialog offers, in order, by prefix.
    QStringList offered(t1ui::T1Dialog* d, const QString& prefix)
    {
        QStringList out;
        // Only buttons that would be visible with the dialog count, so one that is present but
        // hidden is not taken as offered.
        for (auto* b : d->findChildren<t1ui::T1Button*>()) {
            if (b->objectName().startsWith(prefix) && b->isVisibleTo(d))
                out << b->objectName();
        }
        return out;
    }

    // Object names of the current floor's tiles in plan order; the other floor's tables are not
    // among them.
    QStringList tilesShown() { return keysUnder(screen, {QStringLiteral("table-")}); }

    // True only if the panel exists and nothing between it and the root hides it. Asking relative
    // to the root leaves out whether the root window itself is on screen.
    bool panelShown()
    {
        settle();
        QWidget* panel = find(keys::panel);
        return panel && panel->isVisibleTo(root.get());
    }

    // Declared before the print service that refers to it, so that even plain member destruction,
    // which runs in reverse order, removes the service first.
    std::unique_ptr<ControllerPrintHost> host;
    std::unique_ptr<PrintService> print;
};

// Calls the label and colour functions directly for each state name. The state "dirty" is expected
// to look exactly like "free", in words and in fill.
TEST_F(TablesScreenTest, StatesHaveTheirLabelsAndTones)
{
    setLanguage(QStringLiteral("en"));
    open();
    // Colours are read from the open screen's theme, so the expectations follow the theme and hold
    // no fixed colour values.
    const t1ui::T1Status status = t1ui::t1Status(screen);
    const t1ui::T1Palette pal = t1ui::t1c(screen);
    // One state name with its two labels and its fill. Only the fill is compared here; the text
    // colour is checked once, for "free", at the end.
    struct Case {
        const char* state;
        QString en;
        QString ar;
        QColor fill;
    };
    const Case cases[] = {
        {"free", QStringLiteral("Free"), QStringLiteral("فارغة"), pal.surface},
        {"occupied", QStringLiteral("Occupied"), QStringLiteral("مشغولة"), status.bad.soft},
        {"billed", QStringLiteral("Bill printed"), QStringLiteral("طُبعت الفاتورة"), status.warn.soft},
        {"paid", QStringLiteral("Paid, still seated"), QStringLiteral("مدفوعة ومفتوحة"), status.ok.soft},
        {"reserved", QStringLiteral("Reserved"), QStringLiteral("محجوزة"), status.info.soft},
        {"dirty", QStringLiteral("Free"), QStringLiteral("فارغة"), pal.surface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const QString state = QString::fromLatin1(c.state);
        // The label depends on the language in force at the call, so each case switches to English
        // and back to Arabic.
        setLanguage(QStringLiteral("en"));
        EXPECT_EQ(tableStateLabel(screen, state), c.en);
        EXPECT_EQ(tableColors(screen, state).fill, c.fill);
        setLanguage(QStringLiteral("ar"));
        EXPECT_EQ(tableStateLabel(screen, state), c.ar);
    }
    EXPECT_EQ(tableColors(screen, QStringLiteral("free")).text, pal.textMuted);
}

// Uses the plan's statuses plus two local orders to get five different tiles on one floor. The
// plan lists the roof first, so the hall showing first proves that "sort" decides and not the
// order of the list.
TEST_F(TablesScreenTest, TheFirstFloorShowsItsTilesInTheirStatesAndTheLegendLeavesReservedOut)
{
    setLanguage(QStringLiteral("en"));
    placed(QStringLiteral("A"), QStringLiteral("t2"), 3, 12);
    // Table 3's order is stripped of guests, waiter and creation time, to check that a tile with
    // none of them shows empty texts and no placeholder or zero.
    RestOrder billed = placed(QStringLiteral("B"), QStringLiteral("t3"), std::nullopt, 0);
    billed.billPrinted = true;
    billed.waiterName.reset();
    billed.createdAt.reset();
    // placed() has already stored the plain order; putting it again under the same local id
    // replaces it.
    rest->put(billed);
    open();
    // Floors by their sort: the hall first.
    EXPECT_TRUE(find<t1ui::T1Button>(keys::floor(QStringLiteral("f1")))->isSelected());
    EXPECT_FALSE(find<t1ui::T1Button>(keys::floor(QStringLiteral("f2")))->isSelected());
    EXPECT_EQ(find<t1ui::T1Button>(keys::floor(QStringLiteral("f2")))->label(), u"Roof");
    EXPECT_EQ(tilesShown(), (QStringList{keys::table(QStringLiteral("1")), keys::table(QStringLiteral("2")),
                                         keys::table(QStringLiteral("3")), keys::table(QStringLiteral("4")),
                                         keys::table(QStringLiteral("5")), keys::table(QStringLiteral("6"))}));
    // The legend has four entries although table 4 on this floor is reserved.
    EXPECT_EQ(keysUnder(screen, {QStringLiteral("legend-")}),
              (QStringList{QStringLiteral("legend-free"), QStringLiteral("legend-occupied"),
                           QStringLiteral("legend-billed"), QStringLiteral("legend-paid")}));

    // What one tile should show: its spoken label, its second line and its elapsed time. An empty
    // text means that part stays blank.
    struct Case {
        const char* name;
        const char* label;
        const char* info;
        const char* minutes;
    };
    // A table without an order shows its seats, with the singular for one; a table with an order
    // shows guests and waiter instead, "3 · Sara". Table 5 is "cleaning" in the plan and reads as
    // paid but still seated.
    const Case cases[] = {
        {"1", "Table 1 · Free", "1 seat", ""},
        {"2", "Table 2 · Occupied", "3 · Sara", "12m"},
        {"3", "Table 3 · Bill printed", "", ""},
        {"4", "Table 4 · Reserved", "4 seats", ""},
        {"5", "Table 5 · Paid, still seated", "2 seats", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* tile = find<TableTile>(keys::table(QString::fromLatin1(c.name)));
        ASSERT_NE(tile, nullptr);
        // Decoded as UTF-8 because of the middle dot, which a Latin-1 reading would turn into two
        // characters.
        EXPECT_EQ(tile->accessibleName(), QString::fromUtf8(c.label));
        EXPECT_EQ(tile->shows().info, QString::fromUtf8(c.info));
        EXPECT_EQ(tile->shows().minutes, QString::fromUtf8(c.minutes));
        EXPECT_FALSE(tile->isSelected());
    }
    picture(QStringLiteral("tables-plan-en"));

    // The screen is not reopened: the tiles and floor buttons already on it have to change
    // language by themselves.
    setLanguage(QStringLiteral("ar"));
    settle();
    auto* tile = find<TableTile>(keys::table(QStringLiteral("2")));
    EXPECT_EQ(tile->accessibleName(), u"طاولة 2 · مشغولة");
    EXPECT_EQ(tile->shows().minutes, u"12 د");
    EXPECT_EQ(find<TableTile>(keys::table(QStringLiteral("4")))->shows().info, u"4 مقاعد");
    EXPECT_EQ(find<t1ui::T1Button>(keys::floor(QStringLiteral("f2")))->label(), u"السطح");
}

// Guards against rebuilding the grid on each change of an order, which would drop the keyboard
// focus and leave pointers to dead tiles.
TEST_F(TablesScreenTest, ANotificationUpdatesTheTilesInPlaceAndKeepsTheFocus)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    setLanguage(QStringLiteral("en"));
    open();
    // Kept across the update on purpose; comparing the pointer afterwards shows that the same
    // widget was updated.
    auto* tile = find<TableTile>(keys::table(QStringLiteral("2")));
    ASSERT_NE(tile, nullptr);
    tile->setFocus();
    ASSERT_TRUE(tile->hasFocus());
    // Changes a copy of the stored order and puts it back, as an update from elsewhere would.
    RestOrder billed = *rest->byLocal(QStringLiteral("A"));
    billed.billPrinted = true;
    rest->put(billed);
    settle();
    EXPECT_EQ(find<TableTile>(keys::table(QStringLiteral("2"))), tile);
    EXPECT_EQ(tile->shows().state, u"billed");
    EXPECT_EQ(tile->accessibleName(), u"Table 2 · Bill printed");
    EXPECT_TRUE(tile->hasFocus());
    // Another floor's tables take the grid's place.
    ASSERT_TRUE(tap(keys::floor(QStringLiteral("f2"))));
    settle();
    EXPECT_EQ(tilesShown(), (QStringList{keys::table(QStringLiteral("7")), keys::table(QStringLiteral("8"))}));
}

// The four cases fit the larger of 4 and seats + 2: one seat gives 3, raised to 4; no seats gives
// 2, raised to 4; four seats give 6; six seats give 8.
TEST_F(TablesScreenTest, TheGuestButtonsFollowTheSeats)
{
    open();
    struct Case {
        const char* table;
        int buttons;
    };
    // 1 seat and 0 seats: 4 buttons; otherwise the seats and two more.
    const Case cases[] = {{"1", 4}, {"6", 4}, {"2", 6}, {"3", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        tapTable(QString::fromLatin1(c.table));
        ASSERT_TRUE(tap(keys::open));
        t1ui::T1Dialog* d = dialog(keys::guestsDialog);
        ASSERT_NE(d, nullptr);
        QStringList expected;
        for (int n = 1; n <= c.buttons; ++n)
            expected << keys::guests(n);
        // Compares names and order, so a missing number, a gap or an extra button fails as well as
        // a wrong count.
        EXPECT_EQ(offered(d, QStringLiteral("guests-")), expected);
        if (c.buttons == 8)
            pictureOf(d, QStringLiteral("tables-guests-ar"));
        // Each dialog is closed before the next table is tapped, so the next lookup can't find the
        // former one.
        d->reject();
        settle();
    }
    // Dismissed: nothing was opened.
    EXPECT_TRUE(rest->openOrders().empty());
    EXPECT_TRUE(navigations.isEmpty());
}

// A reserved table says so in its panel, and opening an order on it warns
// that it is reserved.
TEST_F(TablesScreenTest, AReservedTableIsShownAsReservedAndOpeningItWarns)
{
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("4"));
    EXPECT_EQ(textOf(keys::status), u"Reserved · 4 seats");
    ASSERT_TRUE(tap(keys::open));
    t1ui::T1Dialog* d = dialog(keys::guestsDialog);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->description().contains(QStringLiteral("reserved"))) << d->description().toStdString();
    d->reject();
    settle();
}

// A device not yet on the branch network says its table states may not be
// current; once joined, the line goes.
TEST_F(TablesScreenTest, OffTheBranchNetworkTheTableStatesAreSaidNotToBeCurrent)
{
    setLanguage(QStringLiteral("en"));
    lan = LanStatus::connecting;
    open();
    settle();
    auto* note = find<t1ui::T1Text>(keys::notCurrent);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(u"Table states may not be current"));
    lan = LanStatus::connected;
    // Changing the variable tells nobody. The notification makes the screen read the network state
    // again.
    rest->notify();
    settle();
    // The note is removed, not just hidden, since the lookup finds no widget at all.
    EXPECT_EQ(find(keys::notCurrent), nullptr);
}

// Follows the full path of a free table: tap, guests dialog, pick a number, new order stored, and
// the till moves on to that order.
TEST_F(TablesScreenTest, PickingGuestsOpensANewDineInOrderOnTheTable)
{
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    EXPECT_EQ(textOf(keys::open), u"New order");
    EXPECT_EQ(textOf(keys::status), u"Free · 4 seats");
    ASSERT_TRUE(tap(keys::open));
    t1ui::T1Dialog* d = dialog(keys::guestsDialog);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), u"Table 2 · how many guests?");
    pictureOf(d, QStringLiteral("tables-guests-en"));
    // The guests dialog reads in English and names every control.
    EXPECT_EQ(accessibilityFaults(d).join(u'\n').toStdString(), "");
    EXPECT_EQ(arabicTexts(d).join(u'\n').toStdString(), "");
    ASSERT_TRUE(tap(keys::guests(3)));
    // The order is created asynchronously; the navigation is the last step, so once it is seen the
    // order must be in the store.
    ASSERT_TRUE(waitFor([&] { return !navigations.isEmpty(); }));
    const std::optional<RestOrder> made = rest->orderForTable(QStringLiteral("t2"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->type, OrderType::dineIn);
    EXPECT_EQ(made->guests, 3);
    // The address carries the order's local id, which exists at once, so opening does not wait for
    // an id from the back office.
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /restaurant?order=") + made->localId});
}

// Covers the gap between asking and answering: the table was free when the guests dialog opened
// and is taken when the number is picked. The check has to happen at the moment of creation and
// not only when the dialog opens.
TEST_F(TablesScreenTest, ARefusedNewOrderIsShownAndOpensNothing)
{
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    ASSERT_TRUE(tap(keys::open));
    ASSERT_NE(dialog(keys::guestsDialog), nullptr);
    // Another device's order lands on the table meanwhile.
    placed(QStringLiteral("Other"), QStringLiteral("t2"));
    ASSERT_TRUE(tap(keys::guests(2)));
    ASSERT_TRUE(waitFor([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), posErrorText(screen, PosError::fromCode(QStringLiteral("table.occupied"))));
    // The single open order is the other device's; no second one was stored beside it. The table
    // stays selected, so the cashier can go on from there.
    EXPECT_EQ(rest->openOrders().size(), 1u);
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_EQ(tables()->selectedTableId(), u"t2");
}

// A table with an order needs no guest count, so both ways in go straight to the order. The long
// press comes first, while no table is selected, to show that it works without a selection.
TEST_F(TablesScreenTest, AnOrderOnTheTableOpensWithoutAskingFromTheButtonOrALongPress)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    setLanguage(QStringLiteral("en"));
    open();
    // Calls the tile's long-press action directly, so the test needs no real waiting time.
    find<TableTile>(keys::table(QStringLiteral("2")))->runLongPress();
    ASSERT_TRUE(waitFor([&] { return navigations.size() == 1; }));
    EXPECT_EQ(dialog(keys::guestsDialog), nullptr);
    tapTable(QStringLiteral("2"));
    EXPECT_EQ(textOf(keys::open), u"Open the order");
    ASSERT_TRUE(tap(keys::open));
    ASSERT_TRUE(waitFor([&] { return navigations.size() == 2; }));
    // Both ways lead to the same address; the second one added a second entry.
    EXPECT_EQ(navigations, QStringList(2, QStringLiteral("go /restaurant?order=A")));
}

// Table 8 is marked with order "o-srv" by the plan while this till holds no order for it. The tile
// then reads occupied, but the panel, which goes by the till's own orders, offers a new order and
// no move button. Pressing the button online opens the back office's order and skips the guests
// dialog.
TEST_F(TablesScreenTest, ATableHeldOnlyByAServerOrderOpensThatOrderWhenOnline)
{
    // The plan only names the order by id; the order itself must exist in the fake back office for
    // the till to fetch it.
    office.state().restaurant.orders.insert(
        QStringLiteral("o-srv"), Json{{"id", "o-srv"}, {"localId", "srv-L"}, {"status", "fired"}, {"tableId", "t8"},
                                      {"items", Json::array()}});
    setLanguage(QStringLiteral("en"));
    open();
    ASSERT_TRUE(tap(keys::floor(QStringLiteral("f2"))));
    tapTable(QStringLiteral("8"));
    EXPECT_EQ(find<TableTile>(keys::table(QStringLiteral("8")))->accessibleName(), u"Table 8 · Occupied");
    EXPECT_EQ(textOf(keys::status), u"Free · 4 seats");
    EXPECT_EQ(textOf(keys::open), u"New order");
    EXPECT_EQ(find(keys::move), nullptr);
    ASSERT_TRUE(tap(keys::open));
    ASSERT_TRUE(waitFor([&] { return !navigations.isEmpty(); }));
    // The address uses the fetched order's local id, "srv-L", not its back office id "o-srv".
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /restaurant?order=srv-L")});
    EXPECT_EQ(dialog(keys::guestsDialog), nullptr);
}

// Without a connection the back office's order can't be fetched, so the till asks for guests and
// starts an order of its own on the same table.
TEST_F(TablesScreenTest, ATableHeldOnlyByAServerOrderTakesALocalOrderWhileOffline)
{
    offline();
    // The controller notices the lost connection on its tick; before that it would still count
    // itself online, hence the check that follows.
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    open();
    ASSERT_TRUE(tap(keys::floor(QStringLiteral("f2"))));
    tapTable(QStringLiteral("8"));
    ASSERT_TRUE(tap(keys::open));
    ASSERT_NE(dialog(keys::guestsDialog), nullptr);
    ASSERT_TRUE(tap(keys::guests(2)));
    ASSERT_TRUE(waitFor([&] { return !navigations.isEmpty(); }));
    const std::optional<RestOrder> made = rest->orderForTable(QStringLiteral("t8"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->guests, 2);
}

// At the till's own window sizes, in both languages, every guest button and
// the table picker's tables are in view without scrolling.
TEST_F(TablesScreenTest, TheGuestsAndTablePickersFitTheTillsWindows)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            open(false, size.width());
            // open() sets the width but uses its own height of 820, so root and screen are brought
            // to the till's real size afterwards.
            root->resize(size);
            screen->setGeometry(root->rect());
            settle();

            tapTable(QStringLiteral("3"));
            ASSERT_TRUE(tap(keys::open));
            t1ui::T1Dialog* d = dialog(keys::guestsDialog);
            ASSERT_NE(d, nullptr);
            settle();
            QStringList guests;
            for (int n = 1; n <= 8; ++n)
                guests << keys::guests(n);
            EXPECT_TRUE(allWhollyShown(d, guests));
            // Beyond the buttons being in view, the dialog itself must not be taller than the
            // window.
            EXPECT_LE(d->height(), size.height());
            d->reject();
            settle();

            tapTable(QStringLiteral("2"));
            ASSERT_TRUE(tap(keys::move));
            d = dialog(keys::pickDialog);
            ASSERT_NE(d, nullptr);
            settle();
            // With an order on table 2, tables 1 and 6 are the only free ones in the plan, so
            // these two are the complete list.
            EXPECT_TRUE(allWhollyShown(d, {keys::pickTable(QStringLiteral("1")), keys::pickTable(QStringLiteral("6"))}));
            EXPECT_LE(d->height(), size.height());
            d->reject();
            settle();
        }
    }
}

// Sets up each kind of table at once: own order (2), another order (3), billed (7), reserved (4),
// being cleaned (5), held by the back office (8) and free (1 and 6). The two pickers must then
// divide them differently.
TEST_F(TablesScreenTest, ThePickersOfferOnlyTheTablesTheyMay)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    placed(QStringLiteral("B"), QStringLiteral("t3"));
    RestOrder billed = placed(QStringLiteral("C"), QStringLiteral("t7"));
    billed.billPrinted = true;
    rest->put(billed);
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));

    // Move: free tables only, in floor order (hall, then roof): not the
    // order's own, reserved, paid, billed or server-held ones.
    ASSERT_TRUE(tap(keys::move));
    // Both pickers use the same dialog key, so the title is what tells them apart.
    t1ui::T1Dialog* d = dialog(keys::pickDialog);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), u"Move to table");
    EXPECT_EQ(offered(d, QStringLiteral("pick-table-")),
              (QStringList{keys::pickTable(QStringLiteral("1")), keys::pickTable(QStringLiteral("6"))}));
    pictureOf(d, QStringLiteral("tables-move-en"));
    // The table picker reads in English and names every control.
    EXPECT_EQ(accessibilityFaults(d).join(u'\n').toStdString(), "");
    EXPECT_EQ(arabicTexts(d).join(u'\n').toStdString(), "");
    d->reject();

    // Merge: the tables with an order of this till, not one held only by the
    // back office's order.
    ASSERT_TRUE(tap(keys::merge));
    d = dialog(keys::pickDialog);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), u"Merge with table");
    EXPECT_EQ(offered(d, QStringLiteral("pick-table-")),
              (QStringList{keys::pickTable(QStringLiteral("3")), keys::pickTable(QStringLiteral("7"))}));
    d->reject();
    settle();
    // Closing both dialogs without a choice leaves the order where it was.
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->tableId, u"t2");
}

// With table 2 these orders take all the free tables of both floors; 4 is reserved, 5 is being
// cleaned and 8 is held by the back office. A move then has no target, while a merge has the four
// other orders.
TEST_F(TablesScreenTest, APickerWithoutCandidatesSaysSo)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    for (const char* t : {"t1", "t3", "t6", "t7"})
        placed(QString::fromLatin1(t) + QStringLiteral("-order"), QString::fromLatin1(t));
    open();
    // The expected title of the empty state in each language. The merge case leaves them blank
    // because with four candidates no empty state exists to compare.
    struct Case {
        QString action;
        QString en;
        QString ar;
        int candidates;
    };
    // Every free table is taken; the other tables' orders can merge.
    const Case cases[] = {
        {keys::move, QStringLiteral("No free table"), QStringLiteral("ما فيه طاولة فارغة"), 0},
        {keys::merge, QString(), QString(), 4},
    };
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        settle();
        tapTable(QStringLiteral("2"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.action.toStdString());
            ASSERT_TRUE(tap(c.action));
            t1ui::T1Dialog* d = dialog(keys::pickDialog);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(offered(d, QStringLiteral("pick-table-")).size(), c.candidates);
            auto* empty = d->findChild<t1ui::T1EmptyState*>(keys::pickEmpty);
            // The empty state must be there exactly when no table is offered, and not alongside a
            // list.
            EXPECT_EQ(empty != nullptr, c.candidates == 0);
            if (empty) {
                EXPECT_EQ(empty->args().title, en ? c.en : c.ar);
            }
            if (empty && !en)
                pictureOf(d, QStringLiteral("tables-move-none-ar"));
            d->reject();
            settle();
        }
    }
    // With one order only, merging has nothing to offer.
    for (const char* t : {"t1", "t3", "t6", "t7"})
        rest->discard(QString::fromLatin1(t) + QStringLiteral("-order"));
    setLanguage(QStringLiteral("en"));
    settle();
    // Table 2 is still selected from the loop, so the action can be pressed without tapping the
    // table again.
    ASSERT_TRUE(tap(keys::merge));
    t1ui::T1Dialog* d = dialog(keys::pickDialog);
    ASSERT_NE(d, nullptr);
    auto* empty = d->findChild<t1ui::T1EmptyState*>(keys::pickEmpty);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->args().title, u"No other occupied table");
    d->reject();
}

// After a move the selection follows the order to its new table, so the panel goes on showing the
// same order and not an empty table 2.
TEST_F(TablesScreenTest, MovingSelectsTheDestinationAndSaysWhere)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    ASSERT_TRUE(tap(keys::move));
    ASSERT_NE(dialog(keys::pickDialog), nullptr);
    ASSERT_TRUE(tap(keys::pickTable(QStringLiteral("6"))));
    ASSERT_TRUE(waitFor([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), u"Order moved to table 6");
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->tableId, u"t6");
    EXPECT_EQ(tables()->selectedTableId(), u"t6");
    EXPECT_EQ(textOf(keys::title), u"Table 6");
    EXPECT_TRUE(find<TableTile>(keys::table(QStringLiteral("6")))->isSelected());
}

// A move is applied on the till and queued for later, so it works offline. A merge is held back
// until the till is online again.
TEST_F(TablesScreenTest, MergeWaitsForTheConnectionWhileMoveWorksOffline)
{
    // Sent while still online. That leaves the queue empty, so the one entry found later can only
    // be the move.
    sent(QStringLiteral("A"), QStringLiteral("t2"));
    offline();
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    EXPECT_FALSE(enabled(keys::merge));
    EXPECT_TRUE(enabled(keys::bill));
    EXPECT_TRUE(enabled(keys::split));
    ASSERT_TRUE(tap(keys::move));
    ASSERT_TRUE(tap(keys::pickTable(QStringLiteral("1"))));
    ASSERT_TRUE(waitFor([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->tableId, u"t1");
    // Queued for the back office.
    ASSERT_EQ(rest->queue().size(), 1u);
    EXPECT_EQ(rest->queue().front().kind, u"move");

    online();
    // The merge button comes back on the same open screen, after the tick has noticed the
    // connection.
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    settle();
    EXPECT_TRUE(enabled(keys::merge));
}

// The selected table's order takes in the other one: A ends with its own two lines and B's two, B
// is cancelled and its table becomes free.
TEST_F(TablesScreenTest, MergingTakesTheOtherTablesOrderInAndKeepsTheSelection)
{
    // Both orders are made known to the back office first, because the merge is carried out there.
    sent(QStringLiteral("A"), QStringLiteral("t2"));
    sent(QStringLiteral("B"), QStringLiteral("t3"));
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    ASSERT_TRUE(tap(keys::merge));
    ASSERT_TRUE(tap(keys::pickTable(QStringLiteral("3"))));
    ASSERT_TRUE(waitFor([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), u"Table 3's order joined this table");
    EXPECT_EQ(rest->byLocal(QStringLiteral("B"))->status, u"cancelled");
    EXPECT_EQ(rest->byLocal(QStringLiteral("A"))->live().size(), 4u);
    EXPECT_EQ(tables()->selectedTableId(), u"t2");
    settle();
    EXPECT_EQ(find<TableTile>(keys::table(QStringLiteral("3")))->shows().state, u"free");
    // One request for one press: the back office's log must hold a single merge entry.
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("merge")).size(), 1);
}

// Checks that the till changes its own orders only after the back office has agreed.
TEST_F(TablesScreenTest, ARefusedMergeIsShownAndChangesNothing)
{
    sent(QStringLiteral("A"), QStringLiteral("t2"));
    sent(QStringLiteral("B"), QStringLiteral("t3"));
    // The merge address contains the back office id of the order that takes the other in, which
    // exists only after sent().
    const QString id = *rest->byLocal(QStringLiteral("A"))->id;
    // The scripted refusal answers one request. The notice must show the reply's own English
    // message, not a general one.
    office.scriptOnce(QStringLiteral("/v1/pos/restaurant/orders/") + id + QStringLiteral("/merge"),
                      FakeReply::error(422, QStringLiteral("order.merge_invalid"), QStringLiteral("ما ينفع الدمج"),
                                       QStringLiteral("These orders cannot be merged")));
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    ASSERT_TRUE(tap(keys::merge));
    ASSERT_TRUE(tap(keys::pickTable(QStringLiteral("3"))));
    ASSERT_TRUE(waitFor([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), u"These orders cannot be merged");
    EXPECT_EQ(rest->byLocal(QStringLiteral("B"))->status, u"open");
    EXPECT_EQ(tables()->selectedTableId(), u"t2");
}

// A bill counts as printed from the moment of the press, before the printer has answered, so the
// table turns to "billed" even when printing fails.
TEST_F(TablesScreenTest, PrintingTheBillMarksItFirstWhateverThePrinterDoes)
{
    // Whether a printer is set up, whether it fails, how many jobs it should receive, and whether
    // the success notice appears. With no printer the notice still shows though no job is sent.
    struct Case {
        const char* name;
        bool printer;
        bool fails;
        int jobs;
        bool notice;
    };
    const Case cases[] = {
        {"no printer set up", false, false, 0, true},
        {"printer", true, false, 1, true},
        {"printer fails", true, true, 0, false},
    };
    QStringList escaped;
    // A failed print shows no notice here; its error reaches the handler for spawned tasks, where
    // this list collects it.
    setSpawnErrorHandler([&escaped](std::exception_ptr, const QString& what) { escaped << what; });
    setLanguage(QStringLiteral("en"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs an order that has not been billed yet, so the former one is dropped and
        // placed anew.
        rest->discard(QStringLiteral("A"));
        placed(QStringLiteral("A"), QStringLiteral("t2"));
        PrinterConfig config = controller->printer();
        config.kind = c.printer ? PrinterKind::network : PrinterKind::none;
        config.address = QStringLiteral("10.0.0.9");
        await(controller->setPrinter(config));
        // Set in each round, also to none, because a failure left over from an earlier case would
        // otherwise still apply.
        printer.setFailure(c.fails ? std::optional<PrinterException>(PrinterException(
                                         QStringLiteral("الطابعة لا ترد"), QStringLiteral("The printer does not answer")))
                                   : std::nullopt);
        // The fake printer keeps its jobs across the rounds, so only the difference counts.
        const qsizetype jobsBefore = printer.jobs().size();
        escaped.clear();
        open();
        tapTable(QStringLiteral("2"));
        // A notice left from the round before would satisfy the wait below at once, before this
        // round has printed anything.
        NoticeHost::maybeOf(root.get())->hide();
        ASSERT_TRUE(tap(keys::bill));
        // Marked at once, before anything is printed.
        EXPECT_TRUE(rest->byLocal(QStringLiteral("A"))->billPrinted);
        if (c.notice) {
            ASSERT_TRUE(waitFor([&] { return !noticeText().isEmpty(); }));
            EXPECT_EQ(noticeText(), u"Bill printed for the table");
        } else {
            ASSERT_TRUE(waitFor([&] { return !escaped.isEmpty(); }));
            EXPECT_EQ(noticeText(), QString());
        }
        EXPECT_EQ(printer.jobs().size() - jobsBefore, c.jobs);
        settle();
        EXPECT_EQ(find<TableTile>(keys::table(QStringLiteral("2")))->shows().state, u"billed");
    }
}

// Builds the bill straight from an order, without the screen. The voided line stays on the bill,
// marked as void, but counts toward neither the total nor the VAT.
TEST_F(TablesScreenTest, ThePreBillCarriesTheOrderAndItsTaxes)
{
    RestOrder o = placed(QStringLiteral("A"), QStringLiteral("t2"));
    o.number = QStringLiteral("17");
    o.serviceChargePct = Dec::of(10);
    // A copy of the burger under its own key: were it counted, the lines would come to 60 instead
    // of 35.
    RestItem voided = o.items.front();
    voided.key = QStringLiteral("A-void");
    voided.status = QStringLiteral("void");
    o.items.push_back(voided);
    const PreBillOrder bill = preBillOf(o, controller->catalog());
    EXPECT_EQ(bill.number, QStringLiteral("17"));
    EXPECT_EQ(bill.guests, 3);
    ASSERT_EQ(bill.items.size(), 3u);
    EXPECT_EQ(bill.items[0].modifierNames, QStringList{QStringLiteral("جبن")});
    EXPECT_TRUE(bill.items[2].voided);
    // Live lines 35, service charge 3.50; VAT is the standard share of each.
    EXPECT_EQ(bill.total().toFixed(2), u"38.50");
    EXPECT_EQ(round2(bill.vat()).toFixed(2), u"5.02");
    // Printed between the subtotal and the total, as the order screen shows it.
    EXPECT_EQ(bill.serviceChargePct, Dec::of(10));
    // The empty source and the invalid date are enough, since only the amounts are compared.
    const ReceiptData printed = preBillReceipt(ReceiptSource{}, bill, QStringLiteral("2"), QDateTime());
    EXPECT_EQ(printed.subtotal, u"35.00");
    EXPECT_EQ(printed.charges, (std::vector<ReceiptCharge>{{QStringLiteral("رسوم خدمة 10%"), QStringLiteral("3.50")}}));
    EXPECT_EQ(printed.payable, u"38.50");

    // A zero-rated cola carries no VAT: only the burger's and the charge's.
    CatalogParts parts;
    Product cola;
    cola.id = QStringLiteral("p-cola");
    cola.tax = TaxSpec::forProduct(QStringLiteral("Z"), std::nullopt, QStringLiteral("VATEX-SA-32"));
    parts.products.append(cola);
    // This catalog holds the cola alone. The burger is not found in it and is still taxed at the
    // standard rate: (25 + 3.50) × 15/115 = 3.717, rounded to 3.72.
    const PreBillOrder zero = preBillOf(o, Catalog(parts));
    EXPECT_EQ(zero.items[1].vat, Dec::zero());
    EXPECT_EQ(round2(zero.vat()).toFixed(2), u"3.72");
}

// The printed bill shows the VAT the sale will carry (its lines' net
// amounts rounded each, then taxed), where 15/115 of its total, or of each
// line, is a halala short.
TEST_F(TablesScreenTest, ThePreBillPrintsTheVatOfTheSale)
{
    // An order given by its lines, with the total and the VAT expected in print. The amounts are
    // chosen so that the ways of rounding differ by 0.01.
    struct Case {
        const char* what;
        OrderType type;
        std::vector<std::pair<const char*, int>> lines; // unit price, quantity
        const char* total;
        const char* vat;
    };
    const Case cases[] = {
        {"a table's order", OrderType::dineIn, {{"10.05", 1}, {"10.05", 1}, {"16.58", 1}}, "36.68", "4.79"},
        {"a takeaway", OrderType::takeaway, {{"11.00", 3}}, "33.00", "4.31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RestOrder o;
        o.localId = QString::fromLatin1(c.what);
        o.type = c.type;
        int n = 0;
        for (const auto& [price, qty] : c.lines) {
            RestItem item;
            item.key = o.localId + QString::number(++n);
            item.productId = QStringLiteral("p-dish-%1").arg(n);
            item.nameAr = QStringLiteral("طبق");
            item.qty = Dec::of(qty);
            // Parsed from text to keep the price exact; 10.05 has no exact binary fraction.
            item.unitPrice = Dec::parse(price);
            item.lineTotal = item.unitPrice * item.qty;
            o.items.push_back(item);
        }
        rest->put(o);
        // This overload also takes the restaurant controller, and the printed VAT must equal the
        // controller's own figure for the same order.
        const ReceiptData printed = preBillReceipt(ReceiptSource{}, preBillOf(o, *rest, controller->catalog()),
                                                   std::nullopt, QDateTime());
        EXPECT_EQ(printed.payable, QString::fromLatin1(c.total));
        EXPECT_EQ(printed.vat, QString::fromLatin1(c.vat));
        EXPECT_EQ(printed.vat, rest->billVat(o));
    }
}

// Replaces the split dialog by a step the test can hold open, to show that a second press while it
// runs is ignored and that the button works again once the step has ended, with or without a
// result.
TEST_F(TablesScreenTest, SplitRunsOncePerPressUntilItsStepEnds)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    setLanguage(QStringLiteral("en"));
    open();
    int calls = 0;
    // The gate sits behind a second pointer so the test can put in a new closed gate for the next
    // call. The answer is shared in the same way and can be changed while a call is waiting.
    auto slot = std::make_shared<std::shared_ptr<Gate>>(std::make_shared<Gate>());
    auto answer = std::make_shared<std::optional<std::vector<RestOrder>>>();
    tables()->setSplitStep([&calls, slot, answer](QWidget*, RestOrder order) -> QCoro::Task<std::optional<std::vector<RestOrder>>> {
        ++calls;
        // An EXPECT and not an ASSERT: a failed ASSERT runs a plain return, which a coroutine does
        // not allow.
        EXPECT_EQ(order.localId, u"A");
        // Copies the gate in use now, so swapping the slot later doesn't move a waiting call to
        // the new gate.
        const std::shared_ptr<Gate> gate = *slot;
        co_await gate->wait();
        // Read only after the gate has opened. Until the test sets an answer it is empty, which
        // counts as declined.
        co_return std::optional<std::vector<RestOrder>>(*answer);
    });
    tapTable(QStringLiteral("2"));
    ASSERT_TRUE(tap(keys::split));
    ASSERT_TRUE(tap(keys::split));
    settle();
    EXPECT_EQ(calls, 1);
    // Declined: no notice, and the next press runs it again.
    std::shared_ptr<Gate> first = *slot;
    *slot = std::make_shared<Gate>();
    first->open();
    settle();
    EXPECT_EQ(noticeText(), QString());
    ASSERT_TRUE(tap(keys::split));
    ASSERT_TRUE(tap(keys::split));
    settle();
    EXPECT_EQ(calls, 2);
    // Two blank orders are enough: the notice takes its number from how many parts come back.
    RestOrder part;
    *answer = std::vector<RestOrder>{part, part};
    (*slot)->open();
    ASSERT_TRUE(waitFor([&] { return !noticeText().isEmpty(); }));
    EXPECT_EQ(noticeText(), u"Split into 2 bills");
}

// Runs the screen's own split dialog, with no step set by the test, and closes it twice in a row.
TEST_F(TablesScreenTest, SplitWithTheSplitDialogThatGivesNoneShowsNothing)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    // The dialog opens and is closed without a split: nothing is shown and
    // the order stays whole.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(tap(keys::split));
        ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::splitDialog) != nullptr; }));
        dialogNamed(rest_keys::splitDialog)->reject();
        // The dialog closes asynchronously; without this wait the next round could find the old
        // dialog and take it for a new one.
        ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::splitDialog) == nullptr; }));
        settle();
        EXPECT_EQ(noticeText(), QString());
        EXPECT_EQ(rest->openOrders().size(), 1u);
        // Nothing holds the press: the next round opens the dialog again.
        ASSERT_TRUE(waitFor([&] { return enabled(keys::split); }));
    }
}

// The order still holds its table although each of its lines is void, so it can be opened, moved
// or merged, but there is nothing to bill or split.
TEST_F(TablesScreenTest, AnOrderWithoutLiveItemsCannotBeBilledOrSplit)
{
    RestOrder o = placed(QStringLiteral("A"), QStringLiteral("t2"));
    for (RestItem& i : o.items)
        i.status = QStringLiteral("void");
    // The voided lines only count once the changed copy is stored.
    rest->put(o);
    open();
    tapTable(QStringLiteral("2"));
    EXPECT_TRUE(enabled(keys::move));
    EXPECT_TRUE(enabled(keys::merge));
    EXPECT_FALSE(enabled(keys::bill));
    EXPECT_FALSE(enabled(keys::split));
    EXPECT_TRUE(enabled(keys::open));
}

// The same screen serves waiter and cashier. The waiter can bill but not split, has no way back to
// the cashier's screen, and opens orders under the waiter's address.
TEST_F(TablesScreenTest, WaiterModeHasNoBackButtonNoSplitAndOpensTheWaitersView)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    open(/*waiter=*/true);
    EXPECT_EQ(find(keys::back), nullptr);
    tapTable(QStringLiteral("2"));
    EXPECT_FALSE(enabled(keys::split));
    EXPECT_TRUE(enabled(keys::bill));
    ASSERT_TRUE(tap(keys::open));
    ASSERT_TRUE(waitFor([&] { return !navigations.isEmpty(); }));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /waiter?order=A")});

    // The cashier's screen goes back to the restaurant cashier.
    navigations.clear();
    open(false);
    ASSERT_TRUE(tap(keys::back));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /restaurant")});
}

// Selection and shown floor are independent: the panel keeps table 2 of the hall while the roof's
// tiles are shown.
TEST_F(TablesScreenTest, TheSelectionSurvivesAnotherFloorAndARemovedFloorFallsBackToTheFirst)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    ASSERT_TRUE(tap(keys::floor(QStringLiteral("f2"))));
    settle();
    EXPECT_EQ(tilesShown(), (QStringList{keys::table(QStringLiteral("7")), keys::table(QStringLiteral("8"))}));
    EXPECT_EQ(textOf(keys::title), u"Table 2");
    EXPECT_TRUE(find<t1ui::T1Button>(keys::floor(QStringLiteral("f2")))->isSelected());

    // The roof goes from the setup while shown: the hall shows again.
    setup(R"({"floors": [{"id": "f1", "nameAr": "الصالة", "sort": 1, "tables": [
        {"id": "t1", "name": "1"}, {"id": "t2", "name": "2"}]}]})");
    settle();
    EXPECT_EQ(tilesShown(), (QStringList{keys::table(QStringLiteral("1")), keys::table(QStringLiteral("2"))}));
    EXPECT_TRUE(find<t1ui::T1Button>(keys::floor(QStringLiteral("f1")))->isSelected());
    // Without an English name the floor reads in Arabic.
    EXPECT_EQ(find<t1ui::T1Button>(keys::floor(QStringLiteral("f1")))->label(), u"الصالة");
}

// At a width of 800 the panel has a fixed height and appears only with a selection; at 1280 it has
// a fixed width and is there from the start.
TEST_F(TablesScreenTest, TheNarrowScreenShowsThePanelOnlyForASelectedTable)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    open(false, 800);
    EXPECT_FALSE(panelShown());
    tapTable(QStringLiteral("2"));
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(find(keys::panel)->height(), TablesScreen::kPanelHeight);
    picture(QStringLiteral("tables-narrow-ar"));

    // Wide: always beside the plan, with a hint until a table is picked.
    open(false, 1280);
    ASSERT_TRUE(panelShown());
    EXPECT_EQ(find(keys::panel)->width(), TablesScreen::kPanelWidth);
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(textOf(keys::hint), u"Pick a table to see its order");
    // Growing past the limit moves the panel beside the plan.
    open(false, 800);
    EXPECT_FALSE(panelShown());
    root->resize(1280, 820);
    // The same screen is resized, not reopened, so the layout must change on the resize itself.
    screen->resize(1280, 820);
    settle();
    EXPECT_TRUE(panelShown());
}

// Checks the rows by key and then by text. The voided burger has no row and is not in the total,
// which stays at 35.00 instead of 60.00.
TEST_F(TablesScreenTest, ThePanelListsTheLiveLinesAndTheTotal)
{
    RestOrder o = placed(QStringLiteral("A"), QStringLiteral("t2"));
    RestItem voided = o.items.front();
    voided.key = QStringLiteral("A-void");
    voided.status = QStringLiteral("void");
    o.items.push_back(voided);
    rest->put(o);
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    EXPECT_EQ(textOf(keys::title), u"Table 2");
    // Each line gives four keys in order: the row, its quantity, its name and its total. The exact
    // list also shows that no A-void row is there.
    EXPECT_EQ(keysUnder(screen, {QStringLiteral("t-item-")}),
              (QStringList{keys::item(QStringLiteral("A-1")), keys::item(QStringLiteral("A-1")) + QStringLiteral("-qty"),
                           keys::item(QStringLiteral("A-1")) + QStringLiteral("-name"),
                           keys::item(QStringLiteral("A-1")) + QStringLiteral("-total"), keys::item(QStringLiteral("A-2")),
                           keys::item(QStringLiteral("A-2")) + QStringLiteral("-qty"),
                           keys::item(QStringLiteral("A-2")) + QStringLiteral("-name"),
                           keys::item(QStringLiteral("A-2")) + QStringLiteral("-total")}));
    EXPECT_EQ(textOf(keys::item(QStringLiteral("A-1")) + QStringLiteral("-qty")), u"1× ");
    // The chosen modifier follows the dish's name after a dash, in the same language as the name.
    EXPECT_EQ(textOf(keys::item(QStringLiteral("A-1")) + QStringLiteral("-name")), u"Burger — Cheese");
    EXPECT_EQ(textOf(keys::item(QStringLiteral("A-2")) + QStringLiteral("-qty")), u"2× ");
    // No English name: the Arabic one.
    EXPECT_EQ(textOf(keys::item(QStringLiteral("A-2")) + QStringLiteral("-name")), u"كولا");
    EXPECT_EQ(find<t1ui::T1Amount>(keys::total)->amount(), u"35.00");
    picture(QStringLiteral("tables-panel-en"));

    setLanguage(QStringLiteral("ar"));
    EXPECT_EQ(textOf(keys::item(QStringLiteral("A-1")) + QStringLiteral("-name")), u"برجر — جبن");
    EXPECT_EQ(textOf(keys::title), u"طاولة 2");
    picture(QStringLiteral("tables-panel-ar"));
}

// Goes through the load's outcomes on one screen: a failed first load shows the error with a
// retry, the retry shows the plan, and a later failed refresh leaves that plan in place.
TEST_F(TablesScreenTest, ThePlanAreaSaysWhyThereIsNoPlan)
{
    // A device that never loaded its setup, whose load fails.
    auto fresh = std::make_unique<RestaurantController>(*controller);
    // The screen finds its restaurant controller through the root, so this must be done before
    // open(). The kitchen stays the same.
    RestaurantScope::installOn(root.get(), *fresh, RestaurantScope::kitchenOf(root.get()));
    // This script goes on answering until it is cleared, so the retry below needs it removed
    // first.
    office.script(QStringLiteral("/v1/pos/restaurant"), FakeReply::error(500, QStringLiteral("server.error"),
                                                                        QStringLiteral("تعطل الخادم"),
                                                                        QStringLiteral("The server broke")));
    await(fresh->refreshSetup());
    ASSERT_FALSE(fresh->setupLoaded());
    setLanguage(QStringLiteral("en"));
    open();
    auto* error = find<t1ui::T1ErrorState>(keys::error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->titleText(), u"Could not load the tables");
    EXPECT_EQ(error->descriptionText(), u"The server broke");
    picture(QStringLiteral("tables-error-en"));
    // Retry loads it again.
    office.clearScripts();
    office.state().restaurant.setup = Json::parse(kPlan);
    EXPECT_EQ(find<t1ui::T1Button>(QString::fromLatin1(t1ui::keys::ErrorRetry))->label(), u"Try again");
    ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::ErrorRetry)));
    // Both conditions are needed: the plan has to be there and the load has to be over before the
    // tiles are counted.
    ASSERT_TRUE(waitFor([&] { return fresh->setupLoaded() && !fresh->setupLoading(); }));
    settle();
    EXPECT_EQ(tilesShown().size(), 6);

    // Once loaded, a failed refresh keeps the plan.
    office.script(QStringLiteral("/v1/pos/restaurant"), FakeReply::error(500, QStringLiteral("server.error")));
    await(fresh->refreshSetup());
    settle();
    EXPECT_EQ(tilesShown().size(), 6);
    EXPECT_EQ(find(keys::error), nullptr);
    // The screen uses the local controller, which is destroyed when the test ends. The screen goes
    // first, its pointer is cleared so that it isn't deleted twice, and the root gets the shared
    // controller back.
    delete screen;
    screen = nullptr;
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
}

// A loaded setup with no floors is neither an error nor a loading state. Online it explains where
// to design the floor and offers a refresh; offline, where a refresh could not work, the text
// changes and the button is gone.
TEST_F(TablesScreenTest, WithoutFloorsTheEmptyStateOffersARefreshOnlyOnline)
{
    setup(R"({"floors": []})");
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        auto* empty = find<t1ui::T1EmptyState>(keys::empty);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->args().title, en ? QStringLiteral("No floor plan for this branch")
                                          : QStringLiteral("ما فيه مخطط صالة لهذا الفرع"));
        EXPECT_EQ(empty->args().description, en ? QStringLiteral("Design the floor in the dashboard → POS → Tables.")
                                                : QStringLiteral("صمّم الصالة والطاولات من لوحة التحكم ← نقاط البيع ← الطاولات."));
        EXPECT_TRUE(enabled(keys::refresh));
        picture(en ? QStringLiteral("tables-empty-en") : QStringLiteral("tables-empty-ar"));
    }
    // Refresh loads the setup again.
    office.state().restaurant.setup = Json::parse(kPlan);
    ASSERT_TRUE(tap(keys::refresh));
    ASSERT_TRUE(waitFor([&] { return !rest->floors().empty() && !rest->setupLoading(); }));
    settle();
    EXPECT_EQ(tilesShown().size(), 6);

    // Empties the plan again while still online, then cuts the connection.
    setup(R"({"floors": []})");
    offline();
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    setLanguage(QStringLiteral("en"));
    open();
    auto* empty = find<t1ui::T1EmptyState>(keys::empty);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->args().description, u"The device is offline and has not loaded the plan yet.");
    EXPECT_EQ(find(keys::refresh), nullptr);
}

// Holds the first load open with a reply that never comes, so the loading state can be looked at
// for as long as the test needs.
TEST_F(TablesScreenTest, WhileTheFirstSetupLoadsTheSkeletonShows)
{
    auto fresh = std::make_unique<RestaurantController>(*controller);
    RestaurantScope::installOn(root.get(), *fresh, RestaurantScope::kitchenOf(root.get()));
    office.script(QStringLiteral("/v1/pos/restaurant"), FakeReply::hanging());
    // The silent back office is given up on when the test says, not when the
    // client's own time limit passes, however slowly the screen is built.
    client.setTimeout(std::chrono::minutes(10));
    // Spawned and not awaited, because awaiting would wait for the reply that is held back. The
    // load must already be marked as running when spawn returns.
    spawn(fresh->refreshSetup(), QStringLiteral("setup"));
    ASSERT_TRUE(fresh->setupLoading());
    open();
    EXPECT_NE(find<t1ui::T1SkeletonList>(keys::loading), nullptr);
    picture(QStringLiteral("tables-loading-ar"));
    // The network gives up on the silent back office.
    office.dropHanging();
    // The load has to end before its controller is destroyed, since the running task still works
    // on it.
    ASSERT_TRUE(waitFor([&] { return !fresh->setupLoading(); }));
    delete screen;
    // Screen first, then the root's controller, then the local one: nothing may still refer to it
    // when it goes.
    screen = nullptr;
    RestaurantScope::installOn(root.get(), *rest, RestaurantScope::kitchenOf(root.get()));
    fresh.reset();
}

// Opens the screen with a plain and a billed order and a selected table, so that tiles, legend and
// panel all have content when their texts and control names are checked.
TEST_F(TablesScreenTest, EnglishReadsAllEnglishAndEveryControlHasANameInBothLanguages)
{
    placed(QStringLiteral("A"), QStringLiteral("t2"));
    RestOrder billed = placed(QStringLiteral("B"), QStringLiteral("t3"));
    billed.billPrinted = true;
    rest->put(billed);
    for (const bool en : {true, false}) {
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        tapTable(QStringLiteral("2"));
        // Only the English round looks for Arabic text; names of controls are checked in both.
        if (en) {
            // The shop's data: the cashier's name, item names without an English one.
            EXPECT_EQ(arabicTextsShown({controller->session()->name, PosTopBar::firstWord(controller->session()->name), QStringLiteral("كولا")}).join(u'\n').toStdString(), "");
        }
        EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
        picture(en ? QStringLiteral("tables-screen-en") : QStringLiteral("tables-screen-ar"));
    }
}

} // namespace
} // namespace pos::test

namespace pos::test {
namespace {

// A split bill leaves its parts on the table: the table shows them, one
// after the other, and opens the part to pay, never the order they came
// from (which cannot be paid any more).
TEST_F(TablesScreenTest, ASplitTableShowsAndOpensItsPartsOneAfterTheOther)
{
    // The back office must know the order before it can be split there.
    sent(QStringLiteral("A"), QStringLiteral("t2"));
    const std::vector<RestOrder> parts = await(rest->split(QStringLiteral("A"), QStringLiteral("equal"), 2));
    ASSERT_EQ(parts.size(), 2u);
    setLanguage(QStringLiteral("en"));
    open();
    tapTable(QStringLiteral("2"));
    // The panel's total is that of the first part alone, not the 35.00 of the whole order.
    EXPECT_EQ(find<t1ui::T1Amount>(keys::total)->amount(), parts[0].total().toFixed(2));
    ASSERT_TRUE(tap(keys::open));
    ASSERT_TRUE(waitFor([&] { return navigations.size() == 1; }));
    EXPECT_EQ(navigations.last(), QStringLiteral("go /restaurant?order=") + parts[0].localId);

    // The first part paid: the second one is the table's.
    rest->put(rest->byLocal(parts[0].localId)->copyWith({.status = QStringLiteral("paid")}));
    settle();
    ASSERT_TRUE(tap(keys::open));
    ASSERT_TRUE(waitFor([&] { return navigations.size() == 2; }));
    EXPECT_EQ(navigations.last(), QStringLiteral("go /restaurant?order=") + parts[1].localId);
}

} // namespace
} // namespace pos::test
