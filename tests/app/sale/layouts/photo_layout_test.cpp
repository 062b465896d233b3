/*
 * Checks the wide sale layout, with its product cards, category bar, action tiles and order panel,
 * against the real cart and the fake view. The tests build it through photo(), change the cart
 * directly or through the callbacks that widgets carry in their arguments, settle, and compare
 * arguments, recorded calls and navigation. Others look past the values at which row widgets
 * survive a change, which line is scrolled into view, and what is painted or moved. Those depend
 * on looking widgets up before the change and on starting to watch only just before it.
 */
#include "layout_fixture.h"
#include "fit_check.h"

#include "sale/photo_layout.h"
#include "sale/small_act.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/pos/t1_category_bar.h"
#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/pos/t1_order_panel.h"
#include "t1_ui/pos/t1_product_card.h"
#include "t1_ui/pos/t1_product_grid.h"
#include "t1_ui/t1_keys.h"

#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QPointer>

#include <algorithm>
#include <functional>

using namespace pos;
using namespace pos::test;

namespace {

class PhotoLayoutTest : public LayoutFixture {
protected:
    // English is set before the build because texts are compared. use() keeps its default width of
    // 1280, on which the check of the order column's width rests. The cast holds only while
    // makePhotoLayout makes a PhotoLayout.
    PhotoLayout* photo()
    {
        setLanguage(QStringLiteral("en"));
        return static_cast<PhotoLayout*>(use(makePhotoLayout));
    }

    // Gives ids in the layout's own order, after its category and search filters.
    QStringList listed(PhotoLayout* layout)
    {
        QStringList ids;
        for (const Product& p : layout->products())
            ids << p.id;
        return ids;
    }

    // Reads the grid's item data, not a card widget, and returns a copy, so it has to be called
    // again after each cart change. Keys are "product-" and the product id. An unknown key fails
    // the test without stopping it and gives back an empty item.
    t1ui::T1ProductGridItem item(const QString& key)
    {
        auto* grid = find<t1ui::T1ProductGrid>(QStringLiteral("sell-products"));
        for (const t1ui::T1ProductGridItem& i : grid->items()) {
            if (i.key == key)
                return i;
        }
        ADD_FAILURE() << "no item " << key.toStdString();
        return {};
    }
};

TEST_F(PhotoLayoutTest, CardCountsAWeighedLineAsOnePieceAndRoundsUp)
{
    PhotoLayout* layout = photo();
    EXPECT_EQ(item(QStringLiteral("product-apples")).args.quantityInCart, 0);
    add(QStringLiteral("apples"), {.quantity = Dec::parse("1.5")});
    add(QStringLiteral("apples"), {.quantity = Dec::parse("0.750"), .weighed = true});
    EXPECT_EQ(item(QStringLiteral("product-apples")).args.quantityInCart, 3) << "1.5 + 1, rounded up";
    EXPECT_EQ(item(QStringLiteral("product-water")).args.quantityInCart, 0);
    // A cart change updates the counts, not the list.
    EXPECT_EQ(listed(layout).size(), 74);
}

TEST_F(PhotoLayoutTest, OrderLinesOfferOnlyTheStepsTheLineAllows)
{
    photo();
    // Two serials share one line of quantity 2, while the third, added separately, must get a line
    // of its own.
    const CartLine phones = add(QStringLiteral("phone"), {.quantity = Dec::fromInt(2), .serials = QStringList{"S1", "S2"}});
    const CartLine secondPhone = add(QStringLiteral("phone"), {.serials = QStringList{"S3"}});
    const CartLine apples = add(QStringLiteral("apples"), {.quantity = Dec::parse("1.25"), .weighed = true});
    const CartLine water = add(QStringLiteral("water"), {.quantity = Dec::fromInt(3)});
    ASSERT_NE(phones.key, secondPhone.key) << "a serial-tracked product never merges";

    struct Case {
        const char* name;
        QString key;
        bool increase;
        bool decrease;
        // The whole number the row carries. The weighed 1.25 has 1 here and puts its weight in
        // quantityText, which stays unset for lines counted in pieces.
        int quantity;
        std::optional<QString> quantityText;
    };
    const Case cases[] = {
        {"serial line: no increase", phones.key, false, true, 2, std::nullopt},
        {"weighed line: neither, weight in kg", apples.key, false, false, 1, QStringLiteral("1.250 kg")},
        {"ordinary line: both", water.key, true, true, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* line = find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + c.key);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(bool(line->args().onIncrease), c.increase);
        EXPECT_EQ(bool(line->args().onDecrease), c.decrease);
        EXPECT_TRUE(bool(line->args().onRemove));
        EXPECT_EQ(line->args().quantity, c.quantity);
        EXPECT_EQ(line->args().quantityText, c.quantityText);
    }
    // Each of the two phone lines has its own control, keyed by the line.
    EXPECT_NE(find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + secondPhone.key), nullptr);
    // PHONE is the product's sku, so a row keyed by product instead of by line would be found
    // here.
    EXPECT_EQ(find<t1ui::T1OrderLine>(QStringLiteral("order-line-PHONE")), nullptr);
}

