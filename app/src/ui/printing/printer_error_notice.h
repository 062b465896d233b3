#pragma once

#include "hardware/printer_transport.h"

class QWidget;

namespace pos {

// Shows a printing error to the cashier as a floating notice (key
// "printer-error") at the bottom of the context's window, in the UI
// language, for 4 seconds. Nothing is shown without a context.
void showPrinterError(QWidget* context, const PrinterException& error);

} // namespace pos
