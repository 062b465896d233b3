#pragma once

#include <QByteArray>
#include <QImage>

namespace pos::test {

// What a receipt printer would do with a job: the GS v 0 raster bands
// stacked into one black-on-white picture (null when the job has none), and
// how many drawer pulses (ESC p) and cuts (GS V) it holds. Read the way a
// printer reads commands, independent of the app's own job reader.
struct EscPosPrintout {
    QImage picture;
    int drawerPulses = 0;
    int cuts = 0;
};

EscPosPrintout readEscPos(const QByteArray& job);

} // namespace pos::test