TEST_F(PhotoLayoutTest, StepsChangeTheCartAndTheBodyOpensTheLineMenu)
{
    photo();
    const CartLine water = add(QStringLiteral("water"), {.quantity = Dec::fromInt(2)});
    // Looks the row up anew on each use, so the test does not depend on the same widget surviving
    // a step. It also gives the null that the last check needs once the line is removed.
    auto line = [&] { return find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + water.key); };
    line()->args().onIncrease();
    settle();
    EXPECT_EQ(controller->cart().line(water.key)->quantity, Dec::fromInt(3));
    line()->args().onDecrease();
    settle();
    EXPECT_EQ(controller->cart().line(water.key)->quantity, Dec::fromInt(2));
    // No menu opens here: the fake view only records "menu:" with the key, which shows that the
    // right line was passed on.
    line()->args().onEdit();
    EXPECT_EQ(view->calls.last(), QStringLiteral("menu:") + water.key);
    line()->args().onRemove();
    settle();
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_EQ(line(), nullptr);
}

// A cart change touches the rows it changed: the rows the panel already
// shows are kept (not made again), a changed one is refilled in place.
TEST_F(PhotoLayoutTest, ACartChangeKeepsTheRowsItDidNotChange)
{
    photo();
    const CartLine water = add(QStringLiteral("water"));
    // A QPointer turns null when its widget is destroyed. A plain pointer could compare equal to a
    // new row made at the same address and hide that the old one was replaced.
    const QPointer<t1ui::T1OrderLine> waterRow = find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + water.key);
    ASSERT_TRUE(waterRow);
    const CartLine apples = add(QStringLiteral("apples"));
    const QPointer<t1ui::T1OrderLine> applesRow = find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + apples.key);
    ASSERT_TRUE(applesRow);
    EXPECT_EQ(find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + water.key), waterRow.data());

    waterRow->args().onIncrease();
    settle();
    ASSERT_TRUE(waterRow) << "the changed row is refilled, not made again";
    EXPECT_EQ(waterRow->args().quantity, 2);
    EXPECT_EQ(find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + apples.key), applesRow.data());
    auto* panel = find<t1ui::T1OrderPanel>(QStringLiteral("sell-order"));
    // The list is compared as a whole, so a raised quantity must neither reorder the rows nor
    // leave an extra one behind.
    EXPECT_EQ(panel->args().lines, (QList<QWidget*>{waterRow.data(), applesRow.data()}));
}

// A long cart at the program's own window sizes: the line just added, and
// a line changed further up, is scrolled wholly into view and is the only
// one marked.
TEST_F(PhotoLayoutTest, TheLineJustAddedOrChangedIsInViewAndMarked)
{
    for (const QSize size : {QSize(1280, 720), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        // The cart outlives the layout that photo() replaces, so the lines of the first size have
        // to be cleared before the second.
        controller->cart().clear();
        photo();
        // photo() goes through use(), which sets a height of 820, so the size under test can only
        // be applied after it. The screen's geometry is then set by hand, as use() does.
        root->resize(size);
        screenWidget->setGeometry(root->rect());
        settle();
        auto* panel = find<t1ui::T1OrderPanel>(QStringLiteral("sell-order"));
        ASSERT_NE(panel, nullptr);
        const auto row = [&](const CartLine& line) {
            return find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + line.key);
        };
        // Marked: announced as selected (and painted so).
        const auto onlyMarked = [&](const CartLine& line) {
            // Each row's mark is compared with whether it is the expected row, so a missing mark
            // fails just as a second one does.
            for (QWidget* w : panel->args().lines) {
                if (bool(t1ui::T1A11y::state(w).selected) != (w == row(line)))
                    return false;
            }
            return true;
        };
        const auto wholly = [&](const CartLine& line) { return bool(whollyShown(row(line))); };
        std::vector<CartLine> added;
        // Seven different products, juice-01 to juice-07, so no add can merge into an earlier line
        // and each makes the list longer.
        for (int n = 1; n <= 7; ++n) {
            added.push_back(add(QStringLiteral("juice-0") + QString::number(n)));
            settle();
            EXPECT_TRUE(wholly(added.back())) << n;
            EXPECT_TRUE(onlyMarked(added.back())) << n;
        }
        // The rest of the test needs this: if the first row were still in view, nothing would show
        // that the change below scrolled to it. Seven rows must therefore overflow the list at
        // both sizes.
        ASSERT_FALSE(wholly(added.front())) << "the cart is longer than the list";
        // A change of the first line brings it back into view.
        row(added.front())->args().onIncrease();
        settle();
        EXPECT_TRUE(wholly(added.front()));
        EXPECT_TRUE(onlyMarked(added.front()));
        picture(QStringLiteral("photo-marked-line-%1").arg(size.width()));
    }
}

