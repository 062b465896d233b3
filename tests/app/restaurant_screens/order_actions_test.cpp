/*
 * Exercises the order steps that run as dialogs over a restaurant screen: adding a product,
 * paying, tipping, opening a waiter's shift, changing a line and picking an open order. A step is
 * a task: the test starts it, waits for its dialog, taps through it and then awaits the result.
 * Awaiting a step before its dialog is answered would hang, as nobody would be left to tap; steps
 * that need no dialog are awaited at once. Payment and splitting respect one hold per order, which
 * keeps a second press out. The tests read results back from the controller, the local store and
 * the fake office's log.
 */
#include "restaurant_screen_fixture.h"

#include "core/cash_count.h"
#include "core/clock_verdict.h"
#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "restaurant_screens/modifiers_sheet.h"
#include "restaurant_screens/order_actions.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"
#include "sale/payment_window.h"
#include "sell/cart.h"
#include "store/local_shift.h"
#include "ui/common/sale_sheet_row.h"
#include "ui/printing/print_service.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_keys.h"

#include "fit_check.h"
#include "screen_walk.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

Product dish(const char* id, const char* en, const char* price)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = QStringLiteral("طبق ") + p.id;
    p.nameEn = QString::fromLatin1(en);
    p.salePrice = QString::fromLatin1(price);
    return p;
}

// A burger with a required size; water and juice without options; cola sold out.
const char* kMenu = R"({
  "groups": [
    {"id": "size", "nameAr": "الحجم", "nameEn": "Size", "minSelect": 1, "maxSelect": 1, "modifiers": [
      {"id": "small", "groupId": "size", "nameAr": "صغير", "nameEn": "Small", "price": "0", "isDefault": true},
      {"id": "large", "groupId": "size", "nameAr": "كبير", "nameEn": "Large", "price": "4"}]}
  ],
  "productGroups": [{"groupId": "size", "productId": "burger", "sort": 1}],
  "soldOut": ["cola"]
})";

class OrderActionsTest : public RestaurantScreenFixture {
protected:
    void SetUp() override
    {
        RestaurantScreenFixture::SetUp();
        setup(kMenu);
        // The print service is built on the host and the host on the controller, so TearDown()
        // releases them in the opposite order before the base fixture takes down the rest.
        printHost = std::make_unique<ControllerPrintHost>(*controller);
        print = std::make_unique<PrintService>(*printHost);
    }

    void TearDown() override
    {
        print.reset();
        printHost.reset();
        RestaurantScreenFixture::TearDown();
    }

    // Opens the shift with an empty cash count. A failed ASSERT returns from this helper alone, so
    // the calling test would carry on without a shift.
    void openShift()
    {
        const CashCount none;
        await(controller->openShift(none));
        ASSERT_TRUE(controller->shift());
    }

    RestOrder newOrder()
    {
        return rest->newOrder(OrderType::dineIn);
    }

    // Reads the order afresh and returns its one live line. A different count fails the test but
    // does not stop it: with no line the caller gets an empty RestItem instead of a read past the
    // end. The order itself must exist.
    RestItem only(const QString& localId)
    {
        const std::vector<RestItem> live = rest->byLocal(localId)->live();
        EXPECT_EQ(live.size(), 1u);
        return live.empty() ? RestItem() : live.front();
    }

    bool shown(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        return w && w->isVisible();
    }

    // Looked up again on each call, because the dialog comes and goes with the payment; null means
    // there is none.
    PaymentDialog* payment() { return root->findChild<PaymentDialog*>(QStringLiteral("payment-dialog")); }

    std::unique_ptr<ControllerPrintHost> printHost;
    std::unique_ptr<PrintService> print;
    Product burger = dish("burger", "Burger", "20");
    Product water = dish("water", "Water", "2");
    Product juice = dish("juice", "Juice", "7.25");
    Product cola = dish("cola", "Cola", "3");
};

// --- adding -----------------------------------------------------------------------

TEST_F(OrderActionsTest, AnItemWithoutOptionsIsAddedAtOnceWithTheGivenCourseAndSeat)
{
    const RestOrder order = newOrder();
    PickOptions options;
    options.course = 2;
    options.seat = 3;
    // Water belongs to no group in kMenu and nothing else is asked, so no sheet opens and the task
    // can be awaited without a tap.
    const std::optional<RestItem> added = await(pickProduct(root.get(), order.localId, water, options));
    ASSERT_TRUE(added);
    EXPECT_EQ(dialogNamed(rest_keys::modifiersSheet), nullptr);
    const RestItem line = only(order.localId);
    EXPECT_EQ(line.key, added->key);
    EXPECT_EQ(line.qty, Dec::one());
    EXPECT_EQ(line.course, 2);
    EXPECT_EQ(line.seat, std::optional<int>(3));
    EXPECT_TRUE(line.modifiers.empty());
}

