/*
 * Drives the prepaid dialog from the keypad to its done view, for gift cards and wallet top-ups,
 * over the fake back office. A test sets up the back office and the payment steps first, then
 * open() starts the dialog's task and hands it those steps; result() takes the answer once the
 * dialog has closed. What was sold is read from the back office's records and requests, not only
 * from the screen. Many of the tests guard one rule: a sale keeps its idempotency key and its
 * payment through a refusal, so a retry neither charges a card again nor sends a different sale.
 */
#include "sale/prepaid_dialog.h"

#include "cash_fixture.h"

#include "core/json_read.h"
#include "pos_controller/pos_controller.h"
#include "print/printer_config.h"
#include "sale/prepaid_done.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/pos/t1_payment_method_tiles.h"

#include <QLabel>
#include <QLineEdit>

using namespace pos;
using namespace pos::test;
using t1ui::T1PaymentMethod;

namespace {

// The sentence that follows the back office's own message while a charged card is kept. It is
// compared in Arabic because the test that uses it leaves the till's language as it starts.
const QString kKeptAr = QStringLiteral("الدفع بالشبكة محفوظ — أعد المحاولة بدون خصم ثاني.");

// Runs one dialog at a time, with payment steps a test can replace. The card steps stand in for
// the terminal, so a test can count charges, hold one halfway or decline it.
class PrepaidDialogTest : public CashFixture {
protected:
    // The dialog has to go before its task is awaited, since the task waits for the dialog to end.
    // `running` may still be filled after a test that passed: some end with the done view open,
    // and one deletes the dialog itself, so that only the task is left to await here.
    void TearDown() override
    {
        if (QDialog* d = dialog(QStringLiteral("prepaid-dialog")))
            delete d;
        if (running) {
            await(std::move(*running));
            running.reset();
        }
        CashFixture::TearDown();
    }

    // Returns null when the dialog does not appear in time, so callers assert on the result. The
    // previous task must have been taken with result() first, because emplace() destroys a task
    // still in the slot.
    PrepaidDialog* open(PrepaidKind kind = PrepaidKind::giftCard)
    {
        running.emplace(prepaidDialog(page, kind, *service));
        if (!opened(QStringLiteral("prepaid-dialog")))
            return nullptr;
        auto* shown = static_cast<PrepaidDialog*>(dialog(QStringLiteral("prepaid-dialog")));
        // The steps are handed over here, after the dialog shows and before the test presses
        // anything, so a test fills `steps` before it calls open().
        shown->setSteps(steps);
        return shown;
    }

    // The dialog's answer once it closed.
    std::optional<PrepaidResult> result()
    {
        // Call it only when something has closed the dialog or is closing it, or the wait has
        // nothing to end it. An empty answer means that the dialog was left without a sale. The
        // reset keeps TearDown() from awaiting the same task again.
        std::optional<PrepaidResult> out = await(std::move(*running));
        running.reset();
        return out;
    }

