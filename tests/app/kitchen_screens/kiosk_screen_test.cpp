// The kiosk over a real till and restaurant side against the fake back
// office: ordering by category, the idle timer (fired by hand), the cart
// sheet, paying at the counter and by card on a terminal that reports its
// own result (never the manual one, whose code a guest cannot read).
#include "../restaurant_screens/restaurant_screen_fixture.h"

#include "kitchen_screens/kiosk_keys.h"
#include "ui/common/app_scope.h"
#include "kitchen_screens/kiosk_screen.h"
#include "restaurant_screens/rest_keys.h"
#include "restaurant_screens/rest_tile.h"

#include "fake_loop_timer.h"
#include "screen_walk.h"

#include "hardware/payment_terminal.h"
#include "core/spawn.h"
#include "scripted_payment_terminal.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_pos_pressable.h"

#include <QAccessible>

#include <QLineEdit>

#include <gtest/gtest.h>

namespace pos::test {
namespace {

// The burger has a required size; the cola is sold out.
const char* kSetup = R"({
  "groups": [
    {"id": "size", "nameAr": "الحجم", "nameEn": "Size", "minSelect": 1, "maxSelect": 1, "modifiers": [
      {"id": "small", "groupId": "size", "nameAr": "صغير", "nameEn": "Small", "price": "0", "isDefault": true}]}],
  "productGroups": [{"groupId": "size", "productId": "burger", "sort": 1}],
  "soldOut": ["cola"]
})";

// Builds a product with one string as id and sku: "burger" gives the sku "BURGER". An empty
// English name leaves nameEn unset, and a null category leaves categoryId unset, so the product
// belongs to no category. The checks keep "absent" apart from "present but empty".
Product dish(const char* id, const QString& ar, const QString& en, const char* price, const char* category)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.sku = QString::fromLatin1(id).toUpper();
    p.nameAr = ar;
    if (!en.isEmpty())
        p.nameEn = en;
    p.salePrice = QString::fromLatin1(price);
    if (category)
        p.categoryId = QString::fromLatin1(category);
    return p;
}

// The prices and names here are the numbers the tests below count on. Juice at 9 twice is 18.00,
// juice with chicken at 21.5 is 30.50, and kunafa at 18 is what the suggestion tests expect.
// Change a price and those expectations change with it.
CatalogParts menu()
{
    CatalogParts parts;
    // The sweets category has no English name, and neither has its one product, so an English
    // screen has to show the Arabic name for both.
    parts.categories = {{QStringLiteral("c-burgers"), QStringLiteral("برجر"), QStringLiteral("Burgers"), 1},
                        {QStringLiteral("c-drinks"), QStringLiteral("مشروبات"), QStringLiteral("Drinks"), 2},
                        {QStringLiteral("c-sweets"), QStringLiteral("حلى"), QString(), 3}};
    parts.products = {
        dish("burger", QStringLiteral("برجر لحم"), QStringLiteral("Beef burger"), "20", "c-burgers"),
        dish("chicken", QStringLiteral("برجر دجاج"), QStringLiteral("Chicken burger"), "21.5", "c-burgers"),
        dish("cola", QStringLiteral("كولا"), QStringLiteral("Cola"), "6", "c-drinks"),
        dish("juice", QStringLiteral("عصير برتقال"), QStringLiteral("Orange juice"), "9", "c-drinks"),
        dish("kunafa", QStringLiteral("كنافة"), QString(), "18", "c-sweets"),
    };
    // This reaches kunafa by its place at the end of the list; a dish added after it would get the
    // calories instead.
    parts.products.last().calories = 420;
    return parts;
}

// Runs one kiosk at a time on the fixture's root widget. SetUp signs the cashier in, pulls the
// menu and sets Arabic; a test then calls open() or startEnglish(), and the helpers drive the
// kiosk by widget key. No real time has to pass for the idle timer: the test calls idle->fire().
// The shift starts closed, so a card test calls openShift() first.
class KioskTest : public RestaurantScreenFixture {
protected:
    // The menu and its source are in place before SetUp, which pulls the catalog from them.
    KioskTest()
    {
        parts = menu();
        // The source reads `parts` at each call, so a test can edit `parts` and pull again to
        // change the menu. The lambda is a coroutine that reaches `this` through its own closure,
        // so the closure has to outlive a pull that is under way.
        catalogSource = [this](std::optional<QString>) -> QCoro::Task<Catalog> { co_return Catalog(parts); };
    }

