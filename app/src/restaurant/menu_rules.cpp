/*
 * Checks choices against a product's menu options, prices them, proposes defaults, applies a tap
 * on an option and describes a group's limits. Checking and pricing both start with listPicks(),
 * whose result runs parallel to the picks, so one index means the same pick in both lists. Pricing
 * does not validate: it passes over unlisted picks and ignores limits and availability, so
 * refusing a bad choice takes a checkPicks() call first. The functions keep no state between calls
 * and return new values instead of changing their arguments.
 */
#include "restaurant/menu_rules.h"

#include "restaurant/rest_json.h"
#include "sell/catalog.h"
#include "t1_ui/core/t1_l10n.h"

#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace pos {

bool servedAtTables(const Product& product, const Catalog& catalog)
{
    return !product.serialTracked() && !catalog.needsVariant(product);
}

namespace {

// The option points into the caller's ProductOptions, which must stay unchanged while this is in
// use. A null option leaves group at 0, which is also a real index, so test the option before
// relying on the group.
struct Listed {
    const ModifierOption* option = nullptr;
    // Index of the group that lists it.
    size_t group = 0;
};

// Every check and price looks up every option id of the product, so ids
// hash with plain FNV-1a: QHash's seeded hash cost most of an item's
// pricing. The ids come from the shop's own setup.
struct IdHash {
    size_t operator()(QStringView id) const noexcept
    {
        std::uint64_t h = 14695981039346656037ull;
        for (const QChar c : id) {
            // Mixes in a whole UTF-16 unit per step, where FNV-1a usually takes a byte. The value
            // only selects a bucket in a temporary table, so nothing stored depends on it.
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};

// Where each pick is listed, in pick order (no option for an id no group
// lists). When two groups list the same id, the later one owns it. Only the
// picked ids are kept in the table: an item has far fewer picks than options.
std::vector<Listed> listPicks(const ProductOptions& options, const std::vector<ModifierPick>& modifiers)
{
    std::unordered_map<QStringView, Listed, IdHash> wanted;
    wanted.reserve(modifiers.size());
    // The keys are views of the picks' own ids, so no text is copied, and they stay valid because
    // the table ends with this call. An id picked twice gets one entry.
    for (const ModifierPick& pick : modifiers)
        wanted.try_emplace(QStringView(pick.modifierId));
    if (!wanted.empty()) {
        for (size_t g = 0; g < options.groups.size(); ++g) {
            for (const ModifierOption& option : options.groups[g].options) {
                const auto it = wanted.find(QStringView(option.id));
                if (it != wanted.end())
                    it->second = Listed{&option, g};
            }
        }
    }
    std::vector<Listed> out;
    out.reserve(modifiers.size());
    // at() cannot throw, because every pick's id was entered above. Picks that share an id each
    // get a copy of the entry, which keeps the result as long as the pick list.
    for (const ModifierPick& pick : modifiers)
        out.push_back(wanted.at(QStringView(pick.modifierId)));
    return out;
}

// A quantity of 0 or below counts as one unit. The wide type lets large quantities be added up
// without overflowing an int.
qint64 unitsOf(const ModifierPick& pick)
{
    return std::max(pick.qty, 1);
}

PickProblem named(const char* code, const QString& nameAr, const std::optional<QString>& nameEn,
                  std::optional<int> min = {}, std::optional<int> max = {})
{
    return PickProblem{QString::fromLatin1(code), nameAr, nameEn, min, max};
}

} // namespace

// Picks are checked first in their own order, then the groups, then the combo slots, and the first
// broken rule is returned. Nullopt means that none was broken.
std::optional<PickProblem> checkPicks(const ProductOptions& options, const std::vector<ModifierPick>& modifiers,
                                      const std::vector<ComboPick>& combo)
{
    const std::vector<Listed> listed = listPicks(options, modifiers);
    for (const Listed& at : listed) {
        if (!at.option)
            return PickProblem{QStringLiteral("modifiers.not_allowed")};
        if (!at.option->available)
            return named("modifiers.unavailable", at.option->nameAr, at.option->nameEn);
    }
    for (size_t g = 0; g < options.groups.size(); ++g) {
        const ModifierGroup& group = options.groups[g];
        qint64 units = 0;
        bool repeated = false;
        for (size_t i = 0; i < modifiers.size(); ++i) {
            if (listed[i].group != g)
                continue;
            // Limits count units, not picks. With repeats allowed and a maximum of 3, quantities 2
            // and 1 pass, while 2 and 2 make 4 and are too many.
            units += unitsOf(modifiers[i]);
            repeated = repeated || modifiers[i].qty > 1;
        }
        // Tested before the counts, so a quantity of 5 in a group without repeats and with a
        // maximum of 3 is reported as a repeat, not as too many.
        if (!group.allowRepeat && repeated)
            return named("modifiers.no_repeat", group.nameAr, group.nameEn);
        if (units < group.minSelect)
            return named("modifiers.required", group.nameAr, group.nameEn, group.minSelect);
        if (group.maxSelect && units > *group.maxSelect)
            return named("modifiers.too_many", group.nameAr, group.nameEn, {}, group.maxSelect);
    }
    for (const ComboSlot& slot : options.combo) {
        std::vector<const ComboPick*> chosen;
        for (const ComboPick& pick : combo) {
            if (pick.slotId == slot.id)
                chosen.push_back(&pick);
        }
        const auto count = qint64(chosen.size());
        // The count is tested before the products. A slot with limits 1 and 1 fails here with no
        // pick or with two, whatever was picked.
        if (count < slot.minSelect || count > slot.maxSelect)
            return named("combo.slot_count", slot.nameAr, slot.nameEn, slot.minSelect, slot.maxSelect);
        for (const ComboPick* pick : chosen) {
            const bool offered = std::any_of(slot.options.begin(), slot.options.end(),
                                             [&](const ComboOption& o) { return o.productId == pick->productId; });
            if (!offered)
                return named("combo.option_invalid", slot.nameAr, slot.nameEn);
        }
    }
    return std::nullopt;
}

namespace {

Dec extraOf(const ProductOptions& options, const std::vector<ModifierPick>& modifiers,
            const std::vector<Listed>& listed, const std::vector<ComboPick>& combo)
{
    Dec sum;
    for (const ModifierGroup& group : options.groups) {
        // Each pick is a run of equal units; the cheapest runs give up their
        // free units first. Counting runs rather than single units keeps a
        // large quantity from costing memory.
        struct Run {
            Dec price;
            qint64 units;
        };
        std::vector<Run> runs;
        for (size_t i = 0; i < modifiers.size(); ++i) {
            // Charging goes by the option's own groupId, while checkPicks() counts it in the group
            // that lists it. The two agree only if groupId names the listing group, which is why
            // ModifierGroup::fromJson() fills in an empty one.
            if (!listed[i].option || listed[i].option->groupId != group.id)
                continue;
            runs.push_back(Run{listed[i].option->price, unitsOf(modifiers[i])});
        }
        std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.price < b.price; });
        // A negative freeCount is raised to 0; otherwise units would be added to the charge below.
        qint64 free = std::max(group.freeCount, 0);
        for (const Run& run : runs) {
            // With freeCount 2, one unit at 1.00 and two at 3.00: the first run is free, the
            // second gives up one unit, and 3.00 is charged.
            const qint64 freeHere = std::min(free, run.units);
            free -= freeHere;
            if (run.units > freeHere)
                sum += run.price * Dec::fromInt(run.units - freeHere);
        }
    }
    for (const ComboSlot& slot : options.combo) {
        for (const ComboPick& pick : combo) {
            if (pick.slotId != slot.id)
                continue;
            const auto option = std::find_if(slot.options.begin(), slot.options.end(),
                                             [&](const ComboOption& o) { return o.productId == pick.productId; });
            // A product the slot does not offer adds nothing here; checkPicks() is what reports
            // it.
            if (option != slot.options.end())
                sum += option->upcharge;
        }
    }
    return sum;
}

} // namespace

