#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QHashFunctions>
#include <QString>

#include <optional>
#include <vector>

namespace pos {

// One modifier a guest can choose (an extra, a removal, a size).
struct ModifierOption {
    QString id = {};
    QString groupId = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    // One unit of the modifier.
    Dec price = Dec::zero();
    // The catalog product the modifier stands for.
    std::optional<QString> productId = {};
    bool isDefault = false;
    bool available = true;
    std::optional<int> calories = {};
    int sort = 0;

    // Ten keys in field order.
    Json toJson() const;
    // FormatError when "price" is not a decimal.
    static ModifierOption fromJson(const Json& json);
};

// A group of modifiers with its limits.
struct ModifierGroup {
    QString id = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    int minSelect = 0;
    // None: no upper limit.
    std::optional<int> maxSelect = {};
    // How many of the chosen units cost nothing (the cheapest ones).
    int freeCount = 0;
    // The same option may be taken more than once.
    bool allowRepeat = false;
    // Sorted by their sort, equal sorts in the order given.
    std::vector<ModifierOption> options = {};
    int sort = 0;

    // Keys "id", "nameAr", "nameEn", "minSelect", "maxSelect", "freeCount",
    // "allowRepeat", "sort", "modifiers".
    Json toJson() const;
    // Options from "modifiers", or "options" when that is missing. TypeError
    // when the options are not a list, FormatError for a bad price.
    static ModifierGroup fromJson(const Json& json);
};

// One product a combo slot offers, with what it adds to the meal's price.
struct ComboOption {
    QString productId = {};
    Dec upcharge = Dec::zero();
    bool isDefault = false;

    Json toJson() const;
    static ComboOption fromJson(const Json& json);
};

// A part of a meal (the side, the drink), always with an upper limit.
struct ComboSlot {
    QString id = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    int minSelect = 1;
    int maxSelect = 1;
    std::vector<ComboOption> options = {};

    Json toJson() const;
    // TypeError when "options" is not a list.
    static ComboSlot fromJson(const Json& json);
};

// A product's menu options, built by the restaurant controller from its setup.
struct ProductOptions {
    std::vector<ModifierGroup> groups = {};
    std::vector<ComboSlot> combo = {};

    bool isEmpty() const { return groups.empty() && combo.empty(); }
    // {"groups", "combo"}.
    Json toJson() const;
};

// One chosen modifier and how many of it.
struct ModifierPick {
    QString modifierId = {};
    int qty = 1;

    bool operator==(const ModifierPick&) const = default;
    // {"modifierId"}, with "qty" only above 1.
    Json toJson() const;
};

// One chosen combo component.
struct ComboPick {
    QString slotId = {};
    QString productId = {};

    bool operator==(const ComboPick&) const = default;
    // {"slotId", "productId"}.
    Json toJson() const;
};

size_t qHash(const ModifierPick& pick, size_t seed = 0) noexcept;
size_t qHash(const ComboPick& pick, size_t seed = 0) noexcept;

// The first rule a set of choices breaks, with the name of the group, slot or
// option concerned. Codes: "modifiers.not_allowed", "modifiers.unavailable",
// "modifiers.no_repeat", "modifiers.required", "modifiers.too_many",
// "combo.slot_count", "combo.option_invalid".
struct PickProblem {
    QString code = {};
    std::optional<QString> nameAr = {};
    std::optional<QString> nameEn = {};
    std::optional<int> min = {};
    std::optional<int> max = {};

    // What staff are told, in Arabic or English.
    QString message(bool arabic) const;
    // "PickProblem(<code>, <nameAr>)".
    QString toString() const;
};

// One priced line: unit price with its options (6 places), line total (2
// places) and the modifier maps stored on the item.
struct PricedItem {
    Dec unitPrice = Dec::zero();
    Dec lineTotal = Dec::zero();
    std::vector<Json> modifiers = {};
};

} // namespace pos