    void SetUp() override
    {
        // The base comes first, since the lines below use the office, controller, settings and
        // root it provides.
        RestaurantScreenFixture::SetUp();
        // The permission is given before the login that follows. The contains() check keeps it
        // from being listed twice when the fake office already grants it.
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier" && !s.permissions.contains(QStringLiteral("pos.sell")))
                s.permissions.append(QStringLiteral("pos.sell"));
        }
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        await(controller->pullCatalog());
        // The setup refers to products by id, so "burger" and "cola" in it must match ids in
        // menu().
        setup(kSetup);
        // The app applies the language setting to the whole window.
        QObject::connect(&settings, &AppSettings::changed, root.get(),
                         [this] { setLanguage(settings.locale().isEmpty() ? QStringLiteral("ar") : settings.locale()); });
        // The direct setLanguage call after this makes the start language certain, whether or not
        // setting the locale signals a change.
        settings.setLocale(QStringLiteral("ar"));
        setLanguage(QStringLiteral("ar"));
    }

    void TearDown() override
    {
        // The timer belongs to the kiosk, so the plain pointer is dropped before the base tears
        // down and cannot be left pointing at a destroyed timer.
        idle = nullptr;
        RestaurantScreenFixture::TearDown();
    }

    // Replaces the kiosk under test with a new one of the given size. Pointers to the earlier
    // kiosk, its widgets or its timer are invalid afterwards, and a card terminal set on it is
    // gone too, so useTerminal() has to follow open().
    KioskScreen* open(int width = 540, int height = 960)
    {
        // The old kiosk goes before the new one is built, so two of them never share the root and
        // answer to the same keys. Deleting null on the first call does nothing.
        delete screen;
        auto timer = std::make_unique<FakeLoopTimer>();
        // The plain pointer is taken before the move below, which hands the timer to the kiosk and
        // leaves `timer` empty.
        idle = timer.get();
        root->resize(width, height);
        auto* kiosk = new KioskScreen(root.get(), KioskScreen::kIdleMs, std::move(timer));
        kiosk->setGeometry(0, 0, width, height);
        kiosk->show();
        // The base fixture's `screen` is set as well, since tests search and resize through it and
        // the next open() deletes through it.
        screen = kiosk;
        settle();
        return kiosk;
    }

    // Card payment needs an open shift; without one the cart sheet keeps the card button disabled.
    // A failed assertion in this helper, as in the other void helpers, leaves the helper and not
    // the calling test.
    void openShift()
    {
        const CashCount none;
        await(controller->openShift(none));
        ASSERT_TRUE(controller->shift());
    }

    // False both for a control that does not exist and for one that is hidden. Visibility is asked
    // relative to the root, so the answer does not depend on whether the root itself is on screen.
    bool shown(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        return w && w->isVisibleTo(root.get());
    }

    // Starts ordering in English.
    void startEnglish()
    {
        // This opens a new kiosk, so a test that already holds one with a scripted terminal taps
        // the English button itself instead.
        open();
        ASSERT_TRUE(tap(kiosk_keys::english));
        ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::browse); }));
    }

    // Taps a control once the rebuilds under way have shown it.
    ::testing::AssertionResult press(const QString& key)
    {
        // The result of the wait is not used: if the control never becomes enabled, the tap below
        // reports it, and that is the result the caller asserts.
        waitFor([&] {
            settle();
            return enabled(key);
        });
        return tap(key);
    }

    // Adds a product from its category.
    void add(const char* productId)
    {
        // Works for a product that goes straight into the order. The burger opens the options
        // sheet instead because of its required size, so tests press its tile directly.
        settle();
        for (const Product& p : parts.products) {
            // The product's category is looked up and opened first, since its tile may be in a
            // category that is not selected. A product without a category skips this and its tile
            // is pressed where it is.
            if (p.id == QLatin1String(productId) && p.categoryId) {
                ASSERT_TRUE(press(kiosk_keys::category(*p.categoryId)));
            }
        }
        settle();
        ASSERT_TRUE(press(kiosk_keys::item(QString::fromLatin1(productId))));
        // This waits for an order with at least one live line. When the order already had lines it
        // is true at once, so a test that depends on the further line waits for the count itself.
        ASSERT_TRUE(waitFor([&] {
            settle();
            return current() && !current()->live().empty();
        }));
        settle();
    }

    // Takes the last open order as the guest's. Orders of earlier guests that went to the counter
    // stay open ahead of it, so the place in the list matters. The result is a copy: call again
    // after a change. It is empty when no order is open, and callers dereference it only after
    // adding something.
    std::optional<RestOrder> current()
    {
        const std::vector<RestOrder> open = rest->openOrders();
        if (open.empty())
            return std::nullopt;
        return open.back();
    }

    // Null while the cart sheet is closed, which openCart() uses to wait for it.
    QDialog* sheet() { return dialogNamed(kiosk_keys::cartSheet); }

    // The key named pay is the button on the browse view that opens the cart sheet; the charge
    // itself starts from card or counter on that sheet.
    void openCart()
    {
        ASSERT_TRUE(press(kiosk_keys::pay));
        ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
        settle();
    }

    // The amount a riyal amount shows; empty when the control is no amount.
    QString amountOf(const QString& key)
    {
        settle();
        auto* amount = qobject_cast<t1ui::T1Amount*>(find(key));
        return amount ? amount->amount() : QString();
    }

    // What the accessibility bus reads for a control.
    static QString spoken(QWidget* w)
    {
        // No widget, or a widget without an accessibility interface, gives an empty string, so a
        // comparison fails with a readable message instead of a crash.
        QAccessibleInterface* face = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        return face ? face->text(QAccessible::Name) : QString();
    }

    // Compares the length as well as the running state, because browsing uses kIdleMs and the done
    // view kDoneMs: a timer running with the wrong one of the two gives false.
    bool idleRunning(int ms) const { return idle && idle->isActive() && idle->intervalMs() == ms; }

    void snap(const QString& name)
    {
        settle();
        picture(name);
    }

    QString kioskTitle()
    {
        settle();
        return textOf(kiosk_keys::title);
    }

    // Card payments go to a scripted terminal that reports its own result.
    void useTerminal(KioskScreen* kiosk)
    {
        // Both steps are needed: the controller is told which vendor is in use, and the kiosk is
        // given a factory for the object it charges with. The factory ignores the code prompt it
        // is handed, so the scripted terminal has no way to ask for a typed code.
        controller->setTerminal(TerminalVendor::geidea);
        terminal = std::make_shared<ScriptedPaymentTerminal>(TerminalVendor::geidea);
        // The factory holds its own share of the terminal and returns the same one for each
        // payment, so chargedIds() counts over all attempts in a test.
        kiosk->setCardTerminal([t = terminal](ManualTerminal::AskCode) -> std::shared_ptr<PaymentTerminal> { return t; });
    }

    void chargedThenChanged(const std::function<void()>& whileHeld, const std::function<void()>& thenGuest = {});

    // The source of each catalog pull. Edits reach the kiosk after the next pullCatalog().
    CatalogParts parts;
    // Not owned: it points into the open kiosk, and is null before the first open() and from the
    // start of TearDown.
    FakeLoopTimer* idle = nullptr;
    // Null until useTerminal(). Shared with the kiosk's factory, so the test can hold, release and
    // inspect the terminal the kiosk charges.
    std::shared_ptr<ScriptedPaymentTerminal> terminal;
};

// --- the idle timer ----------------------------------------------------------------

