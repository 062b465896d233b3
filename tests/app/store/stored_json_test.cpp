#include "core/errors.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace pos {
namespace {

using StoredJsonTest = test::StoreFixture;

// A stored value nested some fifty thousand levels deep (damage, or a hostile
// write) is the store's usual format error, not a stack overflow.
TEST_F(StoredJsonTest, DeepNestingIsAFormatError)
{
    const std::string deep = "{\"a\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
    store().setKv(QStringLiteral("device"), QString::fromStdString(deep));
    try {
        store().kvJson(QStringLiteral("device"));
        FAIL() << "read";
    } catch (const FormatError& e) {
        EXPECT_TRUE(e.message().startsWith("the value of \"device\" is not valid JSON: ")) << e.what();
    }
    const std::string fine = "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}";
    store().setKv(QStringLiteral("device"), QString::fromStdString(fine));
    EXPECT_TRUE(store().kvJson(QStringLiteral("device")).has_value());
}

} // namespace
} // namespace pos
