/*
 * Shows one restaurant order to the cashier, with its lines, totals, extra charges and the actions
 * open to it. The constructor builds the widgets with empty captions, and refresh, the one way
 * data comes in, must run before the tiles and the fire button say anything. It derives everything
 * from the order and the shift, and withholds an action by passing an empty callback. Quantity
 * taps go straight to the RestaurantController, the other actions out through the callbacks in
 * m_actions.
 */
#include "restaurant_screens/cashier_panel.h"

#include "restaurant_screens/cashier_keys.h"
#include "restaurant_screens/rest_common.h"

#include "core/dec.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/pos/t1_order_line.h"
#include "t1_ui/pos/t1_order_panel.h"
#include "t1_ui/t1_context.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

constexpr char16_t kHoldIcon = 0xE034; // pause
constexpr char16_t kSplitIcon = 0xE0B6; // call_split
constexpr char16_t kNewIcon = 0xE145; // add
constexpr char16_t kCancelIcon = 0xE14C; // clear
constexpr char16_t kFireIcon = 0xE80E; // whatshot
constexpr int kActHeight = 56;

bool hasStatus(const RestOrder& order, const QString& status)
{
    // False for an order without items.
    return std::any_of(order.items.begin(), order.items.end(), [&](const RestItem& i) { return i.status == status; });
}

// A charge under the panel read as one figure: "Delivery fee 5.50 SAR".
QString chargeName(const QWidget* context, const QString& caption, const Dec& amount)
{
    return caption + QLatin1Char(' ') + t1ui::t1Format(context).money(amount.toFixed(2)) + QLatin1Char(' ')
           + t1ui::t1Tr(context, QStringLiteral("ريال"), QStringLiteral("SAR"));
}

QString itemName(const QWidget* context, const RestItem& item)
{
    // The English name needs both a language other than Arabic and a text that is not empty;
    // otherwise the Arabic name is shown, so a missing translation does not leave a line blank.
    if (!t1ui::t1IsAr(context) && item.nameEn && !item.nameEn->isEmpty())
        return *item.nameEn;
    return item.nameAr;
}

} // namespace

// --- action tile -------------------------------------------------------------

