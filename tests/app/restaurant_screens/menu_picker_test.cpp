/*
 * Drives the menu picker as a real widget over a small catalog held in the fixture, and checks
 * what it lists, shows and reports back. A test puts products into that catalog, builds a picker
 * with the cashier's or the waiter's arguments, then types, taps or changes the language. Expected
 * results are read from the results view's model, from the cards and category chips found by
 * object name, and from the lists that the pick and long-press callbacks fill. Work is
 * asynchronous, so the event loop has to settle or a condition has to be awaited before the
 * outcome is read. Building another picker destroys the one before it, together with its cards.
 */
#include "restaurant_screen_fixture.h"
#include "screen_walk.h"

#include "restaurant_screens/menu_picker.h"
#include "restaurant_screens/menu_results.h"
#include "restaurant_screens/nutrition_facts.h"
#include "restaurant_screens/rest_keys.h"

#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/pos/t1_category_bar.h"
#include "t1_ui/pos/t1_product_card.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/t1_keys.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace pos::test {
namespace {

// The burger has options; the cola is sold out.
const char* kSetup = R"({
  "groups": [
    {"id": "size", "nameAr": "الحجم", "nameEn": "Size", "minSelect": 1, "maxSelect": 1, "modifiers": [
      {"id": "small", "groupId": "size", "nameAr": "صغير", "nameEn": "Small", "price": "0", "isDefault": true}]}],
  "productGroups": [{"groupId": "size", "productId": "burger", "sort": 1}],
  "soldOut": ["cola"]
})";

// Builds a product whose search keys all derive from its id: "juice" gets the SKU JUICE and the
// barcode 629000juice, which is why the query "629000ju" finds it. An id reused for several
// products therefore gives them the same SKU and barcode.
Product dish(const char* id, const QString& ar, const QString& en, const char* price, const char* category)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.sku = QString::fromLatin1(id).toUpper();
    p.nameAr = ar;
    // An empty English name is left unset rather than stored as an empty string, so the product
    // has no English name at all. The kunafa relies on this to show its Arabic name on an English
    // interface.
    if (!en.isEmpty())
        p.nameEn = en;
    p.salePrice = QString::fromLatin1(price);
    p.categoryId = QString::fromLatin1(category);
    p.barcodes = {{QStringLiteral("629000") + QString::fromLatin1(id), std::nullopt, std::nullopt}};
    return p;
}

// Burgers, drinks and sweets (the sweets have no English name); only the
// kunafa carries nutrition data.
CatalogParts menu()
{
    CatalogParts parts;
    // The number at the end of each category follows the list order. The sweets come last because
    // a test drops them with removeLast().
    parts.categories = {{QStringLiteral("c-burgers"), QStringLiteral("برجر"), QStringLiteral("Burgers"), 1},
                        {QStringLiteral("c-drinks"), QStringLiteral("مشروبات"), QStringLiteral("Drinks"), 2},
                        {QStringLiteral("c-sweets"), QStringLiteral("حلى"), QString(), 3}};
    // The order here is the catalog order that kAll and the listing checks expect, so a product
    // added or moved changes those expectations too.
    parts.products = {
        dish("burger", QStringLiteral("برجر لحم"), QStringLiteral("Beef burger"), "24", "c-burgers"),
        dish("chicken", QStringLiteral("برجر دجاج"), QStringLiteral("Chicken burger"), "21.5", "c-burgers"),
        dish("cola", QStringLiteral("كولا"), QStringLiteral("Cola"), "6", "c-drinks"),
        dish("juice", QStringLiteral("عصير برتقال"), QStringLiteral("Orange juice"), "9", "c-drinks"),
        dish("kunafa", QStringLiteral("كنافة"), QString(), "18", "c-sweets"),
    };
    // The reference is taken once the list is complete, since appending afterwards could move the
    // elements. The kunafa has to stay last: one test removes it with removeLast(), and another
    // reads it back through parts.products.last().
    Product& kunafa = parts.products.last();
    kunafa.calories = 420;
    kunafa.prepTimeMin = 8;
    kunafa.allergens = {QStringLiteral("nuts"), QStringLiteral("dairy")};
    return parts;
}

// Holds the catalog and the record of callbacks for the picker tests. The picker under test lives
// in the base fixture's screen pointer, so the base helpers and the typed accessors here work on
// the same widget.
class MenuPickerTest : public RestaurantScreenFixture {
protected:
    MenuPickerTest()
    {
        // Both the parts and the source are set in the constructor, so they are in place before
        // the base SetUp() runs.
        parts = menu();
        // The source reads the parts at each call instead of capturing a copy, so a later
        // assignment to them is what the next load returns.
        catalogSource = [this](std::optional<QString>) -> QCoro::Task<Catalog> { co_return Catalog(parts); };
    }

    void SetUp() override
    {
        // The base comes first because the order setup and the language are applied to what it
        // creates. Tests that need Arabic switch to it themselves.
        RestaurantScreenFixture::SetUp();
        setup(kSetup);
        setLanguage(QStringLiteral("en"));
    }

