/*
 * Turns a back-office look-up reply into the sale a refund works from, and computes what a refund
 * of chosen lines gives back. Both readers share one tolerant reading of amounts and one strict
 * reading of line numbers. refundTotals gets the document discount from refundDiscountShare and
 * each line's discount from refundLineDiscount, then passes them to calcDocument. Nothing is kept
 * between calls: what earlier refunds took must already be in the original and in its copies
 * inside the chosen lines.
 */
#include "pos_controller/original_doc.h"

#include "core/dec_json.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "sell/cart_line.h"

namespace pos {
namespace {

const QString kLookupWhat = QStringLiteral("refund look-up line");

// A decimal of the reply; unreadable values count as 0 rather than
// stopping the refund screen.
Dec decOf(const Json& value)
{
    if (value.is_null())
        return Dec::zero();
    // Only a T1Error becomes 0; an exception of another type still reaches the caller.
    try {
        return value.is_string() ? Dec::of(qstr(value.get<std::string>())) : decFromJson(value);
    } catch (const T1Error&) {
        return Dec::zero();
    }
}

int lineNoOf(const Json& line)
{
    const std::optional<qint64> lineNo = wholeNumberAt(line, "lineNo", 1, kMaxLineNo, kLookupWhat);
    if (!lineNo)
        throw FormatError(QStringLiteral("%1 has no \"lineNo\"").arg(kLookupWhat), qstr(line.dump()));
    return int(*lineNo);
}

// The refunded part of a sold amount, exact.
Dec partOf(const Dec& amount, const RefundLine& line)
{
    // A line sold with quantity 0 has no share to take, and the division below would fail on it.
    if (line.line.quantity.isZero())
        return Dec::zero();
    return amount * line.quantity / line.line.quantity;
}

// Whether, after these lines, nothing of the sale is left to return.
bool returnsTheRest(const OriginalDoc& original, const QList<RefundLine>& lines)
{
    for (const OriginalLine& sold : original.lines) {
        Dec left = sold.quantity - sold.returnedQty;
        // A sold line may be chosen in several entries, so all of them are subtracted.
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
    // Kept between 0 and the sold quantity, so a bad returned figure cannot push the discount
    // already taken outside the line's own.
    const Dec before = Dec::min(Dec::max(sold.returnedQty, Dec::zero()), sold.quantity);
    const Dec after = Dec::min(before + line.quantity, sold.quantity);
    // Example: a discount of 10.00 on 3 pieces refunded one by one gives 3.33, then 6.67 - 3.33 =
    // 3.34, then 10.00 - 6.67 = 3.33, together 10.00. Rounding each piece alone would give 9.99.
    return (sold.discount * after / sold.quantity).round(2) - (sold.discount * before / sold.quantity).round(2);
}

Dec refundDiscountShare(const OriginalDoc& original, const QList<RefundLine>& lines)
{
    if (!original.documentDiscount.isPositive() || lines.isEmpty())
        return Dec::zero();
    Dec soldNet = Dec::zero();
    for (const OriginalLine& line : original.lines)
        soldNet += line.net;
    // Without any net there is nothing to share by, and soldNet is the divisor below.
    if (soldNet.isZero())
        return Dec::zero();
    Dec refundedNet = Dec::zero();
    for (const RefundLine& line : lines)
        refundedNet += partOf(line.line.net, line);
    const Dec remaining = original.documentDiscount - original.documentDiscountReturned;
    // Must come before the rounded share. With a discount of 1.00 over three lines of equal net,
    // the first two refunds take 0.33 each; the last takes the remaining 0.34, where its own share
    // would be 0.33.
    if (returnsTheRest(original, lines))
        return Dec::max(remaining, Dec::zero());
    const Dec share = (original.documentDiscount * refundedNet / soldNet).round(2);
    return share > remaining ? remaining : share;
}

DocResult refundTotals(const OriginalDoc& original, const QList<RefundLine>& lines)
{
    const Dec share = refundDiscountShare(original, lines);
    // The whole share goes under a single tax: that of the first chosen line in category S, else
    // that of the first line. The standard value stays only when no lines are given.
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
    // A share of zero or below adds no allowance.
    if (share.isPositive())
        allowance = AmountWithTax{share.toFixed(2), discountTax};
    return calcDocument(allowance, inputs, original.pricesIncludeTax);
}

LookupReturns returnsFromLookup(const Json& reply)
{
    LookupReturns returns;
    returns.discount = decOf(rows::field(reply, "documentDiscountReturned"));
    const Json& lines = rows::field(reply, "lines");
    if (lines.is_array()) {
        // If a line number repeats, the later entry replaces the earlier one.
        for (const Json& line : lines)
            returns.lines[lineNoOf(line)] = decOf(rows::field(line, "returnedQty"));
    }
    return returns;
}

OriginalDoc originalFromLookup(const Json& reply)
{
    OriginalDoc original;
    const Json& local = rows::field(reply, "localNumber");
    // The local number wins; "number" is read only when it is null.
    original.number = rows::text(local.is_null() ? rows::field(reply, "number") : local);
    if (const Json& id = rows::field(reply, "id"); !id.is_null())
        original.originalDocumentId = rows::text(id);
    original.issueDate = rows::textAt(reply, "issueDate");
    original.pricesIncludeTax = !rows::isFalse(rows::field(reply, "pricesIncludeTax"));
    original.documentDiscount = decOf(rows::field(reply, "documentDiscount"));
    original.documentDiscountReturned = decOf(rows::field(reply, "documentDiscountReturned"));
    if (const Json& payments = rows::field(reply, "payments"); payments.is_array()) {
        for (const Json& payment : payments)
            original.tenders.append({rows::textAt(payment, "amount"), rows::textAt(payment, "method")});
    }
    if (const Json& lines = rows::field(reply, "lines"); lines.is_array()) {
        for (const Json& entry : lines) {
            OriginalLine line;
            // Throws on a bad number, so one such line refuses the whole reply instead of being
            // skipped.
            line.lineNo = lineNoOf(entry);
            if (const Json& id = rows::field(entry, "id"); !id.is_null())
                line.lineId = rows::text(id);
            line.name = rows::textAt(entry, "description");
            line.quantity = decOf(rows::field(entry, "quantity"));
            line.returnedQty = decOf(rows::field(entry, "returnedQty"));
            line.unitPrice = decOf(rows::field(entry, "unitPrice"));
            line.discount = decOf(rows::field(entry, "discount"));
            line.net = decOf(rows::field(entry, "net"));
            line.tax = TaxSpec::forProduct(rows::optionalTextAt(entry, "taxCategory"), rows::optionalTextAt(entry, "taxRate"),
                                           rows::optionalTextAt(entry, "exemptionCode"));
            original.lines.append(line);
        }
    }
    return original;
}

} // namespace pos
