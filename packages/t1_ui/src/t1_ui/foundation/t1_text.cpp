/*
 * Measures, wraps and paints a run of text whose style and colour come from callbacks asked again
 * at each use. Size queries go through a small cache tied to the font, while painting lays the
 * text out afresh with the same wrap rules and line limit, so the height reserved matches the
 * lines drawn. Setters that affect the cached numbers drop them before telling the layout, and a
 * wrapped text also pins its minimum height on resize.
 */
#include "t1_ui/foundation/t1_text.h"

#include "t1_ui/foundation/t1_accessible.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace t1ui {

// The style callback must hold a function, because style() calls it unchecked and an empty
// std::function throws. The colour callback may be empty.
T1Text::T1Text(const QString& text, StyleFn style, ColorFn color, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_style(std::move(style))
    , m_color(std::move(color))
{
    T1A11y::set(this, QAccessible::StaticText, text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void T1Text::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Must come before updateGeometry(), or the layout could be answered from measures of the old
    // text.
    forgetMeasures();
    T1A11y::setName(this, text);
    updateGeometry();
    update();
}

void T1Text::setStyleFn(StyleFn style)
{
    m_style = std::move(style);
    forgetMeasures();
    updateGeometry();
    update();
}

void T1Text::setColorFn(ColorFn color)
{
    m_color = std::move(color);
    update();
}

void T1Text::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    // Cached line counts are capped at the old limit: a text needing five lines was stored as 2
    // under a limit of 2.
    forgetMeasures();
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(m_maxLines != 1);
    sp.setVerticalPolicy(m_maxLines != 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(sp);
    updateGeometry();
}

void T1Text::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void T1Text::setForceLeftToRight(bool ltr)
{
    m_ltr = ltr;
    if (ltr)
        setLayoutDirection(Qt::LeftToRight);
    update();
}

void T1Text::setUnderline(bool underline)
{
    m_underline = underline;
    update();
}

void T1Text::setMaxTextWidth(int width)
{
    // The cache can stay: it holds the advance without this limit, and heightForWidth() applies
    // the limit before looking a width up.
    m_maxWidth = width;
    updateGeometry();
}

void T1Text::setHeading(bool heading)
{
    T1A11y::set(this, heading ? QAccessible::Heading : QAccessible::StaticText, m_text);
}

T1TextStyle T1Text::style() const
{
    return m_style(this);
}

QColor T1Text::color() const
{
    // Without a colour callback the style's own colour is used.
    return m_color ? m_color(this) : style().color;
}

void T1Text::forgetMeasures()
{
    m_measures.reset();
}

// The reference points into m_measures, so it holds only until the measures are forgotten or asked
// for in another font.
T1Text::Measures& T1Text::measuresFor(const QFont& font) const
{
    // The style is looked up on every call (a theme may change it at any
    // time): measures taken in another font are dropped.
    if (!m_measures || m_measures->font != font)
        m_measures = Measures{font, std::nullopt, {}};
    return *m_measures;
}

QSize T1Text::sizeHint() const
{
    const T1TextStyle s = style();
    Measures& measures = measuresFor(s.font());
    if (!measures.advance)
        measures.advance = QFontMetricsF(measures.font).horizontalAdvance(m_text);
    qreal w = *measures.advance;
    if (m_maxWidth > 0)
        w = std::min<qreal>(w, m_maxWidth);
    // Rounded up so that a fractional advance still fits on its line.
    const int width = int(std::ceil(w));
    // With a limit of 200, an advance of 340.2 gives width 200. In a 14 px style with line height
    // 1.7, one line is 23.8 high and reported as 24, two wrapped lines as 48.
    return QSize(width, m_maxLines == 1 ? int(std::ceil(s.lineHeightPx())) : heightForWidth(width));
}

QSize T1Text::minimumSizeHint() const
{
    const T1TextStyle s = style();
    // Lets a layout squeeze the text to about two font sizes, 28 px for size 14, where painting
    // cuts it with an ellipsis. A text already narrower keeps its own width as the minimum.
    return QSize(std::min(sizeHint().width(), int(s.size * 2)), int(std::ceil(s.lineHeightPx())));
}

int T1Text::lineCount(qreal width) const
{
    if (m_maxLines == 1 || m_text.isEmpty())
        return 1;
    Measures& measures = measuresFor(style().font());
    for (const auto& [measured, lines] : std::as_const(measures.lines)) {
        // Exact comparison works here because heightForWidth() passes whole pixel widths.
        if (measured == width)
            return lines;
    }
    QTextLayout layout(m_text, measures.font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    int n = 0;
    // Stops at the limit, so the result says how many lines are drawn, not how many the whole text
    // would need.
    while (n < m_maxLines) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        // A line has to be given its width before the next one is created, since that decides
        // where the next starts. The floor of 1 covers a zero or negative width.
        l.setLineWidth(std::max<qreal>(1, width));
        ++n;
    }
    layout.endLayout();
    const int lines = std::max(1, n);
    // A few widths are enough: a layout pass asks for the width it offers
    // and the one of the size hint.
    constexpr qsizetype kWidthsKept = 4;
    // Drops the entry added first, even if it was used recently.
    if (measures.lines.size() == kWidthsKept)
        measures.lines.removeFirst();
    measures.lines.append({width, lines});
    return lines;
}

int T1Text::heightForWidth(int width) const
{
    if (m_maxWidth > 0)
        width = std::min(width, m_maxWidth);
    // Rounds the total rather than each line, matching paintEvent(), which steps by the unrounded
    // height: three lines of 33.6 give 101, not 102.
    return int(std::ceil(style().lineHeightPx() * lineCount(width)));
}

void T1Text::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_maxLines == 1)
        return;
    // Layouts give a wrapped text the height of its width only when every
    // ancestor passes height-for-width on; asking for it as the minimum height
    // works in any layout.
    const int h = heightForWidth(width());
    // A new minimum height can cause another resize; at an unchanged width the height comes out
    // the same, and this test ends the cycle.
    if (minimumHeight() != h) {
        setMinimumHeight(h);
        updateGeometry();
    }
}

