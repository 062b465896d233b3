// The card charge flow over a real till and the fake back office: terminals
// that answer, decline, cannot be used, never answer or answer late, and
// the cashier's choices about a charge nobody answered.
#include "retail/card_charge_flow.h"

#include "screen_fixture.h"
#include "scripted_payment_terminal.h"

#include "hardware/manual_terminal.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_keys.h"

#include <QDialog>
#include <QLineEdit>

using namespace pos;
using namespace pos::test;

namespace {

// The message for a charge left unanswered, shared by the tests that leave by the button and by
// Escape.
const QString kLeft = QStringLiteral(
    "No card payment was added. The transaction stays in «Terminal reconciliation» for the manager.");

// Sets up a till with a signed-in cashier and two ways to start a charge: charge uses the scripted
// terminal, chargeOnTill the terminal set in the controller. Both send what the cashier is told to
// the same list, and the back office records are read from the fake office's state.
class CardFlowTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        await(controller->settle());
        show<QWidget>();
        // The tests compare whole sentences, so the language is fixed to English.
        setLanguage(QStringLiteral("en"));
        terminal = std::make_shared<ScriptedPaymentTerminal>(TerminalVendor::geidea);
    }

    // The flow on the scripted terminal.
    QCoro::Task<std::optional<Tender>> charge(const QString& amount, const QString& method = QStringLiteral("mada"))
    {
        // The terminal is copied into the lambda when the charge starts. A test may put another
        // one in place before that, and the running flow keeps its own alive. The scripted
        // terminal needs no typed code, so the code prompt it is offered goes unused.
        return chargeCardFlowWith(screen, *controller, Dec::parse(amount), method, collect(),
                                  [t = terminal](ManualTerminal::AskCode) -> std::shared_ptr<PaymentTerminal> { return t; });
    }

    // The flow on the terminal the till picks itself.
    QCoro::Task<std::optional<Tender>> chargeOnTill(const QString& amount)
    {
        // The choice of terminal is the till's, so setTerminal has to be called before this.
        return chargeCardFlow(screen, *controller, Dec::parse(amount), QStringLiteral("card"), collect());
    }

    std::function<void(const QString&)> collect()
    {
        // Writes into the fixture, so the flow that holds this callback must not outlive the test.
        return [this](const QString& text) { messages.append(text); };
    }

    QDialog* dialog(const QString& key) { return root->findChild<QDialog*>(key); }

    ::testing::AssertionResult opened(const QString& key)
    {
        if (waitFor([&] { return dialog(key) && dialog(key)->isVisible(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no dialog " << key.toStdString();
    }

    bool isOpen(const QString& key) { return dialog(key) && dialog(key)->isVisible(); }

    QStringList textsOf(const QString& key)
    {
        // Uses the dialog without a null check: call it only after opened has succeeded. The
        // search goes through all levels of children, so the order and the number of texts depend
        // on the layout, and the tests look for one text instead of comparing the list.
        QStringList out;
        for (const t1ui::T1Text* text : dialog(key)->findChildren<t1ui::T1Text*>())
            out.append(text->text());
        return out;
    }

    // Types a code into the approval prompt and answers it.
    ::testing::AssertionResult keyCode(const QString& code)
    {
        if (auto open = opened(QStringLiteral("approval-code-dialog")); !open)
            return open;
        auto* input = root->findChild<QLineEdit*>(QStringLiteral("approval-code"));
        // Text left in the field would otherwise be joined to the new code.
        input->clear();
        QTest::keyClicks(input, code);
        return tap(QStringLiteral("approval-ok"));
    }

    // The status of every record the back office received, in order.
    QStringList recorded()
    {
        // One charge leaves several entries, such as pending and then approved. A record without a
        // status gives an empty string, so it still shows up in a comparison.
        QStringList out;
        for (const Json& record : office.state().tillOps.terminalTxns)
            out.append(QString::fromStdString(record.value("status", "")));
        return out;
    }

    QList<Json> recordsOf(const QString& localId)
    {
        // Keeps one transaction apart from the others, which matters when an unusable terminal and
        // a typed code leave two of them in one test.
        QList<Json> out;
        for (const Json& record : office.state().tillOps.terminalTxns) {
            if (record.value("localId", "") == localId.toStdString())
                out.append(record);
        }
        return out;
    }

    std::shared_ptr<ScriptedPaymentTerminal> terminal;
    // What the flow told the cashier, in order. An empty list is checked too, since several
    // endings must stay silent.
    QStringList messages;
};

// ---- a terminal that answers at once ---------------------------------------------------

struct AnswerCase {
    // One answer of the terminal with what must follow from it: whether a payment comes back, what
    // the cashier is told and the status that the back office holds last.
    const char* name;
    TerminalResult answer;
    bool tender;
    QStringList messages;
    QString lastStatus;
};

// GoogleTest finds this by its name and argument type and prints the case name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Leaves all other fields at their defaults, so the result carries no text from a terminal and the
// flow has to use its own wording.
TerminalResult outcome(TerminalOutcome o)
{
    TerminalResult result;
    result.outcome = o;
    return result;
}

// A decline is always explained, with the terminal's text if it has one and with the flow's own
// otherwise. A cancellation is the customer's or cashier's own act and gets no message.
const AnswerCase kAnswerCases[] = {
    {"approved", ScriptedPaymentTerminal::approved(QStringLiteral("RRN-1")), true, {}, QStringLiteral("approved")},
    {"declined_with_the_terminals_text", ScriptedPaymentTerminal::declined(), false,
     {QStringLiteral("The bank declined the card.")}, QStringLiteral("declined")},
    {"declined_without_text", outcome(TerminalOutcome::declined), false,
     {QStringLiteral("The terminal declined — no money taken, no invoice.")}, QStringLiteral("declined")},
    {"cancelled_says_nothing", outcome(TerminalOutcome::cancelled), false, {}, QStringLiteral("cancelled")},
};

class AnswerCases : public CardFlowTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerCases, EndsWithTheTerminalsAnswer)
{
    const AnswerCase& c = GetParam();
    // Has to come before the charge, because the task starts to run when it is called.
    terminal->answer(c.answer);
    const std::optional<Tender> tender = await(charge(QStringLiteral("115")));
    // Stops the test here if nothing was charged, as taking the first id of an empty list is not
    // allowed.
    ASSERT_EQ(terminal->chargedIds().size(), 1);
    const QString id = terminal->chargedIds().first();
    EXPECT_EQ(tender.has_value(), c.tender);
    if (tender) {
        EXPECT_EQ(tender->method, QStringLiteral("mada"));
        EXPECT_EQ(tender->amount, Dec::parse("115"));
        // The fixed reference is enough, since the approved row is the one case that gets a
        // payment.
        EXPECT_EQ(tender->terminalRef, QStringLiteral("RRN-1"));
        EXPECT_EQ(tender->provider, QStringLiteral("geidea"));
        // The payment carries the id under which the terminal was charged, which ties it to the
        // back office's record.
        EXPECT_EQ(tender->terminalTxnId, id);
    }
    EXPECT_EQ(messages, c.messages);
    // The charge is recorded as pending before its outcome, so the back office knows of it even if
    // no answer comes.
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("pending"), c.lastStatus}));
    EXPECT_FALSE(isOpen(QStringLiteral("txn-timeout")));
    EXPECT_FALSE(controller->cardBusy());
}

