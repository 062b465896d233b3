/*
 * Covers VAT calculation from a single line up to a whole document. A TaxSpec gives a line its
 * category, rate and exemption code; calcLine turns quantity, price and discount into rounded net,
 * VAT and total; calcDocument groups the lines by the spec's key, takes off an optional allowance
 * and taxes each group once. Inputs and results are decimal texts, so the expected values also fix
 * the number of decimals. The inclusive flag says whether prices already contain VAT, and only
 * then can a shelf rounding adjustment appear.
 */
#include "core/tax_calc.h"

#include "core/errors.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

LineInput line(const char* quantity, const char* price, std::optional<QString> discount = std::nullopt,
    TaxSpec spec = TaxSpec::standard())
{
    return LineInput{QString::fromLatin1(quantity), QString::fromLatin1(price), std::move(discount), std::move(spec)};
}

TEST(TaxSpec, ForProduct)
{
    struct Case {
        std::optional<QString> category;
        std::optional<QString> percent;
        TaxCategory expectedCategory;
        QString expectedPercent;
    };
    // Only the exact capitals Z, E and O are honoured, and they force the rate to 0 even when a
    // percent such as 15 is given. Everything else, lower-case "z" and unknown letters included,
    // becomes S with the given percent, or 15 when there is none. The percent text is kept as
    // written, so "15.000" stays.
    const Case cases[] = {
        {QStringLiteral("Z"), QStringLiteral("15"), TaxCategory::Z, QStringLiteral("0")},
        {QStringLiteral("E"), std::nullopt, TaxCategory::E, QStringLiteral("0")},
        {QStringLiteral("O"), QStringLiteral("5"), TaxCategory::O, QStringLiteral("0")},
        {QStringLiteral("s"), QStringLiteral("5"), TaxCategory::S, QStringLiteral("5")},
        {QStringLiteral("z"), QStringLiteral("5"), TaxCategory::S, QStringLiteral("5")},
        {QStringLiteral("X"), std::nullopt, TaxCategory::S, QStringLiteral("15")},
        {std::nullopt, std::nullopt, TaxCategory::S, QStringLiteral("15")},
        {QStringLiteral("S"), QStringLiteral("15.000"), TaxCategory::S, QStringLiteral("15.000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category.value_or("null").toStdString() + "/" + c.percent.value_or("null").toStdString());
        const TaxSpec spec = TaxSpec::forProduct(c.category, c.percent, QStringLiteral("VATEX-1"));
        EXPECT_EQ(spec.category(), c.expectedCategory);
        EXPECT_EQ(spec.percent(), c.expectedPercent);
        EXPECT_EQ(spec.exemptionCode(), QStringLiteral("VATEX-1"));
    }
}

TEST(TaxSpec, Key)
{
    // The key is category, rate with two decimals and exemption code. Writing the rate in one form
    // is what puts "15" and "15.00" into the same group.
    EXPECT_EQ(TaxSpec::standard().key(), "S|15.00|");
    EXPECT_EQ(TaxSpec(TaxCategory::Z, QStringLiteral("0"), QStringLiteral("C")).key(), "Z|0.00|C");
    EXPECT_EQ(TaxSpec(TaxCategory::S, QStringLiteral("15.00")).key(), TaxSpec::standard().key());
    EXPECT_THROW(TaxSpec(TaxCategory::S, QStringLiteral("fifteen")).key(), FormatError);
}

TEST(TaxCalcLine, Cases)
{
    struct Case {
        const char* name;
        LineInput input;
        bool inclusive;
        LineResult expected;
    };
    // Expected values are net, VAT, total and unit net. In the first row 3 x 10.00 = 30.00
    // contains VAT, so net is 30 / 1.15 = 26.09 and VAT 3.91. An inclusive discount contains VAT
    // too: (11.50 - 1.15) / 1.15 = 9.00. Unit net has six decimals, leaves the discount out, and
    // stays positive when the quantity is negative.
    const Case cases[] = {
        {"inclusive worked example", line("3", "10.00"), true, {"26.09", "3.91", "30.00", "8.695652"}},
        {"exclusive with discount", line("2", "10", QStringLiteral("1.00")), false, {"19.00", "2.85", "21.85", "10.000000"}},
        {"inclusive discount is netted", line("1", "11.50", QStringLiteral("1.15")), true, {"9.00", "1.35", "10.35", "10.000000"}},
        {"zero rated", line("2", "7.5", std::nullopt, TaxSpec::forProduct(QStringLiteral("Z"), std::nullopt)), true,
            {"15.00", "0.00", "15.00", "7.500000"}},
        {"exempt", line("1", "11.50", std::nullopt, TaxSpec::forProduct(QStringLiteral("E"), QStringLiteral("15"))), true,
            {"11.50", "0.00", "11.50", "11.500000"}},
        {"outside the scope", line("3", "2.25", std::nullopt, TaxSpec::forProduct(QStringLiteral("O"), std::nullopt)), false,
            {"6.75", "0.00", "6.75", "2.250000"}},
        {"fractional quantity", line("1.235", "4.00"), false, {"4.94", "0.74", "5.68", "4.000000"}},
        {"refund style negative", line("-1", "10.00"), false, {"-10.00", "-1.50", "-11.50", "10.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineResult r = calcLine(c.input, c.inclusive);
        EXPECT_EQ(r.net, c.expected.net);
        EXPECT_EQ(r.vat, c.expected.vat);
        EXPECT_EQ(r.total, c.expected.total);
        EXPECT_EQ(r.unitNet, c.expected.unitNet);
    }
}

TEST(TaxCalcLine, BadTextsFail)
{
    EXPECT_THROW(calcLine(line("x", "1"), true), FormatError);
    // A decimal comma is rejected, not read as 1.5 or cut to 1.
    EXPECT_THROW(calcLine(line("1", "1,5"), true), FormatError);
    EXPECT_THROW(calcLine(line("1", "1", QStringLiteral("-")), true), FormatError);
}

TEST(TaxCalcDocument, WorkedExample)
{
    const DocResult doc = calcDocument(std::nullopt, {line("3", "10.00")}, true);
    ASSERT_EQ(doc.lines.size(), 1);
    EXPECT_EQ(doc.lines[0].net, "26.09");
    ASSERT_EQ(doc.subtotals.size(), 1);
    EXPECT_EQ(doc.subtotals[0].category, TaxCategory::S);
    EXPECT_EQ(doc.subtotals[0].rate, "15.00");
    EXPECT_EQ(doc.subtotals[0].taxable, "26.09");
    EXPECT_EQ(doc.subtotals[0].tax, "3.91");
    EXPECT_FALSE(doc.subtotals[0].exemptionCode.has_value());
    EXPECT_EQ(doc.lineExtension, "26.09");
    EXPECT_EQ(doc.allowanceTotal, "0.00");
    EXPECT_EQ(doc.chargeTotal, "0.00");
    EXPECT_EQ(doc.taxExclusive, "26.09");
    EXPECT_EQ(doc.taxTotal, "3.91");
    EXPECT_EQ(doc.taxInclusive, "30.00");
    EXPECT_EQ(doc.prepaid, "0.00");
    // The 26.09 + 3.91 already equals the shelf total of 30.00, so there is nothing to adjust.
    EXPECT_EQ(doc.rounding, "0.00");
    EXPECT_EQ(doc.payable, "30.00");
}

TEST(TaxCalcDocument, EmptyDocument)
{
    for (bool inclusive : {true, false}) {
        const DocResult doc = calcDocument(std::nullopt, {}, inclusive);
        EXPECT_TRUE(doc.lines.isEmpty());
        EXPECT_TRUE(doc.subtotals.isEmpty());
        // Even without lines the amounts are "0.00" and not empty texts, so callers can print or
        // parse them directly.
        for (const QString& amount : {doc.lineExtension, doc.allowanceTotal, doc.chargeTotal, doc.taxExclusive, doc.taxTotal,
                 doc.taxInclusive, doc.prepaid, doc.rounding, doc.payable})
            EXPECT_EQ(amount, "0.00");
    }
}

// Each 1.00 shelf line nets 0.87 after the split, so the computed total
// drifts 0.0005 per line above the shelf total: 100 lines drift exactly
// 0.05 (absorbed), 120 lines 0.06 (not absorbed).
TEST(TaxCalcDocument, ShelfRoundingLimit)
{
    auto lines = [](int n) {
        QList<LineInput> out;
        for (int i = 0; i < n; ++i)
            out.append(line("1", "1.00"));
        return out;
    };
    // 100 nets of 0.87 make 87.00, taxed once to 13.05, which gives 100.05 against 100.00 on the
    // shelf. The total with tax keeps the computed value; the -0.05 appears in rounding and
    // changes only what is payable.
    const DocResult absorbed = calcDocument(std::nullopt, lines(100), true);
    EXPECT_EQ(absorbed.taxInclusive, "100.05");
    EXPECT_EQ(absorbed.rounding, "-0.05");
    EXPECT_EQ(absorbed.payable, "100.00");

    // Here 104.40 + 15.66 = 120.06. A drift above the limit is left whole, not reduced by 0.05.
    const DocResult kept = calcDocument(std::nullopt, lines(120), true);
    EXPECT_EQ(kept.taxInclusive, "120.06");
    EXPECT_EQ(kept.rounding, "0.00");
    EXPECT_EQ(kept.payable, "120.06");

    // Prices without VAT offer no shelf total to return to, so payable equals the computed total.
    const DocResult exclusive = calcDocument(std::nullopt, lines(100), false);
    EXPECT_EQ(exclusive.rounding, "0.00");
    EXPECT_EQ(exclusive.payable, exclusive.taxInclusive);

    // Any allowance object, even a zero one, turns the adjustment off.
    const DocResult withAllowance = calcDocument(AmountWithTax{QStringLiteral("0"), TaxSpec::standard()}, lines(100), true);
    EXPECT_EQ(withAllowance.rounding, "0.00");
    EXPECT_EQ(withAllowance.payable, "100.05");
}

TEST(TaxCalcDocument, DocumentVatIsRoundedPerGroupNotPerLine)
{
    // Three lines of 0.10 net: each line VAT 0.015 rounds to 0.02 (0.06 in
    // all); the group's 0.30 taxes once to 0.05.
    const DocResult doc = calcDocument(std::nullopt, {line("1", "0.10"), line("1", "0.10"), line("1", "0.10")}, false);
    EXPECT_EQ(doc.lines[0].vat, "0.02");
    // 0.30 x 0.15 = 0.045 lies exactly between two cents and goes up. Rounding half to even would
    // give 0.04 here, and 0.00 for the 0.005 below.
    EXPECT_EQ(doc.taxTotal, "0.05");
    EXPECT_EQ(doc.taxInclusive, "0.35");

    // Two groups: 0.005 rounds to 0.01 and 0.015 to 0.02. The document's VAT
    // is the sum of the groups' rounded VAT, 0.03, not 0.02 of the unrounded.
    const DocResult groups = calcDocument(std::nullopt,
        {line("1", "0.10", std::nullopt, TaxSpec(TaxCategory::S, QStringLiteral("5"))), line("1", "0.10")}, false);
    ASSERT_EQ(groups.subtotals.size(), 2);
    EXPECT_EQ(groups.subtotals[0].tax, "0.01");
    EXPECT_EQ(groups.subtotals[1].tax, "0.02");
    EXPECT_EQ(groups.taxTotal, "0.03");
}

TEST(TaxCalcDocument, GroupsAndAllowance)
{
    const TaxSpec zero = TaxSpec::forProduct(QStringLiteral("Z"), QStringLiteral("15"), QStringLiteral("VATEX-SA-32"));
    const QList<LineInput> lines = {
        line("1", "100", std::nullopt, TaxSpec(TaxCategory::S, QStringLiteral("15"))),
        line("1", "50", std::nullopt, zero),
        line("1", "20", std::nullopt, TaxSpec(TaxCategory::S, QStringLiteral("15.00"))),
    };
    // The allowance is first rounded to 10.00, then taken from the group whose key it shares: 100
    // + 20 - 10 = 110.00, taxed to 16.50. The zero-rated 50.00 is untouched, and line extension
    // stays at 170.00 because it is the sum before the allowance.
    const DocResult doc = calcDocument(AmountWithTax{QStringLiteral("10.004"), TaxSpec::standard()}, lines, false);
    ASSERT_EQ(doc.subtotals.size(), 2);
    // Groups stand in order of first use: the third line joins the first group although a Z line
    // comes between them.
    EXPECT_EQ(doc.subtotals[0].rate, "15.00");
    EXPECT_EQ(doc.subtotals[0].taxable, "110.00");
    EXPECT_EQ(doc.subtotals[0].tax, "16.50");
    EXPECT_EQ(doc.subtotals[1].category, TaxCategory::Z);
    EXPECT_EQ(doc.subtotals[1].rate, "0.00");
    EXPECT_EQ(doc.subtotals[1].taxable, "50.00");
    EXPECT_EQ(doc.subtotals[1].tax, "0.00");
    EXPECT_EQ(doc.subtotals[1].exemptionCode, QStringLiteral("VATEX-SA-32"));
    EXPECT_EQ(doc.lineExtension, "170.00");
    EXPECT_EQ(doc.allowanceTotal, "10.00");
    EXPECT_EQ(doc.taxExclusive, "160.00");
    EXPECT_EQ(doc.taxTotal, "16.50");
    EXPECT_EQ(doc.taxInclusive, "176.50");
    EXPECT_EQ(doc.payable, "176.50");
}

TEST(TaxCalcDocument, ZeroExemptAndOutOfScopeGroupsCarryNoTax)
{
    const QList<LineInput> lines = {
        line("2", "23.00", std::nullopt, TaxSpec::forProduct(QStringLiteral("Z"), QStringLiteral("15"))),
        line("1", "11.50", std::nullopt, TaxSpec::forProduct(QStringLiteral("E"), std::nullopt, QStringLiteral("VATEX-SA-29"))),
        line("1", "4.60", std::nullopt, TaxSpec::forProduct(QStringLiteral("O"), QStringLiteral("5"))),
    };
    const DocResult doc = calcDocument(std::nullopt, lines, true);
    ASSERT_EQ(doc.subtotals.size(), 3);
    const TaxCategory categories[] = {TaxCategory::Z, TaxCategory::E, TaxCategory::O};
    // Prices are inclusive, yet nothing is split off at rate 0: 2 x 23.00 + 11.50 + 4.60 = 62.10
    // is both the net and the payable sum. Three zero-rate groups stay apart because the category
    // is part of the key.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.lines[i].vat, "0.00");
        EXPECT_EQ(doc.subtotals[i].category, categories[i]);
        EXPECT_EQ(doc.subtotals[i].rate, "0.00");
        EXPECT_EQ(doc.subtotals[i].tax, "0.00");
    }
    EXPECT_EQ(doc.subtotals[1].exemptionCode, QStringLiteral("VATEX-SA-29"));
    EXPECT_EQ(doc.taxTotal, "0.00");
    EXPECT_EQ(doc.taxInclusive, "62.10");
    EXPECT_EQ(doc.payable, "62.10");
}

TEST(TaxCalcDocument, AllowanceOfAnUnusedGroupComesLast)
{
    // No line is taxed at 5%, so the allowance opens its own group with a negative base: -10.00 at
    // 5% is -0.50, and the document's VAT is 15.00 - 0.50 = 14.50.
    const DocResult doc = calcDocument(AmountWithTax{QStringLiteral("10"), TaxSpec(TaxCategory::S, QStringLiteral("5"))},
        {line("1", "100")}, false);
    ASSERT_EQ(doc.subtotals.size(), 2);
    EXPECT_EQ(doc.subtotals[1].rate, "5.00");
    EXPECT_EQ(doc.subtotals[1].taxable, "-10.00");
    EXPECT_EQ(doc.subtotals[1].tax, "-0.50");
    EXPECT_EQ(doc.taxTotal, "14.50");
}

TEST(TaxCalcDocument, ZeroAllowanceChangesNoGroup)
{
    // 0.004 rounds to 0.00 before grouping, so no empty E group is added to the subtotals.
    const DocResult doc = calcDocument(AmountWithTax{QStringLiteral("0.004"), TaxSpec(TaxCategory::E, QStringLiteral("0"))},
        {line("1", "100")}, false);
    EXPECT_EQ(doc.subtotals.size(), 1);
    EXPECT_EQ(doc.allowanceTotal, "0.00");
    EXPECT_EQ(doc.taxExclusive, "100.00");
}

} // namespace