Dec optionsExtra(const ProductOptions& options, const std::vector<ModifierPick>& modifiers,
                 const std::vector<ComboPick>& combo)
{
    return extraOf(options, modifiers, listPicks(options, modifiers), combo);
}

PricedItem priceItem(const Dec& base, const std::vector<ComboPick>& combo, const ProductOptions& options,
                     const std::vector<ModifierPick>& modifiers, const Dec& qty)
{
    const std::vector<Listed> listed = listPicks(options, modifiers);
    PricedItem priced;
    // Rounded before multiplying, so the line total can be worked out again from the returned unit
    // price. A base of 10 with 1.50 of extras and quantity 3 gives 11.50 and 34.50.
    priced.unitPrice = (base + extraOf(options, modifiers, listed, combo)).round(6);
    priced.lineTotal = (priced.unitPrice * qty).round(2);
    for (size_t i = 0; i < modifiers.size(); ++i) {
        if (!listed[i].option)
            continue;
        const ModifierPick& pick = modifiers[i];
        const ModifierOption& option = *listed[i].option;
        Json map = Json::object();
        map["modifierId"] = utf8(pick.modifierId);
        map["groupId"] = utf8(option.groupId);
        map["nameAr"] = utf8(option.nameAr);
        map["nameEn"] = restjson::textOrNull(option.nameEn);
        // The full price of one unit, even when the group's free units covered it, so adding up
        // these maps can give more than was charged.
        map["price"] = utf8(option.price.toFixed(2));
        // The same floor as unitsOf(), so the recorded quantity matches the one that was priced.
        map["qty"] = std::max(pick.qty, 1);
        map["productId"] = restjson::textOrNull(option.productId);
        priced.modifiers.push_back(std::move(map));
    }
    return priced;
}