    // Replaces the catalog as a catalog pull would.
    void catalogBecomes(CatalogParts next)
    {
        // The parts must be replaced before the pull, which reads them through catalogSource.
        // Settling afterwards lets an open picker take in the change before the test looks at it.
        parts = std::move(next);
        await(controller->pullCatalog());
        settle();
    }

    // The cashier's form: side categories, a grid, long press.
    MenuPickerArgs cashier()
    {
        MenuPickerArgs args;
        // Records the id and finishes at once. The callback is a coroutine, so tests wait for the
        // list to fill instead of reading it straight after a tap.
        args.onPick = [this](Product p) -> QCoro::Task<void> {
            picked << p.id;
            co_return;
        };
        // Kept in a list apart from the picks, so a test can tell a hold from a tap on the same
        // card.
        args.onLongPress = [this](Product p) -> QCoro::Task<void> {
            pressed << p.id;
            co_return;
        };
        args.sideCategories = true;
        return args;
    }

    // The waiter's "Add items" form: a list, no long press, no counts.
    MenuPickerArgs waiter()
    {
        MenuPickerArgs args;
        args.onPick = [this](Product p) -> QCoro::Task<void> {
            picked << p.id;
            co_return;
        };
        // With onLongPress left unset, the cards report no long press and a sold-out card is
        // disabled outright.
        args.asList = true;
        return args;
    }

    // The whole root unless a size is given.
    MenuPicker* make(MenuPickerArgs args, QSize size = QSize())
    {
        // A default QSize is -1 by -1, which counts as empty, so leaving the argument out selects
        // the root's size.
        if (size.isEmpty())
            size = root->size();
        // The old picker goes first, so lookups by object name cannot find its widgets beside the
        // new ones. Card pointers taken before this call dangle afterwards. Deleting a null screen
        // on the first call does nothing.
        delete screen;
        auto* picker = new MenuPicker(std::move(args), root.get());
        // The size is set before the first show, so the columns and cells are laid out for it from
        // the start.
        picker->setGeometry(QRect(QPoint(0, 0), size));
        picker->show();
        screen = picker;
        settle();
        return picker;
    }

    // The cast is unchecked, so make() must have run first in the test.
    MenuPicker* picker() { return static_cast<MenuPicker*>(screen); }

    // The products the results view holds, in order.
    QStringList listed()
    {
        // Reads the view's results and not its cards, because cells exist just for the part in
        // view. A product scrolled out of sight is still listed here.
        settle();
        QStringList ids;
        for (const MenuResult& r : picker()->resultsView()->results())
            ids << r.productId;
        return ids;
    }

    // Gives null when the product has no card at the moment, be it filtered out or scrolled out of
    // view. Look the card up again after a rebuild rather than keeping the pointer.
    t1ui::T1ProductCard* card(const QString& id)
    {
        settle();
        return find<t1ui::T1ProductCard>(rest_keys::menuItem(id));
    }

    // Object name of a category's chip. The All chip has a key of its own, CategoryAll, and is not
    // reached through this prefix.
    QString chip(const QString& categoryId) { return QLatin1String(t1ui::keys::CategoryPrefix) + categoryId; }

    // The chips shown selected.
    QStringList selectedChips()
    {
        settle();
        QStringList out;
        // Gathers every selected chip instead of stopping at the first, so the tests notice two
        // selected at once as well as none.
        for (t1ui::T1PosPressable* c : find<t1ui::T1CategoryBar>(rest_keys::menuCategories)->chips()) {
            if (c->isSelected())
                out << c->objectName();
        }
        return out;
    }

    // What catalogSource serves. Change it through catalogBecomes() once the fixture is running,
    // as an assignment alone starts no pull.
    CatalogParts parts;
    // Ids in the order the callbacks ran, with repeats kept.
    QStringList picked;
    QStringList pressed;
};

// Ids of menu() in catalog order, which is what an unfiltered picker lists.
const QStringList kAll{QStringLiteral("burger"), QStringLiteral("chicken"), QStringLiteral("cola"), QStringLiteral("juice"),
                       QStringLiteral("kunafa")};

