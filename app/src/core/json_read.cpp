/*
 * Turns text into Json and reads values out of it, strictly for stored records and loosely for
 * rows. Parsing checks nesting depth and raw NUL bytes before the library sees the text, so a
 * refused text never becomes a value. Keyed lookups of both styles go through stored::member,
 * which answers null for a missing key or a non-object. The strict text and list readers then
 * throw TypeError on a wrong kind, while the loose ones give a text form, an empty list or no
 * value.
 */
#include "core/json_read.h"

#include "core/errors.h"

#include <cmath>
#include <limits>

namespace pos {
namespace {

// Whether the text nests deeper than the limit, counted over brackets outside
// strings. The parser itself does not recurse, but
// everything that later walks or copies the value does; counting first keeps
// a deep text from ever becoming a value.
bool nestsTooDeep(std::string_view text)
{
    // Counts the brackets open at this point: 256 nested '[' pass and the 257th stops the scan.
    // Mismatched or surplus closing brackets are not noticed here; the parser refuses such text.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and the brackets after it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kJsonMaxDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

[[noreturn]] void notJson(std::string_view text, const QString& what, const QString& reason)
{
    throw FormatError(QStringLiteral("%1 is not valid JSON: %2").arg(what, reason),
                      QString::fromUtf8(text.data(), qsizetype(text.size())));
}

} // namespace

// Depth is checked first, then NUL, then the text is parsed. All three failures leave through
// notJson as a FormatError carrying the full text, so callers need a single catch.
Json parseJson(std::string_view text, const QString& what)
{
    if (nestsTooDeep(text))
        notJson(text, what, QStringLiteral("nested deeper than %1 levels").arg(kJsonMaxDepth));
    // The JSON library ends the text at a raw NUL and would pass over what
    // follows it; no JSON text holds one.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        notJson(text, what, QStringLiteral("a raw NUL byte at byte %1").arg(nul));
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // parse_error for bad text, out_of_range for a number past a double.
        notJson(text, what, QString::fromUtf8(e.what()));
    }
}

Json parseJsonObject(std::string_view text, const QString& what)
{
    Json value = parseJson(text, what);
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(what));
    return value;
}

