/*
 * Runs the waiter's screen for one order, which is looked up by local id in the
 * RestaurantController whenever it is needed. rebuild() pushes the current order into the bars,
 * the item rows and the total panel, reusing widgets in place, and shows a loading page while the
 * order is unknown. Taps start coroutines for sending, paying, splitting and printing; the screen
 * can be destroyed while they wait, so those that go on afterwards test a QPointer first. Sending,
 * firing a course and paying begin by taking an OrderStepHold and give up without one. The chosen
 * seat and course filter the rows and also go to the product picker.
 */
#include "restaurant_screens/waiter_order.h"

#include "restaurant_screens/menu_picker.h"
#include "restaurant_screens/modifiers_sheet.h"
#include "restaurant_screens/order_actions.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_glyph.h"
#include "restaurant_screens/waiter_keys.h"

#include "core/cashier_session.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/notice_host.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/common/sale_sheet_row.h"
#include "ui/printing/order_pre_bill.h"
#include "ui/printing/print_service.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace pos {

namespace {

constexpr char16_t kBackIcon = 0xE5C4;  // arrow_back
constexpr char16_t kMoreIcon = 0xE5D4;  // more_vert
constexpr char16_t kAddIcon = 0xE145;   // add
constexpr char16_t kSendIcon = 0xE163;  // send
constexpr char16_t kPayIcon = 0xE8A1;   // payments
constexpr char16_t kFireIcon = 0xE80E;  // whatshot
constexpr char16_t kBillIcon = 0xE8AD;  // print
constexpr char16_t kSplitIcon = 0xE0B6; // call_split
constexpr char16_t kTableIcon = 0xE5C3; // apps
constexpr char16_t kEmptyIcon = 0xE56C; // restaurant_menu
constexpr int kAppBarHeight = 76;
constexpr int kBarHeight = 64;
constexpr int kGap = 12;
// The course bar offers courses 1 up to this number, and refreshLines() shows the items of the
// selected course alone.
constexpr int kCourses = 3;
// Upper limit for the numbered seat pills; the "All" pill comes on top of it, so the bar holds at
// most 13.
constexpr int kMaxSeatPills = 12;

QString say(const QWidget* w, const char16_t* arabic, const char16_t* english)
{
    return t1ui::t1Tr(w, QString::fromUtf16(arabic), QString::fromUtf16(english));
}

// No session counts as no permission, so callers need not test pos.session() themselves.
bool can(const PosController& pos, const char* permission)
{
    return pos.session() && pos.session()->can(QString::fromLatin1(permission));
}

// The English name is used only when the widget is not in Arabic and the name is present and not
// empty; otherwise the Arabic name stands in.
QString itemName(const QWidget* w, const RestItem& item)
{
    if (!t1ui::t1IsAr(w) && item.nameEn && !item.nameEn->isEmpty())
        return *item.nameEn;
    return item.nameAr;
}

// Returns the scroll area for the page's layout and hands the inner row back through `row`.
// refreshBars() later puts pills into that row and finds their parent with row->parentWidget().
QScrollArea* sidewaysBar(QWidget* parent, const QString& key, QHBoxLayout** row)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The strip stretches to the bar's width when the pills are few; when they need more room it
    // grows past it and scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFixedHeight(kBarHeight);
    scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    strip->setObjectName(key);
    strip->setAutoFillBackground(false);
    *row = new QHBoxLayout(strip);
    (*row)->setContentsMargins(kGap, 8, kGap, 8);
    (*row)->setSpacing(8);
    // The scroll area takes ownership of the strip, which was made without a parent.
    scroll->setWidget(strip);
    return scroll;
}

// A selectable pill of the seat and course bars.
class Pill : public t1ui::T1PosPressable {
public:
    // The label is kept twice: m_text is what paintContent() draws, and setLabel() gives it to the
    // base class. setText() must keep both in step.
    Pill(const QString& key, const QString& label, bool selected, std::function<void()> onTap, QWidget* parent)
        : T1PosPressable(parent)
        , m_text(label)
    {
        setObjectName(key);
        setLabel(label);
        setSelected(selected);
        setFocusable(true);
        setOnTap(std::move(onTap));
        // With a fixed policy the size hint is the size, which is why setText() has to call
        // updateGeometry() when the label changes.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setText(const QString& label)
    {
        // refreshBars() calls this for every existing pill on each rebuild, so an unchanged label
        // must not cost a new layout and repaint.
        if (label == m_text)
            return;
        m_text = label;
        setLabel(label);
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // The same font and weight as in paintContent(); if the two differed, the measured width
        // would no longer fit the drawn text.
        QFont font = t1ui::t1Type(this).label.font();
        font.setWeight(QFont::DemiBold);
        // Text width plus 32 pixels of padding, but at least 56: a text 40 wide gives 72, and one
        // 10 wide gives 56 rather than 42.
        return {std::max(56, QFontMetrics(font).horizontalAdvance(m_text) + 32), 48};
    }
    // Equal to the size hint, so a crowded bar scrolls instead of squeezing its pills.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const t1ui::T1Palette pal = t1ui::t1c(this);
        const bool on = isSelected();
        QColor fill = on ? pal.primary : pal.surface;
        // Pressed is tested before hovered, because a pointer that presses the pill is usually
        // over it as well.
        if (state.pressed)
            fill = on ? pal.primaryPressed : pal.surfaceSunken;
        else if (state.hovered)
            fill = on ? pal.primaryHover : pal.surfaceHover;
        QPainterPath path;
        // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside
        // the widget.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, fill);
        if (!on) {
            p.setPen(QPen(pal.border, 1));
            p.drawPath(path);
        }
        QFont font = t1ui::t1Type(this).label.font();
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(on ? pal.onPrimary : pal.text);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// One item of the order: its name line, details line and line total; a new
// (unsent) item is outlined in the accent colour.
class LineRow : public t1ui::T1PosPressable {
public:
    // The row starts with empty texts and a zero amount; refreshLines() calls showItem() right
    // after making it, and again on each later refresh.
    LineRow(const QString& key, QWidget* parent)
        : T1PosPressable(parent)
    {
        setObjectName(key);
        setFocusable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        auto* rowLayout = new QHBoxLayout(this);
        rowLayout->setContentsMargins(14, 10, 14, 10);
        rowLayout->setSpacing(kGap);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_name = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::text, this, 2);
        m_detail = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, this, 2);
        texts->addWidget(m_name);
        texts->addWidget(m_detail);
        rowLayout->addLayout(texts, 1);
        m_total = new t1ui::T1Amount(QStringLiteral("0.00"), std::nullopt, 2, this);
        rowLayout->addWidget(m_total, 0, Qt::AlignVCenter);
        // The row speaks for its parts: showItem() sets one label with name, details and amount,
        // so the three children are left out of accessibility to avoid reading them twice.
        for (QWidget* part : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_detail), static_cast<QWidget*>(m_total)})
            t1ui::T1A11y::setDecorative(part);
    }

    // The item as it is now; only what changed is set again.
    void showItem(const QString& first, const QString& second, const QString& amount, bool isNew, const QString& spoken)
    {
        m_name->setText(first);
        m_detail->setText(second);
        m_total->setAmount(amount);
        setLabel(spoken);
        // The outline is painted by the row itself, so a change of m_new needs a repaint of its
        // own; the texts and the amount are separate widgets.
        if (isNew != m_new) {
            m_new = isNew;
            update();
        }
    }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const t1ui::T1Palette pal = t1ui::t1c(this);
        const qreal pen = m_new ? 1.5 : 1.0;
        QPainterPath path;
        // Inset by half the pen width so the whole stroke stays inside the widget: 0.75 for the
        // 1.5 pen of a new item, 0.5 for the normal one.
        path.addRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 12, 12);
        p.fillPath(path, state.pressed ? pal.surfaceSunken : state.hovered ? pal.surfaceHover : pal.surface);
        p.setPen(QPen(m_new ? pal.accent : pal.border, pen));
        p.drawPath(path);
    }