// Defaults stop at the maximum but are not topped up to the minimum. A group that requires one
// choice and has no available default stays empty, and checkPicks() then reports it.
DefaultPicks defaultPicks(const ProductOptions& options)
{
    DefaultPicks picks;
    for (const ModifierGroup& group : options.groups) {
        int taken = 0;
        for (const ModifierOption& option : group.options) {
            // With a maximum of 1 and two defaults, the first in sort order wins. A maximum of 0
            // takes none.
            if (group.maxSelect && taken >= *group.maxSelect)
                break;
            if (!option.isDefault || !option.available)
                continue;
            picks.modifiers.push_back(ModifierPick{option.id, 1});
            ++taken;
        }
    }
    for (const ComboSlot& slot : options.combo) {
        int taken = 0;
        for (const ComboOption& option : slot.options) {
            if (taken >= slot.maxSelect)
                break;
            if (!option.isDefault)
                continue;
            picks.combo.push_back(ComboPick{slot.id, option.productId});
            ++taken;
        }
    }
    return picks;
}

// Returns the new pick list after a tap on the option, or nullopt when the tap is refused. Picks
// from other groups are carried over unchanged.
std::optional<std::vector<ModifierPick>> togglePick(const ModifierGroup& group,
                                                    const std::vector<ModifierPick>& picks,
                                                    const ModifierOption& option)
{
    if (!option.available)
        return std::nullopt;
    const auto inGroup = [&](const ModifierPick& pick) {
        return std::any_of(group.options.begin(), group.options.end(),
                           [&](const ModifierOption& o) { return o.id == pick.modifierId; });
    };
    qint64 sum = 0;
    bool chosen = false;
    for (const ModifierPick& pick : picks) {
        if (!inGroup(pick))
            continue;
        sum += pick.qty;
        chosen = chosen || pick.modifierId == option.id;
    }
    const auto without = [&](auto&& drop) {
        std::vector<ModifierPick> out;
        for (const ModifierPick& pick : picks) {
            if (!drop(pick))
                out.push_back(pick);
        }
        return out;
    };
    const auto isThis = [&](const ModifierPick& pick) { return pick.modifierId == option.id; };

    // A maximum of 1 behaves like radio buttons: tapping Large while Small is chosen swaps them
    // instead of being refused. Tapping the chosen option clears it only when the group may be
    // empty; otherwise it stays chosen.
    if (group.maxSelect == 1) {
        if (chosen && group.minSelect < 1)
            return without(isThis);
        std::vector<ModifierPick> out = without(inGroup);
        out.push_back(ModifierPick{option.id, 1});
        return out;
    }
    // Removes the whole pick whatever its quantity, even if that leaves the group below its
    // minimum, which checkPicks() reports later. Coming before the limit test, it also lets a full
    // group be reduced.
    if (chosen)
        return without(isThis);
    // Quantities count here too: picks of 2 and 1 fill a maximum of 3, so another option is
    // refused.
    if (group.maxSelect && sum >= *group.maxSelect)
        return std::nullopt;
    std::vector<ModifierPick> out = picks;
    out.push_back(ModifierPick{option.id, 1});
    return out;
}

QString groupRule(const ModifierGroup& group, const RuleText& text)
{
    QStringList parts;
    const QString low = QString::number(group.minSelect);
    const QString high = group.maxSelect ? QString::number(*group.maxSelect) : QString();
    if (group.minSelect < 1) {
        // Without a minimum, a maximum of 1 or none reads just "Optional", while a maximum of 3
        // reads "up to 3".
        if (!group.maxSelect || *group.maxSelect == 1)
            parts << text(QStringLiteral("اختياري"), QStringLiteral("Optional"), {});
        else
            parts << text(QStringLiteral("حتى {0}"), QStringLiteral("up to {0}"), {high});
    } else {
        parts << text(QStringLiteral("إلزامي"), QStringLiteral("Required"), {});
        // An absent maximum never equals the minimum, so it falls through to the "at least"
        // wording. Limits 2 and 2 give "Required · choose 2"; limits 1 and 3 with one free give
        // "Required · 1–3 · 1 free".
        if (group.maxSelect == group.minSelect)
            parts << text(QStringLiteral("اختيار {0}"), QStringLiteral("choose {0}"), {low});
        else if (!group.maxSelect)
            parts << text(QStringLiteral("{0} على الأقل"), QStringLiteral("at least {0}"), {low});
        else
            parts << text(QStringLiteral("من {0} إلى {1}"), QStringLiteral("{0}–{1}"), {low, high});
    }
    if (group.freeCount > 0)
        parts << text(QStringLiteral("{0} مجانًا"), QStringLiteral("{0} free"), {QString::number(group.freeCount)});
    return parts.join(QStringLiteral(" · "));
}

QString groupRule(const ModifierGroup& group, bool arabic)
{
    // Selects one of the two templates and has fill() put the values into its numbered markers, so
    // both languages share the rules above.
    return groupRule(group, [arabic](const QString& ar, const QString& en, const QStringList& values) {
        return t1ui::T1L10n::fill(arabic ? ar : en, values);
    });
}

} // namespace pos
