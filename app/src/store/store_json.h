#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <string_view>

// Small readers shared by the store's records and rows.
namespace pos::store_json {

// Decodes stored JSON text that must be an object. Throws FormatError (with
// the text) when it is not JSON, nests deeper than 256 levels or holds a
// number beyond a double, TypeError when it is not an object; `what` names
// the value in the message.
Json parseObject(std::string_view text, const QString& what);

// The text under key; TypeError when present but not a string.
QString requiredText(const Json& object, const char* key, const QString& what);
// The text under key, or none when absent or null; TypeError when another type.
std::optional<QString> optionalText(const Json& object, const char* key, const QString& what);

} // namespace pos::store_json
