// How the fake back office prices restaurant lines and splits orders.
#include "fake_back_office/fake_restaurant_pricing.h"

#include "fake_back_office/fake_back_office.h"
#include "fake_back_office/fake_back_office_state.h"
#include "fake_back_office/fake_live_link.h"

#include <algorithm>
#include <map>
#include <vector>

namespace pos::test {

namespace {

using Json = nlohmann::ordered_json;

// Gives strings without their quotes and numbers as written, so an id of 7 equals an id of "7".
// Null becomes an empty string.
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
    // A missing quantity means one, so null gives 1000.
    const std::string t = qty.is_null() ? std::string("1") : text(qty);
    long long whole = 0;
    long long frac = 0;
    int digits = 0;
    bool point = false;
    // Characters other than digits and the point are skipped, the minus sign among them, so the
    // result is never negative for ordinary amounts. Digits after the third decimal are cut, not
    // rounded: "1.2345" gives 1234.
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
    // Fills up to three decimals: for "1.5" the fraction 5 becomes 50, then 500.
    while (digits++ < 3)
        frac *= 10;
    return whole * 1000 + frac;
}

// Looks a key up without ever throwing: a non-object or an absent key gives a shared null, so
// lookups can be nested. The result otherwise points into the object, which must outlive it.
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
    // Runs to the end on purpose, as later rows replace earlier ones with the same id.
    for (const FakeSyncState::Row& row : *rows) {
        if (text(field(row.json, "id")) == productId)
            found = &row.json; // the latest version of the row
    }
    return found;
}

// Builds a line that stands for a share of the bill, not for a product. With a quantity of 1 its
// unit price and line total are the same, and since its status is not "void", restaurantOrderTotal
// counts it.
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

// Turns an amount into whole halalas, rounding the third decimal half away from zero. milliOf
// ignores the sign, so it is read from the text and put back last: "-1.005" gives 1005
// thousandths, then 101, then -101.
long long halalasOf(const Json& amount)
{
    const long long milli = milliOf(amount);
    const bool negative = text(amount).rfind('-', 0) == 0;
    const long long h = (milli + 5) / 10;
    return negative ? -h : h;
}

std::string moneyText(long long halalas)
{
    // Sign and size are handled apart, because -5 / 100 is 0 and would lose the minus. This way -5
    // gives "-0.05".
    const bool negative = halalas < 0;
    const long long a = negative ? -halalas : halalas;
    std::string cents = std::to_string(a % 100);
    if (cents.size() < 2)
        cents.insert(0, "0");
    return (negative ? "-" : "") + std::to_string(a / 100) + "." + cents;
}

