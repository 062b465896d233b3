#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace pos::test {

struct FakeBackOfficeState;

// The back office prices an order's lines itself: each line it takes in
// gets its names, unit price and line total from the branch's menu, price
// lists and options (the cheapest extras of a group given free first), as
// the till shows them. A line that comes with a unit price keeps it.
void priceRestaurantItem(const FakeBackOfficeState& state, const QString& branchId, const nlohmann::ordered_json& order,
                         nlohmann::ordered_json& item);

// The order's total in halalas: the sum of its lines that are not void.
long long restaurantOrderTotal(const nlohmann::ordered_json& order);

// The parts of a split as the back office makes them from the request's
// body ("by": "equal" with "parts", "amount" with "amounts", "items" with
// "groups" of item ids, one part a group, "seat"): each an order with its lines and total,
// without id. Equal and amount parts carry one share line each, the first
// equal part taking the leftover halalas.
nlohmann::ordered_json splitRestaurantOrder(const nlohmann::ordered_json& order, const nlohmann::ordered_json& body);

// Amounts in halalas and back, as the till writes them ("12.50").
long long halalasOf(const nlohmann::ordered_json& amount);
std::string moneyText(long long halalas);

} // namespace pos::test
