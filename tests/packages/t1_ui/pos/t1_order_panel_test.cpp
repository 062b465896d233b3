/*
 * Tests the order panel and its lines: what they show, speak and report, and how little they
 * repaint. A test fills the argument struct with line widgets, totals and callbacks, hands it to
 * the panel, then often changes it and calls setArgs on the same panel. The panel takes in the
 * line widgets it is given and frees those missing from the next list, so pointers in the
 * arguments are good only while their line is still listed. Two tests compare or measure real
 * painting and therefore need a window that is truly shown; the others work on state, captions and
 * accessible names.
 */
#include "t1_ui/pos/t1_order_panel.h"

#include "support/ui_test_support.h"
#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_keys.h"

#include <QAccessible>
#include <QLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace t1ui;
using namespace t1ui::test;

namespace {

// Baseline totals without discount, item count or rounding; tests change single fields from here.
// The figures agree with each other: the tax contained in 100.00 at 15% is 100 × 15 / 115 = 13.04.
T1OrderTotals totals()
{
    // The values are matched to fields by position, so reordering the struct's members changes
    // what each one means here.
    return {QStringLiteral("100.00"), std::nullopt, QString(), QStringLiteral("13.04"), QStringLiteral("100.00"),
            QStringLiteral("15"), true, std::nullopt, std::nullopt};
}

// A removal callback is set only on request, because its presence decides whether a line offers a
// bin. A quantity text marks a weighed line, whose whole-number quantity is then not what limits
// the minus key.
T1OrderLineArgs lineArgs(int qty, bool remove, std::optional<QString> qtyText = std::nullopt)
{
    T1OrderLineArgs a;
    a.name = QStringLiteral("Tea");
    a.quantity = qty;
    a.lineTotal = QStringLiteral("5");
    // Empty lambdas still count as callbacks; an unset one disables its key, as KeysReportAndSpeak
    // shows for plus.
    a.onIncrease = [] {};
    a.onDecrease = [] {};
    if (remove)
        a.onRemove = [] {};
    a.quantityText = qtyText;
    return a;
}

TEST(OrderPanel, EmptyOrderShowsEmptyStateAndDisabledPay)
{
    Host host(T1Mode::light, false);
    T1OrderPanelArgs a;
    a.totals = totals();
    a.payLabel = QStringLiteral("Pay");
    // A pay action is present, so the button can only be disabled because the order has no lines.
    // For the same reason the caption is the bare label, without the 100.00 from the totals.
    a.onPay = [] {};
    auto* panel = host.add(new T1OrderPanel(a));
    EXPECT_TRUE(panel->emptyState()->isVisible());
    EXPECT_FALSE(panel->totalsBlock()->isVisible());
    auto* pay = find<T1PosPressable>(panel, QLatin1String(keys::OrderPay));
    EXPECT_FALSE(pay->isEnabled());
    EXPECT_EQ(panel->payCaption(), QStringLiteral("Pay"));
    EXPECT_EQ(panel->title(), QStringLiteral("New order"));
}

TEST(OrderPanel, PayWithLines)
{
    Host host(T1Mode::light, false);
    int paid = 0;
    T1OrderPanelArgs a;
    // The line is created without a parent and handed over; finding it by name under the panel
    // later shows that it was adopted.
    a.lines = {new T1OrderLine(lineArgs(2, true))};
    a.lines[0]->setObjectName(QStringLiteral("order-line-TEA"));
    a.totals = totals();
    // Lacks the second decimal and the thousands separator on purpose: "1234.5" has to appear as
    // "1,234.50" in the caption and in the spoken name.
    a.totals.total = QStringLiteral("1234.5");
    a.payLabel = QStringLiteral("Pay");
    a.onPay = [&] { ++paid; };
    a.orderNumber = QStringLiteral("42");
    auto* panel = host.add(new T1OrderPanel(a));
    auto* pay = find<T1PosPressable>(panel, QLatin1String(keys::OrderPay));
    EXPECT_EQ(panel->payCaption(), QStringLiteral("Pay · 1,234.50"));
    EXPECT_EQ(pay->accessibleName(), QStringLiteral("Pay 1,234.50 SAR"));
    QTest::mouseClick(pay, Qt::LeftButton);
    // Second way to pay: with the click before it, the Enter of the number pad brings the count to
    // 2.
    key(pay, Qt::Key_Enter, QString(), Qt::KeypadModifier);
    EXPECT_EQ(paid, 2);
    EXPECT_EQ(panel->title(), QStringLiteral("Order #42"));
    EXPECT_NE(find<T1OrderLine>(panel, QStringLiteral("order-line-TEA")), nullptr);
    EXPECT_FALSE(panel->emptyState()->isVisible());
    EXPECT_EQ(pay->height(), 60);
}

// Lines added at the end leave the others where they were; any other new
// order of lines is followed, with one rule between each two.
TEST(OrderPanel, LinesKeepTheirPlaceAndFollowTheOrderGiven)
{
    Host host(T1Mode::light, false);
    // Named lines, so that a position or a missing widget can be told apart from the others.
    const auto line = [](const char* name) {
        auto* w = new T1OrderLine(lineArgs(1, true));
        w->setObjectName(QLatin1String(name));
        return w;
    };
    T1OrderLine* a = line("a");
    T1OrderLine* b = line("b");
    T1OrderPanelArgs args;
    args.lines = {a, b};
    args.totals = totals();
    args.payLabel = QStringLiteral("Pay");
    auto* panel = new T1OrderPanel(args);
    // A fixed size, tall enough for three lines, keeps geometry comparable between the updates.
    host.place(panel, QSize(360, 900));
    const QRect aAt = a->geometry();
    const QRect bAt = b->geometry();
    // Counts the visible one-pixel-high siblings of the lines, which are the separators. It goes
    // through the parent of a, so a has to stay in the list for as long as this is called.
    const auto rules = [&] {
        int n = 0;
        for (QWidget* w : a->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isVisible() && w->height() == 1)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(rules(), 1);

    T1OrderLine* c = line("c");
    args.lines = {a, b, c};
    panel->setArgs(args);
    // Layout changes are delivered through posted events, so positions are not valid before the
    // loop has run.
    QApplication::processEvents();
    EXPECT_EQ(a->geometry(), aAt);
    EXPECT_EQ(b->geometry(), bAt);
    EXPECT_EQ(c->parentWidget(), a->parentWidget());
    EXPECT_TRUE(c->isVisible());
    EXPECT_GT(c->y(), b->geometry().bottom());
    EXPECT_EQ(rules(), 2);

    // A QPointer turns null when its object is deleted, which lets the test look at b after the
    // panel has dropped it.
    const QPointer<T1OrderLine> gone(b);
    // Removes b and c's old place at once: c now comes before a, so appending alone cannot satisfy
    // this list.
    args.lines = {c, a};
    panel->setArgs(args);
    QApplication::processEvents();
    // processEvents leaves deferred deletions pending, so they are sent explicitly; without this b
    // would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "a line not given any more is freed";
    EXPECT_LT(c->y(), a->y());
    EXPECT_EQ(c->y(), aAt.y()) << "the first line on top";
    // Two lines need one rule again, so the second separator from the list of three must be gone
    // or hidden.
    EXPECT_EQ(rules(), 1);
}

// A list that grows a line at a time past the panel's height, then scrolls:
// the lines, the totals and the pay button paint what lies under them
// themselves, and the window shows what a whole repaint would draw, in both
// reading directions and in the dark theme.
TEST(OrderPanel, AGrowingListShowsWhatAWholeRepaintWould)
{
    // Each reading direction is paired with a different theme, covering both of each in two runs.
    const struct {
        const char* name;
        T1Mode mode;
        bool arabic;
    } cases[] = {{"arabic_light", T1Mode::light, true}, {"english_dark", T1Mode::dark, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(c.mode, c.arabic);
        T1OrderPanelArgs args;
        args.totals = totals();
        args.payLabel = QStringLiteral("Pay");
        args.onPay = [] {};
        auto* panel = new T1OrderPanel(args);
        // Shown for real: the window's backing store is what is compared.
        host.window()->setAttribute(Qt::WA_DontShowOnScreen, false);
        host.place(panel, QSize(360, 560));
        QScrollBar* bar = nullptr;
        // A scroll area has a horizontal bar as well, so the vertical one is picked by its
        // orientation.
        for (QScrollBar* b : panel->findChildren<QScrollBar*>()) {
            if (b->orientation() == Qt::Vertical)
                bar = b;
        }
        ASSERT_NE(bar, nullptr);
        QWidget* window = host.window();
        // Compares two pictures of the panel's area. The first is read from the window as it
        // stands after partial updates; the second comes from grab, which renders the widgets
        // afresh. A part that moved or changed without being repainted makes them differ.
        const auto shownIsWhole = [&] {
            // Pending layout and paint work has to finish first, or the first picture would show
            // the state before the update.
            QApplication::processEvents();
            const QRect area(panel->mapTo(window, QPoint()), panel->size());
            const QImage shown = window->screen()->grabWindow(window->winId()).toImage().copy(area);
            const QImage whole = window->grab(area).toImage();
            // Both are brought to one format without alpha, so that only visible colours are
            // compared.
            return shown.convertToFormat(QImage::Format_RGB32) == whole.convertToFormat(QImage::Format_RGB32);
        };
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            // The earlier widgets stay in the list and are passed again, so each step is a true
            // append and not a rebuild.
            args.lines.append(new T1OrderLine(lineArgs(1, true)));
            // Follows the lines at 5 each: 5.00 after the first, 60.00 after the twelfth. The
            // total row and the list therefore change in the same update.
            args.totals.subtotal = args.totals.total = QString::number(5 * (i + 1)) + QStringLiteral(".00");
            panel->setArgs(args);
            EXPECT_TRUE(shownIsWhole());
        }
        EXPECT_TRUE(bar->isVisible()) << "the list outgrew the panel";
        // Scrolling may move pixels already drawn, so both ends are compared again, where stale
        // strips would show.
        bar->setValue(bar->maximum());
        EXPECT_TRUE(shownIsWhole()) << "scrolled to the end";
        bar->setValue(bar->minimum());
        EXPECT_TRUE(shownIsWhole()) << "scrolled back";
    }
}

// Paint events a widget receives, with their area.
class PaintArea : public QObject {
public:
    // Watching starts at construction. Qt drops the filter by itself when this object is
    // destroyed, so it may live on the stack.
    explicit PaintArea(QWidget* w) { w->installEventFilter(this); }
    double area = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            // Adds the bounding rectangle of each paint event, so repeated paints of one place
            // count again and the sum can exceed the widget's size.
            area += double(r.width()) * r.height();
        }
        // Returning false passes the event on; the widget still paints as usual while being
        // measured.
        return false;
    }
};