private:
    bool m_new = false;
    t1ui::T1Text* m_name;
    t1ui::T1Text* m_detail;
    t1ui::T1Amount* m_total;
};

// Puts `widget` at `index` of `layout` unless it stands there already (a
// widget moved keeps its focus).
void placeAt(QBoxLayout* layout, int index, QWidget* widget)
{
    // itemAt() gives null past the end, and removeWidget() does nothing for a widget not in the
    // layout, so new and moved rows take the same path. Example: with rows A, B, C and B no longer
    // wanted, C is asked for at index 1, finds B there and is moved in front of it; the caller
    // removes B afterwards.
    QLayoutItem* there = layout->itemAt(index);
    if (there && there->widget() == widget)
        return;
    layout->removeWidget(widget);
    layout->insertWidget(index, widget);
}

// A plain bar: surface fill with a bottom border.
class AppBar : public QWidget {
public:
    explicit AppBar(QWidget* parent)
        : QWidget(parent)
    {
        // The bottom panel of the order page reuses this class for its painting and has to lift
        // this fixed height again.
        setFixedHeight(kAppBarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const t1ui::T1Palette pal = t1ui::t1c(this);
        p.fillRect(rect(), pal.surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), pal.border);
    }
};

t1ui::T1Button* iconButton(char16_t icon, const QString& tip, const QString& key, std::function<void()> action,
                           QWidget* parent)
{
    // The tip is passed as the button's text and as its tooltip, since an icon-only button shows
    // no words of its own.
    auto* button = new t1ui::T1Button(tip, std::move(action), t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::lg,
                                      parent);
    button->setObjectName(key);
    button->setIcon(icon);
    button->setIconOnly(true);
    button->setTooltip(tip);
    return button;
}

// Both arguments are taken by value, so they live in the coroutine's frame while the load is
// waiting and do not depend on the caller.
QCoro::Task<void> loadQuietly(QPointer<RestaurantController> rest, QString localId)
{
    // The call was queued by showEvent(), so the controller can be gone by the time it runs.
    if (!rest)
        co_return;
    // Not awaited by the view: the controller's notification brings the
    // refreshed order to the screen.
    QCoro::Task<std::optional<RestOrder>> loading = rest->loadOrder(localId);
    co_await std::move(loading);
}

} // namespace

// `print` is kept by reference and used much later by printBill() and pay(), so the print service
// must outlive this screen.
WaiterOrder::WaiterOrder(PrintService& print, QString orderLocalId, QWidget* parent)
    : RestaurantView(parent)
    , m_print(print)
    , m_orderId(std::move(orderLocalId))
{
    setObjectName(waiter_keys::order);
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);

    m_loading = new QWidget(this);
    m_loading->setObjectName(waiter_keys::loading);
    auto* center = new QVBoxLayout(m_loading);
    auto* spinner = new t1ui::T1Spinner(32, 3, m_loading);
    // A spinner has no text, so it gets a spoken name.
    t1ui::T1A11y::set(spinner, QAccessible::Animation, say(this, u"جاري التحميل", u"Loading"));
    center->addWidget(spinner, 0, Qt::AlignCenter);
    // Added first, which makes it the current page of the stacked layout until rebuild() finds the
    // order.
    m_pages->addWidget(m_loading);

    m_orderPage = makeOrderPage();
    m_pages->addWidget(m_orderPage);
    // Kept last, because a rebuild() needs both pages and the widgets that makeOrderPage() stores
    // in members.
    follow();
}

WaiterOrder::~WaiterOrder() = default;

// The number of seats handed to the product sheet. The table's seats win over the guest count, so
// a table of 6 with 2 guests gives 6; a table id that finds no table falls back to the guests.
// With neither the result is 0, without the default of 4 and the limits that seatPills() applies.
int WaiterOrder::seatsForSheet(const RestaurantController& rest, const RestOrder& order)
{
    if (order.tableId) {
        if (const std::optional<DiningTable> table = rest.table(*order.tableId))
            return table->seats;
    }
    if (order.guests)
        return *order.guests;
    return 0;
}