TEST_F(OrderActionsTest, SeatAndCourseAskedOpenTheSheetEvenWithoutOptions)
{
    setLanguage(QStringLiteral("en"));
    const RestOrder order = newOrder();
    PickOptions options;
    // This alone brings up the sheet, since water has no options of its own. With seats at 6 the
    // sheet offers a chip for seat 6.
    options.askSeatCourse = true;
    options.seats = 6;
    auto task = pickProduct(root.get(), order.localId, water, options);
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::modifiersSheet) != nullptr; }));
    settle();
    EXPECT_TRUE(shown(rest_keys::seat(6)));
    ASSERT_TRUE(tap(rest_keys::seat(5)));
    ASSERT_TRUE(tap(rest_keys::course(3)));
    ASSERT_TRUE(tap(rest_keys::modQtyPlus));
    // One press on plus takes the quantity from 1 to 2, and 2 × 2.00 gives the 4.00 on the button.
    EXPECT_EQ(textOf(rest_keys::modAdd), QStringLiteral("Add to order · 4.00"));
    ASSERT_TRUE(tap(rest_keys::modAdd));
    const std::optional<RestItem> added = await(std::move(task));
    ASSERT_TRUE(added);
    const RestItem line = only(order.localId);
    EXPECT_EQ(line.seat, std::optional<int>(5));
    EXPECT_EQ(line.course, 3);
    EXPECT_EQ(line.qty, Dec::of(2));
}

TEST_F(OrderActionsTest, AnItemWithOptionsGoesThroughTheSheetAndClosingItAddsNothing)
{
    const RestOrder order = newOrder();
    auto closed = pickProduct(root.get(), order.localId, burger);
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::modifiersSheet) != nullptr; }));
    // Stands for the user closing the sheet. The task must still finish, with no item, and the
    // order must be left without lines.
    dialogNamed(rest_keys::modifiersSheet)->reject();
    EXPECT_FALSE(await(std::move(closed)));
    EXPECT_TRUE(rest->byLocal(order.localId)->items.empty());

    auto task = pickProduct(root.get(), order.localId, burger);
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::modifiersSheet) != nullptr; }));
    settle();
    // The burger costs 20 and the large size adds 4, so both the button and the stored line must
    // come to 24.00; the default small size would have added nothing.
    ASSERT_TRUE(tap(rest_keys::mod(QStringLiteral("large"))));
    // The sheet shows exactly what the order gets.
    EXPECT_TRUE(textOf(rest_keys::modAdd).endsWith(QStringLiteral("24.00"))) << textOf(rest_keys::modAdd).toStdString();
    ASSERT_TRUE(tap(rest_keys::modAdd));
    const std::optional<RestItem> added = await(std::move(task));
    ASSERT_TRUE(added);
    EXPECT_EQ(only(order.localId).lineTotal.toFixed(2), QStringLiteral("24.00"));
}

TEST_F(OrderActionsTest, ASoldOutItemShowsTheRefusalAndAddsNothing)
{
    setLanguage(QStringLiteral("en"));
    const RestOrder order = newOrder();
    // Cola is listed under soldOut in kMenu. The refusal is a notice and not a dialog, so there is
    // nothing to tap before awaiting.
    const std::optional<RestItem> added = await(pickProduct(root.get(), order.localId, cola));
    EXPECT_FALSE(added);
    EXPECT_FALSE(noticeText().isEmpty());
    EXPECT_TRUE(rest->byLocal(order.localId)->items.empty());
    // A missing order is refused the same way.
    EXPECT_FALSE(await(pickProduct(root.get(), QStringLiteral("nowhere"), water)));
}

// --- paying -------------------------------------------------------------------------

TEST_F(OrderActionsTest, AClockProblemRefusesThePaymentBeforeAnythingElse)
{
    setLanguage(QStringLiteral("en"));
    openShift();
    const RestOrder order = newOrder();
    rest->addItem(order.localId, water, 1, std::nullopt);
    clock.setWallMs(clock.wallMs() - 3'600'000); // set back an hour while running
    offline();
    await(controller->tick());
    // Makes sure the payment really meets a clock problem; without one the refusal below would
    // prove nothing about the clock.
    ASSERT_NE(controller->clockVerdict().problem(), ClockProblem::none);
    const std::optional<IssuedDoc> doc = await(payOrder(root.get(), order.localId, *print));
    EXPECT_FALSE(doc);
    EXPECT_EQ(noticeText(), controller->clockVerdict().messageEn());
    EXPECT_EQ(payment(), nullptr);
    // The line still counts as new, so it was not sent to the kitchen, and the cart is still
    // empty. Together they show that the clock is checked before the order is prepared for
    // payment.
    EXPECT_TRUE(rest->byLocal(order.localId)->hasNew()) << "nothing prepared";
    EXPECT_TRUE(controller->cart().lines().empty());
}

TEST_F(OrderActionsTest, AnEmptyOrderIsRefusedWithTheControllersMessage)
{
    setLanguage(QStringLiteral("en"));
    // With a shift open, the empty order is what stops the payment, so the notice must be about
    // that.
    openShift();
    const RestOrder order = newOrder();
    EXPECT_FALSE(await(payOrder(root.get(), order.localId, *print)));
    EXPECT_EQ(noticeText(), QStringLiteral("The order is empty. Add an item first."));
    EXPECT_EQ(payment(), nullptr);
}

