/*
 * Measures and paints one block of text, either wrapped to the widget's width or kept on one line
 * and shrunk to fit. The size methods lay the text out to measure it, and paintEvent lays it out
 * again with the same font, direction and wrapping; if the two differed, the text would not fit
 * the height reserved for it. Text, style and direction are set only in the constructor, so the
 * cached measurements never go stale; a setter for one of them would have to clear both caches.
 */
#include "ui/printing/paper_text.h"

#include "t1_ui/foundation/t1_accessible.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace pos {

namespace {

// Lays the text out in lines of at most width; returns the lines' count.
int layoutLines(QTextLayout& layout, qreal width, bool wrap)
{
    QTextOption option = layout.textOption();
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next createLine, which continues where this line ended.
        // Without wrapping, 1e6 stands for no limit.
        line.setLineWidth(wrap ? std::max<qreal>(width, 1) : 1e6);
        ++count;
    }
    layout.endLayout();
    return count;
}

} // namespace

PaperText::PaperText(const QString& text, const t1ui::T1TextStyle& style, Qt::Alignment alignment,
                     Qt::LayoutDirection direction, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(style)
    , m_alignment(alignment)
    , m_direction(direction)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A page shown on screen (the receipt preview) is read out as it prints.
    t1ui::T1A11y::set(this, QAccessible::StaticText, text);
}

void PaperText::setSingleLine(qreal maxWidth)
{
    m_singleLine = true;
    m_maxWidth = maxWidth;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

// The width the text takes on one line at full size, before scale is applied.
qreal PaperText::naturalWidth() const
{
    if (m_natural)
        return *m_natural;
    QTextLayout layout(m_text, m_style.font());
    QTextOption option;
    option.setTextDirection(m_direction);
    layout.setTextOption(option);
    layoutLines(layout, 0, false);
    m_natural = layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
    return *m_natural;
}

qreal PaperText::scale() const
{
    if (!m_singleLine || m_maxWidth <= 0)
        return 1;
    const qreal natural = naturalWidth();
    // A natural width of 200 with a maximum of 150 gives 0.75; a shorter text stays at 1.
    return natural > m_maxWidth ? m_maxWidth / natural : 1;
}

int PaperText::heightForWidth(int width) const
{
    if (m_singleLine)
        return sizeHint().height();
    // Only the last width asked for is remembered; another width replaces it.
    if (m_heightFor && m_heightFor->first == width)
        return m_heightFor->second;
    QTextLayout layout(m_text, m_style.font());
    QTextOption option;
    option.setTextDirection(m_direction);
    layout.setTextOption(option);
    // An empty text still takes the height of one line. The total is rounded up once, not per
    // line: 3 lines of 22.4 make 67.2, so 68.
    const int lines = std::max(1, layoutLines(layout, width, true));
    m_heightFor = std::make_pair(width, int(std::ceil(lines * lineHeight())));
    return m_heightFor->second;
}

QSize PaperText::sizeHint() const
{
    const qreal s = scale();
    return QSize(int(std::ceil(naturalWidth() * s)), int(std::ceil(lineHeight() * s)));
}

QSize PaperText::minimumSizeHint() const
{
    if (m_singleLine)
        return sizeHint();
    // A minimum width of 0 lets the page's layout make a wrapped block as narrow as it needs.
    return QSize(0, int(std::ceil(lineHeight())));
}

void PaperText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_style.color);
    const QFont font = m_style.font();
    const qreal s = scale();
    // In full-size units, because the painter is scaled next. Using the widget's width for a
    // single line would apply the shrinking twice.
    const qreal width = m_singleLine ? naturalWidth() : qreal(this->width());
    painter.scale(s, s);

    const bool rtl = m_direction == Qt::RightToLeft;
    // Qt::AlignLeft is the leading edge and Qt::AlignRight the trailing one
    // unless Qt::AlignAbsolute is set (AlignLeading and AlignTrailing are the
    // same values).
    const Qt::Alignment h = m_alignment & Qt::AlignHorizontal_Mask;
    // Turns the alignment into a real left or right: in right-to-left text the leading edge is the
    // right one. AlignAbsolute is added below so that Qt does not mirror the result again.
    Qt::Alignment absolute = rtl ? Qt::AlignRight : Qt::AlignLeft;
    if (h & Qt::AlignHCenter)
        absolute = Qt::AlignHCenter;
    else if (h & Qt::AlignAbsolute)
        absolute = h & (Qt::AlignLeft | Qt::AlignRight);
    else if (h & Qt::AlignRight)
        absolute = rtl ? Qt::AlignLeft : Qt::AlignRight;
    QTextLayout layout(m_text, font);
    QTextOption option;
    option.setTextDirection(m_direction);
    option.setAlignment(absolute | Qt::AlignAbsolute);
    option.setWrapMode(m_singleLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    const qreal lh = lineHeight();
    // With a line height of 20, ascent 11 and descent 4, each line starts 2.5 below the top of its
    // slot.
    const qreal leading = (lh - metrics.ascent() - metrics.descent()) / 2;
    layout.beginLayout();
    int i = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++i) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, i * lh + leading));
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

} // namespace pos