// A typed query takes precedence over the chosen category without changing it. The category is set
// to drinks first, so the matches from burgers and sweets prove that the search reaches beyond it.
TEST_F(MenuPickerTest, ATypedQuerySearchesEveryCategoryAndClearingItBringsTheCategoryBack)
{
    make(cashier());
    EXPECT_EQ(listed(), kAll);
    EXPECT_EQ(selectedChips(), QStringList{QLatin1String(t1ui::keys::CategoryAll)});

    ASSERT_TRUE(tap(chip(QStringLiteral("c-drinks"))));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("cola"), QStringLiteral("juice")}));
    EXPECT_EQ(selectedChips(), QStringList{chip(QStringLiteral("c-drinks"))});

    // Names in both languages, SKU and barcode prefixes, as typed.
    struct Case {
        const char* name;
        QString query;
        QStringList expected;
    };
    // Blanks are not the same as an empty field: two spaces list all five products although drinks
    // is chosen, while an empty field lists the two drinks. The case without a match must stay
    // last, because the empty state checked after the loop is the one it leaves behind.
    const Case cases[] = {
        {"english name in another category", QStringLiteral("burger"), {QStringLiteral("burger"), QStringLiteral("chicken")}},
        {"arabic name", QStringLiteral("كنافة"), {QStringLiteral("kunafa")}},
        {"sku prefix, any case", QStringLiteral("chi"), {QStringLiteral("chicken")}},
        {"barcode prefix", QStringLiteral("629000ju"), {QStringLiteral("juice")}},
        {"blanks only search everything", QStringLiteral("  "), kAll},
        {"no match", QStringLiteral("pizza"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* input = find<QLineEdit>(rest_keys::menuSearch);
        // Each case starts from an empty field, so no text carries over from the previous one.
        input->clear();
        enter(rest_keys::menuSearch, c.query);
        // The query is reported exactly as typed, blanks included, even where the search treats it
        // as no restriction.
        EXPECT_EQ(picker()->query(), c.query);
        EXPECT_EQ(listed(), c.expected);
        // The chosen category stays chosen while a query stands.
        EXPECT_EQ(picker()->categoryId(), QStringLiteral("c-drinks"));
    }
    EXPECT_TRUE(find(rest_keys::menuNoItems)->isVisible());
    EXPECT_EQ(find<t1ui::T1EmptyState>(rest_keys::menuNoItems)->args().title, QStringLiteral("No items here"));

    // With the field empty the drinks filter applies again, with no new tap on its chip.
    find<QLineEdit>(rest_keys::menuSearch)->clear();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("cola"), QStringLiteral("juice")}));
    ASSERT_TRUE(tap(QLatin1String(t1ui::keys::CategoryAll)));
    EXPECT_EQ(listed(), kAll);
    // All is represented by no category id, not by a special id.
    EXPECT_EQ(picker()->categoryId(), std::nullopt);
}

// A product kept by serial number or sold by its variants is not on the
// menu, searched or browsed; one kept by batch is.
TEST_F(MenuPickerTest, ProductsNoOrderLineCanSellAreNotOffered)
{
    // All three extra products go into drinks, so the browsing check below covers the same
    // exclusions as the searches.
    CatalogParts next = menu();
    Product phone = dish("phone", QStringLiteral("جوال"), QStringLiteral("Phone"), "900", "c-drinks");
    phone.tracking = QStringLiteral("serial");
    Product shirt = dish("shirt", QStringLiteral("تيشيرت"), QStringLiteral("T-shirt"), "50", "c-drinks");
    shirt.type = QStringLiteral("variant_parent");
    Product water = dish("water", QStringLiteral("مياه"), QStringLiteral("Water"), "2", "c-drinks");
    water.tracking = QStringLiteral("batch");
    next.products << phone << shirt << water;
    catalogBecomes(next);
    make(cashier());
    // The water was appended after the kunafa, so it closes the list. The phone and the shirt
    // leave no gap or placeholder.
    EXPECT_EQ(listed(), kAll + QStringList{QStringLiteral("water")});
    ASSERT_TRUE(tap(chip(QStringLiteral("c-drinks"))));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("cola"), QStringLiteral("juice"), QStringLiteral("water")}));
    for (const QString& query : {QStringLiteral("phone"), QStringLiteral("shirt")}) {
        find<QLineEdit>(rest_keys::menuSearch)->clear();
        enter(rest_keys::menuSearch, query);
        EXPECT_EQ(listed(), QStringList()) << query.toStdString();
    }
}

// The query "o" finds the juice through "Orange juice" while burgers is the chosen category.
// Picking it thus happens in a state where query and category disagree, and both have to outlive
// the pick.
TEST_F(MenuPickerTest, QueryAndCategorySurviveRebuildsAndPicks)
{
    make(cashier());
    ASSERT_TRUE(tap(chip(QStringLiteral("c-burgers"))));
    type(rest_keys::menuSearch, QStringLiteral("o"));
    // Taken before the pick, as the reference for the list after the rebuilds.
    const QStringList before = listed();
    ASSERT_TRUE(tap(rest_keys::menuItem(QStringLiteral("juice"))));
    ASSERT_TRUE(waitFor([&] { return !picked.isEmpty(); }));
    EXPECT_EQ(picked, QStringList{QStringLiteral("juice")});
    // Not cleared after a pick, and kept through the controllers' changes.
    rest->notify();
    // A second source of change besides the restaurant controller's notification above: both
    // controllers can make the picker rebuild.
    await(controller->tick());
    settle();
    EXPECT_EQ(find<QLineEdit>(rest_keys::menuSearch)->text(), QStringLiteral("o"));
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(picker()->categoryId(), QStringLiteral("c-burgers"));
    // A new picker starts with an empty query and All.
    make(cashier());
    EXPECT_EQ(picker()->query(), QString());
    EXPECT_EQ(listed(), kAll);
}

