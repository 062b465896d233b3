/*
 * Checks how PosError gets its Arabic and English texts, from a table for a known code, from a
 * general sentence for an unknown one or directly from the caller, and how it prints and is
 * caught.
 */
#include "core/pos_error.h"

#include <gtest/gtest.h>

using pos::PosError;

namespace {

TEST(PosError, FromKnownCodeTakesTheTableTexts)
{
    const PosError e = PosError::fromCode(QStringLiteral("perm.denied"));
    EXPECT_EQ(e.code(), "perm.denied");
    EXPECT_EQ(e.messageEn(), "You don't have permission for this action. Ask your administrator.");
    EXPECT_EQ(e.messageAr(), QStringLiteral("ما عندك صلاحية لهذا الإجراء. اطلبها من مدير النظام."));
    EXPECT_FALSE(e.details().has_value());
    EXPECT_EQ(e.toString(), "PosError(perm.denied: You don't have permission for this action. Ask your administrator.)");
    // what() must return the same text as toString, so that handlers knowing only std::exception
    // still log the code.
    EXPECT_STREQ(e.what(), e.toString().toStdString().c_str());
}

TEST(PosError, FromUnknownCodeNamesIt)
{
    const PosError e = PosError::fromCode(QStringLiteral("order.gone"));
    // The code is put into the general sentence in both languages, so an error that the table does
    // not list can still be traced.
    EXPECT_EQ(e.messageEn(), "The server refused this operation (order.gone).");
    EXPECT_EQ(e.messageAr(), QStringLiteral("رفض الخادم العملية (order.gone)."));
    EXPECT_FALSE(e.details().has_value());
}

TEST(PosError, DirectTextsAndDetailsAreKept)
{
    const PosError e(QStringLiteral("pos.clock_blocked"), QStringLiteral("نص"), QStringLiteral("Text"), pos::Json{{"a", 1}});
    // The argument selects the language: true gives the Arabic text and false the English one.
    EXPECT_EQ(e.message(true), QStringLiteral("نص"));
    EXPECT_EQ(e.message(false), "Text");
    ASSERT_TRUE(e.details().has_value());
    EXPECT_EQ((*e.details())["a"], 1);
    try {
        throw e;
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "PosError(pos.clock_blocked: Text)");
    }
}

} // namespace
