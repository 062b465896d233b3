/*
 * Reads JSON values as Qt and C++ types, and prints, compares and hashes them. A reader that
 * cannot convert its value ends in detail::bad, which throws a FormatError; the field templates
 * catch it and call detail::reword to put the model and key in front. Printing, equality and
 * hashing call themselves for nested values, so their stack use grows with the depth of the input.
 * t1Eq and t1Hash have to change together, since equal values must hash alike.
 */
#include "t1_api/t1_json_readers.h"

#include <cmath>
#include <functional>

namespace t1api {
namespace {

QString scalarText(const Json& value)
{
    if (value.is_string())
        return qstr(value.get<std::string>());
    return qstr(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The seed is shifted into itself, so the order of calls matters: [1, 2] and [2, 1] normally end
// on different hashes.
std::size_t mix(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

namespace detail {

// Nested values go through the same function, so {"a": [1, "x"]} prints as {a: [1, x]}.
QString textForm(const Json& value)
{
    if (value.is_array()) {
        QStringList parts;
        for (const Json& element : value)
            parts.append(textForm(element));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts.append(qstr(it.key()) + QStringLiteral(": ") + textForm(it.value()));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return scalarText(value);
}

void bad(const char* kind, const Json& value)
{
    // Passing the three texts in one arg() call fills the places in a single pass, so a "%1"
    // inside the value's own text is left alone.
    throw FormatError(QStringLiteral("expected %1, got %2: %3")
                          .arg(QLatin1String(kind), QLatin1String(value.type_name()), textForm(value)));
}

void missing(const QString& model, const char* key)
{
    throw FormatError(model + QLatin1Char('.') + QLatin1String(key) + QStringLiteral(" is required but missing"));
}

void isNull(const QString& model, const char* key)
{
    throw FormatError(model + QLatin1Char('.') + QLatin1String(key) + QStringLiteral(" must not be null"));
}

void reword(const QString& model, const char* key, const QString& message)
{
    // Nested models add one prefix per level, outermost first, as in "Outer.items: Inner.id:
    // expected number, got null: null".
    throw FormatError(model + QLatin1Char('.') + QLatin1String(key) + QStringLiteral(": ") + message);
}

} // namespace detail

QString t1Str(const Json& value)
{
    if (value.is_string() || value.is_number() || value.is_boolean())
        return scalarText(value);
    // Null, arrays and objects end here. The call never returns, so no return statement has to
    // follow it.
    detail::bad("string", value);
}

double t1Num(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double number = qstr(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(number))
            return number;
    }
    detail::bad("number", value);
}

bool t1Bool(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // The match is exact, so "True", "1" and " true" are all refused.
        if (text == "true")
            return true;
        if (text == "false")
            return false;
    }
    detail::bad("boolean", value);
}

Json t1Map(const Json& value)
{
    if (value.is_object())
        return value;
    detail::bad("object", value);
}

QString t1Describe(const QString& model, const Json& json, const QStringList& masked)
{
    // Anything but an object leaves this empty, and the result is then "Model({})".
    Json shown = Json::object();
    if (json.is_object()) {
        for (auto it = json.begin(); it != json.end(); ++it) {
            const bool hide = masked.contains(qstr(it.key())) && !it.value().is_null();
            shown[it.key()] = hide ? Json("***") : it.value();
        }
    }
    return model + QLatin1Char('(') + detail::textForm(shown) + QLatin1Char(')');
}

// Objects are walked by hand because ordered_json's own comparison takes the order of the members
// into account.
bool t1Eq(const Json& a, const Json& b)
{
    if (&a == &b)
        return true;
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!t1Eq(a[i], b[i]))
                return false;
        }
        return true;
    }
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size())
            return false;
        // Keys are unique within an object, so equal sizes and a match for each key of one side
        // are enough; the other side need not be walked.
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !t1Eq(it.value(), *other))
                return false;
        }
        return true;
    }
    if (a.is_structured() || b.is_structured())
        return false;
    return a == b;
}

std::size_t t1Hash(const Json& value)
{
    if (value.is_array()) {
        // The starting values for arrays and objects differ from each other and from null's 0, so
        // [], {} and null do not hash alike.
        std::size_t seed = 0x51ed27;
        for (const Json& element : value)
            seed = mix(seed, t1Hash(element));
        return seed;
    }
    if (value.is_object()) {
        // Summing the entries makes the result independent of their order.
        std::size_t sum = 0x0b1ec7;
        for (auto it = value.begin(); it != value.end(); ++it)
            sum += mix(std::hash<std::string>{}(it.key()), t1Hash(it.value()));
        return sum;
    }
    if (value.is_number())
        return std::hash<double>{}(value.get<double>()); // 1 and 1.0 are equal, so hash alike
    if (value.is_string())
        return std::hash<std::string>{}(value.get_ref<const std::string&>());
    if (value.is_boolean())
        return value.get<bool>() ? 0x7a11 : 0xfa15e;
    return 0;
}

} // namespace t1api