TEST_F(OrderActionsTest, PayingFiresUnsentItemsThenSellsThroughThePaymentDialogOncePerOrder)
{
    openShift();
    const RestOrder order = newOrder();
    rest->addItem(order.localId, juice, 1, std::nullopt);
    rest->addItem(order.localId, water, 1, std::nullopt);
    auto task = payOrder(root.get(), order.localId, *print, Dec::parse("2"));
    // A second press while the first runs does nothing at all.
    auto again = payOrder(root.get(), order.localId, *print);
    EXPECT_TRUE(again.isReady());
    EXPECT_FALSE(await(std::move(again)));
    ASSERT_TRUE(waitFor([&] { return payment() && payment()->isVisible(); }));
    // By the time the dialog is visible the unsent lines have been fired and both of them loaded
    // into the till's cart. The hold lasts as long as the dialog is open, which is what turned the
    // second press away.
    EXPECT_FALSE(rest->byLocal(order.localId)->hasNew()) << "fired before the dialog opened";
    EXPECT_EQ(controller->cart().lines().size(), 2);
    EXPECT_TRUE(OrderStepHold::held(root.get(), order.localId));
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("done-new")) != nullptr; }));
    settle();
    // The dialog stays on its done page after the sale, and the task ends once that page is left,
    // so this tap has to come before the await.
    ASSERT_TRUE(tap(QStringLiteral("done-new")));
    const std::optional<IssuedDoc> doc = await(std::move(task));
    ASSERT_TRUE(doc);
    // The tip given to payOrder goes with the sale.
    EXPECT_EQ(doc->doc.json.value("tips", Json()), Json("2.00"));
    EXPECT_EQ(rest->byLocal(order.localId)->status, u"paid");
    EXPECT_FALSE(OrderStepHold::held(root.get(), order.localId));
    int dialogs = 0;
    for (QDialog* d : root->findChildren<QDialog*>())
        dialogs += d->objectName() == u"payment-dialog" ? 1 : 0;
    // The closed dialog may still be among the children, so one is tolerated; two would mean that
    // the second press had opened its own.
    EXPECT_LE(dialogs, 1);
    // Lets the controller send what it still has queued before the office's log is read. A single
    // settle entry shows that the order was paid once.
    await(rest->flush());
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("settle ")).size(), 1);
}

// Something that follows the till's cart fails once the sale is stored: the
// order stays paid, and the dialog shows the sale issued, not the tenders
// of a sale to try again.
TEST_F(OrderActionsTest, ASaleThatFailsAfterItIsStoredShowsIssued)
{
    openShift();
    const RestOrder order = newOrder();
    rest->addItem(order.localId, juice, 1, std::nullopt);
    auto task = payOrder(root.get(), order.localId, *print, Dec::parse("2"));
    ASSERT_TRUE(waitFor([&] { return payment() && payment()->isVisible(); }));
    bool broke = false;
    // Throws the first time the cart is reported empty, which is how the test places a failure
    // after the sale is stored. Changes while the juice is still in the cart pass through, and the
    // flag keeps a later change from throwing again.
    const QMetaObject::Connection breaker = QObject::connect(&controller->cart(), &Cart::changed, [&] {
        if (broke || !controller->cart().isEmpty())
            return;
        broke = true;
        throw std::runtime_error("a cart listener failed");
    });
    QStringList escaped;
    // Collects errors that leave a spawned task, so the test can wait for exactly one and go on.
    setSpawnErrorHandler([&](std::exception_ptr, const QString& what) { escaped << what; });
    settle();
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return escaped.size() == 1 && !payment()->busy(); }));
    // The listener and the error handler both refer to local variables of this test, so both are
    // removed as soon as the failure has been seen.
    QObject::disconnect(breaker);
    setSpawnErrorHandler({});
    ASSERT_TRUE(broke);
    EXPECT_EQ(rest->byLocal(order.localId)->status, u"paid");
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("done-new")) != nullptr; })) << "shown as issued";
    settle();
    ASSERT_TRUE(tap(QStringLiteral("done-new")));
    const std::optional<IssuedDoc> doc = await(std::move(task));
    ASSERT_TRUE(doc);
    // One stored document, with the same number as the one handed back, shows that the failure did
    // not lead to a second sale.
    EXPECT_EQ(store->docs(10).size(), 1u);
    EXPECT_EQ(doc->doc.localNumber, store->docs(10)[0].localNumber);
    await(rest->flush());
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("settle ")).size(), 1);
}

TEST_F(OrderActionsTest, AStepBegunEarlierHandsItsHoldToThePayment)
{
    openShift();
    const RestOrder order = newOrder();
    rest->addItem(order.localId, juice, 1, std::nullopt);
    // The waiter's press: the shift and tip questions come first, under one hold.
    std::optional<OrderStepHold> hold = OrderStepHold::take(root.get(), order.localId);
    ASSERT_TRUE(hold);
    EXPECT_FALSE(OrderStepHold::take(root.get(), order.localId));
    EXPECT_FALSE(await(payOrder(root.get(), order.localId, *print))) << "a second press while the first runs";
    EXPECT_FALSE(await(splitDialog(root.get(), *rest->byLocal(order.localId))));
    EXPECT_EQ(dialogNamed(rest_keys::splitDialog), nullptr);

    // Handing over the hold lets payOrder() run where the call without it was just refused. The
    // payment owns the hold from here and gives it up when it ends, even if the cashier goes back
    // without paying.
    auto task = payOrder(root.get(), order.localId, *print, std::nullopt, std::move(*hold));
    ASSERT_TRUE(waitFor([&] { return payment() && payment()->isVisible(); }));
    EXPECT_TRUE(OrderStepHold::held(root.get(), order.localId));
    ASSERT_TRUE(tap(QStringLiteral("pay-back")));
    EXPECT_FALSE(await(std::move(task)));
    EXPECT_FALSE(OrderStepHold::held(root.get(), order.localId));

    // A hold of another order pays nothing.
    std::optional<OrderStepHold> other = OrderStepHold::take(root.get(), QStringLiteral("elsewhere"));
    ASSERT_TRUE(other);
    // The foreign hold is used up by the refused call: it was moved in, so it ends with the call,
    // and the order "elsewhere" is free again afterwards.
    EXPECT_FALSE(await(payOrder(root.get(), order.localId, *print, std::nullopt, std::move(*other))));
    EXPECT_EQ(payment(), nullptr);
    EXPECT_FALSE(OrderStepHold::held(root.get(), QStringLiteral("elsewhere")));
}

