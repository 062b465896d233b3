#pragma once

#include "core/json.h"
#include "restaurant/kds_ticket.h"
#include "restaurant/order_type.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pos {

struct RestItem;

// One fired item of a LAN "fire".
struct LanFireItem {
    // What the hub takes of one item: a quantity above 0, at most kMaxQty
    // with at most kQtyPlaces places, a course from 1 to kCourseLimit and a
    // seat from 0 to kMaxSeat. A course past the kitchen's last one
    // (kMaxCourse: starters, mains, desserts, as an order offers them) goes
    // with that last one, so that one fire cannot make a ticket a course.
    static constexpr int kMaxQty = 9999;
    static constexpr int kQtyPlaces = 4;
    static constexpr int kMaxCourse = 3;
    static constexpr int kCourseLimit = 99;
    static constexpr int kMaxSeat = 999;

    // The order item's key.
    QString key = {};
    std::optional<QString> productId = {};
    std::optional<QString> categoryId = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    // Quantity as decimal text.
    QString qty = QStringLiteral("1");
    QStringList modifiers = {};
    std::optional<QString> notes = {};
    std::optional<int> seat = {};
    int course = 1;
    // The modifier lines by their English names (the Arabic one where a
    // modifier has none), one for each line of `modifiers`.
    QStringList modifiersEn = {};
    // The combo's chosen components, named by the sender.
    std::vector<KdsComboPart> combo = {};

    bool operator==(const LanFireItem&) const = default;

    // The item of an order line, its modifiers by their Arabic names and by
    // their English ones; its combo is named by the caller (comboParts).
    static LanFireItem of(const RestItem& item);

    // "key", "productId", "categoryId", "nameAr", "nameEn", "qty",
    // "modifiers", "notes", "seat", "course", then "modifiersEn" and "combo"
    // only when they hold something: a hub that does not know them reads
    // the item as before, and an item without them reads as one with none.
    Json toJson() const;
    // TypeError when a text field holds another kind than text or null,
    // "modifiers" or "modifiersEn" is not a list of texts, "combo" is not a
    // list of objects whose names are texts or null, or "seat" or "course"
    // is not a number or null; FormatError when "qty" is no quantity the
    // hub takes (above) or "seat" or "course" is outside its range. A
    // course above kMaxCourse reads as kMaxCourse.
    static LanFireItem fromJson(const Json& json);
};

// One sending of items of one order to the kitchen: the body of a LAN "fire".
struct LanFire {
    // The most items one fire carries; a larger order goes in several.
    static constexpr int kMaxItems = 500;

    // Made by the sender; the hub handles each fire id once.
    QString fireId = {};
    QString orderLocalId = {};
    std::optional<QString> orderId = {};
    std::optional<QString> number = {};
    OrderType type = OrderType::takeaway;
    std::optional<QString> tableName = {};
    std::optional<QString> notes = {};
    // The cashier's name, " · " and the sending device's role.
    std::optional<QString> source = {};
    // The same with the role in English.
    std::optional<QString> sourceEn = {};
    std::vector<LanFireItem> items = {};
    // When the items were fired; the sender stamps its clock.
    QDateTime at = {};

    bool operator==(const LanFire&) const = default;

    // "fireId", "orderLocalId", "orderId", "number", "type", "tableName",
    // "notes", "source", "at", "items", then "sourceEn" only when there is
    // one.
    Json toJson() const;
    // A missing or unreadable "at" takes `now`. FormatError when "fireId" or
    // "orderLocalId" is missing or empty (such a fire could be neither told
    // apart from another nor tied to its order); TypeError for a field of the
    // wrong kind, FormatError for more than kMaxItems items; an item's error
    // passes through. An empty text of a field that may be null reads as
    // none, here and in the items.
    static LanFire fromJson(const Json& json, const QDateTime& now);
};

// An order all of whose tickets are ready or bumped.
struct KitchenReadiness {
    std::optional<QString> number = {};
    QString orderLocalId = {};
    std::optional<QString> tableName = {};

    bool operator==(const KitchenReadiness&) const = default;
};

// A ticket action the back office must learn.
struct KitchenCloudAction {
    // "start", "ready", "bump", "recall" or "priority".
    QString action = {};
    // The back office's ticket id.
    QString serverId = {};

    bool operator==(const KitchenCloudAction&) const = default;
};

// What a change of the kitchen state gives its owner to send on: the
// tickets made or changed, whether the ready board may have changed, the
// orders that became (or still are) ready, the number a fire was given and
// the actions to queue for the back office. Consumed once.
struct KitchenChange {
    std::vector<KdsTicket> tickets = {};
    bool boardChanged = false;
    std::vector<KitchenReadiness> readies = {};
    std::optional<QString> number = {};
    std::vector<KitchenCloudAction> cloudActions = {};
    // A back-office ticket the hub had no room for: nothing was taken.
    bool refused = false;

    bool empty() const { return tickets.empty() && !boardChanged && readies.empty() && cloudActions.empty(); }
};

} // namespace pos
