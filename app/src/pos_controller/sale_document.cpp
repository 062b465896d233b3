/*
 * Builds a sale's records in two stages: fromCart() takes the cart's state and computes the
 * totals, then salePayload() and saleDocument() write JSON from the snapshot alone. Between the
 * two the caller fills in the number, stamp, shift, tenders and other issuing fields, since the
 * builders write whatever they find. The stored document holds the payload under one key and
 * repeats part of it in a form meant for showing and printing.
 */
#include "pos_controller/sale_document.h"

#include "core/riyadh_time.h"
#include "sell/cart.h"

namespace pos {
namespace {

std::string fixed2(const Dec& amount)
{
    return utf8(amount.toFixed(2));
}

bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// Leaves out promotions whose amount is not positive; both callers drop the whole key when nothing
// remains.
Json promotionEntries(const SaleSnapshot& sale)
{
    Json entries = Json::array();
    for (const AppliedPromotion& promotion : sale.promotions) {
        if (promotion.amount.isPositive())
            entries.push_back(promotion.toPayload());
    }
    return entries;
}

Json tenderList(const QList<Tender>& tenders)
{
    Json list = Json::array();
    for (const Tender& tender : tenders)
        list.push_back(tender.toPayload());
    return list;
}

} // namespace

// All three texts must come from the same instant, because the Riyadh date can differ from the UTC
// one: 21:30 UTC on 31 December is 00:30 on 1 January there.
DocStamp DocStamp::of(const QDateTime& instant)
{
    return {riyadhIso(instant), riyadhDate(instant), riyadhTime(instant)};
}

SaleSnapshot SaleSnapshot::fromCart(const Cart& cart)
{
    SaleSnapshot sale;
    sale.customer = cart.customer();
    sale.invoiceSubtype = cart.invoiceSubtype();
    sale.pricesIncludeTax = cart.pricesIncludeTax();
    sale.salespersonUserId = cart.salespersonUserId();
    sale.salespersonName = cart.salespersonName();
    sale.sourceDocumentId = cart.sourceDocumentId();
    sale.quoteNumber = cart.quoteNumber();
    sale.promotions = cart.promotionsResult().applied;
    sale.discountApprovedBy = cart.discountApprovedBy();
    sale.discountApproval = cart.discountApproval();
    sale.lines = cart.lines();
    // Computed from the snapshot's own lines and tax mode, so both must be assigned before this
    // step.
    sale.totals = CartTotals::of(sale.lines, cart.cartDiscount(), cart.fixedDocDiscountNet(), sale.pricesIncludeTax);
    return sale;
}

Json salePayload(const SaleSnapshot& sale)
{
    Json payload = Json::object();
    payload["localNumber"] = utf8(sale.localNumber);
    payload["occurredAt"] = utf8(sale.stamp.occurredAt);
    payload["issueDate"] = utf8(sale.stamp.issueDate);
    payload["issueTime"] = utf8(sale.stamp.issueTime);
    payload["shiftLocalId"] = utf8(sale.shiftLocalId);
    if (sale.shiftId)
        payload["shiftId"] = utf8(*sale.shiftId);
    if (sale.customer)
        payload["customerId"] = utf8(sale.customer->id);
    payload["invoiceSubtype"] = utf8(sale.invoiceSubtype);
    payload["pricesIncludeTax"] = sale.pricesIncludeTax;
    if (sale.salespersonUserId)
        payload["salespersonUserId"] = utf8(*sale.salespersonUserId);
    if (sale.sourceDocumentId)
        payload["sourceDocumentId"] = utf8(*sale.sourceDocumentId);
    if (Json promotions = promotionEntries(sale); !promotions.empty())
        payload["promotions"] = std::move(promotions);

    // A note "gift" and an approver "A" become "gift · discount approved by A"; with only one of
    // them there is no separator, and with neither the key is absent.
    QStringList notes;
    if (present(sale.notes))
        notes.append(*sale.notes);
    if (present(sale.discountApprovedBy))
        notes.append(QStringLiteral("discount approved by ") + *sale.discountApprovedBy);
    if (!notes.isEmpty())
        payload["notes"] = utf8(notes.join(QStringLiteral(" · ")));

    if (sale.totals.documentDiscount.isPositive())
        payload["documentDiscount"] = fixed2(sale.totals.documentDiscount);
    Json lines = Json::array();
    for (const CartLine& line : sale.lines)
        lines.push_back(line.toPayload());
    payload["lines"] = std::move(lines);
    payload["payments"] = tenderList(sale.tenders);
    if (sale.tips.isPositive())
        payload["tips"] = fixed2(sale.tips);
    payload["expectedPayable"] = utf8(sale.totals.doc.payable);
    // A snapshot holds at most one approval, so the list has exactly one entry when it is written.
    if (sale.discountApproval)
        payload["approvals"] = Json::array({*sale.discountApproval});
    if (sale.einvoice)
        payload["einvoice"] = sale.einvoice->toPayload();
    return payload;
}

Json saleDocument(const SaleSnapshot& sale)
{
    return saleDocument(sale, salePayload(sale));
}

Json saleDocument(const SaleSnapshot& sale, Json payload)
{
    const bool standard = sale.invoiceSubtype == QLatin1String("standard");
    const DocResult& doc = sale.totals.doc;

    Json json = Json::object();
    json["payload"] = std::move(payload);
    json["orderNo"] = sale.orderNo;
    json["cashier"] = utf8(sale.cashier);
    // A missing customer is written as null instead of leaving the key out.
    json["customer"] = sale.customer ? Json(utf8(sale.customer->nameAr)) : Json();
    // Only a standard invoice names its buyer here. The buyer object is written even without a
    // customer, with null for each detail that is not known.
    if (standard) {
        json["invoiceSubtype"] = "standard";
        Json buyer = Json::object();
        buyer["name"] = sale.customer ? Json(utf8(sale.customer->nameAr)) : Json();
        buyer["vatNumber"] = sale.customer && sale.customer->vatNumber ? Json(utf8(*sale.customer->vatNumber)) : Json();
        const std::optional<QString> cr = sale.customer ? sale.customer->crNumber() : std::nullopt;
        buyer["crNumber"] = cr ? Json(utf8(*cr)) : Json();
        json["buyer"] = std::move(buyer);
    }
    if (sale.salespersonName)
        json["salesperson"] = utf8(*sale.salespersonName);
    if (sale.quoteNumber)
        json["quote"] = utf8(*sale.quoteNumber);
    if (Json promotions = promotionEntries(sale); !promotions.empty())
        json["promotions"] = std::move(promotions);

    Json lines = Json::array();
    for (qsizetype i = 0; i < sale.lines.size(); ++i) {
        const CartLine& line = sale.lines[i];
        Json entry = line.toJson();
        entry["lineNo"] = i + 1;
        // The VAT result is matched to the cart lines by position, so both lists must keep the
        // same order. Its total is preferred, and the line's own total stands in when the result
        // has fewer lines. "shown" takes the line's own total in either case, so the two can
        // differ.
        entry["total"] = i < doc.lines.size() ? utf8(doc.lines[i].total) : fixed2(line.lineTotal());
        entry["shown"] = fixed2(line.lineTotal());
        lines.push_back(std::move(entry));
    }
    json["lines"] = std::move(lines);
    json["subtotal"] = fixed2(sale.totals.subtotal);
    const Dec shown = sale.totals.discountsShown();
    json["discountShown"] = shown.isZero() ? Json() : Json(fixed2(shown));
    // Written even when zero, unlike the payload's key of the same name.
    json["documentDiscount"] = fixed2(sale.totals.documentDiscount);
    json["payable"] = utf8(doc.payable);
    json["vat"] = utf8(doc.taxTotal);
    json["tenders"] = tenderList(sale.tenders);
    // Settled tenders are cut down to method and amount, with the change already taken off. Paying
    // 80.00 with 100.00 in cash leaves 100.00 under "tenders", 80.00 here and 20.00 as "change".
    Json settled = Json::array();
    for (const Tender& tender : sale.settled)
        settled.push_back(Json{{"method", utf8(tender.method)}, {"amount", fixed2(tender.amount)}});
    json["settled"] = std::move(settled);
    json["change"] = fixed2(sale.change);
    if (sale.tips.isPositive())
        json["tips"] = fixed2(sale.tips);
    json["qr"] = sale.einvoice && !sale.einvoice->qr.isEmpty() ? Json(utf8(sale.einvoice->qr)) : Json();
    json["signed"] = sale.einvoice.has_value();
    json["pricesIncludeTax"] = sale.pricesIncludeTax;
    json["offline"] = sale.offline;
    // Runs last, so a key in extra replaces one of the same name written above, "payload"
    // included. Anything but a JSON object is ignored.
    if (sale.extra.is_object()) {
        for (auto it = sale.extra.begin(); it != sale.extra.end(); ++it)
            json[it.key()] = it.value();
    }
    return json;
}

} // namespace pos
