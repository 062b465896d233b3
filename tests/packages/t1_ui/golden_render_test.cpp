// Every control rendered in the three modes and both reading directions,
// compared with the golden images a person has looked at.
#include "support/ui_test_support.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/components/t1_kbd.h"
#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/forms/t1_checkbox.h"
#include "t1_ui/forms/t1_search_field.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/forms/t1_switch.h"
#include "t1_ui/navigation/t1_logo.h"
#include "t1_ui/navigation/t1_app_icon.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/pos/t1_category_bar.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/pos/t1_order_panel.h"
#include "t1_ui/pos/t1_payment_method_tiles.h"
#include "t1_ui/pos/t1_product_card.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_skeleton.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <functional>

using namespace t1ui;
using namespace t1ui::test;

namespace {

// Stands in wherever a control needs a callback to count as usable. Passing {} instead gives the
// look of a control that can't be used, as the "Disabled" button and the "Managed by admin" switch
// do.
void noop() {}

// Puts the items side by side, or one below the other, in a new widget. The layout makes that
// widget the parent of the items, so they live and die with it, and calls can be nested to build
// columns inside rows. The returned widget has no parent yet; the caller has to hand it on.
QWidget* row(std::initializer_list<QWidget*> items, bool vertical = false, int spacing = 8)
{
    auto* w = new QWidget;
    // The cast gives both branches of the conditional a common type, since QVBoxLayout and
    // QHBoxLayout pointers don't convert to each other.
    QBoxLayout* l = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(w)) : new QHBoxLayout(w);
    // Without this the margins would come from the widget style and end up in the images.
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* i : items)
        l->addWidget(i);
    return w;
}

// The upper row shows the variants in their normal state, the first three with an icon. The lower
// row shows the special states: no callback, loading, icon only and expanded.
QWidget* buttons()
{
    QList<QWidget*> first;
    // This array and names below are read with the same index, so they need the same order and
    // length, and the 7 in the loop has to follow when a variant is added.
    const T1ButtonVariant variants[] = {T1ButtonVariant::primary, T1ButtonVariant::secondary, T1ButtonVariant::outline,
                                        T1ButtonVariant::ghost,   T1ButtonVariant::danger,    T1ButtonVariant::accent,
                                        T1ButtonVariant::link};
    const char* names[] = {"Primary", "Secondary", "Outline", "Ghost", "Danger", "Accent", "Link"};
    auto* top = new QWidget;
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 7; ++i) {
        auto* b = new T1Button(QLatin1String(names[i]), noop, variants[i], T1ButtonSize::md);
        if (i < 3)
            b->setIcon(0xE145);
        tl->addWidget(b);
    }
    auto* bottom = new QWidget;
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new T1Button(QStringLiteral("Disabled"), {}, T1ButtonVariant::secondary, T1ButtonSize::sm));
    bl->addWidget(new T1Button(QStringLiteral("Off link"), {}, T1ButtonVariant::link, T1ButtonSize::sm));
    auto* loading = new T1Button(QStringLiteral("Saving"), noop, T1ButtonVariant::danger, T1ButtonSize::lg);
    loading->setLoading(true);
    bl->addWidget(loading);
    auto* icon = new T1Button(QStringLiteral("Close"), noop, T1ButtonVariant::secondary, T1ButtonSize::pos);
    icon->setIcon(0xE5CD);
    icon->setIconOnly(true);
    bl->addWidget(icon);
    auto* pay = new T1Button(QStringLiteral("الدفع"), noop, T1ButtonVariant::primary, T1ButtonSize::pos);
    pay->setExpand(true);
    // The stretch factor gives this button the width the others leave over, which makes its
    // expanded form visible.
    bl->addWidget(pay, 1);
    return row({top, bottom}, true);
}

QWidget* badges()
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(T1StatusBadge::stock(T1StockStatus::inStock));
    l->addWidget(T1StatusBadge::stock(T1StockStatus::out));
    const T1ToneName tones[] = {T1ToneName::ok, T1ToneName::warn, T1ToneName::bad, T1ToneName::info,
                                T1ToneName::plum, T1ToneName::mute};
    for (T1ToneName t : tones)
        l->addWidget(new T1StatusBadge(t, 0xE88E, QStringLiteral("Tone"), false));
    l->addWidget(new T1Kbd(QStringLiteral("F2")));
    l->addWidget(new T1Kbd(QStringLiteral("Ctrl K")));
    // The stretch takes up the spare width, so the badges keep their natural size at the leading
    // edge instead of being spread out.
    l->addStretch(1);
    return w;
}

