#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// Loose readers for records that accept both the back office's replies and
// their own saved form.

// The member's text: a string as is, anything else as its JSON text
// (a missing member reads as "null").
QString textAt(const Json& object, const char* key);
// The member as text, or no value when it is missing or null.
std::optional<QString> optionalTextAt(const Json& object, const char* key);
// Text or JSON null.
Json textOrNull(const std::optional<QString>& text);

} // namespace pos
