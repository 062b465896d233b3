#pragma once

#include "core/dec.h"
#include "core/tax_calc.h"
#include "core/tax_spec.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

// One line of a sold document as a refund sees it.
struct OriginalLine {
    int lineNo = 0;                        // from 1
    Dec net = Dec::zero();                 // excluding VAT
    std::optional<QString> lineId = {};    // the back office's line id, when known
    QString name = {};
    Dec quantity = Dec::zero();            // sold
    Dec returnedQty = Dec::zero();         // already refunded
    Dec unitPrice = Dec::zero();           // as sold (VAT-inclusive when the prices were)
    Dec discount = Dec::zero();            // manual discount plus promotion share
    TaxSpec tax = TaxSpec::standard();
};

// A settled tender of the sold document.
struct OriginalTender {
    QString amount;
    QString method;
};

// A sold document found for a refund, here or at the back office.
struct OriginalDoc {
    QString number;
    Dec documentDiscount = Dec::zero();          // net of VAT
    Dec documentDiscountReturned = Dec::zero();
    std::optional<QString> originalDocumentId = {};
    QString issueDate = {};
    bool pricesIncludeTax = true;
    QList<OriginalLine> lines = {};
    QList<OriginalTender> tenders = {};
};

// A line chosen for refund.
struct RefundLine {
    OriginalLine line;
    Dec quantity = Dec::zero();
    bool damaged = false;
};

// The part of the original's document discount that the lines take back:
// its share by the lines' net, rounded to 2 places, never more than what
// earlier refunds left of it.
Dec refundDiscountShare(const OriginalDoc& original, const QList<RefundLine>& lines);

// The VAT calculation of a refund of these lines (each with its share of the
// line discount, the refund with its share of the document discount).
DocResult refundTotals(const OriginalDoc& original, const QList<RefundLine>& lines);

} // namespace pos
