/*
 * Builds what the cashier sees once a gift card or wallet top-up is recorded: a scrolling column
 * of details with the Done button below it and, on a wide screen, the receipt beside it. The
 * constructor makes all of it except the preview, which is placed when the view is shown. Later
 * controller changes reach only the print button, through refresh. Preview and print both take
 * their document from printedDoc, while the amount and balance on screen are read from the
 * recorded document.
 */
#include "sale/prepaid_done.h"

#include "core/json_read.h"
#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "print/receipt_builders.h"
#include "sale/done_view.h"
#include "ui/common/money.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/printing/print_service.h"
#include "ui/printing/printer_error_notice.h"
#include "ui/printing/receipt_view.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/t1_context.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

// The controller, language, fonts and colours are looked up through the parent, so it cannot be
// null. The result is moved into m_result before the body runs, which is why the body reads only
// the member.
PrepaidDone::PrepaidDone(PrepaidResult result, bool giftCards, QString title, PrintService& printer,
                         std::function<void()> onDone, QWidget* parent)
    : QWidget(parent)
    , m_controller(PosScope::of(parent))
    , m_result(std::move(result))
    , m_giftCards(giftCards)
    , m_printer(printer)
    , m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("prepaid-done"));
    setMaximumSize(820, 760);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(24, 24, 24, 24);
    m_row->setSpacing(24);

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Named before it gets its glyph: a reader may take it up at once.
    auto* check = new QLabel(content);
    t1ui::T1A11y::set(check, QAccessible::Graphic, t1ui::t1Tr(parent, QStringLiteral("تمت العملية"), QStringLiteral("Completed")));
    check->setText(QString(QChar(0xE86C))); // check circle
    check->setFont(t1ui::iconFont(48));
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(t1ui::t1c(parent).okInk.name()));
    layout->addWidget(check, 0, Qt::AlignHCenter);

    auto* heading = posText(title, &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, content);
    heading->setHeading(true);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);

    const bool ar = t1ui::t1IsAr(parent);
    auto* number = posText(m_result.doc.localNumber, &t1ui::T1Typography::mono, &t1ui::T1Palette::textSecondary, content);
    number->setObjectName(QStringLiteral("prepaid-number"));
    number->setForceLeftToRight(true);
    // The side is picked by hand because the text is forced left to right. AlignAbsolute stops Qt
    // from swapping left and right in a mirrored layout, so Arabic gets the right edge and other
    // languages the left.
    number->setAlignment(ar ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
    layout->addWidget(number);

    const Json& json = m_result.doc.json;
    QString payable = rows::textAt(json, "payable");
    // A record without a payable still shows a figure, zero, instead of passing an empty text to
    // Money.
    if (payable.isEmpty())
        payable = QStringLiteral("0");
    auto* amount = new Money(payable, t1ui::t1Type(parent).numberXl, false, content);
    amount->setObjectName(QStringLiteral("prepaid-amount"));
    layout->addWidget(amount, 0, Qt::AlignHCenter);

    const std::optional<Dec> balance = rows::dec(rows::field(json, "balance"), true);
    // Only a wallet top-up shows a balance, and only when the record holds one that can be read;
    // 12.5 appears as 12.50.
    if (!m_giftCards && balance) {
        const QString figure = balance->toFixed(2);
        auto* line = posText(t1ui::t1TrFill(parent, QStringLiteral("الرصيد الآن {0}"), QStringLiteral("Balance now {0}"), {figure}),
                             &t1ui::T1Typography::title, &t1ui::T1Palette::okInk, content);
        line->setObjectName(QStringLiteral("prepaid-balance"));
        line->setAlignment(Qt::AlignHCenter);
        layout->addWidget(line);
    }

    for (const QString& code : std::as_const(m_result.codes)) {
        auto* label = new QLabel(code, content);
        label->setObjectName(QStringLiteral("prepaid-code-") + code);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Keeps the parts of a code in their written order when the rest of the screen runs right
        // to left.
        label->setLayoutDirection(Qt::LeftToRight);
        label->setAlignment(Qt::AlignCenter);
        // Figures of one width, so a code read aloud or typed is easy to follow.
        label->setFont(t1ui::T1Typography::numeric(t1ui::t1Type(parent).titleLg).font());
        label->setAccessibleName(code);
        layout->addWidget(label);
    }
    // A wallet top-up has no codes either, so the empty list alone would not tell the two cases
    // apart.
    if (m_giftCards && m_result.codes.isEmpty()) {
        auto* once = new t1ui::T1InlineAlert(
            t1ui::T1ToneName::warn,
            t1ui::t1Tr(parent,
                       QStringLiteral("البطاقة سُجّلت من قبل ورمزها يظهر مرة وحدة فقط. إذا ما انطبع، أوقف البطاقة من لوحة "
                                      "التحكم وأصدر بديلة."),
                       QStringLiteral("This card was already recorded and its code is shown only once. If it did not "
                                      "print, block the card in the dashboard and issue a replacement.")),
            QChar(0xE002).unicode(), content); // warning
        once->setObjectName(QStringLiteral("prepaid-codes-once"));
        layout->addWidget(once);
    }

    m_print = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("اطبع الإيصال"), QStringLiteral("Print receipt")), {},
                                 t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, content);
    m_print->setObjectName(QStringLiteral("prepaid-print"));
    m_print->setIcon(0xE8AD); // print
    layout->addWidget(m_print, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // Many codes can outgrow the height, so the details scroll while Done stays outside the scroll
    // area and within reach.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // Must follow setWidget, which turns the background fill of its widget on again.
    content->setAutoFillBackground(false);

    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    column->addWidget(scroll, 1);
    m_close = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("تم"), QStringLiteral("Done")),
                                 [this] {
                                     if (m_onDone)
                                         m_onDone();
                                 },
                                 t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, this);
    m_close->setObjectName(QStringLiteral("prepaid-close"));
    m_close->setExpand(true);
    m_close->setAutofocus(true);
    column->addWidget(m_close);
    m_row->addLayout(column, 1);

    connect(&m_controller, &PosController::changed, this, &PrepaidDone::refresh);
    // The signal only tells of later changes, so the first state of the print button is set here.
    refresh();
}