// Uses the table's seats, else the guest count, else 4, and keeps the result between 1 and
// kMaxSeatPills. A table of 20 gives 12 pills, an order with 0 guests and no table gives 1, and an
// order with neither table nor guests gives 4.
int WaiterOrder::seatPills(const RestaurantController& rest, const RestOrder& order)
{
    int seats = 4;
    if (order.tableId) {
        if (const std::optional<DiningTable> table = rest.table(*order.tableId))
            seats = table->seats;
        else if (order.guests)
            seats = *order.guests;
    } else if (order.guests) {
        seats = *order.guests;
    }
    return std::clamp(seats, 1, kMaxSeatPills);
}

// m_addPage stays null until openAddPage() runs for the first time, hence the null test before
// comparing pages.
bool WaiterOrder::addPageShown() const
{
    return m_addPage && m_pages->currentWidget() == m_addPage;
}

void WaiterOrder::showEvent(QShowEvent* event)
{
    RestaurantView::showEvent(event);
    // A widget gets a show event each time it is shown again; the flag limits the load to the
    // first one.
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the order refreshed from the server.
    QPointer<RestaurantController> rest(&RestaurantScope::of(this));
    const QString id = m_orderId;
    // With `this` as context object Qt drops the queued call if the screen is destroyed first. The
    // lambda captures copies, so the load itself does not touch the screen.
    QMetaObject::invokeMethod(
        this, [rest, id] { spawn(loadQuietly(rest, id), QStringLiteral("load order")); }, Qt::QueuedConnection);
}

// --- the order page -------------------------------------------------------------

QWidget* WaiterOrder::makeOrderPage()
{
    // Builds the widgets once, with empty texts and a zero total; rebuild() fills them in and does
    // not create the page anew.
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new AppBar(page);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    barRow->setSpacing(8);
    barRow->addWidget(iconButton(kBackIcon, say(this, u"الطاولات", u"Tables"), waiter_keys::back, [this] { goTables(); },
                                 bar));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = posText(QString(), &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, bar);
    m_title->setObjectName(waiter_keys::title);
    m_title->setHeading(true);
    // The colour is given as a function of the widget rather than as a value, so it is worked out
    // from the palette at the time it is asked for: the text colour at 75 percent opacity.
    m_subtitle = new t1ui::T1Text(QString(), [](const QWidget* w) { return t1ui::t1Type(w).bodySm; },
                                  [](const QWidget* w) {
                                      QColor c = t1ui::t1c(w).text;
                                      c.setAlphaF(0.75f);
                                      return c;
                                  },
                                  bar);
    m_subtitle->setObjectName(waiter_keys::subtitle);
    // Stretches above and below keep the title vertically centred, also when rebuild() hides an
    // empty subtitle.
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    barRow->addLayout(titles, 1);
    auto* more = new t1ui::T1Button(say(this, u"المزيد", u"More"), [this] { spawn(menu(), QStringLiteral("waiter more")); },
                                    t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, bar);
    more->setObjectName(waiter_keys::menu);
    more->setIcon(kMoreIcon);
    barRow->addWidget(more);
    column->addWidget(bar);

    column->addWidget(new RestaurantBanners(true, page));
    column->addWidget(new ReadyNotices(page));
    column->addWidget(sidewaysBar(page, waiter_keys::seatBar, &m_seatRow));
    column->addWidget(sidewaysBar(page, waiter_keys::courseBar, &m_courseRow));
    // The trailing stretch keeps the pills packed at the start of the bar. refreshBars() inserts
    // at explicit indexes in front of it, so the stretch has to stay the last entry.
    m_seatRow->addStretch(1);
    m_courseRow->addStretch(1);

    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setObjectName(waiter_keys::lines);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(kGap, 4, kGap, kGap);
    listColumn->setSpacing(kGap);
    // A layout of its own for the item rows, so that their indexes start at 0 for placeAt() and
    // the add button below is not counted among them.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(kGap);
    listColumn->addLayout(m_lines);
    auto* add = new t1ui::T1Button(say(this, u"أضف أصناف", u"Add items"), [this] { openAddPage(); },
                                   t1ui::T1ButtonVariant::secondary, t1ui::T1ButtonSize::pos, list);
    add->setObjectName(waiter_keys::add);
    add->setIcon(kAddIcon);
    add->setExpand(true);
    listColumn->addWidget(add);
    listColumn->addStretch(1);
    // Hands the ownership of `list` to the scroll area; until then it has no parent.
    scroll->setWidget(list);
    // The only entry with a stretch factor, so the item list takes the spare height and the total
    // panel stays at the bottom.
    column->addWidget(scroll, 1);

    auto* panel = new AppBar(page);
    // AppBar fixes its height in the constructor. Both limits are opened again here so the panel
    // can grow to hold the total and two rows of buttons.
    panel->setMinimumHeight(0);
    panel->setMaximumHeight(QWIDGETSIZE_MAX);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(kGap, kGap, kGap, kGap);
    panelColumn->setSpacing(10);
    auto* totalRow = new QHBoxLayout;
    m_totalLabel = posText(say(this, u"الإجمالي", u"Total"), &t1ui::T1Typography::title, &t1ui::T1Palette::text, panel);
    m_total = new t1ui::T1Amount(QStringLiteral("0.00"), t1ui::t1Type(this).title, 2, panel);
    m_total->setObjectName(waiter_keys::total);
    totalRow->addWidget(m_totalLabel, 1);
    totalRow->addWidget(m_total);
    panelColumn->addLayout(totalRow);
    auto* sendRow = new QHBoxLayout;
    sendRow->setSpacing(10);
    // Hold and Send share send(); the flag decides whether the items are only held or fired to the
    // kitchen.
    m_hold = new t1ui::T1Button(say(this, u"تعليق", u"Hold"), [this] { spawn(send(false), QStringLiteral("hold order")); },
                                t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::pos, panel);
    m_hold->setObjectName(waiter_keys::hold);
    m_hold->setExpand(true);
    m_fire = new t1ui::T1Button(say(this, u"أرسل للمطبخ", u"Send to kitchen"),
                                [this] { spawn(send(true), QStringLiteral("send order")); }, t1ui::T1ButtonVariant::primary,
                                t1ui::T1ButtonSize::pos, panel);
    m_fire->setObjectName(waiter_keys::fire);
    m_fire->setIcon(kSendIcon);
    m_fire->setExpand(true);
    // The longer label takes the wider share of a handheld's width.
    sendRow->addWidget(m_hold, 2);
    sendRow->addWidget(m_fire, 3);
    panelColumn->addLayout(sendRow);
    // refreshPanel() decides whether this button is visible.
    m_pay = new t1ui::T1Button(say(this, u"الدفع", u"Pay"), [this] { spawn(pay(), QStringLiteral("pay order")); },
                               t1ui::T1ButtonVariant::secondary, t1ui::T1ButtonSize::pos, panel);
    m_pay->setObjectName(waiter_keys::pay);
    m_pay->setIcon(kPayIcon);
    m_pay->setExpand(true);
    panelColumn->addWidget(m_pay);
    column->addWidget(panel);
    return page;
}

