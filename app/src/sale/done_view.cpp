/*
 * Shows the result of a finished sale: document number, change due, print and gift buttons,
 * receipt actions and the button for the next sale. On a wide enough screen a preview of the
 * receipt stands beside them. refresh() follows the controller's connection and printer state,
 * while placePreview() runs on show and depends on the width. Printing happens in static
 * coroutines that copy what they need from the view first, because the cashier may start a new
 * sale while the printer is still working.
 */
#include "sale/done_view.h"

#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "print/receipt_builders.h"
#include "retail/receipt_actions.h"
#include "ui/common/money.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/printing/print_service.h"
#include "ui/printing/printer_error_notice.h"
#include "ui/printing/receipt_view.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

// A view inside a dialog would otherwise measure the dialog. When its window has a parent, the
// width of the parent's window counts: a dialog 860 wide over a main window of 1280 gives 1280.
int paymentScreenWidth(const QWidget* widget)
{
    const QWidget* top = widget->window();
    if (top->parentWidget())
        return top->parentWidget()->window()->width();
    return top->width();
}

// Ownership of the page passes to the panel through its layout, and the panel to the scroll area,
// which belongs to the given parent. Deleting the returned widget therefore deletes the page too.
QScrollArea* receiptPreview(ReceiptView* page, const QString& key, QWidget* parent)
{
    auto* panel = new QWidget;
    panel->setAutoFillBackground(true);
    QPalette sunken = panel->palette();
    sunken.setColor(QPalette::Window, t1ui::t1c(parent).surfaceSunken);
    panel->setPalette(sunken);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 16, 16, 16);
    panelLayout->addWidget(page, 0, Qt::AlignHCenter | Qt::AlignTop);
    panelLayout->addStretch(1);
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(key);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(panel);
    // The two side margins take 32 of the 40, leaving 8 to spare: a page 300 wide asks for 340.
    // Horizontal scrolling is off, so a narrower area would cut the receipt.
    scroll->setMinimumWidth(page->sizeHint().width() + 40);
    return scroll;
}

// The parent must not be null, as the controller, texts and colours are looked up through it. The
// printer is kept by reference and has to outlive the view.
DoneView::DoneView(IssuedDoc issued, PrintService& printer, std::function<void()> onNewSale, QWidget* parent)
    : QWidget(parent)
    , m_controller(PosScope::of(parent))
    , m_issued(std::move(issued))
    , m_printer(printer)
    , m_onNewSale(std::move(onNewSale))
{
    setObjectName(QStringLiteral("sale-done"));
    setMaximumSize(820, 760);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(24, 24, 24, 24);
    m_row->setSpacing(24);

    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Named before it gets its glyph: a reader may take it up at once.
    auto* check = new QLabel(column);
    t1ui::T1A11y::set(check, QAccessible::Graphic, t1ui::t1Tr(parent, QStringLiteral("تم الدفع"), QStringLiteral("Paid")));
    check->setText(QString(QChar(0xE86C))); // check circle
    check->setFont(t1ui::iconFont(48));
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(t1ui::t1c(parent).okInk.name()));
    layout->addWidget(check, 0, Qt::AlignHCenter);
    auto* title = posText(t1ui::t1Tr(parent, QStringLiteral("تم البيع"), QStringLiteral("Sale complete")),
                          &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, column);
    title->setHeading(true);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    auto* number = posText(m_issued.doc.localNumber, &t1ui::T1Typography::mono, &t1ui::T1Palette::textSecondary, column);
    number->setObjectName(QStringLiteral("done-number"));
    number->setForceLeftToRight(true);
    // Against the reading start of the language: the right edge in Arabic.
    number->setAlignment(t1ui::t1IsAr(parent) ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
    layout->addWidget(number);

    // The row exists only when money is owed back. Nothing here changes the issued document later,
    // so it is decided once, at construction.
    if (m_issued.change > Dec::zero()) {
        auto* changeRow = new QWidget(column);
        auto* changeLayout = new QHBoxLayout(changeRow);
        changeLayout->setContentsMargins(16, 12, 16, 12);
        changeRow->setAutoFillBackground(true);
        QPalette soft = changeRow->palette();
        soft.setColor(QPalette::Window, t1ui::t1c(parent).okSoft);
        changeRow->setPalette(soft);
        changeLayout->addWidget(posText(t1ui::t1Tr(parent, QStringLiteral("الباقي للعميل"), QStringLiteral("Change due")),
                                        &t1ui::T1Typography::title, &t1ui::T1Palette::okInk, changeRow));
        changeLayout->addStretch(1);
        auto* amount = new Money(m_issued.change, t1ui::t1Type(parent).numberXl, false, changeRow);
        amount->setObjectName(QStringLiteral("change-due"));
        changeLayout->addWidget(amount);
        layout->addWidget(changeRow);
    }

    // Created in any case and shown or hidden by refresh(), since the connection can change while
    // the view is open.
    m_offline = new t1ui::T1InlineAlert(
        t1ui::T1ToneName::info,
        t1ui::t1Tr(parent, QStringLiteral("صدرت بدون إنترنت — تُرسل للخادم تلقائيًا عند رجوع الاتصال."),
                   QStringLiteral("Issued offline — it syncs automatically when the connection returns.")),
        QChar(0xE2C1).unicode(), column); // cloud off
    m_offline->setObjectName(QStringLiteral("done-offline"));
    layout->addWidget(m_offline);

    auto* buttons = new QWidget(column);
    auto* buttonLayout = new t1ui::T1WrapLayout(buttons, 8, Qt::AlignHCenter);
    // Both print buttons start without a handler; refresh() adds one when a printer is set up.
    m_print = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("اطبع الإيصال"), QStringLiteral("Print receipt")), {},
                                 t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg, buttons);
    m_print->setObjectName(QStringLiteral("done-print"));
    m_print->setIcon(0xE8AD); // print
    m_gift = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("إيصال هدية"), QStringLiteral("Gift receipt")), {},
                                t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg, buttons);
    m_gift->setObjectName(QStringLiteral("done-gift"));
    m_gift->setIcon(0xE8F6); // gift
    buttonLayout->addWidget(m_print);
    buttonLayout->addWidget(m_gift);
    layout->addWidget(buttons);

    layout->addWidget(new ReceiptActions(m_issued.doc, column));
    layout->addStretch(1);

    m_new = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("بيع جديد"), QStringLiteral("New sale")),
                               [this] {
                                   // An empty std::function would throw when called, so a view
                                   // made without this callback simply ignores the press.
                                   if (m_onNewSale)
                                       m_onNewSale();
                               },
                               t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, column);
    m_new->setObjectName(QStringLiteral("done-new"));
    m_new->setExpand(true);
    m_new->setAutofocus(true);
    layout->addWidget(m_new);

    m_row->addWidget(column, 1);
    // Later changes arrive through the signal. The direct call after it sets the first state,
    // before any signal has come.
    connect(&m_controller, &PosController::changed, this, &DoneView::refresh);
    refresh();
}