// Prices one line in place, the steps adding up to the price of a single unit: base or list price,
// then extras, then combo upcharges, and the quantity last. A line that already has a unit price
// is left alone, so a second call changes nothing. A product not in the catalog leaves the line
// unpriced.
void priceRestaurantItem(const FakeBackOfficeState& state, const QString& branchId, const Json& order, Json& item)
{
    if (!item.is_object() || !field(item, "unitPrice").is_null())
        return;
    const Json* product = productRow(state, text(field(item, "productId")));
    if (!product)
        return;
    // A branch with its own setup uses that one whole; nothing is merged in from the common one.
    const auto own = state.restaurant.setups.constFind(branchId);
    const Json& setup = own != state.restaurant.setups.constEnd() ? *own : state.restaurant.setup;
    const long long qty = milliOf(field(item, "qty"));

    long long unit = halalasOf(field(*product, "sale_price"));
    // The order's price list: the price of the largest minimum quantity met.
    const std::string listId = text(field(order, "priceListId"));
    // Starts below zero so that a minimum of 0 can still win. With minimums 1 and 5, a quantity of
    // 6 takes the price for 5 and a quantity of 3 the one for 1. On equal minimums the first entry
    // stays.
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
    // Filled along with the runs, since free units are counted per group and can be given out only
    // after all picks are known.
    std::map<std::string, long long> freeOf;
    if (field(item, "modifiers").is_array()) {
        // Taken by non-const reference because the group, names and price are written back into
        // the line itself.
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
                    // A missing, non-numeric or smaller quantity counts as one unit.
                    const long long units = std::max<long long>(field(pick, "qty").is_number() ? pick["qty"].get<long long>() : 1, 1);
                    runs[groupId].emplace_back(halalasOf(field(option, "price")), units);
                    freeOf[groupId] = field(group, "freeCount").is_number() ? group["freeCount"].get<long long>() : 0;
                }
            }
        }
    }
    for (auto& [groupId, list] : runs) {
        // Cheapest first, so the free units go to the lowest prices. With 2 free, one unit at 100
        // and two at 300, the free ones cover the 100 and one 300, and 300 is added.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        long long free = std::max<long long>(freeOf[groupId], 0);
        for (const auto& [price, units] : list) {
            const long long freeHere = std::min(free, units);
            free -= freeHere;
            // Added to the unit price, so extras are multiplied by the line's quantity at the end,
            // as the upcharges below are.
            unit += price * (units - freeHere);
        }
    }
    // Both the slot and the product within it have to match; a pick that matches nothing adds no
    // upcharge.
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
    // The quantity is in thousandths, so the product is divided by 1000, with 500 added to round
    // half up: 333 halalas times 1500 is 499500, which gives 500, or "5.00".
    item["lineTotal"] = moneyText((unit * qty + 500) / 1000);
}

// Adds up the stored line totals, leaving out void lines and all fees. The null test is needed
// because halalasOf would read a missing total as 1.00. Also used on the parts of a split and on
// bare objects that hold nothing but items.
long long restaurantOrderTotal(const Json& order)
{
    long long total = 0;
    for (const Json& item : field(order, "items").is_array() ? field(order, "items") : Json::array()) {
        // A line the back office could not price counts for nothing.
        if (text(field(item, "status")) != "void" && !field(item, "lineTotal").is_null())
            total += halalasOf(field(item, "lineTotal"));
    }
    return total;
}

// The order's fees in halalas: its service charge (the percentage of its
// lines, rounded to the halala) and its delivery fee.
std::pair<long long, long long> restaurantOrderFees(const Json& order)
{
    const long long lines = restaurantOrderTotal(order);
    const Json& pct = field(order, "serviceChargePct");
    // Percent in thousandths: 12.5 % is 12500.
    const long long milliPct = pct.is_null() ? 0 : milliOf(pct.is_number() ? Json(pct.dump()) : pct);
    // Lines of 1020 at 12.5 % give 1020 * 12500 = 12750000; with the half added and divided by
    // 100000 that is 128 halalas, where the exact charge is 127.5.
    const long long service = (lines * milliPct + 50'000) / 100'000;
    const Json& fee = field(order, "deliveryFee");
    const Json& totalsFee = field(field(order, "totals"), "deliveryFee");
    // The order's own fee goes first, then the one in its totals, then none. An explicit zero in
    // the order counts as set and hides the one in the totals.
    const long long delivery = !fee.is_null() ? halalasOf(fee) : !totalsFee.is_null() ? halalasOf(totalsFee) : 0;
    return {service, delivery};
}

namespace {

// n halalas over the weights, largest remainder first; all to the first
// when the weights add up to nothing.
std::vector<long long> apportion(long long n, const std::vector<long long>& weights)
{
    std::vector<long long> out(weights.size(), 0);
    long long sum = 0;
    for (const long long w : weights)
        sum += w;
    if (weights.empty())
        return out;
    // Also keeps the division below from dividing by zero. The whole amount still goes out, so the
    // parts add up to the order.
    if (sum <= 0) {
        out[0] = n;
        return out;
    }
    long long given = 0;
    std::vector<std::pair<long long, std::size_t>> rest;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // Rounds each share down and remembers what was cut. For 100 over weights 1, 1, 1 the
        // shares are 33 each, 99 are given, and one halala is left.
        out[i] = n * weights[i] / sum;
        given += out[i];
        rest.emplace_back(n * weights[i] % sum, i);
    }
    // Stable, so equal remainders are served in part order: in the example the first part gets the
    // last halala and ends at 34.
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t k = 0; given < n; ++k, ++given)
        ++out[rest[k % rest.size()].second];
    return out;
}

