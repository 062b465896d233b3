#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// Switches the sale between a simplified and a standard (business) tax
// invoice. Back to simplified always; to standard only for a business
// customer with a VAT number or CR while online, else the reason is shown
// and nothing changes.
void toggleStandardInvoice(QWidget* context);

// Turns a back-office quote into the current sale ("quote-dialog"): a cart
// with lines is held first ("Before the quote") and stays held whatever the
// look-up gives. True exactly when the quote was loaded.
QCoro::Task<bool> quoteDialog(QWidget* context);

} // namespace pos