// The filter is the category id the cashier chose, not the chip. Losing the chip must not silently
// widen the list to the whole menu.
TEST_F(MenuPickerTest, ACategoryDroppedByACatalogChangeStaysTheFilterUntilAnotherChipIsChosen)
{
    make(cashier());
    ASSERT_TRUE(tap(chip(QStringLiteral("c-sweets"))));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("kunafa")});

    CatalogParts next = menu();
    // Drops just the category. The kunafa still carries the id c-sweets, so the filter keeps
    // matching it.
    next.categories.removeLast();
    // The argument is taken by value, so next keeps its contents here and can be edited and passed
    // again below.
    catalogBecomes(next);
    EXPECT_EQ(find(chip(QStringLiteral("c-sweets"))), nullptr);
    EXPECT_EQ(picker()->categoryId(), QStringLiteral("c-sweets"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("kunafa")});
    // No chip is selected, not even All, since All would misstate the filter in force.
    EXPECT_EQ(selectedChips(), QStringList{});

    // With its products gone too, the filter still stands: nothing matches.
    next.products.removeLast();
    catalogBecomes(next);
    EXPECT_EQ(listed(), QStringList{});
    EXPECT_TRUE(find(rest_keys::menuNoItems)->isVisible());

    ASSERT_TRUE(tap(chip(QStringLiteral("c-burgers"))));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("burger"), QStringLiteral("chicken")}));
    EXPECT_EQ(selectedChips(), QStringList{chip(QStringLiteral("c-burgers"))});
}

// The empty catalog has its own state, distinct from the "No items here" of a search without
// matches. Its refresh button exists while online and is removed, not just disabled, when offline.
TEST_F(MenuPickerTest, AnEmptyCatalogOffersRefreshOnlyWhileOnline)
{
    catalogBecomes(CatalogParts{});
    make(cashier());
    ASSERT_TRUE(find(rest_keys::menuEmptyCatalog) && find(rest_keys::menuEmptyCatalog)->isVisible());
    auto* empty = find(rest_keys::menuEmptyCatalog)->findChild<t1ui::T1EmptyState*>();
    EXPECT_EQ(empty->args().title, QStringLiteral("No items on this device"));
    EXPECT_EQ(empty->args().description, QStringLiteral("Add the menu in the dashboard, then refresh."));
    EXPECT_TRUE(find(rest_keys::menuSearch)->isVisible());
    // The side column stands even without categories: only All.
    EXPECT_EQ(find<t1ui::T1CategoryBar>(rest_keys::menuCategories)->chips().size(), 1);
    EXPECT_TRUE(find(rest_keys::menuCategories)->isVisible());

    picture(QStringLiteral("menu-empty-online-en"));
    // The same state stays through a tick, its button too.
    const QPointer<QWidget> button = find(rest_keys::menuRefresh);
    await(controller->tick());
    settle();
    // The QPointer turns null if the button is destroyed, so this comparison shows that the tick
    // kept the very same widget and did not build a new one in its place.
    EXPECT_EQ(find(rest_keys::menuRefresh), button.data());
    // Refresh runs an ordinary pull: it carries the cursor of the last one.
    const int pulls = office.state().sync.pullRequests;
    // Requests made before the tap are skipped below; an earlier pull could otherwise satisfy the
    // cursor check.
    const int requestsBefore = int(office.requests().size());
    ASSERT_TRUE(tap(rest_keys::menuRefresh));
    // The tap just starts the pull, so the test waits for the office to count one more request
    // than before.
    ASSERT_TRUE(waitFor([&] { return office.state().sync.pullRequests > pulls; }));
    bool withCursor = false;
    for (int i = requestsBefore; i < int(office.requests().size()); ++i) {
        if (office.requests()[i].path.startsWith(QStringLiteral("/v1/sync/pull")))
            withCursor = withCursor || office.requests()[i].rawQuery.contains("cursor=r");
    }
    EXPECT_TRUE(withCursor);
    settle();

    offline();
    // The controller is ticked after the connection drops and then checked to be offline, so the
    // texts below are judged in the intended state.
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    settle();
    // Fetched again, because the change of state may have replaced the widget found earlier.
    empty = find(rest_keys::menuEmptyCatalog)->findChild<t1ui::T1EmptyState*>();
    EXPECT_EQ(empty->args().description, QStringLiteral("The device is offline and has not loaded the menu yet."));
    EXPECT_EQ(empty->actionButton(), nullptr);
    EXPECT_EQ(find(rest_keys::menuRefresh), nullptr);
    picture(QStringLiteral("menu-empty-offline-en"));
    setLanguage(QStringLiteral("ar"));
    settle();
    // Fetched again after the language change for the same reason.
    empty = find(rest_keys::menuEmptyCatalog)->findChild<t1ui::T1EmptyState*>();
    EXPECT_EQ(empty->args().title, QStringLiteral("ما فيه أصناف على الجهاز"));
    EXPECT_EQ(empty->args().description, QStringLiteral("الجهاز غير متصل ولم يحمّل المنيو بعد."));
    picture(QStringLiteral("menu-empty-offline-ar"));
}

