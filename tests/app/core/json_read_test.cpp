/*
 * Pins how JSON text is parsed and how fields are then read from it under three policies. Parsing
 * turns bad or too deeply nested text into a FormatError that carries the caller's name for the
 * record. The stored readers are strict and raise a TypeError naming record and field, while the
 * rows readers fall back to an empty or converted value. wholeNumberAt stands apart: an absent
 * field is empty, but an unusable number is a FormatError. The tables mark which of these outcomes
 * each input must have.
 */
#include "core/json_read.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <string_view>

using namespace pos;

namespace {

// The brackets enclose nothing but each other, so nested(2) gives [[]], and the number of levels
// is exactly the depth.
std::string nested(int levels, const char* open = "[", const char* close = "]")
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

TEST(ParseJson, NestingIsBounded)
{
    // The limit itself is still accepted; one level more is the first case refused below.
    EXPECT_NO_THROW(parseJson(nested(kJsonMaxDepth), "record"));
    struct Case {
        const char* name;
        std::string text;
    };
    // The depth has to be checked while reading: with 50000 levels, a recursive reader or a
    // recursive clean-up could run out of stack before an error is reported.
    const Case refused[] = {
        {"one level too deep", nested(kJsonMaxDepth + 1)},
        {"deep enough to break the stack", nested(50000)},
        {"objects", std::string(300, '{') + std::string(300, '}')},
        {"unclosed", std::string(100000, '[')},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            parseJson(c.text, QStringLiteral("held cart 7"));
            ADD_FAILURE() << "parsed";
        } catch (const FormatError& e) {
            // Too much depth is reported with the same opening words as a syntax error, so callers
            // have one error to handle.
            EXPECT_TRUE(e.message().startsWith("held cart 7 is not valid JSON: ")) << e.what();
        }
        // tryParseJson must refuse the same texts without throwing.
        EXPECT_FALSE(tryParseJson(c.text).has_value());
    }
    // Brackets inside texts are not nesting.
    const std::string inText = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
    // The text holds 1000 brackets, one quote and 1000 braces, 2001 characters. The escaped quote
    // must not end the text, or the braces after it would count as nesting.
    EXPECT_EQ(parseJson(inText, "record")[0].get<std::string>().size(), 2001u);
}

// The sv suffix gives a view its full length; made from a plain literal, it would stop at the
// first NUL and the rest would not be tested. The numbers 1e400 and -1e999 are well formed but too
// large for a double, and must be refused instead of becoming infinite.
TEST(ParseJson, BadTextIsTheCallersFormatError)
{
    using namespace std::string_view_literals;
    // The JSON library takes a raw NUL for the end of the text: what follows
    // one would pass unread.
    const std::string_view cases[] = {"",          "{",         "{\"a\":1e400}",   "[-1e999]",
                                      "nul",       "{\"a\":1} x", "{\"a\":1}\0\0x"sv, "{\"a\":1}\0"sv,
                                      "[1,\0 2]"sv};
    for (const std::string_view text : cases) {
        SCOPED_TRACE(std::string(text));
        try {
            parseJson(text, QStringLiteral("stored shift"));
            ADD_FAILURE() << "parsed";
        } catch (const FormatError& e) {
            EXPECT_TRUE(e.message().startsWith("stored shift is not valid JSON: "));
            // The source is compared over its full length, so the bytes after a NUL have to be
            // kept in the error as well.
            EXPECT_EQ(e.source(), QString::fromUtf8(text.data(), qsizetype(text.size())));
        }
        EXPECT_FALSE(tryParseJson(text).has_value());
    }
    // The text is valid JSON of the wrong shape, which is a TypeError and not a FormatError.
    EXPECT_THROW(parseJsonObject("[1]", "stored shift"), TypeError);
    EXPECT_EQ(parseJsonObject(R"({"a":[1]})", "stored shift")["a"][0], 1);
}

