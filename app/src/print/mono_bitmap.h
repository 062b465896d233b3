#pragma once

#include <QByteArray>

namespace pos {

// A 1-bit picture as a receipt printer takes it: rows top to bottom, each
// (width + 7) / 8 bytes, most significant bit leftmost, a set bit is a black
// dot, the spare low bits of a row's last byte are 0.
struct MonoBitmap {
    int width = 0;
    int height = 0;
    QByteArray bits;

    int bytesPerRow() const { return (width + 7) / 8; }
    bool black(int x, int y) const;
    bool operator==(const MonoBitmap&) const = default;
};

// Reduces straight (not premultiplied) RGBA pixels, 4 bytes each, row by row,
// to a bitmap dotWidth wide and as tall as the source. The picture is centred
// on the paper (narrower: white margins; wider: equal parts cut off both
// sides). Each pixel is put on white paper by its alpha and is black when its
// luminance (299 R + 587 G + 114 B) / 1000 is below 150. Integer arithmetic
// only. Throws pos::ArgumentError when rgba is shorter than 4 x width x height.
MonoBitmap rgbaToMono(const QByteArray& rgba, int sourceWidth, int sourceHeight, int dotWidth);

// Cuts the blank rows at the end, keeping 8 blank rows below the last inked
// row (never fewer than 1 row, never more than the bitmap has). Row 0 is never
// tested, so a blank bitmap keeps min(9, height) rows. Throws
// pos::ArgumentError when the bitmap holds fewer bytes than its size needs.
MonoBitmap trimBottom(const MonoBitmap& bitmap);

} // namespace pos