// One control at two widths, 480 and 300, each with a message and an action, so the images show
// how the two share a wide and a narrow space.
QWidget* alerts()
{
    auto* wide = new T1InlineAlert(T1ToneName::warn, QStringLiteral("الطابعة غير متصلة. الإيصالات تنتظر."), 0xE002);
    wide->setAction(QStringLiteral("إعادة المحاولة"), noop);
    wide->setFixedWidth(480);
    auto* narrow = new T1InlineAlert(T1ToneName::bad, QStringLiteral("Card declined by the terminal."), 0xE000);
    narrow->setAction(QStringLiteral("Details"), noop);
    narrow->setFixedWidth(300);
    return row({wide, narrow}, true);
}

QWidget* brand()
{
    auto* w = row({new T1Logo(32), new T1AppIcon(48), new T1AppIcon(10)});
    // The cast holds because row() creates a QHBoxLayout unless vertical is set; with a vertical
    // row it would be undefined behaviour.
    static_cast<QHBoxLayout*>(w->layout())->addStretch(1);
    return w;
}

// The first field shows entered text and the second, left empty, shows its hint.
QWidget* search()
{
    auto* s = new T1SearchField(QStringLiteral("ابحث عن منتج"), {});
    s->setText(QStringLiteral("قهوة"));
    auto* empty = new T1SearchField(QStringLiteral("Search products"), {});
    return row({s, empty}, true);
}

QWidget* choices()
{
    auto on = [](bool) {};
    auto* a = new T1Checkbox(true, on, QStringLiteral("تذكرني"), QStringLiteral("على هذا الجهاز"));
    auto* b = new T1Checkbox(false, on, QStringLiteral("Print receipt"));
    auto* c = new T1Checkbox(false, on, QStringLiteral("Accept terms"));
    c->setError(true);
    auto* d = new T1Switch(true, on, QStringLiteral("Sounds"));
    auto* e = new T1Switch(false, on, QStringLiteral("Kiosk mode"), QStringLiteral("Locks the screen"));
    auto* f = new T1Switch(true, {}, QStringLiteral("Managed by admin"));
    // The selected value "b" has to equal the value of one of the segments, here the second, or
    // none would be drawn as chosen.
    auto* seg = new T1Segmented(QStringLiteral("b"),
                                {{QStringLiteral("a"), QStringLiteral("نسبة"), 0, true},
                                 {QStringLiteral("b"), QStringLiteral("مبلغ"), 0, true},
                                 {QStringLiteral("c"), QStringLiteral("None"), 0xE5CD, true}},
                                [](const QVariant&) {}, 44, false);
    // The two inner rows are vertical with no spacing, so the picture has a column of checkboxes,
    // a column of switches and then the segments, 16 apart.
    return row({row({a, b, c}, true, 0), row({d, e, f}, true, 0), seg}, false, 16);
}

QWidget* numpadMoney()
{
    T1NumpadArgs a;
    a.value = QStringLiteral("50");
    a.onChange = [](const QString&) {};
    a.quickAmounts = {{QStringLiteral("37.45"), true}, {QStringLiteral("50"), false}, {QStringLiteral("100"), false}};
    // The change is given as ready text and isn't worked out here: 50 paid less the first quick
    // amount, 37.45, leaves 12.55. Alter one of the three and the others have to follow for the
    // picture to make sense.
    a.changeText = QStringLiteral("12.55");
    auto* n = new T1Numpad(a);
    n->setFixedWidth(340);
    return n;
}

QWidget* numpadWeight()
{
    T1NumpadArgs a;
    a.value = QStringLiteral("0.555");
    // Three decimals match the three digits after the point in "0.555".
    a.decimals = 3;
    a.onChange = [](const QString&) {};
    a.displayLabel = QStringLiteral("الوزن");
    a.unit = QStringLiteral("kg");
    auto* n = new T1Numpad(a);
    // The second pad has no onChange and no decimals, so its image covers a pad that can't report
    // input.
    T1NumpadArgs off;
    off.value = QStringLiteral("12");
    off.decimals = 0;
    auto* d = new T1Numpad(off);
    n->setFixedWidth(300);
    d->setFixedWidth(300);
    return row({n, d});
}

