/*
 * Drives the payment dialog through its widgets and checks what reaches the till's controller,
 * store and cart. A typical test sells a product, opens the dialog, keys or picks an amount, taps
 * the add button and waits until the dialog is idle or the done view appears. Card charges, voids,
 * gift codes and the issuing of the sale are replaced by callables, so a test can hold, refuse or
 * fail each at a chosen moment. The hardest cases concern a charged card: it must end up paying a
 * sale, being voided, or staying with the till.
 */
#include "payment_fixture.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "sell/cart.h"
#include "store/local_doc.h"

#include "scripted_payment_terminal.h"

#include <sqlite3.h>

using namespace pos;
using namespace pos::test;
using t1ui::T1PaymentMethod;

namespace {

Dec d(const char* text)
{
    return Dec::parse(QString::fromLatin1(text));
}

// Two decimals are forced, so a tender of 100 reads "cash 100.00" whatever scale its amount
// carries.
QStringList amountsOf(const QList<Tender>& tenders)
{
    QStringList out;
    for (const Tender& t : tenders)
        out << t.method + QLatin1Char(' ') + t.amount.toFixed(2);
    return out;
}

// A card charge answered by the test: it waits at the gate, then approves.
struct ScriptedCard {
    Gate gate;
    // Amounts and methods are recorded before the gate is awaited, so a test can see what was
    // asked for while the answer is still outstanding.
    QList<Dec> amounts;
    QStringList methods;
    bool approve = true;

    // The returned callable keeps only a pointer to this object, so the ScriptedCard has to
    // outlive any charge it started.
    PaymentSteps::CardCharge step()
    {
        return [this](QWidget*, PosController&, Dec amount, QString method,
                      std::function<void(const QString&)>) -> QCoro::Task<std::optional<Tender>> {
            amounts.append(amount);
            methods.append(method);
            co_await gate.wait();
            if (!approve)
                co_return std::nullopt;
            Tender tender{method, amount};
            // The number is the count of charges asked for so far, so the first charge of a fresh
            // ScriptedCard carries RRN1 and TT-1. Later checks recognise the payment by that
            // transaction id.
            tender.terminalRef = QStringLiteral("RRN%1").arg(amounts.size());
            tender.terminalTxnId = QStringLiteral("TT-%1").arg(amounts.size());
            co_return tender;
        };
    }
};

} // namespace

class PaymentDialogTest : public PaymentFixture {
protected:
    // Runs SQL on the till's store file behind the store's back (a disk
    // whose tables go away, say).
    void execOnStore(const char* sql)
    {
        // This is a second connection to the same database file, so the change is made without the
        // store's own connection taking part.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(dir.filePath(QStringLiteral("tavlo_one_pos.db")).toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // Freeing a null pointer does nothing in SQLite, so the success path, which leaves the
        // message null, needs no branch.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // The sale fails: refused (a PosError) or by an unexpected error.
    [[noreturn]] static void failTheSale(bool posError)
    {
        if (posError)
            throw PosError(QStringLiteral("pos.test_refused"), QStringLiteral("مرفوض."), QStringLiteral("Refused."));
        throw std::runtime_error("the sale could not be made");
    }
};

TEST_F(PaymentDialogTest, CashWithAnEmptyEntryPaysExactlyAndNewSaleReturnsTheDocument)
{
    sell(QStringLiteral("p-100"));
    ASSERT_TRUE(open());
    // Nothing was typed, so the whole remaining 100.00 becomes the tender, and with nothing left
    // to pay the sale is issued without another tap.
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));

    EXPECT_EQ(amountsOf(tenders()), QStringList{"cash 100.00"});
    // The change line exists only when there is change to give, so an exact payment must not show
    // one.
    EXPECT_EQ(find(QStringLiteral("change-due")), nullptr);
    EXPECT_TRUE(controller->cart().lines().isEmpty());
    auto* done = find<DoneView>(QStringLiteral("sale-done"));
    const QString number = done->issued().doc.localNumber;
    EXPECT_EQ(textOf(QStringLiteral("done-number")), number);

    ASSERT_TRUE(tap(QStringLiteral("done-new")));
    const std::optional<IssuedDoc> issued = result();
    ASSERT_TRUE(issued.has_value());
    EXPECT_EQ(issued->doc.localNumber, number);
    EXPECT_EQ(issued->change, Dec::zero());
    // The number returned to the caller must also be found in the store: the result stands for a
    // saved document and not just for a closed dialog.
    ASSERT_TRUE(store->doc(number).has_value());
}

TEST_F(PaymentDialogTest, CashOverTheRemainingShowsChangeAndIssuesAtOnce)
{
    sell(QStringLiteral("p-12345"));
    ASSERT_TRUE(open());
    key(QStringLiteral("500"));
    // The keypad shows the change while the amount is still only typed: 500 - 123.45 = 376.55,
    // before any tender exists.
    EXPECT_EQ(pad()->args().changeText, std::optional<QString>(QStringLiteral("376.55")));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));

    // The tender keeps the full 500.00 handed over. The change is reported separately and not
    // subtracted from the tender.
    EXPECT_EQ(amountsOf(tenders()), QStringList{"cash 500.00"});
    EXPECT_EQ(amountOf(QStringLiteral("change-due")), QStringLiteral("376.55"));
    ASSERT_TRUE(tap(QStringLiteral("done-new")));
    const std::optional<IssuedDoc> issued = result();
    ASSERT_TRUE(issued.has_value());
    EXPECT_EQ(issued->change, d("376.55"));
}