TEST_F(KioskTest, AGuestWhoWalksAwayLeavesNoOrderAndTheNextKeepsLanguageAndCategory)
{
    startEnglish();
    EXPECT_TRUE(idleRunning(KioskScreen::kIdleMs));
    ASSERT_TRUE(tap(kiosk_keys::category(QStringLiteral("c-drinks"))));
    settle();
    EXPECT_TRUE(find<RestTile>(kiosk_keys::category(QStringLiteral("c-drinks")))->isSelected());
    add("juice");
    EXPECT_EQ(textOf(kiosk_keys::cart), QStringLiteral("Cart · 1 item 9.00 Saudi riyals"));
    EXPECT_TRUE(idleRunning(KioskScreen::kIdleMs));

    // Fires once by hand, as if the whole idle time had passed without a touch.
    idle->fire();
    settle();
    EXPECT_TRUE(shown(kiosk_keys::attract));
    EXPECT_TRUE(rest->openOrders().empty()) << "the order that was never sent is discarded";
    EXPECT_FALSE(idle->isActive());

    // A touch on the attract view starts in the language left behind.
    ASSERT_TRUE(tap(kiosk_keys::attract));
    settle();
    EXPECT_EQ(settings.locale(), QStringLiteral("en"));
    // The reset went through the attract view, yet drinks is still selected: the category is kept
    // although the order was discarded.
    EXPECT_TRUE(find<RestTile>(kiosk_keys::category(QStringLiteral("c-drinks")))->isSelected());
    EXPECT_TRUE(find<RestTile>(kiosk_keys::language(QStringLiteral("en")))->isSelected());
}

// The language buttons change the whole program's language. The root view
// makes again every screen that does not follow the change itself, which
// for the kiosk would drop the guest back on the attract view; the kiosk
// follows it in place and goes on to the menu in the chosen language.
TEST_F(KioskTest, ChoosingTheOtherLanguageGoesOnToTheMenuInIt)
{
    // The property is the mark by which a screen says it follows a language change in place. If it
    // were missing, the wait for the menu below could still pass here, so it is checked on its
    // own.
    KioskScreen* kiosk = open();
    EXPECT_TRUE(kiosk->property(kFollowsLanguage).toBool());
    ASSERT_TRUE(tap(kiosk_keys::english));
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::browse); }));
    EXPECT_EQ(settings.locale(), "en");
}

// The click goes to the text inside the attract view, not to the view itself, so it also shows
// that a press on a child starts ordering. The timer that runs afterwards belongs to browsing, and
// firing it has to leave none running.
TEST_F(KioskTest, ATouchOnTheAttractViewLeavesNoTimerRunning)
{
    open();
    QTest::mouseClick(find(kiosk_keys::attract + QStringLiteral("-text")), Qt::LeftButton);
    // The tap started ordering; a press while attracting starts no timer itself.
    settle();
    EXPECT_TRUE(shown(kiosk_keys::browse));
    EXPECT_TRUE(idleRunning(KioskScreen::kIdleMs));
    idle->fire();
    settle();
    ASSERT_TRUE(shown(kiosk_keys::attract));
    EXPECT_FALSE(idle->isActive());
}

TEST_F(KioskTest, TouchesOnTheCartSheetKeepTheOrderAlive)
{
    startEnglish();
    add("juice");
    openCart();
    // Counted after the sheet is open, since opening it takes a tap of its own. The comparison is
    // "greater than", as one tap may start the timer more than once.
    const int starts = idle->starts();
    const QString key = current()->live().front().key;
    ASSERT_TRUE(tap(kiosk_keys::plus(key)));
    settle();
    EXPECT_GT(idle->starts(), starts) << "a press on the sheet restarts the idle time";
    // One juice plus one is two, and 2 × 9 gives the 18.00 below.
    EXPECT_EQ(current()->live().front().qty, Dec::of(2));
    EXPECT_EQ(amountOf(kiosk_keys::cartTotal), QStringLiteral("18.00"));
}

// Prices show the riyal sign and are read out as riyals.
TEST_F(KioskTest, PricesCarryTheirCurrency)
{
    startEnglish();
    ASSERT_TRUE(press(kiosk_keys::category(QStringLiteral("c-drinks"))));
    settle();
    auto* tile = find<t1ui::T1PosPressable>(kiosk_keys::item(QStringLiteral("juice")));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(spoken(tile), QStringLiteral("Orange juice · 9.00 Saudi riyals"));
    add("juice");
    openCart();
    EXPECT_EQ(amountOf(kiosk_keys::cartTotal), QStringLiteral("9.00")) << "drawn with the riyal sign";
    EXPECT_TRUE(spoken(find(kiosk_keys::cartTotal)).contains(QStringLiteral("9.00 Saudi riyals")))
        << spoken(find(kiosk_keys::cartTotal)).toStdString();
}

TEST_F(KioskTest, TouchesOnTheOptionsSheetRestartTheTimerAndAResetClosesASheetLeftOpen)
{
    startEnglish();
    ASSERT_TRUE(press(kiosk_keys::category(QStringLiteral("c-burgers"))));
    ASSERT_TRUE(press(kiosk_keys::item(QStringLiteral("burger"))));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::modifiersSheet) != nullptr; }));
    QDialog* options = dialogNamed(rest_keys::modifiersSheet);
    settle();
    pictureOf(options, QStringLiteral("kiosk-options-en"));
    const int starts = idle->starts();
    // The click is sent to the sheet widget itself, near its bottom edge, and not to one of its
    // controls: touching the sheet alone must count as activity.
    QTest::mouseClick(options, Qt::LeftButton, {}, QPoint(options->width() / 2, options->height() - 4));
    EXPECT_GT(idle->starts(), starts);
    EXPECT_TRUE(idleRunning(KioskScreen::kIdleMs));

    // The guest walks away with the sheet open.
    idle->fire();
    // The sheet is looked up by name again, because `options` may point to a deleted dialog once
    // the reset has closed it.
    ASSERT_TRUE(waitFor([&] { return dialogNamed(rest_keys::modifiersSheet) == nullptr; }));
    settle();
    EXPECT_TRUE(shown(kiosk_keys::attract));
    EXPECT_TRUE(rest->openOrders().empty());
}

// --- paying ---------------------------------------------------------------------

