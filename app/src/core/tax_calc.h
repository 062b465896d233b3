#pragma once

#include "core/tax_category.h"
#include "core/tax_spec.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// One line to be taxed. Texts are decimal wire texts.
struct LineInput {
    QString quantity;
    // As on the shelf: tax-inclusive or tax-exclusive, see pricesIncludeTax.
    QString unitPrice;
    // The line's whole discount in the same basis as the price; none = 0.
    std::optional<QString> discount = {};
    TaxSpec spec = TaxSpec::standard();
};

// The document-level discount (an allowance), net of VAT, and the tax group
// it is deducted from.
struct AmountWithTax {
    QString amount;
    TaxSpec spec = TaxSpec::standard();
};

// Texts with 2 places, unitNet with 6.
struct LineResult {
    QString net;
    QString vat;
    QString total;
    QString unitNet;
};

// One tax group of a document; texts with 2 places.
struct TaxSubtotal {
    TaxCategory category = TaxCategory::S;
    QString rate;
    QString taxable;
    QString tax;
    std::optional<QString> exemptionCode = {};
};

// Document totals; every amount has 2 places. taxTotal is the sum of the
// groups' VAT (each rounded once), not of the lines' rounded VAT.
struct DocResult {
    QList<LineResult> lines;
    QString lineExtension;
    QString allowanceTotal;
    QString chargeTotal;
    QString taxExclusive;
    QString taxTotal;
    QString taxInclusive;
    QString prepaid;
    QString rounding;
    QString payable;
    // In order of first appearance of each group.
    QList<TaxSubtotal> subtotals;
};

// Net, VAT and total of one line, rounded half away from zero. With
// tax-inclusive prices the unit price is first brought to its net (6 places).
// Throws FormatError when a text is not a decimal.
LineResult calcLine(const LineInput& line, bool pricesIncludeTax);

// The VAT figures of a sale or refund. With tax-inclusive prices and no
// allowance, a difference of up to 0.05 between the shelf total and the
// computed total is absorbed in `rounding`, so the customer pays the shelf
// prices. Throws FormatError when a text is not a decimal.
DocResult calcDocument(const std::optional<AmountWithTax>& allowance, const QList<LineInput>& lines, bool pricesIncludeTax);

} // namespace pos