TEST_F(PaymentDialogTest, QuickAmountsFillTheEntryWithoutAddingATender)
{
    sell(QStringLiteral("p-120"));
    ASSERT_TRUE(open());
    QStringList chips;
    for (const t1ui::T1QuickAmount& chip : pad()->args().quickAmounts)
        chips << chip.amount;
    EXPECT_EQ(chips, (QStringList{"120.00", "200", "500"}));

    // Chip numbers start at 0, so suffix 1 is the second chip, 200, and not the exact amount.
    ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::NumpadChipPrefix) + QLatin1Char('1')));
    EXPECT_EQ(pad()->args().value, QStringLiteral("200"));
    EXPECT_TRUE(tenders().isEmpty());

    choose(T1PaymentMethod::mada);
    EXPECT_EQ(pad()->args().value, QString()); // a new method starts with an empty entry
    ASSERT_EQ(pad()->args().quickAmounts.size(), 1);
    EXPECT_TRUE(pad()->args().quickAmounts[0].exact);
}

TEST_F(PaymentDialogTest, CardIsChargedForTheRemainingAtMostAndNothingElseStartsMeanwhile)
{
    sell(QStringLiteral("p-80"));
    ScriptedCard card;
    steps.chargeCard = card.step();
    QList<Tender> issuedWith;
    // The sale is still issued by the controller; the wrapper only copies the tenders on the way,
    // because they are checked after the dialog has moved on to its done view.
    ASSERT_TRUE(open([&](QList<Tender> tenders) {
        issuedWith = tenders;
        return controller->issueSale(tenders);
    }));
    choose(T1PaymentMethod::card);
    key(QStringLiteral("100"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    // The gate holds the charge open, which gives the test a stable moment to look at the dialog
    // in its busy state. The request is for 80 although 100 was typed: unlike cash, a card is not
    // charged above what remains.
    ASSERT_TRUE(waitFor([&] { return card.gate.waiting(); }));
    EXPECT_EQ(card.amounts, QList<Dec>{d("80")});

    // While the terminal is asked: no second charge, no Back, no keypad.
    EXPECT_FALSE(enabled(QStringLiteral("pay-add")));
    EXPECT_FALSE(enabled(QStringLiteral("pay-back")));
    EXPECT_FALSE(pad()->isEnabledPad());
    // Three ways past the disabled buttons are tried: another method, Enter, and a direct reject.
    // None may start a second charge or close the dialog, since the answer to the first one is
    // still on its way.
    choose(T1PaymentMethod::mada);
    enter();
    dialog()->reject();
    EXPECT_EQ(card.amounts.size(), 1);
    EXPECT_TRUE(dialog()->isVisible());

    // Opening the gate approves the charge. As 80.00 covers everything due, the sale follows by
    // itself, with the transaction id still attached to its tender.
    card.gate.open();
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));
    EXPECT_EQ(amountsOf(issuedWith), QStringList{"card 80.00"});
    EXPECT_EQ(issuedWith.value(0).terminalTxnId, std::optional<QString>(QStringLiteral("TT-1")));
}

TEST_F(PaymentDialogTest, ARefusedSaleKeepsTheTendersAndEnterAtZeroDoesNothing)
{
    setLanguage(QStringLiteral("en"));
    sell(QStringLiteral("p-100"));
    int attempts = 0;
    ASSERT_TRUE(open([&](QList<Tender>) -> QCoro::Task<IssuedDoc> {
        ++attempts;
        throw PosError(QStringLiteral("pos.change_without_cash"), QStringLiteral("الباقي من النقد فقط."),
                       QStringLiteral("Change comes from cash only."));
        // This is never reached, but it makes the lambda a coroutine. Without it the exception
        // would leave the plain call, and not the task that the dialog awaits.
        co_return IssuedDoc{};
    }));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("pay-error")) != nullptr; }));
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(textOf(QStringLiteral("pay-error")), QStringLiteral("Change comes from cash only."));
    EXPECT_EQ(amountsOf(tenders()), QStringList{"cash 100.00"});
    // The cash covers the amount but there is no sale yet, so the button now offers to finish the
    // sale instead of adding a tender.
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("pay-add"))->label(), QStringLiteral("Complete sale"));

    // Neither a bare Enter nor a typed 5 followed by Enter may retry the sale or add a tender once
    // nothing remains to be paid. Only the button does that.
    enter();
    key(QStringLiteral("5"));
    enter();
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(amountsOf(tenders()), QStringList{"cash 100.00"});

    // The retry uses the tender that was kept, so the second attempt needs no new payment. Waiting
    // for the idle state as well makes sure that its refusal has been handled.
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return attempts == 2 && !dialog()->busy(); }));
    EXPECT_TRUE(dialog()->isVisible());
}

