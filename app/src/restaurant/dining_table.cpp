/*
 * Turns floors and their tables into JSON and back, and settles the order in which tables are
 * listed. Floor::fromJson reads each element of "tables" through DiningTable::fromJson and then
 * sorts the result with tableNameLess; Floor::toJson writes the tables in whatever order the
 * vector holds. Several keys are read in camelCase or snake_case form, while writing uses
 * camelCase alone.
 */
#include "restaurant/dining_table.h"

#include "restaurant/rest_json.h"

#include <algorithm>

namespace pos {

namespace rj = restjson;

Json DiningTable::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["floorId"] = utf8(floorId);
    json["name"] = utf8(name);
    json["seats"] = seats;
    json["shape"] = utf8(shape);
    json["x"] = x;
    json["y"] = y;
    json["w"] = w;
    json["h"] = h;
    json["status"] = utf8(status);
    json["currentOrderId"] = rj::textOrNull(currentOrderId);
    return json;
}

DiningTable DiningTable::fromJson(const Json& json)
{
    DiningTable table;
    table.id = rj::s(rj::at(json, "id"));
    table.floorId = rj::s(rj::twin(json, "floorId", "floor_id"));
    table.name = rj::s(rj::at(json, "name"));
    table.seats = rj::i(rj::at(json, "seats"), 4);
    // A missing or null shape keeps the struct's own default, as status does below, so neither
    // default is repeated here.
    if (const Json& shape = rj::at(json, "shape"); !shape.is_null())
        table.shape = rj::s(shape);
    table.x = rj::i(rj::at(json, "x"), 0);
    table.y = rj::i(rj::at(json, "y"), 0);
    table.w = rj::i(rj::at(json, "w"), 90);
    table.h = rj::i(rj::at(json, "h"), 90);
    if (const Json& status = rj::at(json, "status"); !status.is_null())
        table.status = rj::s(status);
    table.currentOrderId = rj::ns(rj::twin(json, "currentOrderId", "current_order_id"));
    return table;
}

namespace {

// The value of a name written as a whole number (an optional sign, then
// digits), or none.
std::optional<qint64> wholeNumber(const QString& name)
{
    bool ok = false;
    const qint64 value = name.toLongLong(&ok);
    // toLongLong skips surrounding spaces, so " 12" would pass as 12 without the trimmed
    // comparison. A number too large for 64 bits fails as well, and such a name is ordered as
    // text.
    if (!ok || name.trimmed() != name)
        return std::nullopt;
    return value;
}

} // namespace

bool tableNameLess(const QString& a, const QString& b)
{
    const std::optional<qint64> na = wholeNumber(a);
    const std::optional<qint64> nb = wholeNumber(b);
    if (na && nb)
        return *na < *nb;
    // Exactly one name is a number here, and a comes first only if it is that one.
    if (na || nb)
        return bool(na);
    return a < b;
}

Json Floor::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["nameAr"] = utf8(nameAr);
    json["nameEn"] = rj::textOrNull(nameEn);
    json["sort"] = sort;
    Json list = Json::array();
    for (const DiningTable& table : tables)
        list.push_back(table.toJson());
    json["tables"] = std::move(list);
    return json;
}

Floor Floor::fromJson(const Json& json)
{
    Floor floor;
    floor.id = rj::s(rj::at(json, "id"));
    floor.nameAr = rj::s(rj::twin(json, "nameAr", "name_ar"));
    floor.nameEn = rj::ns(rj::twin(json, "nameEn", "name_en"));
    for (const Json& element : rj::objects(rj::at(json, "tables"), "tables", QStringLiteral("restaurant floor")))
        floor.tables.push_back(DiningTable::fromJson(element));
    // "7" and "07" have the same value, so neither is less; the stable sort leaves such tables in
    // the order they were received.
    std::stable_sort(floor.tables.begin(), floor.tables.end(),
                     [](const DiningTable& a, const DiningTable& b) { return tableNameLess(a.name, b.name); });
    floor.sort = rj::i(rj::at(json, "sort"), 0);
    return floor;
}

} // namespace pos
