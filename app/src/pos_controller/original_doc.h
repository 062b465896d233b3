#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "core/tax_calc.h"
#include "core/tax_spec.h"

#include <QList>
#include <QString>

#include <map>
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
    // What this till's own refunds had taken back of it when it was found
    // (quantities by line number, and the document discount): a refund
    // issued later from the same look-up counts whatever came since.
    std::map<int, Dec> returnedHere = {};
    Dec discountReturnedHere = Dec::zero();
};

// The back office's answer to a refund look-up ("lines" with "lineNo",
// "id", "description", "quantity", "returnedQty", "unitPrice", "discount",
// "net" and the tax fields; "payments"; the document's number, id, date and
// discounts). Unreadable amounts count as 0. A line number that is not a
// whole number from 1 to kMaxLineNo (a line without one included) is a
// FormatError: a refund must never take back another line than the one
// chosen.
inline constexpr int kMaxLineNo = 1'000'000;
OriginalDoc originalFromLookup(const Json& reply);

// What the back office has seen returned of a sold document: quantities by
// line number, and the document discount. Line numbers as for
// originalFromLookup.
struct LookupReturns {
    std::map<int, Dec> lines;
    Dec discount = Dec::zero();
};
LookupReturns returnsFromLookup(const Json& reply);

// A line chosen for refund.
struct RefundLine {
    OriginalLine line;
    Dec quantity = Dec::zero();
    bool damaged = false;
};

// The part of the original's document discount that the lines take back:
// its share by the lines' net, rounded to 2 places, never more than what
// earlier refunds left of it; a refund that returns everything still left
// of the sale takes exactly what is left, so the refunds of a sale give
// back its whole discount, never a cent more or less.
Dec refundDiscountShare(const OriginalDoc& original, const QList<RefundLine>& lines);

// The part of the sold line's discount that the refunded quantity takes
// back, 2 places. Rounded on the running total of the line's refunds (what
// all refunds up to this one take, less what the earlier ones took), so the
// refunds of a line add up to its discount exactly.
Dec refundLineDiscount(const RefundLine& line);

// The VAT calculation of a refund of these lines (each with its share of the
// line discount, the refund with its share of the document discount).
DocResult refundTotals(const OriginalDoc& original, const QList<RefundLine>& lines);

} // namespace pos
