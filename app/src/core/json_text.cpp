/*
 * Reads members of a JSON object as text and writes optional text back. Both readers share textOf
 * and differ only for a missing or null member or a non-object: textAt gives the word "null",
 * optionalTextAt no value.
 */
#include "core/json_text.h"

namespace pos {
namespace {

QString textOf(const Json& value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

} // namespace

QString textAt(const Json& object, const char* key)
{
    if (!object.is_object())
        return QStringLiteral("null");
    const auto it = object.find(key);
    return it == object.end() ? QStringLiteral("null") : textOf(*it);
}

std::optional<QString> optionalTextAt(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return textOf(*it);
}

Json textOrNull(const std::optional<QString>& text)
{
    return text ? Json(utf8(*text)) : Json();
}

} // namespace pos
