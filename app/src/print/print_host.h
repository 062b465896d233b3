#pragma once

#include "print/receipt_source.h"
#include "store/local_doc.h"

#include <QByteArray>
#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>

namespace pos {

// How a document's receipt is printed: a reprint copy, the gift receipt, and
// whether the drawer pulse is wanted (added only when the printer settings
// allow it; reprints never ask).
struct PrintFlags {
    bool copy = false;
    bool gift = false;
    bool openDrawer = false;
};

// The receipt-print hook the till controller holds and awaits after issuing
// a document; the print service supplies it (PrintService::receiptHook). It
// fails only with PrinterException.
using PrintReceiptHook = std::function<QCoro::Task<void>(LocalDoc, PrintFlags)>;

// What the print service needs of the till. The till controller implements
// it (or an adapter over it does): the receipt source of this moment (printer
// settings, settings map, paired device, receipt logo, signed-in cashier),
// its clock, and sendToPrinter, which delivers a finished job with the
// printer transport of the current settings, keeps the printer health and
// lets a PrinterException through unchanged.
class PrintHost {
public:
    virtual ~PrintHost() = default;

    virtual ReceiptSource receiptSource() const = 0;
    // The till's clock now (any zone; the pages print it in Riyadh time).
    virtual QDateTime now() const = 0;
    virtual QCoro::Task<void> sendToPrinter(QByteArray job) = 0;
};

} // namespace pos
