/*
 * Checks the two JSON forms of a finished sale: salePayload() builds the payload, and
 * saleDocument() wraps that payload in a record with the values to show. Each test starts from
 * plainSale(), changes what it needs and passes the same snapshot to both functions, payload
 * first. The order of keys is compared as well as the values, so adding or moving a key breaks
 * these tests.
 */
#include "pos_controller/sale_document.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace pos;

namespace {

// Quantity and price come as text, so they are parsed as decimals and never pass through binary
// floating point.
CartLine line(const char* key, const char* productId, const char* nameAr, const char* qty, const char* price)
{
    CartLine l;
    l.key = key;
    l.productId = QString::fromUtf8(productId);
    l.nameAr = QString::fromUtf8(nameAr);
    l.quantity = Dec::parse(qty);
    l.unitPrice = Dec::parse(price);
    return l;
}

// A cash sale of one line: no customer, promotions, notes, discount, tips or
// approval.
SaleSnapshot plainSale()
{
    SaleSnapshot sale;
    sale.localNumber = "POS1-000042";
    sale.stamp = {"2026-03-01T14:05:09+03:00", "2026-03-01", "14:05:09"};
    sale.shiftLocalId = "shift-1";
    // Two at 5.75 make 11.50 with VAT included, of which 11.50 × 15 / 115 = 1.50 is VAT.
    sale.lines = {line("k1", "p1", "ماء", "2", "5.75")};
    // The totals are computed once, from the lines as they are now. A test that changes a line or
    // a discount must compute them again.
    sale.totals = CartTotals::of(sale.lines, std::nullopt, std::nullopt, true);
    // The customer hands over 20, of which 11.50 settles the sale and 8.50 is change. The
    // payload's payments list the 20; the document keeps both figures.
    sale.tenders = {Tender{"cash", Dec::parse("20")}};
    sale.settled = {Tender{"cash", Dec::parse("11.5")}};
    sale.change = Dec::parse("8.5");
    sale.orderNo = 7;
    sale.cashier = "سارة";
    return sale;
}

// Comparing this list with a written order works because Json iterates in insertion order, not
// sorted by key.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(qstr(it.key()));
    return keys;
}

TEST(SaleDocumentTest, PlainCashSaleGolden)
{
    const SaleSnapshot sale = plainSale();
    const Json payload = salePayload(sale);
    // Comparing the whole text also fixes the form of numbers: the quantity stays "2", while
    // amounts get two decimals, so 20 becomes "20.00".
    EXPECT_EQ(payload.dump(),
              R"({"localNumber":"POS1-000042","occurredAt":"2026-03-01T14:05:09+03:00","issueDate":"2026-03-01",)"
              R"("issueTime":"14:05:09","shiftLocalId":"shift-1","invoiceSubtype":"simplified","pricesIncludeTax":true,)"
              R"("lines":[{"productId":"p1","quantity":"2","unitPrice":"5.75"}],)"
              R"("payments":[{"method":"cash","amount":"20.00"}],"expectedPayable":"11.50"})");

    const Json doc = saleDocument(sale, payload);
    // customer, discountShown and qr are there even when null, whereas buyer, promotions or tips
    // are left out of a plain sale.
    EXPECT_EQ(keysOf(doc), (QStringList{"payload", "orderNo", "cashier", "customer", "lines", "subtotal",
                                        "discountShown", "documentDiscount", "payable", "vat", "tenders", "settled",
                                        "change", "qr", "signed", "pricesIncludeTax", "offline"}));
    // The payload and the lines have their own checks, so they are removed from a copy; doc stays
    // whole for the lines below.
    Json rest = doc;
    rest.erase("payload");
    rest.erase("lines");
    EXPECT_EQ(rest.dump(),
              R"({"orderNo":7,"cashier":"سارة","customer":null,"subtotal":"11.50","discountShown":null,)"
              R"("documentDiscount":"0.00","payable":"11.50","vat":"1.50",)"
              R"("tenders":[{"method":"cash","amount":"20.00"}],"settled":[{"method":"cash","amount":"11.50"}],)"
              R"("change":"8.50","qr":null,"signed":false,"pricesIncludeTax":true,"offline":false})");
    const Json stored = doc["lines"][0];
    EXPECT_EQ(stored["lineNo"], 1);
    EXPECT_EQ(stored["total"], "11.50");
    EXPECT_EQ(stored["shown"], "11.50");
    // A stored line is the cart line's own JSON with lineNo, total and shown added, so the loop
    // runs over the cart line's keys.
    const Json plain = sale.lines[0].toJson();
    for (auto it = plain.begin(); it != plain.end(); ++it)
        EXPECT_EQ(stored[it.key()], it.value()) << it.key();
}