TEST_F(KioskTest, PayingAtTheCounterSendsWithoutFiringAndTheDoneViewTimesOut)
{
    // No shift is opened here, which is why the card button must be disabled while the counter
    // stays available.
    startEnglish();
    add("juice");
    openCart();
    EXPECT_FALSE(enabled(kiosk_keys::card)) << "no open shift: no card payment";
    snap(QStringLiteral("kiosk-cart-no-shift-en"));
    ASSERT_TRUE(tap(kiosk_keys::counter));
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
    const std::vector<RestOrder> open = rest->openOrders();
    ASSERT_EQ(open.size(), 1u) << "the order stays open for the counter";
    // "held" is the state of lines the kitchen has not been told to make: the order is sent but
    // not fired until it is paid.
    for (const RestItem& item : open.front().live())
        EXPECT_EQ(item.status, QStringLiteral("held"));
    EXPECT_EQ(textOf(kiosk_keys::doneText),
              QStringLiteral("Pay at the counter with this number, then your order is prepared."));
    snap(QStringLiteral("kiosk-done-counter-en"));
    EXPECT_TRUE(idleRunning(KioskScreen::kDoneMs));

    // A touch on the done view starts its own time again, kDoneMs and not the browsing time, so a
    // guest still reading the number keeps it on screen.
    const int starts = idle->starts();
    QTest::mouseClick(find(kiosk_keys::number), Qt::LeftButton);
    EXPECT_GT(idle->starts(), starts);
    EXPECT_TRUE(idleRunning(KioskScreen::kDoneMs));
    // The same expiry that discards an unsent order while browsing must leave this one open,
    // because it has already been sent.
    idle->fire();
    settle();
    EXPECT_TRUE(shown(kiosk_keys::attract));
    EXPECT_EQ(rest->openOrders().size(), 1u) << "a sent order is never discarded";
}

TEST_F(KioskTest, NewOrderReturnsAtOnce)
{
    startEnglish();
    add("juice");
    openCart();
    ASSERT_TRUE(tap(kiosk_keys::counter));
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
    // The timer is not fired in this test: the button alone leads back to the attract view and
    // stops the done timer.
    ASSERT_TRUE(tap(kiosk_keys::newOrder));
    settle();
    EXPECT_TRUE(shown(kiosk_keys::attract));
    EXPECT_FALSE(idle->isActive());
}

TEST_F(KioskTest, PayingAtTheCounterOfflineShowsADashAndALaterNumberDoesNotReplaceIt)
{
    // The fake office now gives an order its number when the order arrives, so a number can turn
    // up later, after the guest has seen the dash.
    office.state().restaurant.numberOnCreate = true;
    startEnglish();
    add("juice");
    offline();
    // Cutting the connection is not enough by itself; the tick lets the controller notice before
    // the test goes on. The same holds on the way back online.
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    settle();
    EXPECT_TRUE(shown(kiosk_keys::offline));
    openCart();
    ASSERT_TRUE(tap(kiosk_keys::counter));
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
    EXPECT_EQ(textOf(kiosk_keys::number), QStringLiteral("—"));
    EXPECT_GT(rest->pendingOps(), 0) << "the order waits in the outbox";
    // The local id is the key that exists before the back office has answered, so it is noted now
    // to find the order after the flush.
    const QString localId = rest->openOrders().front().localId;
    online();
    await(controller->tick());
    // Sends the waiting order, upon which the office numbers it. The check after it proves that a
    // number did arrive; without it, the unchanged dash at the end would prove nothing.
    await(rest->flush());
    ASSERT_TRUE(rest->byLocal(localId)->number) << "the back office numbered it once it arrived";
    settle();
    EXPECT_EQ(textOf(kiosk_keys::number), QStringLiteral("—"));
}

TEST_F(KioskTest, ACardPaymentChargesWithoutThePaymentDialogAndTheKioskNeverResetsMeanwhile)
{
    office.state().restaurant.numberOnCreate = true;
    openShift();
    KioskScreen* kiosk = open();
    useTerminal(kiosk);
    // answerLate keeps the approval back until release(), which holds the kiosk in its paying
    // stage long enough to be examined.
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-1")));
    ASSERT_TRUE(tap(kiosk_keys::english));
    add("juice");
    openCart();
    ASSERT_TRUE(enabled(kiosk_keys::card));
    ASSERT_TRUE(tap(kiosk_keys::card));
    // The card is on the terminal from here until release(); the checks in between describe the
    // kiosk during payment.
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    settle();
    EXPECT_EQ(dialogNamed(QStringLiteral("payment-dialog")), nullptr);
    EXPECT_EQ(textOf(kiosk_keys::pay), QStringLiteral("Paying…"));
    EXPECT_FALSE(idle->isActive()) << "entering payment stops the idle timer";
    snap(QStringLiteral("kiosk-paying-en"));
    // The button is pressed although payment is under way, because ordinary touches restart the
    // idle timer and here they must not: a reset now would drop an order whose card is being
    // charged.
    QTest::mouseClick(find(kiosk_keys::pay), Qt::LeftButton);
    EXPECT_FALSE(idle->isActive()) << "a touch while paying starts no timer";

    terminal->release();
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
    EXPECT_EQ(dialogNamed(QStringLiteral("approval-code-dialog")), nullptr) << "a guest is never asked for a code";
    EXPECT_EQ(textOf(kiosk_keys::doneText), QStringLiteral("Paid. Watch for your number on the ready board."));
    EXPECT_TRUE(rest->openOrders().empty()) << "the order is paid";
    // nextNumber is the number the fake will give next, so the one just given is one less: if it
    // now holds 8, the screen must show 7.
    EXPECT_EQ(textOf(kiosk_keys::number), QStringLiteral("%1").arg(office.state().restaurant.nextNumber - 1))
        << "the back office numbered the order when it was sent";
    EXPECT_TRUE(idleRunning(KioskScreen::kDoneMs));
    snap(QStringLiteral("kiosk-done-card-en"));
}

TEST_F(KioskTest, WithTheManualTerminalTheKioskTakesNoCard)
{
    // Any code of the right length would pass a manual terminal, and a guest
    // has no slip to read one from.
    openShift();
    // The card button has to be hidden, not merely disabled, although the shift is open; the
    // counter remains as the way to pay.
    controller->setTerminal(TerminalVendor::manual);
    startEnglish();
    add("juice");
    openCart();
    EXPECT_FALSE(shown(kiosk_keys::card));
    EXPECT_TRUE(enabled(kiosk_keys::counter));
    ASSERT_TRUE(tap(kiosk_keys::counter));
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
    EXPECT_EQ(dialogNamed(QStringLiteral("approval-code-dialog")), nullptr);
}

