/*
 * Pins the exact bytes of the printer jobs and checks that a picture can be recovered from them.
 * The builder tests cover the fixed commands around the picture, its split into bands of at most
 * 128 rows, and bitmaps that are empty or short of data. The rasterOf tests go the other way: they
 * feed it finished jobs, then damaged or hand-made ones, and compare the bitmap it rebuilds from
 * the bands.
 */
#include "print/esc_pos.h"

#include "core/errors.h"

#include <gtest/gtest.h>

using pos::EscPos;
using pos::MonoBitmap;

namespace {

// Fills every byte, spare bits at the end of a row included, with a sequence that changes from
// byte to byte, so shifted or lost bytes show up in a comparison.
MonoBitmap patterned(int width, int height)
{
    MonoBitmap b{width, height, QByteArray(qsizetype((width + 7) / 8) * height, '\0')};
    for (qsizetype i = 0; i < b.bits.size(); ++i)
        b.bits[i] = char((i * 37 + 11) & 0xff);
    return b;
}

TEST(EscPosJob, SmallPageByteForByte)
{
    // 12 dots (2 bytes a row), 3 rows.
    const MonoBitmap page{12, 3, QByteArray::fromHex("f0f0 0ff0 8010")};
    // The raster header ends in two counts, low byte first: 02 00 is bytes per row and 03 00 is
    // rows.
    EXPECT_EQ(pos::receiptJob(page, false).toHex(' '),
              QByteArray("1b 40 1b 61 01 1d 76 30 00 02 00 03 00 f0 f0 0f f0 80 10 1b 64 03 1d 56 42 30"));
    EXPECT_EQ(pos::receiptJob(page, true).toHex(' '),
              QByteArray("1b 40 1b 61 01 1d 76 30 00 02 00 03 00 f0 f0 0f f0 80 10 1b 64 03 1d 56 42 30 1b 70 00 19 fa"));
}

TEST(EscPosJob, SingleCommands)
{
    EXPECT_EQ(EscPos().cut().bytes(), QByteArray::fromHex("1d564230"));
    EXPECT_EQ(EscPos().drawerKick().bytes(), QByteArray::fromHex("1b700019fa"));
    EXPECT_EQ(EscPos().init().align().feed().bytes(), QByteArray::fromHex("1b401b61011b6403"));
    EXPECT_EQ(pos::drawerJob(), QByteArray::fromHex("1b401b700019fa"));
}

TEST(EscPosJob, BandsOf128Rows)
{
    const MonoBitmap b = patterned(576, 300);
    const QByteArray job = pos::receiptJob(b, false);
    // 5 bytes of init and align, three 8-byte band headers, 72 × 300 = 21600 picture bytes and 7
    // bytes of feed and cut make 21636. The drawer kick adds 5.
    EXPECT_EQ(job.size(), 21636);
    EXPECT_EQ(pos::receiptJob(b, true).size(), 21641);
    const qsizetype band = 8 + 72 * 128;
    EXPECT_EQ(job.mid(5, 8), QByteArray::fromHex("1d76300048008000"));
    EXPECT_EQ(job.mid(5 + band, 8), QByteArray::fromHex("1d76300048008000"));
    // The last band holds the remaining 300 - 2 × 128 = 44 rows, 2c in hex.
    EXPECT_EQ(job.mid(5 + 2 * band, 8), QByteArray::fromHex("1d7630004800" "2c00"));
    EXPECT_EQ(job.mid(13, 72 * 128), b.bits.left(72 * 128));
    EXPECT_EQ(job.right(7), QByteArray::fromHex("1b64031d564230"));

    const QByteArray narrow = pos::receiptJob(patterned(384, 10), false);
    EXPECT_EQ(narrow.mid(5, 6), QByteArray::fromHex("1d7630003000"));
}

TEST(EscPosJob, FullLastBandAndEmptyBitmap)
{
    const QByteArray job = pos::receiptJob(patterned(576, 256), false);
    // 256 rows fill two bands exactly, so no third band with zero rows may follow.
    EXPECT_EQ(job.size(), 5 + 2 * (8 + 72 * 128) + 7);
    EXPECT_EQ(job.mid(5 + 8 + 72 * 128, 8), QByteArray::fromHex("1d76300048008000"));

    // Without rows there is no raster command at all, only init, align, feed and cut.
    EXPECT_EQ(pos::receiptJob(MonoBitmap{576, 0, {}}, false), QByteArray::fromHex("1b401b61011b64031d564230"));
}

TEST(EscPosJob, RefusesBitmapWithTooFewBytes)
{
    // Two rows of 576 dots need 144 bytes and only 72 are given.
    EXPECT_THROW(EscPos().raster(MonoBitmap{576, 2, QByteArray(72, '\0')}), pos::ArgumentError);
}

TEST(EscPosJob, BuilderOutlivesCallersBitmap)
{
    EscPos builder;
    {
        MonoBitmap temp = patterned(16, 2);
        builder.raster(temp);
        // Overwriting the source after the call shows that the builder holds its own copy of the
        // bytes.
        temp.bits.fill('\x55');
    }
    EXPECT_EQ(builder.bytes().mid(8), patterned(16, 2).bits);
}

TEST(RasterOf, RoundTripsReceiptJobs)
{
    // One row, one short of a full band, a full band, and three bands that must be joined again.
    for (int height : {1, 127, 128, 300}) {
        for (bool kick : {false, true}) {
            SCOPED_TRACE(height);
            const MonoBitmap b = patterned(576, height);
            const auto back = pos::rasterOf(pos::receiptJob(b, kick));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, b);
        }
    }
    // Width rounds up to whole bytes.
    const auto odd = pos::rasterOf(pos::receiptJob(patterned(12, 4), false));
    ASSERT_TRUE(odd.has_value());
    // The command carries bytes per row, not dots, so 12 dots come back as 2 × 8 = 16.
    EXPECT_EQ(odd->width, 16);
    EXPECT_EQ(odd->bits, patterned(12, 4).bits);
}