void WaiterOrder::rebuild()
{
    RestaurantController& rest = RestaurantScope::of(this);
    const std::optional<RestOrder> order = rest.byLocal(m_orderId);
    // Switching to the loading page also leaves an open add page, so addPageShown() turns false
    // and the order page is the one shown once the order is back.
    if (!order) {
        m_pages->setCurrentWidget(m_loading);
        return;
    }
    // While the waiter is adding items, each change of the order causes a rebuild; the add page
    // must stay in front then, and only its title is renewed.
    if (!addPageShown())
        m_pages->setCurrentWidget(m_orderPage);
    else if (m_addTitle)
        m_addTitle->setText(addTitle());

    // Collects the table and the guests, joined by a dot. With neither, the heading is the order
    // number, such as "Order #12", or "Order #—" while the order has no number yet.
    QStringList head;
    if (const std::optional<QString> table = rest.tableName(order->tableId))
        head.append(t1ui::t1TrFill(this, QStringLiteral("طاولة {0}"), QStringLiteral("Table {0}"), {*table}));
    if (order->guests)
        head.append(guestsText(this, *order->guests));
    // An order without table and guests still names itself.
    if (head.isEmpty())
        head.append(t1ui::t1TrFill(this, QStringLiteral("طلب #{0}"), QStringLiteral("Order #{0}"),
                                   {order->number.value_or(QStringLiteral("—"))}));
    m_title->setText(head.join(QStringLiteral(" · ")));
    const QString line = tableLine(this, *order, PosScope::of(this).now().toMSecsSinceEpoch());
    m_subtitle->setText(line);
    m_subtitle->setVisible(!line.isEmpty());

    // The three parts get the same copy of the order, so the bars, the rows and the total agree
    // with each other.
    refreshBars(*order);
    refreshLines(*order);
    refreshPanel(*order);
}

void WaiterOrder::refreshBars(const RestOrder& order)
{
    // The pills stay; their labels and selection change in place, and seats
    // come and go at the end of the bar.
    const RestaurantController& rest = RestaurantScope::of(this);
    QWidget* seatStrip = m_seatRow->parentWidget();
    const int seats = seatPills(rest, order);
    // Pill 0 is "All", so 4 seats need 5 pills. Pills are taken from the end only, which keeps a
    // pill's index equal to its seat number.
    while (int(m_seatPills.size()) > seats + 1) {
        t1ui::T1PosPressable* gone = m_seatPills.back();
        m_seatPills.pop_back();
        m_seatRow->removeWidget(gone);
        // deleteLater() acts only when control returns to the event loop, and a widget out of its
        // layout would stay visible at its old place until then.
        gone->hide();
        gone->deleteLater();
    }
    for (int n = 0; n <= seats; ++n) {
        const QString shaped = t1ui::t1Format(this).shape(QString::number(n));
        const QString label = n == 0 ? say(this, u"الكل", u"All")
                                     : t1ui::t1TrFill(this, QStringLiteral("مقعد {0}"), QStringLiteral("Seat {0}"), {shaped},
                                                      {QString::number(n)});
        // No chosen seat means "All". An empty optional compares unequal to every number, so in
        // that case no numbered pill is selected.
        const bool selected = n == 0 ? !m_seat : m_seat == n;
        if (n < int(m_seatPills.size())) {
            // The cast holds because this method fills m_seatPills with Pill objects only; the
            // same goes for m_coursePills below.
            auto* pill = static_cast<Pill*>(m_seatPills[std::size_t(n)]);
            pill->setText(label);
            pill->setSelected(selected);
            continue;
        }
        // The number is captured by value, since the tap comes long after the loop has moved on.
        std::function<void()> onTap;
        if (n == 0)
            onTap = [this] { setSeat(std::nullopt); };
        else
            onTap = [this, n] { setSeat(n); };
        auto* pill = new Pill(n == 0 ? QString(waiter_keys::seatAll) : waiter_keys::seat(n), label, selected,
                              std::move(onTap), seatStrip);
        // Index n puts the pill behind the earlier ones and in front of the stretch.
        m_seatRow->insertWidget(n, pill);
        m_seatPills.push_back(pill);
        // A child made after its parent became visible starts out hidden.
        pill->show();
    }

    QWidget* courseStrip = m_courseRow->parentWidget();
    // Courses count from 1 and the vector from 0, so course 2 is at index 1. Their number is
    // fixed, so unlike the seats no pill has to be removed.
    for (int c = 1; c <= kCourses; ++c) {
        if (c <= int(m_coursePills.size())) {
            auto* pill = static_cast<Pill*>(m_coursePills[std::size_t(c - 1)]);
            pill->setText(courseLabel(this, c));
            pill->setSelected(m_course == c);
            continue;
        }
        auto* pill = new Pill(waiter_keys::course(c), courseLabel(this, c), m_course == c, [this, c] { setCourse(c); },
                              courseStrip);
        m_courseRow->insertWidget(c - 1, pill);
        m_coursePills.push_back(pill);
        pill->show();
    }
}

