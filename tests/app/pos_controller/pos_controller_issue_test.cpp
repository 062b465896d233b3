// Issuing sales: checks, settlement, numbering, signing in the transaction,
// sending or queuing, printing, and what a refusal leaves behind.
#include "issue_fixture.h"

#include "core/errors.h"
#include "core/ids.h"
#include "invoicing/zatca_device.h"
#include "pos_controller/controller_print_host.h"
#include "print/receipt_builders.h"

#include <sqlite3.h>

using namespace pos;
using namespace pos::test;

namespace {

// Fills a real cart, issues it through the controller and then reads the result back from the
// store, the fake back office, the signer and the printer. A test that expects success goes
// through sell and inspects the returned IssuedDoc. One that expects a PosError passes the
// issueSale task to refusal and compares the code. Footprint is the shared yardstick for refusals:
// it is taken before the attempt and again after it, and the two must be equal. Where the middle
// of a sale matters, the task is started without being awaited, probed while suspended, and
// awaited at the end.
class IssueSaleTest : public IssueFixture {
protected:
    // Sequences and rows a refused sale must leave untouched.
    struct Footprint {
        qint64 sale;
        // The counter handed to the signer. It has to roll back with the sale, because a number
        // used up by a refused sale would leave a gap before the next signed one.
        qint64 icv;
        size_t docs;
        size_t outbox;
        // Hash the next signed sale chains from. It is optional because the key may not be stored
        // yet, and two absent values compare equal, so a refused first sale passes too.
        std::optional<QString> pih;
        // Compares member by member, so a refusal that moves just one of the values fails the
        // test.
        bool operator==(const Footprint&) const = default;
    };
    // Reads from the store and not from the controller, so it sees what was really written. The
    // document count stops at 1000, far above what these tests create.
    Footprint footprint()
    {
        return {store->currentSeq(QStringLiteral("sale")), store->currentSeq(QStringLiteral("icv")), store->docs(1000).size(),
                store->outbox().size(), store->kv(QStringLiteral("einvoice.pih"))};
    }
};

struct SettleCase {
    const char* name;
    QList<Tender> tenders;
    // No value and a value differ in the output as well as in the sum due: an issued row with tips
    // must carry the "tips" key, and one without must not.
    std::optional<Dec> tips;
    const char* refusal; // empty: issued
    // Checked twice, as the amount with two decimals and as the text in the document, so an exact
    // payment has to be written as "0.00". Refused rows do not read it.
    const char* change;
    // The tenders after change has been taken off the cash, which is what the sale really kept.
    // Refused rows hold null and do not read it.
    Json settled;
};

// Each row sells one p1 at 87.50. Cash 100 gives 12.50 back and settles at 87.50. Mada 50 with
// cash 50 takes the same 12.50 out of the cash, leaving 37.50. Mada 90 with cash 10 is refused,
// since 12.50 of change is more than the 10 in cash. Tips of 5 raise the sum due to 92.50, so
// 87.50 falls short and 92.50 leaves 0.00.
TEST_F(IssueSaleTest, SettlesTendersOrRefusesLeavingNothing)
{
    auto t = [](const char* m, const char* a) { return tender(m, a); };
    const SettleCase cases[] = {
        {"cash_over", {t("cash", "100")}, std::nullopt, "", "12.50",
         Json::array({{{"method", "cash"}, {"amount", "87.50"}}})},
        {"card_and_cash", {t("mada", "50"), t("cash", "50")}, std::nullopt, "", "12.50",
         Json::array({{{"method", "mada"}, {"amount", "50.00"}}, {{"method", "cash"}, {"amount", "37.50"}}})},
        {"card_over", {t("mada", "100")}, std::nullopt, "pos.change_without_cash", "", nullptr},
        {"cash_short_of_change", {t("cash", "10"), t("mada", "90")}, std::nullopt, "pos.change_without_cash", "", nullptr},
        {"tips_unpaid", {t("cash", "87.50")}, Dec::parse("5"), "pos.underpaid", "", nullptr},
        {"tips_paid", {t("cash", "92.50")}, Dec::parse("5"), "", "0.00",
         Json::array({{{"method", "cash"}, {"amount", "92.50"}}})},
        {"no_tenders", {}, std::nullopt, "pos.payment_required", "", nullptr},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.name);
        add(QStringLiteral("p1"));
        // Taken again for each row, because the rows share one store and the sales issued by
        // earlier rows stay in it.
        const Footprint before = footprint();
        SaleExtras extras;
        extras.tips = c.tips;
        if (*c.refusal) {
            EXPECT_EQ(refusal(controller->issueSale(c.tenders, extras)).code(), QString::fromLatin1(c.refusal));
            EXPECT_EQ(footprint(), before);
            // The line is still there and the cart can be edited, so the cashier can correct the
            // payment and try again.
            EXPECT_EQ(controller->cart().lines().size(), 1);
            EXPECT_FALSE(controller->cart().frozen());
            // A refused sale keeps its cart. Without this the next row would add a second p1 and
            // owe 175.00, and its expected amounts would no longer fit.
            controller->cart().clear();
            continue;
        }
        const IssuedDoc issued = sell(c.tenders, extras);
        EXPECT_EQ(issued.change.toFixed(2), QString::fromLatin1(c.change));
        EXPECT_EQ(issued.doc.json["settled"], c.settled);
        EXPECT_EQ(issued.doc.json["change"], c.change);
        // Tips have to appear in both the stored document and the payload for the back office, or
        // in neither.
        EXPECT_EQ(issued.doc.json.contains("tips"), c.tips.has_value());
        EXPECT_EQ(issued.doc.json["payload"].contains("tips"), c.tips.has_value());
        EXPECT_TRUE(controller->cart().isEmpty());
    }
}

