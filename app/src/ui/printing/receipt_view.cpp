/*
 * Turns receipt data into a column of paper widgets, top to bottom. The constructor runs the
 * section builders once, and each appends to the page's column, so call order is print order.
 * Small helpers make the pieces they share: centred text, label and value rows, and numbers and
 * amounts capped to part of the width. Two flags steer what appears: a gift receipt drops line
 * amounts and the invoice QR code, while a document marked as a receipt gets a short totals block
 * and no tracking section or number barcode.
 */
#include "ui/printing/receipt_view.h"

#include "core/shown_text.h"
#include "print/receipt_text.h"
#include "ui/printing/code128_view.h"
#include "ui/printing/paper_amount.h"
#include "ui/printing/paper_dashed.h"
#include "ui/printing/paper_styles.h"
#include "ui/printing/paper_text.h"
#include "ui/printing/qr_matrix.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace pos {

namespace {

constexpr int kRulePadding = 8;

// Accepts only characters from space to tilde, and at least one of them, so an empty text or one
// with Arabic digits gets no barcode.
bool printableAscii(const QString& text)
{
    static const QRegularExpression kAscii(QStringLiteral("^[ -~]+$"));
    return kAscii.match(text).hasMatch();
}

// A line's name and quantity: the name, from outside, in its own isolate so
// that neither its direction nor its controls can turn the quantity around;
// a left-to-right name keeps "Latte ×2" in one left-to-right run.
QString lineTitle(const QString& name, const QString& quantity)
{
    const QString title = isolatedText(name) + QStringLiteral(" ×") + shownText(quantity);
    // A right-to-left name needs no outer isolate, since the page already runs that way.
    if (shownText(name).isRightToLeft())
        return title;
    // U+2066 opens a left-to-right isolate and U+2069 closes it, so the quantity stays to the
    // right of the name.
    return QChar(0x2066) + title + QChar(0x2069);
}

// The receipt logo, scaled by the smaller of 0.62 x width / image width and
// 0.3 x width / image height (it may grow), smooth.
class PaperLogo : public QWidget {
public:
    PaperLogo(const QImage& image, int layoutWidth, const QString& name)
        : m_image(image)
    {
        // At layout width 300 a 372 x 100 image gets min(186 / 372, 90 / 100) = 0.5 and is drawn
        // 186 x 50. The image must not be empty, as its sides are divisors.
        const qreal s = std::min(0.62 * layoutWidth / image.width(), 0.3 * layoutWidth / image.height());
        m_size = QSize(int(std::round(image.width() * s)), int(std::round(image.height() * s)));
        setFixedSize(m_size);
        setAccessibleName(name);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(), m_size), m_image);
    }

private:
    QImage m_image;
    QSize m_size;
};

// Lays widgets side by side at their own size; with centred set, equal stretches at both ends hold
// them in the middle.
QWidget* row(std::initializer_list<std::pair<QWidget*, Qt::Alignment>> items, int spacing, bool centred)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (centred)
        layout->addStretch(1);
    for (const auto& [widget, alignment] : items)
        layout->addWidget(widget, 0, alignment);
    if (centred)
        layout->addStretch(1);
    return box;
}

} // namespace

// The base class is built before m_metrics exists, so the metrics are looked up separately for it.
// The left and right margins of 14 are the 28 that the width limits below subtract.
ReceiptView::ReceiptView(const ReceiptData& data, PaperWidth paper, bool preview, QWidget* parent)
    : PaperPage(paperMetrics(paper).layoutWidth, QMargins(14, 18, 14, 22), preview, parent)
    , m_metrics(paperMetrics(paper))
{
    setObjectName(QStringLiteral("receipt-view"));
    addHeader(data);
    addDocumentRows(data);
    addLines(data);
    addCodes(data);
    addTotals(data);
    addFooter(data);
}

QWidget* ReceiptView::text(const QString& value, qreal size, int weight) const
{
    return new PaperText(value, paper::body(size, weight), Qt::AlignHCenter);
}

