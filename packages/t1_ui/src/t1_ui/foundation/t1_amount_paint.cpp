/*
 * Lays out an amount as one run of sign, gap and text inside a rect of another control. width()
 * and the longer draw() derive sign and gap from the same pixel size, so a width measured earlier
 * fits only the same text and font. The shorter draw() measures and hands over to the longer one,
 * which places the run and centres both parts on one middle line.
 */
#include "t1_ui/foundation/t1_amount_paint.h"

#include "t1_ui/foundation/t1_sar_symbol.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

namespace t1ui {

namespace T1AmountPaint {

namespace {

qreal sizeOf(const QFont& font)
{
    // pixelSize() is -1 for a font set in points, so points are converted at 96 dpi: 12 pt gives
    // 16 px.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

} // namespace

qreal width(const QString& formatted, const QFont& font)
{
    const qreal size = sizeOf(font);
    return T1SarSymbol::widthFor(0.82 * size) + 0.28 * size + QFontMetricsF(font).horizontalAdvance(formatted);
}

void draw(QPainter& p, const QRectF& rect, const QString& formatted, const QFont& font, const QColor& color,
          Qt::Alignment alignment)
{
    draw(p, rect, formatted, font, color, alignment, width(formatted, font));
}

void draw(QPainter& p, const QRectF& rect, const QString& formatted, const QFont& font, const QColor& color,
          Qt::Alignment alignment, qreal measured)
{
    const qreal size = sizeOf(font);
    const qreal w = measured;
    qreal x = rect.left();
    // With no horizontal flag matched, x stays at the left edge. A 60 wide run in a 100 wide rect
    // starts 20 in when centred and 40 in when right-aligned.
    if (alignment & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - w) / 2;
    else if (alignment & Qt::AlignRight)
        x = rect.right() - w;
    const qreal signH = 0.82 * size;
    const QFontMetricsF fm(font);
    const qreal midY = rect.center().y();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    T1SarSymbol::paint(p, QRectF(x, midY - signH / 2, T1SarSymbol::widthFor(signH), signH), color);
    p.setFont(font);
    p.setPen(color);
    p.setLayoutDirection(Qt::LeftToRight);
    const qreal tx = x + T1SarSymbol::widthFor(signH) + 0.28 * size;
    p.drawText(QRectF(tx, midY - fm.height() / 2, rect.right() - tx + 1, fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight, formatted);
    p.restore();
}

} // namespace T1AmountPaint

} // namespace t1ui
