/*
 * Reads loosely typed JSON values as texts, integers, flags and decimals. field gives a value or a
 * shared null, so a reader can be applied to a missing key without a separate check, and text is
 * the common form that optText, optInt and textList build on. optInt answers an unfit value with
 * none, and textList with an empty list.
 */
#include "sell/row_readers.h"

#include <cmath>
#include <limits>

namespace pos::rows {

const Json& field(const Json& row, const char* key)
{
    // The returned reference points into row or at this static null, so a value found in the row
    // is valid only as long as the row lives.
    static const Json null;
    if (!row.is_object())
        return null;
    const auto it = row.find(key);
    return it == row.end() ? null : *it;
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
    // An unsigned number also answers true to is_number_integer, so it is tested first; otherwise
    // a value above the qint64 maximum would be converted instead of refused.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // A value outside the 64-bit range has no integer part we could keep.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(d));
    }
    // A number written as text must be whole here: the JSON number 12.5 gives 12, but the text
    // "12.5" gives none.
    bool ok = false;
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
    return value.is_boolean() && !value.get<bool>();
}

QStringList textList(const Json& value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    out.reserve(static_cast<qsizetype>(value.size()));
    for (const auto& element : value)
        out.append(text(element));
    return out;
}

std::optional<Dec> dec(const Json& value, bool acceptFraction)
{
    // Unsigned values go through their text because they may exceed the qint64 handed to
    // Dec::fromInt.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? Dec::parse(QString::number(value.get<quint64>()))
                                          : Dec::fromInt(value.get<qint64>());
    if (value.is_number_float()) {
        if (!acceptFraction || !std::isfinite(value.get<double>()))
            return std::nullopt;
        return Dec::tryParse(qstr(value.dump()));
    }
    if (value.is_string()) {
        const QString t = qstr(value.get_ref<const std::string&>());
        if (t.trimmed().isEmpty())
            return Dec::zero();
        return Dec::tryParse(t);
    }
    return std::nullopt;
}

} // namespace pos::rows
