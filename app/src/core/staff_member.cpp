#include "core/staff_member.h"

#include "core/json_read.h"

namespace pos {
namespace {

bool isTrue(const Json& json, const char* key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

StaffMember StaffMember::fromJson(const Json& json)
{
    StaffMember m;
    m.id = rows::jsonTextAt(json, "id");
    m.name = rows::optionalTextAt(json, "name").value_or(QString());
    if (json.is_object()) {
        m.hasPin = isTrue(json, "has_pin") || isTrue(json, "hasPin");
        m.isOwner = isTrue(json, "is_owner") || isTrue(json, "isOwner");
    }
    m.roleAr = rows::optionalTextAt(json, "roleAr");
    m.roleEn = rows::optionalTextAt(json, "roleEn");
    return m;
}

Json StaffMember::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["name"] = utf8(name);
    json["has_pin"] = hasPin;
    json["is_owner"] = isOwner;
    json["roleAr"] = textOrNull(roleAr);
    json["roleEn"] = textOrNull(roleEn);
    return json;
}

QString StaffMember::initial() const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("؟");
    const bool pair = trimmed.size() > 1 && trimmed.at(0).isHighSurrogate() && trimmed.at(1).isLowSurrogate();
    return trimmed.left(pair ? 2 : 1);
}

} // namespace pos