// The case names become part of the test names, so they must be unique and keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Terminal, AnswerCases, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ---- the manual terminal and a terminal that cannot be used ----------------------------

struct KeyedCase {
    const char* name;
    TerminalVendor vendor;
    std::optional<QString> code; // none: the prompt is cancelled
    // The reference expected on the payment. None means that no payment may come back, be it for a
    // cancelled prompt or a refused code.
    std::optional<QString> reference;
    int unusableMessages; // messages before the final one
    std::optional<QString> finalMessage;
};

void PrintTo(const KeyedCase& c, std::ostream* os)
{
    *os << c.name;
}

// The length rule shows in the codes: 123 is refused and 7788 is taken. An unusable vendor is not
// the end of the charge: the flow says why and then asks for a code just as for the manual
// terminal.
const KeyedCase kKeyedCases[] = {
    {"manual_code_taken", TerminalVendor::manual, QStringLiteral("7788"), QStringLiteral("7788"), 0, std::nullopt},
    {"manual_prompt_cancelled", TerminalVendor::manual, std::nullopt, std::nullopt, 0, std::nullopt},
    {"manual_code_too_short", TerminalVendor::manual, QStringLiteral("123"), std::nullopt, 0,
     QStringLiteral("The approval code is too short — type it as printed on the terminal slip.")},
    {"unusable_vendor_falls_back_to_the_code", TerminalVendor::geidea, QStringLiteral("5566"), QStringLiteral("5566"), 1,
     std::nullopt},
    {"unusable_vendor_then_cancelled", TerminalVendor::geidea, std::nullopt, std::nullopt, 1, std::nullopt},
};

