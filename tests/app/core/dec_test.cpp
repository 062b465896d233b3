/*
 * Pins how pos::Dec reads text, calculates, compares, rounds and prints. Operands are built from
 * text through d, from integers, or as quotients such as 1/3 that have no finite decimal form.
 * Results are then compared as values, or as text through toString and toFixed. Value comparisons
 * show that nothing was lost on the way, while text comparisons fix the printed form. The tests
 * share no state, so they can run in any order.
 */
#include "core/dec.h"

#include "core/dec_json.h"
#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>

using pos::Dec;

namespace {

// Bad text throws FormatError here, so a mistyped literal fails its test instead of being compared
// as some other number.
Dec d(const char* text)
{
    return Dec::parse(text);
}

TEST(DecParse, AcceptedTexts)
{
    struct Case {
        const char* text;
        const char* exact; // toString of the value
    };
    // The exponent shifts the point exactly: 15e-1 is 15/10, printed as 1.5. An exponent is
    // bounded by its value and not by its length, so the long run of zeros before the 2 still
    // gives 100. A negative zero loses its sign.
    const Case cases[] = {
        {"1.50", "1.5"},
        {"+1.5", "1.5"},
        {"15e-1", "1.5"},
        {"0.15E1", "1.5"},
        {"  12.50  ", "12.5"},
        {"\t7\n", "7"},
        {"-0", "0"},
        {"-0.00", "0"},
        {"5.", "5"},
        {".5", "0.5"},
        {"+.5", "0.5"},
        {"1e3", "1000"},
        {"1.5E-2", "0.015"},
        {"1e+2", "100"},
        {"0e4096", "0"},
        {"-12.3456", "-12.3456"},
        {"0001.2500", "1.25"},
        {"1e0000000000000000000002", "100"},
        {"123456789012345678901234567890.5", "123456789012345678901234567890.5"},
        {"0.000000000000000000001", "0.000000000000000000001"},
        // One place past what a 64-bit denominator holds.
        {"1e-19", "0.0000000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Dec::parse(c.text).toString(), QString::fromLatin1(c.exact));
        // The QString and const char* overloads must agree on each accepted text.
        EXPECT_EQ(Dec::parse(QString::fromLatin1(c.text)), Dec::parse(c.text));
    }
}

TEST(DecParse, EquivalentFormsAreIdentical)
{
    // 1.50 read from text and 3 divided by 2 take different routes; equality must see only the
    // value, not the number of written places.
    EXPECT_EQ(d("1.50"), d("3") / d("2"));
    EXPECT_EQ(d(" 12.50 "), d("12.5"));
    EXPECT_EQ(d("-0"), Dec());
    EXPECT_EQ(d("1e3").toString(), "1000");
}

TEST(DecParse, RejectedTexts)
{
    // Exponents are accepted up to 4096 in either direction, so 1e4097 and 1e-4097 are the first
    // ones outside. The 23-digit exponent does not fit 64 bits and must be refused too, not
    // wrapped into a small one. Digits of other scripts and a comma as decimal mark are refused.
    const char* cases[] = {
        "", " ", ".", "+", "-", "+.", "1,5", "abc", "e5", ".e5", "1e", "1e+", "1.2.3",
        "--1", "1 2", "0x10", "1e4097", "1e-4097", "1e999999999", "1e99999999999999999999999",
        "\xd9\xa1\xd9\xa2", // Arabic-Indic one and two
        "١",
        "1_000",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            Dec::parse(text);
            // ADD_FAILURE lets the loop go on to the remaining texts, where FAIL would leave the
            // test at the first one.
            ADD_FAILURE() << "parsed";
        } catch (const pos::FormatError& e) {
            EXPECT_EQ(e.message(), "not a decimal");
            EXPECT_EQ(e.source(), QString::fromUtf8(text));
        }
        // The same texts must give an empty result from tryParse, without an exception.
        EXPECT_FALSE(Dec::tryParse(text).has_value());
        EXPECT_FALSE(Dec::tryParse(QString::fromUtf8(text)).has_value());
    }
}

TEST(DecParse, FormatErrorKeepsUntrimmedSource)
{
    try {
        Dec::parse(QStringLiteral("  1,5 "));
        FAIL();
    } catch (const pos::FormatError& e) {
        // Surrounding blanks are skipped when parsing, but the error has to carry the text exactly
        // as the caller passed it.
        EXPECT_EQ(e.source(), "  1,5 ");
    }
}

TEST(DecParse, ExponentBoundStillAllowsLargeExactValues)
{
    const Dec big = d("1e4096");
    // A 1 followed by 4096 zeros makes 4097 characters, written out without an exponent.
    EXPECT_EQ(big.toString().size(), 4097);
    EXPECT_EQ(big / big, Dec::one());
    // 10^-4096 times 10^4096 is exactly one only if the small factor kept its full denominator.
    EXPECT_EQ(d("1e-4096") * big, Dec::one());
}

TEST(DecParse, TryParseOfNullIsEmpty)
{
    EXPECT_FALSE(Dec::tryParse(QString()).has_value());
    // The cast selects the const char* overload, which must test the pointer before reading from
    // it.
    EXPECT_FALSE(Dec::tryParse(static_cast<const char*>(nullptr)).has_value());
    EXPECT_EQ(Dec::tryParse("2.5"), d("2.5"));
}

TEST(DecOf, LooseInputs)
{
    // Dec::of takes blank text as zero, whereas Dec::parse refuses the same kind of text.
    EXPECT_EQ(Dec::of(QStringLiteral("   ")), Dec());
    EXPECT_EQ(pos::decFromJson(pos::Json()), Dec());
    EXPECT_EQ(Dec::of(7), Dec::fromInt(7));
    EXPECT_EQ(pos::decFromJson(pos::Json(7)), Dec::fromInt(7));
    EXPECT_EQ(pos::decFromJson(pos::Json("1.25")), d("1.25"));
    // This is 2^64 - 1, which does not fit a signed 64-bit integer; reading it as signed would
    // give -1.
    EXPECT_EQ(pos::decFromJson(pos::Json(18446744073709551615ULL)).toString(), "18446744073709551615");
    EXPECT_EQ(Dec::of(d("3.3")), d("3.3"));
    // A JSON text that is no decimal is a FormatError; a JSON value of the wrong kind is an
    // ArgumentError, as the next test shows.
    EXPECT_THROW(pos::decFromJson(pos::Json("x")), pos::FormatError);
}

TEST(DecOf, RefusesOtherKinds)
{
    // The kind decides, not the value: 7.5 has an exact binary form and is refused all the same,
    // because it arrives as a floating-point number.
    const pos::Json cases[] = {pos::Json(7.5), pos::Json(true), pos::Json::object(), pos::Json::array()};
    for (const auto& value : cases) {
        SCOPED_TRACE(value.dump());
        try {
            pos::decFromJson(value);
            ADD_FAILURE() << "accepted";
        } catch (const pos::ArgumentError& e) {
            EXPECT_TRUE(e.message().startsWith("not a decimal value: ")) << e.what();
        }
    }
    try {
        pos::decFromJson(pos::Json(7.5));
    } catch (const pos::ArgumentError& e) {
        // The message gives both the value and its kind, so that a log line is enough to find the
        // wrong input.
        EXPECT_EQ(e.message(), "not a decimal value: 7.5 (double)");
    }
}

TEST(DecArithmetic, ExactResults)
{
    // The quotient is kept as a fraction, so multiplying by 3 gives exactly one. Only the text is
    // cut to 12 places, and it is rounded: 2/3 ends in 7.
    const Dec third = Dec::one() / Dec::fromInt(3);
    EXPECT_EQ(third * Dec::fromInt(3), Dec::one());
    EXPECT_EQ(third.toString(), "0.333333333333");
    EXPECT_EQ((Dec::fromInt(2) / Dec::fromInt(3)).toString(), "0.666666666667");
    EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
    EXPECT_EQ(d("10.00") - d("10.01"), d("-0.01"));
    EXPECT_EQ(d("2.5") * d("-4"), d("-10"));
    EXPECT_EQ(d("-7.5") / d("-2.5"), d("3"));
    EXPECT_EQ(-d("1.5"), d("-1.5"));
    EXPECT_EQ(-Dec(), Dec());
    EXPECT_EQ(d("-3.2").abs(), d("3.2"));
    // trunc cuts toward zero; rounding down would turn -7.9 into -8.
    EXPECT_EQ(d("-7.9").trunc(), d("-7"));
    EXPECT_EQ(d("7.9").trunc(), d("7"));
    EXPECT_EQ(d("-7.9").toIntTruncated(), -7);
    EXPECT_EQ(pos::sumDec(std::vector<Dec>{d("1.10"), d("2.20"), d("3.30")}), d("6.6"));
    // An empty list sums to zero, so callers need no special case for it.
    EXPECT_EQ(pos::sumDec(std::vector<Dec>{}), Dec());
}

TEST(DecArithmetic, DivisionByZero)
{
    try {
        (void)(Dec::one() / Dec());
        FAIL();
    } catch (const pos::ArgumentError& e) {
        EXPECT_EQ(e.message(), "division by zero");
    }
}

// Values beyond 64 bits move to big integers and come back when they shrink;
// equality must not depend on which form a value went through.
TEST(DecArithmetic, CrossesTheMachineIntegerLimit)
{
    const Dec max = Dec::fromInt(INT64_MAX);
    const Dec over = max + Dec::one();
    EXPECT_EQ(over.toString(), "9223372036854775808");
    EXPECT_EQ(over - Dec::one(), max);
    EXPECT_EQ((max * max) / max, max);
    EXPECT_EQ(Dec::fromInt(INT64_MIN).toString(), "-9223372036854775808");
    EXPECT_EQ(Dec::fromInt(INT64_MIN) + Dec::one(), Dec::fromInt(INT64_MIN + 1));
    // The negation of -2^63 is 2^63, one more than a signed 64-bit integer can hold, so it has to
    // move to the big form instead of overflowing.
    EXPECT_EQ(-Dec::fromInt(INT64_MIN), over);
    // The denominator here is (2^63 - 1)^2, close to 2^126. Such a value must still compare
    // greater than zero and multiply back to exactly one.
    const Dec tiny = Dec::one() / max / max;
    EXPECT_EQ(tiny * max * max, Dec::one());
    EXPECT_LT(Dec(), tiny);
    EXPECT_GT(over, max);
    EXPECT_EQ((over * Dec::fromInt(3)).round(0), over * Dec::fromInt(3));
    // 2^63 / 2 is 2^62, which fits 64 bits again and prints with the one place asked for.
    EXPECT_EQ((over / Dec::fromInt(2)).toFixed(1), "4611686018427387904.0");
    EXPECT_EQ(d("1e30").trunc(), d("1e30"));
    // A whole number too large for 64 bits raises RangeError instead of being wrapped.
    EXPECT_THROW(d("1e30").toIntTruncated(), pos::RangeError);
    // The quotient is 1, so the conversion works although neither operand would fit.
    EXPECT_EQ((d("1e30") / d("1e30")).toIntTruncated(), 1);
}

TEST(DecCompare, OrderAndEquality)
{
    EXPECT_EQ(d("1.5").compareTo(d("1.50")), 0);
    EXPECT_EQ(d("1.4").compareTo(d("1.5")), -1);
    EXPECT_EQ(d("-1").compareTo(d("-2")), 1);
    // 1/3 exceeds 0.333 by 1/3000. The comparison uses the exact fraction, not its printed digits.
    EXPECT_LT(d("0.333"), Dec::one() / Dec::fromInt(3));
    EXPECT_LE(d("2"), d("2.0"));
    EXPECT_TRUE(d("0.01").isPositive());
    EXPECT_FALSE(Dec().isPositive());
    EXPECT_TRUE(d("-0.0").isZero());
    EXPECT_FALSE(d("-0.01").isPositive());
}

TEST(DecCompare, MinAndMaxReturnTheFirstOnATie)
{
    // Equal values are identical, so only the order of the calls can show
    // which one came back; a tie must return the first argument.
    const Dec a = d("2.50");
    const Dec b = d("2.5");
    EXPECT_EQ(Dec::min(a, b), a);
    EXPECT_EQ(Dec::min(d("3"), d("2")), d("2"));
    EXPECT_EQ(Dec::max(d("3"), d("2")), d("3"));
    // The choice goes by signed value, not by magnitude.
    EXPECT_EQ(Dec::max(d("-3"), d("2")), d("2"));
}

TEST(DecRound, HalfAwayFromZero)
{
    struct Case {
        const char* value;
        int places;
        const char* expected;
    };
    // Rounding looks at the exact value once: 2.345 is 234.5 hundredths and goes to 235, while
    // 2.344999 stays below the half and goes to 234. Rounding in two steps would first make 2.345
    // of it and then 2.35. In the last row, scaling by 10^28 goes beyond 64 bits.
    const Case cases[] = {
        {"2.345", 2, "2.35"},
        {"-2.345", 2, "-2.35"},
        {"2.344999", 2, "2.34"},
        {"-0.004", 2, "0"},
        {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},
        {"2.50", 2, "2.5"},
        {"1.0049999999999999999999", 2, "1"},
        {"0.0000005", 6, "0.000001"},
        {"123456789012345678.5", 0, "123456789012345679"},
        {"1.23456789012345678901234567895", 28, "1.2345678901234567890123456790"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " @" + std::to_string(c.places));
        EXPECT_EQ(d(c.value).round(c.places), d(c.expected));
    }
    EXPECT_EQ(pos::round2(d("0.125")), d("0.13"));
    EXPECT_EQ((Dec::one() / Dec::fromInt(3)).round(2), d("0.33"));
    // A negative number of places is refused, not taken as rounding to tens or hundreds.
    EXPECT_THROW(d("1").round(-1), pos::ArgumentError);
}

TEST(DecText, ToFixed)
{
    struct Case {
        Dec value;
        int places;
        const char* expected;
    };
    // Missing places are filled with zeros. A result that rounds to zero has no minus sign: -0.004
    // gives 0.00, but -0.005 reaches the half and gives -0.01. With 99999999999999999.995 the
    // carry runs through all the nines and adds a digit at the front.
    const Case cases[] = {
        {Dec(), 2, "0.00"},
        {Dec::one() / Dec::fromInt(2), 2, "0.50"},
        {d("1234.5"), 0, "1235"},
        {d("-1234.5"), 0, "-1235"},
        {d("-0.004"), 2, "0.00"},
        {d("-0.005"), 2, "-0.01"},
        {d("7"), 3, "7.000"},
        {Dec::one() / Dec::fromInt(3), 6, "0.333333"},
        {d(" 12.50 "), 2, "12.50"},
        {d("-0.5"), 0, "-1"},
        {d("0.05"), 1, "0.1"},
        {d("99999999999999999.995"), 2, "100000000000000000.00"},
        {d("1.5"), 25, "1.5000000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.value.toFixed(c.places), QString::fromLatin1(c.expected));
    }
}

TEST(DecText, ToStringIsShortestExact)
{
    struct Case {
        Dec value;
        const char* expected;
    };
    // A value with a finite decimal form is printed in full, so 1/1024 shows its ten places. Other
    // values are rounded to 12 places and keep their zeros, so the tiny 1/7e20 prints as
    // 0.000000000000 and stays distinct from a true zero, which prints as 0.
    const Case cases[] = {
        {d("12"), "12"},
        {d("-3"), "-3"},
        {Dec(), "0"},
        {d("1.5"), "1.5"},
        {d("0.125"), "0.125"},
        {d("-0.05"), "-0.05"},
        {d("12.3456"), "12.3456"},
        {d("1") / d("3"), "0.333333333333"},
        {d("-2") / d("3"), "-0.666666666667"},
        {d("1") / d("1024"), "0.0009765625"},
        {d("1") / d("7e20"), "0.000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.value.toString(), QString::fromLatin1(c.expected));
    }
}

} // namespace