// A failure that comes after the sale was stored leaves an issued sale: the
// dialog shows it done and never voids the card that paid it. One that
// comes before anything was stored leaves the tenders, and leaving voids
// the card as for any sale not made.
TEST_F(PaymentDialogTest, AFailureAfterTheSaleIsStoredShowsTheSaleIssued)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* what;
        bool stored;
    };
    for (const Case& c : {Case{"after the sale is stored", true}, Case{"before anything is stored", false}}) {
        SCOPED_TRACE(c.what);
        sell(QStringLiteral("p-100"));
        ScriptedCard card;
        // The gate is opened beforehand, so the charge is approved without the test having to step
        // in.
        card.gate.open();
        steps.chargeCard = card.step();
        int voids = 0;
        steps.confirmVoid = [&](QWidget*, PosController&, Tender) -> QCoro::Task<bool> {
            ++voids;
            co_return true;
        };
        QStringList escaped;
        // An unexpected error is not shown as a refusal but reaches the spawn error handler.
        // Collecting it here gives the test something to wait for and keeps the error inside the
        // test.
        setSpawnErrorHandler([&](std::exception_ptr, const QString& what) { escaped << what; });
        // Something that follows the till's cart fails as the sale empties it.
        bool broke = false;
        // The listener throws once, at the first change that finds the cart empty. By then the
        // sale is stored, so the error comes out of a sale that did succeed. The flag keeps later
        // changes from throwing again.
        const QMetaObject::Connection breaker = QObject::connect(&controller->cart(), &Cart::changed, [&] {
            if (!c.stored || broke || !controller->cart().isEmpty())
                return;
            broke = true;
            throw std::runtime_error("a cart listener failed");
        });
        // Left empty for the stored case, so that the dialog issues a real sale and the cart
        // listener supplies the failure. Only the other case replaces the issuing step with one
        // that throws at once.
        IssueSale failing;
        if (!c.stored) {
            failing = [](QList<Tender>) -> QCoro::Task<IssuedDoc> {
                throw std::runtime_error("the sale could not be made");
                co_return IssuedDoc{};
            };
        }
        // Documents pile up over the cases, so the check is on growth: one more when the sale was
        // stored, none otherwise.
        const std::size_t before = store->docs(100).size();
        ASSERT_TRUE(open(failing));
        choose(T1PaymentMethod::card);
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        ASSERT_TRUE(waitFor([&] { return escaped.size() == 1 && !dialog()->busy(); }));
        // Both the listener and the error handler refer to variables of this loop pass, so they
        // are taken down before those go out of scope.
        QObject::disconnect(breaker);
        setSpawnErrorHandler({});
        EXPECT_EQ(broke, c.stored);
        EXPECT_EQ(store->docs(100).size(), before + (c.stored ? 1 : 0));

        if (c.stored) {
            auto* done = find<DoneView>(QStringLiteral("sale-done"));
            ASSERT_NE(done, nullptr) << "the sale is issued";
            const QString number = done->issued().doc.localNumber;
            EXPECT_TRUE(store->doc(number).has_value());
            EXPECT_EQ(textOf(QStringLiteral("done-number")), number);
            // Back leaves nothing behind and voids nothing.
            dialog()->reject();
            QCoreApplication::processEvents();
            // Once the sale is issued, Back neither closes the dialog nor returns an empty result.
            // The caller gets the document through the new-sale button.
            EXPECT_FALSE(closed());
            ASSERT_TRUE(tap(QStringLiteral("done-new")));
            const std::optional<IssuedDoc> issued = result();
            ASSERT_TRUE(issued.has_value());
            EXPECT_EQ(issued->doc.localNumber, number);
        } else {
            EXPECT_EQ(find(QStringLiteral("sale-done")), nullptr);
            EXPECT_EQ(amountsOf(tenders()), QStringList{"card 100.00"});
            // Here the card was charged but no sale exists, so leaving has to run the void step
            // first. It confirms, and the dialog closes without a result.
            ASSERT_TRUE(tap(QStringLiteral("pay-back")));
            ASSERT_TRUE(waitFor([&] { return closed(); }));
            EXPECT_FALSE(result().has_value());
            EXPECT_EQ(voids, 1) << "the card of a sale not made is voided";
            controller->cart().clear();
            controller->cartChanged();
        }
        if (c.stored) {
            EXPECT_EQ(voids, 0) << "the card paid the sale";
        }
        EXPECT_EQ(card.amounts.size(), 1) << "charged once";
        // In neither case is the charge left over for the till: it either paid the stored sale or
        // was voided.
        EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
    }
}