TEST_F(OrderActionsTest, LeavingThePaymentDialogGivesNothingAndFreesTheOrder)
{
    openShift();
    const RestOrder order = newOrder();
    rest->addItem(order.localId, juice, 1, std::nullopt);
    auto task = payOrder(root.get(), order.localId, *print);
    ASSERT_TRUE(waitFor([&] { return payment() && payment()->isVisible(); }));
    ASSERT_TRUE(tap(QStringLiteral("pay-back")));
    EXPECT_FALSE(await(std::move(task)));
    EXPECT_EQ(controller->cart().lines().size(), 1) << "the loaded cart stays";
    EXPECT_FALSE(OrderStepHold::held(root.get(), order.localId));
    // Still active and no longer held, so the same order can be taken to payment again.
    EXPECT_TRUE(rest->byLocal(order.localId)->isActive());
}

// --- tips ----------------------------------------------------------------------------

class TipTest : public OrderActionsTest {
protected:
    // Starts the tip question and returns the running task once the dialog is up. The caller
    // closes the dialog first and awaits the task after that. The wait uses EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    QCoro::Task<std::optional<Dec>> open(const char* bill)
    {
        auto task = askTip(root.get(), Dec::parse(bill));
        EXPECT_TRUE(waitFor([&] { return dialogNamed(rest_keys::tipDialog) != nullptr; }));
        settle();
        return task;
    }
    // Settles first, so the figure read is the one after the last tap. The key must name an amount
    // that is on the screen.
    QString amount(const QString& key)
    {
        settle();
        return find<t1ui::T1Amount>(key)->amount();
    }
    // Lists the selected chips among 0, 5, 10 and 15 percent, in that order. The Other tile is not
    // looked at, so an empty list is what a typed amount should give.
    QStringList chosen()
    {
        QStringList out;
        for (const int p : {0, 5, 10, 15}) {
            if (find<RestTile>(rest_keys::tip(p))->isSelected())
                out << rest_keys::tip(p);
        }
        return out;
    }
    // Enters an amount through the number prompt behind the Other tile, one key per character:
    // "6.5" is three presses. The prompt's title is compared in English, so the language must be
    // set to English before this is called.
    void other(const QString& keys)
    {
        ASSERT_TRUE(tap(rest_keys::tipOther));
        ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("number-dialog")) != nullptr; }));
        auto* prompt = dialogNamed<t1ui::T1Dialog>(QStringLiteral("number-dialog"));
        EXPECT_EQ(prompt->title(), QStringLiteral("Tip amount"));
        auto* pad = prompt->findChild<t1ui::T1Numpad*>(QStringLiteral("number-pad"));
        for (const QChar key : keys)
            pad->press(QString(key));
        // Lets events queued by the key presses run before OK reads the amount.
        QCoreApplication::processEvents();
        ASSERT_TRUE(tap(QStringLiteral("number-ok")));
        // The prompt has to be gone before the caller reads or taps the tip dialog beneath it.
        ASSERT_TRUE(waitFor([&] { return dialogNamed(QStringLiteral("number-dialog")) == nullptr; }));
        settle();
    }
};

// At the till's own window sizes, in both languages, the tip chips, Other,
// Back and the main button are in view without scrolling.
TEST_F(TipTest, TheChipsAndActionsFitTheTillsWindows)
{
    QStringList controls{rest_keys::tipOther, rest_keys::tipBack, rest_keys::tipOk};
    for (const int p : {0, 5, 10, 15})
        controls << rest_keys::tip(p);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            root->resize(size);
            // Opened anew for each language and size, after both are set, so the dialog is laid
            // out for that window from the start.
            auto task = open("100");
            auto* d = dialogNamed<t1ui::T1Dialog>(rest_keys::tipDialog);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(allWhollyShown(d, controls));
            EXPECT_LE(d->height(), size.height());
            d->reject();
            // Rejecting gives no tip at all. Awaiting it here ends this round before the next one
            // opens a dialog under the same name.
            EXPECT_EQ(await(std::move(task)), std::nullopt);
            settle();
        }
    }
}

