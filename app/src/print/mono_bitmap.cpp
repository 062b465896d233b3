/*
 * Reduces RGBA pixels to one bit a dot and cuts blank paper off the end of such a bitmap. Both
 * functions compare the byte count with the stated size before they use raw pointers, and both
 * return a new bitmap.
 */
#include "print/mono_bitmap.h"

#include "core/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pos {

bool MonoBitmap::black(int x, int y) const
{
    // Outside the picture counts as white, so callers may probe past an edge.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    // x = 10 lies in byte 1 of its row, under the mask 0x80 >> 2 = 0x20.
    const auto byte = static_cast<unsigned char>(bits[qsizetype(y) * bytesPerRow() + x / 8]);
    return byte & (0x80 >> (x % 8));
}

MonoBitmap rgbaToMono(const QByteArray& rgba, int sourceWidth, int sourceHeight, int dotWidth)
{
    if (sourceWidth < 0 || sourceHeight < 0 || dotWidth < 0)
        throw ArgumentError(QStringLiteral("rgbaToMono: negative size"));
    if (rgba.size() < qsizetype(4) * sourceWidth * sourceHeight)
        throw ArgumentError(QStringLiteral("rgbaToMono: pixel buffer smaller than the image"));

    MonoBitmap out;
    out.width = dotWidth;
    out.height = sourceHeight;
    const int bpr = out.bytesPerRow();
    // Starts all white. The loop only sets bits, so margins and spare low bits stay 0.
    out.bits = QByteArray(qsizetype(bpr) * sourceHeight, '\0');

    // C++ division truncates toward zero, as the centring asks.
    const int offset = (dotWidth - sourceWidth) / 2;
    // Output columns that have a source pixel, xTo excluded. On 576 dots, a source 500 wide gives
    // offset 38 and columns 38 to 537; one 600 wide gives offset -12, and columns 0 to 575 read
    // source pixels 12 to 587.
    const int xFrom = std::max(0, offset);
    const int xTo = std::min(dotWidth, sourceWidth + offset);

    const auto* src = reinterpret_cast<const unsigned char*>(rgba.constData());
    auto* dst = reinterpret_cast<unsigned char*>(out.bits.data());
    for (int y = 0; y < sourceHeight; ++y) {
        const unsigned char* row = src + qsizetype(4) * y * sourceWidth;
        unsigned char* outRow = dst + qsizetype(bpr) * y;
        for (int x = xFrom; x < xTo; ++x) {
            const unsigned char* p = row + 4 * (x - offset);
            // Most of a receipt is opaque white paper.
            std::uint32_t word;
            std::memcpy(&word, p, 4);
            if (word == 0xFFFFFFFFu)
                continue;
            const unsigned a = p[3];
            if (a == 0)
                continue;
            unsigned r = p[0], g = p[1], b = p[2];
            // Black at alpha 128 becomes 255 - 128 = 127 in each channel, a sum of 127000, so it
            // still prints.
            if (a != 255) {
                r = 255 - ((255 - r) * a) / 255;
                g = 255 - ((255 - g) * a) / 255;
                b = 255 - ((255 - b) * a) / 255;
            }
            // (299 R + 587 G + 114 B) div 1000 < 150  <=>  the sum < 150000.
            if (299 * r + 587 * g + 114 * b < 150000)
                outRow[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
    }
    return out;
}

MonoBitmap trimBottom(const MonoBitmap& bitmap)
{
    const int bpr = bitmap.bytesPerRow();
    if (bitmap.height < 0 || bitmap.bits.size() < qsizetype(bpr) * bitmap.height)
        throw ArgumentError(QStringLiteral("trimBottom: bitmap holds fewer bytes than its size"));
    int row = bitmap.height - 1;
    for (; row > 0; --row) {
        const char* p = bitmap.bits.constData() + qsizetype(row) * bpr;
        if (std::any_of(p, p + bpr, [](char c) { return c != 0; }))
            break;
    }
    MonoBitmap out;
    out.width = bitmap.width;
    // Row index + 1 + 8 blank rows: last ink in row 40 of 100 keeps 49 rows. With height 0, row is
    // -1 and both bounds are 0; the min keeps the lower bound from passing the upper one, which
    // std::clamp requires.
    out.height = std::clamp(row + 9, std::min(1, bitmap.height), bitmap.height);
    out.bits = bitmap.bits.left(qsizetype(bpr) * out.height);
    return out;
}

} // namespace pos
