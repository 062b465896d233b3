#pragma once

#include <QString>

#include <optional>

namespace pos {

// How a restaurant order is served. It travels by its wire value everywhere:
// stored orders, back-office rows, kitchen frames and price-list filters.
enum class OrderType { dineIn, takeaway, delivery, driveThru, kiosk, aggregator, online, callCenter };

// "dine_in", "takeaway", "delivery", "drive_thru", "kiosk", "aggregator",
// "online", "call_center".
QString orderTypeWire(OrderType type);
// The type with this exact wire value; none and any other text give takeaway.
OrderType parseOrderType(const std::optional<QString>& wire);
// The label staff read, in Arabic or English.
QString orderTypeLabel(OrderType type, bool arabic);

} // namespace pos
