#pragma once

#include <QString>

namespace pos {

// Where the till stands. The order matters to the router: every phase after
// unpaired means the device is paired.
enum class PosPhase { loading, unpaired, locked, selling };

// "loading", "unpaired", "locked", "selling"
QString posPhaseName(PosPhase phase);
// "PosPhase." followed by the member name.
QString posPhaseText(PosPhase phase);

} // namespace pos
