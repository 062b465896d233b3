#pragma once

#include "core/dec.h"
#include "sell/product.h"

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

class ScaleDriver;

// Weighs the product on the scale ("scale-dialog"): shows the live weight,
// closes with the first stable one, or with a weight typed on its keypad
// ("scale-typed"). A scale failure stays on screen with "Read again".
// Nothing when cancelled or when the context went away.
QCoro::Task<std::optional<Dec>> scaleDialog(QWidget* context, Product product, std::shared_ptr<ScaleDriver> driver);

} // namespace pos
