/*
 * Converts menu options to and from JSON, writes picks as JSON and words a broken rule for staff.
 * Writing and reading both nest: a group handles its modifiers and a slot its options through
 * their own toJson() and fromJson(). Output uses camelCase keys, while the readers also name the
 * snake_case spelling of compound keys. Limits are only carried here, not enforced; a PickProblem
 * arrives with its code and names already set, and message() picks the sentence from the code.
 */
#include "restaurant/menu_options.h"

#include "restaurant/rest_json.h"

#include <QHash>

#include <algorithm>

namespace pos {

namespace rj = restjson;

namespace {

const QString kWhat = QStringLiteral("menu options");

} // namespace

Json ModifierOption::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["groupId"] = utf8(groupId);
    json["nameAr"] = utf8(nameAr);
    json["nameEn"] = rj::textOrNull(nameEn);
    // Written as text to keep the decimal exact; a JSON number is commonly read back as a binary
    // double.
    json["price"] = utf8(price.toString());
    json["productId"] = rj::textOrNull(productId);
    json["isDefault"] = isDefault;
    json["available"] = available;
    json["calories"] = rj::intOrNull(calories);
    json["sort"] = sort;
    return json;
}

ModifierOption ModifierOption::fromJson(const Json& json)
{
    ModifierOption option;
    option.id = rj::s(rj::at(json, "id"));
    option.groupId = rj::s(rj::twin(json, "groupId", "group_id"));
    option.nameAr = rj::s(rj::twin(json, "nameAr", "name_ar"));
    option.nameEn = rj::ns(rj::twin(json, "nameEn", "name_en"));
    option.price = rj::decOf(json, "price", "0", kWhat);
    option.productId = rj::ns(rj::twin(json, "productId", "product_id"));
    option.isDefault = rj::isTrue(rj::twin(json, "isDefault", "is_default"));
    const Json& available = rj::at(json, "available");
    // Only a JSON false makes the option unavailable. A missing key, null, 0 or the text "false"
    // all leave it available.
    option.available = !(available.is_boolean() && !available.get<bool>());
    option.calories = rj::ni(rj::at(json, "calories"));
    option.sort = rj::i(rj::at(json, "sort"), 0);
    return option;
}

Json ModifierGroup::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["nameAr"] = utf8(nameAr);
    json["nameEn"] = rj::textOrNull(nameEn);
    json["minSelect"] = minSelect;
    // Null stands for no upper limit, which differs from 0, a limit that allows nothing.
    json["maxSelect"] = rj::intOrNull(maxSelect);
    json["freeCount"] = freeCount;
    json["allowRepeat"] = allowRepeat;
    json["sort"] = sort;
    Json list = Json::array();
    for (const ModifierOption& option : options)
        list.push_back(option.toJson());
    // Written under "modifiers", the key fromJson() tries first, so written groups read back
    // without the fallback.
    json["modifiers"] = std::move(list);
    return json;
}

ModifierGroup ModifierGroup::fromJson(const Json& json)
{
    ModifierGroup group;
    group.id = rj::s(rj::at(json, "id"));
    group.nameAr = rj::s(rj::twin(json, "nameAr", "name_ar"));
    group.nameEn = rj::ns(rj::twin(json, "nameEn", "name_en"));
    group.minSelect = rj::i(rj::twin(json, "minSelect", "min_select"), 0);
    group.maxSelect = rj::ni(rj::twin(json, "maxSelect", "max_select"));
    group.freeCount = rj::i(rj::twin(json, "freeCount", "free_count"), 0);
    group.allowRepeat = rj::isTrue(rj::twin(json, "allowRepeat", "allow_repeat"));
    const Json& modifiers = rj::at(json, "modifiers");
    // Only a missing or null "modifiers" falls back to "options". An empty list counts as present,
    // so the group then has no options even if "options" holds some.
    const bool fromModifiers = !modifiers.is_null();
    for (const Json& element : rj::objects(fromModifiers ? modifiers : rj::at(json, "options"),
                                           fromModifiers ? "modifiers" : "options", kWhat))
    {
        ModifierOption option = ModifierOption::fromJson(element);
        // An option listed inside a group belongs to it even when it does not
        // say so: priced by group, it would otherwise cost nothing.
        if (option.groupId.isEmpty())
            option.groupId = group.id;
        group.options.push_back(std::move(option));
    }
    // Stable, so ties keep their incoming order: A, B, C with sorts 2, 1, 1 become B, C, A. The
    // order matters beyond display, since defaultPicks() takes defaults from the front until the
    // limit is reached.
    std::stable_sort(group.options.begin(), group.options.end(),
                     [](const ModifierOption& a, const ModifierOption& b) { return a.sort < b.sort; });
    group.sort = rj::i(rj::at(json, "sort"), 0);
    return group;
}

Json ComboOption::toJson() const
{
    Json json = Json::object();
    json["productId"] = utf8(productId);
    json["upcharge"] = utf8(upcharge.toString());
    json["isDefault"] = isDefault;
    return json;
}

ComboOption ComboOption::fromJson(const Json& json)
{
    ComboOption option;
    option.productId = rj::s(rj::twin(json, "productId", "product_id"));
    option.upcharge = rj::decOf(json, "upcharge", "0", kWhat);
    option.isDefault = rj::isTrue(rj::twin(json, "isDefault", "is_default"));
    return option;
}

