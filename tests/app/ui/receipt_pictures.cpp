/*
 * Shrinks one-bit print bitmaps to small grey pictures and judges them against stored PNGs.
 * matchesGolden() reduces the bitmap with goldenOf(), finds the file through goldenPath(), then
 * either writes it or compares size first and grey levels second. bitmapOf() goes the other way,
 * from a QImage to packed one-bit rows. The environment picks the source folder, the write mode
 * and how strict missing fonts are.
 */
#include "receipt_pictures.h"

#include "t1_ui/foundation/t1_fonts.h"

#include <QDir>

#include <cmath>

namespace pos::test {

namespace {

QString goldenPath(const QString& name)
{
    return QDir(qEnvironmentVariable("T1_SOURCE_DIR")).filePath(QStringLiteral("tests/app/ui/goldens/%1.png").arg(name));
}

} // namespace

QImage goldenOf(const MonoBitmap& bitmap)
{
    const int w = bitmap.width / 4;
    // Height rounds up, so a last strip of one to three rows still gets a grey row; width rounds
    // down and drops up to three dots on the right.
    const int h = (bitmap.height + 3) / 4;
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* row = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int black = 0;
            int count = 0;
            for (int dy = 0; dy < 4 && y * 4 + dy < bitmap.height; ++dy) {
                for (int dx = 0; dx < 4; ++dx, ++count)
                    black += bitmap.black(x * 4 + dx, y * 4 + dy) ? 1 : 0;
            }
            // Averages over the dots really read: 4 black of 16 gives 255 - 1020 / 16 = 192, and a
            // one-row strip divides by 4.
            row[x] = uchar(255 - 255 * black / std::max(count, 1));
        }
    }
    return out;
}

MonoBitmap bitmapOf(const QImage& mono)
{
    const QImage image = mono.convertToFormat(QImage::Format_Mono);
    MonoBitmap out{image.width(), image.height(), QByteArray()};
    const int bpr = out.bytesPerRow();
    // The colour table decides which bit value is dark; rows are flipped where needed so that a
    // set bit means ink.
    const bool inkIsOne = qGray(image.color(1)) < 128;
    for (int y = 0; y < image.height(); ++y) {
        // QImage pads its scan lines, so only the packed bytes of each row are copied.
        QByteArray row(reinterpret_cast<const char*>(image.constScanLine(y)), bpr);
        if (!inkIsOne) {
            for (char& c : row)
                c = char(~c);
        }
        out.bits += row;
    }
    return out;
}

::testing::AssertionResult matchesGolden(const MonoBitmap& bitmap, const QString& name)
{
    const QImage actual = goldenOf(bitmap);
    const QString path = goldenPath(name);
    if (qEnvironmentVariable("T1_UPDATE_GOLDENS") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        actual.save(path, "PNG");
        return ::testing::AssertionSuccess() << "written " << path.toStdString();
    }
    if (!t1ui::missingFonts().isEmpty()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            return ::testing::AssertionFailure() << "the UI fonts are missing; goldens need them";
        return ::testing::AssertionSuccess() << "skipped: the UI fonts are missing";
    }
    QImage golden(path);
    if (golden.isNull())
        return ::testing::AssertionFailure() << "no golden " << path.toStdString() << " (T1_UPDATE_GOLDENS=1 writes it)";
    golden = golden.convertToFormat(QImage::Format_Grayscale8);
    if (golden.width() != actual.width())
        return ::testing::AssertionFailure() << "width " << actual.width() << " vs golden " << golden.width();
    // A golden of 400 rows allows 12 rows of difference; one of 50 would allow 1, which the floor
    // lifts to 2.
    if (std::abs(golden.height() - actual.height()) > std::max(2, golden.height() * 3 / 100))
        return ::testing::AssertionFailure() << "height " << actual.height() << " vs golden " << golden.height();
    const int rows = std::min(golden.height(), actual.height());
    double sum = 0;
    for (int y = 0; y < rows; ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* g = golden.constScanLine(y);
        for (int x = 0; x < actual.width(); ++x)
            sum += std::abs(int(a[x]) - int(g[x]));
    }
    // Dividing by 255 turns the sum into a fraction from 0 to 1, so the limit of 0.04 is about 10
    // grey levels per pixel.
    const double mean = sum / (double(rows) * actual.width() * 255.0);
    if (mean > 0.04)
        return ::testing::AssertionFailure() << "mean difference " << mean * 100 << " % against " << path.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace pos::test
