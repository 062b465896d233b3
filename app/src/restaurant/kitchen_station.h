#pragma once

#include "core/json.h"
#include "restaurant/order_type.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

// The station an item goes to. Only routes to a station of the setup count;
// a route matches when each condition it sets holds (a route naming a brand
// never does: fired items carry none). The best match wins (product 8,
// category 4, order types 1; the earlier of equal scores); without one, the
// first "prep" station by sort, else the first station by sort. None only
// when there are no stations.
std::optional<QString> routeStation(const std::optional<QString>& categoryId, OrderType orderType,
                                    const std::optional<QString>& productId, const std::vector<StationRoute>& routes,
                                    const std::vector<KitchenStation>& stations);

} // namespace pos
