#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pos {

// A kitchen station of the restaurant setup: where fired items are made.
struct KitchenStation {
    QString id = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    // "prep" unless the back office says otherwise.
    QString kind = QStringLiteral("prep");
    int targetMinutes = 12;
    int sort = 0;
    std::optional<QString> deviceId = {};

    // "id", "nameAr", "nameEn", "kind", "targetMinutes", "sort", "deviceId".
    Json toJson() const;
    // Reads camel or snake keys; missing keys take the defaults above.
    static KitchenStation fromJson(const Json& json);
};

// A rule sending items to a station: by product, by category, by order type
// (wire names; empty means every type) and by brand.
struct StationRoute {
    QString stationId = {};
    std::optional<QString> categoryId = {};
    std::optional<QString> productId = {};
    QStringList orderTypes = {};
    std::optional<QString> brandId = {};

    // "stationId", "categoryId", "productId", "orderTypes", "brandId".
    Json toJson() const;
    // Reads camel or snake keys; every element of "orderTypes" as text.
    static StationRoute fromJson(const Json& json);
};

} // namespace pos