TEST_F(TipTest, PercentagesRoundHalfAwayFromZeroAndToPayAddsTheTip)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        int percent; // -1: no chip tapped
        const char* tip;
        const char* toPay;
    };
    // Ten percent of 87.35 is 8.735, an exact half of a cent, and goes up to 8.74, so 96.09 is to
    // pay. Five percent is 4.3675, shown as 4.37, and fifteen percent is 13.1025, shown as 13.10.
    // The amount to pay adds the rounded tip: 87.35 + 13.10 = 100.45.
    const Case cases[] = {
        {"none_at_open", -1, "0.00", "87.35"},
        {"ten_percent", 10, "8.74", "96.09"},
        {"five_percent", 5, "4.37", "91.72"},
        {"fifteen_percent", 15, "13.10", "100.45"},
        {"back_to_none", 0, "0.00", "87.35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = open("87.35");
        // A new dialog starts on the no-tip chip, whatever the round before it chose.
        EXPECT_EQ(chosen(), QStringList{rest_keys::tip(0)});
        if (c.percent >= 0) {
            // The no-tip chip is already selected when the dialog opens, so another one is tapped
            // first; otherwise this case could not tell a working tap from one that does nothing.
            if (c.percent == 0) {
                ASSERT_TRUE(tap(rest_keys::tip(10)));
            }
            ASSERT_TRUE(tap(rest_keys::tip(c.percent)));
            EXPECT_EQ(chosen(), QStringList{rest_keys::tip(c.percent)});
        }
        EXPECT_EQ(amount(rest_keys::tipBill), QStringLiteral("87.35"));
        EXPECT_EQ(amount(rest_keys::tipAmount), QString::fromLatin1(c.tip));
        EXPECT_EQ(amount(rest_keys::tipTotal), QString::fromLatin1(c.toPay));
        if (c.percent == 10)
            pictureOf(dialogNamed(rest_keys::tipDialog), QStringLiteral("tip-en"));
        ASSERT_TRUE(tap(rest_keys::tipOk));
        const std::optional<Dec> tip = await(std::move(task));
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->toFixed(2), QString::fromLatin1(c.tip));
    }
}

TEST_F(TipTest, AnOtherAmountOfZeroIsTakenAndSelectsNoChipAndBackGivesNothing)
{
    setLanguage(QStringLiteral("en"));
    auto task = open("50");
    // A chip is selected first, so the empty selection below shows that a typed amount clears it.
    // A typed zero does not fall back to the no-tip chip either, although both come to 0.00.
    ASSERT_TRUE(tap(rest_keys::tip(15)));
    other(QStringLiteral("0"));
    EXPECT_TRUE(chosen().isEmpty());
    EXPECT_EQ(amount(rest_keys::tipAmount), QStringLiteral("0.00"));
    other(QStringLiteral("6.5"));
    EXPECT_EQ(amount(rest_keys::tipAmount), QStringLiteral("6.50"));
    // The second typed amount replaces the first: 50 + 6.50 makes 56.50.
    EXPECT_EQ(amount(rest_keys::tipTotal), QStringLiteral("56.50"));
    ASSERT_TRUE(tap(rest_keys::tipOk));
    EXPECT_EQ(await(std::move(task)), std::optional<Dec>(Dec::parse("6.5")));

    auto back = open("50");
    ASSERT_TRUE(tap(rest_keys::tip(5)));
    // Back gives an empty result even though a chip was selected. That differs from choosing no
    // tip, which returns a real amount of 0.00.
    ASSERT_TRUE(tap(rest_keys::tipBack));
    EXPECT_FALSE(await(std::move(back)));
}

// The language is not set here because the fixture starts in Arabic. The percentage chips keep the
// digits 0 to 9 in both languages.
TEST_F(TipTest, ArabicTexts)
{
    auto task = open("87.35");
    auto* dialog = dialogNamed<t1ui::T1Dialog>(rest_keys::tipDialog);
    EXPECT_EQ(dialog->title(), QStringLiteral("إكرامية للفريق؟"));
    EXPECT_EQ(find<RestTile>(rest_keys::tip(0))->text(), QStringLiteral("بدون"));
    EXPECT_EQ(find<RestTile>(rest_keys::tip(10))->text(), QStringLiteral("10%"));
    EXPECT_EQ(textOf(rest_keys::tipOk), QStringLiteral("للدفع"));
    ASSERT_TRUE(tap(rest_keys::tip(10)));
    settle();
    pictureOf(dialog, QStringLiteral("tip-ar"));
    dialog->reject();
    EXPECT_FALSE(await(std::move(task)));
}

// --- the waiter's shift ----------------------------------------------------------------

TEST_F(OrderActionsTest, AWaiterShiftIsOpenedAtZeroOnlyWhenNoneIsOpen)
{
    setLanguage(QStringLiteral("en"));
    ASSERT_FALSE(controller->shift());
    // The result tells the caller whether a shift is open when the step ends: false after Back,
    // true after opening one, and true at once if there was one already.
    auto back = ensureWaiterShift(root.get());
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::waiterShift) != nullptr; }));
    settle();
    EXPECT_EQ(dialogNamed<t1ui::T1Dialog>(rest_keys::waiterShift)->title(), QStringLiteral("Open a shift to take payments"));
    pictureOf(dialogNamed(rest_keys::waiterShift), QStringLiteral("waiter-shift-en"));
    ASSERT_TRUE(tap(rest_keys::waiterShiftBack));
    EXPECT_FALSE(await(std::move(back)));
    EXPECT_FALSE(controller->shift());

    auto opening = ensureWaiterShift(root.get());
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::waiterShift) != nullptr; }));
    ASSERT_TRUE(tap(rest_keys::waiterShiftOpen));
    EXPECT_TRUE(await(std::move(opening)));
    ASSERT_TRUE(controller->shift());

    // With a shift open nothing is asked.
    auto open = ensureWaiterShift(root.get());
    // Ready straight after the call, so the step finished without waiting for anybody; the dialog
    // check below confirms that no question was left on the screen.
    EXPECT_TRUE(open.isReady());
    EXPECT_TRUE(await(std::move(open)));
    EXPECT_EQ(dialogNamed(rest_keys::waiterShift), nullptr);
}

// --- the line menu -----------------------------------------------------------------------

