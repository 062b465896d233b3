#pragma once

#include "print/pre_bill.h"
#include "print/receipt_data.h"
#include "store/local_doc.h"
#include "print/print_host.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace pos {

// The one place the app prints on paper: receipts of stored documents, X and
// Z reports, the restaurant pre-bill and the printer test page. Each page is
// laid out, rendered at the paper's dots, reduced to 1 bit and handed to the
// host's sendToPrinter as one ESC/POS job. Everything is read from the host
// at the time of the job. Failures are PrinterException.
class PrintService {
public:
    explicit PrintService(PrintHost& host);

    // The web address the test page prints as its QR code (a build setting).
    static QString testPageUrl();

    // The drawer pulse is added only when openDrawer is asked and the printer
    // settings allow it; reprints do not ask.
    QCoro::Task<void> printDoc(LocalDoc doc, PrintFlags flags = {});
    QCoro::Task<void> printZ(ZReportData report);
    QCoro::Task<void> printPreBill(PreBillOrder order, std::optional<QString> tableLabel = std::nullopt);
    QCoro::Task<void> testPrint();

    // printDoc for the till controller's print hook. Whatever goes wrong while
    // laying out or sending reaches the controller as a PrinterException (an
    // unexpected error keeps its text as the cause), so an issued document
    // always comes back with its print error instead of failing the sale.
    PrintReceiptHook receiptHook();

private:
    QCoro::Task<void> print(QWidget& page, int layoutWidth, bool openDrawer);
    QCoro::Task<void> printForHook(LocalDoc doc, PrintFlags flags);
    void requirePrinter() const;

    PrintHost& m_host;
};

} // namespace pos
