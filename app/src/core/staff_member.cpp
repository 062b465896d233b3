/*
 * Converts staff entries from and to JSON and picks the avatar letter; toJson writes the flags
 * under names fromJson accepts, so they survive a round trip.
 */
#include "core/staff_member.h"

#include "core/json_read.h"

namespace pos {

StaffMember StaffMember::fromJson(const Json& json)
{
    StaffMember m;
    m.id = rows::jsonTextAt(json, "id");
    // A missing name turns into an empty one, and toJson then saves "" for it, not null.
    m.name = rows::optionalTextAt(json, "name").value_or(QString());
    m.hasPin = rows::isTrue(rows::field(json, "has_pin")) || rows::isTrue(rows::field(json, "hasPin"));
    m.isOwner = rows::isTrue(rows::field(json, "is_owner")) || rows::isTrue(rows::field(json, "isOwner"));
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
    // QString counts UTF-16 units, so a first character beyond 0xFFFF takes two; cutting after one
    // would leave half a character.
    const bool pair = trimmed.size() > 1 && trimmed.at(0).isHighSurrogate() && trimmed.at(1).isLowSurrogate();
    return trimmed.left(pair ? 2 : 1);
}

} // namespace pos
