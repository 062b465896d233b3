/*
 * Computes VAT with decimals and hands the results out as fixed-place texts. calcLine and
 * calcDocument share lineFigures, so a line comes out the same alone or in a document.
 * calcDocument sums the rounded nets into tax groups, deducts the allowance, taxes each group once
 * and only then settles the shelf difference. Its rate cache and groups live for a single call.
 */
#include "core/tax_calc.h"

#include "core/dec.h"

#include <vector>

namespace pos {
namespace {

const Dec kHundred = Dec::hundred();
const Dec kRoundingLimit = Dec::fromInt(5) / kHundred; // 0.05

struct LineFigures {
    Dec net;
    Dec shelf; // the line at the given tax-inclusive price; zero otherwise
    LineResult result;
};

Dec parseOptional(const std::optional<QString>& text)
{
    return text ? Dec::parse(*text) : Dec();
}

// What a spec's percent text gives; documents repeat a few specs over many
// lines, so calcDocument works these out once per distinct spec.
struct Rate {
    TaxSpec spec;
    Dec percent;
    Dec rate;    // percent / 100
    Dec divisor; // 1 + rate
    QString key;
};

Rate rateOf(const TaxSpec& spec, bool withKey)
{
    const Dec percent = Dec::parse(spec.percent());
    const Dec rate = percent / kHundred;
    return Rate{spec, percent, rate, Dec::one() + rate, withKey ? spec.key() : QString()};
}

// The reference points into the vector and a later push_back may move the entries, so use it
// before asking for the next spec.
const Rate& cachedRate(std::vector<Rate>& cache, const TaxSpec& spec)
{
    for (const Rate& r : cache) {
        // Compares the percent as text: "15" and "15.00" get an entry each, but their equal keys
        // still lead to one group.
        if (r.spec == spec)
            return r;
    }
    cache.push_back(rateOf(spec, true));
    return cache.back();
}

LineFigures lineFigures(const LineInput& line, const Rate& r, bool pricesIncludeTax)
{
    const Dec& rate = r.rate;
    const Dec quantity = Dec::parse(line.quantity);
    Dec unit = Dec::parse(line.unitPrice);
    Dec discount = parseOptional(line.discount);
    Dec shelf;
    if (pricesIncludeTax) {
        // Has to be taken before unit and discount are overwritten with their net values.
        shelf = round2(quantity * unit - discount);
        unit = (unit / r.divisor).round(6);
        discount = discount / r.divisor; // kept exact; only the net is rounded
    }
    const Dec net = round2(quantity * unit - discount);
    const Dec vat = round2(net * rate);
    return {net, shelf, LineResult{net.toFixed(2), vat.toFixed(2), (net + vat).toFixed(2), unit.toFixed(6)}};
}

struct Group {
    QString key;
    TaxSpec spec;
    Dec taxable;
};

Group& groupFor(std::vector<Group>& groups, const TaxSpec& spec, const QString& key)
{
    for (Group& g : groups) {
        if (g.key == key)
            return g;
    }
    groups.push_back(Group{key, spec, Dec()});
    return groups.back();
}

} // namespace

LineResult calcLine(const LineInput& line, bool pricesIncludeTax)
{
    return lineFigures(line, rateOf(line.spec, false), pricesIncludeTax).result;
}

DocResult calcDocument(const std::optional<AmountWithTax>& allowance, const QList<LineInput>& lines, bool pricesIncludeTax)
{
    DocResult doc;
    doc.lines.reserve(lines.size());
    std::vector<Group> groups;
    std::vector<Rate> rates;
    Dec lineExtension;
    Dec shelf;
    for (const LineInput& line : lines) {
        const Rate& rate = cachedRate(rates, line.spec);
        LineFigures figures = lineFigures(line, rate, pricesIncludeTax);
        groupFor(groups, rate.spec, rate.key).taxable += figures.net;
        lineExtension += figures.net;
        shelf += figures.shelf;
        doc.lines.append(std::move(figures.result));
    }

    const Dec allowanceAmount = allowance ? round2(Dec::parse(allowance->amount)) : Dec();
    // A zero allowance opens no group. A nonzero one whose key matches no line gets a group of its
    // own with a negative taxable amount.
    if (allowance && !allowanceAmount.isZero())
        groupFor(groups, allowance->spec, allowance->spec.key()).taxable -= allowanceAmount;

    Dec taxTotal;
    doc.subtotals.reserve(qsizetype(groups.size()));
    for (const Group& g : groups) {
        const Dec percent = Dec::parse(g.spec.percent());
        // Two lines of 0.50 including 15 % have nets of 0.43 and VAT of 0.06 each, yet the group's
        // tax is 0.13 (0.86 × 0.15 = 0.129), not 0.12.
        const Dec tax = round2(g.taxable * percent / kHundred);
        taxTotal += tax;
        doc.subtotals.append(TaxSubtotal{g.spec.category(), percent.toFixed(2), g.taxable.toFixed(2), tax.toFixed(2), g.spec.exemptionCode()});
    }

    const Dec taxExclusive = lineExtension - allowanceAmount;
    const Dec taxInclusive = taxExclusive + taxTotal;
    Dec rounding;
    // Any allowance, even a zero one, turns this off, because shelf does not contain the
    // deduction.
    if (pricesIncludeTax && !allowance) {
        // The shelf prices are what the customer expects to pay; absorb the
        // few hundredths the VAT split moved the total by.
        const Dec difference = shelf - taxInclusive;
        // For those two 0.50 lines the total is 0.99 against a shelf of 1.00, so rounding is 0.01
        // and payable 1.00. Beyond the limit rounding stays zero and the computed total is
        // charged.
        if (difference.abs() <= kRoundingLimit)
            rounding = difference;
    }
    const Dec prepaid;
    const Dec payable = taxInclusive - prepaid + rounding;

    doc.lineExtension = lineExtension.toFixed(2);
    doc.allowanceTotal = allowanceAmount.toFixed(2);
    doc.chargeTotal = Dec().toFixed(2);
    doc.taxExclusive = taxExclusive.toFixed(2);
    doc.taxTotal = taxTotal.toFixed(2);
    doc.taxInclusive = taxInclusive.toFixed(2);
    doc.prepaid = prepaid.toFixed(2);
    doc.rounding = rounding.toFixed(2);
    doc.payable = payable.toFixed(2);
    return doc;
}

} // namespace pos