// The keyboard reaches the items below the fold: Tab from card to card
// scrolls the grid so the focused card is wholly in view, and Shift+Tab
// walks back up.
TEST_F(MenuPickerTest, TabWalksEveryItemAndScrollsTheGridToTheFocusedCard)
{
    CatalogParts big;
    big.categories = {{QStringLiteral("c-x"), QStringLiteral("قسم"), QStringLiteral("Section"), 1}};
    // Forty items are more than a 900 by 600 picker shows at once, so walking through them has to
    // scroll. The number is padded to two digits to keep ids and names regular, from x00 to x39.
    for (int i = 0; i < 40; ++i) {
        Product p = dish("x", QStringLiteral("صنف %1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), "5", "c-x");
        // Every product is built from the id "x" and then given its own, because the cards are
        // found by product id. SKU and barcode stay shared, which does not matter here as nothing
        // is searched.
        p.id = QStringLiteral("x%1").arg(i, 2, 10, QLatin1Char('0'));
        big.products.append(p);
    }
    catalogBecomes(big);
    make(cashier(), QSize(900, 600));
    // Gives an empty string when the focus is on something other than a product card, so a Tab
    // that leaves the grid fails the comparison.
    const auto focusedId = [&]() -> QString {
        auto* card = qobject_cast<t1ui::T1ProductCard*>(QApplication::focusWidget());
        return card ? card->objectName() : QString();
    };
    // The card's rectangle is translated to viewport coordinates and must lie inside it
    // completely; a card cut off at the edge does not count as in view.
    const auto inView = [&](QWidget* card) {
        QWidget* viewport = picker()->resultsView()->viewport();
        const QRect r(card->mapTo(viewport, QPoint(0, 0)), card->size());
        return viewport->rect().contains(r);
    };
    t1ui::T1ProductCard* first = card(QStringLiteral("x00"));
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    // After the i-th Tab the focus must be on item i. The mismatch is an ASSERT because each later
    // step would start from the wrong card.
    for (int i = 1; i < 40; ++i) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Scrolling to the focused card needs the event loop, so the position is checked after
        // settling.
        settle();
        ASSERT_EQ(focusedId(), rest_keys::menuItem(QStringLiteral("x%1").arg(i, 2, 10, QLatin1Char('0')))) << i;
        EXPECT_TRUE(inView(QApplication::focusWidget())) << i;
    }
    EXPECT_GT(picker()->resultsView()->verticalScrollBar()->value(), 0);
    // The focus rests on x39 after the walk down, so the first step back lands on x38.
    for (int i = 38; i >= 0; --i) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier set.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        settle();
        ASSERT_EQ(focusedId(), rest_keys::menuItem(QStringLiteral("x%1").arg(i, 2, 10, QLatin1Char('0')))) << i;
        EXPECT_TRUE(inView(QApplication::focusWidget())) << i;
    }
    EXPECT_EQ(picker()->resultsView()->verticalScrollBar()->value(), 0);
}

