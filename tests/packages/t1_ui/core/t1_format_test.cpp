/*
 * Checks how amounts, percentages, clock times and Saudi mobile numbers turn into display text or
 * a normal form. Amounts arrive as decimal strings and are rounded, then grouped, and a T1Format
 * then shapes the result for its digit set. Language and digit set are separate choices: the
 * language picks forms such as AM or its Arabic mark, the digit set picks the numerals and
 * separators. Bad input is answered in two ways: a malformed amount throws, while an unusable
 * phone number gives no value.
 */
#include "t1_ui/core/t1_format.h"

#include "t1_ui/core/t1_errors.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using t1ui::T1Digits;
using t1ui::T1Format;

namespace {

struct DecimalCase {
    const char* amount;
    int decimals;
    const char* expected;
};

const DecimalCase kDecimalCases[] = {
    {"1234567.891", 2, "1,234,567.89"},
    {"9.995", 2, "10.00"},
    {"999.5", 0, "1,000"},
    {"-0.004", 2, "0.00"},
    {"-0.005", 2, "-0.01"},
    {"-2.345", 2, "-2.35"},
    {"0.0149", 2, "0.01"},
    {".5", 2, "0.50"},
    {"5.", 2, "5.00"},
    {"", 2, "0.00"},
    {"   ", 2, "0.00"},
    {"-", 2, "0.00"},
    {"+3", 2, "3.00"},
    {"007", 0, "7"},
    {"1234", 0, "1,234"},
    {"123", 0, "123"},
    {" 12.5 ", 2, "12.50"},
    {"99.99", 1, "100.0"},
    {"-999999.999", 2, "-1,000,000.00"},
    {"0.5", 0, "1"},
    {"1234567", 3, "1,234,567.000"},
};

TEST(FormatDecimalString, TableOfAmounts)
{
    const T1Format fmt(QStringLiteral("en"), T1Digits::latin);
    for (const auto& c : kDecimalCases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(fmt.decimal(QString::fromUtf8(c.amount), c.decimals), QString::fromUtf8(c.expected));
    }
}

TEST(FormatDecimalString, GroupingOffForKeypadComparison)
{
    // The second argument turns grouping off; rounding stays the same, so the result is again a
    // plain decimal string.
    EXPECT_EQ(t1ui::formatDecimalString(QStringLiteral("1234567.891"), false, 2), QStringLiteral("1234567.89"));
}

TEST(FormatDecimalString, RejectsMalformedWithSourceText)
{
    // Spaces around an amount are accepted, but not one inside it, as in "- 1". Grouped text and
    // Arabic-Indic digits are rejected too, so the formatter's own output is in general not valid
    // input.
    for (const char* bad : {".", "1e5", "12.3.4", "1,000", "--1", "+-1", "١٢", "12a", "- 1", "NaN"}) {
        SCOPED_TRACE(bad);
        try {
            t1ui::formatDecimalString(QString::fromUtf8(bad), true, 2);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << "accepted";
        } catch (const t1ui::T1FormatError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not a decimal string"));
            // The error carries the input unchanged, so a caller can tell which text failed.
            EXPECT_EQ(e.source(), QString::fromUtf8(bad));
        }
    }
}

TEST(T1FormatTest, ArabicIndicDigitsAndSeparators)
{
    const T1Format fmt(QStringLiteral("ar"), T1Digits::arabicIndic);
    // The separators change with the digits: the Arabic thousands and decimal marks replace the
    // comma and the point.
    EXPECT_EQ(fmt.decimal(QStringLiteral("1234567.891"), 2), QStringLiteral("١٬٢٣٤٬٥٦٧٫٨٩"));
    EXPECT_EQ(fmt.percent(QStringLiteral("15")), QStringLiteral("١٥%"));
    // Only digits, "," and "." change; other code points (also outside the BMP) pass.
    EXPECT_EQ(fmt.shape(QStringLiteral("A-12 😀 ok.")), QStringLiteral("A-١٢ 😀 ok٫"));
    // The digit set decides, not the language: Arabic with Latin digits leaves the text as it is.
    EXPECT_EQ(T1Format(QStringLiteral("ar"), T1Digits::latin).shape(QStringLiteral("1,2.3")), QStringLiteral("1,2.3"));
}

TEST(T1FormatTest, NumbersAndPercent)
{
    const T1Format fmt(QStringLiteral("en"), T1Digits::latin);
    EXPECT_EQ(fmt.number(std::int64_t(1234)), QStringLiteral("1,234"));
    EXPECT_EQ(fmt.number(12.7), QStringLiteral("13"));
    // Halves go away from zero here as well, so -2.5 gives -3 and not -2.
    EXPECT_EQ(fmt.number(-2.5), QStringLiteral("-3"));
    EXPECT_EQ(fmt.money(QStringLiteral("5")), QStringLiteral("5.00"));
    EXPECT_EQ(fmt.percent(QStringLiteral("15")), QStringLiteral("15%"));
}

TEST(T1FormatTest, TwelveHourClock)
{
    struct Case {
        int h, m;
        const char* en;
        const char* arIndic;
    };
    // Hours 0 and 12 both show as 12, and 23 shows as 23 - 12 = 11. The minute is padded to two
    // digits, the hour is not.
    const Case cases[] = {
        {0, 5, "12:05 AM", "١٢:٠٥ ص"},
        {12, 0, "12:00 PM", "١٢:٠٠ م"},
        {23, 59, "11:59 PM", "١١:٥٩ م"},
        {9, 5, "9:05 AM", "٩:٠٥ ص"},
        {0, 30, "12:30 AM", "١٢:٣٠ ص"},
    };
    const T1Format en(QStringLiteral("en"), T1Digits::latin);
    const T1Format ar(QStringLiteral("ar"), T1Digits::arabicIndic);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        EXPECT_EQ(en.time(QTime(c.h, c.m)), QString::fromUtf8(c.en));
        EXPECT_EQ(ar.time(QTime(c.h, c.m)), QString::fromUtf8(c.arIndic));
    }
    // A date-time shows the hour it holds, with no conversion to local time.
    const QDateTime riyadh(QDate(2026, 3, 1), QTime(23, 59), QTimeZone(3 * 3600));
    // The offset is three hours, so this moment is 20:59 in UTC, yet the hour it holds is what
    // appears.
    EXPECT_EQ(en.time(riyadh), QStringLiteral("11:59 PM"));
    EXPECT_EQ(en.time(QDateTime(QDate(2026, 3, 1), QTime(0, 5), Qt::UTC)), QStringLiteral("12:05 AM"));
}

