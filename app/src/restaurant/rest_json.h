#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The readers shared by the restaurant records. Orders, tables and menu rows
// come from the back office as well as from the till's own store, and both
// are read the same lenient way: a missing key takes the field's default,
// numbers may come as texts, and nothing ordinary throws. Only a value of the
// wrong kind where a list or an object must stand, and a decimal that is not
// one, refuse the record with an error naming it.
namespace pos::restjson {

// The member under key, or null when missing (or when json is no object).
const Json& at(const Json& json, const char* key);
// The member under camel, or under its snake twin when camel is missing or null.
const Json& twin(const Json& json, const char* camel, const char* snake);

// The value's text form; the empty text for null.
QString s(const Json& value);
// The value's text form; none for null or an empty text.
std::optional<QString> ns(const Json& value);
// An integer: a number truncated toward zero, else the decimal integer written
// in the value's text; the fallback for null, an unparsable text and a value
// beyond the range of int.
int i(const Json& value, int fallback = 0);
// None for null, else i(value, 0).
std::optional<int> ni(const Json& value);
// None for null or a text that is no ISO-8601 date-time.
std::optional<QDateTime> dt(const Json& value);
// True only for the JSON boolean true.
bool isTrue(const Json& value);

// The decimal under key: a decimal text or an integer, `fallback` when the key
// is missing or null, zero for a blank text. FormatError naming the record
// and the key for anything else (a fraction written as a JSON number, a
// list, a text that is no decimal).
Dec decOf(const Json& json, const char* key, const char* fallback, const QString& what);
// As decOf, reading the twin keys.
Dec decOfTwin(const Json& json, const char* camel, const char* snake, const char* fallback, const QString& what);
// Dec::tryParse of ns(value): none when missing or unparsable.
std::optional<Dec> tryDec(const Json& value);

// The object elements of the list under key (other elements skipped); empty
// when missing or null; TypeError naming the record for another kind.
std::vector<Json> objects(const Json& value, const char* key, const QString& what);
// The text forms of the list's elements; empty when missing or null;
// TypeError naming the record for another kind.
QStringList texts(const Json& value, const char* key, const QString& what);
// The object under key, or none when missing or null; TypeError naming the
// record for another kind.
std::optional<Json> objectOrNone(const Json& value, const char* key, const QString& what);

// Text, or null for none.
Json textOrNull(const std::optional<QString>& text);
// An int, or null for none.
Json intOrNull(const std::optional<int>& value);
// An instant as UTC ISO-8601 with milliseconds and "Z", or null for none.
Json instantOrNull(const std::optional<QDateTime>& value);

// A modifier's quantity as an integer: a number truncated, a text parsed as
// an integer; none when it is neither.
std::optional<qint64> modifierQty(const Json& modifier);

} // namespace pos::restjson