TEST_F(KioskTest, ATerminalThatCannotBeUsedNeverFallsBackToATypedCode)
{
    openShift();
    // No scripted terminal is set, so the kiosk uses its own way of getting one for this vendor,
    // which gives no usable terminal here. The attempt must end with an error on the browse view,
    // not with a prompt for a code.
    controller->setTerminal(TerminalVendor::geidea);
    startEnglish();
    add("juice");
    openCart();
    ASSERT_TRUE(tap(kiosk_keys::card));
    // Browse shown with pay enabled means the paying stage is over and the guest can try again.
    // Other tests wait on the same pair.
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::browse) && enabled(kiosk_keys::pay); }));
    EXPECT_EQ(dialogNamed(QStringLiteral("approval-code-dialog")), nullptr);
    EXPECT_TRUE(shown(kiosk_keys::error)) << "the guest is told why";
    ASSERT_EQ(rest->openOrders().size(), 1u);
    EXPECT_TRUE(idleRunning(KioskScreen::kIdleMs));
}

// Each round plays two guests. The first is refused by the terminal and walks away, so the order
// goes to the counter; the second orders and leaves without paying. The kitchen already has the
// first order, so it must survive, while the second is only discarded.
TEST_F(KioskTest, AFailedCardRestartsTheTimerAndTheResetSendsTheFiredOrderToTheCounter)
{
    openShift();
    KioskScreen* kiosk = open();
    useTerminal(kiosk);
    ASSERT_TRUE(tap(kiosk_keys::english));
    struct Case {
        const char* name;
        TerminalResult answer;
    };
    TerminalResult cancelled;
    cancelled.outcome = TerminalOutcome::cancelled;
    // Both outcomes run on the same kiosk and till, so the second round starts with the first
    // round's order still open at the counter.
    for (const Case& c : {Case{"declined", ScriptedPaymentTerminal::declined()}, Case{"cancelled", cancelled}}) {
        SCOPED_TRACE(c.name);
        terminal->answer(c.answer);
        add("juice");
        // Noted before paying, since current() returns another order once the next guest has
        // started.
        const QString fired = current()->localId;
        openCart();
        ASSERT_TRUE(tap(kiosk_keys::card));
        ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::browse) && enabled(kiosk_keys::pay); }));
        EXPECT_TRUE(idleRunning(KioskScreen::kIdleMs)) << "the next guest must not inherit a fired order";

        // The first expiry leads to the done view, because the order was already fired and is
        // passed to the counter. The second expiry, from the done view, leads to the attract view.
        idle->fire();
        ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
        EXPECT_EQ(textOf(kiosk_keys::doneText),
                  QStringLiteral("This order was not paid and has gone to the counter. Pay at the counter with this number."));
        ASSERT_TRUE(rest->byLocal(fired)) << "the kitchen has it: it waits at the counter";
        EXPECT_TRUE(rest->byLocal(fired)->isActive());
        EXPECT_TRUE(idleRunning(KioskScreen::kDoneMs));
        idle->fire();
        ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::attract); }));

        // The next guest starts an order of their own and pays only for it.
        ASSERT_TRUE(tap(kiosk_keys::english));
        add("juice");
        // The order at the counter is still open, so this shows that the new guest got a separate
        // order and did not add to the old one.
        EXPECT_NE(current()->localId, fired);
        EXPECT_EQ(current()->live().size(), 1u);
        // This order was never sent, so a single expiry goes straight to the attract view without
        // a done view.
        idle->fire();
        ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::attract); }));
        // The round began while browsing, after the tap before the loop, so it ends in the same
        // place for the next round.
        ASSERT_TRUE(tap(kiosk_keys::english));
    }
}

TEST_F(KioskTest, ACardChargedForASaleThatFailedIsNotChargedAgain)
{
    openShift();
    KioskScreen* kiosk = open();
    useTerminal(kiosk);
    ASSERT_TRUE(tap(kiosk_keys::english));
    add("juice");
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-1")));
    openCart();
    ASSERT_TRUE(tap(kiosk_keys::card));
    // The cart must change while the terminal holds the card: after the charge was asked for and
    // before its approval arrives.
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    // The till's cart changes under the payment: its sale is refused.
    controller->cart().addCustom(QStringLiteral("رسوم"), Dec::of(1));
    // The line was put into the cart directly, so the controller is told about the change by hand.
    controller->cartChanged();
    terminal->release();
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::browse) && enabled(kiosk_keys::pay); }));
    EXPECT_TRUE(shown(kiosk_keys::error));
    EXPECT_TRUE(textOf(kiosk_keys::error).contains(QStringLiteral("Your card was charged"))) << textOf(kiosk_keys::error).toStdString();
    // The approval stays with the kiosk for now. Listing it for the cashier as well would offer
    // the same money twice.
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty()) << "kept for the guest's next try";

    openCart();
    ASSERT_TRUE(tap(kiosk_keys::card));
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
    // The second payment uses the approval that was kept, so the terminal has still seen one
    // charge after two taps on card.
    EXPECT_EQ(terminal->chargedIds().size(), 1) << "the card is charged once";
    EXPECT_EQ(textOf(kiosk_keys::doneText), QStringLiteral("Paid. Watch for your number on the ready board."));
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());
}