    // ASSERT_TRUE leaves only this helper when it fails, not the test that called it.
    void choose(T1PaymentMethod method)
    {
        ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::PaymentPrefix) + t1ui::paymentMethodName(method)));
    }

    // The Return key goes straight to the keypad, whatever widget has the focus, and the loop then
    // runs once so that work it started can show.
    void enter()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(pad(), &press);
        QCoreApplication::processEvents();
    }

    // Looked up afresh at each call, because the dialog rebuilds parts of itself and a kept
    // pointer could outlive its widget.
    t1ui::T1Numpad* pad() { return find<t1ui::T1Numpad>(QStringLiteral("prepaid-pad")); }
    t1ui::T1PaymentMethodTiles* tiles() { return find<t1ui::T1PaymentMethodTiles>(QStringLiteral("prepaid-methods")); }
    // Locked means that no payment option is enabled; an empty list would count as locked too. The
    // tiles must exist, since tiles() is used without a null check.
    bool tilesLocked()
    {
        const auto& options = tiles()->args().options;
        return std::none_of(options.cbegin(), options.cend(), [](const t1ui::T1PaymentOption& o) { return o.enabled; });
    }
    bool done() { return find(QStringLiteral("prepaid-done")) != nullptr; }
    // Counts the sales the back office recorded, while requestsTo() counts requests, refused ones
    // included. After one refusal and one good retry sales() is 1 and the request count is 2.
    int sales() { return int(office.state().tillOps.giftCardSales.size()); }
    int topups() { return int(office.state().tillOps.walletTopups.size()); }
    qsizetype requestsTo(const QString& path) { return office.requestsTo(path).size(); }

    // A card step that approves on the terminal, counting its charges.
    void cardApproves()
    {
        // The parameters used after the wait are taken by value, so they live in the coroutine's
        // own frame while a charge is held. The captured `this` lives in the closure instead,
        // which therefore has to outlive the charge.
        steps.chargeCard = [this](QWidget*, PosController&, Dec amount, QString method,
                                  std::function<void(const QString&)>) -> QCoro::Task<std::optional<Tender>> {
            // Counted before the wait, so a second charge would show in `charges` even while the
            // first is still held. The number also marks the tender: the first charge gives
            // "TT-1", a second would give "TT-2", and a request thus tells which charge paid for
            // it.
            const int n = ++charges;
            if (holdCharge)
                co_await charge.wait();
            Tender tender{method, amount};
            tender.terminalRef = QStringLiteral("RRN-%1").arg(n);
            tender.terminalTxnId = QStringLiteral("TT-%1").arg(n);
            co_return tender;
        };
    }

    // The standard steps serve the tests that replace none, such as the cash sales.
    PaymentSteps steps = PaymentSteps::standard();
    int charges = 0;
    // Set before the press, it makes the charge stop at the gate `charge` until the test opens
    // that gate.
    bool holdCharge = false;
    Gate charge;
    // Declared last and so destroyed first, before the steps and the gate that its coroutine may
    // still use.
    std::optional<QCoro::Task<std::optional<PrepaidResult>>> running;
};

// A gift card sold for cash: the code is shown once in the done view and
// sits on the printed copy only, never in the stored receipt; "Done" gives
// the result.
TEST_F(PrepaidDialogTest, GiftCardForCashShowsItsCodeOnce)
{
    start();
    PrepaidDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::NumpadChipPrefix) + QLatin1Char('1'))); // 100
    find<QLineEdit>(QStringLiteral("prepaid-recipient"))->setText(QStringLiteral("ريم"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return done(); }));

    ASSERT_EQ(sales(), 1);
    const Json sent = office.state().tillOps.giftCardSales.first();
    // The dialog's own key is what the back office received, which lets the retry tests compare
    // requests against it.
    EXPECT_EQ(sent.value("idempotencyKey", ""), shown->idempotencyKey().toStdString());
    EXPECT_EQ(sent.value("value", ""), "100.00");
    EXPECT_EQ(sent.value("recipientName", ""), "ريم");
    EXPECT_EQ(sent["payment"].value("method", ""), "cash");

    // The label's key contains the code itself, so finding the label proves that this very code is
    // shown.
    EXPECT_NE(find<QLabel>(QStringLiteral("prepaid-code-GC7Q2M9K4T1")), nullptr);
    EXPECT_EQ(find(QStringLiteral("prepaid-codes-once")), nullptr);
    EXPECT_EQ(find(QStringLiteral("prepaid-balance")), nullptr) << "a gift card shows no balance";
    EXPECT_NE(find(QStringLiteral("prepaid-receipt")), nullptr) << "a wide screen shows the receipt";
    const std::optional<LocalDoc> stored = store->doc(shown->result()->doc.localNumber);
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->json.contains("codes"));
    // The whole stored text is searched as well, since the code could sit under a field other than
    // "codes".
    EXPECT_EQ(QString::fromStdString(stored->json.dump()).contains(QStringLiteral("GC7Q2M9K4T1")), false);

    ASSERT_TRUE(tap(QStringLiteral("prepaid-close")));
    // The answer still carries the codes for the caller, although the stored receipt does not.
    const std::optional<PrepaidResult> answer = result();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->codes, QStringList{QStringLiteral("GC7Q2M9K4T1")});
}