// A refusal (PosError) is told apart by what the store holds, on a till
// that sold before: refused before anything was stored, the dialog shows
// the refusal and keeps its tenders, never the previous guest's sale; one
// raised after the sale was stored shows that sale done, so the cashier
// does not charge the guest again.
TEST_F(PaymentDialogTest, ARefusalIsShownOnlyWhenNoSaleWasStored)
{
    setLanguage(QStringLiteral("en"));
    // The previous guest's sale.
    sell(QStringLiteral("p-100"));
    // An earlier document has to be in the store, because a dialog that merely looked for the
    // latest sale would otherwise pass this test while showing the wrong guest's receipt.
    const IssuedDoc earlier = await(controller->issueSale({Tender{QStringLiteral("cash"), d("100")}}, SaleExtras{}));
    const PosError refused(QStringLiteral("pos.test_refused"), QStringLiteral("مرفوض."), QStringLiteral("Refused."));
    struct Case {
        const char* what;
        bool storeFirst;
    };
    for (const Case& c : {Case{"refused before the sale is stored", false}, Case{"refused after it is stored", true}}) {
        SCOPED_TRACE(c.what);
        sell(QStringLiteral("p-40"));
        const std::size_t before = store->docs(100).size();
        PosController* till = controller.get();
        const bool storeFirst = c.storeFirst;
        // Everything is captured by value, so the callable does not depend on the variables of the
        // loop pass that built it.
        IssueSale issue = [till, refused, storeFirst](QList<Tender> tenders) -> QCoro::Task<IssuedDoc> {
            if (storeFirst) {
                SaleExtras extras;
                // The sale is really made and stored before the refusal is thrown, so the caller
                // sees the same PosError in both cases and only the store can tell them apart.
                const IssuedDoc made = co_await till->issueSale(std::move(tenders), std::move(extras));
                qInfo("stored %s, then refused", qPrintable(made.doc.localNumber));
            }
            throw refused;
        };
        ASSERT_TRUE(open(issue));
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        // Either outcome ends the wait. A dialog that picks the wrong one then fails on a clear
        // check below and not on a timeout.
        ASSERT_TRUE(waitFor([&] {
            return !dialog()->busy() && (find(QStringLiteral("pay-error")) || find(QStringLiteral("sale-done")));
        }));
        EXPECT_EQ(store->docs(100).size(), before + (c.storeFirst ? 1 : 0));
        if (c.storeFirst) {
            auto* done = find<DoneView>(QStringLiteral("sale-done"));
            ASSERT_NE(done, nullptr);
            EXPECT_NE(done->issued().doc.localNumber, earlier.doc.localNumber);
            EXPECT_EQ(find(QStringLiteral("pay-error")), nullptr);
            ASSERT_TRUE(tap(QStringLiteral("done-new")));
            ASSERT_TRUE(result().has_value());
        } else {
            EXPECT_EQ(find(QStringLiteral("sale-done")), nullptr) << "the previous guest's sale is not this one";
            EXPECT_EQ(textOf(QStringLiteral("pay-error")), QStringLiteral("Refused."));
            EXPECT_EQ(amountsOf(tenders()), QStringList{"cash 40.00"});
            ASSERT_TRUE(tap(QStringLiteral("pay-back")));
            ASSERT_TRUE(waitFor([&] { return closed(); }));
            // The refused sale left its item in the cart. It is cleared so that the next case
            // starts with only its own product to pay for.
            controller->cart().clear();
            controller->cartChanged();
        }
    }
}

// The sale fails and then the store cannot be read either (whether the sale
// stood is unknown): the dialog is not left busy, and a card tender goes
// back to the till when the dialog has gone.
TEST_F(PaymentDialogTest, AFailedSaleWhoseStoreReadFailsTooLeavesTheDialogIdle)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* what;
        bool posError;
    };
    for (const Case& c : {Case{"a refusal", true}, Case{"an unexpected failure", false}}) {
        SCOPED_TRACE(c.what);
        sell(QStringLiteral("p-100"));
        QStringList escaped;
        // Even the PosError case is expected here: when the store cannot be read, the dialog
        // cannot decide between refusal and sale, and an error escapes to this handler.
        setSpawnErrorHandler([&](std::exception_ptr, const QString& what) { escaped << what; });
        IssueSale issue = [this, posError = c.posError](QList<Tender>) -> QCoro::Task<IssuedDoc> {
            // The disk goes: the store's tables can no longer be read.
            execOnStore("alter table kv rename to kv_gone");
            failTheSale(posError);
            co_return IssuedDoc{};
        };
        ASSERT_TRUE(open(issue));
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        ASSERT_TRUE(waitFor([&] { return !escaped.isEmpty(); }));
        // The table gets its name back as soon as the error has been seen, since the remaining
        // steps and the next case need a working store.
        execOnStore("alter table kv_gone rename to kv");
        setSpawnErrorHandler({});
        // The idle state matters most here: a busy flag left set would keep Back disabled and trap
        // the cashier in the dialog.
        EXPECT_FALSE(dialog()->busy());
        EXPECT_EQ(find(QStringLiteral("sale-done")), nullptr);
        EXPECT_EQ(amountsOf(tenders()), QStringList{"cash 100.00"}) << "the tenders stay for a retry";
        ASSERT_TRUE(tap(QStringLiteral("pay-back")));
        ASSERT_TRUE(waitFor([&] { return closed(); }));
        controller->cart().clear();
        controller->cartChanged();
    }
}

