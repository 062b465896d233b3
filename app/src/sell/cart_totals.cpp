/*
 * Turns the cart's lines and discounts into the figures of a sale. The document discount is first
 * brought to a net amount, which goes with the lines into calcDocument as an allowance; a second
 * pass over the lines sums the display figures. Nothing is kept between calls.
 */
#include "sell/cart_totals.h"



namespace pos {

TaxSpec discountTaxOf(const QList<CartLine>& lines)
{
    for (const auto& l : lines) {
        if (l.tax.category() == TaxCategory::S)
            return l.tax;
    }
    if (lines.isEmpty())
        return TaxSpec::standard();
    return lines.first().tax;
}

Dec documentDiscountNetOf(const QList<CartLine>& lines, const std::optional<Dec>& cartDiscount,
                          const std::optional<Dec>& fixedDocDiscountNet, bool pricesIncludeTax)
{
    if (lines.isEmpty())
        return Dec::zero();
    // A fixed net discount wins over the cart discount and is returned as it is, with no VAT
    // removed and no rounding.
    if (fixedDocDiscountNet)
        return *fixedDocDiscountNet;
    if (!cartDiscount || cartDiscount->isZero())
        return Dec::zero();
    Dec d = *cartDiscount;
    if (pricesIncludeTax) {
        const Dec percent = Dec::parse(discountTaxOf(lines).percent());
        // At 15 percent, an entered 11.50 becomes 11.50 / 1.15 = 10.00 net.
        d = d / (Dec::one() + percent / Dec::fromInt(100));
    }
    return round2(d);
}

Dec CartTotals::discountsShown() const
{
    // Adds the discount as entered, not the net documentDiscount, so both terms share the price
    // basis.
    return lineDiscounts + cartDiscount;
}

CartTotals CartTotals::of(const QList<CartLine>& lines, const std::optional<Dec>& cartDiscount,
                          const std::optional<Dec>& fixedDocDiscountNet, bool pricesIncludeTax)
{
    const Dec net = documentDiscountNetOf(lines, cartDiscount, fixedDocDiscountNet, pricesIncludeTax);

    QList<LineInput> inputs;
    inputs.reserve(lines.size());
    for (const auto& l : lines)
        inputs.push_back(l.input());

    std::optional<AmountWithTax> allowance;
    // A zero net passes no allowance at all.
    if (net.isPositive())
        allowance = AmountWithTax{net.toFixed(2), discountTaxOf(lines)};

    CartTotals t;
    t.doc = calcDocument(allowance, inputs, pricesIncludeTax);
    Dec subtotal = Dec::zero();
    Dec lineDiscounts = Dec::zero();
    for (const auto& l : lines) {
        t.itemCount += l.weighed ? 1.0 : l.quantity.toString().toDouble();
        subtotal = subtotal + round2(l.gross());
        lineDiscounts = lineDiscounts + l.totalDiscount();
    }
    t.subtotal = subtotal;
    t.lineDiscounts = lineDiscounts;
    t.documentDiscount = net;
    t.cartDiscount = cartDiscount.value_or(Dec::zero());
    return t;
}

} // namespace pos