// Nothing is sent without an amount, nor a top-up without a customer.
TEST_F(PrepaidDialogTest, MissingEntriesAreRefusedBeforeAnythingIsSent)
{
    start();
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        PrepaidKind kind;
        const char* amount;
        const char* error;
    };
    // "0.00" is a filled entry that still counts as no amount. That case has no customer either
    // and yet expects the amount's message, so the amount is checked before the customer.
    const Case cases[] = {
        {"gift_empty", PrepaidKind::giftCard, "", "Enter the amount."},
        {"gift_zero", PrepaidKind::giftCard, "0", "Enter the amount."},
        {"wallet_zero_point_zero", PrepaidKind::walletTopup, "0.00", "Enter the amount."},
        {"wallet_without_customer", PrepaidKind::walletTopup, "50", "Choose the customer whose wallet you top up."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepaidDialog* shown = open(c.kind);
        ASSERT_NE(shown, nullptr);
        // An empty text taps no key, which leaves the keypad untouched for "gift_empty".
        key(QLatin1String(c.amount));
        ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
        ASSERT_TRUE(waitFor([&] { return !shown->error().isEmpty(); }));
        EXPECT_EQ(textOf(QStringLiteral("prepaid-error")), QLatin1String(c.error));
        ASSERT_TRUE(tap(QStringLiteral("prepaid-back")));
        // Back answers with nothing and frees the task slot for the next case.
        EXPECT_FALSE(result().has_value());
    }
    EXPECT_EQ(sales() + topups(), 0);
}

// A card approved, then a refusal of the back office: the card is kept, the
// tiles and keypad are locked, and the retry sends the same key with the same
// card, without a second charge.
TEST_F(PrepaidDialogTest, RefusalAfterACardChargeRetriesWithoutASecondCharge)
{
    start();
    cardApproves();
    PrepaidDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    choose(T1PaymentMethod::mada);
    key(QStringLiteral("150"));
    // Only one reply is scripted, and before the press: the first request meets the refusal, and
    // the retry gets the fake back office's ordinary answer.
    office.scriptOnce(QStringLiteral("/v1/pos/gift-cards"),
                      FakeReply::error(409, QStringLiteral("gift_card.busy"), QStringLiteral("جرب بعد شوي."), QStringLiteral("Try again shortly.")));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    // Waiting for the message alone could end while the press is still running; the retry needs
    // the dialog idle.
    ASSERT_TRUE(waitFor([&] { return !shown->error().isEmpty() && !shown->busy(); }));
    EXPECT_TRUE(shown->error().endsWith(kKeptAr)) << shown->error().toStdString();
    ASSERT_TRUE(shown->keptCard().has_value());
    EXPECT_TRUE(tilesLocked());
    EXPECT_FALSE(pad()->isEnabledPad());
    EXPECT_EQ(sales(), 0);

    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return done(); }));
    EXPECT_EQ(charges, 1);
    ASSERT_EQ(sales(), 1);
    const QList<FakeRequest> sent = office.requestsTo(QStringLiteral("/v1/pos/gift-cards"));
    ASSERT_EQ(sent.size(), 2);
    // The same key marks both requests as one sale. "TT-1" in the second shows that the kept card
    // was sent again, as a new charge would have been "TT-2".
    EXPECT_EQ(sent[0].json().value("idempotencyKey", ""), sent[1].json().value("idempotencyKey", ""));
    EXPECT_EQ(sent[1].json()["payment"].value("terminalTxnId", ""), "TT-1");
    EXPECT_EQ(sent[1].json()["payment"].value("method", ""), "mada");
}

