/*
 * Builds the narrow sale layout over a fake view and a real cart, and checks the category strip,
 * the product list, the pay bar and the cart sheet that the pay bar opens. Input goes in through
 * the cart, the catalog parts, the query, taps by object name or a row's own callbacks. Results
 * are read back from widget arguments, labels and the view's record of calls. The layout has to
 * exist before its widgets can be found, and the sheet opens only once the cart holds a line.
 */
#include "layout_fixture.h"

#include "sale/cart_sheet.h"
#include "sale/compact_layout.h"
#include "sale/customer_card.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/pos/t1_category_bar.h"
#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/pos/t1_product_grid.h"

#include <QStackedWidget>

using namespace pos;
using namespace pos::test;

namespace {

class CompactLayoutTest : public LayoutFixture {
protected:
    // The language is set before the layout is built because the tests compare English labels.
    // use() returns the SellLayout base, so the cast holds only while makeCompactLayout makes a
    // CompactLayout.
    CompactLayout* compact()
    {
        setLanguage(QStringLiteral("en"));
        return static_cast<CompactLayout*>(use(makeCompactLayout, 420));
    }

    QString payLabel() { return find<t1ui::T1Button>(QStringLiteral("compact-pay"))->label(); }

    // The cart needs a line first, since compact-pay is disabled while it is empty. The sheet is
    // looked up again on each poll until it is visible. The expectations here do not stop the
    // test, so callers assert on the returned pointer themselves.
    CartSheet* openSheet()
    {
        EXPECT_TRUE(tap(QStringLiteral("compact-pay")));
        CartSheet* sheet = nullptr;
        EXPECT_TRUE(waitFor([&] {
            sheet = find<CartSheet>(QStringLiteral("cart-sheet"));
            return sheet && sheet->isVisible();
        }));
        return sheet;
    }
};

TEST_F(CompactLayoutTest, TheCategoryStripShowsOnlyWhenTheCatalogHasCategories)
{
    compact();
    auto* bar = find<t1ui::T1CategoryBar>(QStringLiteral("sell-categories"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->args().axis, t1ui::T1CategoryBarAxis::horizontal);
    EXPECT_FALSE(bar->args().totalCount) << "the All chip carries no count here";
    parts.categories.clear();
    reloadCatalog();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(CompactLayoutTest, AnEmptyProductListShowsNothing)
{
    CompactLayout* layout = compact();
    view->setQuery(QStringLiteral("Juice"));
    // The shop has 70 numbered juices and none of its four other products is named Juice, so the
    // query gives exactly 70.
    EXPECT_EQ(layout->products().size(), 70);
    view->setQuery(QStringLiteral("nothing like it"));
    EXPECT_TRUE(layout->products().isEmpty());
    auto* area = find<t1ui::T1ProductGrid>(QStringLiteral("sell-products"));
    EXPECT_FALSE(area->isVisible());
    // This layout makes no no-products widget, while the photo layout is expected to show one for
    // the same query.
    EXPECT_EQ(find<QWidget>(QStringLiteral("no-products")), nullptr);
}

TEST_F(CompactLayoutTest, AnEmptyCatalogShowsTheScreensPanel)
{
    // The catalog is emptied before compact() builds the layout, so this covers a layout that
    // starts empty, not one that becomes empty. Reloading works without a layout because the fake
    // view's refresh() skips a null one.
    parts.products.clear();
    reloadCatalog();
    compact();
    auto* panel = find<QWidget>(QStringLiteral("empty-catalog"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(CompactLayoutTest, PayBarOfAnEmptyCartReadsCartIsEmptyAndDoesNothing)
{
    compact();
    EXPECT_EQ(payLabel(), QStringLiteral("Cart is empty"));
    EXPECT_FALSE(enabled(QStringLiteral("compact-pay")));
    add(QStringLiteral("water"), {.quantity = Dec::fromInt(2)});
    add(QStringLiteral("apples"), {.quantity = Dec::parse("0.5"), .weighed = true});
    // Two waters count as 2 and the weighed line as one piece, which makes 3 items. The amount is
    // 2 × 2.00 + 0.5 × 8.00 = 8.00.
    EXPECT_EQ(payLabel(), QStringLiteral("3 items · Pay 8.00"));
    EXPECT_TRUE(enabled(QStringLiteral("compact-pay")));
}

TEST_F(CompactLayoutTest, CartSheetPayClosesTheSheetBeforePaying)
{
    compact();
    add(QStringLiteral("water"));
    CartSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("sheet-pay"))->label(), QStringLiteral("Pay · 2.00"));
    ASSERT_TRUE(tap(QStringLiteral("sheet-pay")));
    // Waiting for either outcome lets a sheet that is still open show up in the comparison below,
    // not just as a wait that ran out.
    ASSERT_TRUE(waitFor([&] { return view->calls.contains(QStringLiteral("pay")) || view->calls.contains(QStringLiteral("pay:sheet-open")); }));
    EXPECT_EQ(view->calls, QStringList{QStringLiteral("pay")}) << "paying starts after the sheet closed";
}

TEST_F(CompactLayoutTest, CartSheetHoldClosesAndHoldsDiscountKeepsItOpen)
{
    compact();
    add(QStringLiteral("water"));
    CartSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(tap(QStringLiteral("sheet-discount")));
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("sheet-hold")));
    ASSERT_TRUE(waitFor([&] { return view->calls.contains(QStringLiteral("hold")); }));
    // Comparing the whole list also fixes the order and shows that neither button acted twice.
    EXPECT_EQ(view->calls, (QStringList{QStringLiteral("discount:cart"), QStringLiteral("hold")}));
}

TEST_F(CompactLayoutTest, CartSheetStepsEveryLineThatIsNotWeighedAndFollowsTheCart)
{
    compact();
    const CartLine phone = add(QStringLiteral("phone"), {.serials = QStringList{QStringLiteral("S1")}});
    add(QStringLiteral("apples"), {.quantity = Dec::parse("0.5"), .weighed = true});
    CartSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QList<t1ui::T1OrderLine*> lines = sheet->findChildren<t1ui::T1OrderLine*>();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0]->objectName().isEmpty()) << "sheet lines carry no key";
    EXPECT_TRUE(bool(lines[0]->args().onIncrease)) << "in the sheet a serial line may grow";
    EXPECT_FALSE(bool(lines[0]->args().onEdit));
    EXPECT_TRUE(lines[0]->args().details.isEmpty());
    EXPECT_FALSE(bool(lines[1]->args().onIncrease));
    EXPECT_FALSE(bool(lines[1]->args().onDecrease));
    lines[0]->args().onIncrease();
    settle();
    EXPECT_EQ(controller->cart().line(phone.key)->quantity, Dec::fromInt(2));
    // settle() has run the deferred deletions, so old rows are no longer counted. The pointers in
    // lines must not be used from here on.
    EXPECT_EQ(sheet->findChildren<t1ui::T1OrderLine*>().size(), 2) << "the old lines went, the new ones came";
    sheet->reject();
    settle();
}

} // namespace
