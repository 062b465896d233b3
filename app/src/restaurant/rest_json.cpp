/*
 * Finds members in JSON and turns them into texts, integers, dates, decimals and lists, with small
 * writers for the way back. A record looks a value up with at or twin and passes it to a reader; a
 * missing member arrives as null, which the readers turn into a default, an empty value or none.
 * Errors raised here name the record and the key.
 */
#include "restaurant/rest_json.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <limits>

namespace pos::restjson {
namespace {

// Marked noreturn so that callers can go straight on after the check. The three-argument arg()
// fills its markers in one pass, so a "%" inside a name is not expanded again.
[[noreturn]] void wrongKind(const QString& what, const char* key, const char* wanted)
{
    throw TypeError(QStringLiteral("%1: \"%2\" must be %3").arg(what, QString::fromUtf8(key), QLatin1String(wanted)));
}

} // namespace

const Json& at(const Json& json, const char* key)
{
    return rows::field(json, key);
}

const Json& twin(const Json& json, const char* camel, const char* snake)
{
    const Json& first = at(json, camel);
    // An explicit null counts as missing, so {"nameAr": null, "name_ar": "x"} gives "x"; an empty
    // text under the camel key is still taken.
    return first.is_null() ? at(json, snake) : first;
}

QString s(const Json& value)
{
    return rows::text(value);
}

std::optional<QString> ns(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    QString text = rows::text(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

int i(const Json& value, int fallback)
{
    if (value.is_null())
        return fallback;
    const std::optional<qint64> n = rows::optInt(value);
    // The range is checked on the 64-bit value before narrowing: 3000000000 is above int's
    // 2147483647 and gives the fallback, not a wrapped number.
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return fallback;
    return int(*n);
}

std::optional<int> ni(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    // Only null gives none; any other value that cannot be read as an int gives 0.
    return i(value, 0);
}

std::optional<QDateTime> dt(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = qstr(value.get_ref<const std::string&>()).trimmed();
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

bool isTrue(const Json& value)
{
    return rows::isTrue(value);
}

namespace {

Dec decValue(const Json& value, const char* key, const char* fallback, const QString& what)
{
    // The fallback is parsed like data, so callers must pass a valid decimal text.
    if (value.is_null())
        return Dec::parse(fallback);
    const std::optional<Dec> read = rows::dec(value, false);
    if (!read)
        throw FormatError(QStringLiteral("%1: \"%2\" is not a decimal: %3")
                              .arg(what, QString::fromUtf8(key), qstr(value.dump()).left(64)),
                          rows::text(value));
    return *read;
}

} // namespace

Dec decOf(const Json& json, const char* key, const char* fallback, const QString& what)
{
    return decValue(at(json, key), key, fallback, what);
}

Dec decOfTwin(const Json& json, const char* camel, const char* snake, const char* fallback, const QString& what)
{
    // An error names the camel key even when the value was found under the snake one.
    return decValue(twin(json, camel, snake), camel, fallback, what);
}

std::optional<Dec> tryDec(const Json& value)
{
    const std::optional<QString> text = ns(value);
    return text ? Dec::tryParse(*text) : std::nullopt;
}

std::vector<Json> objects(const Json& value, const char* key, const QString& what)
{
    std::vector<Json> out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        wrongKind(what, key, "a list");
    out.reserve(value.size());
    for (const Json& element : value) {
        // Skipped elements make the result shorter than the list, so positions in the two need not
        // match.
        if (element.is_object())
            out.push_back(element);
    }
    return out;
}

QStringList texts(const Json& value, const char* key, const QString& what)
{
    QStringList out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        wrongKind(what, key, "a list");
    out.reserve(qsizetype(value.size()));
    for (const Json& element : value)
        out.append(rows::text(element));
    return out;
}

std::optional<Json> objectOrNone(const Json& value, const char* key, const QString& what)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_object())
        wrongKind(what, key, "an object");
    return value;
}

Json textOrNull(const std::optional<QString>& text)
{
    // The pos:: prefix is needed: without it the call would find this function itself and recurse
    // without end.
    return pos::textOrNull(text);
}

Json intOrNull(const std::optional<int>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json instantOrNull(const std::optional<QDateTime>& value)
{
    if (!value)
        return nullptr;
    // Converting to UTC first makes the text end in "Z": 12:00+03:00 is written as 09:00Z, and dt
    // reads the same instant back in any time zone.
    return utf8(value->toUTC().toString(Qt::ISODateWithMs));
}

std::optional<qint64> modifierQty(const Json& modifier)
{
    const Json& qty = at(modifier, "qty");
    // A JSON true or false is turned away here so that it cannot pass for a quantity.
    if (qty.is_null() || qty.is_boolean())
        return std::nullopt;
    return rows::optInt(qty);
}

} // namespace pos::restjson
