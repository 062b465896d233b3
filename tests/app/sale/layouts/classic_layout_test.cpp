/*
 * Runs the classic sale layout against a real cart and checks what the cashier sees: tiles, cart
 * rows, search results and totals. Each test builds the layout through classic(), changes the cart
 * or the query, and lets the screen settle where needed before reading widgets by name. Taps are
 * judged by view->calls, a log that keeps the order in which the layout called its view. Cart and
 * controller outlive a single layout, so a test that loops over sizes or languages has to reset
 * what it changed.
 */
#include "layout_fixture.h"
#include "fit_check.h"

#include "sale/cart_table.h"
#include "sale/classic_layout.h"
#include "sale/small_act.h"
#include "sale/totals_block.h"

#include "t1_ui/pos/t1_product_card.h"
#include "t1_ui/pos/t1_product_grid.h"
#include "t1_ui/states/t1_empty_state.h"
#include "ui/common/money.h"

using namespace pos;
using namespace pos::test;

namespace {

class ClassicLayoutTest : public LayoutFixture {
protected:
    // The language is set before the layout is made, so its texts are built in that language. The
    // cast is unchecked and relies on makeClassicLayout producing a ClassicLayout. A repeated call
    // asks for a layout again, so pointers from an earlier one should be fetched anew.
    ClassicLayout* classic(const QString& language = QStringLiteral("en"))
    {
        setLanguage(language);
        return static_cast<ClassicLayout*>(use(makeClassicLayout));
    }