// The card was charged and that charge can no longer pay the order as it
// stands: the guest is never charged a second time for it. The order goes
// to the counter with the charge kept for the cashier, and the guest reads
// what happened. `whileHeld` runs while the card is on the terminal;
// `thenGuest`, when given, after the refused sale, before the guest taps Pay
// again.
void KioskTest::chargedThenChanged(const std::function<void()>& whileHeld, const std::function<void()>& thenGuest)
{
    openShift();
    KioskScreen* kiosk = open();
    useTerminal(kiosk);
    ASSERT_TRUE(tap(kiosk_keys::english));
    add("juice");
    add("chicken");
    // Noted while the order is surely the current one; after the payment it is found again by this
    // id, whatever else is open.
    const QString localId = current()->localId;
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-1")));
    openCart();
    ASSERT_TRUE(tap(kiosk_keys::card));
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    // Sending the order gave it a back office id before the card was charged. The callbacks may
    // dereference that id, so its presence is asserted first.
    ASSERT_TRUE(current() && current()->id);
    whileHeld();
    terminal->release();
    // Without `thenGuest` the approval itself must lead to the done view. With it, the sale is
    // refused first, the kiosk returns to browsing, and a second tap on card leads there.
    if (thenGuest) {
        ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::browse) && enabled(kiosk_keys::pay); }));
        thenGuest();
        openCart();
        ASSERT_TRUE(tap(kiosk_keys::card));
    }
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); })) << textOf(kiosk_keys::error).toStdString();
    EXPECT_EQ(terminal->chargedIds().size(), 1) << "the guest's card is charged once";
    ASSERT_EQ(controller->lateCardApprovals().size(), 1) << "the charge waits for the cashier";
    // Juice 9 plus chicken 21.50. The amount is what the card was charged, so a dish added
    // afterwards, such as kunafa at 18, does not raise it.
    EXPECT_EQ(controller->lateCardApprovals().first().charge.amount, Dec::parse("30.50"));
    EXPECT_TRUE(store->docs(10).empty()) << "no sale was made here";
    ASSERT_TRUE(rest->byLocal(localId));
    EXPECT_TRUE(rest->byLocal(localId)->isActive()) << "the order waits at the counter";
    EXPECT_EQ(textOf(kiosk_keys::doneText),
              QStringLiteral("Your card was charged 30.50 riyals, but your order could not be finished here. Show "
                             "this number at the counter: the cashier finishes your order with that payment, and "
                             "you are not charged again."));
    EXPECT_TRUE(idleRunning(KioskScreen::kDoneMs));
    // The language changes while the done view is up: the message has to be written anew in Arabic
    // without leaving the view.
    settings.setLocale(QStringLiteral("ar"));
    settle();
    EXPECT_TRUE(textOf(kiosk_keys::doneText).startsWith(QStringLiteral("انخصم من بطاقتك ")))
        << textOf(kiosk_keys::doneText).toStdString();
    // The done view times out: the next guest starts afresh, nothing more is charged.
    idle->fire();
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::attract); }));
    // Still one: the expiry neither drops the approval before the cashier has used it nor lists it
    // a second time.
    EXPECT_EQ(controller->lateCardApprovals().size(), 1);
    EXPECT_EQ(terminal->chargedIds().size(), 1);
}

TEST_F(KioskTest, ACardChargedWhileTheBackOfficeVoidedADishSendsTheOrderToTheCounter)
{
    chargedThenChanged([this] {
        // Changes the order on the office's side alone, so the till still believes in both dishes
        // while the card is charged for 30.50. The reference writes straight into the fake's
        // order.
        Json& there = office.state().restaurant.orders[*current()->id];
        for (Json& item : there["items"]) {
            if (item.value("productId", "") == "chicken")
                item["status"] = "void";
        }
    });
}

TEST_F(KioskTest, ADishAddedAfterACardWasChargedSendsTheOrderToTheCounter)
{
    chargedThenChanged(
        [this] {
            // The sale is refused for the till's cart, not for the order.
            controller->cart().addCustom(QStringLiteral("رسوم"), Dec::of(1));
            // This first refusal brings the kiosk back to browsing with the charge kept, which
            // gives the guest the chance to add a dish.
            controller->cartChanged();
        },
        [this] {
            EXPECT_TRUE(textOf(kiosk_keys::error).endsWith(QStringLiteral("Tap Pay to finish your order; it is not charged again.")))
                << textOf(kiosk_keys::error).toStdString();
            // The order already has two lines, so add() returns without waiting for the new one.
            // The count is taken first and the third line waited for, since the message below
            // depends on the change.
            const std::size_t before = current()->live().size();
            add("kunafa");
            ASSERT_TRUE(waitFor([&] { return current()->live().size() > before; }));
            // The guest is told before Pay that the order now goes to the counter.
            EXPECT_EQ(textOf(kiosk_keys::error),
                      QStringLiteral("Your card was charged for your order before it changed. Tap Pay and your "
                                     "order goes to the counter, where the cashier finishes it with that payment; your "
                                     "card is not charged again."));
            // The message is long, so it is pictured on a portrait and two landscape sizes.
            for (const QSize size : {QSize(540, 960), QSize(1280, 720), QSize(1024, 768)}) {
                root->resize(size);
                screen->setGeometry(QRect(QPoint(0, 0), size));
                settle();
                picture(QStringLiteral("kiosk-charged-changed-%1").arg(size.width()));
            }
            // Back to the size open() used, so the rest of the helper runs on the usual layout.
            root->resize(540, 960);
            screen->setGeometry(0, 0, 540, 960);
            settle();
        });
}

TEST_F(KioskTest, AChargedCardLeftBehindGoesToTheLateApprovals)
{
    openShift();
    KioskScreen* kiosk = open();
    useTerminal(kiosk);
    ASSERT_TRUE(tap(kiosk_keys::english));
    add("juice");
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-1")));
    openCart();
    ASSERT_TRUE(tap(kiosk_keys::card));
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    controller->cart().addCustom(QStringLiteral("رسوم"), Dec::of(1));
    controller->cartChanged();
    terminal->release();
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::browse) && enabled(kiosk_keys::pay); }));
    // The guest walks away: the order goes to the counter, the money to the cashier.
    idle->fire();
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
    ASSERT_EQ(controller->lateCardApprovals().size(), 1);
    EXPECT_EQ(terminal->chargedIds().size(), 1);
}