// What the window paints and moves while a line is added: the rows already
// in the list and the product cards whose count stayed the same are left
// alone (nothing of theirs is painted, moved or resized); the new row, the
// totals and the card of the added product are painted.
TEST_F(PhotoLayoutTest, AddingALinePaintsTheNewRowNotTheRowsAlreadyThere)
{
    // Installed on the application object, it sees the events of every widget in the main thread
    // before they are delivered. It returns false so that they still arrive, and it lives only as
    // long as the change being watched.
    class Watch : public QObject {
    public:
        Watch() { QCoreApplication::instance()->installEventFilter(this); }
        ~Watch() override { QCoreApplication::instance()->removeEventFilter(this); }
        QList<QObject*> painted;
        QList<QObject*> placed;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted.append(object);
            else if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
                placed.append(object);
            return false;
        }
        // The widget or any part of it.
        static bool touches(const QList<QObject*>& events, const QWidget* widget)
        {
            // Painting a child counts as touching its parent. Objects that are not widgets, such
            // as native windows, get resize events too, so the type is checked before the cast.
            // The recorded pointers are dereferenced here and must still be alive.
            return std::any_of(events.begin(), events.end(), [widget](QObject* o) {
                return o->isWidgetType() && (o == widget || widget->isAncestorOf(static_cast<QWidget*>(o)));
            });
        }
    };

    photo();
    const CartLine water = add(QStringLiteral("water"));
    const CartLine loose = add(QStringLiteral("loose"));
    QWidget* waterRow = find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + water.key);
    QWidget* looseRow = find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + loose.key);
    auto* grid = find<t1ui::T1ProductGrid>(QStringLiteral("sell-products"));
    ASSERT_TRUE(waterRow && looseRow && grid);
    t1ui::T1ProductCard* waterCard = grid->cardFor(QStringLiteral("product-water"));
    t1ui::T1ProductCard* applesCard = grid->cardFor(QStringLiteral("product-apples"));
    ASSERT_TRUE(waterCard && applesCard) << "both cards in view";
    auto* panel = find<t1ui::T1OrderPanel>(QStringLiteral("sell-order"));

    // Created after the first two lines are in and their widgets looked up, so the record holds
    // only events from here on.
    Watch watch;
    const CartLine apples = add(QStringLiteral("apples"));
    QWidget* applesRow = find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + apples.key);
    ASSERT_TRUE(applesRow);
    // Painting can come after settle() has returned, hence the waits. They also stand before the
    // checks for absence on purpose: only once the new row, the totals and the card have been
    // painted does a missing paint of the others mean something.
    ASSERT_TRUE(waitFor([&] { return Watch::touches(watch.painted, applesRow); })) << "the new row is painted";
    ASSERT_TRUE(waitFor([&] { return Watch::touches(watch.painted, panel->totalsBlock()); })) << "the totals are painted";
    ASSERT_TRUE(waitFor([&] { return Watch::touches(watch.painted, applesCard); })) << "the added product's card";
    EXPECT_EQ(applesCard->args().quantityInCart, 1);
    // looseRow is left out because it was the marked row and has to repaint to lose its mark; only
    // its place is checked further down.
    for (QWidget* kept : {waterRow, static_cast<QWidget*>(waterCard)}) {
        EXPECT_FALSE(Watch::touches(watch.painted, kept)) << kept->objectName().toStdString() << " painted";
        EXPECT_FALSE(Watch::touches(watch.placed, kept)) << kept->objectName().toStdString() << " moved";
    }
    // The row added before hands its mark on to the new one: it repaints
    // without its mark, in its place.
    EXPECT_FALSE(t1ui::T1A11y::state(looseRow).selected);
    EXPECT_TRUE(t1ui::T1A11y::state(applesRow).selected);
    EXPECT_FALSE(Watch::touches(watch.placed, looseRow)) << "the row that lost its mark moved";
}

