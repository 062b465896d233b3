/*
 * Builds ESC/POS printer jobs around a one-bit picture, and reads the picture back out of such a
 * job. The builder methods collect views in call order, and bytes() joins them into one array, so
 * the order of the calls is the order in which the printer acts. rasterOf() walks the finished
 * bytes and puts the bands that raster() made back together.
 */
#include "print/esc_pos.h"

#include "core/errors.h"

#include <algorithm>

namespace pos {

namespace {

constexpr char kInit[] = {0x1B, 0x40};
constexpr char kAlignCentre[] = {0x1B, 0x61, 0x01};
constexpr char kFeed[] = {0x1B, 0x64, 0x03};
constexpr char kCut[] = {0x1D, 0x56, 0x42, 0x30};
constexpr char kDrawerKick[] = {0x1B, 0x70, 0x00, 0x19, char(0xFA)};
constexpr int kBandRows = 128;

} // namespace

// Keeps the view, not the bytes, so the memory behind it must last as long as the builder; the
// constants above and the buffers in m_owned do.
void EscPos::append(QByteArrayView chunk)
{
    m_chunks.push_back(chunk);
    m_size += chunk.size();
}

EscPos& EscPos::init()
{
    append(QByteArrayView(kInit, sizeof kInit));
    return *this;
}

EscPos& EscPos::align()
{
    append(QByteArrayView(kAlignCentre, sizeof kAlignCentre));
    return *this;
}

EscPos& EscPos::raster(const MonoBitmap& bitmap)
{
    const int bpr = bitmap.bytesPerRow();
    if (bitmap.height <= 0 || bpr == 0)
        return *this;
    // The bands below are read straight from this buffer by row offset, so a short one would be
    // read past its end.
    if (bitmap.bits.size() < qsizetype(bpr) * bitmap.height)
        throw ArgumentError(QStringLiteral("EscPos::raster: bitmap holds fewer bytes than its size"));
    // Shares the bitmap's bytes (no copy) so the views stay valid for as long
    // as this builder lives, whatever happens to the caller's bitmap.
    // A moved QByteArray keeps its buffer, so these pointers survive the
    // vector growing.
    const char* bits = m_owned.emplace_back(bitmap.bits).constData();
    // One 8-byte header per band, with the count rounded up: 300 rows give (300 + 127) / 128 = 3
    // headers for bands of 128, 128 and 44 rows. The full size is allocated at once because the
    // views point into it.
    char* header = m_owned.emplace_back(QByteArray(8 * ((bitmap.height + kBandRows - 1) / kBandRows), '\0')).data();
    for (int row = 0; row < bitmap.height; row += kBandRows) {
        const int n = std::min(bitmap.height - row, kBandRows);
        // Bytes per row and row count go low byte first: 300 bytes per row is sent as 44, 1.
        const char h[8] = {0x1D, 0x76, 0x30, 0x00, char(bpr % 256), char((bpr / 256) % 256), char(n % 256), char((n / 256) % 256)};
        std::copy(h, h + 8, header);
        append(QByteArrayView(header, 8));
        header += 8;
        append(QByteArrayView(bits + qsizetype(bpr) * row, qsizetype(bpr) * n));
    }
    return *this;
}

EscPos& EscPos::feed()
{
    append(QByteArrayView(kFeed, sizeof kFeed));
    return *this;
}

EscPos& EscPos::cut()
{
    append(QByteArrayView(kCut, sizeof kCut));
    return *this;
}

EscPos& EscPos::drawerKick()
{
    append(QByteArrayView(kDrawerKick, sizeof kDrawerKick));
    return *this;
}

QByteArray EscPos::bytes() const
{
    QByteArray out;
    out.reserve(m_size);
    for (const auto& chunk : m_chunks)
        out.append(chunk);
    return out;
}

QByteArray receiptJob(const MonoBitmap& bitmap, bool kick)
{
    EscPos job;
    job.init().align().raster(bitmap).feed().cut();
    if (kick)
        job.drawerKick();
    return job.bytes();
}

QByteArray drawerJob()
{
    // The temporary builder lives until the end of this statement, and bytes() has copied
    // everything out by then.
    return EscPos().init().drawerKick().bytes();
}

std::optional<MonoBitmap> rasterOf(const QByteArray& job)
{
    const auto* d = reinterpret_cast<const unsigned char*>(job.constData());
    const qsizetype size = job.size();
    QByteArray collected;
    int rows = 0;
    int width = -1; // bytes per row of the first band
    qsizetype p = 0;
    while (p < size) {
        if (d[p] == 0x1D && p + 2 < size && d[p + 1] == 0x76 && d[p + 2] == 0x30) {
            if (p + 7 >= size)
                break;
            const int b = d[p + 4] + 256 * d[p + 5];
            const int n = d[p + 6] + 256 * d[p + 7];
            const qsizetype data = p + 8;
            const qsizetype length = qsizetype(b) * n;
            // A zero width, a width unlike the first band's, or data running past the end stops
            // the scan; bands collected before that are still returned.
            if (b == 0 || (width >= 0 && b != width) || data + length > size)
                break;
            collected.append(job.constData() + data, length);
            rows += n;
            width = b;
            p = data + length;
        } else if (d[p] == 0x1B && p + 1 < size) {
            const unsigned char cmd = d[p + 1];
            // Skips a command together with its parameters, so that a parameter byte is not taken
            // for the start of a command: three bytes for align and feed, five for the drawer
            // kick, two for init.
            p += cmd == 0x61 || cmd == 0x64 ? 3 : cmd == 0x70 ? 5 : 2;
        } else if (d[p] == 0x1D && p + 1 < size && d[p + 1] == 0x56) {
            // The cut forms 0x41 and 0x42 carry one more parameter, which makes kCut four bytes
            // long.
            p += p + 2 < size && (d[p + 2] == 0x41 || d[p + 2] == 0x42) ? 4 : 3;
        } else {
            ++p;
        }
    }
    if (width <= 0 || rows == 0)
        return std::nullopt;
    MonoBitmap out;
    // Only whole bytes per row are known, so the width comes back as a multiple of 8: 72 bytes
    // give 576.
    out.width = width * 8;
    out.height = rows;
    out.bits = collected;
    return out;
}

} // namespace pos
