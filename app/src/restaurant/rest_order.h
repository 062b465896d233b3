#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "restaurant/order_type.h"
#include "restaurant/rest_item.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace pos {

// The changes a copy of an order takes; a field left empty keeps its value,
// so none of these can be cleared through copyWith.
struct RestOrderChanges {
    std::optional<bool> billPrinted = {};
    std::optional<QString> customerId = {};
    std::optional<std::vector<RestItem>> items = {};
    std::optional<QString> number = {};
    std::optional<QString> status = {};
    std::optional<QString> tableId = {};
    std::optional<OrderType> type = {};
};

// One restaurant order, keyed by its local id. An immutable value: a change
// makes a new order that replaces the old one.
//
// Status: active while "open", "fired", "ready", "served" or "billed";
// "paid", "closed" and "cancelled" are final. The record does not check it.
struct RestOrder {
    QString localId = {};
    // The back office's order id.
    std::optional<QString> id = {};
    // The number shown to staff and guests.
    std::optional<QString> number = {};
    OrderType type = OrderType::takeaway;
    QString status = QStringLiteral("open");
    std::optional<QString> tableId = {};
    std::optional<int> guests = {};
    std::optional<QString> notes = {};
    std::vector<RestItem> items = {};
    // Percent.
    std::optional<Dec> serviceChargePct = {};
    std::optional<Dec> deliveryFee = {};
    std::optional<QString> customerId = {};
    std::optional<QString> waiterName = {};
    std::optional<QDateTime> createdAt = {};
    // The back-office id of the order this one was split from.
    std::optional<QString> parentOrderId = {};
    bool billPrinted = false;
    // The total as the back office computed it; no part of total().
    std::optional<Dec> serverTotal = {};
    // Delivery details as the back office sent them.
    std::optional<Json> delivery = {};
    std::optional<QDateTime> scheduledFor = {};
    std::optional<QString> priceListId = {};

    // Status "open", "fired", "ready", "served" or "billed".
    bool isActive() const;
    static bool isActiveStatus(const QString& status);

    // The items that are not void, in order: everything that counts money or
    // goes to the kitchen, the bill or the cart works on these.
    std::vector<RestItem> live() const;
    // The exact sum of the live line totals.
    Dec subtotal() const;
    // subtotal × serviceChargePct / 100, rounded to 2 places.
    Dec serviceCharge() const;
    // subtotal + service charge + delivery fee.
    Dec total() const;
    // Some item (void or not) is still "new".
    bool hasNew() const;
    // The distinct courses of the live items, in order of first appearance.
    std::vector<int> courses() const;

    RestOrder copyWith(const RestOrderChanges& changes) const;

    // The stored form: twenty keys in field order, nulls included.
    Json toJson() const;

    // Reads the stored form. Missing keys take the defaults above; TypeError
    // when "items" is not a list or "delivery" not an object, FormatError for
    // an item decimal that is not one.
    static RestOrder fromJson(const Json& json);

    // Reads an order as the back office returns it, over the local copy it
    // replaces (prior, may be null): the local id, the number given here, the
    // waiter, the bill flag and each known line's key and category are kept
    // from the prior; the fee comes from "totals" or "delivery", the server
    // total from "totals" or the top level. Lines come in the server's order;
    // prior lines the server no longer lists are dropped.
    static RestOrder fromServer(const Json& json, const RestOrder* prior = nullptr);
};

} // namespace pos
