#pragma once

#include "sell/cart_line.h"

#include "t1_ui/pos/t1_order_panel.h"

class QWidget;

#include "t1_ui/pos/t1_order_line.h"

namespace pos {

class Cart;
struct CartTotals;
class SellView;

// How a cart line is offered in a list of order lines.
enum class OrderLineUse {
    // The photo layout's order panel: keyed by the line, with its notes and
    // the line menu; a serial-tracked line cannot grow by one (each piece
    // needs its own serial number); every change republishes the display.
    panel,
    // The cart sheet: no key, no notes, no menu; every line that is not
    // weighed steps both ways.
    sheet,
};

// One order line for a cart line; a weighed line shows its weight and no
// steps.
t1ui::T1OrderLine* makeOrderLine(SellView& view, const CartLine& line, OrderLineUse use, QWidget* parent);
// What that order line is made from (its texts are worded for `parent`, or
// the screen without one).
t1ui::T1OrderLineArgs orderLineArgs(SellView& view, const CartLine& line, OrderLineUse use, QWidget* parent);
// True when two lines show the same (their actions aside, which act on the
// line by its key).
bool sameOrderLineLook(const t1ui::T1OrderLineArgs& a, const t1ui::T1OrderLineArgs& b);

// The notes shown under a line in the order panel: the line's badges without
// the "weighed" one (its weight already says so).
QStringList panelNotes(const QWidget* context, const CartLine& line);

// The rounding the cart's totals show under the discount (signed, 2
// places), when the total differs from subtotal less discounts by halalas.
std::optional<QString> roundingShownOf(const Cart& cart, const CartTotals& totals);

// The totals block of the order panel for the cart.
t1ui::T1OrderTotals orderTotalsOf(const Cart& cart);

} // namespace pos