// The dialog goes while its sale is being issued (its screen closed under
// it); the sale then fails and the store cannot be read either: the card
// that was charged goes back to the till, which offers it to the next
// payment, rather than going with the dialog.
TEST_F(PaymentDialogTest, ACardChargedForASaleThatFailsAfterTheDialogWentStaysWithTheTill)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* what;
        bool posError;
    };
    for (const Case& c : {Case{"a refusal", true}, Case{"an unexpected failure", false}}) {
        SCOPED_TRACE(c.what);
        sell(QStringLiteral("p-100"));
        ScriptedCard card;
        card.gate.open();
        steps.chargeCard = card.step();
        // This gate stops the issuing step itself. When it reports a waiter, the card has already
        // been approved and its tender handed to the sale, which is the moment the dialog has to
        // disappear.
        Gate issuing;
        QStringList escaped;
        setSpawnErrorHandler([&](std::exception_ptr, const QString& what) { escaped << what; });
        IssueSale issue = [this, &issuing, posError = c.posError](QList<Tender>) -> QCoro::Task<IssuedDoc> {
            co_await issuing.wait();
            execOnStore("alter table kv rename to kv_gone");
            failTheSale(posError);
        };
        ASSERT_TRUE(open(issue));
        choose(T1PaymentMethod::card);
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        ASSERT_TRUE(waitFor([&] { return issuing.waiting(); }));
        // Deleting the dialog stands for its screen being torn down. The issuing coroutine is
        // still suspended and goes on, without a dialog, once the gate opens.
        delete dialog();
        issuing.open();
        ASSERT_TRUE(waitFor([&] { return !escaped.isEmpty(); }));
        execOnStore("alter table kv_gone rename to kv");
        setSpawnErrorHandler({});
        // Whether the sale stood is unknown and no dialog is left to hold the tender, so the
        // charge must be listed with the controller, where the cashier can still find it.
        ASSERT_EQ(controller->lateCardApprovals().size(), 1) << "the charged card went with the dialog";
        EXPECT_EQ(controller->lateCardApprovals()[0].charge.amount, d("100"));
        EXPECT_EQ(card.amounts.size(), 1) << "charged once";
        // The caller's task has to finish too: it ends without a document even though the dialog
        // was destroyed under it. It is then reset, having been moved from.
        EXPECT_FALSE(await(std::move(*running)).has_value());
        running.reset();
        // The charge is settled by hand, because the next case again expects exactly one entry in
        // the list.
        controller->resolveLateCardApproval(controller->lateCardApprovals()[0].charge.localId);
        controller->cart().clear();
        controller->cartChanged();
    }
}

// A keyboard cashier types the amount and presses Enter: the keypad has the
// focus from the start, so nothing reaches Back.
TEST_F(PaymentDialogTest, TheKeypadTakesTypedDigitsAndEnterFromTheStart)
{
    setLanguage(QStringLiteral("en"));
    sell(QStringLiteral("p-100"));
    ASSERT_TRUE(open());
    flush();
    // The typed keys go to whichever widget holds the focus, not straight to the keypad, so a
    // focus that started on Back would make this test fail.
    QWidget* focused = dialog()->focusWidget();
    ASSERT_EQ(focused, pad());
    QTest::keyClicks(focused, QStringLiteral("40"));
    flush();
    EXPECT_EQ(pad()->args().value, QStringLiteral("40"));
    // Enter adds the typed 40.00 as a tender. With 60.00 still due the dialog stays open for the
    // rest.
    QTest::keyClick(dialog()->focusWidget(), Qt::Key_Return);
    flush();
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(amountsOf(tenders()), QStringList{"cash 40.00"});
    // The tender's remove button names its line.
    EXPECT_EQ(find(QStringLiteral("tender-remove-0"))->accessibleName(), QStringLiteral("Remove Cash 40.00"));
    // The rest by Enter alone: the remaining amount, and the sale is issued.
    QTest::keyClick(dialog()->focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    // With the entry empty again, the keypad's Enter pays the remaining 60.00, which completes the
    // 100.00.
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));
}

TEST_F(PaymentDialogTest, ATipIsPartOfTheAmountDue)
{
    sell(QStringLiteral("p-100"));
    QList<Tender> issuedWith;
    ASSERT_TRUE(open(
        [&](QList<Tender> tenders) {
            issuedWith = tenders;
            SaleExtras extras;
            // The tip is given twice: to the dialog, which adds it to the amount due, and to the
            // sale's extras, which put it into the document. The dialog's figure alone would not
            // reach this sale.
            extras.tips = d("10");
            return controller->issueSale(tenders, extras);
        },
        d("10")));
    // 100 for the product plus a tip of 10; the empty entry below then pays all 110.00 as one cash
    // tender.
    EXPECT_EQ(amountOf(QStringLiteral("pay-due")), QStringLiteral("110.00"));
    EXPECT_TRUE(textOf(QStringLiteral("pay-tip")).endsWith(QStringLiteral("10.00")));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));
    EXPECT_EQ(amountsOf(issuedWith), QStringList{"cash 110.00"});
}

TEST_F(PaymentDialogTest, GiftCardsAreCheckedByTheirWholeCode)
{
    setLanguage(QStringLiteral("en"));
    // Both cards get the same masked text on purpose, so only the full code can tell their
    // balances apart.
    auto card = [](const char* balance) {
        return Json{{"balance", balance}, {"usable", true}, {"masked", "GC-••••-••••-1234"}, {"status", "active"}};
    };
    office.state().tillOps.giftCards.insert(QStringLiteral("GC-AAAA-1234"), card("50.00"));
    office.state().tillOps.giftCards.insert(QStringLiteral("GC-BBBB-1234"), card("30.00"));
    // One code is taken for each attempt, in this order: the first card twice, then the other one.
    QStringList codes{"GC-AAAA-1234", "GC-AAAA-1234", "GC-BBBB-1234"};
    steps.giftCode = [&codes](QWidget*) -> QCoro::Task<std::optional<QString>> {
        co_return codes.isEmpty() ? std::nullopt : std::optional<QString>(codes.takeFirst());
    };
    sell(QStringLiteral("p-120"));
    ASSERT_TRUE(open([&](QList<Tender> tenders) { return controller->issueSale(tenders); }));
    choose(T1PaymentMethod::giftCard);

    key(QStringLiteral("40"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return tenders().size() == 1 && !dialog()->busy(); }));
    // The line shows the balance the back office reported, 50.00, not what is left after this
    // tender.
    EXPECT_EQ(textOf(QStringLiteral("pay-info")), QStringLiteral("GC-••••-••••-1234 · balance 50.00"));

    // The same card again: only what the first tender left of it.
    key(QStringLiteral("40"));
    // 40 is typed again, but the first tender already took 40 of the 50, so this one is cut to
    // 10.00.
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return tenders().size() == 2 && !dialog()->busy(); }));

    // Another card that ends in the same four characters has its own balance.
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    // Nothing is typed this time. 120 - 40 - 10 leaves 70 due, but the second card holds only 30,
    // so the tender is 30.00 and 40.00 stays open.
    ASSERT_TRUE(waitFor([&] { return tenders().size() == 3 && !dialog()->busy(); }));
    EXPECT_EQ(amountsOf(tenders()), (QStringList{"gift_card 40.00", "gift_card 10.00", "gift_card 30.00"}));
    EXPECT_EQ(tenders().value(2).ref, std::optional<QString>(QStringLiteral("GC-BBBB-1234")));
    EXPECT_EQ(amountOf(QStringLiteral("pay-remaining")), QStringLiteral("40.00"));
}

