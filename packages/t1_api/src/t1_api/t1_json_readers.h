#pragma once

#include "t1_api/format_error.h"
#include "t1_api/t1_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

// Strict but forgiving readers for the API models. A reader returns a value
// of the wanted type or throws FormatError naming the model, the key and what
// was wrong. Only the coercions listed here happen: a number or bool reads as
// text, a numeric text as a number, "true"/"false" as a bool; never a number
// as a bool.
namespace t1api {

// A text; a number or bool in its text form.
QString t1Str(const Json& value);
// A number; a text that parses as a finite number.
double t1Num(const Json& value);
// A bool; the texts "true" and "false".
bool t1Bool(const Json& value);
// An object, as it stands (JSON object keys are always texts).
Json t1Map(const Json& value);

// A list, each element read by `reader`, in order.
template <typename Reader>
auto t1List(const Json& value, Reader reader) -> QList<decltype(reader(value))>;

// The value under `key`, which must be present and not null.
template <typename Reader>
auto t1Req(const QString& model, const Json& json, const char* key, Reader reader) -> decltype(reader(json));

// The value under `key`, or nothing when it is absent or null (the reader is
// then not called).
template <typename Reader>
auto t1Opt(const QString& model, const Json& json, const char* key, Reader reader)
    -> std::optional<decltype(reader(json))>;

// "Model({key: value, …})" for logs, with the values of `masked` keys shown
// as "***" (a masked key holding null stays null).
QString t1Describe(const QString& model, const Json& json, const QStringList& masked);

// Deep equality; object members compare regardless of their order.
bool t1Eq(const Json& a, const Json& b);
// A hash that agrees with t1Eq.
std::size_t t1Hash(const Json& value);

namespace detail {
[[noreturn]] void bad(const char* kind, const Json& value);
// The text form used in messages and by t1Describe: texts unquoted, null as
// null, lists as [a, b] and objects as {key: value}.
QString textForm(const Json& value);
[[noreturn]] void missing(const QString& model, const char* key);
[[noreturn]] void isNull(const QString& model, const char* key);
[[noreturn]] void reword(const QString& model, const char* key, const QString& message);

template <typename Reader>
auto field(const QString& model, const char* key, const Json& value, Reader& reader) -> decltype(reader(value))
{
    try {
        return reader(value);
    } catch (const FormatError& e) {
        reword(model, key, e.message());
    } catch (const Json::type_error& e) {
        reword(model, key, QString::fromUtf8(e.what()));
    }
}
} // namespace detail

template <typename Reader>
auto t1List(const Json& value, Reader reader) -> QList<decltype(reader(value))>
{
    if (!value.is_array())
        detail::bad("array", value);
    QList<decltype(reader(value))> out;
    out.reserve(qsizetype(value.size()));
    for (const Json& element : value)
        out.append(reader(element));
    return out;
}

template <typename Reader>
auto t1Req(const QString& model, const Json& json, const char* key, Reader reader) -> decltype(reader(json))
{
    if (!json.is_object() || !json.contains(key))
        detail::missing(model, key);
    const Json& value = json.at(key);
    if (value.is_null())
        detail::isNull(model, key);
    return detail::field(model, key, value, reader);
}

template <typename Reader>
auto t1Opt(const QString& model, const Json& json, const char* key, Reader reader)
    -> std::optional<decltype(reader(json))>
{
    if (!json.is_object())
        return std::nullopt;
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    return detail::field(model, key, *it, reader);
}

} // namespace t1api
