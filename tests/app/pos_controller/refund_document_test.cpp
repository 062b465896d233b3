/*
 * Pins the JSON made from a refund: the payload, the document that carries that payload under its
 * own key, and the step that replaces line numbers with the sold document's line ids. The first
 * three tests start from one snapshot, which the discount test alters; the last writes its JSON by
 * hand. Most checks compare whole dumps as text, so key order, decimal places and left-out fields
 * count as much as values.
 */
#include "pos_controller/refund_document.h"
#include "sync/refund_lines.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

RefundSnapshot refund()
{
    RefundSnapshot r;
    r.localNumber = "POS1-R00003";
    r.stamp = {"2026-03-02T09:00:00+03:00", "2026-03-02", "09:00:00"};
    r.shiftLocalId = "shift-2";
    r.originalLocalNumber = "POS1-000042";
    r.reason = "  تالف  ";
    // The line totals 5.75 and 1.50 add up to the 7.25 payable. The third line has quantity zero
    // and must appear in neither golden text.
    r.lines = {RefundLineSnapshot{1, std::nullopt, "ماء", Dec::parse("1"), Dec::parse("5.75"), true},
               RefundLineSnapshot{2, QString("L-77"), "خبز", Dec::parse("0.5"), Dec::parse("1.5"), false},
               RefundLineSnapshot{3, std::nullopt, "حليب", Dec::zero(), Dec::zero(), false}};
    r.tenders = {Tender{"cash", Dec::parse("7.25")}};
    // 06:00 UTC is the same instant as the 09:00+03:00 stamp; each keeps its own notation in the
    // payload.
    r.supervisor = RefundApproval{"sup-1", QString("apr-9"), "2026-03-02T06:00:00.000Z"};
    r.doc.payable = "7.25";
    r.doc.taxTotal = "0.95";
    r.doc.allowanceTotal = "0.00";
    r.cashier = "سارة";
    return r;
}

TEST(RefundDocumentTest, PayloadGolden)
{
    // A line without a source id is named by its lineNo, one with an id by sourceLineId alone. The
    // damaged flag is written only when true, and the reason loses its outer spaces.
    EXPECT_EQ(refundPayload(refund()).dump(),
              R"({"localNumber":"POS1-R00003","occurredAt":"2026-03-02T09:00:00+03:00","issueDate":"2026-03-02",)"
              R"("issueTime":"09:00:00","shiftLocalId":"shift-2","originalLocalNumber":"POS1-000042","reason":"تالف",)"
              R"("lines":[{"lineNo":1,"quantity":"1","damaged":true},{"sourceLineId":"L-77","quantity":"0.5"}],)"
              R"("refund":[{"method":"cash","amount":"7.25"}],"supervisor":{"userId":"sup-1","approvalId":"apr-9","approvedAt":"2026-03-02T06:00:00.000Z"},)"
              R"("expectedPayable":"7.25"})");
}

TEST(RefundDocumentTest, DocumentGoldenKeepsTheApprovalAndNoPin)
{
    const Json doc = refundDocument(refund());
    // The full object is compared, so an extra field beside these three would fail here.
    EXPECT_EQ(doc["payload"]["supervisor"].dump(),
              R"({"userId":"sup-1","approvalId":"apr-9","approvedAt":"2026-03-02T06:00:00.000Z"})");
    Json rest = doc;
    rest.erase("payload");
    // Unlike the payload, these lines keep lineNo even where a source id exists, spell out a false
    // damaged flag and pad totals to two decimals (1.5 becomes 1.50).
    EXPECT_EQ(rest.dump(),
              R"({"cashier":"سارة","original":"POS1-000042","reason":"تالف","refundLines":[)"
              R"({"lineNo":1,"nameAr":"ماء","quantity":"1","total":"5.75","damaged":true},)"
              R"({"lineNo":2,"nameAr":"خبز","quantity":"0.5","total":"1.50","damaged":false}],)"
              R"("subtotal":"7.25","documentDiscount":"0.00","payable":"7.25","vat":"0.95",)"
              R"("tenders":[{"method":"cash","amount":"7.25"}],"settled":[{"method":"cash","amount":"7.25"}],)"
              R"("change":"0.00","qr":null,"signed":false,"offline":false})");
}

TEST(RefundDocumentTest, RefundedShareOfADocumentDiscountIsShown)
{
    RefundSnapshot r = refund();
    r.originalDocumentId = "D-1";
    r.shiftId = "SH-1";
    r.doc.allowanceTotal = "0.87";
    r.doc.payable = "6.25";
    const Json payload = refundPayload(r);
    EXPECT_EQ(payload["originalDocumentId"], "D-1");
    const Json doc = refundDocument(r, payload);
    EXPECT_EQ(doc["documentDiscount"], "0.87");
    // The lines still total 7.25 and 6.25 is payable, a gap of 1.00; documentDiscount carries the
    // 0.87 allowance instead.
    EXPECT_EQ(doc["discountShown"], "1.00");
}

TEST(RefundDocumentTest, TieRefundLinesToTheSoldDocument)
{
    // The numeric ids 91 and 7 must come out as strings, and lineNo 2.0 must match a refund line's
    // 2.
    const Json sold{{"id", 91},
                    {"lines", {Json{{"id", "A"}, {"lineNo", 1}}, Json{{"id", 7}, {"lineNo", 2.0}}}}};
    struct Case {
        const char* name;
        Json lines;
        std::optional<std::string> expected; // the tied payload's dump; none: cannot be tied
    };
    // A lineNo of 1.9 counts as 1, and an id already present stays even if the sold document lacks
    // it. One line that can't be matched, or isn't an object, fails the whole payload.
    const Case cases[] = {
        {"by_line_number", Json::array({Json{{"lineNo", 2}, {"quantity", "1"}, {"damaged", true}},
                                        Json{{"lineNo", 1.9}, {"quantity", "2"}, {"damaged", false}}}),
         R"({"localNumber":"R1","lines":[{"sourceLineId":"7","quantity":"1","damaged":true},)"
         R"({"sourceLineId":"A","quantity":"2"}],"originalDocumentId":"91"})"},
        {"known_id_kept", Json::array({Json{{"sourceLineId", "Z"}, {"quantity", "1"}}, Json{{"lineNo", 1}, {"quantity", "1"}}}),
         R"({"localNumber":"R1","lines":[{"sourceLineId":"Z","quantity":"1"},{"sourceLineId":"A","quantity":"1"}],)"
         R"("originalDocumentId":"91"})"},
        {"unknown_line", Json::array({Json{{"lineNo", 3}, {"quantity", "1"}}}), std::nullopt},
        {"line_not_an_object", Json::array({Json{{"lineNo", 1}, {"quantity", "1"}}, 7}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json payload{{"localNumber", "R1"}, {"lines", c.lines}};
        EXPECT_TRUE(refundNeedsLineIds(payload));
        const std::optional<Json> tied = tieRefundLines(payload, sold);
        // Must stop the test on a mismatch, since the dump check below dereferences both
        // optionals.
        ASSERT_EQ(tied.has_value(), c.expected.has_value());
        if (tied) {
            EXPECT_EQ(tied->dump(), *c.expected);
            EXPECT_FALSE(refundNeedsLineIds(*tied));
        }
    }
    const Json done{{"lines", {Json{{"sourceLineId", "A"}, {"quantity", "1"}}}}};
    // With every line already tied, the empty sold document does no harm and no originalDocumentId
    // is added.
    EXPECT_EQ(tieRefundLines(done, Json::object()), done) << "nothing to tie: unchanged";
}

} // namespace
