/*
 * Builds the byte stream for a receipt printer and can read such a stream back to find a drawer
 * pulse.
 */
#include "hardware/job_for.h"

#include "print/esc_pos.h"

namespace pos {

QByteArray jobFor(const MonoBitmap& bitmap, const PrinterConfig& config, bool openDrawer)
{
    return receiptJob(trimBottom(bitmap), openDrawer && config.openDrawer);
}

bool jobKicksDrawer(const QByteArray& job)
{
    // Walks the commands the job builder writes, skipping raster data so a
    // picture byte pattern is never taken for a command.
    qsizetype p = 0;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(job.at(i)); };
    while (p < job.size()) {
        const unsigned char b = at(p);
        if (b == 0x1D && p + 7 < job.size() && at(p + 1) == 0x76 && at(p + 2) == 0x30) {
            // Width in bytes and row count are stored low byte first: 48, 0 and 100, 0 mean 48 x
            // 100, so 4808 bytes are skipped with the header.
            const qsizetype bpr = at(p + 4) + 256 * at(p + 5);
            const qsizetype rows = at(p + 6) + 256 * at(p + 7);
            p += 8 + bpr * rows;
        } else if (b == 0x1B && p + 1 < job.size()) {
            const unsigned char c = at(p + 1);
            if (c == 0x70)
                return true;
            // These two commands carry one parameter byte. Skipping too few bytes would read a
            // parameter as a command.
            p += (c == 0x61 || c == 0x64) ? 3 : 2;
        } else if (b == 0x1D && p + 1 < job.size() && at(p + 1) == 0x56) {
            // Cut modes 0x41 and 0x42 carry an extra feed byte.
            p += (p + 2 < job.size() && (at(p + 2) == 0x41 || at(p + 2) == 0x42)) ? 4 : 3;
        } else {
            ++p;
        }
    }
    return false;
}

} // namespace pos
