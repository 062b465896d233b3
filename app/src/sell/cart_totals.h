#pragma once

#include "core/dec.h"
#include "core/tax_calc.h"
#include "core/tax_spec.h"
#include "sell/cart_line.h"

#include <QList>

#include <optional>

namespace pos {

// The tax group that carries a document discount: the first standard-rated
// line's, else the first line's, else standard 15 % for an empty cart.
TaxSpec discountTaxOf(const QList<CartLine>& lines);

// The document discount net of VAT: a quote's fixed net discount when set,
// else the entered cart discount with the VAT of its tax group taken out
// (when prices include tax), 2 places; zero without lines.
Dec documentDiscountNetOf(const QList<CartLine>& lines, const std::optional<Dec>& cartDiscount,
                          const std::optional<Dec>& fixedDocDiscountNet, bool pricesIncludeTax);

// The cart's figures, computed afresh from its lines and discounts.
struct CartTotals {
    // The VAT calculation of the whole cart.
    DocResult doc;
    // Pieces: a weighed line counts 1, any other its quantity.
    double itemCount = 0;
    // Sum of round2(quantity × unit price), before discounts, in the price basis.
    Dec subtotal = Dec::zero();
    // Sum of the lines' manual discounts and promotion shares.
    Dec lineDiscounts = Dec::zero();
    // The document discount net of VAT, as charged to the VAT calculation.
    Dec documentDiscount = Dec::zero();
    // The cart discount as entered, in the price basis.
    Dec cartDiscount = Dec::zero();

    // The discount total that screens and receipts show (price basis).
    Dec discountsShown() const;

    static CartTotals of(const QList<CartLine>& lines, const std::optional<Dec>& cartDiscount,
                         const std::optional<Dec>& fixedDocDiscountNet, bool pricesIncludeTax);
};

} // namespace pos
