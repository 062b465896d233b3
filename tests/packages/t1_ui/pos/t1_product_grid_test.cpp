/*
 * Fills a scrolling grid with far more products than fit and checks that cards exist for the
 * visible part only and are refilled as items come into view. The item list holds the truth, while
 * cards are a small reused pool found through the key of the item they currently show. Tests
 * therefore ask cardFor again after scrolling, and run pending events first. The last test checks
 * that columns are mirrored in a right-to-left window.
 */
#include "t1_ui/pos/t1_product_grid.h"

#include "support/ui_test_support.h"

#include <QScrollBar>
#include <QTest>

using namespace t1ui;
using namespace t1ui::test;

namespace {

TEST(ProductGrid, OnlyRowsInViewAreWidgetsAndScrollingRefillsThem)
{
    Host host(T1Mode::light, false);
    QStringList tapped;
    QList<T1ProductGridItem> items;
    for (int i = 0; i < 2000; ++i) {
        T1ProductCardArgs a;
        a.name = QStringLiteral("Item %1").arg(i);
        a.price = QStringLiteral("5");
        const QString key = QStringLiteral("product-%1").arg(i);
        // The key is captured by value because it ends with its loop pass, while the list is
        // shared by reference so that each tap lands in the same place.
        a.onTap = [&tapped, key] { tapped << key; };
        items.append({key, a});
    }
    auto* grid = new T1ProductGrid;
    grid->setCardSize(QSize(160, 192));
    grid->setItems(items);
    host.place(grid, QSize(700, 500));
    const int cols = grid->columns(); // 160 + 8 per column in the viewport's width
    // Each card takes 160 plus a gap of 8, but the last one in a row needs no gap, so 8 is added
    // to the width first. A viewport 700 wide would give 708 / 168 = 4 columns; four cards fit
    // from 664 up.
    EXPECT_EQ(cols, (grid->viewport()->width() + 8) / 168);
    const int widgets = grid->viewport()->findChildren<T1ProductCard*>().size();
    // The grid is 500 high and a card 192, so fewer than three full rows fit. Four rows leave room
    // for ones cut off at the edges. findChildren counts hidden cards as well, so spares in the
    // pool are included.
    EXPECT_LE(widgets, cols * 4); // the rows in view, not 2,000
    auto* first = find<T1ProductCard>(grid, QStringLiteral("product-0"));
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(tapped, QStringList{QStringLiteral("product-0")});
    // An item that has not been scrolled to has no card, and the lookup says so with null.
    EXPECT_EQ(grid->cardFor(QStringLiteral("product-1500")), nullptr);

    grid->scrollToItem(1500);
    QApplication::processEvents();
    T1ProductCard* far = grid->cardFor(QStringLiteral("product-1500"));
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->args().name, QStringLiteral("Item 1500"));
    EXPECT_TRUE(grid->viewport()->rect().intersects(far->geometry()));
    key(far, Qt::Key_Space);
    // The refilled card must carry the handler of its new item, not only the name; an old handler
    // would add another key to the list.
    EXPECT_EQ(tapped.last(), QStringLiteral("product-1500"));
    EXPECT_LE(grid->viewport()->findChildren<T1ProductCard*>().size(), widgets + cols); // the pool barely grows
    // Once out of view, the first item must no longer be found, even if its widget now serves
    // another item.
    EXPECT_EQ(grid->cardFor(QStringLiteral("product-0")), nullptr);
}

TEST(ProductGrid, SetItemRefillsOnlyThatItemsCard)
{
    Host host(T1Mode::light, false);
    QList<T1ProductGridItem> items;
    for (int i = 0; i < 200; ++i)
        items.append({QStringLiteral("p%1").arg(i), T1ProductCardArgs{QStringLiteral("Item %1").arg(i), QStringLiteral("1")}});
    auto* grid = new T1ProductGrid;
    grid->setItems(items);
    host.place(grid, QSize(700, 500));
    T1ProductCard* first = grid->cardFor(QStringLiteral("p0"));
    T1ProductCard* second = grid->cardFor(QStringLiteral("p1"));
    ASSERT_TRUE(first && second);

    T1ProductGridItem counted = items[1];
    counted.args.quantityInCart = 2;
    grid->setItem(1, counted);
    EXPECT_EQ(grid->items()[1].args.quantityInCart, 2);
    // The pointer must be the same as before the change: the card is refilled in place, so
    // pointers a caller holds to it stay valid.
    EXPECT_EQ(grid->cardFor(QStringLiteral("p1")), second) << "the same card, refilled";
    EXPECT_EQ(second->args().quantityInCart, 2);
    EXPECT_TRUE(second->isSelected());
    EXPECT_EQ(first->args().quantityInCart, 0);

    // An item out of view changes in the list only; out of range, nothing.
    T1ProductGridItem far = items[150];
    far.args.quantityInCart = 1;
    grid->setItem(150, far);
    EXPECT_EQ(grid->items()[150].args.quantityInCart, 1);
    EXPECT_EQ(grid->cardFor(QStringLiteral("p150")), nullptr);
    // Valid indexes run from 0 to 199. The one just past the end must not append, and a negative
    // one must not touch the list.
    grid->setItem(200, far);
    grid->setItem(-1, far);
    EXPECT_EQ(grid->items().size(), 200);
    grid->scrollToItem(150);
    QApplication::processEvents();
    ASSERT_NE(grid->cardFor(QStringLiteral("p150")), nullptr);
    EXPECT_EQ(grid->cardFor(QStringLiteral("p150"))->args().quantityInCart, 1) << "shown as set once in view";
}

TEST(ProductGrid, RightToLeftStartsOnTheRight)
{
    Host host(T1Mode::light, true);
    QList<T1ProductGridItem> items;
    for (int i = 0; i < 8; ++i)
        items.append({QStringLiteral("p%1").arg(i), T1ProductCardArgs{QStringLiteral("x"), QStringLiteral("1")}});
    auto* grid = new T1ProductGrid;
    grid->setItems(items);
    host.place(grid, QSize(600, 500));
    // In Qt x still grows to the right in a right-to-left window, so the first item has the larger
    // x.
    EXPECT_GT(grid->cardFor(QStringLiteral("p0"))->x(), grid->cardFor(QStringLiteral("p1"))->x());
}

} // namespace
