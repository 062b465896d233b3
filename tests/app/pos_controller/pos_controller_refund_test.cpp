// Refunds: finding the original, the shares of its discounts, the approval a
// refund carries, and the credit note.
#include "issue_fixture.h"
#include "pin_search.h"

#include <QElapsedTimer>

using namespace pos;
using namespace pos::test;

namespace {

// Builds a sold line as a look-up would return it, with nothing returned yet. The net is without
// VAT and after the line's own discount: a price of 69 including 15% VAT goes with a net of 60.00.
OriginalLine soldLine(int lineNo, const char* quantity, const char* unitPrice, const char* net, const char* discount = "0")
{
    OriginalLine line;
    line.lineNo = lineNo;
    line.name = QStringLiteral("صنف %1").arg(lineNo);
    line.quantity = Dec::parse(quantity);
    line.unitPrice = Dec::parse(unitPrice);
    line.net = Dec::parse(net);
    line.discount = Dec::parse(discount);
    return line;
}

struct ShareCase {
    const char* name;
    // How much of the document discount earlier refunds have already given back.
    const char* returnedBefore;
    QList<int> wholeLines; // line numbers refunded whole
    const char* share;
};

TEST(RefundMathTest, DiscountShareIsCappedByWhatIsLeft)
{
    OriginalDoc original;
    original.documentDiscount = Dec::parse("10.00");
    original.lines = {soldLine(1, "1", "69", "60.00"), soldLine(2, "1", "46", "40.00")};
    const ShareCase cases[] = {
        {"first_line", "0", {1}, "6.00"},
        {"second_after_first", "6.00", {2}, "4.00"},
        {"second_after_a_rounded_up_first", "6.01", {2}, "3.99"},
        {"nothing_refunded", "0", {}, "0.00"},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.name);
        original.documentDiscountReturned = Dec::parse(c.returnedBefore);
        QList<RefundLine> lines;
        for (int n : c.wholeLines)
            lines.append(RefundLine{original.lines[n - 1], Dec::one(), false});
        EXPECT_EQ(refundDiscountShare(original, lines).toFixed(2), QString::fromLatin1(c.share));
    }
    // With free lines the net of the document is zero, so there is nothing to divide by; the share
    // must come out as zero although a discount of 10.00 is set.
    OriginalDoc free = original;
    free.lines = {soldLine(1, "1", "0", "0"), soldLine(2, "1", "0", "0")};
    EXPECT_TRUE(refundDiscountShare(free, {RefundLine{free.lines[0], Dec::one(), false}}).isZero());
}

TEST(RefundMathTest, LineDiscountAndPriceShares)
{
    OriginalDoc original;
    original.pricesIncludeTax = false;
    original.lines = {soldLine(1, "4", "12.5", "40.00", "10.00")};
    const DocResult totals = refundTotals(original, {RefundLine{original.lines[0], Dec::one(), false}});
    // 12.50 less the refunded quarter of the 10.00 discount, plus VAT.
    EXPECT_EQ(totals.lines[0].net, QStringLiteral("10.00"));
    EXPECT_EQ(totals.payable, QStringLiteral("11.50"));

    // The refund starts from the unit price, which includes VAT here, and not from the stored net:
    // 3.123456 rounds to 3.12, whereas 2.72 plus 15% is 3.128 and would pay back 3.13.
    OriginalDoc odd;
    odd.lines = {soldLine(1, "1", "3.123456", "2.72")};
    EXPECT_EQ(refundTotals(odd, {RefundLine{odd.lines[0], Dec::one(), false}}).payable, QStringLiteral("3.12"));
}

