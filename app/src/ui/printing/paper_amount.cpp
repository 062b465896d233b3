/*
 * Draws a riyal sign and an amount as one widget of fixed size. The constructor settles the text,
 * naturalWidth and lineHeight measure it at full size, and scale gives the factor that sizeHint
 * and paintEvent both apply. naturalWidth and paintEvent repeat the same font and the same 0.82
 * and 0.28 proportions, so they must change together or the text no longer fits its widget.
 */
#include "ui/printing/paper_amount.h"

#include "t1_ui/foundation/t1_accessible.h"

#include "print/receipt_text.h"
#include "t1_ui/foundation/t1_sar_symbol.h"
#include "ui/printing/paper_styles.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace pos {

PaperAmount::PaperAmount(const QString& amount, qreal size, bool bold, bool negative, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_bold(bold)
{
    // Looks for a digit other than 0 in the amount as given: "0.00" gets no minus, "0.50" does.
    static const QRegularExpression kNonZero(QStringLiteral("[1-9]"));
    m_text = groupAmount(amount);
    if (negative && amount.contains(kNonZero))
        m_text.prepend(QLatin1Char('-'));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLayoutDirection(Qt::LeftToRight);
    t1ui::T1A11y::set(this, QAccessible::StaticText, m_text);
}

void PaperAmount::setMaxWidth(qreal maxWidth)
{
    m_maxWidth = maxWidth;
    updateGeometry();
}

qreal PaperAmount::naturalWidth() const
{
    const QFontMetricsF fm(paper::number(m_size, m_bold ? 600 : 400).font());
    return t1ui::T1SarSymbol::widthFor(0.82 * m_size) + 0.28 * m_size + fm.horizontalAdvance(m_text);
}

qreal PaperAmount::lineHeight() const
{
    return m_size * 1.6;
}

qreal PaperAmount::scale() const
{
    const qreal natural = naturalWidth();
    // A natural width of 120 with a maximum of 90 gives 0.75. A maximum of 0, the default, means
    // no limit.
    return m_maxWidth > 0 && natural > m_maxWidth ? m_maxWidth / natural : 1;
}

QSize PaperAmount::sizeHint() const
{
    const qreal s = scale();
    return QSize(int(std::ceil(naturalWidth() * s)), int(std::ceil(lineHeight() * s)));
}

void PaperAmount::paintEvent(QPaintEvent*)
{
    const t1ui::T1TextStyle style = paper::number(m_size, m_bold ? 600 : 400);
    const QFont font = style.font();
    const QFontMetricsF fm(font);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = scale();
    // From here on everything is placed in full-size units and the painter shrinks it.
    painter.scale(s, s);

    const qreal lh = lineHeight();
    // Centres the font's height in the line: a line of 16 with ascent 10 and descent 3 puts the
    // baseline at 1.5 + 10 = 11.5.
    const qreal baseline = (lh - fm.ascent() - fm.descent()) / 2 + fm.ascent();
    // The sign sits on the text's baseline at the height of the figures.
    const qreal signH = 0.82 * m_size;
    const qreal signW = t1ui::T1SarSymbol::widthFor(signH);
    const qreal capTop = baseline - fm.capHeight();
    const qreal signTop = capTop + (fm.capHeight() - signH) / 2;
    t1ui::T1SarSymbol::paint(painter, QRectF(0, signTop, signW, signH), paper::kInk);
    painter.setFont(font);
    painter.setPen(paper::kInk);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(QPointF(signW + 0.28 * m_size, baseline), m_text);
}

} // namespace pos
