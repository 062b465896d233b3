/*
 * Turns receipts, pre-bills, Z reports and a test page into printer jobs. printDoc, printPreBill,
 * printZ and testPrint each build a page widget and hand it to print, which renders it at the
 * printer's dot width and awaits the host's sendToPrinter. They are coroutines that take their
 * data by value, so the data lasts while they are suspended, but the service and its host must
 * outlive the running task. Failures travel as exceptions through the awaited task, and the
 * receipt hook lets them out only as PrinterException.
 */
#include "ui/printing/print_service.h"

#include "core/riyadh_time.h"
#include "hardware/job_for.h"
#include "hardware/printer_errors.h"
#include "print/esc_pos.h"
#include "print/image_rgba.h"
#include "print/paper_width.h"
#include "print/receipt_builders.h"
#include "ui/printing/receipt_view.h"
#include "ui/printing/render_widget_image.h"
#include "ui/printing/z_report_view.h"

#include <memory>

#ifndef T1_TEST_PAGE_URL
// A build can define this itself; it has to be a quoted string, because testPageUrl passes it to
// QStringLiteral.
#define T1_TEST_PAGE_URL "https://tavlo.one/pos/printer-test"
#endif

namespace pos {

namespace {

PrinterException browserBlockedError()
{
    return PrinterException(QStringLiteral("المتصفح منع نافذة الطباعة. اسمح بالنوافذ المنبثقة لهذا الموقع."),
                            QStringLiteral("The browser blocked the print window. Allow pop-ups for this site."));
}

// There is no browser here to open a print window in.
bool printInBrowser(const QByteArray& /*png*/, const QString& /*paper*/)
{
    return false;
}

// The message says that the sale is saved, so it fits only failures that come after saving. The
// cause is passed along separately from the two texts.
PrinterException receiptFailed(const QString& cause)
{
    return PrinterException(QStringLiteral("تعذّرت طباعة الإيصال. العملية محفوظة وتقدر تعيد طباعتها من الإيصالات."),
                            QStringLiteral("The receipt could not be printed. The sale is saved; reprint it from Receipts."), cause);
}

} // namespace

PrintService::PrintService(PrintHost& host)
    : m_host(host)
{
}

QString PrintService::testPageUrl()
{
    return QStringLiteral(T1_TEST_PAGE_URL);
}

// Called first by the methods that use it, so a missing printer is reported before a page is built
// and rendered.
void PrintService::requirePrinter() const
{
    if (m_host.receiptSource().printer.kind == PrinterKind::none)
        throw noPrinterError();
}

// The page is held by reference across the await, so the caller must keep it alive until this task
// has finished.
QCoro::Task<void> PrintService::print(QWidget& page, int layoutWidth, bool openDrawer)
{
    const PrinterConfig printer = m_host.receiptSource().printer;
    const int dots = paperMetrics(parsePaperWidth(printer.paper)).dots;
    if (printer.kind == PrinterKind::browser) {
        // The cast keeps the fraction: 576 dots over a layout width of 380 give about 1.52, where
        // whole-number division would give 1.
        const QImage image = renderWidgetImage(page, layoutWidth, qreal(dots) / layoutWidth);
        if (!printInBrowser(imagePng(image), printer.paper))
            throw browserBlockedError();
        co_return;
    }
    // In bands: a long receipt (hundreds of lines) prints whole, its totals,
    // QR and number included.
    const MonoBitmap bitmap = renderWidgetMono(page, layoutWidth, dots);
    const QByteArray job = jobFor(bitmap, printer, openDrawer);
    co_await m_host.sendToPrinter(job);
}

QCoro::Task<void> PrintService::printDoc(LocalDoc doc, PrintFlags flags)
{
    requirePrinter();
    const ReceiptSource source = m_host.receiptSource();
    const PaperWidth paper = parsePaperWidth(source.printer.paper);
    const ReceiptData data = receiptFromDoc(source, doc, flags.copy, flags.gift);
    // Owned by this coroutine's frame, so the page lives until the awaited print is done.
    auto page = std::make_unique<ReceiptView>(data, paper, false);
    co_await print(*page, paperMetrics(paper).layoutWidth, flags.openDrawer);
}

QCoro::Task<void> PrintService::printZ(ZReportData report)
{
    requirePrinter();
    auto page = std::make_unique<ZReportView>(report, false);
    // The Z report has one layout width of its own whatever the paper; print still fits it to the
    // printer's dots.
    co_await print(*page, ZReportView::kLayoutWidth, false);
}

QCoro::Task<void> PrintService::printPreBill(PreBillOrder order, std::optional<QString> tableLabel)
{
    requirePrinter();
    const ReceiptSource source = m_host.receiptSource();
    const PaperWidth paper = parsePaperWidth(source.printer.paper);
    // The time comes from the host's clock and is turned into Riyadh wall time before it goes on
    // the bill.
    const ReceiptData data = preBillReceipt(source, order, tableLabel, riyadhWall(m_host.now()));
    auto page = std::make_unique<ReceiptView>(data, paper, false);
    co_await print(*page, paperMetrics(paper).layoutWidth, false);
}

QCoro::Task<void> PrintService::testPrint()
{
    // No check for a missing printer here: the transport refuses kind none
    // with the same message.
    const ReceiptSource source = m_host.receiptSource();
    const PaperWidth paper = parsePaperWidth(source.printer.paper);
    const ReceiptData data = testPageReceipt(source, riyadhWall(m_host.now()), testPageUrl());
    auto page = std::make_unique<ReceiptView>(data, paper, false);
    co_await print(*page, paperMetrics(paper).layoutWidth, false);
}

PrintReceiptHook PrintService::receiptHook()
{
    // The hook returns the member coroutine's task rather than being a
    // coroutine itself, so the task never refers to the hook object, which
    // the controller may copy or replace while a print runs.
    return [this](LocalDoc doc, PrintFlags flags) { return printForHook(std::move(doc), flags); };
}

// Lets a PrinterException through with its own message and wraps other failures with
// receiptFailed, so the hook's caller has one type to handle.
QCoro::Task<void> PrintService::printForHook(LocalDoc doc, PrintFlags flags)
{
    std::optional<PrinterException> failure;
    try {
        co_await printDoc(std::move(doc), flags);
    } catch (const PrinterException& e) {
        failure = e;
    } catch (const std::exception& e) {
        failure = receiptFailed(QString::fromUtf8(e.what()));
    } catch (...) {
        failure = receiptFailed(QStringLiteral("unknown error"));
    }
    // Thrown after the try block, so the handlers above cannot catch it again.
    if (failure)
        throw *failure;
}

} // namespace pos
