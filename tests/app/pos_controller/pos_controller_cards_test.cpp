// Card charges on a terminal that answers, declines, never answers or
// answers late, and the terminal-transaction records behind them.
#include "till_ops_fixture.h"

#include "hardware/display_payment_terminal.h"
#include "hardware/manual_terminal.h"
#include "scripted_payment_terminal.h"

using namespace pos;
using namespace pos::test;

namespace {

// Runs the controller's card charges against scripted, display and manual terminals, and checks
// both what the cashier gets back and what the fake back office was told. A charge's localId ties
// everything together: the terminal's request, the records, the tender, the list of late approvals
// and the re-check. A test arms the terminal first, then starts the charge, then compares the
// outcome with the recorded statuses. When the till gives up, the charge ends without a tender,
// and an approval arriving afterwards goes to lateCardApprovals, from where recheckCard or
// resolveLateCardApproval takes it off.
class CardsTest : public TillOpsFixture {
protected:
    void SetUp() override
    {
        TillOpsFixture::SetUp();
        terminal = std::make_shared<ScriptedPaymentTerminal>(TerminalVendor::geidea);
    }

    // Statuses in the order the back office holds the records, across the whole test, so one
    // charge reads as pending followed by its final status. A record without a status shows up as
    // an empty string instead of throwing.
    QStringList recordedStatuses()
    {
        QStringList out;
        for (const Json& record : office.state().tillOps.terminalTxns)
            out.append(QString::fromStdString(record.value("status", "")));
        return out;
    }

    // A charge the terminal does not answer in time: the till gives up.
    TerminalCharge chargeUnanswered(std::shared_ptr<PaymentTerminal> on, const char* amount,
                                    const QString& method = QStringLiteral("mada"))
    {
        // A QCoro task starts running when it is created, so the charge is already waiting on the
        // terminal when the limit passes on the next line. Awaiting it here first would block
        // before the limit could be made to pass. The check is an EXPECT because gtest's ASSERT
        // macros need a function returning void.
        QCoro::Task<TerminalCharge> task = controller->chargeCard(std::move(on), Dec::of(amount), method);
        EXPECT_TRUE(cardTimeLimitPasses());
        return await(std::move(task));
    }

