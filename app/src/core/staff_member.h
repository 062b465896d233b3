#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// An entry of the branch's staff list.
struct StaffMember {
    QString id;
    QString name; // empty when unknown
    bool hasPin = false;
    bool isOwner = false;
    std::optional<QString> roleAr;
    std::optional<QString> roleEn;

    // Reads the back office's list ("has_pin", "is_owner") and the saved
    // form alike; a flag counts only when it is JSON true, and "has_pin"
    // true wins over "hasPin".
    static StaffMember fromJson(const Json& json);
    // {"id", "name", "has_pin", "is_owner", "roleAr", "roleEn"}
    Json toJson() const;

    // The avatar letter: the first code point of the trimmed name, or "؟".
    QString initial() const;

    bool operator==(const StaffMember& other) const = default;
};

} // namespace pos
