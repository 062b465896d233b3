#pragma once

#include "core/dec.h"
#include "core/pos_error.h"
#include "sell/batch.h"
#include "sell/cart_line.h"
#include "sell/product.h"
#include "sell/scan_hit.h"
#include "sell/variant.h"

#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace t1ui {
class T1Button;
}

namespace pos {

class PosController;

// Turns a picked product (a tap, a search result or a scan) into a cart
// line: asks for the variant, the weight and the serial numbers and picks
// the batch, then adds the line and tells the controller. The line added or
// grown; nothing when a step was cancelled or refused or the screen closed.
QCoro::Task<std::optional<CartLine>> addToCart(QWidget* context, Product product,
                                               std::optional<ScanHit> hit = std::nullopt);

// The variant of a product ("variant-dialog"); nothing when cancelled.
QCoro::Task<std::optional<Variant>> pickVariant(QWidget* context, Product product);

// The weight in kilograms, from the scale or typed; nothing when cancelled.
QCoro::Task<std::optional<Dec>> askWeight(QWidget* context, Product product);

// Exactly `count` serial or IMEI numbers in entry order ("serial-dialog");
// nothing when cancelled.
QCoro::Task<std::optional<QStringList>> enterSerials(QWidget* context, Product product, int count,
                                                     QStringList initial = {});

// The serial rules for a line being entered (the count is not required);
// nothing when they pass or the product left the catalog.
std::optional<PosError> checkSerialEntry(const CartLine& line, PosController& controller);

// The Cancel button every retail dialog shares: closes the dialog holding
// it without an answer.
t1ui::T1Button* cancelButton(QWidget* dialog);

} // namespace pos