TEST_F(OrderActionsTest, AnUnsentLineMovesToAnotherCourseOrIsRemoved)
{
    setLanguage(QStringLiteral("en"));
    const RestOrder order = newOrder();
    rest->addItem(order.localId, juice, 1, std::nullopt);
    // The order and its line are read from the controller again for each menu, because the
    // previous menu may have changed them.
    auto menu = lineMenu(root.get(), *rest->byLocal(order.localId), only(order.localId));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::lineSheet) != nullptr; }));
    settle();
    // The juice was added to course 1, so that row must be the checked one when the menu opens.
    EXPECT_TRUE(t1ui::T1A11y::state(find(rest_keys::lineCourse(1))).checked);
    EXPECT_FALSE(t1ui::T1A11y::state(find(rest_keys::lineCourse(2))).checked);
    EXPECT_EQ(find<SaleSheetRow>(rest_keys::lineCourse(3))->title()->text(), QStringLiteral("Desserts"));
    for (const QString& key : {rest_keys::lineCourse(1), rest_keys::lineRemove})
        EXPECT_GE(find(key)->height(), 56) << key.toStdString();
    pictureOf(dialogNamed(rest_keys::lineSheet), QStringLiteral("line-menu-en"));
    ASSERT_TRUE(tap(rest_keys::lineCourse(2)));
    await(std::move(menu));
    EXPECT_EQ(only(order.localId).course, 2);

    auto dismissed = lineMenu(root.get(), *rest->byLocal(order.localId), only(order.localId));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::lineSheet) != nullptr; }));
    // Closing the menu without a choice still ends the task, and the line stays in course 2 from
    // the step before.
    dialogNamed(rest_keys::lineSheet)->reject();
    await(std::move(dismissed));
    EXPECT_EQ(only(order.localId).course, 2);

    auto removing = lineMenu(root.get(), *rest->byLocal(order.localId), only(order.localId));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::lineSheet) != nullptr; }));
    ASSERT_TRUE(tap(rest_keys::lineRemove));
    await(std::move(removing));
    // An unsent line disappears from the order's items altogether; it is not kept with a void
    // status.
    EXPECT_TRUE(rest->byLocal(order.localId)->items.empty());
}

TEST_F(OrderActionsTest, AVoidLineDoesNothingAndAFiredOneAsksAReasonThenShowsTheRefusal)
{
    setLanguage(QStringLiteral("en"));
    // Built by hand and put into the controller as an order that has an id and has been fired, so
    // the test needs no round trip to the kitchen first.
    RestOrder order;
    order.localId = QStringLiteral("F1");
    order.id = QStringLiteral("o-f1");
    order.status = QStringLiteral("fired");
    RestItem fired;
    fired.key = QStringLiteral("k1");
    fired.id = QStringLiteral("i-1");
    fired.productId = QStringLiteral("juice");
    fired.nameAr = QStringLiteral("عصير");
    fired.nameEn = QStringLiteral("Juice");
    fired.status = QStringLiteral("fired");
    // A copy that differs in key and status alone, so the different outcome below comes from the
    // void status.
    RestItem gone = fired;
    gone.key = QStringLiteral("k2");
    gone.status = QStringLiteral("void");
    order.items = {fired, gone};
    rest->put(order);

    auto nothing = lineMenu(root.get(), order, gone);
    // The task is done as soon as it is called, and no dialog of any kind exists under the root.
    EXPECT_TRUE(nothing.isReady());
    await(std::move(nothing));
    EXPECT_EQ(root->findChildren<QDialog*>().size(), 0);

    auto voiding = lineMenu(root.get(), order, fired);
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::reasonDialog) != nullptr; }));
    // The title names the item in the language shown: nameEn between straight quotes here, nameAr
    // between guillemets in the Arabic pass below.
    EXPECT_EQ(dialogNamed<t1ui::T1Dialog>(rest_keys::reasonDialog)->title(), QStringLiteral("Void \"Juice\""));
    enter(rest_keys::reasonField, QStringLiteral("Spilled"));
    ASSERT_TRUE(tap(rest_keys::reasonOk));
    await(std::move(voiding));
    // No PIN prompt exists here: the message says what the cashier can do.
    EXPECT_EQ(noticeText(), QStringLiteral("Voiding an item that reached the kitchen needs the void approval permission. "
                                           "Ask a supervisor who has it to void it on their device, or to grant it to "
                                           "you in the back office."));
    // The refused void must leave the stored line as it was, still fired.
    EXPECT_EQ(rest->byLocal(order.localId)->items[0].status, u"fired");

    setLanguage(QStringLiteral("ar"));
    auto arabic = lineMenu(root.get(), order, fired);
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::reasonDialog) != nullptr; }));
    EXPECT_EQ(dialogNamed<t1ui::T1Dialog>(rest_keys::reasonDialog)->title(), QStringLiteral("إلغاء «عصير» من الطلب"));
    dialogNamed(rest_keys::reasonDialog)->reject();
    await(std::move(arabic));
}

// --- the table line -------------------------------------------------------------------------

