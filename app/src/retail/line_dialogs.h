#pragma once

#include "sell/batch.h"
#include "sell/cart_line.h"
#include "sell/product.h"

#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// Corrections of a line already in the cart. Each works on the line as it
// was when it opened and, when it closes, replaces the cart's line of the
// same key only if it is still there.

// Asks the missing serial numbers of a serial-tracked line.
QCoro::Task<void> completeSerials(QWidget* context, CartLine line);
// The sale unit of the line ("unit-dialog").
QCoro::Task<void> changeUnit(QWidget* context, CartLine line);
// The batch of the line ("batch-dialog").
QCoro::Task<void> changeBatch(QWidget* context, CartLine line);
// A batch of the product, earliest expiry first; nothing when cancelled.
QCoro::Task<std::optional<Batch>> pickBatch(QWidget* context, Product product,
                                            std::optional<QString> currentBatchId);
// The product's stock in the other branches ("stock-dialog").
QCoro::Task<void> stockElsewhereDialog(QWidget* context, Product product);
// The short badges shown under a cart line, in display order.
QStringList lineNotes(const QWidget* context, const CartLine& line);

} // namespace pos