// Shows a filled panel beside an empty one of the same height. The first line has no onDecrease
// and carries details; the second has a decrease callback, a note and a quantity given as text.
QWidget* orderPanel()
{
    T1OrderLineArgs l1;
    l1.name = QStringLiteral("قهوة عربية");
    l1.quantity = 1;
    l1.lineTotal = QStringLiteral("12.00");
    l1.details = {QStringLiteral("كبير"), QStringLiteral("بدون سكر")};
    l1.onIncrease = noop;
    l1.onRemove = noop;
    l1.onEdit = noop;
    T1OrderLineArgs l2;
    l2.name = QStringLiteral("Dates, premium box");
    l2.quantity = 1;
    l2.quantityText = QStringLiteral("1.250 kg");
    // Written with one decimal, unlike the other amounts, so the image shows how the line prints
    // such a value.
    l2.lineTotal = QStringLiteral("1234.5");
    l2.note = QStringLiteral("Gift wrap");
    l2.onIncrease = noop;
    l2.onDecrease = noop;
    l2.onRemove = noop;
    T1OrderPanelArgs a;
    a.lines = {new T1OrderLine(l1), new T1OrderLine(l2)};
    // The figures agree with the lines above: 12.00 + 1234.5 = 1246.50, less 10.00 gives 1236.50,
    // and the 15 percent contained in that is 1236.50 × 15 / 115 = 161.28. They are plain strings,
    // so a changed line total means working them out again by hand.
    a.totals = {QStringLiteral("1246.50"), QStringLiteral("-10.00"), QStringLiteral("VIP"), QStringLiteral("161.28"),
                QStringLiteral("1236.50"), QStringLiteral("15"), true, 3, std::nullopt};
    a.orderNumber = QStringLiteral("1024");
    a.tableLabel = QStringLiteral("T4");
    a.onTable = noop;
    a.onCustomer = noop;
    a.onPay = noop;
    a.payLabel = QStringLiteral("الدفع");
    auto* full = new T1OrderPanel(a);
    full->setFixedSize(380, 640);
    T1OrderPanelArgs e;
    e.payLabel = QStringLiteral("Pay");
    e.onPay = noop;
    e.onCustomer = noop;
    auto* empty = new T1OrderPanel(e);
    empty->setFixedSize(300, 640);
    return row({full, empty});
}

QWidget* productCards()
{
    // Takes only what differs between the cards; the code, the subtitle and the tap callback are
    // the same for all of them.
    auto card = [](const QString& name, const QString& price, T1ProductCardVariant v, int qty,
                   std::optional<T1StockStatus> stock, bool options, char16_t icon) {
        T1ProductCardArgs a;
        a.name = name;
        a.price = price;
        a.variant = v;
        a.quantityInCart = qty;
        a.stock = stock;
        a.hasOptions = options;
        a.icon = icon;
        a.onTap = noop;
        a.code = QStringLiteral("6281000000123");
        a.subtitle = QStringLiteral("120 kcal");
        auto* c = new T1ProductCard(a);
        // Grid cards get a fixed width so that names of different lengths are tried in the same
        // space. List cards take the width of their column.
        if (v == T1ProductCardVariant::grid)
            c->setFixedWidth(160);
        return c;
    };
    // Besides a plain card, the grid covers one already in the cart with an icon, one out of stock
    // with a long name, and one whose name holds neither a letter nor a digit.
    auto* grid = row({card(QStringLiteral("كابتشينو"), QStringLiteral("14.5"), T1ProductCardVariant::grid, 0, {}, true, 0),
                      card(QStringLiteral("Iced Spanish Latte"), QStringLiteral("18"), T1ProductCardVariant::grid, 2, {}, false, 0xE541),
                      card(QStringLiteral("كعكة الشوكولاتة الكبيرة جداً"), QStringLiteral("22"), T1ProductCardVariant::grid, 0,
                           T1StockStatus::out, false, 0),
                      card(QStringLiteral(" - "), QStringLiteral("5"), T1ProductCardVariant::grid, 0, {}, false, 0)});
    auto* list = row({card(QStringLiteral("Cheese croissant"), QStringLiteral("9.75"), T1ProductCardVariant::list, 0, {}, true, 0),
                      card(QStringLiteral("ماء"), QStringLiteral("1.5"), T1ProductCardVariant::list, 3, {}, false, 0),
                      card(QStringLiteral("Sold out item"), QStringLiteral("30"), T1ProductCardVariant::list, 0,
                           T1StockStatus::out, false, 0)},
                     true);
    return row({grid, list}, true, 12);
}

