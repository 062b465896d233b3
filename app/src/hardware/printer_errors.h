#pragma once

#include "hardware/printer_transport.h"

#include <QString>

#include <exception>
#include <utility>

namespace pos {

// The cashier's texts (Arabic, English) for an error code of a native
// printing side ("win_not_found", "com_write", ...); any other code gives
// "Printing failed (<code>).".
std::pair<QString, QString> platformPrinterMessage(const QString& code);

// The printing errors of the transport itself.
PrinterException noPrinterError();       // kind none or browser
PrinterException noWindowsPrinterError(); // windows without a printer name
PrinterException noSerialPortError();     // serial without a port
PrinterException noIminPrinterError();    // imin, no device found
PrinterException unavailablePrinterError(const QString& cause);
PrinterException unreachablePrinterError(const QString& cause);

// Any error of a delivery as the cashier sees it: a PrinterException
// unchanged, a channel error code by its text, a missing handler as "not
// available", anything else as "could not reach the printer". The underlying
// error's text becomes the cause.
PrinterException toPrinterException(std::exception_ptr error);

} // namespace pos
