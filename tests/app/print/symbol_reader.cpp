/*
 * Turns print output and symbol data into one-bit pictures and has the external zbarimg program
 * read them back. A picture comes from a print job's raster bands or is drawn here from QR modules
 * or Code 128 widths; pictures can be stacked, then zbarRead writes one as a PBM file and returns
 * the decoded texts. The pictures share one layout, rows padded to whole bytes with the leftmost
 * dot in the highest bit, which is what lets bits be appended and written out unchanged.
 */
#include "symbol_reader.h"

#include "print/qr_code.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pos::test {

namespace {

// Sets a dot by OR, so neighbours in the same byte survive: x = 10 is byte 1, mask 0x20. There is
// no bounds check; x and y must lie inside the bitmap.
void setDot(MonoBitmap& b, int x, int y)
{
    b.bits[qsizetype(y) * b.bytesPerRow() + x / 8] = char(b.bits[qsizetype(y) * b.bytesPerRow() + x / 8] | (0x80 >> (x % 8)));
}

MonoBitmap blank(int width, int height)
{
    MonoBitmap b;
    b.width = width;
    b.height = height;
    b.bits = QByteArray(qsizetype(b.bytesPerRow()) * height, '\0');
    return b;
}

} // namespace

MonoBitmap bandsOf(const QByteArray& job)
{
    MonoBitmap out;
    const auto* d = reinterpret_cast<const unsigned char*>(job.constData());
    qsizetype p = 5; // ESC @, ESC a 1
    // Needs a full 8-byte band header before reading it, and stops at the first bytes that are not
    // one, such as the feed or cut after the picture.
    while (p + 8 <= job.size() && d[p] == 0x1D && d[p + 1] == 0x76 && d[p + 2] == 0x30 && d[p + 3] == 0) {
        // Width in bytes and row count are little-endian pairs: 0x48 0x00 is 72 bytes, so 576
        // dots.
        const int bpr = d[p + 4] | d[p + 5] << 8;
        const int rows = d[p + 6] | d[p + 7] << 8;
        out.width = bpr * 8;
        out.height += rows;
        out.bits.append(job.mid(p + 8, qsizetype(bpr) * rows));
        p += 8 + qsizetype(bpr) * rows;
    }
    return out;
}

QByteArray pbmOf(const MonoBitmap& bitmap)
{
    return QByteArray("P4\n") + QByteArray::number(bitmap.width) + ' ' + QByteArray::number(bitmap.height) + '\n' + bitmap.bits;
}

QStringList zbarRead(const MonoBitmap& bitmap, const QString& name)
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty()) {
        ADD_FAILURE() << "zbarimg not found; scripts/setup installs zbar-tools";
        return {};
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(name + QStringLiteral(".pbm"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pbmOf(bitmap)) < 0) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    // Closing flushes the data, so the other process sees the whole file.
    file.close();
    QProcess proc;
    proc.start(zbar, {QStringLiteral("-q"), QStringLiteral("--raw"), path});
    if (!proc.waitForFinished(30000)) {
        ADD_FAILURE() << "zbarimg did not finish";
        return {};
    }
    // --raw prints each symbol's bytes followed by a line feed.
    QString out = QString::fromUtf8(proc.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.isEmpty() ? QStringList{} : out.split(QLatin1Char('\n'));
}

MonoBitmap qrBitmap(const QString& text, int scale)
{
    const auto qr = QrCode::encode(text);
    if (!qr)
        return {};
    // Four quiet modules on each side make the 8: 21 modules at scale 4 give (21 + 8) × 4 = 116
    // dots.
    const int side = (qr->size() + 8) * scale;
    MonoBitmap b = blank(side, side);
    for (int r = 0; r < qr->size(); ++r)
        for (int c = 0; c < qr->size(); ++c)
            if (qr->dark(r, c))
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        setDot(b, (c + 4) * scale + dx, (r + 4) * scale + dy);
    return b;
}

MonoBitmap code128Bitmap(const std::vector<int>& widths, int moduleDots, int height)
{
    // Starts at 20 for the ten quiet modules on each side.
    int modules = 20;
    for (int w : widths)
        modules += w;
    MonoBitmap b = blank(modules * moduleDots, height);
    int x = 10 * moduleDots;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const int w = widths[i] * moduleDots;
        // Widths alternate bar and space, starting with a bar, so the even entries are drawn and
        // the odd ones just move x on.
        if (i % 2 == 0)
            for (int y = 0; y < height; ++y)
                for (int dx = 0; dx < w; ++dx)
                    setDot(b, x + dx, y);
        x += w;
    }
    return b;
}

MonoBitmap stacked(const std::vector<MonoBitmap>& parts)
{
    MonoBitmap out;
    for (const auto& p : parts) {
        // The width ends up as that of the last part; rows line up only if the parts are equally
        // wide.
        out.width = p.width;
        out.height += p.height;
        out.bits.append(p.bits);
    }
    return out;
}

} // namespace pos::test
