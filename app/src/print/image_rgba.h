#pragma once

#include <QByteArray>

class QImage;

namespace pos {

// The image's pixels as straight (not premultiplied) RGBA, 4 bytes a pixel,
// row by row without padding.
QByteArray imageRgba(const QImage& image);

// The image encoded as PNG.
QByteArray imagePng(const QImage& image);

} // namespace pos
