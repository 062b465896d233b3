// The back office's kitchen: the tickets it makes when items are fired,
// listed in the stations' feeds and published on the live link.
#include "fake_back_office/fake_back_office.h"
#include "fake_back_office/fake_live_link.h"

#include <algorithm>
#include <map>
#include <utility>

namespace pos::test {

namespace {

// Turns ids into comparable text: the number 7 and the string "7" both give "7", while null, and
// so a missing field, gives an empty string.
std::string text(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return std::string();
    return value.dump();
}

const Json& field(const Json& object, const char* key)
{
    // One shared null stands for a missing key or a non-object, so lookups can be chained without
    // checks. A found value is returned by reference and lives only as long as the object it came
    // from.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

int intOf(const Json& value, int fallback)
{
    // Only JSON integers count; 2.0 or "2" gives the fallback.
    return value.is_number_integer() ? value.get<int>() : fallback;
}

// The station of an item: the best route of the setup (a product scores 8,
// a category 4, order types 1), else the first "prep" station by sort, else
// the first station by sort; none without stations.
std::string stationOf(const Json& setup, const Json& order, const Json& item)
{
    const Json& stations = field(setup, "stations");
    if (!stations.is_array() || stations.empty())
        return std::string();
    const std::string product = text(field(item, "productId"));
    const std::string category = text(field(item, "categoryId"));
    const std::string type = text(field(order, "type"));
    std::string best;
    // Starts below 0 so that a route without conditions, which scores 0, can still be chosen.
    int bestScore = -1;
    const Json& routes = field(setup, "routes");
    for (const Json& route : routes.is_array() ? routes : Json::array()) {
        const std::string station = text(field(route, "stationId"));
        const bool known = std::any_of(stations.begin(), stations.end(),
                                       [&](const Json& s) { return text(field(s, "id")) == station; });
        // A route is passed over when its station is not in the setup or when it names a brand.
        if (!known || !text(field(route, "brandId")).empty())
            continue;
        int score = 0;
        // A condition that is set must match or the route is out; one left empty accepts the item
        // and adds nothing. Category plus order type makes 5, which still loses to a product alone
        // with 8.
        if (const std::string p = text(field(route, "productId")); !p.empty()) {
            if (p != product)
                continue;
            score += 8;
        }
        if (const std::string c = text(field(route, "categoryId")); !c.empty()) {
            if (c != category)
                continue;
            score += 4;
        }
        const Json& types = field(route, "orderTypes");
        if (types.is_array() && !types.empty()) {
            if (std::none_of(types.begin(), types.end(), [&](const Json& t) { return text(t) == type; }))
                continue;
            score += 1;
        }
        // Strictly greater, so of two routes with equal scores the earlier one in the setup wins.
        if (score > bestScore) {
            bestScore = score;
            best = station;
        }
    }
    if (!best.empty())
        return best;
    // Reached only when no route matched. The sort works on a copy and is stable: stations with
    // the same sort, or with none (taken as 0), keep their order in the setup.
    std::vector<Json> sorted(stations.begin(), stations.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Json& a, const Json& b) { return intOf(field(a, "sort"), 0) < intOf(field(b, "sort"), 0); });
    for (const Json& s : sorted) {
        // A station without a kind counts as "prep".
        if (text(field(s, "kind")).empty() || text(field(s, "kind")) == "prep")
            return text(field(s, "id"));
    }
    return text(field(sorted.front(), "id"));
}

// The modifiers of a priced item as the kitchen reads them: each with both
// names and its quantity.
Json kitchenModifiers(const Json& item)
{
    Json out = Json::array();
    const Json& modifiers = field(item, "modifiers");
    for (const Json& m : modifiers.is_array() ? modifiers : Json::array()) {
        if (m.is_object())
            out.push_back(Json{{"nameAr", field(m, "nameAr")}, {"nameEn", field(m, "nameEn")}, {"qty", field(m, "qty")}});
    }
    return out;
}

// A combo's chosen components named from the catalog, as the kitchen reads
// them; a component the catalog does not hold is left out.
Json kitchenCombo(const FakeSyncState& sync, const Json& item)
{
    Json out = Json::array();
    const Json& combo = field(item, "combo");
    const QList<FakeSyncState::Row> products = sync.catalog.value(QStringLiteral("products"));
    for (const Json& pick : combo.is_array() ? combo : Json::array()) {
        const std::string productId = text(field(pick, "productId"));
        // The first product with the id names the component. A component picked twice is listed
        // twice, as each pick is looked up by itself.
        for (const FakeSyncState::Row& row : products) {
            if (text(field(row.json, "id")) == productId) {
                out.push_back(Json{{"nameAr", field(row.json, "name_ar")}, {"nameEn", field(row.json, "name_en")}});
                break;
            }
        }
    }
    return out;
}

} // namespace

void publishKitchenTickets(FakeBackOffice& office, const QString& branchId, const Json& order,
                           const std::vector<Json>& fired)
{
    FakeRestaurantState& r = office.state().restaurant;
    // When switched off, nothing happens at all: no ticket number is used and no feed changes.
    if (r.kitchenEvents == FakeRestaurantState::KitchenEvents::off || fired.empty())
        return;
    // A branch with its own setup uses that one alone; nothing is merged in from the shared setup.
    const auto own = r.setups.constFind(branchId);
    const Json& setup = own != r.setups.constEnd() ? *own : r.setup;

    // One ticket per station and course, in the order of their first item.
    std::vector<std::pair<std::pair<std::string, int>, Json>> groups;
    for (const Json& item : fired) {
        const std::string station = stationOf(setup, order, item);
        // An item without a station appears on no ticket.
        if (station.empty())
            continue;
        // A missing course counts as 1. Burger (grill, 1), cola (bar, 1), steak (grill, 2) and
        // fries (grill, 1) make three tickets: grill/1 with burger and fries, bar/1, and grill/2.
        const std::pair<std::string, int> at{station, intOf(field(item, "course"), 1)};
        // A linear search over a vector keeps the groups in order of first appearance, which a map
        // would sort away; ticket numbers follow that order.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == at; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {at, Json::array()});
        // Fields the item lacks are written as null rather than left out, so each line has the
        // same keys.
        group->second.push_back(Json{{"id", field(item, "id")},
                                     {"nameAr", field(item, "nameAr")},
                                     {"nameEn", field(item, "nameEn")},
                                     {"qty", field(item, "qty")},
                                     {"notes", field(item, "notes")},
                                     {"seat", field(item, "seat")},
                                     {"status", "fired"},
                                     {"modifiers", kitchenModifiers(item)},
                                     {"combo", kitchenCombo(office.state().sync, item)}});
    }
    for (auto& [at, items] : groups) {
        // The counter lives in the restaurant state, so numbers run on across calls and stations.
        const std::string id = "kt-" + std::to_string(r.nextTicket++);
        Json event{{"ticket",
                    {{"id", id},
                     {"stationId", at.first},
                     {"orderId", field(order, "id")},
                     {"course", at.second},
                     {"status", "new"}}},
                   {"order",
                    {{"id", field(order, "id")},
                     {"localId", field(order, "localId")},
                     {"number", field(order, "number")},
                     {"type", field(order, "type")},
                     {"notes", field(order, "notes")}}},
                   {"ageSec", 0},
                   {"items", std::move(items)}};
        // The lookup creates a station's feed on its first ticket; it is not an array yet, and
        // push_back needs one.
        Json& feed = r.feeds[QString::fromStdString(at.first)];
        if (!feed.is_array())
            feed = Json::array();
        // The feed takes its copy before the held branch moves the event away; swapping the two
        // would list an empty ticket. A held ticket is therefore already in the feed while the
        // live link has not announced it.
        feed.push_back(event);
        if (r.kitchenEvents == FakeRestaurantState::KitchenEvents::held)
            r.heldKitchenEvents.append(Json{{"type", "ticket.new"}, {"data", std::move(event)}});
        else
            office.live().push(QStringLiteral("ticket.new"), event);
    }
}

int FakeBackOffice::releaseKitchenEvents()
{
    // Taking the list out first leaves the state empty, so a second call sends nothing and returns
    // 0. Events go out in the order they were held.
    const QList<Json> held = std::exchange(state().restaurant.heldKitchenEvents, {});
    for (const Json& event : held)
        live().push(QString::fromStdString(text(field(event, "type"))), field(event, "data"));
    // Counts events, not receivers: an event pushed while no device is connected counts as well.
    return static_cast<int>(held.size());
}

} // namespace pos::test
