/*
 * Turns a refund snapshot into two JSON forms: the payload, and the stored document that wraps it.
 * Both take their lines through returned(), so they agree on which lines are part of the refund.
 * The short refundDocument() builds the payload itself; the other embeds the payload it is given
 * unchanged and reads the remaining keys from the snapshot.
 */
#include "pos_controller/refund_document.h"

#include "sell/cart_line.h"

namespace pos {
namespace {

std::string fixed2(const Dec& amount)
{
    return utf8(amount.toFixed(2));
}

Json tenderList(const QList<Tender>& tenders)
{
    Json list = Json::array();
    for (const Tender& tender : tenders)
        list.push_back(tender.toPayload());
    return list;
}

// Keeps the snapshot's order and drops negative quantities as well as zero ones.
QList<RefundLineSnapshot> returned(const RefundSnapshot& refund)
{
    QList<RefundLineSnapshot> lines;
    for (const RefundLineSnapshot& line : refund.lines) {
        if (line.quantity.isPositive())
            lines.append(line);
    }
    return lines;
}

} // namespace

Json RefundApproval::toPayload() const
{
    Json json{{"userId", utf8(userId)}};
    if (approvalId)
        json["approvalId"] = utf8(*approvalId);
    json["approvedAt"] = utf8(approvedAt);
    if (offline)
        json["offline"] = true;
    return json;
}

Json refundPayload(const RefundSnapshot& refund)
{
    Json payload = Json::object();
    payload["localNumber"] = utf8(refund.localNumber);
    payload["occurredAt"] = utf8(refund.stamp.occurredAt);
    payload["issueDate"] = utf8(refund.stamp.issueDate);
    payload["issueTime"] = utf8(refund.stamp.issueTime);
    payload["shiftLocalId"] = utf8(refund.shiftLocalId);
    if (refund.shiftId)
        payload["shiftId"] = utf8(*refund.shiftId);
    if (refund.originalDocumentId)
        payload["originalDocumentId"] = utf8(*refund.originalDocumentId);
    payload["originalLocalNumber"] = utf8(refund.originalLocalNumber);
    payload["reason"] = utf8(refund.reason.trimmed());
    Json lines = Json::array();
    for (const RefundLineSnapshot& line : returned(refund)) {
        Json entry = Json::object();
        if (line.sourceLineId)
            entry["sourceLineId"] = utf8(*line.sourceLineId);
        else
            entry["lineNo"] = line.lineNo;
        entry["quantity"] = utf8(qtyWire(line.quantity));
        if (line.damaged)
            entry["damaged"] = true;
        lines.push_back(std::move(entry));
    }
    payload["lines"] = std::move(lines);
    payload["refund"] = tenderList(refund.tenders);
    if (refund.supervisor)
        payload["supervisor"] = refund.supervisor->toPayload();
    // Sent as the text the VAT result holds, without reformatting, so it equals the stored
    // document's "payable" for the same snapshot.
    payload["expectedPayable"] = utf8(refund.doc.payable);
    if (refund.einvoice)
        payload["einvoice"] = refund.einvoice->toPayload();
    return payload;
}

Json refundDocument(const RefundSnapshot& refund)
{
    return refundDocument(refund, refundPayload(refund));
}

Json refundDocument(const RefundSnapshot& refund, const Json& payload)
{
    // This copy is moved into the document below, which leaves the caller's payload as it was.
    Json kept = payload;

    const QList<RefundLineSnapshot> lines = returned(refund);
    Json json = Json::object();
    json["payload"] = std::move(kept);
    json["cashier"] = utf8(refund.cashier);
    json["original"] = utf8(refund.originalLocalNumber);
    json["reason"] = utf8(refund.reason.trimmed());
    Json refundLines = Json::array();
    Dec subtotal = Dec::zero();
    for (const RefundLineSnapshot& line : lines) {
        refundLines.push_back(Json{{"lineNo", line.lineNo},
                                   {"nameAr", utf8(line.nameAr)},
                                   {"quantity", utf8(qtyWire(line.quantity))},
                                   {"total", fixed2(line.total)},
                                   {"damaged", line.damaged}});
        // Each total is rounded before it is added, in step with the two-place "total" written for
        // the line: two lines of 1.004 show 1.00 each and add up to 2.00, where rounding the sum
        // would give 2.01.
        subtotal += line.total.round(2);
    }
    json["refundLines"] = std::move(refundLines);
    json["subtotal"] = fixed2(subtotal);
    json["documentDiscount"] = utf8(refund.doc.allowanceTotal);
    // The discount shown is the gap between subtotal and payable, not the allowance itself, so the
    // printed figures add up: 115.00 less a payable of 103.50 shows 11.50. Without a positive
    // allowance the key is left out.
    const std::optional<Dec> discount = Dec::tryParse(refund.doc.allowanceTotal);
    if (discount && discount->isPositive()) {
        const Dec payable = Dec::tryParse(refund.doc.payable).value_or(Dec::zero());
        json["discountShown"] = fixed2(subtotal - payable);
    }
    json["payable"] = utf8(refund.doc.payable);
    json["vat"] = utf8(refund.doc.taxTotal);
    json["tenders"] = tenderList(refund.tenders);
    // A refund is written with no change, so the settled tenders are the same list as the entered
    // ones.
    json["settled"] = tenderList(refund.tenders);
    json["change"] = "0.00";
    // The code is null when there is no e-invoice or its code is empty, while "signed" asks only
    // whether an e-invoice exists; a signed refund can therefore have a null "qr".
    json["qr"] = refund.einvoice && !refund.einvoice->qr.isEmpty() ? Json(utf8(refund.einvoice->qr)) : Json();
    json["signed"] = refund.einvoice.has_value();
    json["offline"] = refund.offline;
    return json;
}

} // namespace pos