TEST_F(PaymentDialogTest, StoredValueRefusalsShowOnTheErrorLine)
{
    setLanguage(QStringLiteral("en"));
    // The wallet holds less than the 100 due, so its first tender is capped at 20.00 and empties
    // it.
    office.state().tillOps.wallets.insert(QStringLiteral("c1"), Json{{"wallet", {{"status", "active"}, {"balance", "20.00"}}}});
    sell(QStringLiteral("p-100"));
    chooseCustomer();
    ASSERT_TRUE(open());
    choose(T1PaymentMethod::wallet);
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return tenders().size() == 1 && !dialog()->busy(); }));
    EXPECT_EQ(amountsOf(tenders()), QStringList{"wallet 20.00"});

    // Nothing left of the wallet after its first tender.
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("pay-error")) != nullptr && !dialog()->busy(); }));
    EXPECT_EQ(textOf(QStringLiteral("pay-error")), QStringLiteral("Not enough balance."));

    // An unknown gift card is the back office's refusal.
    steps.giftCode = [](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("GC-NONE-0000"); };
    // The dialog is already open, so the new gift code step has to be handed to it explicitly.
    dialog()->setSteps(steps);
    choose(T1PaymentMethod::giftCard);
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return !dialog()->busy() && textOf(QStringLiteral("pay-error")) != "Not enough balance."; }));
    EXPECT_NE(textOf(QStringLiteral("pay-error")), QStringLiteral("<none>"));
    EXPECT_EQ(tenders().size(), 1);
}