// A line added to a list that already scrolls: the scroll bar repaints the
// ends of its handle that moved, and the total row the amount's place, not
// their whole strips; the bar is still a scroll bar on the bus, with a
// handle that shows.
TEST(OrderPanel, ALineAddedToALongListRepaintsTheHandlesEndsAndTheAmounts)
{
    Host host(T1Mode::light, false);
    T1OrderPanelArgs args;
    args.totals = totals();
    args.payLabel = QStringLiteral("Pay");
    // Twelve lines at this panel height already need scrolling, so the added line resizes an
    // existing handle instead of making the bar appear.
    for (int i = 0; i < 12; ++i)
        args.lines.append(new T1OrderLine(lineArgs(1, true)));
    auto* panel = new T1OrderPanel(args);
    host.window()->setAttribute(Qt::WA_DontShowOnScreen, false);
    host.place(panel, QSize(360, 560));
    QScrollBar* bar = nullptr;
    for (QScrollBar* b : panel->findChildren<QScrollBar*>()) {
        if (b->orientation() == Qt::Vertical)
            bar = b;
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    QWidget* totalRow = nullptr;
    for (QWidget* w : panel->totalsBlock()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The total row has no name to look up here, so it is recognised by its height of 44 among
        // the block's direct children.
        if (w->height() == 44)
            totalRow = w;
    }
    ASSERT_NE(totalRow, nullptr);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::ScrollBar);

    // The handle shows: the strip is not all one colour.
    const QImage strip = bar->grab().toImage();
    // The corner serves as the track colour; the scan down the middle column ends at the first
    // pixel that differs from it.
    const QRgb corner = strip.pixel(0, 0);
    bool handle = false;
    for (int y = 0; y < strip.height() && !handle; ++y)
        handle = strip.pixel(strip.width() / 2, y) != corner;
    EXPECT_TRUE(handle);

    // The filters go in only now, after the first showing and the grab above, both of which paint
    // and would otherwise be counted.
    PaintArea onBar(bar);
    PaintArea onTotal(totalRow);
    args.lines.append(new T1OrderLine(lineArgs(1, true)));
    args.totals.total = QStringLiteral("105.00");
    panel->setArgs(args);
    QApplication::processEvents();
    EXPECT_GT(onBar.area, 0) << "the handle got shorter";
    // Both bounds matter: an area of zero would mean the handle was not updated, and a quarter of
    // the strip or more would mean it was repainted far beyond the ends that moved.
    EXPECT_LT(onBar.area, 0.25 * bar->width() * bar->height());
    EXPECT_GT(onTotal.area, 0) << "the total changed";
    // The amount takes up only part of the row, so less than half of it may be painted when 100.00
    // becomes 105.00.
    EXPECT_LT(onTotal.area, 0.5 * totalRow->width() * totalRow->height());
}

