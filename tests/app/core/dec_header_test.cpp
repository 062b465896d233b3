#include "core/dec.h"

#include <gtest/gtest.h>

// Money is used almost everywhere; its header must not make every one of
// those files compile the JSON library (core/dec_json.h holds that side).
#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "core/dec.h pulls in the JSON library"
#endif

namespace {

TEST(DecHeader, StandsWithoutTheJsonLibrary)
{
    EXPECT_EQ(pos::Dec::of(std::uint64_t(18446744073709551615ULL)).toString(), "18446744073709551615");
    EXPECT_EQ(pos::Dec::parse("2.5").tryIntTruncated(), 2);
    EXPECT_FALSE(pos::Dec::parse("1e19").tryIntTruncated().has_value());
}

} // namespace