class KeyedCases : public CardFlowTest, public ::testing::WithParamInterface<KeyedCase> {};

TEST_P(KeyedCases, TheApprovalCodeIsAskedForTheAmount)
{
    const KeyedCase& c = GetParam();
    // Set before the flow starts, since the flow picks its terminal from this setting.
    controller->setTerminal(c.vendor);
    auto task = chargeOnTill(QStringLiteral("42.5"));
    ASSERT_TRUE(opened(QStringLiteral("approval-code-dialog")));
    // The amount was given as 42.5 and is shown with two decimals, as 42.50.
    EXPECT_TRUE(textsOf(QStringLiteral("approval-code-dialog"))
                    .contains(QStringLiteral("Charge 42.50 on the card terminal, then type the approval code or RRN from "
                                             "its slip.")));
    if (c.unusableMessages) {
        // Told why before the code is asked.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Geidea needs"))) << messages.first().toStdString();
    }
    if (c.code)
        ASSERT_TRUE(keyCode(*c.code));
    else
        ASSERT_TRUE(tap(QStringLiteral("approval-cancel")));
    const std::optional<Tender> tender = await(std::move(task));

    EXPECT_EQ(tender.has_value(), c.reference.has_value());
    if (tender) {
        EXPECT_EQ(tender->terminalRef, c.reference);
        // Holds for the Geidea case too: once the code is typed, the payment counts as a manual
        // one and names no provider.
        EXPECT_EQ(tender->provider, std::nullopt);
        EXPECT_EQ(tender->method, QStringLiteral("card"));
        EXPECT_EQ(tender->amount, Dec::parse("42.5"));
        ASSERT_TRUE(tender->terminalTxnId);
        // The payment's own id selects the records, so those of the unusable terminal's attempt
        // stay out of the check.
        const QList<Json> records = recordsOf(*tender->terminalTxnId);
        ASSERT_FALSE(records.isEmpty());
        EXPECT_EQ(records.last()["status"], "approved");
        EXPECT_EQ(records.last()["rrn"], c.reference->toStdString());
    }
    QStringList expected;
    if (c.finalMessage)
        expected.append(*c.finalMessage);
    // Skips the explanation checked above. What is left must be exactly the final message, or
    // nothing.
    EXPECT_EQ(messages.mid(c.unusableMessages), expected);
    // The unusable terminal's charge and the keyed one are two transactions.
    EXPECT_EQ(recorded().count(QStringLiteral("pending")), c.unusableMessages ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Code, KeyedCases, ::testing::ValuesIn(kKeyedCases),
                         [](const ::testing::TestParamInfo<KeyedCase>& info) { return std::string(info.param.name); });

// ---- no answer: the cashier's choices ---------------------------------------------------

// What the back office knows of the charge when the cashier checks again.
enum class Known { nothing, approved, declined, invoiced, receipt };

// What the back office answers on a second look, and what the flow must make of it. A missing
// reference means that no payment is added.
struct RecheckCase {
    const char* name;
    Known known;
    std::optional<QString> reference;
    QStringList messages;
};

void PrintTo(const RecheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// Approval alone is not enough for a payment. If the charge is already tied to an invoice or a
// receipt, the money is spoken for, and adding it here would use it twice; the cashier is told the
// number it belongs to.
const RecheckCase kRecheckCases[] = {
    {"approved_gives_the_back_offices_rrn", Known::approved, QStringLiteral("RRN-BO"), {}},
    {"declined_ends_with_the_text", Known::declined, std::nullopt,
     {QStringLiteral("The charge did not go through — no money taken, no invoice.")}},
    {"tied_to_an_invoice_adds_nothing", Known::invoiced, std::nullopt,
     {QStringLiteral("The charge went through and is tied to invoice INV-7 — no second invoice.")}},
    {"tied_to_a_receipt_adds_nothing", Known::receipt, std::nullopt,
     {QStringLiteral("The charge went through and is tied to receipt PP-3 (gift card or wallet top-up) — do not use it "
                     "again.")}},
};

class RecheckCases : public CardFlowTest, public ::testing::WithParamInterface<RecheckCase> {};

TEST_P(RecheckCases, CheckAgainEndsWithWhatTheBackOfficeKnows)
{
    const RecheckCase& c = GetParam();
    terminal->neverAnswer();
    auto task = charge(QStringLiteral("75"));
    // The question opens only after the wait for the terminal has run out.
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    EXPECT_TRUE(textsOf(QStringLiteral("txn-timeout"))
                    .contains(QStringLiteral("The terminal did not answer in time. Do not charge again: check first whether it "
                                             "went through.")));
    // The flow makes the id itself, so it can be read only after the charge has reached the
    // terminal.
    const QString id = terminal->chargedIds().first();
    // The reference points into the fake office's own state, so assigning to it changes the
    // answer. This happens before the tap on check again, which is when the answer is needed.
    Json& known = office.state().tillOps.txnByLocal[id];
    switch (c.known) {
    case Known::approved:
        known = Json{{"status", "approved"}, {"rrn", "RRN-BO"}};
        break;
    case Known::declined:
        known = Json{{"status", "declined"}};
        break;
    case Known::invoiced:
        // There is no status here or in the receipt case. The tie to a document is all that the
        // flow gets to decide by.
        known = Json{{"document", {{"number", "INV-7"}}}};
        break;
    case Known::receipt:
        known = Json{{"payment", {{"number", "PP-3"}}}};
        break;
    case Known::nothing:
        break;
    }
    ASSERT_TRUE(tap(QStringLiteral("txn-recheck")));
    const std::optional<Tender> tender = await(std::move(task));
    EXPECT_EQ(tender.has_value(), c.reference.has_value());
    if (tender) {
        // The reference comes from the back office, since the terminal itself never answered.
        EXPECT_EQ(tender->terminalRef, c.reference);
        EXPECT_EQ(tender->terminalTxnId, id);
    }
    EXPECT_EQ(messages, c.messages);
    // One charge only, whatever the cashier chose.
    EXPECT_EQ(terminal->chargedIds().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(BackOffice, RecheckCases, ::testing::ValuesIn(kRecheckCases),
                         [](const ::testing::TestParamInfo<RecheckCase>& info) { return std::string(info.param.name); });

TEST_F(CardFlowTest, StillUnknownAsksAgainThenLeavingKeepsTheRecord)
{
    // Nothing is put into the office's state for this charge, so the second look finds no answer
    // on either side.
    terminal->neverAnswer();
    auto task = charge(QStringLiteral("20"));
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    ASSERT_TRUE(tap(QStringLiteral("txn-recheck")));
    // The terminal and the back office know nothing: the question comes again.
    ASSERT_TRUE(waitFor([this] {
        // Being open is not enough as a sign, because the first question has the same key. The
        // added words show that this is the second one.
        return isOpen(QStringLiteral("txn-timeout"))
               && textsOf(QStringLiteral("txn-timeout")).filter(QStringLiteral("Still unknown.")).size() == 1;
    }));
    // Checking again asks the terminal for the status of the charge; it does not charge again.
    EXPECT_EQ(terminal->statusAsked().size(), 1);
    ASSERT_TRUE(tap(QStringLiteral("txn-leave")));
    EXPECT_EQ(await(std::move(task)), std::nullopt);
    EXPECT_EQ(messages, QStringList{kLeft});
    // Asking twice and then leaving adds no further record, so timeout stays as the last word for
    // the manager.
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("pending"), QStringLiteral("timeout")}));
}

TEST_F(CardFlowTest, EscapeCountsAsLeaving)
{
    terminal->neverAnswer();
    auto task = charge(QStringLiteral("20"));
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    // The close button is off, so the cashier has to make a choice; Escape is the one shortcut and
    // means the same as leaving.
    EXPECT_FALSE(enabled(QString::fromLatin1(t1ui::keys::DialogClose)));
    QTest::keyClick(dialog(QStringLiteral("txn-timeout")), Qt::Key_Escape);
    EXPECT_EQ(await(std::move(task)), std::nullopt);
    EXPECT_EQ(messages, QStringList{kLeft});
}

TEST_F(CardFlowTest, TypedReferenceTooShortAsksAgainThenAValidOneIsTaken)
{
    // A manual terminal's charge has no provider to carry.
    terminal = std::make_shared<ScriptedPaymentTerminal>(TerminalVendor::manual);
    terminal->neverAnswer();
    auto task = charge(QStringLiteral("33.3"));
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    ASSERT_TRUE(tap(QStringLiteral("txn-manual")));
    ASSERT_TRUE(opened(QStringLiteral("approval-code-dialog")));
    // 33.3 is shown as 33.30, the same amount that was sent to the silent terminal.
    EXPECT_TRUE(textsOf(QStringLiteral("approval-code-dialog")).filter(QStringLiteral("Charge 33.30 on")).size() == 1);
    // Two characters are too short for a reference. The flow goes back to the question and sends
    // no message, as the empty list at the end confirms.
    ASSERT_TRUE(keyCode(QStringLiteral("12")));
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    // A prompt cancelled goes back to the question too.
    ASSERT_TRUE(tap(QStringLiteral("txn-manual")));
    ASSERT_TRUE(opened(QStringLiteral("approval-code-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("approval-cancel")));
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    ASSERT_TRUE(tap(QStringLiteral("txn-manual")));
    // keyCode waits for the prompt itself, so no separate check that it is open is needed here.
    ASSERT_TRUE(keyCode(QStringLiteral("AB-9911")));

    const std::optional<Tender> tender = await(std::move(task));
    ASSERT_TRUE(tender);
    EXPECT_EQ(tender->terminalRef, QStringLiteral("AB-9911"));
    EXPECT_EQ(tender->provider, std::nullopt);
    // The typed reference completes the charge that got no answer. It keeps the id of that charge
    // and does not start a new one.
    EXPECT_EQ(tender->terminalTxnId, terminal->chargedIds().first());
    EXPECT_TRUE(messages.isEmpty());
    // The short code and the cancelled prompt leave no record; approved is added once, when a
    // valid reference is taken.
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("pending"), QStringLiteral("timeout"), QStringLiteral("approved")}));
    EXPECT_EQ(office.state().tillOps.terminalTxns.last()["rrn"], "AB-9911");
}

// ---- late answers ----------------------------------------------------------------------

TEST_F(CardFlowTest, LateApprovalWhileTheQuestionIsOpenIsTaken)
{
    // The terminal holds this answer until release is called, so the test decides at which point
    // of the flow it arrives.
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-LATE")));
    auto task = charge(QStringLiteral("60"));
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    terminal->release();
    const std::optional<Tender> tender = await(std::move(task));
    ASSERT_TRUE(tender);
    EXPECT_EQ(tender->terminalRef, QStringLiteral("RRN-LATE"));
    EXPECT_EQ(tender->terminalTxnId, terminal->chargedIds().first());
    // Nobody pressed a button: the late answer itself ended the question and closed the dialog.
    EXPECT_FALSE(isOpen(QStringLiteral("txn-timeout")));
    // The flow has used the approval as its payment. If it also stayed in this list, the same
    // money would be offered a second time.
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
    // The record of the approval may still be on its way when the flow ends, so it is awaited
    // before the last status is read.
    await(controller->settle());
    EXPECT_EQ(recorded().last(), QStringLiteral("approved"));
}

TEST_F(CardFlowTest, LateApprovalAfterLeavingStaysWithTheTill)
{
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-LATE")));
    auto task = charge(QStringLiteral("60"));
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    ASSERT_TRUE(tap(QStringLiteral("txn-leave")));
    // The flow is over before the answer is released, so no payment can take the approval and the
    // controller has to keep it.
    EXPECT_EQ(await(std::move(task)), std::nullopt);
    terminal->release();
    // The answer reaches the controller through the event loop, hence the wait.
    ASSERT_TRUE(waitFor([this] { return !controller->lateCardApprovals().isEmpty(); }));
    // Kept with the id of its charge, so it can still be matched to the record left at the back
    // office.
    EXPECT_EQ(controller->lateCardApprovals().first().charge.localId, terminal->chargedIds().first());
    EXPECT_EQ(controller->lateCardApprovals().first().result.reference, QStringLiteral("RRN-LATE"));
}

TEST_F(CardFlowTest, LateApprovalDuringTheTypedReferenceIsNotASecondPayment)
{
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-LATE")));
    auto task = charge(QStringLiteral("60"));
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    ASSERT_TRUE(tap(QStringLiteral("txn-manual")));
    ASSERT_TRUE(opened(QStringLiteral("approval-code-dialog")));
    terminal->release();
    // With the code prompt open, the approval first goes to the till's list. Waiting for it here
    // makes sure that it arrived before the code is typed.
    ASSERT_TRUE(waitFor([this] { return !controller->lateCardApprovals().isEmpty(); }));
    // The same reference as on the approval being kept: the cashier types from the slip what the
    // till already knows.
    ASSERT_TRUE(keyCode(QStringLiteral("RRN-LATE")));
    const std::optional<Tender> tender = await(std::move(task));
    ASSERT_TRUE(tender);
    // The typed payment stands for the late approval, which leaves the list. One charge must not
    // count both as a payment and as an approval waiting for use.
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
}

// ---- one charge at a time --------------------------------------------------------------

TEST_F(CardFlowTest, ASecondFlowWhileOneWaitsChargesNothing)
{
    terminal->neverAnswer();
    auto first = charge(QStringLiteral("50"));
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    // The till gave up waiting, but that card may have been charged.
    EXPECT_FALSE(controller->cardBusy());

    // A list of its own keeps the second flow's message apart from the first flow's.
    QStringList secondMessages;
    auto second = chargeCardFlowWith(screen, *controller, Dec::parse("50"), QStringLiteral("mada"),
                                     [&secondMessages](const QString& text) { secondMessages.append(text); },
                                     [t = terminal](ManualTerminal::AskCode) -> std::shared_ptr<PaymentTerminal> { return t; });
    // Ends at once without a dialog, although cardBusy is already false: the open question alone
    // has to block a second charge.
    EXPECT_EQ(await(std::move(second)), std::nullopt);
    EXPECT_EQ(secondMessages,
              QStringList{QStringLiteral("A card payment is already under way. Finish it before charging again.")});
    // Neither the terminal nor the back office has seen the second attempt.
    EXPECT_EQ(terminal->chargedIds().size(), 1);
    EXPECT_EQ(recorded().count(QStringLiteral("pending")), 1);

    ASSERT_TRUE(tap(QStringLiteral("txn-leave")));
    EXPECT_EQ(await(std::move(first)), std::nullopt);
    // Once the first one ended, the next charge goes ahead.
    terminal->answer(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-2")));
    EXPECT_TRUE(await(charge(QStringLiteral("50"))));
    // Two ids in all: the charge that was left and the one made after it.
    EXPECT_EQ(terminal->chargedIds().size(), 2);
}

TEST_F(CardFlowTest, LeavingTheScreenEndsTheFlowWithNothing)
{
    terminal->neverAnswer();
    auto task = charge(QStringLiteral("50"));
    ASSERT_TRUE(cardTimeLimitPasses());
    ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
    show<QWidget>(); // the screen that asked is gone, with its dialog
    // The awaiting code must get an end even though nobody can answer the dialog any more; a task
    // left hanging would also block later charges.
    EXPECT_EQ(await(std::move(task)), std::nullopt);
    EXPECT_TRUE(messages.isEmpty());
    // And the till takes the next charge.
    terminal->answer(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-2")));
    EXPECT_TRUE(await(charge(QStringLiteral("50"))));
}

// The screen went (an idle lock, any redirect) while the terminal still had
// the card: the approval that comes after is money taken, and it stays with
// the till instead of paying for nothing.
TEST_F(CardFlowTest, ApprovalAfterTheScreenWentIsKeptForTheCashier)
{
    // Long enough that the wait cannot run out during the test. The flow is then still waiting for
    // the terminal, with no question open, when the screen goes.
    controller->setCardTimeLimit(std::chrono::hours(1));
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-GONE")));
    auto task = charge(QStringLiteral("70"));
    // The terminal must have the charge in hand first, otherwise release would have no answer to
    // let go.
    ASSERT_TRUE(waitFor([this] { return terminal->holding(); }));
    show<QWidget>(); // the screen that asked is gone
    terminal->release();
    EXPECT_EQ(await(std::move(task)), std::nullopt);
    ASSERT_EQ(controller->lateCardApprovals().size(), 1);
    // A copy, so the checks below do not depend on the controller's list staying as it is.
    const LateCardApproval kept = controller->lateCardApprovals().first();
    EXPECT_EQ(kept.charge.localId, terminal->chargedIds().first());
    EXPECT_EQ(kept.charge.amount, Dec::parse("70"));
    EXPECT_EQ(kept.result.reference, QStringLiteral("RRN-GONE"));
    // There is no timeout between the two, which shows that the answer came within the wait and
    // not after it.
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("pending"), QStringLiteral("approved")}));
}

