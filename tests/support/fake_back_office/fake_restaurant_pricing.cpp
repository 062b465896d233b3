// How the fake back office prices restaurant lines and splits orders.
#include "fake_back_office/fake_restaurant_pricing.h"

#include "fake_back_office/fake_back_office_state.h"

#include <algorithm>
#include <map>
#include <vector>

namespace pos::test {

namespace {

using Json = nlohmann::ordered_json;

std::string text(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return std::string();
    return value.dump();
}

// A quantity in thousandths ("1.5" is 1500).
long long milliOf(const Json& qty)
{
    const std::string t = qty.is_null() ? std::string("1") : text(qty);
    long long whole = 0;
    long long frac = 0;
    int digits = 0;
    bool point = false;
    for (const char c : t) {
        if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (!point)
                whole = whole * 10 + (c - '0');
            else if (digits < 3) {
                frac = frac * 10 + (c - '0');
                ++digits;
            }
        }
    }
    while (digits++ < 3)
        frac *= 10;
    return whole * 1000 + frac;
}

const Json& field(const Json& object, const char* key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

const Json* productRow(const FakeBackOfficeState& state, const std::string& productId)
{
    const auto rows = state.sync.catalog.constFind(QStringLiteral("products"));
    if (rows == state.sync.catalog.constEnd())
        return nullptr;
    const Json* found = nullptr;
    for (const FakeSyncState::Row& row : *rows) {
        if (text(field(row.json, "id")) == productId)
            found = &row.json; // the latest version of the row
    }
    return found;
}

Json shareLine(int index, int count, long long amount, const char* wordAr, const char* wordEn)
{
    const std::string i = std::to_string(index);
    const std::string n = std::to_string(count);
    return Json{{"nameAr", std::string(wordAr) + " " + i + " من " + n},
                {"nameEn", std::string(wordEn) + " " + i + " of " + n},
                {"qty", "1"},
                {"unitPrice", moneyText(amount)},
                {"lineTotal", moneyText(amount)},
                {"modifiers", Json::array()},
                {"status", "fired"}};
}

} // namespace

long long halalasOf(const Json& amount)
{
    const long long milli = milliOf(amount);
    const bool negative = text(amount).rfind('-', 0) == 0;
    const long long h = (milli + 5) / 10;
    return negative ? -h : h;
}

std::string moneyText(long long halalas)
{
    const bool negative = halalas < 0;
    const long long a = negative ? -halalas : halalas;
    std::string cents = std::to_string(a % 100);
    if (cents.size() < 2)
        cents.insert(0, "0");
    return (negative ? "-" : "") + std::to_string(a / 100) + "." + cents;
}

void priceRestaurantItem(const FakeBackOfficeState& state, const QString& branchId, const Json& order, Json& item)
{
    if (!item.is_object() || !field(item, "unitPrice").is_null())
        return;
    const Json* product = productRow(state, text(field(item, "productId")));
    if (!product)
        return;
    const auto own = state.restaurant.setups.constFind(branchId);
    const Json& setup = own != state.restaurant.setups.constEnd() ? *own : state.restaurant.setup;
    const long long qty = milliOf(field(item, "qty"));

    long long unit = halalasOf(field(*product, "sale_price"));
    // The order's price list: the price of the largest minimum quantity met.
    const std::string listId = text(field(order, "priceListId"));
    long long bestMin = -1;
    for (const Json& list : field(setup, "priceLists").is_array() ? field(setup, "priceLists") : Json::array()) {
        if (listId.empty() || text(field(list, "id")) != listId)
            continue;
        for (const Json& price : field(list, "items").is_array() ? field(list, "items") : Json::array()) {
            const long long min = milliOf(field(price, "minQty"));
            if (text(field(price, "productId")) == text(field(item, "productId")) && min <= qty && min > bestMin) {
                bestMin = min;
                unit = halalasOf(field(price, "price"));
            }
        }
    }

    // Extras: each pick named and priced; in each group the cheapest units
    // are the free ones.
    std::map<std::string, std::vector<std::pair<long long, long long>>> runs; // group: (price, units)
    std::map<std::string, long long> freeOf;
    if (field(item, "modifiers").is_array()) {
        for (Json& pick : item["modifiers"]) {
            for (const Json& group : field(setup, "groups").is_array() ? field(setup, "groups") : Json::array()) {
                for (const Json& option : field(group, "modifiers").is_array() ? field(group, "modifiers") : Json::array()) {
                    if (text(field(option, "id")) != text(field(pick, "modifierId")))
                        continue;
                    const std::string groupId = text(field(group, "id"));
                    pick["groupId"] = groupId;
                    pick["nameAr"] = field(option, "nameAr");
                    pick["nameEn"] = field(option, "nameEn");
                    pick["price"] = field(option, "price");
                    const long long units = std::max<long long>(field(pick, "qty").is_number() ? pick["qty"].get<long long>() : 1, 1);
                    runs[groupId].emplace_back(halalasOf(field(option, "price")), units);
                    freeOf[groupId] = field(group, "freeCount").is_number() ? group["freeCount"].get<long long>() : 0;
                }
            }
        }
    }
    for (auto& [groupId, list] : runs) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        long long free = std::max<long long>(freeOf[groupId], 0);
        for (const auto& [price, units] : list) {
            const long long freeHere = std::min(free, units);
            free -= freeHere;
            unit += price * (units - freeHere);
        }
    }
    if (field(item, "combo").is_array()) {
        for (const Json& pick : item["combo"]) {
            for (const Json& slot : field(setup, "combos").is_array() ? field(setup, "combos") : Json::array()) {
                if (text(field(slot, "id")) != text(field(pick, "slotId")))
                    continue;
                for (const Json& option : field(slot, "options").is_array() ? field(slot, "options") : Json::array()) {
                    if (text(field(option, "productId")) == text(field(pick, "productId")))
                        unit += halalasOf(field(option, "upcharge"));
                }
            }
        }
    }

