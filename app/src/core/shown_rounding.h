#pragma once

#include "core/dec.h"

#include <optional>

namespace pos {

// What a total with VAT worked out line by line differs from its shown
// subtotal less its shown discount (all in the price basis, with VAT), when
// it does by halalas: the figures then add up with a rounding line of their
// own. None when they add up, or when they differ by a riyal or more (that
// is no rounding).
inline std::optional<Dec> shownRounding(const Dec& subtotal, const Dec& discount, const Dec& payable)
{
    const Dec rounding = payable.round(2) - (subtotal.round(2) - discount.round(2));
    if (rounding.isZero() || rounding.abs() >= Dec::one())
        return std::nullopt;
    return rounding;
}

} // namespace pos
