#pragma once

#include <QImage>

class QWidget;

namespace pos {

// Lays a page view out off-screen at a width in logical pixels, right to left,
// and paints it into an image at a pixel ratio (dots per logical pixel): the
// image is width x ratio pixels wide and as tall as the laid-out content
// (at most 20000 logical pixels) times the ratio. What the view leaves
// unpainted is transparent (white on paper). The page sees the light theme,
// no locale and no digit scope, whatever the screens use. The view is lent
// for the call:
// it gets its parent, geometry and visibility back afterwards.
QImage renderWidgetImage(QWidget& view, int width, qreal pixelRatio);

} // namespace pos