TEST(SaleDocumentTest, OptionalKeysAppearInTheirPlaceWhenPresent)
{
    SaleSnapshot sale = plainSale();
    sale.shiftId = "SRV-SHIFT-9";
    Customer buyer;
    buyer.id = "c1";
    buyer.nameAr = "شركة النخيل";
    buyer.vatNumber = "300000000000003";
    buyer.otherIdScheme = "CRN";
    // The blanks are trimmed, and under the CRN scheme the number appears as the buyer's crNumber.
    buyer.otherId = " 1010101010 ";
    sale.customer = buyer;
    sale.invoiceSubtype = "standard";
    sale.salespersonUserId = "u9";
    sale.salespersonName = "خالد";
    sale.sourceDocumentId = "Q-1";
    sale.quoteNumber = "QT-0001";
    // pr0 takes nothing off, so the payload leaves it out. The totals are not recomputed: this
    // test is about keys, not sums.
    sale.promotions = {AppliedPromotion{"pr1", "2 for 1", "bogo", Dec::parse("5.75"), {}, false},
                       AppliedPromotion{"pr0", "nothing", "percent", Dec::zero(), {}, false}};
    sale.notes = QString::fromUtf8("طلب 12");
    // The approver is appended to the note in the payload, while the approval itself becomes the
    // first entry of approvals.
    sale.discountApprovedBy = "sup-1";
    sale.discountApproval = Json{{"userId", "sup-1"}, {"permission", "pos.discount.approve"}};
    sale.tips = Dec::parse("3");
    // With a signed invoice present the document turns signed and its qr holds QRTEXT instead of
    // null.
    sale.einvoice = SignedEInvoice{"PHhtbC8+", "hash", "uuid-1", 5, "pih", "QRTEXT", "2026-03-01T14:05:09"};
    sale.offline = true;
    // extra is applied last: its offline replaces the true set above but keeps that key's place,
    // and callTrackUrl, being new, goes to the end.
    sale.extra = Json{{"callTrackUrl", "https://t.example/1"}, {"offline", false}};

    const Json payload = salePayload(sale);
    EXPECT_EQ(keysOf(payload),
              (QStringList{"localNumber", "occurredAt", "issueDate", "issueTime", "shiftLocalId", "shiftId",
                           "customerId", "invoiceSubtype", "pricesIncludeTax", "salespersonUserId",
                           "sourceDocumentId", "promotions", "notes", "lines", "payments", "tips", "expectedPayable",
                           "approvals", "einvoice"}));
    EXPECT_EQ(payload["notes"], "طلب 12 · discount approved by sup-1");
    EXPECT_EQ(payload["promotions"].dump(), R"([{"promotionId":"pr1","name":"2 for 1","type":"bogo","amount":"5.75"}])");
    EXPECT_EQ(payload["approvals"][0]["userId"], "sup-1");
    EXPECT_EQ(payload["einvoice"]["icv"], 5);
    EXPECT_EQ(payload["tips"], "3.00");

    const Json doc = saleDocument(sale, payload);
    EXPECT_EQ(keysOf(doc), (QStringList{"payload", "orderNo", "cashier", "customer", "invoiceSubtype", "buyer",
                                        "salesperson", "quote", "promotions", "lines", "subtotal", "discountShown",
                                        "documentDiscount", "payable", "vat", "tenders", "settled", "change", "tips",
                                        "qr", "signed", "pricesIncludeTax", "offline", "callTrackUrl"}));
    EXPECT_EQ(doc["buyer"].dump(), R"({"name":"شركة النخيل","vatNumber":"300000000000003","crNumber":"1010101010"})");
    EXPECT_EQ(doc["qr"], "QRTEXT");
    EXPECT_EQ(doc["signed"], true);
    EXPECT_EQ(doc["offline"], false) << "a key of extra replaces the document's own value";
}

TEST(SaleDocumentTest, DiscountsShowInTheDocumentAndOnlyTheNetDiscountInThePayload)
{
    SaleSnapshot sale = plainSale();
    sale.lines[0].discount = Dec::parse("1.5");
    // Computed again because the line discount has changed the lines since plainSale().
    sale.totals = CartTotals::of(sale.lines, Dec::parse("2.30"), std::nullopt, true);
    const Json payload = salePayload(sale);
    const Json doc = saleDocument(sale, payload);
    // 2.30 / 1.15 = 2.00.
    EXPECT_EQ(payload["documentDiscount"], "2.00") << "2.30 with 15 % VAT taken out";
    EXPECT_EQ(doc["documentDiscount"], "2.00");
    // The shown discount adds both kinds with VAT included: 1.50 on the line and 2.30 on the
    // document.
    EXPECT_EQ(doc["discountShown"], "3.80");
    // 11.50 less the line's own 1.50; the document discount is not spread over the lines.
    EXPECT_EQ(doc["lines"][0]["shown"], "10.00");
}

} // namespace