void WaiterOrder::refreshLines(const RestOrder& order)
{
    // One row per item shown, kept by the item's key: a row is updated in
    // place, new ones are made and the ones no longer shown go.
    QWidget* list = m_lines->parentWidget();
    const bool ar = t1ui::t1IsAr(this);
    QHash<QString, t1ui::T1PosPressable*> kept;
    // Moves the rows of the last refresh into `kept` and leaves m_lineRows empty. The loop takes
    // back each row whose item is still shown, so what remains in `kept` at the end is no longer
    // wanted.
    std::swap(kept, m_lineRows);
    int shown = 0;
    for (const RestItem& item : order.live()) {
        // The course filter applies in any case.
        if (item.course != m_course)
            continue;
        // The seat filter applies only when a seat is chosen. An item without a seat then compares
        // unequal and is left out; it appears under "All".
        if (m_seat && item.seat != m_seat)
            continue;
        QString first = itemName(this, item);
        // Only a quantity above one is put in front of the name: 2 of an item reads "2× name", a
        // single one just the name.
        if (item.qty > Dec::one())
            first = t1ui::t1Format(this).shape(item.qty.toString()) + QStringLiteral("× ") + first;
        QStringList details;
        if (item.seat) {
            const QString n = QString::number(*item.seat);
            details.append(t1ui::t1TrFill(this, QStringLiteral("مقعد {0}"), QStringLiteral("Seat {0}"),
                                          {t1ui::t1Format(this).shape(n)}, {n}));
        }
        details.append(item.modifierNames(ar));
        if (item.notes && !item.notes->isEmpty())
            details.append(*item.notes);
        // Added for each item, so the details line has at least this entry.
        details.append(itemStatusLabel(this, item.status));
        const QString second = details.join(QStringLiteral(" · "));
        const QString amount = item.lineTotal.toFixed(2);

        // take() gives null for a key without a row, which leads to a new one. Item keys have to
        // be unique within the order, because m_lineRows holds one row per key.
        LineRow* row = static_cast<LineRow*>(kept.take(item.key));
        if (!row) {
            row = new LineRow(waiter_keys::line(item.key), list);
            row->show();
        }
        row->showItem(first, second, amount, item.isNew(),
                  first + QStringLiteral(", ") + second + QStringLiteral(", ") + t1ui::t1Format(this).shape(amount));
        // Set again on each refresh because the handler carries a copy of the item; an older
        // handler would open the line menu with outdated data.
        row->setOnTap([this, item] { spawn(line(item), QStringLiteral("order line")); });
        // `shown` counts the rows placed so far, so it is also this row's index in m_lines.
        placeAt(m_lines, shown, row);
        m_lineRows.insert(item.key, row);
        ++shown;
    }
    // These rows belong to items that left the order or that the seat and course filter now hides.
    for (t1ui::T1PosPressable* gone : std::as_const(kept)) {
        m_lines->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    if (shown > 0) {
        // New rows were inserted in front of the placeholder, so it can go after the loop without
        // disturbing their indexes.
        if (m_empty) {
            m_lines->removeWidget(m_empty);
            m_empty->hide();
            m_empty->deleteLater();
            m_empty = nullptr;
        }
        return;
    }
    // The placeholder's text does not depend on the order, so one that is already there is left as
    // it is.
    if (m_empty)
        return;
    t1ui::T1EmptyStateArgs args;
    args.icon = kEmptyIcon;
    args.title = say(this, u"ما فيه أصناف هنا بعد", u"Nothing here yet");
    args.description = say(this, u"اضغط «أضف أصناف» واختر للمقعد والكورس.",
                           u"Tap \"Add items\" and choose for the seat and course.");
    args.compact = true;
    args.framed = true;
    auto* empty = new t1ui::T1EmptyState(args, list);
    empty->setObjectName(waiter_keys::empty);
    m_lines->addWidget(empty);
    empty->show();
    m_empty = empty;
}

void WaiterOrder::refreshPanel(const RestOrder& order)
{
    const QString total = order.total().toFixed(2);
    m_total->setAmount(total);
    // The amount is read out as a whole phrase, for example "Total 57.50"; the visible word beside
    // it is made decorative so that it is not read as well.
    t1ui::T1A11y::set(m_total, QAccessible::StaticText,
                      t1ui::t1TrFill(this, QStringLiteral("الإجمالي {0}"), QStringLiteral("Total {0}"),
                                     {t1ui::t1Format(this).shape(total)}, {total}));
    t1ui::T1A11y::setDecorative(m_totalLabel);
    // Hold and Send act on new items only, so without one both buttons are disabled.
    const bool hasNew = std::any_of(order.items.begin(), order.items.end(),
                                    [](const RestItem& i) { return i.status == u"new"; });
    m_hold->setEnabled(hasNew);
    m_fire->setEnabled(hasNew);
    // Pay appears only when nothing is waiting to be sent, at least one live item exists and the
    // user may sell. One new item therefore hides it until that item has been sent.
    m_pay->setVisible(!hasNew && !order.live().empty() && can(PosScope::of(this), "pos.sell"));
}

// --- view state -----------------------------------------------------------------

void WaiterOrder::setSeat(std::optional<int> seat)
{
    // Stored before the rebuild, which reads it for the pill selection, the row filter and the
    // title of an open add page.
    m_seat = seat;
    rebuild();
}

void WaiterOrder::setCourse(int course)
{
    m_course = course;
    rebuild();
}

void WaiterOrder::goTables()
{
    // Without an AppScope the tap has no effect.
    if (AppScope* app = AppScope::maybeOf(this))
        app->go(QString::fromUtf16(routes::waiter));
}

// --- the add page -----------------------------------------------------------------

QString WaiterOrder::addTitle() const
{
    // The English seat words are in lower case here because they stand in the middle of the title,
    // as in "Add items · seat 2 · ..." followed by the course label.
    const QString seat = m_seat ? t1ui::t1TrFill(this, QStringLiteral("مقعد {0}"), QStringLiteral("seat {0}"),
                                                 {t1ui::t1Format(this).shape(QString::number(*m_seat))},
                                                 {QString::number(*m_seat)})
                                : say(this, u"كل المقاعد", u"all seats");
    // Both values are already in the widget's language, so one list of them serves both texts.
    return t1ui::t1TrFill(this, QStringLiteral("أضف أصناف · {0} · {1}"), QStringLiteral("Add items · {0} · {1}"),
                          {seat, courseLabel(this, m_course)});
}

QWidget* WaiterOrder::makeAddPage()
{
    // Called by openAddPage() the first time only; later openings show the same page with the same
    // picker.
    auto* page = new QWidget(this);
    page->setObjectName(waiter_keys::addPage);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new AppBar(page);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 16, 0);
    m_addTitle = posText(addTitle(), &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, bar);
    m_addTitle->setObjectName(waiter_keys::addTitle);
    m_addTitle->setHeading(true);
    barRow->addWidget(m_addTitle, 1);
    auto* done = new t1ui::T1Button(say(this, u"تم", u"Done"), [this] { closeAddPage(); }, t1ui::T1ButtonVariant::primary,
                                    t1ui::T1ButtonSize::md, bar);
    done->setObjectName(waiter_keys::addDone);
    barRow->addWidget(done);
    column->addWidget(bar);

    MenuPickerArgs args;
    // The picker keeps this callback and may call it when the screen is already going away, so it
    // holds a weak pointer instead of `this`.
    QPointer<WaiterOrder> self(this);
    args.onPick = [self](Product product) -> QCoro::Task<void> {
        if (!self)
            co_return;
        // `self` is read before the wait only. The captures of a lambda coroutine live in the
        // lambda object and not in the coroutine frame, so they must not be relied on afterwards.
        QCoro::Task<void> adding = self->add(std::move(product));
        co_await std::move(adding);
    };
    args.asList = true;
    args.sideCategories = false;
    m_picker = new MenuPicker(std::move(args), page);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(kGap, kGap, kGap, 0);
    body->addWidget(m_picker);
    column->addLayout(body, 1);
    return page;
}

