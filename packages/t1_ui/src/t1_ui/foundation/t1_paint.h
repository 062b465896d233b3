#pragma once

#include "t1_ui/foundation/t1_tokens.h"
#include "t1_ui/foundation/t1_typography.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;
class QWidget;

namespace t1ui {

// Drawing steps shared by the design-system controls. Every colour and
// style comes from the caller (who read it from the theme lookups); nothing
// here chooses a colour of its own.
namespace T1Paint {

// A rounded box: fill, then a border of the given width drawn inside the rect
// (a transparent or invalid colour skips that part).
void box(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border = QColor(),
         qreal borderWidth = 1);
// A fully rounded pill.
void pill(QPainter& p, const QRectF& rect, const QColor& fill, const QColor& border = QColor(), qreal borderWidth = 1);

// The tokens' focus ring, drawn over the edge of a control's rect (a widget
// cannot paint outside itself): 2 px of focus colour at the edge and 2 px of
// page colour inside it, following the control's corner radius.
void focusRing(QPainter& p, const QRectF& rect, qreal radius, const T1Tokens& tokens);

// Box shadows around rect (blur approximated by stacked translucent outlines).
void shadows(QPainter& p, const QRectF& rect, qreal radius, const std::array<T1BoxShadow, 2>& shadows);

// A Material Symbols glyph centred in box.
void icon(QPainter& p, const QRectF& box, char16_t glyph, qreal size, const QColor& color);

// The style's font with an optional size and weight override.
QFont font(const T1TextStyle& style, qreal size = 0, int weight = 0);

// One line of text in rect, cut with an ellipsis. The alignment is logical
// (AlignLeft = the reading start) and the text direction is the painter's
// layout direction, so set that from the widget.
void line(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          int alignment = 0);

// Width of one line of text in a font.
qreal width(const QString& text, const QFont& font);

} // namespace T1Paint

} // namespace t1ui
