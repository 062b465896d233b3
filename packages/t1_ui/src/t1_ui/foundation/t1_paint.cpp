/*
 * Painting helpers that turn rects, colours and text styles into boxes, focus rings, shadows,
 * icons and single lines of text. The drawing helpers restore the painter when done, so the pen,
 * brush, font and hints they set do not leak into the caller's painting. They keep no state
 * between calls.
 */
#include "t1_ui/foundation/t1_paint.h"

#include "t1_ui/foundation/t1_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <cmath>

namespace t1ui {

namespace T1Paint {

namespace {

bool visible(const QColor& c)
{
    return c.isValid() && c.alpha() > 0;
}

} // namespace

void box(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border, qreal borderWidth)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool hasBorder = visible(border) && borderWidth > 0;
    const QRectF inner = rect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
    // The corner shrinks with the inset so the border stays evenly thick: radius 8 with a border
    // of 1 gives 7. A border wider than the radius gives square inner corners.
    const qreal innerRadius = std::max<qreal>(0, radius - borderWidth);
    // Fills only, no stroking: stroking a rounded outline costs several times
    // a fill in the raster engine, and a grid paints dozens of these a frame.
    if (hasBorder && fill.isValid() && fill.alpha() == 255) {
        // An opaque fill hides the middle of the border-coloured shape, so two plain fills leave
        // just the rim. Under a translucent fill the border colour would show through, which is
        // why the other branch cuts a ring.
        p.setBrush(border);
        p.drawRoundedRect(rect, radius, radius);
        p.setBrush(fill);
        p.drawRoundedRect(inner, innerRadius, innerRadius);
    } else {
        if (visible(fill)) {
            p.setBrush(fill);
            p.drawRoundedRect(hasBorder ? inner : rect, hasBorder ? innerRadius : radius, hasBorder ? innerRadius : radius);
        }
        if (hasBorder) {
            QPainterPath ring;
            // The middle lies within both outlines, so the odd-even rule counts it as outside and
            // leaves it unpainted.
            ring.setFillRule(Qt::OddEvenFill);
            ring.addRoundedRect(rect, radius, radius);
            ring.addRoundedRect(inner, innerRadius, innerRadius);
            p.setBrush(border);
            p.drawPath(ring);
        }
    }
    p.restore();
}

void pill(QPainter& p, const QRectF& rect, const QColor& fill, const QColor& border, qreal borderWidth)
{
    // An 80 x 32 rect gets radius 16, so its short ends become half circles.
    box(p, rect, std::min(rect.width(), rect.height()) / 2, fill, border, borderWidth);
}

void focusRing(QPainter& p, const QRectF& rect, qreal radius, const T1Tokens& tokens)
{
    const auto ring = tokens.focusRing();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Outer band in the focus colour, inner band in the page colour.
    p.setPen(QPen(ring[0].color, 2));
    // A 2 px pen is centred on its path, so an inset of 1 covers 0 to 2 px from the edge and the
    // inset of 3 below covers 2 to 4 px, without overlap.
    p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1), std::max<qreal>(0, radius - 1));
    p.setPen(QPen(ring[1].color, 2));
    p.drawRoundedRect(rect.adjusted(3, 3, -3, -3), std::max<qreal>(0, radius - 3), std::max<qreal>(0, radius - 3));
    p.restore();
}

void shadows(QPainter& p, const QRectF& rect, qreal radius, const std::array<T1BoxShadow, 2>& list)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const T1BoxShadow& s : list) {
        // Stack a few growing, fading rounded rects: a cheap stand-in for a
        // gaussian blur that keeps the shadow's reach and strength.
        const int steps = std::max(1, int(s.blur / 4));
        const QRectF base = rect.translated(s.offset).adjusted(-s.spread, -s.spread, s.spread, s.spread);
        // Blur 16 gives 4 steps that grow by 8, 6, 4 and 2 px, each with a quarter of the alpha.
        // All of them overlap near the rect and fewer do further out, which makes the fade. A blur
        // below 8 gives a single layer at full alpha.
        for (int i = steps; i >= 1; --i) {
            const qreal grow = s.blur / 2 * i / steps;
            QColor c = s.color;
            c.setAlphaF(s.color.alphaF() / steps);
            p.setBrush(c);
            p.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        }
    }
    p.restore();
}

void icon(QPainter& p, const QRectF& box, char16_t glyph, qreal size, const QColor& color)
{
    p.save();
    // iconFont() takes whole pixels, so 17.6 becomes 18 rather than being cut to 17.
    p.setFont(iconFont(int(std::lround(size))));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString(QChar(glyph)));
    p.restore();
}

QFont font(const T1TextStyle& style, qreal size, int weight)
{
    T1TextStyle s = style;
    // Zero or less keeps the style's own value; the override goes into a copy, so the caller's
    // style is untouched.
    if (size > 0)
        s.size = size;
    if (weight > 0)
        s.weight = weight;
    return s.font();
}

void line(QPainter& p, const QRectF& rect, const QString& text, const QFont& f, const QColor& color, int alignment)
{
    p.save();
    p.setFont(f);
    p.setPen(color);
    const QFontMetricsF fm(f);
    // The half pixel absorbs rounding in the measurement: text 80.3 wide stays whole in a rect of
    // 80.
    const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width() + 0.5);
    // Alignment is logical: the start is on the right in a right-to-left painter.
    const Qt::Alignment a = QStyle::visualAlignment(p.layoutDirection(),
                                                    Qt::Alignment(alignment ? alignment : int(Qt::AlignLeading | Qt::AlignVCenter)));
    // visualAlignment() has marked the result as absolute, so drawText() does not mirror it a
    // second time.
    p.drawText(rect, int(a) | Qt::TextSingleLine, shown);
    p.restore();
}

qreal width(const QString& text, const QFont& f)
{
    return QFontMetricsF(f).horizontalAdvance(text);
}

} // namespace T1Paint

} // namespace t1ui