Json ComboSlot::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["nameAr"] = utf8(nameAr);
    json["nameEn"] = rj::textOrNull(nameEn);
    json["minSelect"] = minSelect;
    json["maxSelect"] = maxSelect;
    Json list = Json::array();
    for (const ComboOption& option : options)
        list.push_back(option.toJson());
    json["options"] = std::move(list);
    return json;
}

ComboSlot ComboSlot::fromJson(const Json& json)
{
    ComboSlot slot;
    slot.id = rj::s(rj::at(json, "id"));
    slot.nameAr = rj::s(rj::twin(json, "nameAr", "name_ar"));
    slot.nameEn = rj::ns(rj::twin(json, "nameEn", "name_en"));
    // Both limits fall back to 1, so a slot that states neither requires exactly one choice. A
    // modifier group's minimum falls back to 0 instead, which makes it optional.
    slot.minSelect = rj::i(rj::twin(json, "minSelect", "min_select"), 1);
    slot.maxSelect = rj::i(rj::twin(json, "maxSelect", "max_select"), 1);
    // Combo options have no sort value, so the order of the list is kept.
    for (const Json& element : rj::objects(rj::at(json, "options"), "options", kWhat))
        slot.options.push_back(ComboOption::fromJson(element));
    return slot;
}

Json ProductOptions::toJson() const
{
    // Both keys are written even when a list is empty, as an empty array.
    Json json = Json::object();
    Json groupList = Json::array();
    for (const ModifierGroup& group : groups)
        groupList.push_back(group.toJson());
    json["groups"] = std::move(groupList);
    Json slotList = Json::array();
    for (const ComboSlot& slot : combo)
        slotList.push_back(slot.toJson());
    json["combo"] = std::move(slotList);
    return json;
}

Json ModifierPick::toJson() const
{
    Json json = Json::object();
    json["modifierId"] = utf8(modifierId);
    // A quantity of 1 or below is left out. Pricing counts such a pick as one unit, so the shorter
    // form means the same.
    if (qty > 1)
        json["qty"] = qty;
    return json;
}

Json ComboPick::toJson() const
{
    Json json = Json::object();
    json["slotId"] = utf8(slotId);
    json["productId"] = utf8(productId);
    return json;
}

// Uses the same fields as operator==, so equal picks hash alike, as QHash and QSet require. The
// same modifier with qty 1 and with qty 2 makes two different keys.
size_t qHash(const ModifierPick& pick, size_t seed) noexcept
{
    return qHashMulti(seed, pick.modifierId, pick.qty);
}

// Slot and product both count, so one product picked in two slots gives two distinct keys.
size_t qHash(const ComboPick& pick, size_t seed) noexcept
{
    return qHashMulti(seed, pick.slotId, pick.productId);
}

QString PickProblem::message(bool arabic) const
{
    // English falls back to the Arabic name, but Arabic does not fall back to the English one.
    // With no name at all the text is empty.
    const QString name = arabic ? nameAr.value_or(QString()) : nameEn.value_or(nameAr.value_or(QString()));
    const QString low = QString::number(min.value_or(1));
    const QString high = max ? QString::number(*max) : QStringLiteral("-");
    // The values go into one arg() call, which replaces all the markers in a single pass. Chained
    // calls would also replace a "%1" or "%2" that happens to stand in a name.
    if (code == QLatin1String("modifiers.required"))
        return arabic ? QStringLiteral("اختر %1 على الأقل من «%2».").arg(low, name)
                      : QStringLiteral("Choose at least %1 from \"%2\".").arg(low, name);
    if (code == QLatin1String("modifiers.too_many"))
        return arabic ? QStringLiteral("الحد الأعلى في «%1» هو %2.").arg(name, high)
                      : QStringLiteral("\"%1\" allows at most %2.").arg(name, high);
    if (code == QLatin1String("modifiers.no_repeat"))
        return arabic ? QStringLiteral("ما يصير تكرار نفس الاختيار في «%1».").arg(name)
                      : QStringLiteral("\"%1\" does not allow the same choice twice.").arg(name);
    if (code == QLatin1String("modifiers.unavailable"))
        return arabic ? QStringLiteral("«%1» غير متوفر الحين.").arg(name)
                      : QStringLiteral("\"%1\" is not available now.").arg(name);
    // A slot "Side" with limits 1 and 2 gives: Choose 1–2 in "Side".
    if (code == QLatin1String("combo.slot_count"))
        return arabic ? QStringLiteral("اختر من %1 إلى %2 في «%3».").arg(low, high, name)
                      : QStringLiteral("Choose %1–%2 in \"%3\".").arg(low, high, name);
    if (code == QLatin1String("combo.option_invalid"))
        return arabic ? QStringLiteral("الاختيار ليس من خيارات «%1».").arg(name)
                      : QStringLiteral("That choice is not one of \"%1\".").arg(name);
    // Reached by "modifiers.not_allowed", for which checkPicks() has no name to give, and by any
    // code not handled above. The sentence therefore mentions no group or option.
    return arabic ? QStringLiteral("الاختيار غير مسموح لهذا الصنف.")
                  : QStringLiteral("That choice is not allowed for this item.");
}

QString PickProblem::toString() const
{
    // Only the Arabic name is shown, with the word null when there is none, as in
    // PickProblem(modifiers.not_allowed, null).
    return QStringLiteral("PickProblem(%1, %2)").arg(code, nameAr.value_or(QStringLiteral("null")));
}

} // namespace pos