TEST_F(PaymentDialogTest, TilesFollowTheConnectionTheCustomerAndThePermission)
{
    setLanguage(QStringLiteral("en"));
    sell(QStringLiteral("p-100"));
    ASSERT_TRUE(open());
    // The tile's state is looked up anew at each call, so the same helper serves before and after
    // a change of customer or connection.
    auto state = [&](T1PaymentMethod method) {
        for (const t1ui::T1PaymentOption& o : tiles()->args().options) {
            if (o.method == method)
                return o.enabled ? QStringLiteral("on") : QStringLiteral("off: ") + o.hint;
        }
        return QStringLiteral("<missing>");
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList expected; // onAccount, giftCard, wallet, points
    };
    // The cases build on each other: the customer chosen in the second is still chosen when the
    // network goes down in the third. Their order therefore matters.
    const Case cases[] = {
        {"online_no_customer", [] {}, {"off: No permission", "on", "off: Choose customer", "off: Choose customer"}},
        {"customer_chosen", [&] { chooseCustomer(); },
         {"off: No permission", "on", "on", "on"}},
        {"offline", [&] { controller->networkDown(); },
         {"off: No permission", "off: Needs a connection", "off: Needs a connection", "off: Needs a connection"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Lets queued notifications run, so that the tiles have caught up with the change before
        // they are read.
        QCoreApplication::processEvents();
        EXPECT_EQ((QStringList{state(T1PaymentMethod::onAccount), state(T1PaymentMethod::giftCard),
                               state(T1PaymentMethod::wallet), state(T1PaymentMethod::points)}),
                  c.expected);
        EXPECT_EQ(state(T1PaymentMethod::cash), QStringLiteral("on"));
    }
}

TEST_F(PaymentDialogTest, RemovingATenderAsksForTheCardVoid)
{
    sell(QStringLiteral("p-100"));
    ScriptedCard card;
    card.gate.open();
    steps.chargeCard = card.step();
    QList<Tender> asked;
    bool confirm = false;
    // A tender without a terminal transaction id is let go at once, while one charged on the
    // terminal stays until the test sets confirm.
    steps.confirmVoid = [&](QWidget*, PosController&, Tender tender) -> QCoro::Task<bool> {
        asked.append(tender);
        co_return confirm || !tender.terminalTxnId;
    };
    ASSERT_TRUE(open());
    key(QStringLiteral("30"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    choose(T1PaymentMethod::mada);
    key(QStringLiteral("50"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return tenders().size() == 2 && !dialog()->busy(); }));

    // Declined: the card tender stays.
    ASSERT_TRUE(tap(QStringLiteral("tender-remove-1")));
    ASSERT_TRUE(waitFor([&] { return asked.size() == 1 && !dialog()->busy(); }));
    EXPECT_EQ(amountsOf(tenders()), (QStringList{"cash 30.00", "mada 50.00"}));

    // Cash goes at once; a confirmed card void removes the card tender.
    ASSERT_TRUE(tap(QStringLiteral("tender-remove-0")));
    // With the cash gone, the mada tender moves up from position 1 to 0, which is why the next tap
    // uses the same button name.
    ASSERT_TRUE(waitFor([&] { return tenders().size() == 1 && !dialog()->busy(); }));
    confirm = true;
    ASSERT_TRUE(tap(QStringLiteral("tender-remove-0")));
    ASSERT_TRUE(waitFor([&] { return tenders().isEmpty() && !dialog()->busy(); }));
    // Both tenders are gone, so the full 100.00 is due again.
    EXPECT_EQ(amountOf(QStringLiteral("pay-remaining")), QStringLiteral("100.00"));
}

TEST_F(PaymentDialogTest, LeavingNeverDropsAChargedCardUnnoticed)
{
    setLanguage(QStringLiteral("en"));
    sell(QStringLiteral("p-100"));
    ScriptedCard card;
    card.gate.open();
    steps.chargeCard = card.step();
    QList<Tender> asked;
    bool confirm = false;
    steps.confirmVoid = [&](QWidget*, PosController&, Tender tender) -> QCoro::Task<bool> {
        asked.append(tender);
        co_return confirm;
    };
    ASSERT_TRUE(open());
    key(QStringLiteral("20"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    choose(T1PaymentMethod::card);
    key(QStringLiteral("40"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return tenders().size() == 2 && !dialog()->busy(); }));

    // Back, the void not confirmed: the dialog stays with the card tender.
    ASSERT_TRUE(tap(QStringLiteral("pay-back")));
    // Two tenders are listed but only one question is asked: the cash needs no void. A refused
    // void stops the closing and leaves the whole list as it was, cash included.
    ASSERT_TRUE(waitFor([&] { return asked.size() == 1 && !dialog()->busy(); }));
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(amountsOf(tenders()), (QStringList{"cash 20.00", "card 40.00"}));
    EXPECT_TRUE(textOf(QStringLiteral("pay-error")).startsWith(QStringLiteral("A card payment is still in the list.")));

    // Escape, the void confirmed: the dialog closes with nothing.
    confirm = true;
    QTest::keyClick(dialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return closed(); }));
    EXPECT_FALSE(result().has_value());
    // The second attempt asks again for the same charge, so the earlier refusal was not remembered
    // as an answer.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].terminalTxnId, std::optional<QString>(QStringLiteral("TT-1")));
    // The guest's order survives leaving the payment; only a sale empties the cart.
    EXPECT_EQ(controller->cart().lines().size(), 1);
}

// A redirect takes the dialog with its screen while one card tender is in
// its list and a second charge still waits for its answer: both charges
// stay with the till, and the idle lock is free again.
TEST_F(PaymentDialogTest, CardPaymentsOutlivingTheDialogAreKeptForTheCashier)
{
    sell(QStringLiteral("p-100"));
    Gate second;
    int charges = 0;
    steps.chargeCard = [&](QWidget*, PosController&, Dec amount, QString method,
                           std::function<void(const QString&)>) -> QCoro::Task<std::optional<Tender>> {
        // The number is fixed before the wait, so the second charge keeps TT-2 however late it is
        // answered.
        const int n = ++charges;
        if (n == 2)
            co_await second.wait();
        Tender tender{method, amount};
        tender.terminalRef = QStringLiteral("RRN-%1").arg(n);
        tender.terminalTxnId = QStringLiteral("TT-%1").arg(n);
        co_return tender;
    };
    ASSERT_TRUE(open());
    EXPECT_TRUE(controller->paymentOpen());
    choose(T1PaymentMethod::card);
    key(QStringLiteral("40"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return tenders().size() == 1 && !dialog()->busy(); }));
    choose(T1PaymentMethod::card);
    key(QStringLiteral("30"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return second.waiting(); }));

    // At this point TT-1 sits in the dialog's list and TT-2 is still unanswered, so the two
    // charges must reach the till by different routes.
    delete dialog();
    // The payment counts as closed as soon as the dialog is gone, even though a charge is still
    // pending.
    EXPECT_FALSE(controller->paymentOpen());
    second.open();
    ASSERT_TRUE(waitFor([&] { return controller->lateCardApprovals().size() == 2; }));
    QStringList kept;
    for (const LateCardApproval& late : controller->lateCardApprovals())
        kept << late.charge.localId + QLatin1Char(' ') + late.charge.amount.toFixed(2);
    // The tender from the list comes first and the late approval after it. Each is kept under its
    // terminal transaction id with the amount actually charged.
    EXPECT_EQ(kept, (QStringList{"TT-1 40.00", "TT-2 30.00"}));
    EXPECT_EQ(controller->cart().lines().size(), 1);
}

TEST_F(PaymentDialogTest, BackWithoutCardTendersClosesWithNothing)
{
    sell(QStringLiteral("p-100"));
    ASSERT_TRUE(open());
    key(QStringLiteral("20"));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    // The cash tender is simply dropped: no card was charged, so nothing has to be voided before
    // closing.
    ASSERT_TRUE(tap(QStringLiteral("pay-back")));
    ASSERT_TRUE(waitFor([&] { return closed(); }));
    EXPECT_FALSE(result().has_value());
    EXPECT_EQ(controller->cart().lines().size(), 1);
}