CashierAct::CashierAct(const QString& key, char16_t icon, const QString& label, QWidget* parent)
    : T1PosPressable(parent)
    , m_icon(icon)
    , m_text(label)
{
    setObjectName(key);
    setFocusable(true);
    setLabel(label);
    setFixedHeight(kActHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CashierAct::setText(const QString& label)
{
    // The label is held twice: m_text is what sizeHint measures and paintContent draws, and the
    // base class gets its own through setLabel. Both have to change together.
    m_text = label;
    setLabel(label);
    update();
}

QSize CashierAct::sizeHint() const
{
    const QFontMetrics fm(t1ui::t1Type(this).caption.font());
    // Leaves more than the 8 pixels paintContent takes off for the caption: one 70 wide asks for
    // 86 and gets 78 to draw in. A short one of 30 would ask for 46 and is raised to 64.
    return {std::max(64, fm.horizontalAdvance(m_text) + 16), kActHeight};
}

QSize CashierAct::minimumSizeHint() const
{
    // Below the size hint on purpose of the layout: in a narrow panel the four tiles may shrink to
    // 56, and the caption is then elided.
    return {56, kActHeight};
}

void CashierAct::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette pal = t1ui::t1c(this);
    QColor bg = pal.surface;
    // Pressed goes before hovered, as a pointer that presses usually hovers too. The fill below
    // ignores both when the tile is disabled.
    if (state.pressed)
        bg = pal.surfaceSunken;
    else if (state.hovered)
        bg = pal.surfaceHover;
    QPainterPath path;
    // The half pixel puts the centre of the one pixel pen inside the widget; on the bare rect half
    // of the outline would be cut off at the edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, state.enabled ? bg : pal.surfaceSunken);
    p.setPen(QPen(pal.border, 1));
    p.drawPath(path);
    const QColor ink = state.enabled ? pal.text : pal.textDisabled;
    t1ui::T1Paint::icon(p, QRectF(0, 6, width(), 22), m_icon, 20, state.enabled ? pal.textSecondary : ink);
    const QFont font = t1ui::t1Type(this).caption.font();
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(ink);
    // The icon band ends at 28, the caption starts at 30 and has 56 - 34 = 22 pixels of height. A
    // change of kActHeight changes only the caption's share.
    p.drawText(QRectF(4, 30, width() - 8, height() - 34), Qt::AlignHCenter | Qt::AlignTop,
               fm.elidedText(m_text, Qt::ElideRight, width() - 8));
}

// --- panel -------------------------------------------------------------------

CashierPanel::CashierPanel(CashierPanelActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_panel = new t1ui::T1OrderPanel(t1ui::T1OrderPanelArgs{});
    auto* card = new PosCard(m_panel, 0, std::nullopt, std::nullopt, this);
    // The card alone has a stretch, so it takes the height left over. The charge rows and the note
    // give up their space when refresh hides them.
    column->addWidget(card, 1);

    m_serviceRow = new QWidget(this);
    m_serviceRow->setObjectName(cashier_keys::service);
    auto* service = new QHBoxLayout(m_serviceRow);
    service->setContentsMargins(8, 0, 8, 0);
    m_serviceLabel = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, m_serviceRow);
    m_serviceLabel->setObjectName(cashier_keys::service + QStringLiteral("-text"));
    m_serviceAmount = new t1ui::T1Amount(QStringLiteral("0.00"), std::nullopt, 2, m_serviceRow);
    m_serviceAmount->setObjectName(cashier_keys::service + QStringLiteral("-amount"));
    service->addWidget(m_serviceLabel, 1);
    service->addWidget(m_serviceAmount);
    column->addWidget(m_serviceRow);

    m_deliveryRow = new QWidget(this);
    m_deliveryRow->setObjectName(cashier_keys::deliveryFee);
    auto* delivery = new QHBoxLayout(m_deliveryRow);
    delivery->setContentsMargins(8, 0, 8, 0);
    m_deliveryLabel = posText(QString(), &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, m_deliveryRow);
    m_deliveryLabel->setObjectName(cashier_keys::deliveryFee + QStringLiteral("-text"));
    m_deliveryAmount = new t1ui::T1Amount(QStringLiteral("0.00"), std::nullopt, 2, m_deliveryRow);
    m_deliveryAmount->setObjectName(cashier_keys::deliveryFee + QStringLiteral("-amount"));
    delivery->addWidget(m_deliveryLabel, 1);
    delivery->addWidget(m_deliveryAmount);
    column->addWidget(m_deliveryRow);

    auto* acts = new QHBoxLayout;
    acts->setSpacing(8);
    m_hold = new CashierAct(cashier_keys::hold, kHoldIcon, QString(), this);
    m_split = new CashierAct(cashier_keys::split, kSplitIcon, QString(), this);
    m_new = new CashierAct(cashier_keys::newOrder, kNewIcon, QString(), this);
    m_cancel = new CashierAct(cashier_keys::cancel, kCancelIcon, QString(), this);
    // The order of this list is the order on screen, mirrored in a right-to-left layout.
    for (CashierAct* a : {m_hold, m_split, m_new, m_cancel})
        acts->addWidget(a);
    column->addLayout(acts);

    m_fire = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::pos, this);
    m_fire->setObjectName(cashier_keys::fire);
    m_fire->setIcon(kFireIcon);
    m_fire->setExpand(true);
    column->addWidget(m_fire);

    m_shiftNote = posText(t1ui::t1Tr(this, QStringLiteral("افتح الوردية لاستلام الدفع."),
                                     QStringLiteral("Open the shift to take payments.")),
                          &t1ui::T1Typography::label, &t1ui::T1Palette::warnInk, this, 2);
    m_shiftNote->setObjectName(cashier_keys::shiftNote);
    column->addWidget(m_shiftNote);
}