TEST(OrderPanel, CustomerChipCompactWithTableAndNoCustomer)
{
    Host host(T1Mode::light, false);
    T1OrderPanelArgs a;
    a.totals = totals();
    // A table label without a customer is the case that shrinks the customer chip to a 40 by 40
    // square, with its text moved to the tooltip. Adding a name below makes it full width again,
    // although the table is still there.
    a.tableLabel = QStringLiteral("T4");
    a.onCustomer = [] {};
    auto* panel = host.add(new T1OrderPanel(a));
    EXPECT_TRUE(panel->customerCompact());
    EXPECT_EQ(panel->customerChip()->toolTip(), QStringLiteral("Add customer"));
    EXPECT_EQ(panel->customerChip()->sizeHint(), QSize(40, 40));
    ASSERT_NE(panel->tableChip(), nullptr);
    EXPECT_FALSE(panel->tableChip()->isEnabled()); // a label without an action
    a.customerName = QStringLiteral("Sara");
    panel->setArgs(a);
    EXPECT_FALSE(panel->customerCompact());
    EXPECT_EQ(panel->customerChip()->accessibleName(), QStringLiteral("Customer Sara"));
    a.tableLabel.reset();
    panel->setArgs(a);
    // Without a label the chip is absent altogether, not merely hidden or disabled.
    EXPECT_EQ(panel->tableChip(), nullptr);
}