    CartRow* row(const QString& key) { return find<CartRow>(QStringLiteral("line-") + key); }
    // The tile is used unchecked, so the id must be one that the layout has.
    QString tileText(const QString& id) { return find<SmallAct>(QStringLiteral("act-") + id)->text(); }
};

TEST_F(ClassicLayoutTest, TheFifteenTilesAndWhenTheyAreEnabled)
{
    ClassicLayout* layout = classic();
    const QStringList ids{"hold",  "recall", "refund",  "discount", "credit",      "qty",   "gift",  "price",
                          "reprint", "quick", "salesperson", "quote", "b2b", "drawer", "camera"};
    QStringList shown;
    // findChildren returns siblings in child order, so the comparison pins the order of the tiles
    // as well as their number.
    for (SmallAct* tile : layout->findChildren<SmallAct*>())
        shown << tile->id();
    EXPECT_EQ(shown, ids);

    struct Case {
        const char* name;
        std::function<void()> before;
        QStringList enabledIds;
    };
    // The cases build on each other and must keep their order. With an empty cart 8 tiles are on;
    // a cashier and a line add hold, discount, qty and b2b for 12; the owner adds refund and
    // credit for 14; going offline takes away quote for 13. The camera tile is off in all four.
    const Case cases[] = {
        {"empty cart, no cashier", [] {},
         {"recall", "gift", "price", "reprint", "quick", "salesperson", "quote", "drawer"}},
        {"a cashier without refund or credit, lines in the cart",
         [this] {
             signIn();
             add(QStringLiteral("water"));
         },
         {"hold", "recall", "discount", "qty", "gift", "price", "reprint", "quick", "salesperson", "quote", "b2b",
          "drawer"}},
        {"the owner", [this] { signIn(QStringLiteral("u-owner"), QStringLiteral("1234")); },
         {"hold", "recall", "refund", "discount", "credit", "qty", "gift", "price", "reprint", "quick", "salesperson",
          "quote", "b2b", "drawer"}},
        {"offline: no quote",
         [this] {
             offline();
             // The controller learns of the lost connection through its tick. The ASSERT after it
             // leaves only this lambda, so the loop would still run its checks.
             await(controller->tick());
             ASSERT_FALSE(controller->online());
         },
         {"hold", "recall", "refund", "discount", "credit", "qty", "gift", "price", "reprint", "quick", "salesperson",
          "b2b", "drawer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        view->refresh();
        QStringList on;
        // Walking ids keeps the enabled ones in tile order, the order in which the expected lists
        // are written.
        for (const QString& id : ids) {
            if (enabled(QStringLiteral("act-") + id))
                on << id;
        }
        EXPECT_EQ(on, c.enabledIds);
    }
}

TEST_F(ClassicLayoutTest, DiscountTileDiscountsTheSelectedLineElseTheCart)
{
    classic();
    const CartLine water = add(QStringLiteral("water"));
    const CartLine bag = add(QStringLiteral("loose"));
    // Nothing has been selected in the layout yet, so this first tap must go to the whole cart
    // even though it has two lines.
    ASSERT_TRUE(tap(QStringLiteral("act-discount")));
    ASSERT_TRUE(tap(QStringLiteral("line-") + bag.key));
    EXPECT_TRUE(row(bag.key)->isSelected());
    EXPECT_FALSE(row(water.key)->isSelected());
    ASSERT_TRUE(tap(QStringLiteral("act-discount")));
    // A selection whose line left the cart counts as none.
    controller->cart().remove(bag.key);
    settle();
    ASSERT_TRUE(tap(QStringLiteral("act-discount")));
    // The second tile tap follows the selection to the bag line. The last one falls back to the
    // cart because that line has been removed.
    EXPECT_EQ(view->calls, (QStringList{QStringLiteral("discount:cart"), QStringLiteral("select:") + bag.key,
                                        QStringLiteral("discount:") + bag.key, QStringLiteral("discount:cart")}));
}

TEST_F(ClassicLayoutTest, RowsShowCodeQuantityAndKeys)
{
    classic();
    const CartLine water = add(QStringLiteral("water"), {.quantity = Dec::fromInt(2)});
    // Weight is shown with three decimals whatever was entered: 1.25 becomes "1.250 kg", while a
    // counted 2 stays "2".
    const CartLine apples = add(QStringLiteral("apples"), {.quantity = Dec::parse("1.25"), .weighed = true});
    const CartLine bag = add(QStringLiteral("loose"));
    const CartLine phone = add(QStringLiteral("phone"), {.serials = QStringList{QStringLiteral("S1")}});
    struct Case {
        const char* name;
        QString key;
        QString barcode;
        QString quantity;
    };
    const Case cases[] = {
        {"barcode first, whole quantity", water.key, QStringLiteral("6281000000011"), QStringLiteral("2")},
        {"weighed: three decimals and kg", apples.key, QStringLiteral("APPLES"), QStringLiteral("1.250 kg")},
        {"no barcode and no SKU: a dash", bag.key, QStringLiteral("—"), QStringLiteral("1")},
        {"SKU without barcode", phone.key, QStringLiteral("PHONE"), QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CartRow* r = row(c.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->barcodeText(), c.barcode);
        EXPECT_EQ(r->quantityText(), c.quantity);
    }
    // Long press opens the line's menu.
    row(water.key)->runLongPress();
    EXPECT_EQ(view->calls.last(), QStringLiteral("menu:") + water.key);
}

// At the program's own window sizes the selected line (the one just added
// or changed) is scrolled wholly into view, however long the cart.
TEST_F(ClassicLayoutTest, TheSelectedLineIsScrolledIntoView)
{
    for (const QSize size : tillWindowSizes()) {
        SCOPED_TRACE(size.width());
        // The cart is kept between window sizes. Without clearing, the lines of the previous size
        // would still be in the list.
        controller->cart().clear();
        classic();
        root->resize(size);
        screenWidget->setGeometry(root->rect());
        settle();
        std::vector<CartLine> added;
        for (int n = 1; n <= 20; ++n) {
            // The number is padded to two digits to match the product ids, juice-01 to juice-20.
            added.push_back(add(QStringLiteral("juice-") + QString::number(n).rightJustified(2, QLatin1Char('0'))));
            view->selectLine(added.back().key);
            settle();
            settle();
            EXPECT_TRUE(whollyShown(find(QStringLiteral("line-") + added.back().key))) << n;
        }
        // Guards the check that follows: if all 20 lines fitted, the first would be in view anyway
        // and selecting it would prove no scrolling.
        ASSERT_FALSE(whollyShown(find(QStringLiteral("line-") + added.front().key))) << "the cart is longer than the list";
        view->selectLine(added.front().key);
        settle();
        settle();
        EXPECT_TRUE(whollyShown(find(QStringLiteral("line-") + added.front().key)));
    }
}

TEST_F(ClassicLayoutTest, AnEmptyCartAsksForTheFirstScan)
{
    classic();
    auto* empty = find<t1ui::T1EmptyState>(QStringLiteral("cart-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->args().title, QStringLiteral("Scan the first item"));
    add(QStringLiteral("water"));
    // The same widget is looked at before and after the add, so the layout must hide it and not
    // destroy it.
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(ClassicLayoutTest, TypingShowsAtMostSixtyResultsAndTheNoResultText)
{
    ClassicLayout* layout = classic(QStringLiteral("ar"));
    view->setQuery(QStringLiteral("Juice"));
    // The cap already applies to the layout's own result list, and the grid then shows the same
    // 60.
    EXPECT_EQ(layout->results().size(), 60);
    auto* results = find<t1ui::T1ProductGrid>(QStringLiteral("sell-results"));
    ASSERT_TRUE(results->isVisible());
    EXPECT_EQ(results->items().size(), 60);
    EXPECT_EQ(results->items().first().key, QStringLiteral("result-juice-01"));
    EXPECT_EQ(results->items().first().args.code, QStringLiteral("JUICE-01"));
    EXPECT_EQ(results->items().first().args.quantityInCart, 0);

    // Part of a barcode is enough to search by, and here it matches a single product.
    view->setQuery(QStringLiteral("6281"));
    ASSERT_EQ(results->items().size(), 1);
    EXPECT_EQ(results->items().first().args.code, QStringLiteral("6281000000011")) << "the first barcode";

    view->setQuery(QStringLiteral("xyz"));
    auto* none = find<t1ui::T1EmptyState>(QStringLiteral("no-results"));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisible());
    // The typed query is repeated inside the message, so the text has to follow each new query.
    EXPECT_EQ(none->args().title, QStringLiteral("ما فيه نتائج لـ «xyz»"));
}

TEST_F(ClassicLayoutTest, TappingAResultAddsItThenEmptiesTheSearch)
{
    classic();
    view->setQuery(QStringLiteral("Water"));
    auto* card = find<t1ui::T1ProductCard>(QStringLiteral("result-water"));
    ASSERT_NE(card, nullptr);
    // Calls the card's tap handler directly, with no mouse event involved.
    card->args().onTap();
    // The add may finish after the handler returns, so the test waits for the search to be
    // cleared. The next check then proves the order: add first, clear second.
    ASSERT_TRUE(waitFor([&] { return view->calls.contains(QStringLiteral("clearSearch")); }));
    EXPECT_EQ(view->calls, (QStringList{QStringLiteral("add:water"), QStringLiteral("clearSearch")}));
    EXPECT_TRUE(view->query().isEmpty());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("cart-table"))->isVisible());
}

TEST_F(ClassicLayoutTest, TheB2bTileIsTickedForAStandardInvoice)
{
    classic();
    add(QStringLiteral("water"));
    EXPECT_EQ(tileText(QStringLiteral("b2b")), QStringLiteral("B2B invoice"));
    // The tick comes from the cart's invoice subtype, not from a tap on the tile, so the tile must
    // follow the cart.
    controller->cart().setInvoiceSubtype(QStringLiteral("standard"));
    settle();
    EXPECT_EQ(tileText(QStringLiteral("b2b")), QStringLiteral("B2B invoice ✓"));
    controller->cart().setSalesperson(QStringLiteral("u-super"), QStringLiteral("Sara"));
    settle();
    // A chosen salesperson's name takes the place of the tile's own label.
    EXPECT_EQ(tileText(QStringLiteral("salesperson")), QStringLiteral("Sara"));
}

TEST_F(ClassicLayoutTest, TotalsBlockShowsPiecesDiscountsTotalAndVat)
{
    ClassicLayout* layout = classic();
    TotalsBlock* totals = layout->totals();
    // An empty cart cannot be paid, and the same button works further down once there are lines.
    EXPECT_FALSE(enabled(QStringLiteral("pay")));
    add(QStringLiteral("water"), {.quantity = Dec::fromInt(2)});
    add(QStringLiteral("apples"), {.quantity = Dec::parse("0.5"), .weighed = true});
    // A weighed line counts as one piece whatever its weight: 2 waters and 0.5 kg of apples make
    // 3.
    EXPECT_EQ(totals->subtotalCaption(), QStringLiteral("Subtotal · 3 pcs"));
    EXPECT_EQ(totals->discountCaption(), QString()) << "no discount row without a discount";
    EXPECT_EQ(find<Money>(QStringLiteral("cart-total"))->amount(), QStringLiteral("8.00"));
    // VAT is contained in the total and not added to it. The figure agrees with a rate of 15%:
    // 8.00 × 15 / 115 = 1.043, shown as 1.04.
    EXPECT_EQ(totals->vatCaption(), QStringLiteral("Including VAT 1.04"));
    controller->cart().setCartDiscount(Dec::parse("2"), std::nullopt, QStringLiteral("Eid"));
    settle();
    EXPECT_EQ(totals->discountCaption(), QStringLiteral("Discount · Eid"));
    EXPECT_EQ(find<Money>(QStringLiteral("cart-total"))->amount(), QStringLiteral("6.00"));
    // Replaces the earlier discount and gives no reason, so the caption falls back to the general
    // word.
    controller->cart().setCartDiscount(Dec::parse("1"), std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(totals->discountCaption(), QStringLiteral("Discounts"));
    ASSERT_TRUE(tap(QStringLiteral("pay")));
    EXPECT_EQ(view->calls.last(), QStringLiteral("pay"));
    // 0.34 × 1280 is 435.2, and the width is a whole number of pixels.
    EXPECT_EQ(find<QWidget>(QStringLiteral("sell-side"))->width(), 435) << "0.34 × 1280";
}

// 12.00 less 2.40 is 9.60: the total of 9.59 says where the halala went.
TEST_F(ClassicLayoutTest, ATotalThatDiffersByHalalasShowsTheRoundingRow)
{
    classic();
    sellTheDiscountedBasket();
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        // A layout is made for each language while the basket stays in the cart, so the totals
        // block has to be taken from the new layout.
        ClassicLayout* layout = classic(QString::fromLatin1(language));
        TotalsBlock* totals = layout->totals();
        controller->cart().setCartDiscount(Dec::parse("2.40"), std::nullopt, std::nullopt);
        settle();
        EXPECT_EQ(find<Money>(QStringLiteral("cart-total"))->amount(), QStringLiteral("9.59"));
        QWidget* rounding = find<QWidget>(QStringLiteral("cart-rounding"));
        ASSERT_NE(rounding, nullptr);
        // isVisibleTo asks whether the row would show if the layout did, so the state of the
        // window around it does not matter.
        EXPECT_TRUE(rounding->isVisibleTo(layout));
        const bool english = QString::fromLatin1(language) == QLatin1String("en");
        EXPECT_EQ(totals->roundingCaption(), english ? QStringLiteral("Rounding") : QStringLiteral("فرق التقريب"));
        // The sign is the total less the expected sum: 9.59 - 9.60 = -0.01.
        EXPECT_EQ(rounding->findChild<Money*>()->amount(), QStringLiteral("-0.01"));
        if (english) {
            EXPECT_EQ(rounding->accessibleName(), QStringLiteral("Rounding -0.01 SAR"));
        } else {
            EXPECT_TRUE(rounding->accessibleName().startsWith(QStringLiteral("فرق التقريب "))) << rounding->accessibleName().toStdString();
        }

        // Without the discount the figures add up: no rounding row.
        controller->cart().setCartDiscount(Dec::zero(), std::nullopt, std::nullopt);
        settle();
        EXPECT_EQ(find<Money>(QStringLiteral("cart-total"))->amount(), QStringLiteral("12.00"));
        EXPECT_FALSE(rounding->isVisibleTo(layout));
        EXPECT_EQ(totals->roundingCaption(), QString());
    }
}

} // namespace