    item["nameAr"] = field(*product, "name_ar");
    item["nameEn"] = field(*product, "name_en");
    item["categoryId"] = field(*product, "category_id");
    item["unitPrice"] = moneyText(unit);
    item["lineTotal"] = moneyText((unit * qty + 500) / 1000);
}

long long restaurantOrderTotal(const Json& order)
{
    long long total = 0;
    for (const Json& item : field(order, "items").is_array() ? field(order, "items") : Json::array()) {
        if (text(field(item, "status")) != "void")
            total += halalasOf(field(item, "lineTotal"));
    }
    return total;
}

Json splitRestaurantOrder(const Json& order, const Json& body)
{
    const std::string by = text(field(body, "by"));
    const long long total = restaurantOrderTotal(order);
    std::vector<Json> lines; // the parts' lines
    if (by == "equal" || by == "amount") {
        std::vector<long long> amounts;
        if (by == "equal") {
            const long long count = field(body, "parts").is_number_integer() ? body["parts"].get<long long>() : 2;
            for (long long k = 0; k < std::max<long long>(count, 1); ++k)
                amounts.push_back(total / std::max<long long>(count, 1));
            amounts[0] += total - amounts[0] * static_cast<long long>(amounts.size());
        } else {
            long long left = total;
            for (const Json& a : field(body, "amounts").is_array() ? field(body, "amounts") : Json::array()) {
                amounts.push_back(halalasOf(a));
                left -= amounts.back();
            }
            if (left > 0)
                amounts.push_back(left);
        }
        const int count = static_cast<int>(amounts.size());
        for (int k = 0; k < count; ++k) {
            lines.push_back(Json::array({by == "equal" ? shareLine(k + 1, count, amounts[k], "حصة الضيف", "Guest share")
                                                       : shareLine(k + 1, count, amounts[k], "الجزء", "Part")}));
        }
    } else {
        // By items (groups of item ids, the rest a part of its own) or by seat.
        std::vector<std::string> keys;
        std::map<std::string, Json> parts;
        const Json& groups = field(body, "groups");
        for (const Json& item : field(order, "items").is_array() ? field(order, "items") : Json::array()) {
            if (text(field(item, "status")) == "void")
                continue;
            std::string key = "rest";
            if (by == "seat") {
                key = field(item, "seat").is_null() ? "none" : text(field(item, "seat"));
            } else if (groups.is_array()) {
                for (std::size_t g = 0; g < groups.size(); ++g) {
                    for (const Json& id : groups[g].is_array() ? groups[g] : Json::array()) {
                        if (text(id) == text(field(item, "id")))
                            key = "g" + std::to_string(1000 + g);
                    }
                }
            }
            if (!parts.count(key)) {
                keys.push_back(key);
                parts[key] = Json::array();
            }
            parts[key].push_back(item);
        }
        if (by != "seat") {
            // One part per group formed, in order; the lines in no group are
            // left out of the answer, as the request names none of them.
            std::sort(keys.begin(), keys.end());
            std::erase(keys, std::string("rest"));
        }
        for (const std::string& key : keys)
            lines.push_back(parts[key]);
    }
    Json result = Json::array();
    for (Json& items : lines) {
        Json part{{"type", field(order, "type")},   {"tableId", field(order, "tableId")},
                  {"guests", field(order, "guests")}, {"status", "open"},
                  {"items", items}};
        part["total"] = moneyText(restaurantOrderTotal(part));
        result.push_back(std::move(part));
    }
    return result;
}

} // namespace pos::test
