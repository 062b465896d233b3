#pragma once

#include <QString>

namespace pos {

// The two receipt paper sizes. Sizes are logical pixels of the layout; the
// page is laid out layoutWidth wide and rendered to the printer's dots.
enum class PaperWidth { mm80, mm58 };

struct PaperMetrics {
    int layoutWidth;
    int dots;
    qreal bodySize;
    qreal shopNameSize;
    qreal titleSize;
    qreal emphasisSize;
    qreal qrSize;
};

// "58" gives mm58; any other text (empty included) gives mm80.
PaperWidth parsePaperWidth(const QString& paper);
const PaperMetrics& paperMetrics(PaperWidth paper);

} // namespace pos