// A cash sale refused after it went out: the retry carries the same key,
// so the amount, payment and recipient stay as they were sent; what the
// back office keeps is the sale the cash was taken for.
TEST_F(PrepaidDialogTest, ACashRetryUnderTheSameKeySendsTheSameSale)
{
    start();
    setLanguage(QStringLiteral("en"));
    PrepaidDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    key(QStringLiteral("100"));
    find<QLineEdit>(QStringLiteral("prepaid-recipient"))->setText(QStringLiteral("Reem"));
    office.scriptOnce(QStringLiteral("/v1/pos/gift-cards"),
                      FakeReply::error(409, QStringLiteral("gift_card.busy"), QStringLiteral("جرب بعد شوي."), QStringLiteral("Try again shortly.")));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return !shown->error().isEmpty() && !shown->busy(); }));
    // Only the beginning is compared, which leaves room for a further sentence after the back
    // office's message.
    EXPECT_TRUE(shown->error().startsWith(QStringLiteral("Try again shortly."))) << shown->error().toStdString();
    EXPECT_TRUE(tilesLocked());
    EXPECT_FALSE(pad()->isEnabledPad());
    EXPECT_FALSE(find<QLineEdit>(QStringLiteral("prepaid-recipient"))->isEnabled());

    // Nothing the cashier does changes what the retry sends.
    EXPECT_FALSE(enabled(QString::fromLatin1(t1ui::keys::NumpadKeyPrefix) + QLatin1Char('5')));
    // setText() changes a disabled field too, so the field really reads "Someone else" at the
    // retry. That both requests still say "Reem" shows that the retry sends the sale as it first
    // went out, not what the field holds now.
    find<QLineEdit>(QStringLiteral("prepaid-recipient"))->setText(QStringLiteral("Someone else"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return done(); }));
    const QList<FakeRequest> sent = office.requestsTo(QStringLiteral("/v1/pos/gift-cards"));
    ASSERT_EQ(sent.size(), 2);
    for (const FakeRequest& request : sent) {
        EXPECT_EQ(request.json().value("idempotencyKey", ""), shown->idempotencyKey().toStdString());
        EXPECT_EQ(request.json().value("value", ""), "100.00");
        EXPECT_EQ(request.json().value("recipientName", ""), "Reem");
        EXPECT_EQ(request.json()["payment"].value("method", ""), "cash");
    }
    ASSERT_TRUE(shown->result().has_value());
    // The receipt has to agree with the sale that was sent, so its total is checked as well.
    EXPECT_EQ(rows::textAt(shown->result()->doc.json, "payable"), "100.00");
}