// With 250 products, x000 to x199 are listed and x200 to x249 are left out, both when browsing and
// when searching. The cap applies to the results, not to the count on the All chip.
TEST_F(MenuPickerTest, OnlyTheFirst200MatchesInCatalogOrderAreShown)
{
    CatalogParts big;
    big.categories = {{QStringLiteral("c-x"), QStringLiteral("قسم"), QStringLiteral("Section"), 1}};
    for (int i = 0; i < 250; ++i) {
        Product p = dish("x", QStringLiteral("صنف %1").arg(i, 3, 10, QLatin1Char('0')),
                         QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0')), "5", "c-x");
        p.id = QStringLiteral("x%1").arg(i, 3, 10, QLatin1Char('0'));
        big.products.append(p);
    }
    catalogBecomes(big);
    make(cashier());
    QStringList first200;
    for (int i = 0; i < 200; ++i)
        first200 << QStringLiteral("x%1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(listed(), first200);
    // A rebuild keeps the place in the results; a new query starts at their top.
    QScrollBar* bar = picker()->resultsView()->verticalScrollBar();
    // Scrolls to the end so that a rebuild which resets the position would show. The ASSERT that
    // follows makes sure there was something to scroll.
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    const int place = bar->value();
    rest->notify();
    settle();
    EXPECT_EQ(bar->value(), place);
    // At the bottom the last listed product has a card, although cells out of view have none.
    EXPECT_NE(card(QStringLiteral("x199")), nullptr);
    // Every English name starts with "Item", so the query leaves the same 200 results. The jump to
    // the top must therefore come from the new query and not from a shorter list.
    type(rest_keys::menuSearch, QStringLiteral("item"));
    EXPECT_EQ(listed(), first200);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_NE(card(QStringLiteral("x000")), nullptr);
    // The All chip counts the whole catalog.
    EXPECT_TRUE(find(QLatin1String(t1ui::keys::CategoryAll))->accessibleName().contains(QStringLiteral("250")));
    // Only the cells in view exist.
    int cards = 0;
    // Hidden cards are not counted, because the view may hold cells it is not showing. The limit
    // of 60 is a loose bound, far below the 200 results, and not an exact cell count.
    for (auto* c : picker()->findChildren<t1ui::T1ProductCard*>())
        cards += c->isVisible() ? 1 : 0;
    EXPECT_GT(cards, 0);
    EXPECT_LT(cards, 60);
}

// On the cashier's form a sold-out card ignores the tap but still answers a hold, so the item can
// be brought back from the same place. The cola is sold out by kSetup.
TEST_F(MenuPickerTest, ASoldOutItemStaysDimmedTakesNoTapButALongPressAsksToBringItBack)
{
    make(cashier());
    t1ui::T1ProductCard* cola = card(QStringLiteral("cola"));
    ASSERT_NE(cola, nullptr);
    EXPECT_TRUE(cola->isOutOfStock());
    QTest::mouseClick(cola, Qt::LeftButton, {}, cola->rect().center());
    settle();
    EXPECT_EQ(picked, QStringList{});
    // Held (the screen offers to make it available again).
    QTest::mousePress(cola, Qt::LeftButton, {}, cola->rect().center());
    // The button stays down until the callback has run, since releasing earlier would make it a
    // plain click.
    ASSERT_TRUE(waitFor([&] { return !pressed.isEmpty(); }));
    QTest::mouseRelease(cola, Qt::LeftButton, {}, cola->rect().center());
    settle();
    // The release that ends a hold must not count as a tap as well.
    EXPECT_EQ(picked, QStringList{});
    EXPECT_EQ(pressed, QStringList{QStringLiteral("cola")});
    // Emptied so that the wait further down is met by the juice and not by this hold.
    pressed.clear();

    // The waiter's list gives no long press: there a sold-out card takes nothing.
    make(waiter(), QSize(420, 760));
    // Without a long-press callback nothing is left for the card to do, so it is disabled. The
    // earlier cola pointer is no longer valid here, because make() destroyed its picker.
    EXPECT_FALSE(card(QStringLiteral("cola"))->isEnabled());
    make(cashier());

    // An available one reaches both.
    t1ui::T1ProductCard* juice = card(QStringLiteral("juice"));
    // Triggers the long press directly, which spares the wait for the hold time already covered
    // with the mouse above.
    juice->runLongPress();
    ASSERT_TRUE(tap(rest_keys::menuItem(QStringLiteral("juice"))));
    ASSERT_TRUE(waitFor([&] { return !picked.isEmpty() && !pressed.isEmpty(); }));
    EXPECT_EQ(picked, QStringList{QStringLiteral("juice")});
    EXPECT_EQ(pressed, QStringList{QStringLiteral("juice")});

    // Back in stock, it is tappable again.
    setup(R"({"soldOut": []})");
    settle();
    EXPECT_FALSE(card(QStringLiteral("cola"))->isOutOfStock());
    ASSERT_TRUE(tap(rest_keys::menuItem(QStringLiteral("cola"))));
    // The juice is the first pick and the cola the second.
    ASSERT_TRUE(waitFor([&] { return picked.size() == 2; }));
}

// The height is decided for the whole grid: one result with nutrition data makes every cell 222
// high instead of 200, and the extra 22 sit below the card, which stays 200. Rows thus stay even
// whether or not a given product has data.
TEST_F(MenuPickerTest, TilesGrowForTheNutritionLineOnlyWhenAResultHasData)
{
    make(cashier());
    ASSERT_TRUE(tap(chip(QStringLiteral("c-drinks"))));
    settle();
    MenuResults* view = picker()->resultsView();
    EXPECT_FALSE(view->hasNutritionLine());
    EXPECT_EQ(view->cellSize().height(), 200);
    EXPECT_EQ(card(QStringLiteral("juice"))->height(), 200);
    // The label exists for a product without data too, but is hidden.
    EXPECT_EQ(find(rest_keys::menuNutri(QStringLiteral("juice")))->isVisible(), false);

    ASSERT_TRUE(tap(QLatin1String(t1ui::keys::CategoryAll)));
    settle();
    // The kunafa is back among the results, and it alone is enough to turn the line on.
    EXPECT_TRUE(view->hasNutritionLine());
    EXPECT_EQ(view->cellSize().height(), 222);
    EXPECT_EQ(card(QStringLiteral("juice"))->height(), 200);
    auto* line = find<t1ui::T1Text>(rest_keys::menuNutri(QStringLiteral("kunafa")));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    // Without allergens on the tiles.
    EXPECT_EQ(line->text(), QStringLiteral("420 kcal · 8 min"));
    // The last argument leaves the allergens out; the product is the kunafa, which has both nuts
    // and dairy.
    EXPECT_EQ(line->text(), nutritionLine(root.get(), parts.products.last(), false));
    EXPECT_GE(line->y(), card(QStringLiteral("kunafa"))->geometry().bottom());
    // A product without data keeps its blank line (the tile's height stays).
    EXPECT_FALSE(find(rest_keys::menuNutri(QStringLiteral("juice")))->isVisible());

    // Tiles at most 176 wide, 14 apart.
    EXPECT_LE(view->cellSize().width(), MenuResults::kMaxTileWidth);
    // The parent of a card is its cell, and the spacing is a matter between cells.
    const QRect a = card(QStringLiteral("burger"))->parentWidget()->geometry();
    const QRect b = card(QStringLiteral("chicken"))->parentWidget()->geometry();
    // The distance between two neighbouring left edges is one width plus the gap: cells 176 wide
    // starting 190 apart leave 14. The absolute value makes the sum independent of the layout
    // direction.
    EXPECT_EQ(std::abs(a.x() - b.x()) - a.width(), 14);
    picture(QStringLiteral("menu-cashier-en"));
    setLanguage(QStringLiteral("ar"));
    settle();
    EXPECT_EQ(find<t1ui::T1Text>(rest_keys::menuNutri(QStringLiteral("kunafa")))->text(), QStringLiteral("420 سعرة · 8 د"));
    // Right to left: the first tile stands on the right.
    EXPECT_GT(card(QStringLiteral("burger"))->parentWidget()->x(), card(QStringLiteral("chicken"))->parentWidget()->x());
    picture(QStringLiteral("menu-cashier-ar"));
}

// Checks what each card is given, in both languages on one picker, so the names have to follow a
// language change without a new picker.
TEST_F(MenuPickerTest, CardsShowPriceOptionsAndNamesInTheInterfaceLanguage)
{
    MenuPickerArgs args = cashier();
    // Overrides the price for the burger alone, 20.00 in place of its own 24. Returning nothing
    // makes the card fall back to the sale price, shown with two decimals: 21.5 becomes 21.50.
    args.priceText = [](const Product& p) -> std::optional<QString> {
        if (p.id == u"burger")
            return QStringLiteral("20.00");
        return std::nullopt;
    };
    make(args);
    struct Case {
        const char* id;
        QString price;
        bool options;
        QString en;
        QString ar;
    };
    // Options come from the product groups in kSetup, where just the burger is linked to one. The
    // kunafa expects its Arabic name in both languages, having no other.
    const Case cases[] = {
        {"burger", QStringLiteral("20.00"), true, QStringLiteral("Beef burger"), QStringLiteral("برجر لحم")},
        {"chicken", QStringLiteral("21.50"), false, QStringLiteral("Chicken burger"), QStringLiteral("برجر دجاج")},
        {"kunafa", QStringLiteral("18.00"), false, QStringLiteral("كنافة"), QStringLiteral("كنافة")},
    };
    for (const bool ar : {false, true}) {
        setLanguage(ar ? QStringLiteral("ar") : QStringLiteral("en"));
        settle();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            // The card is looked up anew for each language, so the reference never outlasts a
            // rebuild.
            const t1ui::T1ProductCardArgs& a = card(QString::fromLatin1(c.id))->args();
            EXPECT_EQ(a.price, c.price);
            EXPECT_EQ(a.hasOptions, c.options);
            EXPECT_EQ(a.name, ar ? c.ar : c.en);
            EXPECT_EQ(a.variant, t1ui::T1ProductCardVariant::grid);
            EXPECT_NE(a.icon, 0);
        }
    }
    // Category labels: Arabic on an Arabic interface, else English unless it is empty.
    EXPECT_TRUE(find(chip(QStringLiteral("c-drinks")))->accessibleName().startsWith(QStringLiteral("مشروبات")));
    setLanguage(QStringLiteral("en"));
    settle();
    EXPECT_TRUE(find(chip(QStringLiteral("c-drinks")))->accessibleName().startsWith(QStringLiteral("Drinks")));
    EXPECT_TRUE(find(chip(QStringLiteral("c-sweets")))->accessibleName().startsWith(QStringLiteral("حلى")));
}

// Quantities are cut down to whole numbers, void lines are left out, and so are lines without a
// product.
TEST_F(MenuPickerTest, InOrderCountsSumWholeQuantitiesOfLiveLines)
{
    RestOrder order;
    const auto line = [](const char* product, const char* qty, const char* status = "new") {
        RestItem item;
        // An empty string leaves the product id unset, which gives a line that belongs to no
        // product.
        if (*product)
            item.productId = QString::fromLatin1(product);
        item.qty = Dec::parse(QString::fromLatin1(qty));
        item.status = QString::fromLatin1(status);
        return item;
    };
    // The burger's new and fired lines add up to 2, the juice's 1.5 counts as 1 and the cola's 0.5
    // as 0. The cola still keeps its entry, while the void chicken line and the line without a
    // product produce none.
    order.items = {line("burger", "1"), line("burger", "1", "fired"), line("juice", "1.5"), line("cola", "0.5"),
                   line("chicken", "4", "void"), line("", "3")};
    const QHash<QString, int> counts = menuCounts(order);
    EXPECT_EQ(counts, (QHash<QString, int>{{QStringLiteral("burger"), 2}, {QStringLiteral("juice"), 1},
                                           {QStringLiteral("cola"), 0}}));

    MenuPickerArgs args = cashier();
    args.inCart = counts;
    make(args);
    EXPECT_EQ(card(QStringLiteral("burger"))->args().quantityInCart, 2);
    EXPECT_EQ(card(QStringLiteral("juice"))->args().quantityInCart, 1);
    // The chicken is missing from the counts, and a missing entry reads as zero.
    EXPECT_EQ(card(QStringLiteral("chicken"))->args().quantityInCart, 0);
    EXPECT_TRUE(card(QStringLiteral("burger"))->spokenLabel().contains(QStringLiteral("2 in cart")));
    picture(QStringLiteral("menu-in-order-en"));
    // The new counts replace the old ones entirely: the burger is not mentioned, so its 2 falls
    // back to 0 instead of staying.
    picker()->setInCart({{QStringLiteral("chicken"), 3}});
    EXPECT_EQ(card(QStringLiteral("burger"))->args().quantityInCart, 0);
    EXPECT_EQ(card(QStringLiteral("chicken"))->args().quantityInCart, 3);
}

// The list form has its own card variant and layout, so the sizes and texts of the grid do not
// apply to it.
TEST_F(MenuPickerTest, TheWaiterListHasNoBubbleNoLongPressAndTheFullNutritionLine)
{
    make(waiter(), QSize(420, 760));
    for (const QString& id : kAll) {
        SCOPED_TRACE(id.toStdString());
        t1ui::T1ProductCard* c = card(id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->args().variant, t1ui::T1ProductCardVariant::list);
        EXPECT_EQ(c->args().quantityInCart, 0);
        EXPECT_FALSE(c->hasLongPress());
        EXPECT_EQ(c->args().icon, 0);
    }
    // In the list the nutrition text, allergens included, is the card's subtitle. The separate
    // line under the tiles therefore stays off even though the kunafa has data.
    EXPECT_EQ(card(QStringLiteral("kunafa"))->args().subtitle, QStringLiteral("420 kcal · 8 min · Contains: Nuts, Dairy"));
    EXPECT_EQ(card(QStringLiteral("juice"))->args().subtitle, QString());
    EXPECT_FALSE(picker()->resultsView()->hasNutritionLine());
    // List cards 8 apart, full width; the horizontal bar sits above them.
    const QRect a = card(QStringLiteral("burger"))->parentWidget()->geometry();
    const QRect b = card(QStringLiteral("chicken"))->parentWidget()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so one more is subtracted: a cell from
    // 0 to 71 followed by one at 80 leaves 8 free rows.
    EXPECT_EQ(b.y() - a.bottom() - 1, 8);
    EXPECT_EQ(a.width(), picker()->resultsView()->viewport()->width());
    auto* bar = find<t1ui::T1CategoryBar>(rest_keys::menuCategories);
    EXPECT_EQ(bar->args().axis, t1ui::T1CategoryBarAxis::horizontal);
    EXPECT_EQ(bar->height(), 52);
    // All positions are mapped to the picker, because the widgets may have different parents.
    // Together the two checks fix the order from the top: search field, categories, results.
    EXPECT_GT(picker()->resultsView()->mapTo(picker(), QPoint()).y(), bar->mapTo(picker(), QPoint()).y());
    EXPECT_GT(bar->mapTo(picker(), QPoint()).y(), find(rest_keys::menuSearch)->mapTo(picker(), QPoint()).y());
    picture(QStringLiteral("menu-waiter-en"));
    setLanguage(QStringLiteral("ar"));
    settle();
    picture(QStringLiteral("menu-waiter-ar"));

    // Without categories the horizontal bar is left out.
    CatalogParts plain = menu();
    plain.categories.clear();
    catalogBecomes(plain);
    // The bar is hidden and not destroyed, so the pointer taken above still serves. The side
    // column behaves differently and stays with its All chip.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(listed(), kAll);
}

// The column's width is fixed at 128 and its side follows the layout direction, with the search
// field and results taking the rest.
TEST_F(MenuPickerTest, SideCategoriesStandInAColumn128Wide)
{
    make(cashier());
    auto* bar = find<t1ui::T1CategoryBar>(rest_keys::menuCategories);
    EXPECT_EQ(bar->args().axis, t1ui::T1CategoryBarAxis::vertical);
    QWidget* column = bar->parentWidget();
    EXPECT_EQ(column->width(), 128);
    EXPECT_LE(bar->width(), 128);
    // On the start side: left in English, right in Arabic; the search field
    // and the results beside it.
    EXPECT_EQ(column->x(), 0);
    EXPECT_GE(find(rest_keys::menuSearch)->mapTo(picker(), QPoint()).x(), 128);
    setLanguage(QStringLiteral("ar"));
    settle();
    // QRect::right() is the last column inside the rectangle, so a column flush with the edge ends
    // at width minus 1.
    EXPECT_EQ(column->geometry().right(), picker()->width() - 1);
    // The right edge of the results has to stay clear of the 128 taken by the column.
    EXPECT_LT(picker()->resultsView()->mapTo(picker(), QPoint()).x() + picker()->resultsView()->width(),
              picker()->width() - 128);
}

TEST_F(MenuPickerTest, EnglishPickerHasNoArabicTextAndEveryControlIsNamed)
{
    make(cashier());
    settle();
    // The Arabic names from the catalog are handed to the check as data: the kunafa and the sweets
    // have no English name, so their Arabic text rightly appears on an English screen. Arabic from
    // the interface itself is what must not appear.
    QStringList data;
    for (const Product& p : parts.products)
        data << p.nameAr;
    for (const Category& c : parts.categories)
        data << c.nameAr;
    EXPECT_EQ(arabicTextsShown(data), QStringList{});
    EXPECT_EQ(accessibilityFaults(root.get()), QStringList{});
    QAccessibleInterface* results = QAccessible::queryAccessibleInterface(picker()->resultsView());
    EXPECT_EQ(results->role(), QAccessible::List);
    EXPECT_EQ(results->text(QAccessible::Name), QStringLiteral("Menu items"));
    // Matches nothing, so the same two checks are repeated with the empty state on screen in place
    // of the cards.
    type(rest_keys::menuSearch, QStringLiteral("zzz"));
    settle();
    EXPECT_EQ(arabicTextsShown(data), QStringList{});
    EXPECT_EQ(accessibilityFaults(root.get()), QStringList{});
}

} // namespace
} // namespace pos::test