    // Shared because chargeCard takes a shared pointer, while the test keeps its own handle to
    // release a held answer or to read which ids were charged.
    std::shared_ptr<ScriptedPaymentTerminal> terminal;
};

TEST_F(CardsTest, ApprovedChargeGivesATenderTiedToItsRecord)
{
    signIn();
    // The shift comes before the charge because the record carries the shift's localId, which is
    // compared at the end.
    await(controller->openShift({}));
    await(controller->settle());
    terminal->answer(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-1")));
    const TerminalCharge charge = await(controller->chargeCard(terminal, Dec::of("115"), QStringLiteral("mada")));
    EXPECT_EQ(charge.outcome, TerminalOutcome::approved);
    ASSERT_TRUE(charge.tender);
    EXPECT_EQ(charge.tender->method, QStringLiteral("mada"));
    EXPECT_EQ(charge.tender->amount, Dec::of("115"));
    EXPECT_EQ(charge.tender->terminalRef, QStringLiteral("RRN-1"));
    EXPECT_EQ(charge.tender->provider, QStringLiteral("geidea"));
    // The tender points at the record through the charge's localId, the same id the terminal was
    // charged with. This link lets a sale, a re-check or a void find the card transaction again.
    EXPECT_EQ(charge.tender->terminalTxnId, charge.localId);
    EXPECT_EQ(terminal->chargedIds(), QStringList{charge.localId});
    EXPECT_EQ(recordedStatuses(), (QStringList{QStringLiteral("pending"), QStringLiteral("approved")}));
    // The last record is the approval, as the status list above has just shown. The amount given
    // as 115 is recorded as text with two decimals, 115.00.
    const Json& approved = office.state().tillOps.terminalTxns.last();
    EXPECT_EQ(approved["localId"], utf8(charge.localId));
    EXPECT_EQ(approved["amount"], "115.00");
    EXPECT_EQ(approved["rrn"], "RRN-1");
    EXPECT_EQ(approved["cardLast4"], "4242");
    EXPECT_EQ(approved["shiftLocalId"], utf8(controller->shift()->localId));
    EXPECT_FALSE(controller->cardBusy());
}

TEST_F(CardsTest, DeclineIsRecordedWithItsMessage)
{
    signIn();
    TerminalResult declined = ScriptedPaymentTerminal::declined();
    // Longer than a record may carry: of these 400 characters, 300 must arrive in the record's
    // error field.
    declined.messageEn = QString(400, QLatin1Char('x'));
    terminal->answer(declined);
    const TerminalCharge charge = await(controller->chargeCard(terminal, Dec::of("10"), QStringLiteral("card")));
    EXPECT_EQ(charge.outcome, TerminalOutcome::declined);
    EXPECT_FALSE(charge.tender);
    EXPECT_EQ(recordedStatuses().last(), QStringLiteral("declined"));
    EXPECT_EQ(office.state().tillOps.terminalTxns.last()["error"].get<std::string>().size(), 300u);
}

TEST_F(CardsTest, TerminalThatNeverAnswersTimesOutWithoutATender)
{
    signIn();
    terminal->neverAnswer();
    // The charge ends through the till's own limit, so the outcome is timeout and not declined:
    // silence does not prove that no money was taken, and the message has to warn against charging
    // again.
    const TerminalCharge charge = chargeUnanswered(terminal, "50");
    EXPECT_EQ(charge.outcome, TerminalOutcome::timeout);
    EXPECT_FALSE(charge.tender);
    EXPECT_EQ(charge.messageEn,
              QStringLiteral("The terminal did not answer in time. Do not charge again: check first whether it went through."));
    EXPECT_EQ(recordedStatuses(), (QStringList{QStringLiteral("pending"), QStringLiteral("timeout")}));
    EXPECT_EQ(office.state().tillOps.terminalTxns.last()["error"], "no answer from the terminal");
    EXPECT_FALSE(controller->cardBusy());

    // Still unknown: neither the back office nor the terminal can tell.
    office.state().tillOps.txnByLocal.remove(charge.localId);
    // The entry for this localId was just removed, so the back office has nothing to say about it.
    // The re-check must then stay at timeout without a tender; reporting a decline would invite a
    // second charge.
    const TerminalCharge again = await(controller->recheckCard(charge, terminal));
    EXPECT_EQ(again.outcome, TerminalOutcome::timeout);
    EXPECT_FALSE(again.tender);
    EXPECT_TRUE(again.messageEn->startsWith(QStringLiteral("Still unknown.")));
}

TEST_F(CardsTest, LostAnswerIsNeverTreatedAsNoCharge)
{
    signIn();
    TerminalResult lost;
    // The terminal does answer here, only without knowing the result, so no time limit has to pass
    // and the charge is awaited directly. The controller must treat this like silence.
    lost.outcome = TerminalOutcome::unknown;
    lost.messageEn = QStringLiteral("The customer display disconnected.");
    terminal->answer(lost);
    const TerminalCharge charge = await(controller->chargeCard(terminal, Dec::of("12"), QStringLiteral("mada")));
    // Not "unavailable": that would send the flow to charge again by hand.
    EXPECT_EQ(charge.outcome, TerminalOutcome::timeout);
    EXPECT_TRUE(charge.messageEn->startsWith(QStringLiteral("The terminal did not answer in time. Do not charge again")));
    EXPECT_EQ(recordedStatuses(), (QStringList{QStringLiteral("pending"), QStringLiteral("timeout")}));
}

// The money is either recorded or never taken, and the cashier is told which.
class LateAnswerTest : public CardsTest, public ::testing::WithParamInterface<bool> {};

// Runs once online and once offline. The order matters: the charge times out, the terminal is
// still holding its approval, the line may drop, and only then is the answer released.
TEST_P(LateAnswerTest, LateApprovalIsRecordedAndReachesTheCashier)
{
    const bool connected = GetParam();
    signIn();
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-LATE")));
    const TerminalCharge charge = chargeUnanswered(terminal, "75");
    ASSERT_EQ(charge.outcome, TerminalOutcome::timeout);
    EXPECT_FALSE(charge.tender);
    ASSERT_TRUE(terminal->holding());
    // Dropping the line at this point means the charge itself ran online, and the late approval is
    // the write that has to wait in the outbox.
    if (!connected)
        goOffline();

    terminal->release();
    // No task of the test is waiting for the late answer, since the charge has already returned.
    // The loop is spun until the approval is listed, and settle then lets its record be sent or
    // queued.
    ASSERT_TRUE(spinUntil([this] { return !controller->lateCardApprovals().isEmpty(); }));
    await(controller->settle());
    EXPECT_EQ(controller->lateCardApprovals().first().charge.localId, charge.localId);
    if (connected) {
        EXPECT_EQ(recordedStatuses().last(), QStringLiteral("approved"));
        EXPECT_EQ(office.state().tillOps.terminalTxns.last()["rrn"], "RRN-LATE");
    } else {
        // The newest queued item must be the approval; others may stand before it, so no count is
        // checked.
        const std::vector<OutboxItem> queued = outboxOf(QStringLiteral("terminal_txn"));
        ASSERT_FALSE(queued.empty());
        EXPECT_EQ(queued.back().payload["status"], "approved");
        EXPECT_EQ(queued.back().payload["rrn"], "RRN-LATE");
    }

    // The re-check hands over the tender of the money that was taken.
    const TerminalCharge checked = await(controller->recheckCard(charge, terminal));
    // The same result is expected offline, so the approval the till heard itself must be enough
    // without asking the back office.
    EXPECT_EQ(checked.outcome, TerminalOutcome::approved);
    ASSERT_TRUE(checked.tender);
    EXPECT_EQ(checked.tender->terminalRef, QStringLiteral("RRN-LATE"));
    EXPECT_EQ(checked.tender->terminalTxnId, charge.localId);
    // Handing out the tender takes the approval off the list. If it stayed there, the same money
    // could be used for another sale.
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Connection, LateAnswerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "online" : "offline"; });

TEST_F(CardsTest, NoSecondChargeWhileOneWaits)
{
    signIn();
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-2")));
    QCoro::Task<TerminalCharge> first = controller->chargeCard(terminal, Dec::of("20"), QStringLiteral("mada"));
    // Waits until the first charge has reached the terminal and is held there, so the second one
    // truly meets a charge in progress.
    ASSERT_TRUE(spinUntil([this] { return terminal->holding(); }));
    EXPECT_TRUE(controller->cardBusy());
    EXPECT_EQ(refusal(controller->chargeCard(terminal, Dec::of("20"), QStringLiteral("mada"))).code(),
              QStringLiteral("pos.card_busy"));
    terminal->release();
    const TerminalCharge charge = await(std::move(first));
    EXPECT_EQ(charge.outcome, TerminalOutcome::approved);
    // A single charged id shows that the second charge was refused before it reached the terminal,
    // not just reported as refused.
    EXPECT_EQ(terminal->chargedIds().size(), 1);
    EXPECT_FALSE(controller->cardBusy());
}

TEST_F(CardsTest, DisplayTerminalIsWithdrawnWhenTheTillGivesUp)
{
    signIn();
    await(hub->start());
    hub->setTerminalReady(true);
    auto noPrompt = [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    // With the hub running and its terminal ready, the display is chosen over the manual code, so
    // the prompt is only there to fill the parameter and supplies no code.
    const std::shared_ptr<PaymentTerminal> display = controller->terminalFor(noPrompt);
    ASSERT_TRUE(dynamic_cast<DisplayPaymentTerminal*>(display.get()));
    const TerminalCharge charge = chargeUnanswered(display, "30");
    EXPECT_EQ(charge.outcome, TerminalOutcome::timeout);
    ASSERT_FALSE(hub->published().isEmpty());
    // The last frame must have lost the payment request but kept the cart, so the customer can no
    // longer pay a charge the till has given up on.
    EXPECT_FALSE(hub->published().last().contains("pay"));
    EXPECT_TRUE(hub->published().last().contains("lines"));

    // The customer may have paid just before the request was withdrawn. A reply carrying the
    // charge's localId must therefore still be recorded and listed, although nobody is waiting for
    // it.
    TerminalResult late = ScriptedPaymentTerminal::approved(QStringLiteral("RRN-D"));
    hub->receive(DisplayPaymentTerminal::replyOf(charge.localId, late));
    await(controller->settle());
    ASSERT_EQ(controller->lateCardApprovals().size(), 1);
    EXPECT_EQ(recordedStatuses().last(), QStringLiteral("approved"));
}

TEST_F(CardsTest, DisplayTerminalShowsTheRequestBesideTheCart)
{
    signIn();
    await(hub->start());
    hub->setTerminalReady(true);
    // Leaves the charge 30 seconds, room for the request to be published, checked and answered
    // before the till gives up.
    controller->setCardTimeLimit(std::chrono::seconds(30));
    controller->cart().addCustom(QStringLiteral("قهوة"), Dec::of("30"));
    controller->cartChanged();
    auto noPrompt = [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    QCoro::Task<TerminalCharge> running =
        controller->chargeCard(controller->terminalFor(noPrompt), Dec::of("30"), QStringLiteral("mada"));
    ASSERT_TRUE(spinUntil([this] { return !hub->published().isEmpty() && hub->published().last().contains("pay"); }));

    // The frame already sent and the state built on request must agree, so both are checked for
    // the request and for the cart line beside it.
    for (const Json& state : {hub->published().last(), controller->displayState()}) {
        EXPECT_EQ(state["pay"]["amount"], "30.00");
        ASSERT_EQ(state["lines"].size(), 1u);
        EXPECT_EQ(state["lines"][0]["name"], "قهوة");
        EXPECT_EQ(state["total"], "30.00");
    }
    // The charge has not returned yet, so its id is read from the published request. The reply
    // must carry that id to be matched with the charge.
    const QString id = QString::fromStdString(hub->published().last()["pay"]["id"].get<std::string>());
    hub->receive(DisplayPaymentTerminal::replyOf(id, ScriptedPaymentTerminal::approved(QStringLiteral("RRN-D"))));
    const TerminalCharge charge = await(std::move(running));
    EXPECT_EQ(charge.outcome, TerminalOutcome::approved);
    // After the answer the request disappears from both views while the cart line stays, because
    // paying the charge does not empty the cart.
    for (const Json& state : {hub->published().last(), controller->displayState()}) {
        EXPECT_FALSE(state.contains("pay"));
        EXPECT_EQ(state["lines"].size(), 1u);
    }
}

// The display's own wait outlasts the till's here, so its answer reaches the
// till twice: through the terminal and through the till's late-answer link.
// One charge never pays for two sales.
TEST_F(CardsTest, LateApprovalHeardTwiceIsListedOnce)
{
    signIn();
    await(hub->start());
    hub->setTerminalReady(true);
    QPointer<PosController> till(controller.get());
    // The terminal is shared with the running charge and may call this after the test's own handle
    // is gone, so the controller is held through a QPointer that turns null when it is destroyed.
    DisplayPaymentTerminal::Show show = [till](std::optional<Json> request) {
        if (till)
            till->showPayOnDisplay(std::move(request));
    };
    // One hour keeps the terminal waiting after the till has given up, which opens both paths for
    // the same reply.
    auto display = std::make_shared<DisplayPaymentTerminal>(std::move(show), hub, std::chrono::hours(1));
    const TerminalCharge charge = chargeUnanswered(display, "45");
    ASSERT_EQ(charge.outcome, TerminalOutcome::timeout);

    // Counted before the reply, so that a higher count afterwards shows the terminal's own wait
    // has ended.
    const qsizetype frames = hub->published().size();
    hub->receive(DisplayPaymentTerminal::replyOf(charge.localId, ScriptedPaymentTerminal::approved(QStringLiteral("RRN-2X"))));
    // The terminal's own wait ends a turn of the loop later, withdrawing its
    // request once more, and then hands its answer on.
    ASSERT_TRUE(spinUntil([&] { return hub->published().size() > frames; }));
    await(controller->settle());
    EXPECT_EQ(controller->lateCardApprovals().size(), 1);
    // A single entry in the list is not enough, as the approval could still have been recorded
    // twice. Only approved records of this charge are counted, leaving out its pending and timeout
    // ones.
    int approvedRecords = 0;
    for (const Json& record : office.state().tillOps.terminalTxns) {
        if (record.value("localId", "") == utf8(charge.localId) && record.value("status", "") == "approved")
            ++approvedRecords;
    }
    EXPECT_EQ(approvedRecords, 1);
}

TEST_F(CardsTest, ManualCodeTypedAfterTheLimitIsKeptForTheCashier)
{
    signIn();
    // Stands for a cashier who is still typing: the prompt is suspended until the gate opens. The
    // coroutine uses the gate by reference, so the gate has to outlive the charge.
    Gate typed;
    ManualTerminal::AskCode prompt = [&typed](QString, QString) -> QCoro::Task<std::optional<QString>> {
        co_await typed.wait();
        co_return std::optional<QString>(QStringLiteral("7788"));
    };
    const TerminalCharge charge = chargeUnanswered(controller->terminalFor(prompt), "8", QStringLiteral("card"));
    EXPECT_EQ(charge.outcome, TerminalOutcome::timeout);
    EXPECT_FALSE(charge.tender);

    // Not the charge's tender, but not lost either: the cashier resolves it.
    typed.open();
    ASSERT_TRUE(spinUntil([this] { return !controller->lateCardApprovals().isEmpty(); }));
    EXPECT_EQ(controller->lateCardApprovals().first().result.reference, QStringLiteral("7788"));
    // Resolving by the charge's localId removes the approval without producing a tender, unlike
    // the re-check, which hands one over.
    controller->resolveLateCardApproval(charge.localId);
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
}

TEST_F(CardsTest, RecheckAnswersFromTheBackOffice)
{
    signIn();
    TerminalCharge charge;
    charge.localId = QStringLiteral("TT-1");
    charge.outcome = TerminalOutcome::timeout;
    charge.amount = Dec::of("40");
    charge.method = QStringLiteral("mada");
    charge.provider = QStringLiteral("manual");
    // Each step below overwrites the entry of the same charge, so the re-check is asked about one
    // id in three different states.
    auto& known = office.state().tillOps.txnByLocal;

    // The transaction already belongs to an invoice. The re-check reports it as approved and names
    // the invoice, but gives no tender, since that money has already paid for a sale.
    known[charge.localId] = Json{{"document", {{"number", "INV-5"}}}};
    TerminalCharge checked = await(controller->recheckCard(charge, terminal));
    EXPECT_EQ(checked.outcome, TerminalOutcome::approved);
    EXPECT_EQ(checked.invoicedAs, QStringLiteral("INV-5"));
    EXPECT_FALSE(checked.tender);

    // Approved but not tied to a document, so the money is free to use and comes back as a tender
    // with the recorded reference. The charge's manual provider is left out of the tender.
    known[charge.localId] = Json{{"status", "approved"}, {"rrn", "RRN-BO"}};
    checked = await(controller->recheckCard(charge, terminal));
    ASSERT_TRUE(checked.tender);
    EXPECT_EQ(checked.tender->terminalRef, QStringLiteral("RRN-BO"));
    EXPECT_FALSE(checked.tender->provider);

    // A reversed transaction holds no money any more, so it counts as declined.
    known[charge.localId] = Json{{"status", "reversed"}};
    checked = await(controller->recheckCard(charge, terminal));
    EXPECT_EQ(checked.outcome, TerminalOutcome::declined);
    // The back office's answer is enough in all three states: the re-check writes no new record
    // and never asks the terminal for its status.
    EXPECT_TRUE(office.state().tillOps.terminalTxns.isEmpty());
    EXPECT_TRUE(terminal->statusAsked().isEmpty());
}

TEST_F(CardsTest, ManualCodeNeedsFourCharacters)
{
    signIn();
    TerminalCharge charge;
    charge.localId = QStringLiteral("TT-2");
    charge.amount = Dec::of("9");
    charge.method = QStringLiteral("card");
    charge.provider = QStringLiteral("manual");
    // The text has five characters but only three after trimming, so it is refused and nothing is
    // recorded. Below, the same spaces around 1234 leave four characters, which pass and are
    // stored trimmed.
    EXPECT_FALSE(await(controller->confirmCardManually(charge, QStringLiteral(" 123 "))));
    EXPECT_TRUE(office.state().tillOps.terminalTxns.isEmpty());
    const std::optional<Tender> tender = await(controller->confirmCardManually(charge, QStringLiteral(" 1234 ")));
    ASSERT_TRUE(tender);
    EXPECT_EQ(tender->terminalRef, QStringLiteral("1234"));
    EXPECT_FALSE(tender->provider);
    EXPECT_EQ(office.state().tillOps.terminalTxns.last()["rrn"], "1234");
}

TEST_F(CardsTest, ChargingWithoutACashierRecordsNothing)
{
    // Nobody is signed in. The charge still runs and is approved, but its record is neither sent
    // nor left in the outbox.
    const TerminalCharge charge = await(controller->chargeCard(terminal, Dec::of("5"), QStringLiteral("mada")));
    EXPECT_EQ(charge.outcome, TerminalOutcome::approved);
    EXPECT_TRUE(office.state().tillOps.terminalTxns.isEmpty());
    EXPECT_TRUE(outboxOf(QStringLiteral("terminal_txn")).empty());
}

TEST_F(CardsTest, UnconfiguredVendorRecordsCancelled)
{
    signIn();
    controller->setTerminal(TerminalVendor::neoleap);
    auto noPrompt = [](QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    const TerminalCharge charge = await(controller->chargeCard(controller->terminalFor(noPrompt), Dec::of("5"), QStringLiteral("mada")));
    EXPECT_EQ(charge.outcome, TerminalOutcome::unavailable);
    EXPECT_EQ(charge.provider, QStringLiteral("neoleap"));
    // An unavailable terminal took no money, so the pending record is closed as cancelled and not
    // as timeout, which would leave the charge open to a re-check.
    EXPECT_EQ(recordedStatuses(), (QStringList{QStringLiteral("pending"), QStringLiteral("cancelled")}));
    EXPECT_EQ(office.state().tillOps.terminalTxns.last()["error"], utf8(*charge.messageEn));
}

// One reply of the back office to a record, and whether the record must stay in the outbox after
// it.
struct RecordCase {
    const char* name;
    FakeReply reply;
    bool queued;
};

// Replies that may pass, such as 500, 503, 408, 429 or a dropped connection, keep the record for
// another try. The refusals 422 and 409 would come back the same each time, so the record is not
// kept.
TEST_F(CardsTest, RecordsAreKeptUnlessFinallyRefused)
{
    const RecordCase cases[] = {
        {"internal_error", FakeReply::error(500, QStringLiteral("internal")), true},
        {"server_error", FakeReply::error(503, QStringLiteral("http.503")), true},
        {"request_timeout", FakeReply::error(408, QStringLiteral("http.408")), true},
        {"too_many", FakeReply::error(429, QStringLiteral("rate.limited")), true},
        {"network", FakeReply::dropped(), true},
        {"refused", FakeReply::error(422, QStringLiteral("validation.failed")), false},
        {"final", FakeReply::error(409, QStringLiteral("pos.terminal_txn_final")), false},
    };
    signIn();
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left the till offline. It must be online again, or the record
        // would be queued without ever meeting the scripted reply.
        online();
        await(controller->tick());
        ASSERT_TRUE(controller->online());
        office.script(QStringLiteral("/v1/pos/terminal-txns"), c.reply);
        // Taken after the tick, which may have pushed what an earlier case left behind. The check
        // below is therefore relative: one more item for a 503, the same number for a 422.
        const size_t before = outboxOf(QStringLiteral("terminal_txn")).size();
        TerminalCharge charge;
        charge.localId = QStringLiteral("TT-") + QString::fromLatin1(c.name);
        charge.amount = Dec::of("1");
        charge.method = QStringLiteral("mada");
        charge.provider = QStringLiteral("manual");
        Tender tender;
        tender.method = QStringLiteral("mada");
        tender.amount = Dec::of("1");
        tender.terminalTxnId = charge.localId;
        // Voiding writes a record from the tender alone, so no terminal has to take part in the
        // case.
        await(controller->voidCardTender(tender));
        EXPECT_EQ(outboxOf(QStringLiteral("terminal_txn")).size(), before + (c.queued ? 1 : 0));
        // The scripted reply stays in force until cleared, and would otherwise also answer the
        // retries made while the next case comes online.
        office.clearScripts();
    }
}

} // namespace