TEST(StoredPolicy, WrongKindsAreRefusedNamingTheRecord)
{
    // The record has fields of different kinds, so that the readers meet both fitting and wrong
    // ones.
    const Json record = Json::parse(R"({"t":"x","n":1,"z":null,"l":["a",2,null],"d":"1.5","bad":"1,5","f":true,"s":"true"})");
    const QString what = QStringLiteral("stored cart line");
    EXPECT_EQ(stored::text(record, "t", what), "x");
    EXPECT_EQ(stored::optionalText(record, "z", what), std::nullopt);
    EXPECT_EQ(stored::optionalText(record, "missing", what), std::nullopt);
    EXPECT_EQ(stored::optionalDecimal(record, "d", what), Dec::parse("1.5"));
    // A text that is no decimal reads as no value, while a JSON number in the same place is
    // refused, as the table below shows.
    EXPECT_EQ(stored::optionalDecimal(record, "bad", what), std::nullopt);
    // List items that are not texts are turned into their JSON text, so 2 and null become "2" and
    // "null" and the list keeps its length.
    EXPECT_EQ(stored::textList(record, "l", what), QStringList({"a", "2", "null"}));
    EXPECT_EQ(stored::textList(record, "missing", what), QStringList());
    EXPECT_TRUE(stored::flag(record, "f"));
    // The text "true" does not count as a set flag; the JSON value true does.
    EXPECT_FALSE(stored::flag(record, "s"));

    struct Case {
        const char* name;
        std::function<void()> read;
        const char* message;
    };
    // The lambdas capture record and what by reference, which works because both outlive the
    // table. Each error has to name the record and, for a field, its key.
    const Case cases[] = {
        {"required missing", [&] { stored::text(record, "missing", what); }, "stored cart line: \"missing\" must be a text"},
        {"required number", [&] { stored::text(record, "n", what); }, "stored cart line: \"n\" must be a text"},
        {"optional number", [&] { stored::optionalText(record, "n", what); }, "stored cart line: \"n\" must be a text or null"},
        {"decimal number", [&] { stored::optionalDecimal(record, "n", what); }, "stored cart line: \"n\" must be a text or null"},
        {"list of a text", [&] { stored::textList(record, "t", what); }, "stored cart line: \"t\" must be a list"},
        {"not an object", [&] { stored::object(Json::array(), what); }, "stored cart line is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const TypeError& e) {
            // The whole message is compared, so a change of wording has to be made here too.
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(RowsPolicy, LooseReadsNeverThrow)
{
    const Json row = Json::parse(R"({"s":"x","i":12,"u":18446744073709551615,"f":2.75,"b":false,"n":null,"t":" 7 ","o":{"k":1}})");
    struct Case {
        const char* key;
        QString text;
        std::optional<QString> optionalText;
        std::optional<qint64> optionalInt;
        QString jsonText;
    };
    // The integer column is the one that can fail on present values: 2^64 - 1 is too large for
    // qint64, and false is not taken as 0. A fraction is cut, so 2.75 gives 2. The text " 7 "
    // reads as 7, yet keeps its blanks when read as text.
    const Case cases[] = {
        {"s", "x", QStringLiteral("x"), std::nullopt, "x"},
        {"i", "12", QStringLiteral("12"), 12, "12"},
        {"u", "18446744073709551615", QStringLiteral("18446744073709551615"), std::nullopt, "18446744073709551615"},
        {"f", "2.75", QStringLiteral("2.75"), 2, "2.75"},
        {"b", "false", QStringLiteral("false"), std::nullopt, "false"},
        {"n", "", std::nullopt, std::nullopt, "null"},
        {"missing", "", std::nullopt, std::nullopt, "null"},
        {"t", " 7 ", QStringLiteral(" 7 "), 7, " 7 "},
        {"o", "{\"k\":1}", QStringLiteral("{\"k\":1}"), std::nullopt, "{\"k\":1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(rows::textAt(row, c.key), c.text);
        EXPECT_EQ(rows::optionalTextAt(row, c.key), c.optionalText);
        EXPECT_EQ(rows::optionalIntAt(row, c.key), c.optionalInt);
        EXPECT_EQ(rows::jsonTextAt(row, c.key), c.jsonText);
    }
    // A row that is not an object is treated as if the key were missing.
    EXPECT_EQ(rows::textAt(Json::array(), "s"), "");
    EXPECT_EQ(rows::jsonTextAt(Json("text"), "s"), "null");
    EXPECT_EQ(rows::dec(rows::field(row, "u"), false), Dec::parse("18446744073709551615"));
    // The last argument decides whether a JSON floating-point number may become a decimal; the
    // large integer above is read even when it is false.
    EXPECT_EQ(rows::dec(rows::field(row, "f"), false), std::nullopt);
    EXPECT_EQ(rows::dec(rows::field(row, "f"), true), Dec::parse("2.75"));
    // No text becomes JSON null, which keeps it apart from an empty text.
    EXPECT_EQ(textOrNull(std::nullopt), Json());
    EXPECT_EQ(textOrNull(QStringLiteral("a")), Json("a"));
}

} // namespace

namespace {

// Every number that becomes a machine integer passes one checked reader: a
// value outside the range, with a fraction (unless cut off on purpose), not
// finite or of another kind is a FormatError naming the field, never a cast.
TEST(WholeNumber, ReadsOnlyWholeNumbersInRange)
{
    // The last three values sit at the ends of the 64-bit range: 2^63 - 1, 2^63 written as a
    // floating-point number, and -2^63.
    const Json object = Json::parse(
        R"({"i":12,"neg":-3,"u":18446744073709551615,"f":7.0,"frac":2.75,"huge":1e300,"t":" 42 ","bad":"4x","b":true,"n":null,
            "max":9223372036854775807,"edge":9223372036854775808.0,"low":-9223372036854775808})");
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Case {
        const char* key;
        qint64 min;
        qint64 max;
        Fraction fraction;
        std::optional<qint64> expected; // none: a FormatError
        // Absence and refusal would look the same in expected, so this flag marks the rows where
        // an empty result is right and no error may be thrown.
        bool absent = false;
    };
    // Both bounds are inclusive. 7.0 passes because it has no fraction, and 2.75 passes only with
    // truncate, as 2. Truncation does not excuse the range: 1e300 is still refused. The edge row
    // needs care, because the largest qint64 turned into a double rounds up to 2^63, so a plain
    // comparison in doubles would let 2^63 through.
    const Case cases[] = {
        {"i", 0, 100, Fraction::refuse, 12},
        {"i", 0, 11, Fraction::refuse, std::nullopt},
        {"neg", 0, 100, Fraction::refuse, std::nullopt},
        {"neg", -5, 100, Fraction::refuse, -3},
        {"u", kMin, kMax, Fraction::refuse, std::nullopt},
        {"f", 0, 100, Fraction::refuse, 7},
        {"frac", 0, 100, Fraction::refuse, std::nullopt},
        {"frac", 0, 100, Fraction::truncate, 2},
        {"huge", kMin, kMax, Fraction::truncate, std::nullopt},
        {"t", 0, 100, Fraction::refuse, 42},
        {"bad", kMin, kMax, Fraction::refuse, std::nullopt},
        {"b", kMin, kMax, Fraction::refuse, std::nullopt},
        {"max", kMin, kMax, Fraction::refuse, kMax},
        {"edge", kMin, kMax, Fraction::refuse, std::nullopt},
        {"low", kMin, kMax, Fraction::refuse, kMin},
        {"n", 0, 1, Fraction::refuse, std::nullopt, true},
        {"missing", 0, 1, Fraction::refuse, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (c.absent) {
            EXPECT_EQ(wholeNumberAt(object, c.key, c.min, c.max, "settings", c.fraction), std::nullopt);
        } else if (c.expected) {
            EXPECT_EQ(wholeNumberAt(object, c.key, c.min, c.max, "settings", c.fraction), c.expected);
        } else {
            try {
                wholeNumberAt(object, c.key, c.min, c.max, "settings", c.fraction);
                ADD_FAILURE() << "no error";
            } catch (const FormatError& e) {
                // Only the start is compared, since the rest of the message depends on the bounds
                // of the row.
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("settings: \"%1\" must be a whole number from")
                                                       .arg(QString::fromLatin1(c.key))))
                    << e.message().toStdString();
            }
        }
    }
}

} // namespace
