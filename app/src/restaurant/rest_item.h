#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pos {

// The changes a copy of an item takes; a field left empty keeps its value.
struct RestItemChanges {
    std::optional<int> course = {};
    std::optional<QString> id = {};
    std::optional<Dec> lineTotal = {};
    std::optional<Dec> qty = {};
    std::optional<QString> status = {};
};

// One line of a restaurant order. An immutable value: a change makes a new
// item (copyWith) that replaces the old one in its order.
//
// Status: "new" (not sent yet), "held" (sent without firing), "fired",
// "preparing", "ready", "served" or "void" (stays in the list, no longer live).
struct RestItem {
    // The line's local identity, kept through refreshes from the back office.
    QString key = {};
    // The back office's line id, once the line is known there.
    std::optional<QString> id = {};
    std::optional<QString> productId = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    Dec qty = Dec::one();
    // One unit with its modifiers and combo upcharges.
    Dec unitPrice = Dec::zero();
    Dec lineTotal = Dec::zero();
    // Modifier maps {"modifierId", "groupId", "nameAr", "nameEn", "price",
    // "qty", "productId"} and combo maps {"slotId", "productId"}, kept exactly
    // as read.
    std::vector<Json> modifiers = {};
    std::vector<Json> combo = {};
    std::optional<int> seat = {};
    int course = 1;
    std::optional<QString> notes = {};
    QString status = QStringLiteral("new");
    // Kitchen station.
    std::optional<QString> stationId = {};
    std::optional<QString> categoryId = {};

    bool isNew() const;
    bool isVoid() const;

    // One display text per modifier: its Arabic name, or its English name
    // (the Arabic one when there is none), followed by " ×" and its quantity
    // when that is 2 or more.
    QStringList modifierNames(bool arabic) const;

    RestItem copyWith(const RestItemChanges& changes) const;

    // The stored form: sixteen keys in field order.
    Json toJson() const;
    // The line as the back office's order input takes it.
    Json toInput() const;

    // Reads a stored item or a back-office line (snake_case twins accepted).
    // Missing keys take the defaults above. Throws TypeError when "modifiers"
    // or "combo" is not a list and FormatError when "qty", "unitPrice" or
    // "lineTotal" is not a decimal.
    static RestItem fromJson(const Json& json);
};

} // namespace pos