void WaiterOrder::openAddPage()
{
    if (!m_addPage) {
        m_addPage = makeAddPage();
        m_pages->addWidget(m_addPage);
    }
    // Set on each opening, because the seat or course may have changed since the page was last
    // shown.
    m_addTitle->setText(addTitle());
    m_pages->setCurrentWidget(m_addPage);
}

void WaiterOrder::closeAddPage()
{
    // Clears a notice such as the "Added" one from add(), which belongs to the page being left.
    if (NoticeHost* notices = NoticeHost::maybeOf(this))
        notices->hide();
    // The page is switched before the rebuild, since rebuild() leaves the add page in front as
    // long as it is the current one.
    m_pages->setCurrentWidget(m_orderPage);
    rebuild();
}

QCoro::Task<void> WaiterOrder::add(Product product)
{
    QPointer<WaiterOrder> self(this);
    RestaurantController& rest = RestaurantScope::of(this);
    const std::optional<RestOrder> order = rest.byLocal(m_orderId);
    PickOptions options;
    // Seat and course are fixed at the moment of the tap, so a change while the product sheet is
    // open does not affect this item.
    options.seat = m_seat;
    options.course = m_course;
    // Asks for seat and course only when the product has options. The id has to be read here,
    // before the product is moved into pickProduct().
    options.askSeatCourse = !rest.optionsFor(product.id).isEmpty();
    // Zero when the order is not found, the same value seatsForSheet() gives when it knows neither
    // table nor guests.
    options.seats = order ? seatsForSheet(rest, *order) : 0;
    QCoro::Task<std::optional<RestItem>> picking = pickProduct(this, m_orderId, std::move(product), options);
    const std::optional<RestItem> item = co_await std::move(picking);
    // No item means the pick ended without one. If the waiter has closed the add page meanwhile,
    // the notice is left out as well.
    if (!self || !item || !self->addPageShown())
        co_return;
    // An item without an English name is announced by its Arabic name in both languages.
    const QString en = item->nameEn && !item->nameEn->isEmpty() ? *item->nameEn : item->nameAr;
    showPosInfo(self, t1ui::t1TrFill(self, QStringLiteral("أضيف «{0}»"), QStringLiteral("Added \"{0}\""), {item->nameAr},
                                     {en}));
}

// --- steps ------------------------------------------------------------------------

QCoro::Task<void> WaiterOrder::send(bool fire)
{
    RestaurantController* rest = &RestaurantScope::of(this);
    const std::optional<RestOrder> order = rest->byLocal(m_orderId);
    // Read at the press: a second press after the items went finds nothing
    // new, and one while they go finds the order held.
    if (!order || !order->hasNew())
        co_return;
    // The hold is a local of the coroutine, so it lasts until send() ends, through the wait for
    // the kitchen's answer too.
    const std::optional<OrderStepHold> hold = OrderStepHold::take(this, m_orderId);
    if (!hold)
        co_return;
    QPointer<WaiterOrder> self(this);
    // A copy in the coroutine frame, which stays valid for the running send even if the screen is
    // destroyed meanwhile.
    const QString localId = m_orderId;
    // Refusals noted before this press are not this send's.
    const std::uint64_t refusedBefore = rest->lastRefusalSerial();
    QCoro::Task<void> sending = rest->send(localId, std::nullopt, fire);
    const bool sent = co_await guard(this, std::move(sending));
    if (!self || !sent)
        co_return;
    // Held items are not fired, so there is no answer of the kitchen to wait for.
    if (!fire) {
        showPosInfo(this, say(this, u"تعلّق — أطلقه لما يجهز الضيف", u"Held — fire it when the guests are ready"));
        co_return;
    }
    // Told as sent only once the kitchen has the items: the hub answers (or
    // no link to one is up and the back office brings them), within a
    // bounded wait for a hub that keeps silent.
    using FireAnswer = RestaurantController::FireAnswer;
    const FireAnswer answer = co_await rest->fireAnswer(localId, refusedBefore);
    // Tested again after the second wait, because the screen can disappear during either of them.
    if (!self)
        co_return;
    // The refusal is looked up with the same serial as the wait, so an older one is not shown by
    // mistake. The notice names the order and code from the refusal itself.
    if (answer == FireAnswer::refused) {
        if (const std::optional<RestaurantController::KitchenRefusal> refused = rest->refusalSince(localId, refusedBefore)) {
            if (NoticeHost* host = NoticeHost::maybeOf(this))
                host->show(fireRefusalText(this, *rest, refused->orderLocalId, refused->number, refused->code),
                           kErrorNoticeMs, QStringLiteral("pos-error"));
        }
        co_return;
    }
    // Without a confirmation the waiter gets an error notice, not the "Sent" message, so that
    // nobody relies on the kitchen having the items.
    if (answer == FireAnswer::unconfirmed) {
        if (NoticeHost* host = NoticeHost::maybeOf(this))
            host->show(fireUnconfirmedText(this, *rest, localId), kErrorNoticeMs, QStringLiteral("pos-error"));
        co_return;
    }
    // Reached only when the answer is neither refused nor unconfirmed.
    showPosInfo(this, say(this, u"انرسل للمطبخ", u"Sent to the kitchen"));
}