TEST(T1FormatTest, LanguageFromLocale)
{
    // Arabic is the default when no locale is given.
    EXPECT_EQ(T1Format::of(std::nullopt, T1Digits::latin).language(), QStringLiteral("ar"));
    EXPECT_EQ(T1Format::of(QLocale(QStringLiteral("ar_SA")), T1Digits::latin).language(), QStringLiteral("ar"));
    // Urdu is right to left but gets the English forms.
    const auto ur = T1Format::of(QLocale(QStringLiteral("ur")), T1Digits::latin);
    EXPECT_EQ(ur.language(), QStringLiteral("en"));
    EXPECT_EQ(ur.time(QTime(13, 0)), QStringLiteral("1:00 PM"));
}

TEST(T1FormatTest, SaudiMobileNumbers)
{
    struct Case {
        const char* input;
        const char* e164; // empty: nothing
    };
    // What remains after the prefixes must be a 5 and eight more digits. 0112345678 leaves
    // 112345678, which starts with 1, and 9665123456789 leaves 5123456789, one digit too many;
    // both give nothing.
    const Case cases[] = {
        {"0512345678", "+966512345678"},
        {"+966 51 234 5678", "+966512345678"},
        {"00966512345678", "+966512345678"},
        {"512345678", "+966512345678"},
        {"0112345678", ""},
        {"05123", ""},
        {"", ""},
        {"9665123456789", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto got = T1Format::phoneE164(QString::fromUtf8(c.input));
        if (*c.e164)
            EXPECT_EQ(got, std::optional<QString>(QString::fromUtf8(c.e164)));
        else
            EXPECT_FALSE(got.has_value());
    }
    // Each prefix step runs once, in order.
    EXPECT_EQ(T1Format::saudiMobileLocal(QStringLiteral("009660512345678")), std::optional<QString>(QStringLiteral("512345678")));
}

} // namespace