void CashierPanel::refresh(PosController& pos, RestaurantController& rest, const std::optional<RestOrder>& order)
{
    const bool ar = t1ui::t1IsAr(this);

    // Starts empty at each refresh, so what is not set below, such as onPay or tableLabel, falls
    // back to its default and does not linger from the order shown before.
    t1ui::T1OrderPanelArgs args;
    if (order) {
        // Lines are kept by item key and refilled only when what they show
        // changed; their actions read the item as it is at the tap.
        QHash<QString, QPointer<t1ui::T1OrderLine>> kept;
        // The callbacks below keep this pointer and copies of the ids, not the order, which may be
        // gone by the time of a tap. The controller must outlive the line widgets.
        RestaurantController* r = &rest;
        const QString localId = order->localId;
        for (const RestItem& item : order->items) {
            t1ui::T1OrderLineArgs line;
            line.name = itemName(this, item);
            line.quantity = int(item.qty.toIntTruncated());
            line.lineTotal = item.lineTotal.toFixed(2);
            line.details = item.modifierNames(ar);
            if (item.seat)
                line.details << t1ui::t1TrFill(this, QStringLiteral("مقعد {0}"), QStringLiteral("Seat {0}"), {QString::number(*item.seat)});
            // Course 1 is left unsaid; the detail starts with course 2.
            if (item.course >= 2)
                line.details << t1ui::t1TrFill(this, QStringLiteral("كورس {0}"), QStringLiteral("Course {0}"), {QString::number(item.course)});
            if (!item.isNew())
                line.details << itemStatusLabel(this, item.status);
            line.note = item.notes.value_or(QString());
            const QString key = item.key;
            // Looks the item up again by order and key, and gives none when either is gone, so
            // that a late tap does nothing. With quantity 2, a first tap asks for 3 and a second,
            // once that is stored, for 4; a quantity captured here would ask for 3 twice.
            const auto now = [r, localId, key]() -> std::optional<RestItem> {
                const std::optional<RestOrder> o = r->byLocal(localId);
                if (!o)
                    return std::nullopt;
                for (const RestItem& i : o->items) {
                    if (i.key == key)
                        return i;
                }
                return std::nullopt;
            };
            // Only an item that is still new gets callbacks for its quantity. onEdit below is
            // given whatever the status is.
            if (item.isNew()) {
                line.onIncrease = [r, localId, key, now] {
                    if (const std::optional<RestItem> i = now())
                        r->setNewQty(localId, key, i->qty + Dec::one());
                };
                line.onDecrease = [r, localId, key, now] {
                    if (const std::optional<RestItem> i = now())
                        r->setNewQty(localId, key, i->qty - Dec::one());
                };
                // The same call that onDecrease makes at quantity 1, where 1 - 1 is zero too.
                line.onRemove = [r, localId, key] { r->setNewQty(localId, key, Dec::zero()); };
            }
            if (m_actions.line) {
                line.onEdit = [onLine = m_actions.line, now] {
                    if (const std::optional<RestItem> i = now())
                        onLine(*i);
                };
            }
            // A fingerprint of what the line shows and of what its callbacks depend on: the
            // order's id, and whether the item is new. Anything added to the line must be added
            // here as well, or a kept widget goes on showing the old value. The separators keep
            // neighbours apart: without them, name "Tea1" with quantity 2 would equal "Tea" with
            // 12.
            const QString shown = QStringList{localId, line.name, QString::number(line.quantity), line.lineTotal,
                                              line.details.join(QChar(0x1F)), line.note, item.isNew() ? QStringLiteral("n") : QString(),
                                              t1ui::t1Format(this).language()}
                                      .join(QChar(0x1E));
            // A QPointer, so a widget deleted in the meantime reads as null and is built anew like
            // one for a new item.
            t1ui::T1OrderLine* widget = m_lines.value(key);
            if (!widget) {
                widget = new t1ui::T1OrderLine(line);
                widget->setObjectName(cashier_keys::line(key));
            } else if (m_lineTexts.value(key) != shown) {
                widget->setArgs(line);
            }
            m_lineTexts.insert(key, shown);
            kept.insert(key, widget);
            args.lines.append(widget);
        }
        // Only the lines of this order are carried over. An item that left and comes back finds no
        // widget here and gets a new one, whatever m_lineTexts still holds for its key.
        m_lines = kept;
        const Dec total = order->total();
        args.totals.subtotal = order->subtotal().toFixed(2);
        args.totals.total = total.toFixed(2);
        // The VAT the sale will carry, as the payment dialog, the receipt
        // and the invoice show it.
        args.totals.vat = rest.billVat(*order);
        // Counts entries, not quantities: one line of three pieces adds 1.
        args.totals.itemCount = int(order->live().size());
        args.orderNumber = order->number.value_or(QStringLiteral("—"));
        args.subtitle = orderSubtitle(this, rest, *order);
        // Without a table name there is neither a label nor a table action.
        if (const std::optional<QString> table = rest.tableName(order->tableId)) {
            args.tableLabel = t1ui::t1TrFill(this, QStringLiteral("طاولة {0}"), QStringLiteral("Table {0}"), {*table});
            args.onTable = m_actions.tables;
        }
        if (order->customerId) {
            const std::optional<Customer> customer = rest.orderCustomer(*order);
            // An order can name a customer that is not found; a general word then stands in for
            // the name.
            args.customerName = customer ? customer->name(ar) : t1ui::t1Tr(this, QStringLiteral("عميل"), QStringLiteral("Customer"));
        }
        args.onCustomer = m_actions.customer;
    } else {
        // The next order shown then starts with fresh line widgets.
        m_lines.clear();
        args.totals.subtotal = QStringLiteral("0.00");
        args.totals.vat = QStringLiteral("0.00");
        args.totals.total = QStringLiteral("0.00");
        args.onCustomer = m_actions.customer;
    }
    // Only the rate handed to the panel: the VAT amount is set above and is not worked out from
    // this text.
    args.totals.vatRate = QStringLiteral("15");
    args.totals.vatInclusive = true;
    args.payLabel = t1ui::t1Tr(this, QStringLiteral("الدفع"), QStringLiteral("Pay"));
    const bool hasLive = order && !order->live().empty();
    const bool shiftOpen = pos.shift() && pos.shift()->status == u"open";
    // Payment needs a live item and an open shift. Otherwise onPay stays unset, and for a closed
    // shift the note at the bottom says why.
    if (hasLive && shiftOpen)
        args.onPay = m_actions.pay;
    m_panel->setArgs(args);

    const Dec charge = order ? order->serviceCharge() : Dec::zero();
    // A hidden row keeps its old texts, which does no harm as they are set again before it
    // matters: each refresh with a charge fills them in.
    m_serviceRow->setVisible(charge > Dec::zero());
    if (charge > Dec::zero()) {
        const QString pct = t1ui::t1Format(this).shape(order->serviceChargePct.value_or(Dec::zero()).toString());
        m_serviceLabel->setText(t1ui::t1TrFill(this, QStringLiteral("رسوم خدمة {0}%"), QStringLiteral("Service {0}%"),
                                               {pct}));
        m_serviceAmount->setAmount(charge.toFixed(2));
        // Reads the caption back from the label, so it has to come after setText.
        t1ui::T1A11y::set(m_serviceRow, QAccessible::StaticText, chargeName(this, m_serviceLabel->text(), charge));
    }

    // The delivery fee is inside the total too: a row of its own, so the
    // subtotal, the service charge and the fee come to the total shown.
    const Dec fee = order ? order->deliveryFee.value_or(Dec::zero()) : Dec::zero();
    // No order, no fee and a fee of zero all hide the row.
    m_deliveryRow->setVisible(fee.isPositive());
    if (fee.isPositive()) {
        m_deliveryLabel->setText(t1ui::t1Tr(this, QStringLiteral("رسوم توصيل"), QStringLiteral("Delivery fee")));
        m_deliveryAmount->setAmount(fee.toFixed(2));
        t1ui::T1A11y::set(m_deliveryRow, QAccessible::StaticText, chargeName(this, m_deliveryLabel->text(), fee));
    }

    // These two decide what the kitchen actions do. They look at item statuses only, while hasLive
    // above goes by what live() returns.
    const bool hasNew = order && hasStatus(*order, QStringLiteral("new"));
    const bool hasHeld = order && hasStatus(*order, QStringLiteral("held"));
    m_hold->setText(t1ui::t1Tr(this, QStringLiteral("تعليق"), QStringLiteral("Hold")));
    m_split->setText(t1ui::t1Tr(this, QStringLiteral("تقسيم"), QStringLiteral("Split")));
    m_new->setText(t1ui::t1Tr(this, QStringLiteral("طلب جديد"), QStringLiteral("New")));
    m_cancel->setText(t1ui::t1Tr(this, QStringLiteral("إلغاء"), QStringLiteral("Cancel")));
    // Hold and the fire button share one callback: false here for holding the new items, true
    // below for sending them.
    m_hold->setOnTap(hasNew && m_actions.send ? std::function<void()>([send = m_actions.send] { send(false); })
                                              : std::function<void()>());
    m_split->setOnTap(hasLive ? m_actions.split : std::function<void()>());
    // A new order and cancelling need just an order, even one without items; splitting needs a
    // live item.
    m_new->setOnTap(order ? m_actions.newOrder : std::function<void()>());
    m_cancel->setOnTap(order ? m_actions.cancel : std::function<void()>());

    // New items go first: with one new and one held item the button sends to the kitchen, and it
    // offers the held course only when no item is new.
    const bool fireHeld = !hasNew && hasHeld;
    m_fire->setLabel(fireHeld ? t1ui::t1Tr(this, QStringLiteral("أطلق الكورس المعلّق"), QStringLiteral("Fire the held course"))
                              : t1ui::t1Tr(this, QStringLiteral("أرسل للمطبخ"), QStringLiteral("Send to kitchen")));
    if (hasNew && m_actions.send)
        m_fire->setOnPressed([send = m_actions.send] { send(true); });
    else if (fireHeld)
        m_fire->setOnPressed(m_actions.fireHeld);
    else
        m_fire->setOnPressed({});

    // Set again, as the captions above are, so that a change of language shows at the next
    // refresh.
    m_shiftNote->setText(t1ui::t1Tr(this, QStringLiteral("افتح الوردية لاستلام الدفع."), QStringLiteral("Open the shift to take payments.")));
    m_shiftNote->setVisible(!shiftOpen);
}

} // namespace pos
