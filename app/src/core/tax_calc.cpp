#include "core/tax_calc.h"

#include "core/dec.h"

#include <vector>

namespace pos {
namespace {

const Dec kHundred = Dec::hundred();

struct LineFigures {
    Dec net;
    LineResult result;
};

Dec parseOptional(const std::optional<QString>& text)
{
    return text ? Dec::parse(*text) : Dec();
}

LineFigures lineFigures(const LineInput& line, bool pricesIncludeTax)
{
    const Dec rate = Dec::parse(line.spec.percent()) / kHundred;
    const Dec quantity = Dec::parse(line.quantity);
    Dec unit = Dec::parse(line.unitPrice);
    Dec discount = parseOptional(line.discount);
    if (pricesIncludeTax) {
        const Dec divisor = Dec::one() + rate;
        unit = (unit / divisor).round(6);
        discount = discount / divisor; // kept exact; only the net is rounded
    }
    const Dec net = round2(quantity * unit - discount);
    const Dec vat = round2(net * rate);
    return {net, LineResult{net.toFixed(2), vat.toFixed(2), (net + vat).toFixed(2), unit.toFixed(6)}};
}

struct Group {
    QString key;
    TaxSpec spec;
    Dec taxable;
};

Group& groupFor(std::vector<Group>& groups, const TaxSpec& spec)
{
    const QString key = spec.key();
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
    return lineFigures(line, pricesIncludeTax).result;
}

DocResult calcDocument(const std::optional<AmountWithTax>& allowance, const QList<LineInput>& lines, bool pricesIncludeTax)
{
    DocResult doc;
    doc.lines.reserve(lines.size());
    std::vector<Group> groups;
    Dec lineExtension;
    for (const LineInput& line : lines) {
        LineFigures figures = lineFigures(line, pricesIncludeTax);
        groupFor(groups, line.spec).taxable += figures.net;
        lineExtension += figures.net;
        doc.lines.append(std::move(figures.result));
    }

    const Dec allowanceAmount = allowance ? round2(Dec::parse(allowance->amount)) : Dec();
    if (allowance && !allowanceAmount.isZero())
        groupFor(groups, allowance->spec).taxable -= allowanceAmount;

    Dec taxTotal;
    doc.subtotals.reserve(qsizetype(groups.size()));
    for (const Group& g : groups) {
        const Dec percent = Dec::parse(g.spec.percent());
        const Dec tax = round2(g.taxable * percent / kHundred);
        taxTotal += tax;
        doc.subtotals.append(TaxSubtotal{g.spec.category(), percent.toFixed(2), g.taxable.toFixed(2), tax.toFixed(2), g.spec.exemptionCode()});
    }

    const Dec taxExclusive = lineExtension - allowanceAmount;
    const Dec taxInclusive = taxExclusive + taxTotal;
    Dec rounding;
    if (pricesIncludeTax && !allowance) {
        // The shelf prices are what the customer expects to pay; absorb the
        // few hundredths the VAT split moved the total by.
        Dec shelf;
        for (const LineInput& line : lines)
            shelf += round2(Dec::parse(line.quantity) * Dec::parse(line.unitPrice) - parseOptional(line.discount));
        const Dec difference = shelf - taxInclusive;
        if (difference.abs() <= Dec::parse("0.05"))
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