QCoro::Task<void> WaiterOrder::fireCourse(int course)
{
    // Taken before the request and kept until it ends, as in send(). The result of guard() is not
    // used, because no step follows it and no success notice is shown.
    const std::optional<OrderStepHold> hold = OrderStepHold::take(this, m_orderId);
    if (!hold)
        co_return;
    RestaurantController* rest = &RestaurantScope::of(this);
    QCoro::Task<void> firing = rest->fireCourse(m_orderId, course);
    co_await guard(this, std::move(firing));
}

QCoro::Task<void> WaiterOrder::printBill()
{
    QPointer<WaiterOrder> self(this);
    RestaurantController& rest = RestaurantScope::of(this);
    PosController& pos = PosScope::of(this);
    // Marked first: the order counts as billed whatever the printer does.
    rest.markBillPrinted(m_orderId);
    // With no printer set up the printing is skipped, but the mark above and the notice below
    // still apply.
    if (pos.printer().kind != PrinterKind::none) {
        // Read after the mark, so the copy comes from the order as it stands once the bill is
        // marked.
        const std::optional<RestOrder> order = rest.byLocal(m_orderId);
        if (order) {
            // The bill data and the table name are built before the wait starts, so later changes
            // of the order do not reach this printout.
            QCoro::Task<void> printing = m_print.printPreBill(preBillOf(*order, rest, pos.catalog()),
                                                              rest.tableName(order->tableId));
            // A refusal shows first; the bill still counts as requested. A
            // printer failure is no refusal and ends the step here.
            co_await guard(this, std::move(printing));
        }
    }
    if (!self)
        co_return;
    showPosInfo(self, say(self, u"طُلب الحساب — ادفعه من «الدفع» هنا أو عند الكاشير",
                          u"Bill requested — take it with \"Pay\" here or at the cashier"));
}

QCoro::Task<void> WaiterOrder::split()
{
    const std::optional<RestOrder> order = RestaurantScope::of(this).byLocal(m_orderId);
    // The same conditions as canSplit in menu(). They are tested again on a fresh copy because the
    // order may have changed while the sheet was open.
    if (!order || order->live().empty() || order->hasNew())
        co_return;
    QPointer<WaiterOrder> self(this);
    QCoro::Task<std::optional<std::vector<RestOrder>>> splitting = splitDialog(this, *order);
    const std::optional<std::vector<RestOrder>> parts = co_await std::move(splitting);
    // No result or an empty list means nothing was split, so the screen stays on this order.
    if (!self || !parts || parts->empty())
        co_return;
    const QString n = QString::number(parts->size());
    showPosInfo(this, t1ui::t1TrFill(this, QStringLiteral("انقسم الحساب إلى {0} فواتير — ادفع كل جزء من هنا."),
                                     QStringLiteral("Split into {0} bills — take each part here."),
                                     {t1ui::t1Format(this).shape(n)}, {n}));
    // Opens the first part by its local id. After each payment pay() looks for a further open
    // order with the same parent.
    if (AppScope* app = AppScope::maybeOf(this))
        app->go(QString::fromUtf16(routes::waiter) + QStringLiteral("?order=") + parts->front().localId);
}

QCoro::Task<void> WaiterOrder::pay()
{
    PosController& pos = PosScope::of(this);
    // Tested here as well, because the row in the More sheet is not tied to the permission as the
    // Pay button is.
    if (!can(pos, "pos.sell")) {
        showPosError(this, PosError::fromCode(QStringLiteral("perm.denied")));
        co_return;
    }
    RestaurantController* rest = &RestaurantScope::of(this);
    const std::optional<RestOrder> order = rest->byLocal(m_orderId);
    if (!order)
        co_return;
    // The step holds the order from the press, through the shift and tip
    // questions, until the payment ends.
    std::optional<OrderStepHold> hold = OrderStepHold::take(this, m_orderId);
    if (!hold)
        co_return;
    QPointer<WaiterOrder> self(this);
    // Kept from before the payment, so the search for sibling parts at the end does not depend on
    // this order still being listed.
    const std::optional<QString> parent = order->parentOrderId;

    // An order paid or cancelled on another device is refused before the
    // waiter is asked to open a shift or to take a tip for it.
    QCoro::Task<void> checking = rest->checkStillOpen(m_orderId);
    // The order of the tests matters: the wait comes first and `self` is tested after it, because
    // the screen can vanish during the wait. The shift question below follows the same pattern.
    if (!co_await guard(this, std::move(checking)) || !self)
        co_return;
    QCoro::Task<bool> shift = ensureWaiterShift(this);
    if (!co_await std::move(shift) || !self)
        co_return;
    std::optional<Dec> tip;
    {
        // Read again, as the order may have changed during the waits above. If it is no longer
        // found, the total from the start is used.
        const std::optional<RestOrder> now = rest->byLocal(m_orderId);
        QCoro::Task<std::optional<Dec>> asking = askTip(this, now ? now->total() : order->total());
        const std::optional<Dec> answer = co_await std::move(asking);
        // No answer ends the payment, while an answer of zero goes on: `tip` then stays empty, and
        // an answer of 5 sets it to 5.
        if (!answer || !self)
            co_return;
        if (answer->isPositive())
            tip = *answer;
    }
    // The hold is moved along, so it is no longer tied to this coroutine while the payment runs.
    QCoro::Task<std::optional<IssuedDoc>> paying = payOrder(this, m_orderId, m_print, tip, std::move(*hold));
    const std::optional<IssuedDoc> doc = co_await std::move(paying);
    // Without an issued document the screen stays on the order, so the waiter can try again.
    if (!doc || !self)
        co_return;
    // The next part of the same split bill, when this order was one.
    QString next = QString::fromUtf16(routes::waiter);
    if (parent) {
        for (const RestOrder& other : rest->openOrders()) {
            // This order may still be listed, so it is excluded by id. For a bill split into A, B
            // and C, paying A can lead to B, and paying B to C; when no active part is left, the
            // route stays that of the tables.
            if (other.localId != m_orderId && other.isActive() && other.parentOrderId == parent) {
                next += QStringLiteral("?order=") + other.localId;
                break;
            }
        }
    }
    if (AppScope* app = AppScope::maybeOf(this))
        app->go(next);
}