// While the card charge waits for the terminal, the tiles, keypad, Enter and
// the button start nothing; Back is off too.
TEST_F(PrepaidDialogTest, NothingStartsASecondChargeWhileTheTerminalIsAsked)
{
    start();
    cardApproves();
    holdCharge = true;
    PrepaidDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    choose(T1PaymentMethod::card);
    key(QStringLiteral("75"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    // Once the gate is waiting, the charge has begun and cannot finish by itself, so the checks
    // below see the dialog in the middle of a charge.
    ASSERT_TRUE(waitFor([&] { return charge.waiting(); }));
    EXPECT_TRUE(shown->charging());
    EXPECT_FALSE(enabled(QStringLiteral("prepaid-submit")));
    EXPECT_FALSE(enabled(QStringLiteral("prepaid-back")));
    EXPECT_FALSE(pad()->isEnabledPad());
    EXPECT_TRUE(tilesLocked());
    enter();
    // Gives a charge that Enter might have started through the event loop the chance to be counted
    // before the check.
    flush();
    EXPECT_EQ(charges, 1);

    charge.open();
    ASSERT_TRUE(waitFor([&] { return done(); }));
    EXPECT_EQ(charges, 1);
    EXPECT_EQ(sales(), 1);
}

// A card the terminal declines gives no payment: nothing is sent, nothing is
// kept, and the flow's message stays on the error line.
TEST_F(PrepaidDialogTest, ADeclinedCardSendsNothing)
{
    start();
    // An empty tender is how a card step reports that there is no payment; the reason comes
    // separately through onMessage.
    steps.chargeCard = [this](QWidget*, PosController&, Dec, QString,
                              std::function<void(const QString&)> onMessage) -> QCoro::Task<std::optional<Tender>> {
        ++charges;
        onMessage(QStringLiteral("Declined by the bank."));
        co_return std::nullopt;
    };
    PrepaidDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    choose(T1PaymentMethod::mada);
    key(QStringLiteral("80"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    // The count is needed beside charging(), which is also false before the press has started
    // anything.
    ASSERT_TRUE(waitFor([&] { return charges == 1 && !shown->charging(); }));
    EXPECT_EQ(shown->error(), QStringLiteral("Declined by the bank."));
    EXPECT_FALSE(shown->keptCard().has_value());
    // With no money taken there is nothing to protect, so the cashier may choose another method or
    // amount.
    EXPECT_FALSE(tilesLocked());
    EXPECT_TRUE(pad()->isEnabledPad());
    // Requests are counted here, not recorded sales, because a refused request would leave no sale
    // and go unnoticed.
    EXPECT_EQ(requestsTo(QStringLiteral("/v1/pos/gift-cards")), 0);
    ASSERT_TRUE(tap(QStringLiteral("prepaid-back")));
    EXPECT_FALSE(result().has_value());
}

// Back with a charged card goes through the void confirmation: refused, the
// dialog stays with the card; confirmed, it closes with nothing and nothing
// is left with the till.
TEST_F(PrepaidDialogTest, BackWithAChargedCardAsksForTheVoid)
{
    start();
    cardApproves();
    bool confirm = false;
    int asked = 0;
    // `confirm` is captured by reference and read at each call, so the test can turn the same step
    // from refusing to agreeing later on.
    steps.confirmVoid = [&](QWidget*, PosController&, Tender tender) -> QCoro::Task<bool> {
        ++asked;
        EXPECT_EQ(tender.terminalTxnId, std::optional<QString>(QStringLiteral("TT-1")));
        co_return confirm;
    };
    PrepaidDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    choose(T1PaymentMethod::card);
    key(QStringLiteral("60"));
    office.scriptOnce(QStringLiteral("/v1/pos/gift-cards"), FakeReply::error(422, QStringLiteral("gift_card.refused")));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return shown->keptCard().has_value() && !shown->busy(); }));

    ASSERT_TRUE(tap(QStringLiteral("prepaid-back")));
    ASSERT_TRUE(waitFor([&] { return asked == 1; }));
    // `asked` rises before the step has answered, so the loop runs once more to let the dialog act
    // on the refusal before it is checked.
    flush();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->keptCard().has_value());
    // A plain QDialog closes on Escape. Here the key must ask for the void just as Back does, so
    // the count goes to 2 and the dialog stays.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &escape);
    ASSERT_TRUE(waitFor([&] { return asked == 2; }));
    EXPECT_TRUE(shown->isVisible());

    confirm = true;
    ASSERT_TRUE(tap(QStringLiteral("prepaid-back")));
    ASSERT_TRUE(closed(QStringLiteral("prepaid-dialog")));
    EXPECT_FALSE(result().has_value());
    // A voided card must not also be handed to the till, which happens when the dialog goes away
    // with a card still charged.
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
    EXPECT_EQ(sales(), 0);
}

// The dialog gone with its screen while a charged card waits for a retry:
// the card stays with the till.
TEST_F(PrepaidDialogTest, AKeptCardOutlivesTheDialog)
{
    start();
    cardApproves();
    PrepaidDialog* shown = open();
    ASSERT_NE(shown, nullptr);
    choose(T1PaymentMethod::card);
    key(QStringLiteral("60"));
    office.scriptOnce(QStringLiteral("/v1/pos/gift-cards"), FakeReply::error(422, QStringLiteral("gift_card.refused")));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return shown->keptCard().has_value() && !shown->busy(); }));
    // Deleted directly, as when its screen goes away, so neither Back nor the void question takes
    // part. The task stays in `running` and TearDown() awaits it.
    delete shown;
    ASSERT_EQ(controller->lateCardApprovals().size(), 1);
    // The approval is kept under the terminal's transaction id, so the charge can still be found
    // without the dialog.
    EXPECT_EQ(controller->lateCardApprovals().first().charge.localId, QStringLiteral("TT-1"));
}