// The preview is placed here and not in the constructor, because the width is taken from the
// window the view ends up in, which is known only once it is shown.
void DoneView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placePreview();
}

void DoneView::refresh()
{
    m_offline->setVisible(!m_controller.online());
    // Without a configured printer, both buttons get an empty handler. The check is repeated on
    // each controller change, so a printer set up meanwhile enables them.
    const bool printer = m_controller.printer().kind != PrinterKind::none;
    m_print->setOnPressed(printer ? std::function<void()>([this] {
        spawn(reprint(QPointer<DoneView>(this)), QStringLiteral("done view reprint"));
    })
                                  : std::function<void()>());
    m_gift->setOnPressed(printer ? std::function<void()>([this] {
        spawn(giftReceipt(QPointer<DoneView>(this)), QStringLiteral("done view gift receipt"));
    })
                                 : std::function<void()>());
}

// May run on each show: it removes the preview on a narrow screen, keeps an existing one on a wide
// screen, and builds it only when there is none.
void DoneView::placePreview()
{
    const bool wide = paymentScreenWidth(this) >= kPreviewFromWidth;
    if (!wide) {
        // Deleting the widget also takes it out of the row layout. The pointer is cleared so that
        // a later show on a wide screen builds the preview again.
        delete m_preview;
        m_preview = nullptr;
        return;
    }
    if (m_preview)
        return;
    const ReceiptSource source = ControllerPrintHost(m_controller).receiptSource();
    ReceiptView* page = nullptr;
    try {
        // Reading the document may throw. m_preview is then still null, so the rest of the view
        // works as usual and the next show tries again.
        page = new ReceiptView(receiptFromDoc(source, m_issued.doc), parsePaperWidth(source.printer.paper), true);
    } catch (const std::exception&) {
        // A document the receipt layout cannot read is still sold; the
        // cashier simply sees no preview of it.
        return;
    }
    page->setObjectName(QStringLiteral("done-receipt"));
    m_preview = receiptPreview(page, QStringLiteral("done-preview"), this);
    // With stretch 0 against the column's 1, spare width goes to the column first.
    m_row->addWidget(m_preview, 0);
}

// The view must be alive on entry. The printer reference and a copy of the document are taken
// before the wait, so the print can finish after the view is gone.
QCoro::Task<void> DoneView::reprint(QPointer<DoneView> view)
{
    PrintService& printer = view->m_printer;
    const LocalDoc doc = view->m_issued.doc;
    PrintFlags flags;
    flags.copy = true;
    QString failure;
    try {
        // PrinterException is caught before std::exception because it carries its text in both
        // languages, while what() offers only one.
        co_await printer.printDoc(doc, flags);
    } catch (const PrinterException& e) {
        // Choosing the language needs the view. If it is gone, the English text is only a filler,
        // as the check below then shows nothing.
        failure = view ? t1ui::t1Tr(view, e.messageAr(), e.messageEn()) : e.messageEn();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (view && !failure.isEmpty())
        showPosInfo(view, failure);
}

// Works like reprint() but sets the gift flag instead of the copy flag. Only printer errors are
// handled here; any other exception leaves the coroutine.
QCoro::Task<void> DoneView::giftReceipt(QPointer<DoneView> view)
{
    PrintService& printer = view->m_printer;
    const LocalDoc doc = view->m_issued.doc;
    PrintFlags flags;
    flags.gift = true;
    std::optional<PrinterException> failure;
    try {
        co_await printer.printDoc(doc, flags);
    } catch (const PrinterException& e) {
        // The whole exception is copied, not just its text, because showPrinterError() takes the
        // exception itself and runs after the handler has ended.
        failure = e;
    }
    // A gift receipt that did not print is a printer problem the cashier
    // must see, like any other print.
    if (view && failure)
        showPrinterError(view, *failure);
}

} // namespace pos