std::optional<Json> tryParseJson(std::string_view text)
{
    // The same two checks as in parseJson; a rule added there is needed here too, or the two
    // functions would accept different texts.
    if (nestsTooDeep(text) || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

Json textOrNull(const std::optional<QString>& text)
{
    return text ? Json(utf8(*text)) : Json(nullptr);
}

std::optional<qint64> wholeNumber(const Json& value, qint64 min, qint64 max, const QString& what, Fraction fraction)
{
    if (value.is_null())
        return std::nullopt;
    // Only builds the error; each call site throws it, so the compiler sees that the branch ends
    // there.
    const auto refuse = [&]() -> FormatError {
        return FormatError(QStringLiteral("%1 must be a whole number from %2 to %3").arg(what).arg(min).arg(max),
                           qstr(value.dump()));
    };
    qint64 n = 0;
    if (value.is_number_unsigned()) {
        // Values past 2^63 - 1 are refused before the cast, which would make 2^63 negative.
        const auto u = value.get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            throw refuse();
        n = static_cast<qint64>(u);
    } else if (value.is_number_integer()) {
        n = value.get<qint64>();
    } else if (value.is_number_float()) {
        // trunc cuts toward zero: -2.7 becomes -2 under Fraction::truncate and is refused
        // otherwise, because d differs from raw. 3.0 passes either way.
        const double raw = value.get<double>();
        const double d = std::trunc(raw);
        // -2^63 is a qint64 and 2^63 is not; both are exact doubles.
        if (!std::isfinite(raw) || (d != raw && fraction == Fraction::refuse) || d < -9223372036854775808.0
            || d >= 9223372036854775808.0)
            throw refuse();
        n = static_cast<qint64>(d);
    } else if (value.is_string()) {
        bool ok = false;
        // Fraction plays no part for texts: "3.0" fails even with truncate. A blank text fails
        // too; only JSON null means no value.
        n = qstr(value.get_ref<const std::string&>()).trimmed().toLongLong(&ok);
        if (!ok)
            throw refuse();
    } else {
        throw refuse();
    }
    // The range is tested on the converted number, so with truncate 10.9 passes a max of 10.
    if (n < min || n > max)
        throw refuse();
    return n;
}

std::optional<qint64> wholeNumberAt(const Json& object, const char* key, qint64 min, qint64 max, const QString& what,
                                    Fraction fraction)
{
    // The key joins the record's name, so an error starts like: stored shift: "total" must be a
    // whole number.
    return wholeNumber(stored::member(object, key), min, max,
                       QStringLiteral("%1: \"%2\"").arg(what, QString::fromUtf8(key)), fraction);
}

namespace stored {
namespace {

[[noreturn]] void wrongKind(const QString& what, const char* key, const char* wanted)
{
    throw TypeError(QStringLiteral("%1: \"%2\" must be %3").arg(what, QString::fromUtf8(key), QLatin1String(wanted)));
}

} // namespace

const Json& object(const Json& value, const QString& what)
{
    // The result refers to the argument itself, so a temporary passed in is gone once the full
    // expression ends.
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(what));
    return value;
}

const Json& member(const Json& object, const char* key)
{
    // One shared null outlives the call, which lets a missing key return a reference. The
    // reference to a found member is valid only while the object lives and that member stays in
    // place.
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

QString text(const Json& object, const char* key, const QString& what)
{
    const Json& value = member(object, key);
    if (!value.is_string())
        wrongKind(what, key, "a text");
    return qstr(value.get_ref<const std::string&>());
}

std::optional<QString> optionalText(const Json& object, const char* key, const QString& what)
{
    const Json& value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        wrongKind(what, key, "a text or null");
    return qstr(value.get_ref<const std::string&>());
}

std::optional<Dec> optionalDecimal(const Json& object, const char* key, const QString& what)
{
    // A member of the wrong kind still throws in optionalText; only a text that cannot be parsed
    // turns into no value.
    const auto text = optionalText(object, key, what);
    return text ? Dec::tryParse(*text) : std::nullopt;
}

bool flag(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    return value.is_boolean() && value.get<bool>();
}

QStringList textList(const Json& object, const char* key, const QString& what)
{
    const Json& value = member(object, key);
    QStringList out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        wrongKind(what, key, "a list");
    out.reserve(qsizetype(value.size()));
    for (const auto& element : value)
        out.append(element.is_string() ? qstr(element.get_ref<const std::string&>()) : qstr(element.dump()));
    return out;
}

} // namespace stored

namespace rows {

const Json& field(const Json& row, const char* key)
{
    return stored::member(row, key);
}

QString text(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return {};
    case Json::value_t::string:
        return qstr(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    default:
        // Floats land here along with lists and objects, so 3.0 reads as "3.0" and not "3".
        return qstr(value.dump());
    }
}

std::optional<QString> optText(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return text(value);
}

std::optional<qint64> optInt(const Json& value)
{
    // Unsigned is tested before is_number_integer(), which is true for it as well; a value past
    // the signed range gives none instead of wrapping.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        // The 9.2e18 cut-off lies a little below 2^63 (about 9.223e18), which keeps the cast below
        // within range.
        const double d = value.get<double>();
        // A value outside the 64-bit range has no integer part we could keep.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    bool ok = false;
    // Other kinds go through their text form: "12" gives 12, while "12.5", true and null give
    // none. The JSON number 12.5 was already cut to 12 above.
    const qint64 n = text(value).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

bool isTrue(const Json& value)
{
    return value.is_boolean() && value.get<bool>();
}

bool isFalse(const Json& value)
{
    // Not the opposite of isTrue: for a missing flag, null or the text "false" both return false,
    // so a caller can tell unset from off.
    return value.is_boolean() && !value.get<bool>();
}

QStringList textList(const Json& value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    out.reserve(static_cast<qsizetype>(value.size()));
    // A null element becomes an empty text and is not dropped, so the result has as many entries
    // as the list.
    for (const auto& element : value)
        out.append(text(element));
    return out;
}

QString textAt(const Json& row, const char* key)
{
    return text(field(row, key));
}

std::optional<QString> optionalTextAt(const Json& row, const char* key)
{
    return optText(field(row, key));
}

std::optional<qint64> optionalIntAt(const Json& row, const char* key)
{
    return optInt(field(row, key));
}

QString jsonTextAt(const Json& object, const char* key)
{
    const Json& value = field(object, key);
    // Unlike textAt, null or a missing member gives the word "null" here, not an empty text.
    return value.is_string() ? qstr(value.get_ref<const std::string&>()) : qstr(value.dump());
}

std::optional<Dec> dec(const Json& value, bool acceptFraction)
{
    // is_number_integer() covers both integer kinds; the inner test picks the conversion, so
    // values from 2^63 up do not wrap.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? Dec::fromUnsigned(value.get<quint64>()) : Dec::fromInt(value.get<qint64>());
    if (value.is_number_float()) {
        if (!acceptFraction || !std::isfinite(value.get<double>()))
            return std::nullopt;
        // Going through the printed number reads a JSON 0.1 as 0.1, not as the long expansion of
        // its binary double.
        return Dec::tryParse(qstr(value.dump()));
    }
    if (value.is_string()) {
        const QString t = qstr(value.get_ref<const std::string&>());
        // Blank text is zero, whereas null falls through to no value at the end.
        if (t.trimmed().isEmpty())
            return Dec::zero();
        return Dec::tryParse(t);
    }
    return std::nullopt;
}

} // namespace rows

} // namespace pos