// A change of the order repaints within the order panel: the lines, the
// totals and the pay button paint what lies under them themselves, so the
// panel and the screen behind it (the order column, the layout, the window)
// paint nothing of the panel's area, whether a line is added or a line's
// quantity changes. (The product cards are the test above's.)
TEST_F(PhotoLayoutTest, AnOrderChangeRepaintsNothingBehindTheOrderPanel)
{
    // The paints of the panel and of every widget behind it, each as the
    // area it painted in the window.
    class Behind : public QObject {
    public:
        explicit Behind(QWidget* panel)
            : m_panel(panel)
        {
            QCoreApplication::instance()->installEventFilter(this);
        }
        ~Behind() override { QCoreApplication::instance()->removeEventFilter(this); }
        QList<std::pair<QString, QRect>> painted;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() != QEvent::Paint || !object->isWidgetType())
                return false;
            auto* w = static_cast<QWidget*>(object);
            // Passes only the panel and its ancestors. The rows, the totals and the pay button are
            // below the panel, and their paints are the expected ones, so they are not recorded.
            if (w != m_panel && !w->isAncestorOf(m_panel))
                return false;
            // rect() bounds the area to repaint in the widget's own coordinates. It is mapped to
            // the window so that paints of different widgets can be compared with one panel area.
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
            painted.append({name, QRect(w->mapTo(w->window(), r.topLeft()), r.size())});
            return false;
        }

    private:
        QWidget* m_panel;
    };

    photo();
    const CartLine water = add(QStringLiteral("water"));
    add(QStringLiteral("loose"));
    auto* panel = find<t1ui::T1OrderPanel>(QStringLiteral("sell-order"));
    auto* waterRow = find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + water.key);
    ASSERT_TRUE(panel && waterRow);
    // In window coordinates, like the areas that Behind records.
    const QRect panelArea(panel->mapTo(panel->window(), QPoint()), panel->size());
    // The totals block (its rows paint the surface under them themselves)
    // and the pay button, painted once the change shows.
    struct PaintCount : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // The comparison adds 1 for a paint event and 0 for any other.
            n += e->type() == QEvent::Paint;
            return false;
        }
    } totals, pay;
    panel->totalsBlock()->installEventFilter(&totals);
    // A filter on a widget does not see its children's events, so the children that exist now get
    // it as well.
    for (QWidget* row : panel->totalsBlock()->findChildren<QWidget*>())
        row->installEventFilter(&totals);
    panel->payButton()->installEventFilter(&pay);

    // The cases build on each other. The second one uses the water row found before the apples
    // were added, so it relies on that row being kept.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a line added", [&] { add(QStringLiteral("apples")); }},
        {"a quantity raised", [&] { waterRow->args().onIncrease(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Work left from the previous case is run before the counters are cleared and Behind is
        // made, so that its paints are not charged to this case.
        settle();
        totals.n = 0;
        pay.n = 0;
        Behind behind(panel);
        c.change();
        // Both changes raise the total, so the totals and the pay button must each repaint.
        // Without this wait the list of paints could be empty simply because nothing had been
        // painted yet.
        ASSERT_TRUE(waitFor([&] { return totals.n > 0 && pay.n > 0; })) << "the new figures are painted";
        settle();
        for (const auto& [name, area] : behind.painted)
            EXPECT_FALSE(area.intersects(panelArea)) << name.toStdString() << " painted behind the panel";
    }
    // The window shows what a whole repaint would draw: what the panel's
    // parts painted under themselves is what lay behind them.
    QWidget* window = panel->window();
    // grabWindow() takes the pixels the window shows now, put together from partial repaints,
    // while grab() below draws the same area anew. A part that failed to paint its own background
    // would make the two differ. copy() cuts in image pixels, so the areas match at a device pixel
    // ratio of 1.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage().copy(panelArea);
    const QImage whole = window->grab(panelArea).toImage();
    // Images in different formats do not compare equal, so both are brought to the same one first.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
}

TEST_F(PhotoLayoutTest, AStepWhileTheCartIsBeingIssuedIsRefusedWithANotice)
{
    photo();
    const CartLine water = add(QStringLiteral("water"));
    controller->cart().setFrozen(true);
    // The callback runs while the cart is frozen. The refusal shows as a quantity still at 1
    // together with a notice text.
    find<t1ui::T1OrderLine>(QStringLiteral("order-line-") + water.key)->args().onIncrease();
    settle();
    controller->cart().setFrozen(false);
    EXPECT_EQ(controller->cart().line(water.key)->quantity, Dec::one());
    EXPECT_FALSE(noticeText().isEmpty());
}

TEST_F(PhotoLayoutTest, TheCategoryFiltersOnlyWhileNothingIsTyped)
{
    PhotoLayout* layout = photo();
    view->setCategoryId(QStringLiteral("c-fruit"));
    EXPECT_EQ(listed(layout), QStringList{QStringLiteral("apples")});
    // Water is in c-drinks, so the result would be empty if the chosen c-fruit still applied.
    view->setQuery(QStringLiteral("Water"));
    EXPECT_EQ(listed(layout), QStringList{QStringLiteral("water")}) << "the search ignores the chosen category";
    view->setQuery(QString());
    EXPECT_EQ(listed(layout), QStringList{QStringLiteral("apples")}) << "the category is back in force";
    view->setQuery(QStringLiteral("nothing like it"));
    auto* empty = find<QWidget>(QStringLiteral("no-products"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());

    auto* bar = find<t1ui::T1CategoryBar>(QStringLiteral("sell-categories"));
    // The query still matches nothing at this point, so the count is shown not to follow the
    // search.
    EXPECT_EQ(bar->args().totalCount, 74) << "the All chip counts the catalog";
    EXPECT_EQ(bar->args().axis, t1ui::T1CategoryBarAxis::vertical);
    EXPECT_EQ(bar->width(), 128);
}

TEST_F(PhotoLayoutTest, TappingACardAddsItAndKeepsTheSearch)
{
    photo();
    view->setQuery(QStringLiteral("Wat"));
    auto* card = find<t1ui::T1ProductCard>(QStringLiteral("product-water"));
    ASSERT_NE(card, nullptr);
    card->args().onTap();
    settle();
    // The fake view records clearSearch as a call of its own, so this single entry also shows that
    // the tap did not clear the search.
    EXPECT_EQ(view->calls, QStringList{QStringLiteral("add:water")});
    EXPECT_EQ(view->query(), QStringLiteral("Wat"));
    EXPECT_EQ(item(QStringLiteral("product-water")).args.quantityInCart, 1);
}

TEST_F(PhotoLayoutTest, TilesFollowTheCartAndThePermission)
{
    photo();
    struct Case {
        const char* name;
        std::function<void()> before;
        bool hold, discount, refund, voids;
    };
    // The cases run in order on one till and add up: nobody signed in, then the cashier, then a
    // line in the cart, then the owner with that same cart. Moving one changes what the later ones
    // should expect.
    const Case cases[] = {
        {"no cashier, empty cart: Hold still opens the held orders", [] {}, true, false, false, false},
        {"a cashier without the refund permission", [this] { signIn(); }, true, false, false, false},
        {"lines in the cart", [this] { add(QStringLiteral("water")); }, true, true, false, true},
        {"the owner may refund", [this] { signIn(QStringLiteral("u-owner"), QStringLiteral("1234")); }, true, true, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // The fake view does not listen for sign-ins, so the layout is refreshed by hand before
        // the tiles are read.
        view->refresh();
        EXPECT_EQ(enabled(QStringLiteral("act-hold")), c.hold);
        EXPECT_EQ(enabled(QStringLiteral("act-discount")), c.discount);
        EXPECT_EQ(enabled(QStringLiteral("act-refund")), c.refund);
        EXPECT_EQ(enabled(QStringLiteral("act-void")), c.voids);
    }
    // This uses the state the last case left, the owner with one line, in which all four tiles are
    // enabled.
    ASSERT_TRUE(tap(QStringLiteral("act-refund")));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("push /refund")});
    ASSERT_TRUE(tap(QStringLiteral("act-hold")));
    ASSERT_TRUE(tap(QStringLiteral("act-discount")));
    ASSERT_TRUE(tap(QStringLiteral("act-void")));
    // Refund is missing here because it goes through navigation and not through the view.
    EXPECT_EQ(view->calls, (QStringList{"hold", "discount:cart", "void"}));
    // One button for assistive tools, named by its label.
    auto* hold = find<SmallAct>(QStringLiteral("act-hold"));
    EXPECT_EQ(hold->accessibleName(), QStringLiteral("Hold"));
    EXPECT_EQ(hold->height(), 64);
}

TEST_F(PhotoLayoutTest, CameraScanIsNeverEnabled)
{
    photo();
    auto* camera = find<QAbstractButton>(QStringLiteral("camera-scan"));
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->isEnabled());
}