// Two sales in a row, p1 and then two p2 for 5.00, show that the local number, order number,
// counter and hash each move on by one sale. The second sale is what proves the chaining, since
// the first has no predecessor.
TEST_F(IssueSaleTest, QueuedSaleIsNumberedSignedChainedAndStored)
{
    // Asking for the next order number does not use it up: the first sale below still gets 1.
    const qint64 order = controller->nextOrderNo();
    EXPECT_EQ(order, 1);
    add(QStringLiteral("p1"));
    const IssuedDoc first = sell({tender("cash", "100")});
    add(QStringLiteral("p2"), 2);
    const IssuedDoc second = sell({tender("cash", "5")});

    EXPECT_EQ(first.doc.localNumber, QStringLiteral("T01-000001"));
    EXPECT_EQ(second.doc.localNumber, QStringLiteral("T01-000002"));
    EXPECT_EQ(first.doc.json["orderNo"], 1);
    EXPECT_EQ(second.doc.json["orderNo"], 2);
    EXPECT_EQ(controller->nextOrderNo(), 3);

    // The counter and the chain: the first from the initial hash, the
    // second from the first's.
    ASSERT_EQ(signer.signCalls().size(), 2);
    EXPECT_EQ(signer.signCalls()[0].icv, 1);
    EXPECT_EQ(signer.signCalls()[0].pih, QString::fromLatin1(ZatcaDeviceSigner::kInitialPih));
    EXPECT_EQ(signer.signCalls()[1].icv, 2);
    EXPECT_EQ(signer.signCalls()[1].pih, QStringLiteral("hash-1"));
    EXPECT_EQ(signer.signCalls()[0].input["typeCode"], "388");
    // After signing, the stored hash is that of the latest sale, ready to be the previous hash of
    // a third.
    EXPECT_EQ(store->kv(QStringLiteral("einvoice.pih")), QStringLiteral("hash-2"));
    EXPECT_EQ(first.doc.json["payload"]["einvoice"]["icv"], 1);
    EXPECT_EQ(first.doc.json["signed"], true);
    EXPECT_EQ(first.doc.json["qr"], "qr-1");

    // Queued under the sale number and pushed at once (the till is online).
    const std::vector<OutboxItem> outbox = store->outbox();
    // Both entries are still listed although the back office has applied them, so this is a count
    // of rows and not of work left to push.
    ASSERT_EQ(outbox.size(), 2u);
    EXPECT_EQ(outbox[0].kind, QStringLiteral("sale"));
    EXPECT_EQ(outbox[0].label, QStringLiteral("T01-000001"));
    // What is queued must be the same payload the document keeps, or a later look at the document
    // would not show what was sent.
    EXPECT_EQ(outbox[0].payload, first.doc.json["payload"]);
    EXPECT_EQ(office.state().sync.applied.size(), 2);
    EXPECT_EQ(office.state().posDocs.salePosts, 0) << "a simplified sale is never posted at once";
    // The stored copy has to equal the one returned to the caller, with nothing added to either
    // after the write.
    EXPECT_EQ(store->doc(QStringLiteral("T01-000002"))->json, second.doc.json);

    // The customer sees the last QR while the cart is empty, not after.
    EXPECT_EQ(controller->lastQr(), QStringLiteral("qr-2"));
    EXPECT_EQ(controller->displayState()["qr"], "qr-2");
}