QWidget* categories()
{
    T1CategoryBarArgs h;
    h.categories = {{QStringLiteral("hot"), QStringLiteral("مشروبات ساخنة"), 0, 12},
                    {QStringLiteral("cold"), QStringLiteral("Cold drinks"), 0, 8},
                    {QStringLiteral("cake"), QStringLiteral("حلويات"), 0, std::nullopt}};
    h.selectedId = QStringLiteral("cold");
    // The total matches the categories that have a count, 12 + 8 = 20; the third has none, which
    // shows a category without a number.
    h.totalCount = 20;
    h.onSelect = [](const std::optional<QString>&) {};
    auto* bar = new T1CategoryBar(h);
    bar->setFixedSize(560, 64);
    // The copy keeps the categories, the total and the callback, so only the settings changed
    // below differ from the horizontal bar.
    T1CategoryBarArgs v = h;
    v.axis = T1CategoryBarAxis::vertical;
    // An empty selection stands for no single category, the state the horizontal bar above doesn't
    // show.
    v.selectedId.reset();
    v.categories[0].icon = 0xEFEF;
    auto* column = new T1CategoryBar(v);
    column->setFixedSize(130, 420);
    return row({bar, column});
}

QWidget* tiles()
{
    T1PaymentMethodTilesArgs a;
    a.selected = T1PaymentMethod::cash;
    a.onSelect = [](T1PaymentMethod) {};
    a.columns = 4;
    // The cast relies on the enum having values from 0 to 6. Only the method at index 3 is
    // switched off, and it carries the reason as text; the others get an empty string. In four
    // columns the seven tiles make a row of four and a row of three.
    for (int i = 0; i < 7; ++i)
        a.options.append({T1PaymentMethod(i), i != 3, i == 3 ? QStringLiteral("اختر عميلًا أولاً") : QString()});
    auto* t = new T1PaymentMethodTiles(a);
    t->setFixedWidth(520);
    return t;
}

QWidget* states()
{
    T1EmptyStateArgs full;
    full.icon = 0xE8CC;
    full.title = QStringLiteral("لا توجد طلبات معلقة");
    full.description = QStringLiteral("الطلبات التي تعلقها تظهر هنا حتى تكملها.");
    full.actionLabel = QStringLiteral("طلب جديد");
    full.actionIcon = 0xE145;
    full.onAction = noop;
    full.framed = true;
    auto* a = new T1EmptyState(full);
    a->setFixedWidth(360);
    // The copy keeps the icons, the callback and the frame, so the compact form differs only in
    // its size setting and its texts.
    T1EmptyStateArgs compact = full;
    compact.compact = true;
    compact.title = QStringLiteral("No printers");
    compact.description = QStringLiteral("Add one in settings.");
    compact.actionLabel = QStringLiteral("Add");
    auto* b = new T1EmptyState(compact);
    b->setFixedWidth(360);
    T1ErrorStateArgs e;
    // Only this error names a permission; the server error below leaves that field alone. Both get
    // the same two callbacks, so any difference in the buttons comes from the kind.
    e.kind = T1ErrorKind::forbidden;
    e.permission = QStringLiteral("pos.refund");
    e.onBack = noop;
    e.onRetry = noop;
    auto* c = new T1ErrorState(e);
    c->setFixedWidth(360);
    T1ErrorStateArgs s;
    s.kind = T1ErrorKind::server;
    s.onBack = noop;
    s.onRetry = noop;
    auto* d = new T1ErrorState(s);
    d->setFixedWidth(360);
    auto* list = new T1SkeletonList(3);
    list->setFixedWidth(360);
    auto* spin = row({new T1Spinner(), new T1SkeletonBox(120, 16, 6)});
    static_cast<QHBoxLayout*>(spin->layout())->addStretch(1);
    return row({row({a, b, spin}, true), row({c, d}, true), list});
}

// Holds a function and not a finished widget, because the table is filled before main() runs and a
// QWidget can't be created before the QApplication exists. The name becomes part of both the test
// name and the image name, so it has to be unique and made of letters, digits and underscores.
struct Sample {
    const char* name;
    std::function<QWidget*()> make;
};

