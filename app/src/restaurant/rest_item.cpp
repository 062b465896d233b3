/*
 * Converts an order line to and from its stored form, to the back office's input, and to display
 * names for its modifiers. One reader takes both stored lines and back-office lines, so whatever
 * toJson writes can be read again, and the merge in RestOrder::fromServer relies on that round
 * trip. Modifier and combo maps are stored untouched; toInput picks out of them just the ids and
 * quantities it sends.
 */
#include "restaurant/rest_item.h"

#include "restaurant/rest_json.h"

namespace pos {

using namespace restjson;

namespace {

const QString kWhat = QStringLiteral("restaurant item");

} // namespace

bool RestItem::isNew() const
{
    return status == QLatin1String("new");
}

bool RestItem::isVoid() const
{
    return status == QLatin1String("void");
}

QStringList RestItem::modifierNames(bool arabic) const
{
    QStringList out;
    out.reserve(qsizetype(modifiers.size()));
    for (const Json& modifier : modifiers) {
        const Json& ar = at(modifier, "nameAr");
        const Json& en = at(modifier, "nameEn");
        // The || binds tighter than the ?:, so the Arabic name is used when Arabic is asked for or
        // when the English name is null.
        QString name = s(arabic || en.is_null() ? ar : en);
        const std::optional<qint64> qty = modifierQty(modifier);
        if (qty && *qty >= 2)
            name += QStringLiteral(" ×") + s(at(modifier, "qty"));
        out.append(name);
    }
    return out;
}

RestItem RestItem::copyWith(const RestItemChanges& changes) const
{
    RestItem copy = *this;
    if (changes.course)
        copy.course = *changes.course;
    // An empty change means "keep", so copyWith can give a line its server id but cannot clear it.
    if (changes.id)
        copy.id = changes.id;
    if (changes.lineTotal)
        copy.lineTotal = *changes.lineTotal;
    if (changes.qty)
        copy.qty = *changes.qty;
    if (changes.status)
        copy.status = *changes.status;
    return copy;
}

Json RestItem::toJson() const
{
    Json json = Json::object();
    json["key"] = utf8(key);
    json["id"] = textOrNull(id);
    json["productId"] = textOrNull(productId);
    json["nameAr"] = utf8(nameAr);
    json["nameEn"] = textOrNull(nameEn);
    // Decimals are stored as texts because decOf refuses a fraction written as a JSON number.
    json["qty"] = utf8(qty.toString());
    json["unitPrice"] = utf8(unitPrice.toString());
    json["lineTotal"] = utf8(lineTotal.toFixed(2));
    json["modifiers"] = Json::array();
    for (const Json& m : modifiers)
        json["modifiers"].push_back(m);
    json["combo"] = Json::array();
    for (const Json& c : combo)
        json["combo"].push_back(c);
    json["seat"] = intOrNull(seat);
    json["course"] = course;
    json["notes"] = textOrNull(notes);
    json["status"] = utf8(status);
    json["stationId"] = textOrNull(stationId);
    json["categoryId"] = textOrNull(categoryId);
    return json;
}

// Sends what was ordered and leaves out the names, prices, status and local key.
Json RestItem::toInput() const
{
    Json json = Json::object();
    json["productId"] = textOrNull(productId);
    json["qty"] = utf8(qty.toString());
    Json mods = Json::array();
    for (const Json& modifier : modifiers) {
        Json m = Json::object();
        m["modifierId"] = at(modifier, "modifierId");
        // Inside this loop qty is the modifier's quantity and hides the line's own. It is sent
        // only from 2 upwards: 3 goes out as the integer 3, while 1 is left out.
        const std::optional<qint64> qty = modifierQty(modifier);
        if (qty && *qty >= 2)
            m["qty"] = *qty;
        mods.push_back(std::move(m));
    }
    json["modifiers"] = std::move(mods);
    if (!combo.empty()) {
        Json parts = Json::array();
        for (const Json& c : combo) {
            Json part = Json::object();
            part["slotId"] = at(c, "slotId");
            part["productId"] = at(c, "productId");
            parts.push_back(std::move(part));
        }
        json["combo"] = std::move(parts);
    }
    if (seat)
        json["seat"] = *seat;
    json["course"] = course;
    // Notes made only of spaces are left out, like a missing seat or combo; the course is sent
    // regardless.
    const QString trimmed = notes ? notes->trimmed() : QString();
    if (!trimmed.isEmpty())
        json["notes"] = utf8(trimmed);
    return json;
}

RestItem RestItem::fromJson(const Json& json)
{
    RestItem item;
    const Json& key = at(json, "key");
    // A line stored by the till has its key; one without it takes the server's line id as its
    // local identity.
    item.key = s(key.is_null() ? at(json, "id") : key);
    item.id = ns(at(json, "id"));
    item.productId = ns(twin(json, "productId", "product_id"));
    item.nameAr = s(twin(json, "nameAr", "name_ar"));
    item.nameEn = ns(twin(json, "nameEn", "name_en"));
    item.qty = decOf(json, "qty", "1", kWhat);
    item.unitPrice = decOfTwin(json, "unitPrice", "unit_price", "0", kWhat);
    item.lineTotal = decOfTwin(json, "lineTotal", "line_total", "0", kWhat);
    item.modifiers = objects(at(json, "modifiers"), "modifiers", kWhat);
    item.combo = objects(at(json, "combo"), "combo", kWhat);
    item.seat = ni(at(json, "seat"));
    item.course = i(at(json, "course"), 1);
    item.notes = ns(at(json, "notes"));
    const Json& status = at(json, "status");
    // Assigning only a present status keeps the default "new"; s(null) would give an empty text
    // and isNew would turn false.
    if (!status.is_null())
        item.status = s(status);
    item.stationId = ns(twin(json, "stationId", "station_id"));
    item.categoryId = ns(at(json, "categoryId"));
    return item;
}

} // namespace pos