// A sale is one durable write: the latest time the till has seen goes into
// the sale's own transaction instead of a commit of its own before it.
TEST_F(IssueSaleTest, SaleIsOneCommitThatAlsoRecordsTheTimeSeen)
{
    // With the network down, no push follows the sale, so writes that record an answer cannot add
    // to the commit count.
    controller->networkDown();
    add(QStringLiteral("p1"));
    // Moves the clock on by 90 seconds so that there is a newer time to record. Otherwise the last
    // check could pass on a value stored earlier.
    clock.advance(90'000);
    int commits = 0;
    // SQLite calls the hook for each commit on this connection. The comma expression counts and
    // then returns 0, which matters: a non-zero result would turn the commit into a rollback.
    sqlite3_commit_hook(
        store->database().handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
    const IssuedDoc issued = sell({tender("cash", "100")});
    // The hook holds a pointer to a local variable, so it has to be removed before the test
    // returns and later commits reach it.
    sqlite3_commit_hook(store->database().handle(), nullptr, nullptr);
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(store->doc(issued.doc.localNumber).has_value());
    EXPECT_EQ(store->kv(ClockGuard::kLastWallKey), QString::number(clock.wallMs()));
}

// A unit that is not onboarded does not stop the sale. The document is issued with "signed" false
// and a null QR, its payload has no "einvoice" part, and the counter stays at 0 because the signer
// was not called.
TEST_F(IssueSaleTest, UnsignedWithoutUnitOrVatNumber)
{
    signer.setState(EgsState::notOnboarded);
    add(QStringLiteral("p2"));
    const IssuedDoc issued = sell({tender("cash", "2.50")});
    EXPECT_FALSE(issued.doc.json["payload"].contains("einvoice"));
    EXPECT_EQ(issued.doc.json["signed"], false);
    EXPECT_TRUE(issued.doc.json["qr"].is_null());
    EXPECT_EQ(store->currentSeq(QStringLiteral("icv")), 0);
    EXPECT_TRUE(signer.signCalls().isEmpty());
}

// A unit that says it is ready but signs nothing.
class SilentSigner final : public EInvoiceSigner {
public:
    EgsState state() override { return EgsState::ready; }
    // Returns no invoice without throwing, so the controller has to notice the empty result
    // itself.
    QCoro::Task<std::optional<SignedEInvoice>> sign(EInvoiceDraft, qint64, QString, QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<EgsCredentials> onboard(PosApi&, OnboardRequest) override { co_return EgsCredentials{}; }
};

// The counter value is an argument of sign, so it is chosen before the signer turns out to return
// nothing. The equal footprints show that it was rolled back with the rest. The error is a
// StateError, hence EXPECT_THROW in place of the refusal helper.
TEST_F(IssueSaleTest, ReadyUnitSigningNothingRollsBackWithoutACounterGap)
{
    SilentSigner silent;
    start(&silent);
    add(QStringLiteral("p1"));
    const Footprint before = footprint();
    EXPECT_THROW(await(controller->issueSale({tender("cash", "87.50")})), StateError);
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(controller->cart().lines().size(), 1);
    EXPECT_FALSE(controller->issuing());
}

TEST_F(IssueSaleTest, CartIsFrozenWhileIssuingAndASecondIssueIsBusy)
{
    office.state().extraSettings = Json::object();
    // The delayed answer keeps the sale open long enough to probe it. Gift cards are posted at
    // once, which is why this test pays with one and not with cash.
    office.script(QStringLiteral("/v1/pos/sales"), FakeReply::json(Json{{"id", "s-9"}}).withDelay(300));
    add(QStringLiteral("p1"));
    Tender card = tender("gift_card", "87.50");
    card.ref = QStringLiteral("GC-1");
    // Started but not awaited: the coroutine runs up to its first suspension, and the event loop
    // inside spinUntil carries it further.
    QCoro::Task<IssuedDoc> running = controller->issueSale({card});
    // Waits until the post has reached the back office. Checking earlier could find the sale at
    // some other step.
    ASSERT_TRUE(spinUntil([&] {
        const QList<FakeRequest> requests = office.requests();
        return !requests.isEmpty() && requests.last().path == u"/v1/pos/sales";
    }));
    ASSERT_TRUE(controller->issuing());
    EXPECT_EQ(refusal(controller->issueSale({tender("cash", "100")})).code(), QStringLiteral("pos.busy"));
    const Product* water = controller->catalog().productById(QStringLiteral("p2"));
    try {
        // The cart throws directly here, unlike issueSale, whose refusal arrives through its task.
        // That is why this needs a try block.
        controller->cart().add(*water);
        ADD_FAILURE() << "the cart took a line while issuing";
    } catch (const PosError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("pos.busy"));
    }
    const IssuedDoc issued = await(std::move(running));
    EXPECT_EQ(issued.doc.documentId, QStringLiteral("s-9"));
    // The document has one line, so the refused add left no trace in the sale being issued.
    EXPECT_EQ(issued.doc.json["lines"].size(), 1u);
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_FALSE(controller->cart().frozen());
    EXPECT_TRUE(store->outbox().empty()) << "accepted online: nothing queued";
}

// Signs like the fake unit, once the test lets it: the sale waits inside
// its transaction, with the cart frozen.
class GatedSigner final : public EInvoiceSigner {
public:
    EgsState state() override { return EgsState::ready; }
    // The parameters are taken by value so the coroutine frame owns them. References could dangle
    // while it is suspended at the gate.
    QCoro::Task<std::optional<SignedEInvoice>> sign(EInvoiceDraft draft, qint64 icv, QString pih, QString signingTime,
                                                    QString uuid) override
    {
        co_await gate.wait();
        co_return co_await inner.sign(std::move(draft), icv, std::move(pih), std::move(signingTime), std::move(uuid));
    }
    QCoro::Task<EgsCredentials> onboard(PosApi&, OnboardRequest) override { co_return EgsCredentials{}; }

    // The test polls waiting to learn that the sale has got as far as signing, then calls open to
    // let it finish.
    Gate gate;
    // Does the signing once the gate is open. It has a state of its own, which the test must set
    // to ready even though the wrapper already reports ready.
    FakeEInvoiceSigner inner;
};

// A held copy of the cart being sold could be recalled and sold again.
TEST_F(IssueSaleTest, HoldingOrRecallingWhileIssuingWritesNothing)
{
    GatedSigner gated;
    gated.inner.setState(EgsState::ready);
    start(&gated);
    add(QStringLiteral("p2"));
    // Held before the sale starts, so that the recall below is tried with an id that exists and is
    // refused for being busy, not for being unknown.
    controller->holdCart(QStringLiteral("earlier"));
    const std::vector<HeldCart> before = controller->held();
    ASSERT_EQ(before.size(), 1u);

    add(QStringLiteral("p1"));
    QCoro::Task<IssuedDoc> running = controller->issueSale({tender("cash", "87.50")});
    ASSERT_TRUE(spinUntil([&] { return gated.gate.waiting(); }));
    ASSERT_TRUE(controller->cart().frozen());
    const std::function<void()> steps[] = {
        [&] { controller->holdCart(); },
        [&] { controller->recallHeld(before[0].id); },
    };
    for (const auto& step : steps) {
        try {
            step();
            ADD_FAILURE() << "no refusal while issuing";
        } catch (const PosError& e) {
            EXPECT_EQ(e.code(), QStringLiteral("pos.busy"));
        }
        // Read again after each step. The id and the content must match the earlier copy, which
        // shows that the hold added nothing and the recall removed nothing.
        const std::vector<HeldCart> held = controller->held();
        ASSERT_EQ(held.size(), 1u);
        EXPECT_EQ(held[0].id, before[0].id);
        EXPECT_EQ(held[0].cart, before[0].cart);
    }

    gated.gate.open();
    const IssuedDoc issued = await(std::move(running));
    EXPECT_EQ(issued.doc.json["lines"].size(), 1u);
    EXPECT_TRUE(controller->cart().isEmpty());
    // The cart held earlier outlives the sale and can still be recalled.
    EXPECT_EQ(controller->held().size(), 1u);
}

// A lost answer leaves the till unable to tell whether the sale was applied. It therefore issues
// the sale as offline and queues it under the key already used for the post, so the back office
// can recognise the repeat.
TEST_F(IssueSaleTest, TimedOutPostIsQueuedUnderTheSameKeyAndAppliedOnce)
{
    // Every attempt (the client may retry a dropped post) reaches the back
    // office, and no answer reaches the till.
    office.state().posDocs.dropAfterApply = 10;
    add(QStringLiteral("p1"));
    Tender card = tender("gift_card", "87.50");
    card.ref = QStringLiteral("GC-1");
    const IssuedDoc issued = sell({card});
    EXPECT_EQ(issued.doc.json["offline"], true);
    EXPECT_FALSE(issued.doc.documentId.has_value());
    // Without this, the loop over the keys would pass with nothing to compare.
    ASSERT_FALSE(office.state().posDocs.keys.isEmpty());
    const std::vector<OutboxItem> outbox = store->outbox();
    ASSERT_EQ(outbox.size(), 1u);
    for (const QString& key : office.state().posDocs.keys)
        EXPECT_EQ(key, outbox[0].idem);
    office.state().posDocs.dropAfterApply = 0;

    online();
    await(controller->syncNow());
    // Counted by key after the sync: the queued copy is applied once and nothing stays pending.
    EXPECT_EQ(office.state().sync.timesApplied(outbox[0].idem), 1);
    EXPECT_EQ(controller->outboxCount(OutboxStatus::pending), 0);
}

// A clear refusal differs from a lost answer. The back office has said no, so the sale is not
// queued, its numbers are given back, and the code and English message reach the caller unchanged.
TEST_F(IssueSaleTest, RefusedPostLeavesNothingAndTheCartAsItWas)
{
    office.state().posDocs.refuse = [](const QString&, const Json&) {
        return std::optional<FakeReply>(FakeReply::error(422, QStringLiteral("gift_card.insufficient"),
                                                         QStringLiteral("الرصيد لا يكفي."),
                                                         QStringLiteral("Not enough balance.")));
    };
    add(QStringLiteral("p1"));
    const Footprint before = footprint();
    Tender card = tender("gift_card", "87.50");
    card.ref = QStringLiteral("GC-1");
    const PosError e = refusal(controller->issueSale({card}));
    EXPECT_EQ(e.code(), QStringLiteral("gift_card.insufficient"));
    EXPECT_EQ(e.messageEn(), QStringLiteral("Not enough balance."));
    EXPECT_EQ(footprint(), before);
    EXPECT_EQ(controller->cart().lines().size(), 1);
}

// One cart is taken through a series of states, each of which trips a different check while the
// till stays offline. The sale sequence is read at the end and must still be 0 after all the
// refusals.
TEST_F(IssueSaleTest, ChecksInOrder)
{
    // Stored value while offline is refused before any number is taken.
    add(QStringLiteral("p1"));
    offline();
    await(controller->tick());
    Tender card = tender("gift_card", "87.50");
    card.ref = QStringLiteral("GC-1");
    EXPECT_EQ(refusal(controller->issueSale({card})).code(), QStringLiteral("pos.stored_offline"));
    EXPECT_EQ(refusal(controller->issueSale({tender("credit", "87.50")})).code(), QStringLiteral("pos.credit_needs_customer"));
    controller->cart().setInvoiceSubtype(QStringLiteral("standard"));
    // Paid in cash, so neither the stored value check nor the credit check can answer in place of
    // the one for standard invoices.
    EXPECT_EQ(refusal(controller->issueSale({tender("cash", "87.50")})).code(),
              QStringLiteral("pos.standard_needs_customer"));
    controller->cart().clear();
    EXPECT_EQ(refusal(controller->issueSale({tender("cash", "1")})).code(), QStringLiteral("document.lines_required"));
    controller->lock();
    // The cart is still empty here, yet the answer is about the session and not the lines, so the
    // session is checked first.
    EXPECT_EQ(refusal(controller->issueSale({tender("cash", "1")})).code(), QStringLiteral("auth.session_expired"));
    EXPECT_EQ(store->currentSeq(QStringLiteral("sale")), 0);
}

TEST_F(IssueSaleTest, PrinterFailuresNeverFailACommittedSale)
{
    await(controller->setPrinter(controller->printer().copyWith({.kind = PrinterKind::network,
                                                                 .address = QStringLiteral("10.0.0.9")})));
    // Records the flag of each call, so comparing it with a single true also proves that the
    // receipt was tried once and not again after the failure.
    QList<bool> drawerAsked;
    controller->setPrintReceipt([&](LocalDoc, ReceiptPrintOptions options) -> QCoro::Task<void> {
        drawerAsked.append(options.openDrawer);
        throw PrinterException(QStringLiteral("الورق خلص"), QStringLiteral("Out of paper"));
        // Not reached, but it makes the lambda a coroutine. The exception is then stored in the
        // task and surfaces when it is awaited, as with a real printer routine.
        co_return;
    });
    add(QStringLiteral("p1"));
    const IssuedDoc out = sell({tender("cash", "100")});
    ASSERT_TRUE(out.printError.has_value());
    EXPECT_EQ(out.printError->messageEn(), QStringLiteral("Out of paper"));
    EXPECT_EQ(drawerAsked, QList<bool>{true});
    EXPECT_TRUE(store->doc(out.doc.localNumber).has_value());

    // An error that is not a printer error must not fail the sale either. It still yields a
    // printError and is also reported under "receipt print".
    controller->setPrintReceipt([](LocalDoc, ReceiptPrintOptions) -> QCoro::Task<void> {
        throw std::runtime_error("layout bug");
        co_return;
    });
    add(QStringLiteral("p2"));
    const IssuedDoc bug = sell({tender("mada", "2.50")});
    ASSERT_TRUE(bug.printError.has_value());
    EXPECT_TRUE(reports.contains(QStringLiteral("receipt print")));
    EXPECT_TRUE(controller->cart().isEmpty());
}

// The list holds 2999 entries and the sale adds two, making 3001. One must go to keep 3000, and it
// is the oldest, "old|0", while "old|1" stays.
TEST_F(IssueSaleTest, SoldSerialsAreKeptNewestLast)
{
    QStringList old;
    Json list = Json::array();
    for (int i = 0; i < 2999; ++i)
        list.push_back("old|" + std::to_string(i));
    store->setKv(QStringLiteral("serials.sold"), qstr(list.dump()));
    CartLine line;
    line.key = QStringLiteral("k1");
    line.productId = QStringLiteral("p9");
    line.nameAr = QStringLiteral("هاتف");
    line.quantity = Dec::parse("2");
    line.unitPrice = Dec::parse("10");
    // The spaces around the first serial are trimmed before it is joined to the product id, giving
    // "p9|S1".
    line.serials = {QStringLiteral(" S1 "), QStringLiteral("S2")};
    controller->cart().addLine(line);
    sell({tender("cash", "20")});
    const QSet<QString> sold = controller->soldSerials();
    EXPECT_EQ(sold.size(), 3000);
    EXPECT_TRUE(sold.contains(QStringLiteral("p9|S1")));
    EXPECT_TRUE(sold.contains(QStringLiteral("p9|S2")));
    EXPECT_FALSE(sold.contains(QStringLiteral("old|0")));
    EXPECT_TRUE(sold.contains(QStringLiteral("old|1")));
}

TEST_F(IssueSaleTest, RestaurantOrderKeepsItsNumber)
{
    add(QStringLiteral("p2"));
    controller->cart().setOrderNo(17);
    SaleExtras extras;
    extras.notes = QStringLiteral("طلب 17");
    // Extra keys land at the top level of the document, whereas the notes go into the payload.
    extras.extra = Json{{"callTrackUrl", "https://t.example/17"}};
    const IssuedDoc issued = sell({tender("cash", "2.50")}, extras);
    EXPECT_EQ(issued.doc.json["orderNo"], 17);
    EXPECT_EQ(issued.doc.json["callTrackUrl"], "https://t.example/17");
    EXPECT_EQ(issued.doc.json["payload"]["notes"], "طلب 17");
    // The sale used the number set on the cart, so the day's own count has not moved and still
    // offers 1.
    EXPECT_EQ(controller->nextOrderNo(), 1);
}

} // namespace

namespace {

TEST_F(IssueSaleTest, DrawerKickWithoutAReceiptOnlyForCash)
{
    // Auto-print off, the printer's drawer setting on: a cash sale kicks the
    // drawer; a card sale does not; no printer at all kicks nothing.
    await(controller->setPrinter(controller->printer().copyWith(
        {.kind = PrinterKind::network, .address = QStringLiteral("10.0.0.9"), .openDrawer = true, .autoPrint = false})));
    add(QStringLiteral("p2"));
    sell({tender("cash", "2.50")});
    // The count runs on through the whole test, so staying at 1 after the later sales means that
    // they sent nothing.
    EXPECT_EQ(printer.jobs().size(), 1);
    add(QStringLiteral("p2"));
    sell({tender("mada", "2.50")});
    EXPECT_EQ(printer.jobs().size(), 1);

    await(controller->setPrinter(controller->printer().copyWith({.kind = PrinterKind::none})));
    add(QStringLiteral("p2"));
    sell({tender("cash", "2.50")});
    EXPECT_EQ(printer.jobs().size(), 1);
}

TEST_F(IssueSaleTest, EveryRiyadhDayStartsItsOrderNumbersAgain)
{
    add(QStringLiteral("p2"));
    sell({tender("cash", "2.50")});
    add(QStringLiteral("p2"));
    EXPECT_EQ(sell({tender("cash", "2.50")}).doc.json["orderNo"], 2);
    // Riyadh keeps the same offset all year, so 24 hours lead to the next local date whatever time
    // the test clock starts at.
    clock.advance(24LL * 3600 * 1000);
    EXPECT_EQ(controller->nextOrderNo(), 1);
    add(QStringLiteral("p2"));
    EXPECT_EQ(sell({tender("cash", "2.50")}).doc.json["orderNo"], 1);
}

} // namespace

namespace {

// Paid in cash with the till online, the invoice type alone decides the route: one direct post, an
// empty outbox and a document id at once. The local signer is not called and its counter stays at
// 0.
TEST_F(IssueSaleTest, StandardInvoiceIsPostedAtOnceAndNeverSignedHere)
{
    Customer buyer;
    buyer.id = QStringLiteral("c-1");
    buyer.kind = QStringLiteral("business");
    buyer.nameAr = QStringLiteral("شركة الأفق");
    buyer.vatNumber = QStringLiteral("311111111100003");
    add(QStringLiteral("p1"));
    controller->cart().setCustomer(buyer);
    controller->cart().setInvoiceSubtype(QStringLiteral("standard"));
    const IssuedDoc issued = sell({tender("cash", "87.50")});
    EXPECT_EQ(office.state().posDocs.salePosts, 1);
    EXPECT_TRUE(signer.signCalls().isEmpty());
    EXPECT_TRUE(issued.doc.documentId.has_value());
    EXPECT_TRUE(store->outbox().empty());
    EXPECT_EQ(issued.doc.json["invoiceSubtype"], "standard");
    EXPECT_EQ(issued.doc.json["buyer"]["vatNumber"], "311111111100003");
    EXPECT_EQ(store->currentSeq(QStringLiteral("icv")), 0);
}

} // namespace

namespace {

// A sale with an order discount whose VAT is worked out line by line: the
// receipt the till prints of it adds up as printed, its rounding included.
TEST_F(IssueSaleTest, ADiscountedSalesReceiptAddsUpAsPrinted)
{
    const Product* water = controller->catalog().productById(QStringLiteral("p2"));
    const Product* other = controller->catalog().productById(QStringLiteral("p1"));
    ASSERT_TRUE(water && other);
    AddOptions waters;
    waters.quantity = Dec::parse("3");
    waters.unitPrice = QStringLiteral("1.50");
    controller->cart().add(*water, waters);
    AddOptions tomatoes;
    tomatoes.quantity = Dec::parse("1.25");
    tomatoes.unitPrice = QStringLiteral("6.00");
    controller->cart().add(*other, tomatoes);
    controller->cart().setCartDiscount(Dec::parse("2.40"), QStringLiteral("u-super"), QStringLiteral("20%"));
    controller->cartChanged();
    // The sum due is taken from the cart's totals and not worked out as 12.00 less 2.40. That
    // would give 9.60, one halala more than the sale asks for.
    const Dec due = Dec::parse(controller->cart().totals().doc.payable);
    const IssuedDoc issued = sell({Tender{QStringLiteral("cash"), due}});

    const ReceiptData r = receiptFromDoc(ControllerPrintHost(*controller).receiptSource(), issued.doc);
    EXPECT_EQ(r.subtotal, "12.00");
    ASSERT_TRUE(r.discountShown.has_value());
    // Adds up the printed figures as a customer would: 12.00 less 2.40 less 0.01 is 9.59. A
    // receipt without a rounding line counts as zero.
    const Dec printed = Dec::parse(r.subtotal) - Dec::parse(*r.discountShown) + Dec::parse(r.rounding.value_or("0"));
    EXPECT_EQ(printed.toFixed(2), r.payable) << "subtotal " << r.subtotal.toStdString() << ", discount "
                                             << r.discountShown->toStdString() << ", total " << r.payable.toStdString();
    // 3 waters (4.50) and 1.25 kg tomatoes (7.50), 20 % off: the VAT of the
    // lines before VAT makes 9.59, a halala under 9.60.
    EXPECT_EQ(r.payable, "9.59");
    EXPECT_EQ(r.rounding, QStringLiteral("-0.01"));
}

} // namespace
