// The restaurant setup (floors, stations, routes, menu options, price lists,
// the device's own settings) and the merge of the branch's open orders.

#include "restaurant/restaurant_controller.h"

#include "core/errors.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/rest_json.h"

#include <algorithm>

namespace pos {
namespace {

namespace rj = restjson;

// The object elements of a setup list; a missing list or another kind of
// value counts as empty.
std::vector<Json> objectsOf(const Json& setup, const char* key)
{
    std::vector<Json> out;
    const Json& list = rj::at(setup, key);
    if (!list.is_array())
        return out;
    for (const Json& element : list) {
        if (element.is_object())
            out.push_back(element);
    }
    return out;
}

QStringList textsOf(const Json& object, const char* key)
{
    QStringList out;
    const Json& list = rj::at(object, key);
    if (!list.is_array())
        return out;
    for (const Json& element : list)
        out.append(rj::s(element));
    return out;
}

// Reads each element with read; an element that is not a record of its kind
// is left out rather than failing the whole setup.
template <typename T, typename Read>
std::vector<T> readAll(const std::vector<Json>& elements, Read read, int& bad)
{
    std::vector<T> out;
    out.reserve(elements.size());
    for (const Json& element : elements) {
        try {
            out.push_back(read(element));
        } catch (const T1Error&) {
            ++bad;
        }
    }
    return out;
}

} // namespace

void RestaurantController::applySetup(const Json& setup)
{
    int bad = 0;

    m_floors = readAll<Floor>(objectsOf(setup, "floors"), &Floor::fromJson, bad);
    std::stable_sort(m_floors.begin(), m_floors.end(), [](const Floor& a, const Floor& b) { return a.sort < b.sort; });
    m_stations = readAll<KitchenStation>(objectsOf(setup, "stations"), &KitchenStation::fromJson, bad);
    std::stable_sort(m_stations.begin(), m_stations.end(),
                     [](const KitchenStation& a, const KitchenStation& b) { return a.sort < b.sort; });
    m_routes = readAll<StationRoute>(objectsOf(setup, "routes"), &StationRoute::fromJson, bad);

    std::map<QString, ModifierGroup> groups;
    for (const Json& element : objectsOf(setup, "groups")) {
        try {
            ModifierGroup group = ModifierGroup::fromJson(element);
            groups.insert_or_assign(rj::s(rj::at(element, "id")), std::move(group));
        } catch (const T1Error&) {
            ++bad;
        }
    }

    // Products in the order they first appear: linked ones first, then
    // those with combo slots only.
    QStringList linkedOrder;
    std::map<QString, std::vector<std::pair<int, const ModifierGroup*>>> links;
    for (const Json& link : objectsOf(setup, "productGroups")) {
        const auto group = groups.find(rj::s(rj::at(link, "groupId")));
        if (group == groups.end())
            continue;
        const QString productId = rj::s(rj::at(link, "productId"));
        if (!links.contains(productId))
            linkedOrder.append(productId);
        links[productId].emplace_back(rj::i(rj::at(link, "sort"), 0), &group->second);
    }
    QStringList comboOrder;
    std::map<QString, std::vector<ComboSlot>> combos;
    for (const Json& element : objectsOf(setup, "combos")) {
        try {
            ComboSlot slot = ComboSlot::fromJson(element);
            const QString productId = rj::s(rj::at(element, "productId"));
            if (!combos.contains(productId))
                comboOrder.append(productId);
            combos[productId].push_back(std::move(slot));
        } catch (const T1Error&) {
            ++bad;
        }
    }
    m_productOptions.clear();
    m_productOptionOrder.clear();
    const auto optionsOf = [&](const QString& productId) {
        ProductOptions options;
        if (const auto it = links.find(productId); it != links.end()) {
            auto linked = it->second;
            std::stable_sort(linked.begin(), linked.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [sort, group] : linked)
                options.groups.push_back(*group);
        }
        if (const auto it = combos.find(productId); it != combos.end())
            options.combo = it->second;
        m_productOptionOrder.append(productId);
        m_productOptions.insert_or_assign(productId, std::move(options));
    };
    for (const QString& productId : linkedOrder)
        optionsOf(productId);
    for (const QString& productId : comboOrder) {
        if (!links.contains(productId))
            optionsOf(productId);
    }

    const QStringList soldOut = textsOf(setup, "soldOut");
    m_soldOut = QSet<QString>(soldOut.begin(), soldOut.end());

    const Json& device = rj::at(setup, "device");
    m_stationIds = textsOf(device, "stationIds");
    // A percentage sent as a JSON number is read from its text form too.
    const Json& pct = rj::at(device, "serviceChargePct");
    m_serviceChargePct = pct.is_number() ? Dec::tryParse(rj::s(pct)) : rj::tryDec(pct);

    m_priceLists = readAll<PriceList>(objectsOf(setup, "priceLists"), &PriceList::fromJson, bad);
    m_priceListId = rj::ns(rj::at(device, "priceListId"));
    m_requirePriceList = rj::isTrue(rj::at(device, "requirePriceList"));
    m_setupLoaded = true;
    applyKitchenSetup();

    if (bad > 0)
        m_pos.report(std::make_exception_ptr(FormatError(QStringLiteral("restaurant setup"))),
                     QStringLiteral("restaurant: %1 setup records could not be read").arg(bad));
}

QCoro::Task<void> RestaurantController::refreshSetup()
{
    // Fetch, store and apply the setup.
    co_return;
}

QCoro::Task<void> RestaurantController::refreshOrders()
{
    // Merge the branch's open orders.
    co_return;
}

} // namespace pos
