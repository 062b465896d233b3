#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

class PrintService;

// Picks the cart's customer, or adds one on the back office and picks it.
QCoro::Task<void> customerSheet(QWidget* context);
// The carts held on this device: recall or delete.
QCoro::Task<void> heldSheet(QWidget* context);
// The newest documents of this device with their sync and e-invoice state;
// a row opens the receipt preview for a reprint.
QCoro::Task<void> receiptsSheet(QWidget* context, PrintService& printer);

} // namespace pos
