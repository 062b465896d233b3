#pragma once

#include "hardware/scale_config.h"
#include "hardware/scale_reading.h"

#include <QString>

#include <optional>

namespace pos {

struct ScaleFrameResult {
    std::optional<ScaleReading> carry;   // kept for the next frame (nci only)
    std::optional<ScaleReading> report;  // the reading to deliver, if any
};

// Reads one frame of the given protocol. `carried` is what the previous
// frame left (nci sends the weight and its status in two frames).
ScaleFrameResult parseScaleFrame(ScaleProtocol protocol, const QString& frame,
                                 const std::optional<ScaleReading>& carried);

// Kilograms per unit: kg 1, g 0.001, lb 0.45359237, oz 0.028349523125; any
// other unit counts as 1.
Dec scaleUnitFactor(const QString& unit);

} // namespace pos