// Works on a copy: the record keeps its own JSON, which the screen was built from, and only the
// copy carries the printed one.
LocalDoc PrepaidDone::printedDoc() const
{
    LocalDoc doc = m_result.doc;
    doc.json = m_result.printed;
    return doc;
}

void PrepaidDone::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placePreview();
}

// Without a printer the button gets an empty handler, so a press starts nothing. The handler
// passes a QPointer because the print may outlast the view.
void PrepaidDone::refresh()
{
    const bool printer = m_controller.printer().kind != PrinterKind::none;
    m_print->setOnPressed(printer ? std::function<void()>([this] {
        spawn(print(QPointer<PrepaidDone>(this)), QStringLiteral("prepaid receipt print"));
    })
                                  : std::function<void()>());
}

// Runs on each show event, so the width is judged anew each time. The preview is added, kept or
// removed to match.
void PrepaidDone::placePreview()
{
    const bool wide = paymentScreenWidth(this) >= kPreviewFromWidth;
    if (!wide) {
        // Deleting the widget also takes it out of the row. The pointer is cleared so that a
        // later, wider show builds a new preview.
        delete m_preview;
        m_preview = nullptr;
        return;
    }
    if (m_preview)
        return;
    const ReceiptSource source = ControllerPrintHost(m_controller).receiptSource();
    ReceiptView* page = nullptr;
    try {
        // If this throws, m_preview stays null and the next show tries again.
        page = new ReceiptView(receiptFromDoc(source, printedDoc()), parsePaperWidth(source.printer.paper), true);
    } catch (const std::exception&) {
        // A receipt the layout cannot read is still recorded; the cashier
        // simply sees no preview of it.
        return;
    }
    page->setObjectName(QStringLiteral("prepaid-receipt"));
    m_preview = receiptPreview(page, QStringLiteral("prepaid-preview"), this);
    m_row->addWidget(m_preview, 0);
}

// Static and given a QPointer, since the view may be closed while the printer works. Whatever the
// job needs is taken from the view before the first wait: a copy of the document and a reference
// to the service, which must outlive the job.
QCoro::Task<void> PrepaidDone::print(QPointer<PrepaidDone> view)
{
    PrintService& printer = view->m_printer;
    const LocalDoc doc = view->printedDoc();
    std::optional<PrinterException> failure;
    try {
        co_await printer.printDoc(doc);
    } catch (const PrinterException& e) {
        failure = e;
    }
    // The error is shown over the view, so it is dropped when the view has gone in the meantime.
    if (view && failure)
        showPrinterError(view, *failure);
}

} // namespace pos
