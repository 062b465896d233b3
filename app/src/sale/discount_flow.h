#pragma once

#include "sell/cart_line.h"

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// A manual discount on one cart line, or on the whole order when `line` is
// none, within the device's limit (a supervisor approves above it). True
// when a discount was set or removed.
QCoro::Task<bool> discountFlow(QWidget* context, std::optional<CartLine> line = std::nullopt);

} // namespace pos