TEST(RasterOf, StopsAtDamageAndKeepsWhatCameBefore)
{
    const MonoBitmap first = patterned(576, 128);
    // Second band of another row width: only the first band counts.
    EscPos mixed;
    mixed.init().raster(first).raster(patterned(384, 20)).cut();
    const auto mixedBack = pos::rasterOf(mixed.bytes());
    ASSERT_TRUE(mixedBack.has_value());
    EXPECT_EQ(*mixedBack, first);

    // Truncated inside the second band.
    const QByteArray two = pos::receiptJob(patterned(576, 200), false);
    // The cut falls 100 bytes into the second band's data. That is more than one whole row of 72,
    // yet the unfinished band is dropped entirely and the height stays 128.
    const auto cut = pos::rasterOf(two.left(5 + 8 + 72 * 128 + 8 + 100));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->height, 128);
    EXPECT_EQ(cut->bits, patterned(576, 200).bits.left(72 * 128));

    // Header with zero bytes per row, header cut short, no raster at all.
    EXPECT_FALSE(pos::rasterOf(QByteArray::fromHex("1b401d7630000000010000")).has_value());
    EXPECT_FALSE(pos::rasterOf(QByteArray::fromHex("1b401d763000480001")).has_value());
    EXPECT_FALSE(pos::rasterOf(pos::drawerJob()).has_value());
    // A job without picture rows gives no value rather than a bitmap of height 0.
    EXPECT_FALSE(pos::rasterOf(pos::receiptJob(MonoBitmap{576, 0, {}}, true)).has_value());
    EXPECT_FALSE(pos::rasterOf(QByteArray()).has_value());
    EXPECT_FALSE(pos::rasterOf(QByteArray::fromHex("1b")).has_value());
}

TEST(RasterOf, SkipsOtherCommandsByTheirLength)
{
    // ESC p carries bytes that look like GS v 0; GS V 41 has a feed byte.
    const QByteArray band = QByteArray::fromHex("1d76300001000100") + QByteArray::fromHex("a5");
    // ESC p takes three bytes, here 00 1d 76, which leaves 30 as a lone byte to step over. 1d 56
    // 31 has no feed byte: reading it as four bytes long would swallow the 1d that opens the band,
    // and the picture would be lost.
    const QByteArray job = QByteArray::fromHex("1b70001d7630") + QByteArray::fromHex("1d564130") + QByteArray::fromHex("1d5631") + band;
    const auto back = pos::rasterOf(job);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->bits, QByteArray::fromHex("a5"));
    EXPECT_EQ(back->height, 1);
}

} // namespace