TEST(RefundMathTest, RefundsOneByOneGiveBackExactlyTheDiscounts)
{
    // 3 x 10.00 with a 1.00 line discount, and a document discount of 1.00
    // net on a second line: the refunds of each add up to the sale's.
    OriginalDoc original;
    original.pricesIncludeTax = false;
    original.documentDiscount = Dec::parse("1.00");
    original.lines = {soldLine(1, "3", "10", "29.00", "1.00"), soldLine(2, "3", "10", "30.00")};
    // The sale worked out in one go, as the sum to reach: (29.00 + 30.00 - 1.00) x 1.15 = 66.70.
    const DocResult sold = calcDocument(AmountWithTax{QStringLiteral("1.00"), TaxSpec::standard()},
                                        {LineInput{QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1.00")},
                                         LineInput{QStringLiteral("3"), QStringLiteral("10"), std::nullopt}},
                                        false);
    QStringList lineDiscounts;
    QStringList shares;
    Dec paid = Dec::zero();
    for (int unit = 0; unit < 3; ++unit) {
        for (int lineNo : {1, 2}) {
            const RefundLine line{original.lines[lineNo - 1], Dec::one(), false};
            if (lineNo == 1)
                lineDiscounts.append(refundLineDiscount(line).toFixed(2));
            const Dec share = refundDiscountShare(original, {line});
            shares.append(share.toFixed(2));
            paid += Dec::parse(refundTotals(original, {line}).payable);
            // What was given back is carried forward by hand, as a fresh look-up would bring it.
            // This comes after the share and the totals are worked out, or the refund would be
            // counted against itself.
            original.lines[lineNo - 1].returnedQty += Dec::one();
            original.documentDiscountReturned += share;
        }
    }
    // These are the steps of a rounded running total: a third of 1.00 is 0.33, two thirds are 0.67
    // and the whole is 1.00, so the units get 0.33, 0.34 and 0.33.
    EXPECT_EQ(lineDiscounts, (QStringList{"0.33", "0.34", "0.33"}));
    // Each share by net (29 : 30 of 59); the last refund takes what is left.
    EXPECT_EQ(shares, (QStringList{"0.16", "0.17", "0.16", "0.17", "0.16", "0.18"}));
    EXPECT_EQ(original.documentDiscountReturned, Dec::parse("1.00"));
    EXPECT_EQ(paid, Dec::parse(sold.payable));
}

class RefundTest : public IssueFixture {
protected:
    // No answer from the back office on any path the refund screen uses.
    void cutNetwork()
    {
        offline();
        office.script(QStringLiteral("/v1/pos/documents/lookup"), FakeReply::dropped());
        office.script(QStringLiteral("/v1/pos/refunds"), FakeReply::dropped());
        // The controller is told at once that the line is down, so it does not have to find out
        // through a failing request first.
        controller->networkDown();
    }

    // A local sale of three waters (2.50 each), pushed to the back office.
    QString sellThreeWaters()
    {
        add(QStringLiteral("p2"), 3);
        // The cash is exact, 3 x 2.50, so the sale gives no change. The local number is what the
        // tests look the sale up by.
        return sell({tender("cash", "7.50")}).doc.localNumber;
    }

    // Asks for a real approval on every call. An approval counts for one refund, so a test that
    // refunds twice needs two of them.
    RefundApproval approval()
    {
        return await(controller->approveRefund(member(QStringLiteral("u-super")), QStringLiteral("2222"),
                                               QStringLiteral("damaged goods")));
    }

    // Refunds part of the first line in cash. By default the tender is exactly what the refund
    // comes to; a test passes an amount to make the two disagree.
    QCoro::Task<IssuedDoc> refund(const OriginalDoc& original, const char* quantity, std::optional<RefundApproval> approval,
                                  const char* amount = nullptr, const QString& reason = QStringLiteral("تالف"))
    {
        const RefundLine line{original.lines[0], Dec::parse(quantity), false};
        const Dec payable = Dec::parse(refundTotals(original, {line}).payable);
        const Tender back{QStringLiteral("cash"), amount ? Dec::parse(amount) : payable};
        return controller->issueRefund(original, {line}, reason, {back}, std::move(approval));
    }
};

TEST_F(RefundTest, LocalOriginalCountsItsRefundsAndRefusesTooMuch)
{
    const QString number = sellThreeWaters();
    // The number is given with spaces around it and must still be found.
    OriginalDoc original = await(controller->lookupOriginal(QStringLiteral("  ") + number + QStringLiteral(" ")));
    EXPECT_EQ(original.number, number);
    ASSERT_EQ(original.lines.size(), 1);
    EXPECT_EQ(original.lines[0].quantity, Dec::parse("3"));
    // The waters' price includes VAT: 7.50 / 1.15 is 6.5217, so the net is 6.52.
    EXPECT_EQ(original.lines[0].net.toFixed(2), QStringLiteral("6.52"));
    EXPECT_EQ(original.tenders.size(), 1);

    const IssuedDoc first = await(refund(original, "1", approval()));
    // Refunds are numbered in a sequence of their own, so the first one is R00001 although a sale
    // came before it.
    EXPECT_EQ(first.doc.localNumber, QStringLiteral("T01-R00001"));
    EXPECT_EQ(first.doc.json["payable"], "2.50");
    EXPECT_TRUE(first.change.isZero());
    await(controller->settle());

    original = await(controller->lookupOriginal(number));
    EXPECT_EQ(original.lines[0].returnedQty, Dec::one());
    // One of the three is already back, so asking for three again goes past the two that are left.
    EXPECT_EQ(refusal(refund(original, "3", approval())).code(), QStringLiteral("document.return_exceeds"));
    await(refund(original, "2", approval()));
    // A second refund from the same, now stale look-up finds nothing left.
    EXPECT_EQ(refusal(refund(original, "1", approval())).code(), QStringLiteral("document.return_exceeds"));
    // Two credit notes were issued, and the two refused attempts used up no number.
    EXPECT_EQ(store->currentSeq(QStringLiteral("refund")), 2);
}

TEST_F(RefundTest, CreditNoteIsSignedQueuedAndCarriesTheApprovalNotThePin)
{
    const QString number = sellThreeWaters();
    const OriginalDoc original = await(controller->lookupOriginal(number));
    const RefundApproval approved = approval();
    EXPECT_EQ(approved.userId, QStringLiteral("u-super"));
    ASSERT_TRUE(approved.approvalId.has_value());

    // The approval is passed as a copy, so its id can still be compared with the one in the
    // document.
    const IssuedDoc issued = await(refund(original, "1", approved));
    await(controller->settle());
    const Json& payload = issued.doc.json["payload"];
    EXPECT_EQ(payload["supervisor"]["userId"], "u-super");
    EXPECT_EQ(payload["supervisor"]["approvalId"], utf8(*approved.approvalId));
    EXPECT_EQ(payload["lines"], Json::array({{{"lineNo", 1}, {"quantity", "1"}}}));
    // The credit note is signed in the same chain as the sale before it: it counts as number 2,
    // and its pih is hash-1, from the earlier signing.
    EXPECT_EQ(payload["einvoice"]["icv"], 2);
    const FakeEInvoiceSigner::SignCall& call = signer.signCalls().last();
    EXPECT_EQ(call.input["typeCode"], "381");
    EXPECT_EQ(call.pih, QStringLiteral("hash-1"));

    const FakePushedItem* pushed = nullptr;
    for (const FakePushedItem& item : office.state().sync.applied) {
        // There is no break, so the last refund that was pushed is the one looked at.
        if (item.kind == u"refund")
            pushed = &item;
    }
    ASSERT_NE(pushed, nullptr);
    const Json queued = store->outbox().back().payload;
    // The document exists in three places, as pushed, as issued and as queued. The PIN typed for
    // the approval must not turn up at any depth of any of them.
    for (const Json* document : {&pushed->payload, &issued.doc.json, &queued}) {
        const QStringList pins = pinPlaces(*document, QStringLiteral("2222"));
        EXPECT_TRUE(pins.isEmpty()) << pins.join(QStringLiteral(", ")).toStdString();
    }
}

TEST_F(RefundTest, OnlyAnApprovalTheTillObtainedCountsAndOnlyOnce)
{
    const QString number = sellThreeWaters();
    const OriginalDoc original = await(controller->lookupOriginal(number));
    EXPECT_EQ(refusal(refund(original, "1", std::nullopt)).code(), QStringLiteral("pos.supervisor_required"));
    // The right supervisor and an id that looks real are not enough: the till goes by the
    // approvals it obtained itself, not by what the struct says.
    RefundApproval forged;
    forged.userId = QStringLiteral("u-super");
    forged.approvalId = QStringLiteral("apr-1");
    EXPECT_EQ(refusal(refund(original, "1", forged)).code(), QStringLiteral("pos.supervisor_required"));

    const RefundApproval approved = approval();
    // A refused refund keeps the approval for the corrected attempt.
    EXPECT_EQ(refusal(refund(original, "1", approved, "9.99")).code(), QStringLiteral("pos.refund_amount_mismatch"));
    // The reason is measured after trimming: "ab " has two characters left and is refused, while
    // "abc" below passes with three.
    EXPECT_EQ(refusal(refund(original, "1", approved, nullptr, QStringLiteral("ab "))).code(),
              QStringLiteral("pos.reason_required"));
    await(refund(original, "1", approved, nullptr, QStringLiteral("abc")));
    // The test's copy of the approval is unchanged, so it is the controller that remembers it as
    // spent.
    EXPECT_EQ(refusal(refund(original, "1", approved)).code(), QStringLiteral("pos.supervisor_required"));
}

TEST_F(RefundTest, ReturnsAtOtherTillsCountWhenLarger)
{
    const QString number = sellThreeWaters();
    const Json lines = Json::array({{{"id", "L-1"}, {"lineNo", 1}, {"description", "ماء"}, {"quantity", "3"},
                                     {"returnedQty", "2"}, {"unitPrice", "2.50"}, {"discount", "0"}}});
    // Replaces what the back office holds under this sale's number with a version where two units
    // came back at another till, while this till knows of none. The larger count wins, which
    // leaves one of three, so a refund of two is refused.
    office.state().sync.documents[number] = Json{{"id", "sale-77"}, {"localNumber", utf8(number)},
                                                 {"documentDiscountReturned", "0.00"}, {"lines", lines}};
    const OriginalDoc original = await(controller->lookupOriginal(number));
    EXPECT_EQ(original.lines[0].returnedQty, Dec::parse("2"));
    EXPECT_EQ(refusal(refund(original, "2", approval())).code(), QStringLiteral("document.return_exceeds"));

    // Offline, this till's own count is what there is.
    cutNetwork();
    const OriginalDoc local = await(controller->lookupOriginal(number));
    EXPECT_EQ(local.lines[0].returnedQty, Dec::zero());
}

// A receipt of this till is found at once on a link that hangs: the back
// office is waited for only up to the look-up's limit, then the local
// document stands, and a slow answer is not taken for no connection.
TEST_F(RefundTest, AReceiptOfThisTillWaitsForTheBackOfficeOnlyAFewSeconds)
{
    const QString number = sellThreeWaters();
    // The back office answers, but only after the till has stopped waiting
    // for it (the limit is fired by hand below).
    FakeReply late = FakeReply::error(503, QStringLiteral("server.busy"));
    late.delayMs = 300;
    office.script(QStringLiteral("/v1/pos/documents/lookup"), late);
    // Held and not awaited, because the test has to see the limit running and fire it while the
    // request is still open.
    QCoro::Task<OriginalDoc> lookup = controller->lookupOriginal(number);
    QElapsedTimer elapsed;
    elapsed.start();
    // Runs the event loop until the look-up has set its limit. The bound of ten seconds makes a
    // missing limit fail the test instead of hanging it.
    while (!lookupTimer.isActive() && elapsed.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    ASSERT_TRUE(lookupTimer.isActive()) << "the look-up set no limit";
    EXPECT_GT(lookupTimer.intervalMs(), 0);
    // The timer is a fake fired by hand, so the length of the limit is checked here as a number
    // and not by waiting it out.
    EXPECT_LE(lookupTimer.intervalMs(), 5000);
    lookupTimer.fire();
    const OriginalDoc original = await(std::move(lookup));
    EXPECT_EQ(original.number, number);
    ASSERT_EQ(original.lines.size(), 1);
    EXPECT_EQ(original.lines[0].returnedQty, Dec::zero());
    // Running into the limit is not a lost connection: the till must stay online.
    EXPECT_TRUE(controller->online());
    EXPECT_FALSE(lookupTimer.isActive());
    // The look-up left behind takes its late answer and ends before the
    // test does (a request still open at exit would be reported as leaked).
    spinUntil([] { return false; }, std::chrono::seconds(3));
    EXPECT_TRUE(controller->online()) << "a late answer to an abandoned look-up took the till offline";
}

// Where the sale's discount sits: on its one line, or on the whole order.
enum class Discount { line, order };

class RefundShareTest : public RefundTest, public ::testing::WithParamInterface<Discount> {};

TEST_P(RefundShareTest, UnitByUnitTheRefundsPayBackWhatWasPaid)
{
    add(QStringLiteral("p2"), 3);
    const QString key = controller->cart().lines().first().key;
    if (GetParam() == Discount::line)
        controller->cart().setLineDiscount(key, Dec::parse("1.00"));
    else
        controller->cart().setCartDiscount(Dec::parse("1.15"), std::nullopt, std::nullopt);
    // Read from the cart before the sale empties it. It serves both as the exact cash tender and
    // as the most the refunds may pay back.
    const Dec due = Dec::parse(controller->cart().totals().doc.payable);
    const IssuedDoc sale = sell({Tender{QStringLiteral("cash"), due}});
    const QString number = sale.doc.localNumber;

    Dec paidBack = Dec::zero();
    Dec discountBack = Dec::zero();
    for (int unit = 0; unit < 3; ++unit) {
        SCOPED_TRACE(unit);
        // Looked up again for each unit, so the refund starts from the quantity and the discount
        // that earlier rounds have already given back.
        const OriginalDoc original = await(controller->lookupOriginal(number));
        const IssuedDoc refunded = await(refund(original, "1", approval()));
        // Added up as decimals from the text in the document, so a cent of difference is real and
        // not a floating point error.
        paidBack += Dec::parse(qstr(refunded.doc.json["payable"].get<std::string>()));
        discountBack += Dec::parse(qstr(refunded.doc.json["documentDiscount"].get<std::string>()));
    }
    // Never more than was paid. With a line discount the shelf prices hold
    // and it is exactly what was paid; with an order discount each credit
    // note's own VAT rounding may leave it a cent short.
    EXPECT_LE(paidBack, due);
    if (GetParam() == Discount::line) {
        EXPECT_EQ(paidBack.toFixed(2), due.toFixed(2));
    }
    // The discount itself comes back whole, to the cent.
    EXPECT_EQ(discountBack.toFixed(2), qstr(sale.doc.json["documentDiscount"].get<std::string>()));
}

INSTANTIATE_TEST_SUITE_P(Discount, RefundShareTest, ::testing::Values(Discount::line, Discount::order),
                         [](const ::testing::TestParamInfo<Discount>& info) {
                             return std::string(info.param == Discount::line ? "line" : "order");
                         });

// A sale of another till, as the back office reports it: two teas at 5.00,
// one returned there already.
void soldElsewhere(FakeBackOffice& office)
{
    // A quantity of 3 with 1 returned leaves 2 to refund. The price includes VAT: 3 x 5 = 15, and
    // 15 / 1.15 gives the net of 13.04.
    office.state().sync.documents[QStringLiteral("B-9")] =
        Json{{"id", "sale-9"}, {"number", "B-9"}, {"issueDate", "2026-02-01"},
             {"lines", Json::array({{{"id", "L-9"}, {"lineNo", 1}, {"description", "شاي"}, {"quantity", "3"},
                                     {"returnedQty", "1"}, {"unitPrice", "5"}, {"net", "13.04"}, {"taxCategory", "S"},
                                     {"taxRate", "15"}}})}};
}

TEST_F(RefundTest, AnotherTillsSaleIsRefusedPastWhatIsLeftOfIt)
{
    soldElsewhere(office);
    const OriginalDoc original = await(controller->lookupOriginal(QStringLiteral("B-9")));
    ASSERT_EQ(original.lines[0].returnedQty, Dec::one());
    EXPECT_EQ(refusal(refund(original, "3", approval())).code(), QStringLiteral("document.return_exceeds"));
    // The refused attempt took no refund number.
    EXPECT_EQ(store->currentSeq(QStringLiteral("refund")), 0);

    // Two refunds from the one look-up: the second finds the first, sent or
    // still queued, and nothing is paid out twice.
    await(refund(original, "1", approval()));
    // The look-up still says one returned, but the till adds the refund it has just issued: one of
    // three is left, and two are refused.
    EXPECT_EQ(refusal(refund(original, "2", approval())).code(), QStringLiteral("document.return_exceeds"));
    // Both approvals are obtained before the line is cut. The second refund has one of its own, so
    // its refusal is about the quantity and not about a missing approval.
    const RefundApproval queued = approval();
    const RefundApproval again = approval();
    cutNetwork();
    await(refund(original, "1", queued));
    // The refund before this one is still queued on the till, and it counts all the same: 1
    // returned elsewhere and 2 here make up the 3 sold.
    EXPECT_EQ(refusal(refund(original, "1", again)).code(), QStringLiteral("document.return_exceeds"));
    EXPECT_EQ(store->currentSeq(QStringLiteral("refund")), 2);
}

TEST_F(RefundTest, ElsewhereTheBackOfficeIsAsked)
{
    const QString number = sellThreeWaters();
    const OriginalDoc original = await(controller->lookupOriginal(number));
    const IssuedDoc issued = await(refund(original, "1", approval()));
    // A refund's number is not a sale of this till.
    EXPECT_EQ(refusal(controller->lookupOriginal(issued.doc.localNumber)).code(), QStringLiteral("document.not_found"));

    // A sale the till has no copy of, so every field of the original has to come from this reply.
    office.state().sync.documents[QStringLiteral("B-9")] =
        Json{{"id", "sale-9"}, {"number", "B-9"}, {"issueDate", "2026-02-01"}, {"documentDiscount", "1.00"},
             {"lines", Json::array({{{"id", "L-9"}, {"lineNo", 1}, {"description", "شاي"}, {"quantity", "2"},
                                     {"returnedQty", "1"}, {"unitPrice", "5"}, {"net", "8.70"}, {"taxCategory", "S"},
                                     {"taxRate", "15"}}})}};
    const OriginalDoc remote = await(controller->lookupOriginal(QStringLiteral("B-9")));
    EXPECT_EQ(remote.number, QStringLiteral("B-9"));
    // The ids given by the back office are kept with the original, for the document and for each
    // line.
    EXPECT_EQ(remote.originalDocumentId, QStringLiteral("sale-9"));
    EXPECT_EQ(remote.lines[0].lineId, QStringLiteral("L-9"));
    EXPECT_EQ(remote.lines[0].returnedQty, Dec::one());

    cutNetwork();
    // Offline the till cannot tell whether the sale exists, so the error differs from
    // document.not_found.
    EXPECT_EQ(refusal(controller->lookupOriginal(QStringLiteral("B-9"))).code(), QStringLiteral("pos.original_offline"));
}

} // namespace

namespace {

TEST_F(RefundTest, StoredValueRefundGoesOnlineWithTheSoldLinesIds)
{
    const QString number = sellThreeWaters();
    const OriginalDoc original = await(controller->lookupOriginal(number));
    const RefundLine line{original.lines[0], Dec::one(), false};
    Tender blank{QStringLiteral("gift_card"), Dec::parse("2.50")};
    // A reference made of spaces counts as none, so the refund is refused before anything is sent.
    blank.ref = QStringLiteral("   ");
    EXPECT_EQ(refusal(controller->issueRefund(original, {line}, QStringLiteral("تالف"), {blank}, approval())).code(),
              QStringLiteral("gift_card.code_required"));

    Tender card = blank;
    card.ref = QStringLiteral("GC-7");
    const IssuedDoc issued = await(controller->issueRefund(original, {line}, QStringLiteral("تالف"), {card}, approval()));
    // A refund to a gift card is posted to the back office directly instead of waiting in the
    // outbox, which is why nothing is pending at the end.
    EXPECT_EQ(office.state().posDocs.refundPosts, 1);
    const FakePushedItem& sent = office.state().sync.applied.last();
    EXPECT_EQ(sent.kind, QStringLiteral("refund"));
    ASSERT_EQ(sent.payload["lines"].size(), 1u);
    // The back office gets the id of the sold line, while the till's own document names the line
    // by its number.
    EXPECT_TRUE(sent.payload["lines"][0].contains("sourceLineId"));
    EXPECT_EQ(issued.doc.json["payload"]["lines"][0]["lineNo"], 1) << "the stored document keeps its first payload";
    EXPECT_TRUE(issued.doc.documentId.has_value());
    EXPECT_TRUE(store->outbox(OutboxStatus::pending).empty());
}

TEST_F(RefundTest, CashRefundPrintsWithTheDrawerRequest)
{
    await(controller->setPrinter(controller->printer().copyWith({.kind = PrinterKind::network,
                                                                 .address = QStringLiteral("10.0.0.9")})));
    QList<bool> drawer;
    // Stands in for the real receipt printing and notes whether each print asked for the drawer.
    // The list is captured by reference, so it has to outlive the prints.
    controller->setPrintReceipt([&](LocalDoc, ReceiptPrintOptions options) -> QCoro::Task<void> {
        drawer.append(options.openDrawer);
        co_return;
    });
    const QString number = sellThreeWaters();
    const OriginalDoc original = await(controller->lookupOriginal(number));
    await(refund(original, "1", approval()));
    // Two prints: the cash sale and then its cash refund, each asking for the drawer.
    EXPECT_EQ(drawer, (QList<bool>{true, true}));

    // Switches off automatic printing alone; the network printer set above stays, so the missing
    // print cannot be blamed on a missing printer.
    await(controller->setPrinter(controller->printer().copyWith({.autoPrint = false})));
    await(refund(original, "1", approval()));
    EXPECT_EQ(drawer.size(), 2) << "auto-print off: nothing printed";
    EXPECT_TRUE(printer.jobs().isEmpty()) << "and no drawer kick without the print";
}

} // namespace