// Laid out left to right even on this right-to-left page, so digits and separators keep their
// order. The limit is 66% of the width inside the margins: at layout width 300, 272 x 0.66 is
// about 179.5, which leaves the rest for the label.
QWidget* ReceiptView::numberValue(const QString& value) const
{
    auto* w = new PaperText(value, paper::number(m_metrics.bodySize), Qt::AlignLeft, Qt::LeftToRight);
    w->setSingleLine((m_metrics.layoutWidth - 28) * 0.66);
    return w;
}

QWidget* ReceiptView::amount(const QString& value, qreal size, bool bold, bool negative) const
{
    auto* w = new PaperAmount(value, size, bold, negative);
    w->setMaxWidth((m_metrics.layoutWidth - 28) * 0.66);
    return w;
}

void ReceiptView::addCentred(QWidget* widget)
{
    // The alignment keeps the widget at its own size in the middle; without it the layout would
    // stretch it across the column.
    column()->addWidget(widget, 0, Qt::AlignHCenter);
}

// A given labelWidget replaces the label text, which is then ignored; the totals use this for
// their larger, bolder label.
void ReceiptView::addKv(const QString& label, QWidget* value, QWidget* labelWidget)
{
    QWidget* l = labelWidget ? labelWidget : new PaperText(label, paper::body(m_metrics.bodySize), Qt::AlignLeading);
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The label takes all the spare width and the value none, which pushes the value to the
    // trailing edge, the left one on this page.
    layout->addWidget(l, 1, Qt::AlignTop);
    layout->addWidget(value, 0, Qt::AlignTop | Qt::AlignTrailing);
    column()->addWidget(box);
}

void ReceiptView::addHeader(const ReceiptData& data)
{
    // An empty VAT number counts as none, so no label is printed without a number after it.
    const bool hasVat = data.vatNumber && !data.vatNumber->isEmpty();
    if (!data.logo) {
        column()->addWidget(new PaperText(shownText(data.sellerName), paper::shopName(m_metrics.shopNameSize), Qt::AlignHCenter));
    } else {
        addCentred(new PaperLogo(*data.logo, m_metrics.layoutWidth, data.sellerName));
        column()->addSpacing(4);
        // Under a logo the seller's name is repeated only when a VAT number follows; otherwise the
        // logo stands alone.
        if (hasVat && !data.sellerName.isEmpty())
            column()->addWidget(text(shownText(data.sellerName), m_metrics.bodySize, 600));
    }
    if (data.branchLine)
        column()->addWidget(text(*data.branchLine, m_metrics.bodySize));
    if (hasVat) {
        // The trailing space is the gap to the number, as the row itself has no spacing. Label and
        // number are separate widgets because they run in opposite directions.
        auto* label = new PaperText(QStringLiteral("الرقم الضريبي "), paper::body(m_metrics.bodySize));
        label->setSingleLine(0);
        auto* number = new PaperText(*data.vatNumber, paper::number(m_metrics.bodySize), Qt::AlignLeft, Qt::LeftToRight);
        number->setSingleLine(0);
        column()->addWidget(row({{label, Qt::AlignVCenter}, {number, Qt::AlignVCenter}}, 0, true));
    }
    column()->addWidget(new PaperDashed(kRulePadding));
}

void ReceiptView::addDocumentRows(const ReceiptData& data)
{
    if (data.copy)
        column()->addWidget(text(QStringLiteral("نسخة"), m_metrics.bodySize, 600));
    column()->addWidget(text(data.title, m_metrics.titleSize, 600));
    // The order matters: a receipt keeps its own label even if it names an original document, and
    // of the rest only those with an original are called notices.
    const QString numberLabel = data.isReceipt ? QStringLiteral("رقم الإيصال")
                                : data.original ? QStringLiteral("رقم الإشعار")
                                                : QStringLiteral("رقم الفاتورة");
    addKv(numberLabel, numberValue(data.number));
    addKv(QStringLiteral("التاريخ"), numberValue(receiptDateTime(data.issuedAt)));
    // For free text such as names and reasons: it passes through shownText and, unlike
    // numberValue, is not forced left to right.
    const auto textValue = [this](const QString& value) {
        auto* w = new PaperText(shownText(value), paper::body(m_metrics.bodySize));
        w->setSingleLine((m_metrics.layoutWidth - 28) * 0.66);
        return w;
    };
    if (data.cashier)
        addKv(QStringLiteral("الكاشير"), textValue(*data.cashier));
    if (data.order)
        addKv(QStringLiteral("الطلب"), textValue(*data.order));
    if (data.customer)
        addKv(QStringLiteral("العميل"), textValue(*data.customer));
    if (data.original)
        addKv(QStringLiteral("الفاتورة الأصلية"), numberValue(*data.original));
    if (data.reason)
        addKv(QStringLiteral("السبب"), textValue(*data.reason));
    column()->addWidget(new PaperDashed(kRulePadding));
}

