#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// The app's one way of reading JSON. Text becomes Json through parseJson,
// which bounds the nesting; values are then read under one of two policies:
//  - stored: the till's own records (the store's rows, held carts, cart
//    lines). The till wrote them, so a value of the wrong kind is damage and
//    is refused with an error that names the record.
//  - rows: the back office's loosely typed rows and replies. A missing key
//    and a JSON null mean the same, numbers may come as texts, and nothing
//    throws; each record decides what an unreadable value means.
// The packages keep readers of their own.
namespace pos {

// Nesting deeper than this is refused. The readers and the copies of a value
// recurse, so a damaged or hostile text of some ten thousand levels would
// overflow the stack; no record of the till comes near this.
inline constexpr int kJsonMaxDepth = 256;

// Parses JSON text. Throws FormatError "<what> is not valid JSON: <reason>",
// with the text as its source, for text that is not JSON, that nests deeper
// than kJsonMaxDepth, or that holds a number out of range (1e400).
Json parseJson(std::string_view text, const QString& what);
// As parseJson; TypeError "<what> is not a JSON object" for another value.
Json parseJsonObject(std::string_view text, const QString& what);
// As parseJson, with no value instead of the error.
std::optional<Json> tryParseJson(std::string_view text);

// Text, or JSON null for none (the written form of an optional text).
Json textOrNull(const std::optional<QString>& text);

// What a whole-number reader does with a number that has a fraction.
enum class Fraction {
    refuse,   // an error, as for any value out of range
    truncate, // cut toward zero (19200.7 is 19200), for fields read that way
};

// The one way a number from outside or from storage becomes a machine
// integer: a JSON integer, a JSON number without a fraction (3.0) or the
// text of an integer, within [min, max]; none for null. Anything else (a
// fraction unless truncated, a value outside the range, infinity, another
// kind) is a FormatError "<what> must be a whole number from <min> to <max>"
// with the value as its source, never a cast that wraps or is undefined.
std::optional<qint64> wholeNumber(const Json& value, qint64 min, qint64 max, const QString& what,
                                  Fraction fraction = Fraction::refuse);
// wholeNumber of the member under key (none when missing or not an object);
// `what` names the record, the error names the key too.
std::optional<qint64> wholeNumberAt(const Json& object, const char* key, qint64 min, qint64 max, const QString& what,
                                    Fraction fraction = Fraction::refuse);

// Strict reading of stored records; `what` names the record in every error
// ("stored shift", "stored cart line").
namespace stored {

// The value itself; TypeError "<what> is not a JSON object" for another kind.
const Json& object(const Json& value, const QString& what);
// The member under key, or null when it is missing.
const Json& member(const Json& object, const char* key);
// The text under key; TypeError when missing or not a text.
QString text(const Json& object, const char* key, const QString& what);
// The text under key, none when missing or null; TypeError for another kind.
std::optional<QString> optionalText(const Json& object, const char* key, const QString& what);
// optionalText read as a decimal; a text that is not a decimal reads as none.
std::optional<Dec> optionalDecimal(const Json& object, const char* key, const QString& what);
// True only for the JSON boolean true.
bool flag(const Json& object, const char* key);
// The list under key as texts (a text as it is, anything else as its JSON
// text); empty when missing or null; TypeError when not a list.
QStringList textList(const Json& object, const char* key, const QString& what);

} // namespace stored

// Loose reading of the back office's rows: a missing key and a JSON null mean
// the same, numbers may arrive as numbers or as texts, and a flag counts only
// when it is the JSON boolean true. Every catalog record reads its row through
// these, so the same row always gives the same record.
namespace rows {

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

// The keyed forms: text, optText and optInt of field(row, key).
QString textAt(const Json& row, const char* key);
std::optional<QString> optionalTextAt(const Json& row, const char* key);
std::optional<qint64> optionalIntAt(const Json& row, const char* key);

// The member as JSON writes it where a text is wanted: a text as it is,
// anything else as its JSON text, and a missing member or a non-object as
// "null" (an id of 12 reads "12").
QString jsonTextAt(const Json& object, const char* key);

// A decimal rule value: a JSON integer or a decimal text (a blank text reads
// as zero, as Dec::of does). A JSON number with a fraction is read through its
// shortest decimal text only when acceptFraction is true. None for null and
// for anything unreadable, which the caller tells apart with is_null().
std::optional<Dec> dec(const Json& value, bool acceptFraction);

} // namespace rows

} // namespace pos