// ---- removing a tender -----------------------------------------------------------------

enum class VoidAnswer { none, back, closeButton, escape, voided };

// A payment to be removed, the way the cashier answers the question, and whether the payment may
// go.
struct VoidCase {
    const char* name;
    bool card;
    VoidAnswer answer;
    bool removed;
};

void PrintTo(const VoidCase& c, std::ostream* os)
{
    *os << c.name;
}

// Cash goes without a question. A card payment stays for every answer but the confirmed void, so
// closing the dialog by accident cannot drop money that was taken.
const VoidCase kVoidCases[] = {
    {"cash_asks_nothing", false, VoidAnswer::none, true},
    {"card_back_keeps_it", true, VoidAnswer::back, false},
    {"card_closed_keeps_it", true, VoidAnswer::closeButton, false},
    {"card_escape_keeps_it", true, VoidAnswer::escape, false},
    {"card_voided_removes_and_records", true, VoidAnswer::voided, true},
};

class VoidCases : public CardFlowTest, public ::testing::WithParamInterface<VoidCase> {};

TEST_P(VoidCases, CardTenderGoesOnlyOnceVoidedOnTheTerminal)
{
    const VoidCase& c = GetParam();
    Tender tender;
    tender.method = c.card ? QStringLiteral("mada") : QStringLiteral("cash");
    tender.amount = Dec::parse("80");
    // Only a card payment gets these. The terminal id given here is what the record of the void is
    // checked against below.
    if (c.card) {
        tender.terminalRef = QStringLiteral("RRN-9");
        tender.provider = QStringLiteral("geidea");
        tender.terminalTxnId = QStringLiteral("TT-void-1");
    }
    // Starts at once. For a card the dialog is awaited in the branches below; for cash the task
    // needs no input to end.
    auto task = confirmVoidCard(screen, *controller, tender);
    switch (c.answer) {
    case VoidAnswer::none:
        break;
    case VoidAnswer::back:
        ASSERT_TRUE(opened(QStringLiteral("void-card")));
        ASSERT_TRUE(tap(QStringLiteral("void-card-back")));
        break;
    case VoidAnswer::closeButton:
        ASSERT_TRUE(opened(QStringLiteral("void-card")));
        // In contrast to the question after a silent terminal, this dialog may be closed by its
        // button, and that counts as keeping the payment.
        ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::DialogClose)));
        break;
    case VoidAnswer::escape:
        ASSERT_TRUE(opened(QStringLiteral("void-card")));
        QTest::keyClick(dialog(QStringLiteral("void-card")), Qt::Key_Escape);
        break;
    case VoidAnswer::voided:
        ASSERT_TRUE(opened(QStringLiteral("void-card")));
        ASSERT_TRUE(tap(QStringLiteral("void-card-ok")));
        break;
    }
    EXPECT_EQ(await(std::move(task)), c.removed);
    // The record of the void may be sent after the task has ended, so outstanding work is finished
    // before the records are counted.
    await(controller->settle());
    if (c.card && c.removed) {
        // The payment was made up by the test and never charged, so the reversal is the single
        // record.
        ASSERT_EQ(office.state().tillOps.terminalTxns.size(), 1);
        const Json& record = office.state().tillOps.terminalTxns.first();
        EXPECT_EQ(record["localId"], "TT-void-1");
        EXPECT_EQ(record["status"], "reversed");
        EXPECT_EQ(record["provider"], "geidea");
        // Sent as text with two decimals: 80 becomes 80.00.
        EXPECT_EQ(record["amount"], "80.00");
        EXPECT_EQ(record["error"], "removed before the sale (voided on the terminal)");
    } else {
        // Keeping a card payment must leave no trace, and removing cash has nothing to do with a
        // terminal.
        EXPECT_TRUE(office.state().tillOps.terminalTxns.isEmpty());
    }
    if (!c.card) {
        // Not even a hidden dialog exists, so cash was never asked about.
        EXPECT_FALSE(dialog(QStringLiteral("void-card")));
    }
}

