/*
 * Checks the step from an RGBA image to printer dots and the trimming of blank paper below the
 * ink. Conversion decides black or white per pixel, places the image in the middle of the paper
 * width and packs each row into whole bytes, leftmost dot in the highest bit. Trimming works on
 * such packed rows and shortens the bitmap without changing the rows it keeps. Both refuse a
 * buffer too small for the stated size.
 */
#include "print/mono_bitmap.h"

#include "core/errors.h"

#include <gtest/gtest.h>

using pos::MonoBitmap;
using pos::rgbaToMono;
using pos::trimBottom;

namespace {

QByteArray pixels(std::initializer_list<std::array<int, 4>> rgba)
{
    QByteArray out;
    for (const auto& p : rgba)
        for (int c : p)
            out.append(char(c));
    return out;
}

TEST(RgbaToMono, ThresholdsOfAlphaAndGrey)
{
    struct Case {
        const char* name;
        std::array<int, 4> rgba;
        bool black;
    };
    // The alpha and grey limits agree: black at alpha 106 laid over white is 255 - 106 = 149,
    // still black, while alpha 105 gives 150, which is white. Pure green sits right at the limit:
    // with the usual weight of 0.587 it comes to 149.685, so it must be cut to 149, not rounded to
    // 150.
    const Case cases[] = {
        {"transparent black", {0, 0, 0, 0}, false},
        {"black alpha 106", {0, 0, 0, 106}, true},
        {"black alpha 105", {0, 0, 0, 105}, false},
        {"grey 149", {149, 149, 149, 255}, true},
        {"grey 150", {150, 150, 150, 255}, false},
        {"pure red", {255, 0, 0, 255}, true},     // L = 76
        {"pure green", {0, 255, 0, 255}, true},   // L = 149
        {"opaque white", {255, 255, 255, 255}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MonoBitmap b = rgbaToMono(pixels({c.rgba}), 1, 1, 8);
        // One pixel centred on 8 dots lands at dot 3.
        EXPECT_EQ(b.black(3, 0), c.black);
        EXPECT_EQ(b.bits.size(), 1);
    }
}

TEST(RgbaToMono, CentresNarrowerAndCropsWiderImages)
{
    auto allBlack = [](int w) {
        QByteArray out;
        for (int i = 0; i < w; ++i)
            out.append(QByteArray::fromHex("000000ff"));
        return out;
    };
    // Counts the white dots at either end of the first row.
    auto margins = [](const MonoBitmap& b) {
        int left = 0, right = 0;
        while (left < b.width && !b.black(left, 0))
            ++left;
        while (right < b.width && !b.black(b.width - 1 - right, 0))
            ++right;
        return std::pair(left, right);
    };
    EXPECT_EQ(margins(rgbaToMono(allBlack(566), 566, 1, 576)), std::pair(5, 5));
    // 11 spare dots cannot be split evenly; the odd one goes to the right.
    EXPECT_EQ(margins(rgbaToMono(allBlack(565), 565, 1, 576)), std::pair(5, 6));

    // Wider: a pixel marks the source column that lands on dot 0.
    QByteArray wide = QByteArray(4 * 20, char(0xff));
    // Only the colour bytes are cleared. Alpha stays at 255, otherwise the pixel would be
    // transparent and print white.
    wide[4 * 5 + 0] = wide[4 * 5 + 1] = wide[4 * 5 + 2] = 0; // source x 5 is black
    const MonoBitmap cropped = rgbaToMono(wide, 20, 1, 10);    // offset -5
    EXPECT_TRUE(cropped.black(0, 0));
    EXPECT_EQ(cropped.bits, QByteArray::fromHex("8000"));
}

TEST(RgbaToMono, PacksRowsWithSpareBitsClear)
{
    // 10 black dots: row bytes FF C0.
    QByteArray rgba;
    for (int i = 0; i < 10 * 2; ++i)
        rgba.append(QByteArray::fromHex("000000ff"));
    const MonoBitmap b = rgbaToMono(rgba, 10, 2, 10);
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(b.height, 2);
    // Ten dots take two bytes, and the six bits left over stay 0. The second row starts on a new
    // byte.
    EXPECT_EQ(b.bits, QByteArray::fromHex("ffc0ffc0"));
}

TEST(RgbaToMono, RefusesBufferSmallerThanImage)
{
    EXPECT_THROW(rgbaToMono(QByteArray(4 * 9, '\0'), 10, 1, 16), pos::ArgumentError);
}

MonoBitmap blankBitmap(int width, int height)
{
    return MonoBitmap{width, height, QByteArray(qsizetype((width + 7) / 8) * height, '\0')};
}

TEST(TrimBottom, KeepsEightBlankRowsUnderTheInk)
{
    struct Case {
        const char* name;
        int height;
        int inkRow; // -1: none
        int expected;
    };
    // The height kept is ink row + 1 + 8, but no more than the bitmap has: 100 gives 109, and 49
    // of 50 rows stays at 50. A blank bitmap is cut as if row 0 had ink, hence 9.
    const Case cases[] = {
        {"ink at 100 of 2000", 2000, 100, 109},
        {"blank 2000", 2000, -1, 9},
        {"blank 5", 5, -1, 5},
        {"ink on last row", 50, 49, 50},
        {"ink only on row 0", 40, 0, 9},
        {"single row", 1, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonoBitmap b = blankBitmap(576, c.height);
        // Sets the last dot of the row, so a scan that stops short of the right edge would miss
        // it.
        if (c.inkRow >= 0)
            b.bits[qsizetype(c.inkRow) * 72 + 71] = 1;
        const MonoBitmap t = trimBottom(b);
        EXPECT_EQ(t.width, 576);
        EXPECT_EQ(t.height, c.expected);
        EXPECT_EQ(t.bits, b.bits.left(qsizetype(72) * c.expected));
    }
    // Zero rows stay zero; the minimum for blank bitmaps does not add any.
    EXPECT_EQ(trimBottom(blankBitmap(576, 0)).height, 0);
    // A bitmap whose bytes do not cover its rows is refused, not read past its end.
    EXPECT_THROW(trimBottom(MonoBitmap{576, 3, QByteArray(72 * 2, '\0')}), pos::ArgumentError);
}

} // namespace