void T1Text::paintEvent(QPaintEvent*)
{
    const T1TextStyle s = style();
    QFont f = s.font();
    f.setUnderline(m_underline);
    const QFontMetricsF fm(f);
    const qreal lh = s.lineHeightPx();
    // Line height 23.8 with a font height of 18 gives 2.9 above and below; a font taller than its
    // line gives a negative lead.
    const qreal lead = (lh - fm.height()) / 2; // even leading
    const qreal avail = m_maxWidth > 0 ? std::min<qreal>(width(), m_maxWidth) : width();
    const Qt::LayoutDirection dir = m_ltr ? Qt::LeftToRight : layoutDirection();

    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    p.setPen(color());
    p.setLayoutDirection(dir);

    QTextLayout layout(m_text, f);
    QTextOption opt;
    opt.setTextDirection(dir);
    opt.setWrapMode(m_maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    layout.beginLayout();
    struct Line { int start; int length; };
    QList<Line> lines;
    while (lines.size() < m_maxLines) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(std::max<qreal>(1, avail));
        // Start and length are read after setLineWidth(), which is what fills the line with text.
        lines.append({l.textStart(), l.textLength()});
    }
    layout.endLayout();

    const qreal total = lh * lines.size();
    qreal y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = (height() - total) / 2;
    else if (m_alignment & Qt::AlignBottom)
        y = height() - total;
    // Resolves leading and trailing to left or right for dir. The result carries AlignAbsolute, so
    // drawText() does not mirror it a second time.
    const Qt::Alignment h = QStyle::visualAlignment(dir, m_alignment & Qt::AlignHorizontal_Mask);
    // Matters when the width limit is narrower than the widget: for 300 and a limit of 200,
    // centred text starts at 50 and right-aligned text at 100.
    const qreal x0 = (m_alignment & Qt::AlignHCenter) ? (width() - avail) / 2
                     : (h & Qt::AlignRight)             ? width() - avail
                                                        : 0;
    for (int i = 0; i < lines.size(); ++i) {
        QString t = m_text.mid(lines[i].start, lines[i].length);
        const bool last = i == lines.size() - 1;
        // If two lines end at characters 12 and 25 of 60, the second takes everything from 12 on.
        // It is then too wide, which is what makes elidedText() add the ellipsis.
        if (last && lines[i].start + lines[i].length < m_text.size())
            t = m_text.mid(lines[i].start); // the rest, cut below
        // Trimming removes the space left at a wrap point, which would shift right-aligned or
        // centred lines. The extra half pixel keeps a line that just fits from being elided over a
        // rounding difference.
        t = fm.elidedText(t.trimmed(), Qt::ElideRight, avail + 0.5);
        const QRectF r(x0, y + i * lh + lead, avail, fm.height());
        p.drawText(r, int(h | Qt::AlignTop) | Qt::TextSingleLine | (m_ltr ? Qt::TextForceLeftToRight : 0), t);
    }
}

} // namespace t1ui