// A new entry is picked up by the suite below through std::size(). Renaming one changes the name
// of the image it is compared with.
const Sample kSamples[] = {
    {"buttons", buttons},         {"badges", badges},        {"alerts", alerts},         {"brand", brand},
    {"search", search},           {"choices", choices},      {"numpad_money", numpadMoney},
    {"numpad_weight", numpadWeight}, {"order_panel", orderPanel}, {"product_cards", productCards},
    {"categories", categories},   {"payment_tiles", tiles},  {"states", states},
};

struct Look {
    T1Mode mode;
    bool arabic;
};

// The parameter is a pair: the index into kSamples and the number of the look.
class GoldenRender : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(GoldenRender, MatchesGolden)
{
    const auto [sampleIndex, lookIndex] = GetParam();
    const Sample& sample = kSamples[sampleIndex];
    // One number from 0 to 5 holds both settings: half of it, rounded down, is the mode, and an
    // even number means Arabic. Look 3 is mode 1 left to right, look 4 is mode 2 right to left.
    const Look look{T1Mode(lookIndex / 2), lookIndex % 2 == 0};
    Host host(look.mode, look.arabic);
    // The sample is built only now, once the host with its mode and direction exists.
    host.place(sample.make());
    // The image name is the sample, the mode and the direction, such as "buttons", then the mode's
    // name, then "_rtl".
    const QString name = QLatin1String(sample.name) + QLatin1Char('_') + modeName(look.mode)
                         + (look.arabic ? QStringLiteral("_rtl") : QStringLiteral("_ltr"));
    EXPECT_TRUE(matchesGolden(host.window(), name));
}

// Splits the look number in the same way as the test body, and has to keep doing so, or a failing
// test would name a different image from the one it compared. GoogleTest also requires the names
// to be unique within the suite.
std::string lookName(const ::testing::TestParamInfo<std::tuple<int, int>>& info)
{
    const int look = std::get<1>(info.param);
    return std::string(kSamples[std::get<0>(info.param)].name) + "_" + modeName(T1Mode(look / 2)).toStdString()
           + (look % 2 == 0 ? "_rtl" : "_ltr");
}

// Range() leaves out its end, so 13 samples and looks 0 to 5 give 78 tests.
INSTANTIATE_TEST_SUITE_P(Controls, GoldenRender,
                         ::testing::Combine(::testing::Range(0, int(std::size(kSamples))), ::testing::Range(0, 6)),
                         lookName);

// The dialog is a window of its own, so it is compared directly instead of through the host's
// window. The loop uses the same numbering of looks as the suite above.
TEST(GoldenDialog, MatchesGoldenInEveryLook)
{
    for (int look = 0; look < 6; ++look) {
        const T1Mode mode = T1Mode(look / 2);
        const bool arabic = look % 2 == 0;
        SCOPED_TRACE(look);
        Host host(mode, arabic);
        // An empty widget of a known size gives the dialog a window to open over.
        host.place(new QWidget, QSize(700, 400));
        auto* dialog = new T1Dialog(arabic ? QStringLiteral("حذف الطلب؟") : QStringLiteral("Delete the order?"),
                                    host.window());
        // Qt doesn't pass a parent's layout direction on to a child that is itself a window, so
        // the dialog is told separately.
        dialog->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Set before show(), this lets the dialog go through showing and layout without appearing
        // on the screen.
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        dialog->setDescription(arabic ? QStringLiteral("لا يمكن التراجع عن هذا.") : QStringLiteral("This cannot be undone."));
        dialog->setIcon(0xE92E);
        dialog->setDestructive(true);
        dialog->setShowClose(true);
        dialog->setDialogSize(T1DialogSize::sm);
        dialog->setActions({new T1Button(arabic ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"), noop,
                                         T1ButtonVariant::secondary),
                            new T1Button(arabic ? QStringLiteral("حذف") : QStringLiteral("Delete"), noop,
                                         T1ButtonVariant::danger)});
        dialog->show();
        // The size is settled after showing, and the pending events are then handled so that the
        // layout is finished when the image is taken.
        dialog->adjustSize();
        QApplication::processEvents();
        EXPECT_TRUE(matchesGolden(dialog, QStringLiteral("dialog_") + modeName(mode)
                                              + (arabic ? QStringLiteral("_rtl") : QStringLiteral("_ltr"))));
        // Each pass removes its own dialog, so the next look starts with none left open.
        dialog->close();
        delete dialog;
    }
}

} // namespace
