/*
 * Builds the message that sends order items to the kitchen, and turns it into JSON and back. The
 * sending side goes through LanFireItem::of and the toJson methods. The receiving side goes
 * through LanFire::fromJson, which reads the fire's own fields, then checks the item count, then
 * reads the items one by one. The readers throw at the first field they refuse, so a caller gets a
 * whole fire or none.
 */
#include "restaurant/lan/kitchen_fire.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "core/dec.h"
#include "restaurant/rest_item.h"
#include "restaurant/rest_json.h"

#include <algorithm>


namespace pos {

namespace rj = restjson;

namespace {

const QString kFireWhat = QStringLiteral("LAN fire");
const QString kItemWhat = QStringLiteral("LAN fire item");

// Always throws. The attribute tells the compiler so, and the callers go on below the call as if
// the kind had been checked.
[[noreturn]] void wrongKind(const QString& what, const char* key, const char* wanted)
{
    throw TypeError(QStringLiteral("%1: \"%2\" must be %3").arg(what, QString::fromUtf8(key), QLatin1String(wanted)));
}

// A text or JSON null; another kind refuses the record. An empty text is
// none, as the stored tickets read it: what the hub holds from a fire is
// then what it reads back after a restart.
std::optional<QString> textOrNullAt(const Json& json, const char* key, const QString& what)
{
    // A missing member and a null one are treated alike from here on.
    const Json& value = rj::at(json, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        wrongKind(what, key, "a text or null");
    if (value.get_ref<const std::string&>().empty())
        return std::nullopt;
    return qstr(value.get_ref<const std::string&>());
}

// A JSON number from min to max cut to an int, none for null; another kind
// or a number outside the range refuses the record.
std::optional<int> numberOrNullAt(const Json& json, const char* key, const QString& what, int min, int max)
{
    const Json& value = rj::at(json, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_number())
        wrongKind(what, key, "a number or null");
    // Null was handled above, so the result is dereferenced without a test: a number outside the
    // range throws instead of giving none. A fraction is cut, so a seat of 12.7 reads as 12.
    const std::optional<qint64> n =
        wholeNumber(value, min, max, QStringLiteral("%1 \"%2\"").arg(what, QString::fromUtf8(key)), Fraction::truncate);
    return int(*n);
}

// A quantity the kitchen can make: a decimal text above zero, at most
// kMaxQty and with at most kQtyPlaces places. "-5" would take from the
// kitchen's counts and forty digits is no quantity anyone ordered.
QString quantityAt(const Json& json)
{
    const Json& value = rj::at(json, "qty");
    // A missing quantity counts as one, the same as the default of LanFireItem::qty.
    if (value.is_null())
        return QStringLiteral("1");
    // Texts and whole JSON numbers are read. A fractional amount has to come as text: "1.5"
    // passes, while the JSON number 1.5 is refused.
    const bool readable = value.is_string() || value.is_number_integer() || value.is_number_unsigned();
    const QString text = value.is_string() ? qstr(value.get_ref<const std::string&>()) : readable ? rj::s(value) : QString();
    const std::optional<Dec> qty = readable ? Dec::tryParse(text) : std::nullopt;
    // The first test guards the others, which dereference the value. The last one checks the
    // places by rounding: "1.2345" survives it unchanged, "1.23456" does not and is refused. The
    // refused text goes into the error cut to 64 characters, so that a huge value cannot swell the
    // report.
    if (!qty || !qty->isPositive() || qty->compareTo(Dec::fromInt(LanFireItem::kMaxQty)) > 0
        || !(qty->round(LanFireItem::kQtyPlaces) == *qty))
        throw FormatError(QStringLiteral("%1: \"qty\" must be a decimal text above 0 and at most %2")
                              .arg(kItemWhat)
                              .arg(LanFireItem::kMaxQty),
                          readable ? text.left(64) : qstr(value.dump()).left(64));
    // The text goes on as it was sent, not as the parsed decimal would print. KitchenState::fire
    // parses it once more.
    return text;
}

// A list of texts, empty when missing; another kind, or an element that is
// not a text, refuses the record.
QStringList textListAt(const Json& json, const char* key, const QString& what)
{
    const Json& value = rj::at(json, key);
    QStringList out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        wrongKind(what, key, "a list of texts");
    // One bad element refuses the whole list; leaving it out would shift the English modifier
    // lines against the Arabic ones.
    for (const Json& element : value) {
        if (!element.is_string())
            wrongKind(what, key, "a list of texts");
        out.append(qstr(element.get_ref<const std::string&>()));
    }
    return out;
}

// The combo's parts, empty when missing; parts without a name are dropped.
std::vector<KdsComboPart> comboAt(const Json& json, const QString& what)
{
    const Json& value = rj::at(json, "combo");
    std::vector<KdsComboPart> out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        wrongKind(what, "combo", "a list of objects");
    for (const Json& element : value) {
        if (!element.is_object())
            wrongKind(what, "combo", "a list of objects");
        KdsComboPart part;
        part.nameAr = textOrNullAt(element, "nameAr", what).value_or(QString());
        part.nameEn = textOrNullAt(element, "nameEn", what);
        if (part.nameEn && part.nameEn->isEmpty())
            part.nameEn.reset();
        if (!part.nameAr.isEmpty() || part.nameEn)
            out.push_back(std::move(part));
    }
    return out;
}

// The value's text; refused when missing or empty.
QString requiredText(const Json& json, const char* key)
{
    const Json& value = rj::at(json, key);
    // The kind is not checked here, unlike in textOrNullAt: whatever is not null is taken as rj::s
    // gives it, and an empty result is refused.
    const QString text = value.is_null() ? QString() : rj::s(value);
    if (text.isEmpty())
        throw FormatError(QStringLiteral("%1: \"%2\" is missing").arg(kFireWhat, QString::fromUtf8(key)));
    return text;
}

} // namespace

LanFireItem LanFireItem::of(const RestItem& item)
{
    LanFireItem out;
    out.key = item.key;
    out.productId = item.productId;
    out.categoryId = item.categoryId;
    out.nameAr = item.nameAr;
    out.nameEn = item.nameEn;
    // The amount travels as decimal text, so no binary fraction comes between the order and the
    // hub.
    out.qty = item.qty.toString();
    out.modifiers = item.modifierNames(true);
    // Sent only when it says something the Arabic lines do not.
    if (QStringList en = item.modifierNames(false); en != out.modifiers)
        out.modifiersEn = std::move(en);
    out.notes = item.notes;
    out.seat = item.seat;
    out.course = item.course;
    return out;
}

Json LanFireItem::toJson() const
{
    Json out = Json::object();
    out["key"] = utf8(key);
    out["productId"] = rj::textOrNull(productId);
    out["categoryId"] = rj::textOrNull(categoryId);
    out["nameAr"] = utf8(nameAr);
    out["nameEn"] = rj::textOrNull(nameEn);
    out["qty"] = utf8(qty);
    Json lines = Json::array();
    for (const QString& line : modifiers)
        lines.push_back(utf8(line));
    out["modifiers"] = std::move(lines);
    out["notes"] = rj::textOrNull(notes);
    out["seat"] = rj::intOrNull(seat);
    out["course"] = course;
    putEnglishAndCombo(out, modifiersEn, combo);
    return out;
}

LanFireItem LanFireItem::fromJson(const Json& json)
{
    LanFireItem item;
    item.key = rows::jsonTextAt(json, "key");
    item.productId = textOrNullAt(json, "productId", kItemWhat);
    item.categoryId = textOrNullAt(json, "categoryId", kItemWhat);
    item.nameAr = rj::s(rj::at(json, "nameAr"));
    item.nameEn = textOrNullAt(json, "nameEn", kItemWhat);
    item.qty = quantityAt(json);
    item.modifiers = rj::texts(rj::at(json, "modifiers"), "modifiers", kItemWhat);
    item.notes = textOrNullAt(json, "notes", kItemWhat);
    item.seat = numberOrNullAt(json, "seat", kItemWhat, 0, kMaxSeat);
    // Two limits apply in turn: the reader accepts 1 to kCourseLimit, then the result is capped at
    // kMaxCourse. Course 7 reads as 3, course 100 refuses the item, and a missing course reads as
    // 1.
    item.course = std::min(numberOrNullAt(json, "course", kItemWhat, 1, kCourseLimit).value_or(1), kMaxCourse);
    item.modifiersEn = textListAt(json, "modifiersEn", kItemWhat);
    item.combo = comboAt(json, kItemWhat);
    return item;
}

Json LanFire::toJson() const
{
    Json out = Json::object();
    out["fireId"] = utf8(fireId);
    out["orderLocalId"] = utf8(orderLocalId);
    out["orderId"] = rj::textOrNull(orderId);
    out["number"] = rj::textOrNull(number);
    out["type"] = utf8(orderTypeWire(type));
    out["tableName"] = rj::textOrNull(tableName);
    out["notes"] = rj::textOrNull(notes);
    out["source"] = rj::textOrNull(source);
    // An invalid time is written as null, which fromJson on the other side replaces with its own
    // `now`.
    out["at"] = at.isValid() ? rj::instantOrNull(at) : Json(nullptr);
    Json list = Json::array();
    for (const LanFireItem& item : items)
        list.push_back(item.toJson());
    out["items"] = std::move(list);
    if (sourceEn)
        out["sourceEn"] = utf8(*sourceEn);
    return out;
}

LanFire LanFire::fromJson(const Json& json, const QDateTime& now)
{
    if (!json.is_object())
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(kFireWhat));
    LanFire fire;
    fire.fireId = requiredText(json, "fireId");
    fire.orderLocalId = requiredText(json, "orderLocalId");
    fire.orderId = textOrNullAt(json, "orderId", kFireWhat);
    fire.number = textOrNullAt(json, "number", kFireWhat);
    // A missing, null or empty type arrives at parseOrderType as none, so the type such a fire
    // gets is decided there.
    fire.type = parseOrderType(textOrNullAt(json, "type", kFireWhat));
    fire.tableName = textOrNullAt(json, "tableName", kFireWhat);
    fire.notes = textOrNullAt(json, "notes", kFireWhat);
    fire.source = textOrNullAt(json, "source", kFireWhat);
    fire.sourceEn = textOrNullAt(json, "sourceEn", kFireWhat);
    fire.at = rj::dt(rj::at(json, "at")).value_or(now);
    const std::vector<Json> items = rj::objects(rj::at(json, "items"), "items", kFireWhat);
    // Counted before the items are read, so an oversized list is refused without the work of
    // reading each one.
    if (items.size() > std::size_t(kMaxItems))
        throw FormatError(QStringLiteral("%1: more than %2 items").arg(kFireWhat).arg(kMaxItems),
                          QString::number(items.size()));
    // An item that does not read throws out of this loop, and the half-filled fire goes with it.
    for (const Json& element : items)
        fire.items.push_back(LanFireItem::fromJson(element));
    return fire;
}

} // namespace pos
