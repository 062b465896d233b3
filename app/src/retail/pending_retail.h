#pragma once

#include "store/local_doc.h"

#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

namespace pos {

// Till actions whose dialogs are not in this version yet. Each keeps the
// signature its dialog will have and, until then, tells the cashier the
// action is not available (a notice on the calling screen).

// A product made at the counter (optionally for an unknown barcode).
QCoro::Task<void> quickProductDialog(QWidget* context, std::optional<QString> barcode = std::nullopt);
// The salesperson of the sale.
QCoro::Task<void> salespersonSheet(QWidget* context);
// Loads or saves a quote.
QCoro::Task<void> quoteDialog(QWidget* context);
// Switches the cart between a simplified and a standard (B2B) invoice.
QCoro::Task<void> toggleStandardInvoice(QWidget* context);

// Sending a stored document's receipt and showing its QR code: an empty
// row until its actions are available.
QWidget* receiptActions(QWidget* parent, const LocalDoc& doc);

} // namespace pos
