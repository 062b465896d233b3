#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// The paired device, as the back office describes it at pairing and as the
// till saves it.
struct DeviceInfo {
    QString deviceId;
    QString tenantId;
    // Short code; also the prefix of local sale and refund numbers.
    QString code;
    QString name;
    // "cashier", "waiter", "kiosk", "kitchen", "ready_board" or "customer_display".
    QString mode;
    QString branchId;
    QString branchNameAr; // empty when unknown
    std::optional<QString> branchNameEn;
    std::optional<QString> branchCode;
    std::optional<QString> warehouseId;
    std::optional<QString> cashBoxId;

    // Reads the pairing reply and the saved form alike. Values read as text
    // take the text of whatever JSON value is there (a missing one reads as
    // "null"); a missing name falls back to the code, a missing mode to
    // "cashier", a missing branch to an empty one.
    static DeviceInfo fromPair(const Json& json);
    // {"deviceId", "tenantId", "code", "name", "mode",
    //  "branch": {"id", "nameAr", "nameEn", "code"}, "warehouseId", "cashBoxId"}
    Json toJson() const;

    bool operator==(const DeviceInfo& other) const = default;
};

} // namespace pos
