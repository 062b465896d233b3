/*
 * Turns a loosely typed JSON value into a Dec by testing its kind, from null through the integers
 * to text.
 */
#include "core/dec_json.h"

#include "core/errors.h"

namespace pos {

Dec decFromJson(const Json& value)
{
    if (value.is_null())
        return Dec();
    // is_number_integer() is also true for unsigned values, so this test comes first; otherwise
    // numbers from 2^63 up would go through the signed read and wrap.
    if (value.is_number_unsigned())
        return Dec::fromUnsigned(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return Dec::fromInt(value.get<std::int64_t>());
    if (value.is_string())
        return Dec::of(qstr(value.get_ref<const std::string&>()));
    const QString type = value.is_number_float() ? QStringLiteral("double") : QString::fromLatin1(value.type_name());
    throw ArgumentError(QStringLiteral("not a decimal value: %1 (%2)").arg(qstr(value.dump()), type));
}

} // namespace pos