TEST(OrderPanel, TotalsCaptions)
{
    Host host(T1Mode::light, true, T1Digits::arabicIndic);
    T1OrderPanelArgs a;
    a.lines = {new T1OrderLine(lineArgs(1, true))};
    a.totals = totals();
    a.totals.discount = QStringLiteral("-5.00");
    a.totals.discountNote = QStringLiteral("VIP");
    // The count is given and not derived: the panel holds one line, yet the first caption says
    // three items, in Arabic-Indic digits.
    a.totals.itemCount = 3;
    auto* panel = host.add(new T1OrderPanel(a));
    const QStringList captions = panel->totalsCaptions();
    // Subtotal, discount, total and tax, in that order; the note is appended to the discount's
    // caption.
    ASSERT_EQ(captions.size(), 4);
    EXPECT_EQ(captions[0], QStringLiteral("المجموع · ٣ قطعة"));
    EXPECT_EQ(captions[1], QStringLiteral("خصم · VIP"));
    EXPECT_EQ(captions[2], QStringLiteral("الإجمالي شامل الضريبة"));
    EXPECT_EQ(captions[3], QStringLiteral("منها ضريبة القيمة المضافة ١٥%:"));
    Host en(T1Mode::light, false);
    // A separate argument set without lines, because the line in the first one already belongs to
    // the Arabic panel.
    T1OrderPanelArgs noLines;
    noLines.totals = a.totals;
    auto* p2 = en.add(new T1OrderPanel(a.totals.discount ? noLines : a));
    EXPECT_EQ(p2->vatCaption(), QStringLiteral("VAT 15%"));
    // One item is counted in the singular.
    for (const auto& [count, caption] : {std::pair{1, "Subtotal · 1 item"}, std::pair{3, "Subtotal · 3 items"}}) {
        T1OrderPanelArgs b;
        // Each pass needs a new line, since the previous widget was handed over to the previous
        // panel.
        b.lines = {new T1OrderLine(lineArgs(1, true))};
        b.totals = totals();
        b.totals.itemCount = count;
        EXPECT_EQ(en.add(new T1OrderPanel(b))->totalsCaptions().first(), QString::fromUtf8(caption));
    }
}

