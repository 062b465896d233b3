#pragma once

#include "core/dec.h"
#include "core/json.h"

namespace pos {

// The JSON side of Dec, kept apart so that the many files that only count
// money do not compile the JSON library.

// The value of a loosely typed JSON input: null (zero), an integer, or a
// decimal text (blank means zero). Anything else, binary floating point
// included, throws ArgumentError "not a decimal value: <value> (<type>)"; a
// malformed text throws FormatError "not a decimal".
Dec decFromJson(const Json& value);

} // namespace pos