TEST_F(OrderActionsTest, TheTableLineJoinsGuestsWaiterAndMinutes)
{
    // A fixed moment that is handed to tableLine(), so the ages below do not depend on a running
    // clock.
    const qint64 now = 1'797'552'000'000;
    struct Case {
        const char* name;
        std::optional<int> guests;
        std::optional<QString> waiter;
        std::optional<qint64> agoMs;
        QString en;
        QString ar;
    };
    const Case cases[] = {
        {"all_three", 2, QStringLiteral("Sara"), 90 * 60'000 + 30'000, QStringLiteral("2 guests · waiter Sara · 90 min ago"),
         QStringLiteral("ضيفان · الويتر Sara · منذ 90 دقيقة")},
        {"one_guest", 1, std::nullopt, std::nullopt, QStringLiteral("1 guest"), QStringLiteral("1 ضيف")},
        {"three_guests", 3, std::nullopt, std::nullopt, QStringLiteral("3 guests"), QStringLiteral("3 ضيوف")},
        {"just_now", std::nullopt, std::nullopt, 59'999, QStringLiteral("0 min ago"), QStringLiteral("منذ 0 دقيقة")},
        {"ahead_of_this_clock", std::nullopt, std::nullopt, -120'000, QStringLiteral("0 min ago"),
         QStringLiteral("منذ 0 دقيقة")},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, QString(), QString()},
        {"empty_waiter_name", std::nullopt, QString(), std::nullopt, QString(), QString()},
        // An Arabic name keeps the minutes after it in their place in English.
        {"arabic_waiter_name", 3, QStringLiteral("ريم الشهري"), 5 * 60'000,
         QStringLiteral("3 guests · waiter \u2068ريم الشهري\u2069 · 5 min ago"),
         QStringLiteral("3 ضيوف · الويتر ريم الشهري · منذ 5 دقيقة")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestOrder o;
        o.guests = c.guests;
        o.waiterName = c.waiter;
        // Without a creation time the minutes part is left out altogether, which is not the same
        // as an age of 0 minutes.
        if (c.agoMs)
            o.createdAt = QDateTime::fromMSecsSinceEpoch(now - *c.agoMs, Qt::UTC);
        setLanguage(QStringLiteral("en"));
        EXPECT_EQ(tableLine(root.get(), o, now), c.en);
        setLanguage(QStringLiteral("ar"));
        EXPECT_EQ(tableLine(root.get(), o, now), c.ar);
    }
}

// --- the open orders -------------------------------------------------------------------------

class OpenOrdersSheetTest : public OrderActionsTest {
protected:
    void SetUp() override
    {
        // The cashier may see the branch's open orders.
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions.append(QStringLiteral("orders.view"));
        }
        // Called after the right is added, so the base set-up already works with a cashier who has
        // it.
        OrderActionsTest::SetUp();
    }

    // Tells which of the three state panels can be seen, in the fixed order loading, error, empty,
    // so that a test can compare the whole list. It goes through every widget of that name, so a
    // hidden one does not mask a visible one.
    QStringList visible()
    {
        settle();
        QStringList out;
        for (const QString& key : {rest_keys::openOrdersLoading, rest_keys::openOrdersError, rest_keys::openOrdersEmpty}) {
            QWidget* w = nullptr;
            for (QWidget* candidate : root->findChildren<QWidget*>(key)) {
                if (candidate->isVisible())
                    w = candidate;
            }
            if (w)
                out << key;
        }
        return out;
    }
    QDialog* sheet() { return dialogNamed(rest_keys::openOrdersSheet); }
};

TEST_F(OpenOrdersSheetTest, WithoutOrdersTheSpinnerThenTheErrorThenBothWhileRetrying)
{
    setLanguage(QStringLiteral("en"));
    FakeReply slowFail = FakeReply::error(500, QStringLiteral("server.error"));
    // The delay keeps the request open long enough for the spinner to be seen before the failure
    // arrives.
    slowFail.delayMs = 1500;
    office.script(QStringLiteral("/v1/orders"), slowFail);
    std::vector<QString> picked;
    auto task = openOrdersSheet(root.get(), [&](const RestOrder& o) { picked.push_back(o.localId); });
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    EXPECT_EQ(visible(), QStringList{rest_keys::openOrdersLoading});
    EXPECT_TRUE(sheet()->isVisible());
    ASSERT_TRUE(waitFor([&] { return !rest->ordersLoading(); }));
    EXPECT_EQ(visible(), QStringList{rest_keys::openOrdersError});
    pictureOf(sheet(), QStringLiteral("open-orders-error-en"));

    // The button is then searched for inside the visible error panel, so the click cannot land on
    // one in a hidden panel.
    QWidget* panel = nullptr;
    for (QWidget* w : root->findChildren<QWidget*>(rest_keys::openOrdersError))
        if (w->isVisible())
            panel = w;
    ASSERT_NE(panel, nullptr);
    auto* retry = panel->findChild<QAbstractButton*>(QString::fromLatin1(t1ui::keys::ErrorRetry));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    // The earlier error stays next to the spinner while the retry runs, so the reason is not lost
    // before there is a new answer.
    EXPECT_EQ(visible(), (QStringList{rest_keys::openOrdersLoading, rest_keys::openOrdersError}));
    ASSERT_TRUE(waitFor([&] { return !rest->ordersLoading(); }));

    // Without the scripted failure the next refresh succeeds. The fake office has no open orders,
    // so the open sheet changes from the error to the empty panel.
    office.clearScripts();
    await(rest->refreshOrders());
    EXPECT_EQ(visible(), QStringList{rest_keys::openOrdersEmpty});
    sheet()->reject();
    await(std::move(task));
    // Closing the sheet must end the task without calling the pick callback.
    EXPECT_TRUE(picked.empty());
}