// A total that differs from subtotal less discount by halalas shows the
// difference on a row of its own, between the discount and the total.
TEST(OrderPanel, TheRoundingRowSitsBetweenTheDiscountAndTheTotal)
{
    // Returns the spoken rows as they are read on screen, which makes an index in the result equal
    // to a row's place in the block.
    const auto spoken = [](const QWidget* panel) {
        // The visible rows of the totals block, top to bottom.
        QList<const QWidget*> rows;
        const QWidget* block = static_cast<const T1OrderPanel*>(panel)->totalsBlock();
        // Direct children only, so labels nested inside a row are not mistaken for rows.
        for (const QWidget* row : block->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (row->isVisibleTo(panel))
                rows << row;
        }
        // findChildren follows the order of the child list, not the layout, so the rows are sorted
        // by their vertical position.
        std::sort(rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
        QStringList names;
        for (const QWidget* row : rows)
            names << row->accessibleName();
        return names;
    };
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        Host host(T1Mode::light, arabic);
        T1OrderPanelArgs a;
        a.lines = {new T1OrderLine(lineArgs(1, true))};
        a.totals = totals();
        // 12.00 less 2.40 is 9.60, while the total is 9.59, which leaves the -0.01 passed as
        // rounding. The tax matches the total too: 9.59 × 15 / 115 = 1.25.
        a.totals.subtotal = QStringLiteral("12.00");
        a.totals.discount = QStringLiteral("-2.40");
        a.totals.total = QStringLiteral("9.59");
        a.totals.vat = QStringLiteral("1.25");
        a.totals.rounding = QStringLiteral("-0.01");
        auto* panel = host.add(new T1OrderPanel(a));
        auto* rounding = find<QWidget>(panel, QLatin1String(keys::OrderRounding));
        ASSERT_NE(rounding, nullptr);
        EXPECT_TRUE(rounding->isVisibleTo(panel));
        const QStringList names = spoken(panel);
        // Subtotal, discount, rounding, total and tax. The check stops the test before the indexes
        // below could run past the end.
        ASSERT_EQ(names.size(), 5);
        // In Arabic only the start of each row is compared, which fixes the order without
        // depending on how amounts are written.
        if (arabic) {
            EXPECT_TRUE(names[2].startsWith(QStringLiteral("فرق التقريب "))) << names[2].toStdString();
            EXPECT_TRUE(names[3].startsWith(QStringLiteral("الإجمالي شامل الضريبة "))) << names[3].toStdString();
        } else {
            EXPECT_EQ(names[2], QStringLiteral("Rounding -0.01 SAR"));
            EXPECT_EQ(names[3], QStringLiteral("Total incl. VAT 9.59 SAR"));
            EXPECT_EQ(names[4], QStringLiteral("Includes VAT 15%: 1.25 SAR"));
        }

        // Figures that add up show no rounding row, and the rows read as before.
        a.totals.rounding.reset();
        a.totals.total = QStringLiteral("9.60");
        a.lines = {new T1OrderLine(lineArgs(1, true))};
        panel->setArgs(a);
        // The row found earlier is still used after setArgs, so it has to be hidden and not
        // deleted when there is no rounding.
        EXPECT_FALSE(rounding->isVisibleTo(panel));
        const QStringList after = spoken(panel);
        // With the rounding row hidden the total moves up from index 3 to index 2.
        ASSERT_EQ(after.size(), 4);
        if (!arabic) {
            EXPECT_EQ(after[2], QStringLiteral("Total incl. VAT 9.60 SAR"));
        }
    }
}

