#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// Readers for the loosely typed catalog rows of the back office: a missing key
// and a JSON null mean the same, numbers may arrive as numbers or as texts,
// and a flag counts only when it is the JSON boolean true. Every catalog
// record reads its row through these, so the same row always gives the same
// record.
namespace pos::rows {

// The value under key, or null when the key is missing or the row is not an
// object.
const Json& field(const Json& row, const char* key);

// Text form of a value: a text itself, a number in decimal, a boolean as
// "true"/"false", null as the empty text, anything else as compact JSON.
QString text(const Json& value);

// Text form, or none for null. An empty text stays an empty text.
std::optional<QString> optText(const Json& value);

// Integer: a number's integer part (toward zero); otherwise the integer written
// in the value's text form, or none when that is not an integer.
std::optional<qint64> optInt(const Json& value);

// True only for the JSON boolean true.
bool isTrue(const Json& value);

// True only for the JSON boolean false.
bool isFalse(const Json& value);

// Text forms of the elements of a list; anything that is not a list gives an
// empty list.
QStringList textList(const Json& value);

// Convenience for the keyed forms.
inline QString s(const Json& row, const char* key) { return text(field(row, key)); }
inline std::optional<QString> ns(const Json& row, const char* key) { return optText(field(row, key)); }
inline std::optional<qint64> ni(const Json& row, const char* key) { return optInt(field(row, key)); }

// A decimal rule value: a JSON integer or a decimal text (a blank text reads
// as zero, as Dec::of does). A JSON number with a fraction is read through its
// shortest decimal text only when acceptFraction is true. None for null and
// for anything unreadable, which the caller tells apart with is_null().
std::optional<Dec> dec(const Json& value, bool acceptFraction);

} // namespace pos::rows
