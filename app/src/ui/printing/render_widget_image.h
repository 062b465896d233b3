#pragma once

#include "print/mono_bitmap.h"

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

// The same page as the printer takes it, however tall: laid out as above but
// with no height limit, painted band by band (each at most bandHeight
// logical pixels, so no picture of the whole page is ever held) and reduced
// to a bitmap dots wide (rgbaToMono), bands joined without a seam. A page
// taller than 4,000,000 logical pixels is a RangeError, never cut short.
MonoBitmap renderWidgetMono(QWidget& view, int width, int dots, int bandHeight = 2048);

} // namespace pos
