#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

enum class ScaleProtocol { continuous, mtSics, nci, dibal };

// "continuous", "mt_sics", "nci", "dibal"
QString scaleProtocolWireName(ScaleProtocol protocol);
// Lower-cased, blanks, "_" and "-" removed: "mtsics", "sics", "mettler" give
// mtSics; "nci", "toledo8217", "8217", "casecr", "ecr" give nci; "dibal"
// gives dibal; anything else continuous.
ScaleProtocol parseScaleProtocol(const std::optional<QString>& text);

// The device's scale settings.
struct ScaleConfig {
    QString kind = QStringLiteral("none");  // "none", "serial", "usb", "bluetooth" or "barcode"
    std::optional<QString> port;
    int baud = 9600;
    ScaleProtocol protocol = ScaleProtocol::continuous;

    bool connected() const;

    static ScaleConfig fromJson(const Json& json);
    // {"kind", "port", "baud", "protocol"}
    Json toJson() const;

    bool operator==(const ScaleConfig&) const = default;
};

} // namespace pos