void ReceiptView::addLines(const ReceiptData& data)
{
    for (const ReceiptLineData& line : data.lines) {
        // Name and sub-lines share one stack, so a long name wraps beside the amount and not under
        // it.
        auto* names = new QWidget;
        auto* stack = new QVBoxLayout(names);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        stack->addWidget(new PaperText(lineTitle(line.name, line.quantity), paper::body(m_metrics.bodySize)));
        for (const QString& sub : line.subLines)
            stack->addWidget(new PaperText(shownText(sub), paper::body(m_metrics.bodySize, 400, paper::kSubInk)));
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(names, 1, Qt::AlignTop);
        // A gift receipt must not reveal prices, so the amount is left out and the names take the
        // full width.
        if (!data.gift)
            layout->addWidget(new PaperAmount(line.amount, m_metrics.bodySize), 0, Qt::AlignTop);
        column()->addWidget(box);
    }
}

void ReceiptView::addCodes(const ReceiptData& data)
{
    for (const QString& code : data.codes) {
        column()->addSpacing(4);
        auto* w = new PaperText(code, paper::number(m_metrics.emphasisSize, 700), Qt::AlignHCenter, Qt::LeftToRight);
        column()->addWidget(w);
        // The code is printed as text in any case; the bars are added only for characters that
        // pass the check.
        if (printableAscii(code))
            addCentred(new Code128View(code, 34, m_metrics.layoutWidth - 40));
    }
}

void ReceiptView::addTotals(const ReceiptData& data)
{
    const auto emphasisLabel = [this](const QString& label) {
        return new PaperText(label, paper::body(m_metrics.emphasisSize, 600), Qt::AlignLeading);
    };
    // Shared by both totals layouts. Each pair holds the amount first and its label second, the
    // reverse of addKv's order.
    const auto tenders = [&] {
        for (const auto& [value, label] : data.tenders)
            addKv(label, amount(value, m_metrics.bodySize));
        if (data.change)
            addKv(QStringLiteral("الباقي"), amount(*data.change, m_metrics.bodySize));
    };
    // The short form: total, tenders and notes, with no subtotal, discount or VAT rows.
    if (data.isReceipt) {
        column()->addWidget(new PaperDashed(kRulePadding));
        addKv({}, amount(data.payable, m_metrics.emphasisSize, true), emphasisLabel(QStringLiteral("الإجمالي")));
        tenders();
        for (const QString& note : data.notes)
            column()->addWidget(new PaperText(note, paper::body(m_metrics.bodySize)));
        return;
    }
    // Returns before the rule is drawn, so a gift receipt shows neither amounts nor a stray dashed
    // line.
    if (data.gift)
        return;
    column()->addWidget(new PaperDashed(kRulePadding));
    addKv(QStringLiteral("المجموع"), amount(data.subtotal, m_metrics.bodySize));
    // The last argument marks the amount as negative, so the sign is left to PaperAmount.
    if (data.discountShown)
        addKv(QStringLiteral("خصم"), amount(*data.discountShown, m_metrics.bodySize, false, true));
    for (const ReceiptCharge& charge : data.charges)
        addKv(charge.label, amount(charge.amount, m_metrics.bodySize));
    // The page adds up as printed: a total that differs from the subtotal
    // less the discount by halalas says so on a line of its own.
    if (data.rounding) {
        // The sign is taken off the text and passed as the flag instead: "-0.03" becomes "0.03"
        // with negative set, while "0.02" goes through unchanged.
        const bool down = data.rounding->startsWith(u'-');
        addKv(QStringLiteral("فرق التقريب"),
              amount(down ? data.rounding->mid(1) : *data.rounding, m_metrics.bodySize, false, down));
    }
    // A document that refers to an original is a refund here, so its total is labelled as the
    // amount refunded, VAT included.
    const QString payableLabel = data.original ? QStringLiteral("الإجمالي المسترد شامل الضريبة") : QStringLiteral("الإجمالي شامل الضريبة");
    addKv({}, amount(data.payable, m_metrics.emphasisSize, true), emphasisLabel(payableLabel));
    // Printed after the total because that total already includes the VAT; this row is not added
    // to it.
    addKv(QStringLiteral("ضريبة القيمة المضافة ") + data.vatRate + QStringLiteral("%"), amount(data.vat, m_metrics.bodySize));
    tenders();
}