TEST_F(PaymentDialogTest, TheAutomaticPrintFailureIsShownWithTheDoneView)
{
    setLanguage(QStringLiteral("en"));
    sell(QStringLiteral("p-100"));
    ASSERT_TRUE(open([&](QList<Tender> tenders) -> QCoro::Task<IssuedDoc> {
        const SaleExtras extras;
        IssuedDoc issued = co_await controller->issueSale(tenders, extras);
        // The sale is issued for real and the print error is attached afterwards, so the dialog
        // must show the sale as done and the printer's message beside it.
        issued.printError = PrinterException(QStringLiteral("الطابعة ما ردت."), QStringLiteral("The printer did not answer."));
        co_return issued;
    }));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));
    EXPECT_EQ(printerNotice(), QStringLiteral("The printer did not answer."));
}

TEST_F(PaymentDialogTest, NoCardChargeWhileAnotherWaitsForTheTerminal)
{
    setLanguage(QStringLiteral("en"));
    sell(QStringLiteral("p-100"));
    auto terminal = std::make_shared<ScriptedPaymentTerminal>();
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("123456")));
    // This charge goes through the controller directly and not through the dialog. The terminal
    // holds its answer back, so the controller reports a busy card when the dialog opens.
    QCoro::Task<TerminalCharge> other = controller->chargeCard(terminal, d("5"), QStringLiteral("mada"));
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    ASSERT_TRUE(controller->cardBusy());

    ScriptedCard card;
    card.gate.open();
    steps.chargeCard = card.step();
    ASSERT_TRUE(open());
    choose(T1PaymentMethod::card);
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    // The charge step must not even be called: the refusal comes before the terminal is asked, so
    // no second amount is recorded.
    EXPECT_TRUE(card.amounts.isEmpty());
    EXPECT_EQ(textOf(QStringLiteral("pay-error")),
              QStringLiteral("A card charge is waiting for the terminal. Wait for its result before charging again."));

    terminal->release();
    // Awaiting the first charge lets it run to its end, which is what frees the card again. The
    // same tap then charges the full 100.
    await(std::move(other));
    ASSERT_FALSE(controller->cardBusy());
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));
    EXPECT_EQ(card.amounts, QList<Dec>{d("100")});
}

TEST_F(PaymentDialogTest, ATipOfNothingIsNoTip)
{
    struct Case {
        const char* name;
        const char* tip;
    };
    // A negative tip must not lower the price: -10 leaves 100.00 due, not 90.00, and no tip line
    // appears.
    const Case cases[] = {{"zero", "0"}, {"negative", "-10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sell(QStringLiteral("p-100"));
        ASSERT_TRUE(open({}, d(c.tip)));
        EXPECT_EQ(amountOf(QStringLiteral("pay-due")), QStringLiteral("100.00"));
        EXPECT_EQ(find(QStringLiteral("pay-tip")), nullptr);
        ASSERT_TRUE(tap(QStringLiteral("pay-back")));
        EXPECT_FALSE(result().has_value());
        // Empties the cart so that the second case is again about a single product at 100.00.
        controller->cart().clear();
    }
}

TEST_F(PaymentDialogTest, StoredValueTendersTellTheBalanceTheyCameFrom)
{
    setLanguage(QStringLiteral("en"));
    office.state().tillOps.wallets.insert(QStringLiteral("c1"), Json{{"wallet", {{"status", "active"}, {"balance", "60.00"}}}});
    office.state().tillOps.loyalty.insert(QStringLiteral("+966501112233"),
                                          Json{{"status", "active"}, {"value", "25.00"}, {"available", 250}});
    sell(QStringLiteral("p-100"));
    chooseCustomer();
    ASSERT_TRUE(open());

    struct Case {
        const char* name;
        T1PaymentMethod method;
        const char* entry;
        QStringList tenders;
        QString info;
    };
    // Tenders stay in the dialog from one case to the next, so the second list includes the first
    // one's tender. 40 in points is cut to their value of 25.00; of the 75.00 then due, the wallet
    // covers its whole 60.00.
    const Case cases[] = {
        {"points_capped_by_their_value", T1PaymentMethod::points, "40", {"loyalty 25.00"},
         QStringLiteral("Loyalty points: 250 points = 25.00")},
        {"wallet_up_to_its_balance", T1PaymentMethod::wallet, "", {"loyalty 25.00", "wallet 60.00"},
         QStringLiteral("Wallet · balance 60.00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.method);
        // An empty entry types nothing, which asks for as much as the balance and the remaining
        // amount allow.
        key(QString::fromLatin1(c.entry));
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        ASSERT_TRUE(waitFor([&] { return tenders().size() == c.tenders.size() && !dialog()->busy(); }));
        EXPECT_EQ(amountsOf(tenders()), c.tenders);
        EXPECT_EQ(textOf(QStringLiteral("pay-info")), c.info);
    }
    // 100 - 25 - 60 = 15, so the sale is not issued and the dialog stays open for another method.
    EXPECT_EQ(amountOf(QStringLiteral("pay-remaining")), QStringLiteral("15.00"));
}
