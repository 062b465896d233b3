#pragma once

#include "print/mono_bitmap.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

namespace pos {

// Builds one ESC/POS job. Each command appends its bytes and returns the
// builder so commands chain; raster bands are kept as views on the bitmap's
// (shared) bytes and copied once, by bytes().
class EscPos {
public:
    EscPos& init();       // ESC @
    EscPos& align();      // ESC a 1: centre what follows
    // GS v 0, bands of at most 128 rows. Throws pos::ArgumentError when the
    // bitmap holds fewer bytes than its width and height need.
    EscPos& raster(const MonoBitmap& bitmap);
    EscPos& feed();       // ESC d 3
    EscPos& cut();        // GS V 66 48: feed to the cutter + 48, partial cut
    EscPos& drawerKick(); // ESC p 0 25 250: pin 2, 50 ms on, 500 ms off

    // The whole job as one byte array.
    QByteArray bytes() const;

private:
    void append(QByteArrayView chunk);

    std::vector<QByteArray> m_owned; // keeps the bytes the views point into
    std::vector<QByteArrayView> m_chunks;
    qsizetype m_size = 0;
};

// init, align, raster, feed, cut and, when kick is set, the drawer pulse after
// the cut. A bitmap of height 0 adds no raster command.
QByteArray receiptJob(const MonoBitmap& bitmap, bool kick);

// The drawer-only job: 1B 40 1B 70 00 19 FA.
QByteArray drawerJob();

// The raster picture inside a job (for transports that print pictures), or
// nothing when the job holds none. A damaged or truncated job ends the scan and
// keeps what was read before it; a band with another row width ends it too.
// The width is the band's bytes per row x 8.
std::optional<MonoBitmap> rasterOf(const QByteArray& job);

} // namespace pos
