/*
 * Converts kitchen stations and routing rules to and from JSON, and picks the station one fired
 * item goes to. Some fields are read under a camel-case key or its snake-case twin, while writing
 * uses camel case alone. routeStation scores the rules that match and falls back to the stations'
 * sort order when none does. Nothing here keeps state: a call works on the lists it is given.
 */
#include "restaurant/kitchen_station.h"

#include "restaurant/rest_json.h"

#include <algorithm>

namespace pos {

namespace rj = restjson;

Json KitchenStation::toJson() const
{
    Json out = Json::object();
    out["id"] = utf8(id);
    out["nameAr"] = utf8(nameAr);
    out["nameEn"] = rj::textOrNull(nameEn);
    out["kind"] = utf8(kind);
    out["targetMinutes"] = targetMinutes;
    out["sort"] = sort;
    out["deviceId"] = rj::textOrNull(deviceId);
    return out;
}

KitchenStation KitchenStation::fromJson(const Json& json)
{
    KitchenStation station;
    station.id = rj::s(rj::at(json, "id"));
    station.nameAr = rj::s(rj::twin(json, "nameAr", "name_ar"));
    station.nameEn = rj::ns(rj::twin(json, "nameEn", "name_en"));
    // A missing or null kind leaves the member's default in place; assigning without the test
    // would overwrite it.
    const Json& kind = rj::at(json, "kind");
    if (!kind.is_null())
        station.kind = rj::s(kind);
    station.targetMinutes = rj::i(rj::twin(json, "targetMinutes", "target_minutes"), 12);
    station.sort = rj::i(rj::at(json, "sort"), 0);
    station.deviceId = rj::ns(rj::twin(json, "deviceId", "device_id"));
    return station;
}

Json StationRoute::toJson() const
{
    Json out = Json::object();
    out["stationId"] = utf8(stationId);
    out["categoryId"] = rj::textOrNull(categoryId);
    out["productId"] = rj::textOrNull(productId);
    Json types = Json::array();
    for (const QString& type : orderTypes)
        types.push_back(utf8(type));
    out["orderTypes"] = std::move(types);
    out["brandId"] = rj::textOrNull(brandId);
    return out;
}

StationRoute StationRoute::fromJson(const Json& json)
{
    StationRoute route;
    route.stationId = rj::s(rj::twin(json, "stationId", "station_id"));
    route.categoryId = rj::ns(rj::twin(json, "categoryId", "category_id"));
    route.productId = rj::ns(rj::twin(json, "productId", "product_id"));
    const Json& types = rj::at(json, "orderTypes");
    // Anything but a list leaves the order types empty, which routeStation takes as every type.
    if (types.is_array()) {
        for (const Json& type : types)
            route.orderTypes.append(rj::s(type));
    }
    route.brandId = rj::ns(rj::at(json, "brandId"));
    return route;
}

std::optional<QString> routeStation(const std::optional<QString>& categoryId, OrderType orderType,
                                    const std::optional<QString>& productId, const std::vector<StationRoute>& routes,
                                    const std::vector<KitchenStation>& stations)
{
    if (stations.empty())
        return std::nullopt;
    const auto known = [&](const QString& id) {
        return std::any_of(stations.begin(), stations.end(), [&](const KitchenStation& s) { return s.id == id; });
    };
    const QString wire = orderTypeWire(orderType);
    const StationRoute* best = nullptr;
    int bestScore = -1;
    for (const StationRoute& route : routes) {
        // A route to a station that left the setup would otherwise win and return an id no station
        // has.
        if (!known(route.stationId) || route.brandId)
            continue;
        // An item without a product id compares unequal to a route that names one, so such a route
        // cannot match it.
        if (route.productId && route.productId != productId)
            continue;
        if (route.categoryId && route.categoryId != categoryId)
            continue;
        if (!route.orderTypes.isEmpty() && !route.orderTypes.contains(wire))
            continue;
        // The weights let a product rule (8) beat a category rule limited by order type (4 + 1 =
        // 5). A route without conditions scores 0, which still beats the starting -1.
        const int score = (route.productId ? 8 : 0) + (route.categoryId ? 4 : 0) + (route.orderTypes.isEmpty() ? 0 : 1);
        if (score > bestScore) {
            best = &route;
            bestScore = score;
        }
    }
    if (best)
        return best->stationId;

    std::vector<const KitchenStation*> sorted;
    sorted.reserve(stations.size());
    for (const KitchenStation& station : stations)
        sorted.push_back(&station);
    // Stable, so stations of equal sort stay in the order of the setup.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KitchenStation* a, const KitchenStation* b) { return a->sort < b->sort; });
    for (const KitchenStation* station : sorted) {
        if (station->kind == QLatin1String("prep"))
            return station->id;
    }
    // There is a first element, since an empty setup returned at the top.
    return sorted.front()->id;
}

} // namespace pos
