/*
 * Translates cart lines and cart totals into the argument structures that the order line and order
 * panel widgets draw. orderLineArgs() prepares the texts and the callbacks, makeOrderLine() wraps
 * them in a widget, and sameOrderLineLook() compares two sets of arguments. The callbacks hold the
 * line's key and go through changeCart(), so they act on the cart's current line and not on the
 * copy the widget was made from.
 */
#include "sale/order_lines.h"

#include "core/shown_rounding.h"
#include "pos_controller/pos_controller.h"
#include "retail/line_dialogs.h"
#include "sale/layout_figures.h"
#include "sale/sell_view.h"
#include "sell/cart.h"

#include "t1_ui/t1_context.h"

#include <QPointer>

namespace pos {

t1ui::T1OrderLine* makeOrderLine(SellView& view, const CartLine& line, OrderLineUse use, QWidget* parent)
{
    auto* widget = new t1ui::T1OrderLine(orderLineArgs(view, line, use, parent), parent);
    if (use == OrderLineUse::panel)
        widget->setObjectName(QStringLiteral("order-line-") + line.key);
    return widget;
}

// Callbacks are compared only by whether they are set, because std::function objects cannot be
// compared with each other. A step that appears or disappears thus counts as a difference; a new
// closure for the same step does not.
bool sameOrderLineLook(const t1ui::T1OrderLineArgs& a, const t1ui::T1OrderLineArgs& b)
{
    return a.name == b.name && a.quantity == b.quantity && a.lineTotal == b.lineTotal && a.details == b.details
           && a.note == b.note && a.quantityText == b.quantityText && bool(a.onIncrease) == bool(b.onIncrease)
           && bool(a.onDecrease) == bool(b.onDecrease) && bool(a.onRemove) == bool(b.onRemove)
           && bool(a.onEdit) == bool(b.onEdit);
}

t1ui::T1OrderLineArgs orderLineArgs(SellView& view, const CartLine& line, OrderLineUse use, QWidget* parent)
{
    QWidget* context = parent ? parent : view.screen();
    PosController& controller = view.controller();
    const QString key = line.key;
    const bool panel = use == OrderLineUse::panel;
    t1ui::T1OrderLineArgs args;
    args.name = line.name(t1ui::t1IsAr(context));
    args.lineTotal = lineTotalText(line);
    if (line.weighed) {
        // A weighed line is one piece whatever its weight: 0.75 kg has quantity 1 and shows the
        // text "0.750 kg".
        args.quantity = 1;
        args.quantityText = weightText(context, line.quantity);
    } else {
        // The widget's quantity is an int, so a fraction is cut off (2.5 becomes 2), a quantity
        // with no qint64 form becomes 0, and the rest is clamped to the int range.
        const std::optional<qint64> whole = line.quantity.tryIntTruncated();
        args.quantity = int(std::clamp<qint64>(whole.value_or(0), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
    }
    if (panel)
        args.details = panelNotes(context, line);
    QWidget* screen = view.screen();
    const bool notify = panel;
    // Leaving the callback empty is how a step is withheld from the widget.
    if (!line.weighed && !(panel && line.serialTracked())) {
        args.onIncrease = [screen, &controller, key, notify] {
            changeCart(screen, controller, [&controller, key] { controller.cart().increment(key, 1); }, notify);
        };
    }
    if (!line.weighed) {
        // Unlike the increase, this is also set for serial-tracked lines in the panel.
        args.onDecrease = [screen, &controller, key, notify] {
            changeCart(screen, controller, [&controller, key] { controller.cart().increment(key, -1); }, notify);
        };
    }
    args.onRemove = [screen, &controller, key, notify] {
        changeCart(screen, controller, [&controller, key] { controller.cart().remove(key); }, notify);
    };
    if (panel) {
        // The menu works on the line as it is when tapped, not as it was
        // when this row was made.
        QPointer<QWidget> guardScreen(screen);
        SellView* v = &view;
        args.onEdit = [guardScreen, v, &controller, key] {
            if (!guardScreen)
                return;
            // If the line has left the cart since the row was made, the tap does nothing.
            if (const std::optional<CartLine> now = controller.cart().line(key))
                v->lineMenu(*now);
        };
    }
    return args;
}

QStringList panelNotes(const QWidget* context, const CartLine& line)
{
    // The badge is found by its text, so these words must equal what lineNotes() produces in both
    // languages; if they differ, the badge stays in the list.
    const QString weighed = t1ui::t1Tr(context, QStringLiteral("وزن · باركود الوزن أو الميزان"), QStringLiteral("Weighed"));
    QStringList notes = lineNotes(context, line);
    notes.removeAll(weighed);
    return notes;
}

std::optional<QString> roundingShownOf(const Cart& cart, const CartTotals& totals)
{
    // Prices without VAT show their own VAT line: only a VAT-inclusive
    // total has halalas of rounding to show.
    if (!cart.pricesIncludeTax())
        return std::nullopt;
    // The payable is held as text; if it does not parse, no rounding is shown.
    const std::optional<Dec> payable = Dec::tryParse(totals.doc.payable);
    if (!payable)
        return std::nullopt;
    const std::optional<Dec> rounding = shownRounding(totals.subtotal, totals.lineDiscounts + totals.cartDiscount, *payable);
    if (!rounding)
        return std::nullopt;
    return rounding->toFixed(2);
}

t1ui::T1OrderTotals orderTotalsOf(const Cart& cart)
{
    const CartTotals totals = cart.totals();
    t1ui::T1OrderTotals out;
    out.subtotal = totals.subtotal.toFixed(2);
    // Line and cart discounts are shown as one negative figure: 5 and 2.50 give "-7.50". With no
    // discount the field stays as it was constructed.
    const Dec discounts = totals.lineDiscounts + totals.cartDiscount;
    if (!discounts.isZero())
        out.discount = QStringLiteral("-") + discounts.toFixed(2);
    out.discountNote = cart.cartDiscountLabel().value_or(QString());
    out.rounding = roundingShownOf(cart, totals);
    // Tax and payable are taken as the totals' document states them, not worked out again, so the
    // panel shows the same figures.
    out.vat = totals.doc.taxTotal;
    out.total = totals.doc.payable;
    out.vatRate = QStringLiteral("15");
    out.vatInclusive = true;
    out.itemCount = int(std::min<qint64>(itemCountOf(totals), std::numeric_limits<int>::max()));
    return out;
}

} // namespace pos