// Something that follows the till's cart fails once the sale is stored: the
// order is paid by that card, so the guest is not sent to the counter and
// the approval does not wait there as money no sale holds.
TEST_F(KioskTest, ASaleThatFailsAfterItIsStoredStaysPaidByItsCard)
{
    openShift();
    KioskScreen* kiosk = open();
    useTerminal(kiosk);
    terminal->answer(ScriptedPaymentTerminal::approved(QStringLiteral("RRN-1")));
    ASSERT_TRUE(tap(kiosk_keys::english));
    add("juice");
    const QString localId = current()->localId;
    bool broke = false;
    // A listener that fails at one chosen moment: the cart has become empty and a sale is stored.
    // Earlier changes pass through, such as filling the cart, so the payment gets as far as
    // storing the sale.
    const QMetaObject::Connection breaker = QObject::connect(&controller->cart(), &Cart::changed, [&] {
        if (broke || !controller->cart().isEmpty() || store->docs(1).empty())
            return;
        // Set before the throw so the listener fails once; later cart changes return early.
        broke = true;
        throw std::runtime_error("a cart listener failed");
    });
    QStringList escaped;
    // Collects what a spawned task lets escape, so the test can check that the failure was
    // reported even though the guest sees a paid order.
    setSpawnErrorHandler([&](std::exception_ptr, const QString& what) { escaped << what; });
    openCart();
    ASSERT_TRUE(tap(kiosk_keys::card));
    // The paying stage ends, one way or the other.
    ASSERT_TRUE(waitFor([&] {
        settle();
        return shown(kiosk_keys::done) || (shown(kiosk_keys::browse) && enabled(kiosk_keys::pay));
    }));
    // The listener and the error handler refer to local variables of this test, while the cart and
    // the handler outlive its body. Both are detached before those variables go away.
    QObject::disconnect(breaker);
    setSpawnErrorHandler({});
    // Proves that the failure really happened; otherwise the checks below would describe an
    // ordinary card payment.
    ASSERT_TRUE(broke);
    EXPECT_EQ(escaped.size(), 1) << "the failure is still reported";
    ASSERT_EQ(store->docs(10).size(), 1u);
    EXPECT_TRUE(shown(kiosk_keys::done));
    EXPECT_EQ(textOf(kiosk_keys::doneText), QStringLiteral("Paid. Watch for your number on the ready board."));
    // A paid order may be gone from the list or still there but closed. Both are right, as long as
    // it is not active.
    EXPECT_TRUE(!rest->byLocal(localId) || !rest->byLocal(localId)->isActive());
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty());

    // The done view times out: nothing goes to the counter.
    idle->fire();
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::attract); }));
    EXPECT_TRUE(controller->lateCardApprovals().isEmpty()) << "the card paid the sale";
    EXPECT_EQ(terminal->chargedIds().size(), 1);
    EXPECT_EQ(store->docs(10).size(), 1u);
}

TEST_F(KioskTest, AnUnexpectedFailureEndsThePayingStage)
{
    openShift();
    KioskScreen* kiosk = open();
    controller->setTerminal(TerminalVendor::geidea);
    // The exception comes from the factory itself, before there is a terminal to give a result, so
    // it does not arrive as a declined or cancelled outcome.
    kiosk->setCardTerminal([](ManualTerminal::AskCode) -> std::shared_ptr<PaymentTerminal> {
        throw std::runtime_error("terminal driver failed");
    });
    QStringList escaped;
    setSpawnErrorHandler([&](std::exception_ptr, const QString& what) { escaped << what; });
    ASSERT_TRUE(tap(kiosk_keys::english));
    add("juice");
    openCart();
    ASSERT_TRUE(tap(kiosk_keys::card));
    // If the paying stage did not end on an exception, pay would stay disabled and no idle timer
    // would run, leaving the kiosk stuck for the next guest.
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::browse) && enabled(kiosk_keys::pay); }));
    setSpawnErrorHandler({});
    EXPECT_TRUE(shown(kiosk_keys::error));
    EXPECT_TRUE(idleRunning(KioskScreen::kIdleMs));
    EXPECT_EQ(escaped.size(), 1) << "the failure is still reported";
}

// --- the menu --------------------------------------------------------------------

TEST_F(KioskTest, ASoldOutProductDoesNotReactAndIsNeverSuggested)
{
    startEnglish();
    ASSERT_TRUE(tap(kiosk_keys::category(QStringLiteral("c-drinks"))));
    settle();
    EXPECT_FALSE(enabled(kiosk_keys::item(QStringLiteral("cola"))));
    EXPECT_TRUE(find<t1ui::T1PosPressable>(kiosk_keys::item(QStringLiteral("cola")))->label().endsWith(u"Sold out"));
    // With a drink as the last dish, the suggestion comes from burgers or sweets: kunafa costs 18,
    // the burger 20 but needs a size, the chicken 21.50.
    add("juice");
    // Kunafa (18, sweets) is the cheapest of another category without options.
    EXPECT_EQ(textOf(kiosk_keys::upsell + QStringLiteral("-text")), QStringLiteral("Add كنافة to your order?"));
    snap(QStringLiteral("kiosk-browse-en"));
    ASSERT_TRUE(tap(kiosk_keys::upsellAdd));
    // The suggestion is worked out again for the changed order, so the second line has to be there
    // before the text is read.
    ASSERT_TRUE(waitFor([&] { return current()->live().size() == 2; }));
    settle();
    // Now sweets is the last category; the cheaper burger has options and the cola is sold out.
    EXPECT_EQ(textOf(kiosk_keys::upsell + QStringLiteral("-text")), QStringLiteral("Add Chicken burger to your order?"));
}

// A product kept by serial number or sold by its variants is neither shown
// nor suggested, however cheap.
TEST_F(KioskTest, AProductNoOrderLineCanSellIsNotOfferedNorSuggested)
{
    // At 1 and 2, both new products are cheaper than kunafa at 18 and sit in the same category, so
    // either would be suggested first if it were considered at all.
    Product phone = dish("phone", QStringLiteral("جوال"), QStringLiteral("Phone"), "1", "c-sweets");
    phone.tracking = QStringLiteral("serial");
    Product shirt = dish("shirt", QStringLiteral("تيشيرت"), QStringLiteral("T-shirt"), "2", "c-sweets");
    shirt.type = QStringLiteral("variant_parent");
    parts.products << phone << shirt;
    // SetUp has already pulled the menu, so the edited list counts only after another pull.
    await(controller->pullCatalog());
    startEnglish();
    ASSERT_TRUE(tap(kiosk_keys::category(QStringLiteral("c-sweets"))));
    settle();
    EXPECT_TRUE(find(kiosk_keys::item(QStringLiteral("kunafa"))));
    EXPECT_FALSE(screen->findChild<QWidget*>(kiosk_keys::item(QStringLiteral("phone"))));
    EXPECT_FALSE(screen->findChild<QWidget*>(kiosk_keys::item(QStringLiteral("shirt"))));
    ASSERT_TRUE(tap(kiosk_keys::category(QStringLiteral("c-drinks"))));
    settle();
    add("juice");
    EXPECT_EQ(textOf(kiosk_keys::upsell + QStringLiteral("-text")), QStringLiteral("Add كنافة to your order?"));
}