// The item is passed by value, because the row whose handler held it can be deleted by a refresh
// while the menu is open.
QCoro::Task<void> WaiterOrder::line(RestItem item)
{
    const std::optional<RestOrder> order = RestaurantScope::of(this).byLocal(m_orderId);
    if (!order)
        co_return;
    QCoro::Task<void> menu = lineMenu(this, *order, std::move(item));
    co_await std::move(menu);
}

// --- the More sheet ---------------------------------------------------------------

QCoro::Task<void> WaiterOrder::menu()
{
    const std::optional<RestOrder> order = RestaurantScope::of(this).byLocal(m_orderId);
    if (!order)
        co_return;
    QPointer<WaiterOrder> self(this);
    // Weak, because the sheet is a child of this screen and may be destroyed with it during the
    // wait below.
    QPointer<BottomSheet> sheet = new BottomSheet(this, 0, this);
    sheet->setObjectName(waiter_keys::moreSheet);
    sheet->setLayoutDirection(layoutDirection());
    sheet->setLocale(locale());
    t1ui::T1A11y::set(sheet, QAccessible::Dialog, say(this, u"المزيد", u"More"));
    // Holds the action of the tapped row. It runs only after the sheet has closed, so a dialog it
    // opens does not stand on top of the sheet. It stays empty when the sheet is dismissed.
    auto chosen = std::make_shared<std::function<void()>>();
    // The tap handlers can use the plain pointer, since their rows are inside the sheet.
    BottomSheet* raw = sheet.data();
    QWidget* box = sheet->content();
    // Disabling the row does not recolour its title here, so the colour is replaced as well.
    const auto dim = [](SaleSheetRow* row, bool enabled) {
        row->setEnabled(enabled);
        if (!enabled)
            row->title()->setColorFn([](const QWidget* w) { return t1ui::t1c(w).textDisabled; });
    };
    const auto entry = [&](const QString& key, char16_t icon, const QString& title, std::function<void()> action) {
        auto* row = new SaleSheetRow(key, title, box);
        row->setLeadingGlyph(icon);
        row->setLabel(title);
        row->setMinimumHeight(56);
        row->setOnTap([raw, chosen, action] {
            *chosen = action;
            raw->accept();
        });
        sheet->contentLayout()->addWidget(row);
        return row;
    };

    // A snapshot from the opening of the sheet. Its rows do not follow later changes, which is why
    // split() and pay() look at the order again.
    const std::vector<RestItem> live = order->live();
    for (const int c : order->courses()) {
        // A course gets a fire row only if it has a held item: with held items in course 2 alone,
        // just one such row appears.
        const bool held = std::any_of(live.begin(), live.end(),
                                      [c](const RestItem& i) { return i.course == c && i.status == u"held"; });
        if (!held)
            continue;
        entry(waiter_keys::fireCourse(c), kFireIcon,
              t1ui::t1TrFill(this, QStringLiteral("أطلق {0}"), QStringLiteral("Fire {0}"), {courseLabel(this, c)}),
              [self, c] {
                  // The screen may be gone when the action runs, so each action tests its weak
                  // pointer.
                  if (self)
                      spawn(self->fireCourse(c), QStringLiteral("fire course"));
              });
    }
    entry(waiter_keys::bill, kBillIcon, say(this, u"اطبع الحساب", u"Print the bill"), [self] {
        if (self)
            spawn(self->printBill(), QStringLiteral("print bill"));
    });
    // Splitting needs at least one live item and no unsent ones.
    const bool canSplit = !live.empty() && !order->hasNew();
    SaleSheetRow* splitRow = entry(waiter_keys::split, kSplitIcon, say(this, u"تقسيم الحساب", u"Split the bill"), [self] {
        if (self)
            spawn(self->split(), QStringLiteral("split bill"));
    });
    if (order->hasNew()) {
        const QString why = say(this, u"أرسل الأصناف الجديدة أولًا", u"Send the new items first");
        splitRow->addSubtitle(why);
        // Sets the whole spoken label again, so the reason is heard and not only seen as a
        // subtitle.
        splitRow->setLabel(say(this, u"تقسيم الحساب", u"Split the bill") + QStringLiteral(", ") + why);
    }
    dim(splitRow, canSplit);
    SaleSheetRow* payRow = entry(waiter_keys::payMenu, kPayIcon, say(this, u"الدفع على هذا الجهاز", u"Take the payment here"),
                                 [self] {
                                     if (self)
                                         spawn(self->pay(), QStringLiteral("pay order"));
                                 });
    // Dimmed for an order without live items only. Missing permission is reported by pay() after
    // the tap.
    dim(payRow, !live.empty());
    SaleSheetRow* tables = entry(waiter_keys::toTables, kTableIcon, say(this, u"الطاولات", u"Tables"), [self] {
        if (self)
            self->goTables();
    });
    // The last row has no row below it to be divided from.
    tables->setDivider(false);

    co_await openAndWait(sheet);
    // The sheet is gone already if the screen was destroyed while it was open.
    if (sheet)
        sheet->deleteLater();
    // An empty std::function would throw when called, so a dismissed sheet must not get past this
    // test.
    if (self && *chosen)
        (*chosen)();
}

} // namespace pos
