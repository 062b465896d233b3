#include "pos_controller/original_doc.h"

#include "sell/cart_line.h"

namespace pos {
namespace {

// The refunded part of a sold amount, exact.
Dec partOf(const Dec& amount, const RefundLine& line)
{
    if (line.line.quantity.isZero())
        return Dec::zero();
    return amount * line.quantity / line.line.quantity;
}

// Whether, after these lines, nothing of the sale is left to return.
bool returnsTheRest(const OriginalDoc& original, const QList<RefundLine>& lines)
{
    for (const OriginalLine& sold : original.lines) {
        Dec left = sold.quantity - sold.returnedQty;
        for (const RefundLine& line : lines) {
            if (line.line.lineNo == sold.lineNo)
                left -= line.quantity;
        }
        // A line with no net takes no share: leaving it behind changes nothing.
        if (left.isPositive() && !sold.net.isZero())
            return false;
    }
    return true;
}

} // namespace

Dec refundLineDiscount(const RefundLine& line)
{
    const OriginalLine& sold = line.line;
    if (sold.discount.isZero() || !sold.quantity.isPositive())
        return Dec::zero();
    const Dec before = Dec::min(Dec::max(sold.returnedQty, Dec::zero()), sold.quantity);
    const Dec after = Dec::min(before + line.quantity, sold.quantity);
    return (sold.discount * after / sold.quantity).round(2) - (sold.discount * before / sold.quantity).round(2);
}

Dec refundDiscountShare(const OriginalDoc& original, const QList<RefundLine>& lines)
{
    if (!original.documentDiscount.isPositive() || lines.isEmpty())
        return Dec::zero();
    Dec soldNet = Dec::zero();
    for (const OriginalLine& line : original.lines)
        soldNet += line.net;
    if (soldNet.isZero())
        return Dec::zero();
    Dec refundedNet = Dec::zero();
    for (const RefundLine& line : lines)
        refundedNet += partOf(line.line.net, line);
    const Dec remaining = original.documentDiscount - original.documentDiscountReturned;
    if (returnsTheRest(original, lines))
        return Dec::max(remaining, Dec::zero());
    const Dec share = (original.documentDiscount * refundedNet / soldNet).round(2);
    return share > remaining ? remaining : share;
}

DocResult refundTotals(const OriginalDoc& original, const QList<RefundLine>& lines)
{
    const Dec share = refundDiscountShare(original, lines);
    TaxSpec discountTax = TaxSpec::standard();
    bool found = false;
    for (const RefundLine& line : lines) {
        if (line.line.tax.category() == TaxCategory::S) {
            discountTax = line.line.tax;
            found = true;
            break;
        }
    }
    if (!found && !lines.isEmpty())
        discountTax = lines.first().line.tax;

    QList<LineInput> inputs;
    for (const RefundLine& line : lines) {
        LineInput input;
        input.quantity = qtyWire(line.quantity);
        input.unitPrice = priceWire(line.line.unitPrice);
        if (!line.line.discount.isZero())
            input.discount = refundLineDiscount(line).toFixed(2);
        input.spec = line.line.tax;
        inputs.append(input);
    }
    std::optional<AmountWithTax> allowance;
    if (share.isPositive())
        allowance = AmountWithTax{share.toFixed(2), discountTax};
    return calcDocument(allowance, inputs, original.pricesIncludeTax);
}

} // namespace pos
