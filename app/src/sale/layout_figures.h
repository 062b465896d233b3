#pragma once

#include "core/dec.h"
#include "sell/cart_line.h"
#include "sell/cart_totals.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pos {

class PosController;

// The numbers and texts the sale screen's layouts show for the cart, worked
// out in one place so the three layouts agree.

// Pieces of each product in the cart: a weighed line counts 1, any other
// line its quantity; the sum rounded up to a whole number.
QHash<QString, int> quantitiesInCart(const QList<CartLine>& lines);

// A positive decimal rounded up to a whole number (0 for zero or less).
qint64 ceilWhole(const Dec& value);
// The cart's piece count rounded up.
qint64 itemCountOf(const CartTotals& totals);

// round2(quantity × unit price − the line's discounts), 2 decimals.
QString lineTotalText(const CartLine& line);
// A weight "1.250 kg" in the UI's digit shapes.
QString weightText(const QWidget* context, const Dec& kg);
// A quantity as shown in a column: a weighed line's weight, else the exact
// quantity, both in the UI's digit shapes.
QString quantityText(const QWidget* context, const CartLine& line);

// The Arabic name in an Arabic UI; else the English one when set and not
// empty, else the Arabic one.
QString displayName(const QWidget* context, const QString& ar, const std::optional<QString>& en);

// Takes a widget off the screen now and deletes it later: it may be the one
// whose handler is running.
void retire(QWidget* widget);

// Runs a cart change from a layout's control; a refusal of the cart (it is
// being issued, a quantity out of range) becomes the screen's error notice.
void changeCart(QWidget* context, PosController& controller, const std::function<void()>& change,
                bool notifyDisplay = true);

} // namespace pos