TEST_F(KioskTest, ACatalogWithoutCategoriesShowsEveryProduct)
{
    for (Product& p : parts.products)
        p.categoryId.reset();
    parts.categories.clear();
    await(controller->pullCatalog());
    startEnglish();
    EXPECT_TRUE(keysUnder(screen, {QStringLiteral("kiosk-cat-")}).isEmpty());
    // Five is the whole menu, the sold out cola included: a sold out dish is shown, though it
    // cannot be tapped.
    EXPECT_EQ(keysUnder(screen, {QStringLiteral("kiosk-item-")}).size(), 5);
}

TEST_F(KioskTest, RemovingTheLastItemEmptiesTheCart)
{
    startEnglish();
    add("juice");
    openCart();
    // The line holds one juice, so one tap on minus removes it and leaves an order without live
    // lines.
    ASSERT_TRUE(tap(kiosk_keys::minus(current()->live().front().key)));
    settle();
    EXPECT_FALSE(enabled(kiosk_keys::counter));
    // Closes the sheet without choosing a way to pay, which brings the browse view back for the
    // next checks.
    sheet()->reject();
    settle();
    EXPECT_FALSE(enabled(kiosk_keys::pay));
    EXPECT_FALSE(enabled(kiosk_keys::cart));
    // The order exists but is empty. It must be cleared away like any other unsent one, not left
    // open.
    idle->fire();
    settle();
    EXPECT_TRUE(rest->openOrders().empty());
}

TEST_F(KioskTest, StaffWhoMayNotCreateOrdersSeeOnlyTheGate)
{
    for (FakeStaff& s : office.state().staff) {
        if (s.userId == u"u-cashier")
            s.permissions.removeAll(QStringLiteral("orders.create"));
    }
    // SetUp signed the cashier in with the old permissions, so the session is ended and a new
    // login made after the change.
    controller->lock();
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    open();
    EXPECT_TRUE(shown(kiosk_keys::gate));
    EXPECT_FALSE(shown(kiosk_keys::attract));
    snap(QStringLiteral("kiosk-gate-ar"));
    ASSERT_TRUE(tap(kiosk_keys::switchUser));
    // Switching user ends the session, so the next person has to sign in.
    EXPECT_FALSE(controller->session());
}

// Every view in English: each control and figure has its role and name, and
// no Arabic shows but the shop's own names and the language button.
TEST_F(KioskTest, EveryViewReadsInEnglishAndOverTheAccessibilityBus)
{
    // Lists the Arabic texts that may appear on an English screen: the language button and the
    // names from the catalog. Any other Arabic text counts as untranslated.
    QStringList data{QStringLiteral("عربي")};
    for (const Product& p : parts.products)
        data << p.nameAr;
    for (const Category& c : parts.categories)
        data << c.nameAr;
    // The lambda refers to `data`, so the title added further down counts from the first check on.
    // Joining the findings and comparing them with an empty text prints the faults themselves on
    // failure.
    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        settle();
        EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
        EXPECT_EQ(arabicTextsShown(data).join(u'\n').toStdString(), "");
    };
    settings.setLocale(QStringLiteral("en"));
    open();
    // The title can be read only once the kiosk is open, and has to be listed before the first
    // check.
    data << kioskTitle();
    check("attract");
    ASSERT_TRUE(tap(kiosk_keys::attract));
    add("juice");
    check("browse");
    openCart();
    check("cart");
    ASSERT_TRUE(tap(kiosk_keys::counter));
    ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
    check("done");
}

// The shop's name is drawn in the display face, whose Arabic letters reach
// far below the line (ى, ج): each line of the title holds its whole height.
TEST_F(KioskTest, TheShopNameHasRoomForItsDescenders)
{
    open();
    auto* title = find<t1ui::T1Text>(kiosk_keys::title);
    ASSERT_NE(title, nullptr);
    // A line is drawn with its font's height centred in the line's height.
    const t1ui::T1TextStyle style = title->style();
    const QFontMetricsF m(style.font());
    const qreal line = style.lineHeightPx();
    // Half the spare height lies above the font, then its ascent reaches the baseline. With a line
    // of 40, a font height of 36 and an ascent of 28 the baseline is at 2 + 28 = 30.
    const qreal baseline = (line - m.height()) / 2 + m.ascent();
    for (const QString& letters : {QStringLiteral("جى"), QStringLiteral("إلى"), QStringLiteral("أنج")}) {
        SCOPED_TRACE(letters.toStdString());
        // The rectangle is measured from the baseline: ink above it has a negative top, ink below
        // it a positive bottom. With the baseline at 30 in a line of 40, a bottom of 9 fits and
        // one of 11 would be cut.
        const QRectF ink = m.tightBoundingRect(letters);
        EXPECT_LE(baseline + ink.bottom(), line) << "cut below";
        EXPECT_GE(baseline + ink.top(), 0) << "cut above";
    }
    // The widget's height is a whole number, so the line height is rounded down for the
    // comparison: 50.4 asks for at least 50. Without this check the letters could fit the line and
    // still be cut by the widget.
    EXPECT_GE(title->height(), int(line));
}

TEST_F(KioskTest, Pictures)
{
    // Walks the same path once in each language, with a new kiosk each time. The order sent in the
    // first round stays open and does not get in the way, as the second guest starts a separate
    // one.
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        settings.setLocale(lang);
        // A kiosk's portrait screen.
        open(1080, 1920);
        snap(QStringLiteral("kiosk-attract-") + lang);
        ASSERT_TRUE(tap(lang == u"ar" ? kiosk_keys::arabic : kiosk_keys::english));
        settle();
        add("juice");
        snap(QStringLiteral("kiosk-browse-") + lang);
        openCart();
        // The sheet is pictured alone and then with the screen around it, so a fault in its own
        // layout can be told from one in its placing.
        pictureOf(sheet(), QStringLiteral("kiosk-cart-") + lang);
        snap(QStringLiteral("kiosk-cart-screen-") + lang);
        ASSERT_TRUE(tap(kiosk_keys::counter));
        ASSERT_TRUE(waitFor([&] { return shown(kiosk_keys::done); }));
        snap(QStringLiteral("kiosk-done-") + lang);
        // Goes back to the attract view through the button, so the round ends with no done timer
        // running.
        ASSERT_TRUE(tap(kiosk_keys::newOrder));
        settle();
    }
}

} // namespace
} // namespace pos::test
