/*
 * Checks the QR encoder at error correction level M: the version it picks for a length, the limit
 * beyond which it gives nothing, and the module grid. The last test prints codes through a raster
 * job and has zbar read them back.
 */
#include "print/qr_code.h"

#include "print/esc_pos.h"
#include "symbol_reader.h"

#include <gtest/gtest.h>

using pos::QrCode;

namespace {

TEST(QrCodeTest, SmallestVersionAtLevelM)
{
    struct Case {
        int length;
        int version;
    };
    // Byte-mode capacities at level M: version 1 holds 14 bytes, 2 holds 26,
    // 40 holds 2331.
    const Case cases[] = {{1, 1}, {14, 1}, {15, 2}, {26, 2}, {2331, 40}};
    // 14 and 15, like 26, sit at the edge of a version, where an error of one byte would pick the
    // wrong size. Version 2 measures 17 + 4 × 2 = 25 modules a side.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const auto qr = QrCode::encode(QString(c.length, QLatin1Char('a')));
        ASSERT_TRUE(qr.has_value());
        EXPECT_EQ(qr->version(), c.version);
        EXPECT_EQ(qr->size(), 17 + 4 * c.version);
    }
}

TEST(QrCodeTest, TooLongForVersion40GivesNothing)
{
    EXPECT_FALSE(QrCode::encode(QString(2332, QLatin1Char('a'))).has_value());
    // UTF-8 bytes count, not characters: 1200 Arabic letters are 2400 bytes.
    EXPECT_FALSE(QrCode::encode(QString(1200, QChar(0x0628))).has_value());
}

TEST(QrCodeTest, FinderPatternInTheCorner)
{
    const auto qr = QrCode::encode(QStringLiteral("x"));
    ASSERT_TRUE(qr.has_value());
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(qr->dark(0, i));
        EXPECT_TRUE(qr->dark(i, 0));
    }
    // (1, 1) lies in the light ring inside the dark border. Coordinates outside the grid read as
    // light instead of failing.
    EXPECT_FALSE(qr->dark(1, 1));
    EXPECT_FALSE(qr->dark(-1, 0));
    EXPECT_FALSE(qr->dark(0, qr->size()));
}

TEST(QrCodeTest, ReadsBackWithZbarThroughARasterJob)
{
    const QString invoiceLike = QString::fromLatin1(QByteArray(520, 'Q').toBase64()); // ~700 characters
    const QString cases[] = {
        QStringLiteral("https://example.invalid/t/ABC123"),
        invoiceLike,
        QStringLiteral("AQ5Ti2Kq2Kkg2KfZhNmF2KrYrNixAg8zMDAwMDAwMDAwMDAwMDM="),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.left(40).toStdString());
        // The drawer kick is included to show that the bytes after the picture do not disturb it.
        const auto job = pos::receiptJob(pos::test::qrBitmap(text, 3), true);
        EXPECT_EQ(pos::test::zbarRead(pos::test::bandsOf(job), QStringLiteral("qr")), QStringList{text});
    }
}

} // namespace
