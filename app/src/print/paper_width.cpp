/*
 * Maps the stored paper text to one of two constant sets of measures; the reference paperMetrics
 * returns stays valid while the program runs.
 */
#include "print/paper_width.h"

namespace pos {

namespace {

constexpr PaperMetrics kMm80{302, 576, 12, 18, 13, 14, 112};
constexpr PaperMetrics kMm58{220, 384, 10.5, 16.5, 11.5, 12.5, 92};

} // namespace

PaperWidth parsePaperWidth(const QString& paper)
{
    return paper == QLatin1String("58") ? PaperWidth::mm58 : PaperWidth::mm80;
}

const PaperMetrics& paperMetrics(PaperWidth paper)
{
    return paper == PaperWidth::mm58 ? kMm58 : kMm80;
}

} // namespace pos
