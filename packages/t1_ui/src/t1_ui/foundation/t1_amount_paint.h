#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace t1ui {

// T1Amount's look painted straight into another control (a key, a chip, a
// card, the pay button) where a child widget per amount would be too heavy:
// the riyal sign at 0.82 x the font size, a gap of 0.28 x the size, then the
// already formatted text, always left to right.
namespace T1AmountPaint {

// Width of sign, gap and text.
qreal width(const QString& formatted, const QFont& font);
// Draws into rect, placed by the horizontal part of alignment (vertically centred).
void draw(QPainter& p, const QRectF& rect, const QString& formatted, const QFont& font, const QColor& color,
          Qt::Alignment alignment);
// The same with the width already measured by width(formatted, font), for
// a control that measures once and paints often.
void draw(QPainter& p, const QRectF& rect, const QString& formatted, const QFont& font, const QColor& color,
          Qt::Alignment alignment, qreal measured);

} // namespace T1AmountPaint

} // namespace t1ui
