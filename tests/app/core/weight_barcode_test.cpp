/*
 * Checks that thirteen-digit scale labels turn into an item code and a weight, and that other
 * texts give no value at all. The accepted samples share one layout: a prefix from 20 to 29, five
 * digits of item code, five digits of grams and an EAN-13 check digit. The remaining tests cover
 * equality, hashing and the text form of the parsed value.
 */
#include "core/weight_barcode.h"

#include "core/errors.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace pos;

namespace {

// Completes twelve digits with their own check digit, so a label built here can't be refused for a
// wrong one.
QString label(const QString& first12)
{
    return first12 + QString::number(ean13CheckDigit(first12));
}

TEST(WeightBarcode, ReadsLabels)
{
    // The weights alternate 1 and 3 from the left: 10 + 3 × 9 = 37, and 3 more reach the next
    // multiple of ten.
    EXPECT_EQ(ean13CheckDigit(QStringLiteral("210012301234")), 3);
    struct Case {
        QString text;
        const char* item;
        const char* kg;
    };
    // The first label splits as 21, 00123, 01234 and 3: item 00123 at 1234 g, or 1.234 kg. Leading
    // zeros of the item code are kept.
    const Case cases[] = {
        {QStringLiteral("2100123012343"), "00123", "1.234"},
        {label(QStringLiteral("200000100000")), "00001", "0.000"},
        {label(QStringLiteral("299999999999")), "99999", "99.999"},
        {label(QStringLiteral("250424700500")), "04247", "0.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = parseWeightBarcode(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->itemCode, c.item);
        EXPECT_EQ(parsed->kg, c.kg);
        EXPECT_FALSE(parsed->price.has_value());
    }
}

TEST(WeightBarcode, RejectsOtherTexts)
{
    // Prefixes 19, 30 and 62 come with a correct check digit, so the prefix alone must rule them
    // out. The last text is the valid label in Arabic-Indic digits.
    const QString cases[] = {
        QStringLiteral("2100123012340"), QStringLiteral("2100123012341"), QStringLiteral("2100123012349"),
        QStringLiteral("210012301234"), QStringLiteral("21001230123433"), QStringLiteral(" 2100123012343"),
        QStringLiteral("2100123012343 "), QStringLiteral("21001230A2343"), label(QStringLiteral("190012301234")),
        label(QStringLiteral("300012301234")), label(QStringLiteral("629104150021")), QString(),
        QStringLiteral("٢١٠٠١٢٣٠١٢٣٤٣"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(parseWeightBarcode(text).has_value());
    }
}

TEST(WeightBarcode, EveryWrongCheckDigitIsRejected)
{
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        const auto parsed = parseWeightBarcode(QStringLiteral("210012301234") + QString::number(digit));
        EXPECT_EQ(parsed.has_value(), digit == 3);
    }
}

TEST(WeightBarcode, ValueSemantics)
{
    const auto a = parseWeightBarcode(QStringLiteral("2100123012343"));
    const auto b = parseWeightBarcode(QStringLiteral("2100123012343"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(qHash(*a), qHash(*b));
    EXPECT_EQ(a->toString(), "WeightBarcode(00123, kg=1.234, price=null)");
    WeightBarcode priced = *a;
    priced.price = QStringLiteral("5.00");
    EXPECT_NE(priced, *a);
    EXPECT_EQ(priced.toString(), "WeightBarcode(00123, kg=1.234, price=5.00)");
    // The two equal values collapse into one entry, while the price keeps the third apart.
    QSet<WeightBarcode> set{*a, *b, priced};
    EXPECT_EQ(set.size(), 2);
}

TEST(WeightBarcode, CheckDigitNeedsDigits)
{
    EXPECT_THROW(ean13CheckDigit(QStringLiteral("21001230123x")), ArgumentError);
}

} // namespace