INSTANTIATE_TEST_SUITE_P(Tender, VoidCases, ::testing::ValuesIn(kVoidCases),
                         [](const ::testing::TestParamInfo<VoidCase>& info) { return std::string(info.param.name); });

// The flow's dialogs in both languages, for a person to look at (build
// folder, pictures/).
TEST_F(CardFlowTest, PicturesInBothLanguages)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        terminal->neverAnswer();
        auto task = charge(QStringLiteral("75"));
        ASSERT_TRUE(cardTimeLimitPasses());
        ASSERT_TRUE(opened(QStringLiteral("txn-timeout")));
        pictureOf(dialog(QStringLiteral("txn-timeout")), QStringLiteral("txn_timeout_") + language);
        // The second language can start a charge only after this flow has ended, because an open
        // question blocks the next one.
        ASSERT_TRUE(tap(QStringLiteral("txn-leave")));
        await(std::move(task));
        // Lets events left by the closed dialog run before the next one is opened.
        QCoreApplication::processEvents();

        Tender card;
        card.method = QStringLiteral("mada");
        card.amount = Dec::parse("75");
        card.terminalTxnId = QStringLiteral("TT-pic");
        auto remove = confirmVoidCard(screen, *controller, card);
        ASSERT_TRUE(opened(QStringLiteral("void-card")));
        pictureOf(dialog(QStringLiteral("void-card")), QStringLiteral("void_card_") + language);
        // Going back keeps the payment, so taking the picture records no void.
        ASSERT_TRUE(tap(QStringLiteral("void-card-back")));
        await(std::move(remove));
        QCoreApplication::processEvents();
    }
}

} // namespace