TEST_F(PhotoLayoutTest, OrderPanelShowsTheNextOrderNumberTotalsAndPay)
{
    PhotoLayout* layout = photo();
    t1ui::T1OrderPanel* panel = layout->orderPanel();
    // The panel shows the controller's next number until the cart has one of its own, as it does
    // with 42 further down.
    EXPECT_EQ(panel->args().orderNumber, QString::number(controller->nextOrderNo()));
    EXPECT_FALSE(panel->args().onPay) << "nothing to pay for";
    add(QStringLiteral("water"), {.quantity = Dec::fromInt(2)});
    // Two waters at 2.00 make 4.00, and less 1.00 that is 3.00. The text passed last comes back as
    // the discount note.
    controller->cart().setCartDiscount(Dec::parse("1"), std::nullopt, QStringLiteral("Staff"));
    settle();
    const t1ui::T1OrderTotals& totals = panel->args().totals;
    EXPECT_EQ(totals.subtotal, QStringLiteral("4.00"));
    EXPECT_EQ(totals.discount, QStringLiteral("-1.00"));
    EXPECT_EQ(totals.discountNote, QStringLiteral("Staff"));
    EXPECT_EQ(totals.total, QStringLiteral("3.00"));
    EXPECT_EQ(totals.itemCount, 2);
    controller->cart().setOrderNo(42);
    // The new number is announced by hand, and settle() then gives the panel the chance to take it
    // over.
    controller->cart().notifyListeners();
    settle();
    EXPECT_EQ(panel->args().orderNumber, QStringLiteral("42"));
    ASSERT_TRUE(bool(panel->args().onPay));
    panel->args().onPay();
    EXPECT_EQ(view->calls.last(), QStringLiteral("pay"));
    // 0.24 × 1280 is 307.2, so the column takes its minimum of 320.
    EXPECT_EQ(find<QWidget>(QStringLiteral("sell-order-column"))->width(), 320) << "0.24 × 1280 is under the minimum";
}