// A repeated sale whose reply has no codes: the warning that the code is
// shown only once, and no code lines.
TEST_F(PrepaidDialogTest, ARepeatedSaleWithoutCodesWarnsTheCodeIsShownOnce)
{
    // An empty list makes the fake back office answer the sale without codes, as it would for one
    // already recorded.
    office.state().tillOps.giftCardCards = Json::array();
    start();
    setLanguage(QStringLiteral("en"));
    ASSERT_NE(open(), nullptr);
    key(QStringLiteral("200"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return done(); }));
    auto* once = find<t1ui::T1InlineAlert>(QStringLiteral("prepaid-codes-once"));
    ASSERT_NE(once, nullptr);
    EXPECT_TRUE(once->message().startsWith(QStringLiteral("This card was already recorded")));
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    // The prefix ends in a dash, so "prepaid-codes-once", the key of the warning itself, does not
    // match it.
    EXPECT_TRUE(std::none_of(labels.cbegin(), labels.cend(),
                             [](const QLabel* l) { return l->objectName().startsWith(QStringLiteral("prepaid-code-")); }));
}

// A wallet top-up for the cart's customer shows the new balance with 2
// decimals.
TEST_F(PrepaidDialogTest, WalletTopUpShowsTheNewBalance)
{
    // The row goes in before start(), so that the till has the customer in its catalog when the
    // cart asks for it.
    office.state().sync.putRow(QStringLiteral("customers"),
                               Json{{"id", "c1"}, {"code", "C-0001"}, {"kind", "individual"}, {"name_ar", "خالد العمري"},
                                    {"name_en", "Khalid Al-Omari"}, {"phone", "+966501112233"}});
    start();
    setLanguage(QStringLiteral("en"));
    controller->cart().setCustomer(controller->catalog().customers().value(0));
    ASSERT_NE(open(PrepaidKind::walletTopup), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("prepaid-customer-name")), QStringLiteral("Khalid Al-Omari"));
    EXPECT_EQ(textOf(QStringLiteral("prepaid-customer-phone")), QStringLiteral("+966501112233"));
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("prepaid-customer-choose"))->label(), QStringLiteral("Change"));
    key(QStringLiteral("50.5"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return done(); }));
    ASSERT_EQ(topups(), 1);
    EXPECT_EQ(office.state().tillOps.walletTopups.first().value("customerId", ""), "c1");
    // The 50.5 keyed in is shown as 50.50, padded to two decimals.
    EXPECT_EQ(textOf(QStringLiteral("prepaid-balance")), QStringLiteral("Balance now 50.50"));
    EXPECT_EQ(find(QStringLiteral("prepaid-codes-once")), nullptr);
}

// The customer row chooses the cart's customer through the customer sheet;
// the sale in progress gets the customer too.
TEST_F(PrepaidDialogTest, TheCustomerRowChoosesTheCartsCustomer)
{
    office.state().sync.putRow(QStringLiteral("customers"),
                               Json{{"id", "c1"}, {"code", "C-0001"}, {"kind", "individual"}, {"name_ar", "خالد العمري"},
                                    {"name_en", "Khalid Al-Omari"}, {"phone", "+966501112233"}});
    start();
    setLanguage(QStringLiteral("en"));
    ASSERT_NE(open(PrepaidKind::walletTopup), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("prepaid-customer-name")), QStringLiteral("Choose customer"));
    EXPECT_TRUE(textOf(QStringLiteral("prepaid-customer-phone")).isEmpty());
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("prepaid-customer-choose"))->label(), QStringLiteral("Choose"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-customer-choose")));
    ASSERT_TRUE(opened(QStringLiteral("customer-sheet")));
    ASSERT_TRUE(tap(QStringLiteral("customer-c1")));
    ASSERT_TRUE(closed(QStringLiteral("customer-sheet")));
    // The sheet can be closed before the row shows the choice, so the text is waited for.
    ASSERT_TRUE(waitFor([&] { return textOf(QStringLiteral("prepaid-customer-name")) == QStringLiteral("Khalid Al-Omari"); }));
    // The choice lands on the cart itself, not only in the dialog, so the sale in progress has the
    // customer as well.
    EXPECT_EQ(controller->cart().customer()->id, QStringLiteral("c1"));
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("prepaid-customer-choose"))->label(), QStringLiteral("Change"));
}