TEST(OrderLine, FirstKeyAndTrailingBinFollowTheMinimum)
{
    // Pairs a line's input with its first key's glyph, whether that key is enabled, and whether a
    // separate bin follows at the end.
    struct Case {
        const char* name;
        int qty;
        bool remove;
        std::optional<QString> qtyText;
        char16_t first;
        bool firstEnabled;
        bool trailing;
    };
    // At quantity 1 the first key has nothing left to subtract: with a removal action it turns
    // into the bin, without one it stays a disabled minus. From 2 upwards it is a working minus
    // and the bin moves to the end. The weighed line also has quantity 1, but its text "1.250 kg"
    // takes it out of this rule, so it looks like the second row.
    const Case cases[] = {
        {"one_with_remove_shows_bin_first", 1, true, std::nullopt, 0xE92E, true, false},
        {"two_with_remove_shows_minus_and_bin", 2, true, std::nullopt, 0xE15B, true, true},
        {"one_without_remove_has_disabled_minus", 1, false, std::nullopt, 0xE15B, false, false},
        {"weighed_is_never_at_minimum", 1, true, QStringLiteral("1.250 kg"), 0xE15B, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host(T1Mode::light, false);
        auto* line = host.add(new T1OrderLine(lineArgs(c.qty, c.remove, c.qtyText)));
        EXPECT_EQ(line->firstGlyph(), c.first);
        EXPECT_EQ(find<T1PosPressable>(line, QLatin1String(keys::LineFirstKey))->isEnabled(), c.firstEnabled);
        // A null pointer means the line has no bin at its end, so presence is compared with the
        // expected flag.
        EXPECT_EQ(line->trailingRemove() != nullptr, c.trailing);
    }
}

TEST(OrderLine, KeysReportAndSpeak)
{
    Host host(T1Mode::light, false);
    QStringList calls;
    // Quantity 2 with a removal action gives a minus first and a bin last, so each callback has a
    // key of its own.
    T1OrderLineArgs a = lineArgs(2, true);
    a.onIncrease = [&] { calls << QStringLiteral("inc"); };
    a.onDecrease = [&] { calls << QStringLiteral("dec"); };
    a.onRemove = [&] { calls << QStringLiteral("rm"); };
    a.onEdit = [&] { calls << QStringLiteral("edit"); };
    auto* line = host.add(new T1OrderLine(a));
    QTest::mouseClick(find<T1PosPressable>(line, QLatin1String(keys::LinePlus)), Qt::LeftButton);
    QTest::mouseClick(find<T1PosPressable>(line, QLatin1String(keys::LineFirstKey)), Qt::LeftButton);
    QTest::mouseClick(find<T1PosPressable>(line, QLatin1String(keys::LineRemove)), Qt::LeftButton);
    key(find<T1PosPressable>(line, QLatin1String(keys::LineBody)), Qt::Key_Space);
    // One ordered list for the four callbacks shows both that each key calls its own action and
    // that none fires twice.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("inc"), QStringLiteral("dec"), QStringLiteral("rm"), QStringLiteral("edit")}));
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Tea, quantity 2, 5.00 SAR"));
    EXPECT_EQ(line->body()->accessibleName(), QStringLiteral("Edit Tea"));
    EXPECT_EQ(line->plusKey()->toolTip(), QStringLiteral("Increase quantity"));
    EXPECT_EQ(line->trailingRemove()->accessibleName(), QStringLiteral("Remove Tea"));
    EXPECT_EQ(line->plusKey()->width(), 56); // touch theme
    // Clearing a callback and passing the arguments again disables the key on the existing line,
    // without building a new one.
    a.onIncrease = {};
    line->setArgs(a);
    EXPECT_FALSE(line->plusKey()->isEnabled());
}

// A screen reader hears what the line shows: its total, options, seat,
// course and status, and its note.
TEST(OrderLine, TheSpokenLineCarriesItsTotalDetailsAndNote)
{
    Host host(T1Mode::light, false);
    T1OrderLineArgs a = lineArgs(1, true);
    a.name = QStringLiteral("Onion rings");
    a.lineTotal = QStringLiteral("7.5");
    // Seat, course and status arrive as ordinary details and are spoken in the order given, after
    // the total and before the note.
    a.details = {QStringLiteral("Large"), QStringLiteral("Seat 2"), QStringLiteral("Course 2"), QStringLiteral("Void")};
    a.note = QStringLiteral("no salt");
    auto* line = host.add(new T1OrderLine(a));
    EXPECT_EQ(line->accessibleName(),
              QStringLiteral("Onion rings, quantity 1, 7.50 SAR, Large, Seat 2, Course 2, Void, no salt"));
    // With details and note empty, the spoken text has to end at the total, with no trailing
    // commas.
    a.details = {};
    a.note.clear();
    // The quantity rises to 3 while the total stays 7.50: the line speaks the total it is given
    // and does not multiply.
    a.quantity = 3;
    line->setArgs(a);
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Onion rings, quantity 3, 7.50 SAR"));
}

} // namespace
