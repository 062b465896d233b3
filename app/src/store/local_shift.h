#pragma once

#include "core/cash_count.h"
#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// A till shift as the store keeps it (JSON in the shifts table). Immutable:
// changes make a new value through copyWith.
struct LocalShift {
    QString localId{};
    QString userId{};
    QString userName{};
    QString openedAt{};
    CashCount openingCount{};
    QString openingFloat = QStringLiteral("0.00");
    QString status = QStringLiteral("open");
    std::optional<QString> serverId{};
    std::optional<QString> number{};
    std::optional<QString> closedAt{};
    std::optional<CashCount> closingCount{};
    std::optional<QString> counted{};
    std::optional<Json> z{};

    // What copyWith may change; a field left empty keeps its value (a field
    // cannot be set back to none this way).
    struct Changes {
        std::optional<QString> closedAt{};
        std::optional<CashCount> closingCount{};
        std::optional<QString> counted{};
        std::optional<QString> number{};
        std::optional<QString> serverId{};
        std::optional<QString> status{};
        std::optional<Json> z{};
    };

    // Reads the stored form. Throws TypeError when localId, userId or
    // openedAt is missing or not a text, when a count is not a number, or
    // when z is present but not an object. Counts with a fraction are cut
    // towards zero.
    static LocalShift fromJson(const Json& json);
    // All 13 keys in field order, nulls included.
    Json toJson() const;
    LocalShift copyWith(const Changes& changes) const;

    bool operator==(const LocalShift&) const = default;
};

} // namespace pos