// 12.00 less 2.40 is 9.60: the total of 9.59 says where the halala went.
TEST_F(PhotoLayoutTest, ATotalThatDiffersByHalalasShowsTheRoundingRow)
{
    PhotoLayout* layout = photo();
    t1ui::T1OrderPanel* panel = layout->orderPanel();
    sellTheDiscountedBasket();
    EXPECT_EQ(panel->args().totals.subtotal, QStringLiteral("12.00"));
    EXPECT_EQ(panel->args().totals.discount, QStringLiteral("-2.40"));
    EXPECT_EQ(panel->args().totals.total, QStringLiteral("9.59"));
    // The row is the total less what the shown figures add up to: 9.59 − (12.00 − 2.40) = −0.01.
    EXPECT_EQ(panel->args().totals.rounding, QStringLiteral("-0.01"));
    QWidget* rounding = find<QWidget>(QLatin1String(t1ui::keys::OrderRounding));
    ASSERT_NE(rounding, nullptr);
    // Asks whether the row would show if the panel did, so the result does not depend on the
    // windows around it.
    EXPECT_TRUE(rounding->isVisibleTo(panel));
    EXPECT_EQ(rounding->accessibleName(), QStringLiteral("Rounding -0.01 SAR"));

    // Without the discount the figures add up: no rounding row.
    controller->cart().setCartDiscount(Dec::zero(), std::nullopt, std::nullopt);
    settle();
    EXPECT_EQ(panel->args().totals.total, QStringLiteral("12.00"));
    EXPECT_EQ(panel->args().totals.rounding, std::nullopt);
    // The row is hidden and not deleted when there is nothing to round, so the pointer found
    // earlier still serves.
    EXPECT_FALSE(rounding->isVisibleTo(panel));
}

} // namespace