// Carries a fee as an ordinary line with a quantity of 1, so the total of a part includes it
// without a fee field.
Json feeLine(const char* nameAr, const char* nameEn, long long amount)
{
    return Json{{"nameAr", nameAr}, {"nameEn", nameEn}, {"qty", "1"},   {"unitPrice", moneyText(amount)},
                {"lineTotal", moneyText(amount)}, {"modifiers", Json::array()}, {"status", "fired"}};
}

} // namespace

// Splits an order into new open orders in two steps: first the lines of each part are gathered,
// then each set is wrapped with the order's type, table and guests. Fees always travel as lines or
// inside share lines, so the parts together come to the total with fees, unless a line is dropped
// or the given amounts exceed it. The order itself is not changed.
Json splitRestaurantOrder(const Json& order, const Json& body, bool dropLine)
{
    const std::string by = text(field(body, "by"));
    const auto [service, delivery] = restaurantOrderFees(order);
    // What the guests pay in all: the lines with the fees.
    const long long total = restaurantOrderTotal(order) + service + delivery;
    std::vector<Json> lines; // the parts' lines
    if (by == "equal" || by == "amount") {
        // The share lines hold the fees: the parts carry none of their own.
        std::vector<long long> amounts;
        if (by == "equal") {
            // Two parts when no whole number is given, and at least one, which keeps the division
            // valid and amounts[0] present.
            const long long count = field(body, "parts").is_number_integer() ? body["parts"].get<long long>() : 2;
            for (long long k = 0; k < std::max<long long>(count, 1); ++k)
                amounts.push_back(total / std::max<long long>(count, 1));
            // The first guest takes what the division leaves over: 1000 over three gives 334, 333
            // and 333.
            amounts[0] += total - amounts[0] * static_cast<long long>(amounts.size());
        } else {
            long long left = total;
            for (const Json& a : field(body, "amounts").is_array() ? field(body, "amounts") : Json::array()) {
                amounts.push_back(halalasOf(a));
                left -= amounts.back();
            }
            // What the given amounts do not cover becomes one more part. Amounts above the total
            // are kept as given, without a correcting part.
            if (left > 0)
                amounts.push_back(left);
        }
        const int count = static_cast<int>(amounts.size());
        for (int k = 0; k < count; ++k) {
            // Each part is an array of one line, the same shape the other branch builds, so the
            // wrapping below need not tell them apart.
            lines.push_back(Json::array({by == "equal" ? shareLine(k + 1, count, amounts[k], "حصة الضيف", "Guest share")
                                                       : shareLine(k + 1, count, amounts[k], "الجزء", "Part")}));
        }
    } else {
        // By items (groups of item ids, the lines in no group a part of
        // their own after them) or by seat.
        std::vector<std::string> keys;
        // The map would order the parts by name, so the keys list above keeps the order in which
        // they first appear. Seats stay in that order; groups are sorted later.
        std::map<std::string, Json> parts;
        const Json& groups = field(body, "groups");
        for (const Json& item : field(order, "items").is_array() ? field(order, "items") : Json::array()) {
            // Void lines go into no part, so an order with nothing else splits into an empty list.
            if (text(field(item, "status")) == "void")
                continue;
            std::string key = "rest";
            if (by == "seat") {
                key = field(item, "seat").is_null() ? "none" : text(field(item, "seat"));
            } else if (groups.is_array()) {
                for (std::size_t g = 0; g < groups.size(); ++g) {
                    for (const Json& id : groups[g].is_array() ? groups[g] : Json::array()) {
                        // Counting from 1000 keeps the text sort in group order: "g1002" comes
                        // before "g1010", while "g10" would come before "g2". An item named in
                        // several groups goes to the last of them.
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
            std::sort(keys.begin(), keys.end());
            if (std::erase(keys, std::string("rest")) > 0)
                keys.push_back("rest");
        }
        // The fees are shared out over the parts by their lines.
        std::vector<long long> weights;
        // Wrapped as an order so that the same total rule applies: a line without a price adds no
        // weight.
        for (const std::string& key : keys)
            weights.push_back(restaurantOrderTotal(Json{{"items", parts[key]}}));
        // Each fee is shared out on its own, so each adds up exactly over the parts. The shares
        // are in the order of the keys, which must not change from here on.
        const std::vector<long long> serviceShares = apportion(service, weights);
        const std::vector<long long> deliveryShares = apportion(delivery, weights);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            Json items = parts[keys[k]];
            // A part whose share is zero gets no fee line.
            if (serviceShares[k] > 0)
                items.push_back(feeLine("رسوم خدمة", "Service charge", serviceShares[k]));
            if (deliveryShares[k] > 0)
                items.push_back(feeLine("رسوم توصيل", "Delivery fee", deliveryShares[k]));
            lines.push_back(std::move(items));
        }
    }
    // A back office that loses a line of the last part on the way.
    if (dropLine && !lines.empty() && !lines.back().empty())
        lines.back().erase(lines.back().size() - 1);
    Json result = Json::array();
    for (Json& items : lines) {
        Json part{{"type", field(order, "type")},   {"tableId", field(order, "tableId")},
                  {"guests", field(order, "guests")}, {"status", "open"},
                  {"items", items}};
        // Worked out after any line was dropped, so a part's total agrees with the lines it shows,
        // and a lost line is noticed by comparing the parts with the order.
        part["total"] = moneyText(restaurantOrderTotal(part));
        result.push_back(std::move(part));
    }
    return result;
}

namespace {

// Closes an order as if another device had done it. An order that is not known gives false, with
// no log entry and no event.
bool closeElsewhere(FakeBackOffice& office, const QString& orderId, const char* status, const char* event)
{
    FakeRestaurantState& r = office.state().restaurant;
    const auto it = r.orders.find(orderId);
    if (it == r.orders.end())
        return false;
    (*it)["status"] = status;
    seatOrder(r, orderId, Json());
    r.log << QStringLiteral("elsewhere %1 %2").arg(QString::fromLatin1(status), orderId);
    // Sent after the status is set, so a client that asks for the order on this event finds it
    // closed. The id goes out under both names.
    office.live().push(QString::fromLatin1(event), Json{{"orderId", orderId.toStdString()}, {"id", orderId.toStdString()}});
    return true;
}

} // namespace

bool payOrderElsewhere(FakeBackOffice& office, const QString& orderId)
{
    return closeElsewhere(office, orderId, "paid", "order.paid");
}

bool cancelOrderElsewhere(FakeBackOffice& office, const QString& orderId)
{
    return closeElsewhere(office, orderId, "cancelled", "order.cancelled");
}

bool addLineElsewhere(FakeBackOffice& office, const QString& orderId, Json item)
{
    FakeRestaurantState& r = office.state().restaurant;
    const auto it = r.orders.find(orderId);
    if (it == r.orders.end())
        return false;
    // Replaces any id the caller put in, so lines added here are numbered from the shared counter.
    item["id"] = "i-" + std::to_string(r.nextItem++);
    if (!item.contains("status"))
        item["status"] = "fired";
    // Priced before it joins the order, with an empty branch id, so the common setup applies
    // unless one is stored under that id. A line that came with a unit price keeps it.
    priceRestaurantItem(office.state(), QString(), *it, item);
    (*it)["items"].push_back(std::move(item));
    r.log << QStringLiteral("elsewhere add %1").arg(orderId);
    // Comes last, when the line is already in the order, so a reload set off by the event includes
    // it.
    office.live().push(QStringLiteral("order.updated"), Json{{"orderId", orderId.toStdString()}, {"id", orderId.toStdString()}});
    return true;
}

} // namespace pos::test
