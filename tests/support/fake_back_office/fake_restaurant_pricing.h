#pragma once

#include <QString>

#include <utility>

#include <nlohmann/json.hpp>

namespace pos::test {

class FakeBackOffice;
struct FakeBackOfficeState;

// Another device's doing at the back office, with the live event it sends
// the branch: the order paid ("order.paid") or cancelled ("order.cancelled")
// there, or a line added to it ("order.updated"; the line gets an id and
// its price from the menu). False when the back office has no such order.
bool payOrderElsewhere(FakeBackOffice& office, const QString& orderId);
bool cancelOrderElsewhere(FakeBackOffice& office, const QString& orderId);
bool addLineElsewhere(FakeBackOffice& office, const QString& orderId, nlohmann::ordered_json item);

// The back office prices an order's lines itself: each line it takes in
// gets its names, unit price and line total from the branch's menu, price
// lists and options (the cheapest extras of a group given free first), as
// the till shows them. A line that comes with a unit price keeps it.
void priceRestaurantItem(const FakeBackOfficeState& state, const QString& branchId, const nlohmann::ordered_json& order,
                         nlohmann::ordered_json& item);

// The order's total in halalas: the sum of its lines that are not void.
long long restaurantOrderTotal(const nlohmann::ordered_json& order);

// The order's service charge (its "serviceChargePct" of its lines, rounded
// to the halala) and delivery fee, in halalas.
std::pair<long long, long long> restaurantOrderFees(const nlohmann::ordered_json& order);

// The parts of a split as the back office makes them from the request's
// body ("by": "equal" with "parts", "amount" with "amounts", "items" with
// "groups" of item ids, one part a group and the lines in no group one
// more, "seat"): each an order with its lines and total, without id, and
// with no fees of its own. Equal and amount parts carry one share line
// each of the total with the fees, the first equal part taking the
// leftover halalas; item and seat parts carry their lines and a share of
// each fee as a line of its own. dropLine loses the last line of the last
// part, as a faulty back office would.
nlohmann::ordered_json splitRestaurantOrder(const nlohmann::ordered_json& order, const nlohmann::ordered_json& body,
                                           bool dropLine = false);

// Amounts in halalas and back, as the till writes them ("12.50").
long long halalasOf(const nlohmann::ordered_json& amount);
std::string moneyText(long long halalas);

} // namespace pos::test