// "Print receipt" prints the copy with the codes, and is off without a
// printer; a failed automatic print shows as the printer notice while the
// sale stands with its codes.
TEST_F(PrepaidDialogTest, PrintingTheReceipt)
{
    start();
    setLanguage(QStringLiteral("en"));
    ASSERT_NE(open(), nullptr);
    key(QStringLiteral("100"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return done(); }));
    EXPECT_FALSE(enabled(QStringLiteral("prepaid-print"))) << "no printer";
    ASSERT_TRUE(tap(QStringLiteral("prepaid-close")));
    ASSERT_TRUE(result().has_value());

    PrinterConfig config = controller->printer();
    config.kind = PrinterKind::network;
    config.address = QStringLiteral("10.0.0.9");
    // autoPrint is off, and still the test expects one print by itself below: a receipt with codes
    // is handed to the print hook regardless.
    config.autoPrint = false;
    await(controller->setPrinter(config));
    QList<LocalDoc> autoPrinted;
    controller->setPrintReceipt([&autoPrinted](LocalDoc doc, ReceiptPrintOptions) -> QCoro::Task<void> {
        autoPrinted.append(doc);
        throw PrinterException(QStringLiteral("الورق خلص."), QStringLiteral("The paper ran out."));
        // Not reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself instead of arriving through the task, where a failing print reports it.
        co_return;
    });
    ASSERT_NE(open(), nullptr);
    key(QStringLiteral("100"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return done(); }));
    ASSERT_EQ(autoPrinted.size(), 1);
    // The copy handed to the printer holds the codes that the stored receipt leaves out.
    EXPECT_TRUE(autoPrinted[0].json.contains("codes"));
    auto* notice = find<QLabel>(QStringLiteral("printer-error"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains(QStringLiteral("The paper ran out."))) << notice->text().toStdString();
    // This is the second card sold in the test, so its code ends in T2 where the first ended in
    // T1.
    EXPECT_NE(find(QStringLiteral("prepaid-code-GC7Q2M9K4T2")), nullptr);

    // Jobs are counted from here, so earlier ones do not matter. The hook above throws each time
    // it is called, so the new job shows that the button prints by another way.
    const qsizetype before = printer.jobs().size();
    ASSERT_TRUE(tap(QStringLiteral("prepaid-print")));
    ASSERT_TRUE(waitFor([&] { return printer.jobs().size() == before + 1; }));
}

// Offline the button is off and the alert says why; the till coming back
// online turns it on.
TEST_F(PrepaidDialogTest, OfflineDisablesTheSaleUntilTheTillIsOnline)
{
    start();
    offline();
    // The till learns of the lost connection in tick(), so the dialog opens with the offline state
    // already known.
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    ASSERT_NE(open(), nullptr);
    auto* alert = find<t1ui::T1InlineAlert>(QStringLiteral("prepaid-offline"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisibleTo(alert->window()));
    // An amount is entered, so that being offline is what holds the button off.
    key(QStringLiteral("100"));
    EXPECT_FALSE(enabled(QStringLiteral("prepaid-submit")));

    online();
    await(controller->tick());
    ASSERT_TRUE(waitFor([&] { return controller->online(); }));
    EXPECT_TRUE(enabled(QStringLiteral("prepaid-submit")));
    // The alert found earlier is still the same widget, now hidden, and the button came on without
    // the dialog being opened again.
    EXPECT_FALSE(alert->isVisibleTo(alert->window()));
}

// On a screen narrower than 760 the done view shows no receipt preview.
TEST_F(PrepaidDialogTest, NoReceiptPreviewOnANarrowScreen)
{
    // Resized before start() shows the page, so the dialog sees 700, below the limit of 760, from
    // the beginning.
    root->resize(700, 820);
    start();
    ASSERT_NE(open(), nullptr);
    key(QStringLiteral("50"));
    ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
    ASSERT_TRUE(waitFor([&] { return done(); }));
    EXPECT_EQ(find(QStringLiteral("prepaid-receipt")), nullptr);
    // The close button shows that the done view is there and lacks only the preview.
    EXPECT_NE(find(QStringLiteral("prepaid-close")), nullptr);
}

} // namespace
