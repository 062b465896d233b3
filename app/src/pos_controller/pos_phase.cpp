/*
 * Maps a till phase to fixed text; the prefixed form is built from the plain one, so both share
 * its fallback.
 */
#include "pos_controller/pos_phase.h"

namespace pos {

QString posPhaseName(PosPhase phase)
{
    switch (phase) {
    case PosPhase::loading:
        return QStringLiteral("loading");
    case PosPhase::unpaired:
        return QStringLiteral("unpaired");
    case PosPhase::locked:
        return QStringLiteral("locked");
    case PosPhase::selling:
        return QStringLiteral("selling");
    }
    // Reached only when the value matches no enumerator, such as one cast from an integer.
    return QStringLiteral("loading");
}

QString posPhaseText(PosPhase phase)
{
    return QStringLiteral("PosPhase.") + posPhaseName(phase);
}

} // namespace pos
