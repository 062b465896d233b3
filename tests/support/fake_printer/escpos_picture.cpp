/*
 * Walks the job from the start, stepping over known commands together with their parameters so
 * that these are not taken for commands. Raster bands are collected on the way, and pulses and
 * cuts are counted. The bands become one image only after the walk, when the total row count is
 * known.
 */
#include "fake_printer/escpos_picture.h"

#include <vector>

namespace pos::test {

EscPosPrintout readEscPos(const QByteArray& job)
{
    EscPosPrintout out;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(job.at(i)); };
    std::vector<QByteArray> bands;
    int bytesPerRow = 0;
    int rows = 0;
    qsizetype p = 0;
    while (p < job.size()) {
        if (at(p) == 0x1D && p + 7 < job.size() && at(p + 1) == 'v' && at(p + 2) == '0') {
            // Low byte first: 0x48 0x00 gives 72 bytes per row, a picture 576 dots wide.
            const int bpr = at(p + 4) | at(p + 5) << 8;
            const int n = at(p + 6) | at(p + 7) << 8;
            const qsizetype size = qsizetype(bpr) * n;
            // A band cut short or of another width ends the walk; what was gathered before it is
            // kept.
            if (p + 8 + size > job.size() || (bytesPerRow && bpr != bytesPerRow))
                break;
            bytesPerRow = bpr;
            rows += n;
            bands.push_back(job.mid(p + 8, size));
            p += 8 + size;
        } else if (at(p) == 0x1B && p + 1 < job.size()) {
            const unsigned char c = at(p + 1);
            if (c == 'p') {
                ++out.drawerPulses;
                p += 5;
            } else {
                p += (c == 'a' || c == 'd') ? 3 : 2;
            }
        } else if (at(p) == 0x1D && p + 1 < job.size() && at(p + 1) == 'V') {
            ++out.cuts;
            p += (p + 2 < job.size() && (at(p + 2) == 'A' || at(p + 2) == 'B')) ? 4 : 3;
        } else {
            ++p;
        }
    }
    if (rows == 0)
        return out;
    QImage picture(bytesPerRow * 8, rows, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    int y = 0;
    for (const QByteArray& band : bands) {
        // Copied row by row, since QImage pads scan lines to 32 bits while band rows are packed.
        for (qsizetype r = 0; r < band.size() / bytesPerRow; ++r, ++y)
            std::copy_n(band.constData() + r * bytesPerRow, bytesPerRow, picture.scanLine(y));
    }
    out.picture = picture;
    return out;
}

} // namespace pos::test