TEST_F(OpenOrdersSheetTest, RowsTellWhereEachOrderIsAndATapPicksIt)
{
    setLanguage(QStringLiteral("en"));
    // An order made on this device and not sent, so it has no number yet and its title shows a
    // dash in that place.
    const RestOrder local = rest->newOrder(OrderType::takeaway);
    rest->addItem(local.localId, juice, 1, std::nullopt);
    RestOrder ready;
    ready.localId = QStringLiteral("R1");
    ready.id = QStringLiteral("o-r1");
    ready.number = QStringLiteral("8");
    ready.type = OrderType::dineIn;
    ready.status = QStringLiteral("ready");
    ready.guests = 3;
    RestItem done;
    done.key = QStringLiteral("k1");
    done.id = QStringLiteral("i-9");
    done.nameAr = QStringLiteral("عصير");
    done.status = QStringLiteral("ready");
    done.lineTotal = Dec::parse("14.5");
    ready.items = {done};
    ready.createdAt = QDateTime::fromMSecsSinceEpoch(clock.wallMs() - 1000, Qt::UTC);
    // The sheet also loads orders from the back office when it opens, so the same order is entered
    // there too, under the same ids.
    rest->put(ready);
    // The back office lists it among the branch's open orders.
    office.state().restaurant.orders.insert(QStringLiteral("o-r1"), Json::parse(R"({
      "id": "o-r1", "localId": "R1", "number": "8", "type": "dine_in", "status": "ready", "guests": 3,
      "items": [{"id": "i-9", "productId": "juice", "nameAr": "عصير", "qty": "1", "unitPrice": "14.50",
                 "lineTotal": "14.50", "status": "ready"}]})"));
    office.state().restaurant.orderIds.append(QStringLiteral("o-r1"));

    std::vector<QString> picked;
    auto task = openOrdersSheet(root.get(), [&](const RestOrder& o) { picked.push_back(o.localId); });
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return !rest->ordersLoading(); }));
    settle();
    auto* first = find<SaleSheetRow>(rest_keys::openOrder(local.localId));
    auto* second = find<SaleSheetRow>(rest_keys::openOrder(QStringLiteral("R1")));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_GE(first->height(), 64);
    EXPECT_EQ(first->title()->text(), QStringLiteral("#— · ") + orderSubtitle(root.get(), *rest, *rest->byLocal(local.localId)));
    QStringList subtitles;
    // Collects the texts of a row other than its title, joined by a bar if there are several. The
    // total is a T1Amount and not a T1Text, so it is not among them and is checked by itself
    // below.
    for (SaleSheetRow* row : {first, second}) {
        QStringList texts;
        for (t1ui::T1Text* t : row->findChildren<t1ui::T1Text*>())
            if (t != row->title())
                texts << t->text();
        subtitles << texts.join(QLatin1Char('|'));
    }
    EXPECT_EQ(subtitles, (QStringList{"Not sent to the kitchen · On this device only", "Ready"}));
    EXPECT_EQ(find<t1ui::T1Amount>(rest_keys::openOrder(QStringLiteral("R1")) + QStringLiteral("-total"))->amount(),
              QStringLiteral("14.50"));
    // With rows to show, none of the loading, error and empty panels may be visible.
    EXPECT_TRUE(visible().isEmpty());
    pictureOf(sheet(), QStringLiteral("open-orders-en"));
    ASSERT_TRUE(tap(rest_keys::openOrder(QStringLiteral("R1"))));
    // The tap alone finishes the step: the callback gets the order once, the sheet closes and the
    // task ends.
    await(std::move(task));
    EXPECT_EQ(picked, std::vector<QString>{QStringLiteral("R1")});
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(OpenOrdersSheetTest, TheSheetsAndDialogsReadInEnglishAndEveryControlHasAName)
{
    setLanguage(QStringLiteral("en"));
    const RestOrder order = rest->newOrder(OrderType::takeaway);
    rest->addItem(order.localId, juice, 1, std::nullopt);
    // Waits for the dialog of a step that was just started, checks that its controls have names
    // and that no Arabic text is on the screen, then rejects it. The step's task can end only
    // after that, so the callers await it after this check.
    const auto check = [&](const QString& key) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(waitFor([&] { return dialogNamed(key) != nullptr; }));
        settle();
        EXPECT_EQ(accessibilityFaults(dialogNamed(key)).join(u'\n').toStdString(), "");
        EXPECT_EQ(arabicTextsShown({}).join(u'\n').toStdString(), "");
        dialogNamed(key)->reject();
        settle();
    };
    // The pick callback may be empty because the sheet is closed without a tap on a row. Each step
    // is awaited before the next begins, so one dialog is checked at a time.
    auto sheet = openOrdersSheet(root.get(), {});
    check(rest_keys::openOrdersSheet);
    await(std::move(sheet));
    auto tip = askTip(root.get(), Dec::parse("10"));
    check(rest_keys::tipDialog);
    await(std::move(tip));
    // No shift has been opened in this test, so the step does ask and there is a dialog to check.
    auto shift = ensureWaiterShift(root.get());
    check(rest_keys::waiterShift);
    await(std::move(shift));
    auto menu = lineMenu(root.get(), *rest->byLocal(order.localId), rest->byLocal(order.localId)->items[0]);
    check(rest_keys::lineSheet);
    await(std::move(menu));
}

} // namespace
} // namespace pos::test