void ReceiptView::addFooter(const ReceiptData& data)
{
    const qreal body = m_metrics.bodySize;
    // The second argument is how much smaller than the body text the note is: with a body size of
    // 12, 1.5 gives 10.5. Notes run right to left unless told otherwise.
    const auto note = [&](const QString& value, qreal smaller, Qt::LayoutDirection dir = Qt::RightToLeft) {
        column()->addWidget(new PaperText(value, paper::body(body - smaller, 400, paper::kNoteInk), Qt::AlignHCenter, dir));
    };
    column()->addWidget(new PaperDashed(kRulePadding));
    column()->addSpacing(4);
    // The invoice code and its scan hint go together, so a gift receipt has neither.
    if (data.qr && !data.gift) {
        addCentred(new QrMatrix(*data.qr, m_metrics.qrSize, paper::kInk,
                                {QStringLiteral("رمز QR للفاتورة"), QStringLiteral("Invoice QR code")}));
        column()->addSpacing(6);
        note(QStringLiteral("امسح الرمز للتحقق من الفاتورة"), 1);
    }
    if (data.gift)
        note(QStringLiteral("إيصال هدية — للاستبدال أو الإرجاع خلال المدة المحددة"), 1);
    // This section does not depend on the gift flag, so a gift receipt with a tracking address
    // still carries its code.
    if (data.callTrackUrl && !data.isReceipt) {
        column()->addWidget(new PaperDashed(kRulePadding));
        column()->addWidget(text(QStringLiteral("امسح وتابع طلبك"), m_metrics.titleSize, 600));
        if (data.trackingNumber)
            column()->addWidget(text(QStringLiteral("طلب رقم ") + *data.trackingNumber, body, 600));
        column()->addSpacing(4);
        auto* qr = new QrMatrix(*data.callTrackUrl, m_metrics.qrSize, paper::kInk,
                                {QStringLiteral("رمز QR لمتابعة الطلب"), QStringLiteral("Order tracking QR code")});
        // Named so that it can be told apart from the invoice code, which may be on the same page.
        qr->setObjectName(QStringLiteral("receipt-call-qr"));
        addCentred(qr);
        column()->addSpacing(4);
        // The English note is passed as left to right, or its punctuation would be placed by the
        // page's direction.
        note(QStringLiteral("Scan to track your order — your phone rings when it is ready"), 1.5, Qt::LeftToRight);
        note(QStringLiteral("جوالك يرن لما يجهز طلبك"), 1);
        column()->addWidget(new PaperDashed(kRulePadding));
    }
    if (data.offlineNote)
        note(*data.offlineNote, 1.5);
    column()->addSpacing(4);
    column()->addWidget(text(data.footer, body));
    // The document number doubles as a barcode, kept 60 narrower than the page, but only when the
    // number passes the same character check as the codes above.
    if (!data.isReceipt && printableAscii(data.number)) {
        column()->addSpacing(6);
        addCentred(new Code128View(data.number, 30, m_metrics.layoutWidth - 60));
    }
}

} // namespace pos
