#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// Sells something the catalog does not hold ("quick-dialog"): a free-text
// line with a VAT-inclusive price, or, for a cashier allowed to manage
// products while the till is online, a catalog product made in the back
// office on the spot (on from the start when opened for a scanned barcode
// the catalog does not know). "Add" runs once per press: while it runs a
// second press does nothing. Completes when the dialog closes.
QCoro::Task<void> quickProductDialog(QWidget* context, std::optional<QString> barcode = std::nullopt);

} // namespace pos
