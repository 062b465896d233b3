/*
 * Shows a stored document in a dialog and prints it on request. The preview page is rebuilt from
 * the host's current receipt source whenever the gift choice flips, and the same document and
 * choice go to the print service. Printing is a coroutine that may outlive the dialog, so it
 * touches the dialog afterwards only through a guarded pointer. The busy flag keeps a second job
 * from starting and drives the button's loading state.
 */
#include "ui/printing/receipt_preview_dialog.h"

#include "core/spawn.h"
#include "print/receipt_builders.h"
#include "t1_ui/t1_context.h"
#include "ui/common/dialog_wait.h"
#include "ui/printing/print_service.h"
#include "ui/printing/printer_error_notice.h"
#include "ui/printing/receipt_view.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>


namespace pos {

ReceiptPreviewDialog::ReceiptPreviewDialog(PrintHost& host, PrintService& printer, LocalDoc doc, bool gift, QWidget* parent)
    : t1ui::T1Dialog(QString(), parent)
    , m_host(host)
    , m_printer(printer)
    , m_doc(std::move(doc))
    , m_gift(gift)
    , m_panel(new QScrollArea)
    , m_printButton(new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::primary))
{
    setObjectName(QStringLiteral("receipt-preview-dialog"));
    if (parent) {
        // A window of its own: it takes the screen's language and direction.
        setLayoutDirection(parent->layoutDirection());
        setLocale(parent->locale());
    }
    setTitle(t1ui::t1Tr(this, QStringLiteral("معاينة الإيصال · "), QStringLiteral("Receipt preview · ")) + m_doc.localNumber);
    setIcon(0xEF6E); // receipt
    setDialogSize(t1ui::T1DialogSize::md);
    setShowClose(true);
    m_panel->setWidgetResizable(true);
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setMinimumHeight(360);
    setBody(m_panel);

    QList<QWidget*> actions;
    // For other kinds m_giftButton stays null, which updateButtons checks for.
    if (m_doc.kind == QLatin1String("sale")) {
        // Both buttons start without a label; updateButtons fills them in, here and at the end of
        // the constructor.
        m_giftButton = new t1ui::T1Button(QString(), [this] {
            m_gift = !m_gift;
            rebuildPage();
            updateButtons();
        }, t1ui::T1ButtonVariant::outline);
        m_giftButton->setObjectName(QStringLiteral("preview-gift"));
        m_giftButton->setIcon(0xE8F6);
        actions.append(m_giftButton);
    }
    m_printButton->setObjectName(QStringLiteral("preview-print"));
    m_printButton->setIcon(0xE8AD);
    m_printButton->setOnPressed([this] {
        // A press during a running job is ignored here, whatever the button looks like.
        if (!m_busy)
            spawn(print(), QStringLiteral("receipt preview print"));
    });
    actions.append(m_printButton);
    setActions(actions);

    rebuildPage();
    updateButtons();
}

void ReceiptPreviewDialog::rebuildPage()
{
    const ReceiptSource source = m_host.receiptSource();
    auto* page = new ReceiptView(receiptFromDoc(source, m_doc, true, m_gift), parsePaperWidth(source.printer.paper), true);
    page->setObjectName(QStringLiteral("receipt-preview"));
    // The page sits centred on a sunken panel with 16 px around it.
    auto* panel = new QWidget;
    panel->setAutoFillBackground(true);
    QPalette sunken = panel->palette();
    sunken.setColor(QPalette::Window, t1ui::t1c(this).surfaceSunken);
    panel->setPalette(sunken);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(page, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch(1);
    // takeWidget hands ownership back, so the old page must be deleted here. On the first call it
    // returns null and the delete does nothing.
    delete m_panel->takeWidget();
    m_panel->setWidget(panel);
}

void ReceiptPreviewDialog::updateButtons()
{
    // The label names the receipt that a press switches to, not the one on show.
    if (m_giftButton) {
        m_giftButton->setLabel(m_gift ? t1ui::t1Tr(this, QStringLiteral("إيصال عادي"), QStringLiteral("Normal receipt"))
                                      : t1ui::t1Tr(this, QStringLiteral("إيصال هدية"), QStringLiteral("Gift receipt")));
    }
    m_printButton->setLabel(t1ui::t1Tr(this, QStringLiteral("اطبع"), QStringLiteral("Print")));
    m_printButton->setLoading(m_busy);
    // Without a configured printer the preview can still be read, but not printed.
    m_printButton->setEnabled(m_host.receiptSource().printer.kind != PrinterKind::none);
}

QCoro::Task<void> ReceiptPreviewDialog::print()
{
    // The dialog deletes itself on close, which can happen while the job is awaited.
    QPointer<ReceiptPreviewDialog> self(this);
    m_busy = true;
    updateButtons();
    std::optional<PrinterException> failure;
    std::exception_ptr unexpected;
    try {
        // printDoc takes the document by value, so the job does not need the dialog's copy to stay
        // alive.
        co_await m_printer.printDoc(m_doc, PrintFlags{true, m_gift, false});
    } catch (const PrinterException& e) {
        failure = e;
    } catch (...) {
        // Held back until the busy state is cleared; rethrowing here would leave the Print button
        // loading and its presses ignored.
        unexpected = std::current_exception();
    }
    if (self) {
        if (failure)
            showPrinterError(this, *failure);
        m_busy = false;
        updateButtons();
    }
    // Anything else is a fault for the error reporter (through spawn).
    if (unexpected)
        std::rethrow_exception(unexpected);
}

QCoro::Task<void> showReceiptPreview(QWidget* context, PrintHost& host, PrintService& printer, LocalDoc doc, bool gift)
{
    // Guarded because WA_DeleteOnClose destroys the dialog when it closes.
    QPointer<ReceiptPreviewDialog> dialog = new ReceiptPreviewDialog(host, printer, std::move(doc), gift, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Not qCoro on finished: closing deletes the dialog before its queued
    // signal reaches the waiter, which would then never resume.
    co_await openAndWait(dialog);
}

} // namespace pos
