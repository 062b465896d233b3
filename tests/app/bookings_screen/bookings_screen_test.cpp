/*
 * Drives the bookings screen as a cashier would and checks both sides of each step: what the
 * controls show, and what reached the fake back office or the cart. A test usually opens the
 * screen, picks one of the seeded bookings bk-1 to bk-4 by its key, then checks it in, assigns a
 * performer or pays. The bookings differ in what they lead to: bk-1 has a package, bk-3 has 90.00
 * due and bk-4 has a paid deposit. Changes to the office's data or its scripted replies take
 * effect at the screen's next read, so they come before open() or a refresh.
 */
#include "bookings_screen_fixture.h"

#include "screen_walk.h"
#include "core/spawn.h"
#include "sell/cart.h"

#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/states/t1_error_state.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace pos::test {
namespace {

namespace keys = bookings_keys;

// Adds English texts and two flows that several tests share: losing the connection after the day
// was read, and a complete cash payment.
class BookingsScreenTest : public BookingsScreenFixture {
protected:
    void SetUp() override
    {
        BookingsScreenFixture::SetUp();
        setLanguage(QStringLiteral("en"));
    }

    // Opens the screen online, reads the day and goes offline with it.
    void openThenGoOffline()
    {
        // The day has to be read online first; that read leaves the stored copy which a screen
        // opened later falls back on.
        open();
        offline();
        // Both reads of the screen are made to fail, the day's bookings and the staff, before the
        // controller is told that the network is down.
        for (const char* path : {"/v1/pos/bookings/today", "/v1/pos/bookings/staff"})
            office.script(QString::fromLatin1(path), FakeReply::dropped());
        controller->networkDown();
        settle();
    }

    // Pays the selected booking's due in cash and leaves with the document.
    void payInCash()
    {
        // A failed ASSERT here returns from this helper only; the calling test goes on with its
        // own checks.
        ASSERT_TRUE(press(keys::pay));
        // The payment dialog appears some time after the press, so it is awaited and not looked up
        // at once.
        ASSERT_TRUE(waitFor([&] { return payment() && payment()->isVisible(); }));
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("done-new")) != nullptr; }));
        settle();
        ASSERT_TRUE(tap(QStringLiteral("done-new")));
        settle();
    }
};

TEST_F(BookingsScreenTest, ListsTheDayAndShowsThePickedBooking)
{
    open();
    QStringList rows;
    // A row that isn't shown adds an empty string, so a failure prints which of the four ids is
    // missing.
    for (const char* id : {"bk-1", "bk-2", "bk-3", "bk-4"})
        rows << (shown(keys::row(QString::fromLatin1(id))) ? QString::fromLatin1(id) : QString());
    EXPECT_EQ(rows, (QStringList{"bk-1", "bk-2", "bk-3", "bk-4"}));
    const QWidget* first = find(keys::row(QStringLiteral("bk-1")));
    const QWidget* second = find(keys::row(QStringLiteral("bk-2")));
    // Positions are mapped to the root because y() alone is relative to each widget's own parent.
    // The smaller y is the higher row, so bk-1 comes before bk-2.
    EXPECT_LT(first->mapTo(root.get(), QPoint()).y(), second->mapTo(root.get(), QPoint()).y());
    EXPECT_EQ(first->accessibleName(), "9:00 AM هند الشهري, Facial session · Noura, Confirmed");
    EXPECT_TRUE(shown(keys::pickHint));
    EXPECT_FALSE(shown(keys::offline));
    // Check-in only while the booking is pending or confirmed.
    EXPECT_TRUE(on(keys::checkIn(QStringLiteral("bk-2"))));

    // Picking a row replaces the hint with that booking's panel, whose due amount and buttons are
    // checked next.
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-3"))));
    EXPECT_TRUE(shown(keys::panel(QStringLiteral("bk-3"))));
    EXPECT_EQ(text(keys::due), "90.00");
    EXPECT_EQ(text(keys::pay), "Pay");
    EXPECT_TRUE(shown(keys::payHint));
    EXPECT_TRUE(on(keys::assign));
}

// The layout changes between 899 and 900 pixels. At 899 the panel goes under the list and no hint
// takes up space before a pick; at 900 the two stand side by side.
TEST_F(BookingsScreenTest, ANarrowWindowStacksThePanelUnderTheListOnlyWhenPicked)
{
    open(899);
    EXPECT_FALSE(shown(keys::pickHint));
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-2"))));
    settle();
    QWidget* panel = find(keys::panel(QStringLiteral("bk-2")));
    ASSERT_TRUE(panel && panel->isVisible());
    QWidget* list = find(keys::list);
    // Stacked: the panel's top lies below the list's top.
    EXPECT_GT(panel->mapTo(root.get(), QPoint()).y(), list->mapTo(root.get(), QPoint()).y());

    // This builds a new screen, so the earlier pick is gone and the row has to be pressed again.
    open(900);
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-2"))));
    settle();
    panel = find(keys::panel(QStringLiteral("bk-2")));
    list = find(keys::list);
    ASSERT_TRUE(panel && list);
    // Side by side: the panel starts level with the list.
    EXPECT_LT(panel->mapTo(root.get(), QPoint()).y(), list->mapTo(root.get(), QPoint()).y() + 100);
    EXPECT_GT(panel->mapTo(root.get(), QPoint()).x() + panel->width(), 0);
}

// The till is locked before the screen is built, so the screen starts without a cashier. It must
// then offer the switch and send no request for the day's bookings.
TEST_F(BookingsScreenTest, WithoutACashierTheScreenOffersToSwitch)
{
    controller->lock();
    open();
    EXPECT_TRUE(shown(keys::noPerm));
    EXPECT_FALSE(shown(keys::list));
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/pos/bookings/today")).isEmpty());
}

TEST_F(BookingsScreenTest, OfflineWithTodaysStoredCopy)
{
    openThenGoOffline();
    open(); // a new screen: the stored copy, read without the server
    EXPECT_TRUE(shown(keys::offline));
    auto* banner = find<t1ui::T1InlineAlert>(keys::offline);
    ASSERT_TRUE(banner);
    // The time is that of the last successful read; the fake clock stands at 20:00 Riyadh time,
    // hence 8:00 PM.
    EXPECT_EQ(banner->message(), "Offline — last updated 8:00 PM. Check-in and assigning come back with the "
                                 "connection; sales are saved on the device.");
    EXPECT_TRUE(shown(keys::row(QStringLiteral("bk-3"))));
    // Check-in and assigning change the booking at the back office, so they are off without a
    // connection. Paying stays on, because a sale can be saved on the device and sent later.
    EXPECT_FALSE(on(keys::checkIn(QStringLiteral("bk-2"))));
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-3"))));
    EXPECT_FALSE(on(keys::assign));
    EXPECT_TRUE(on(keys::pay));
}

// With nothing left to pay there is no sale to save on the device. The button then completes the
// booking at the back office directly, so it is off when offline, unlike the payment of a booking
// with an amount due.
TEST_F(BookingsScreenTest, CompletingNeedsTheServer)
{
    open();
    ASSERT_TRUE(press(keys::checkIn(QStringLiteral("bk-1"))));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::packageDialog) != nullptr; }));
    // Using a package session brings the due to zero, which turns the pay button into the complete
    // button.
    ASSERT_TRUE(tap(keys::usePackage(QStringLiteral("sub-77"))));
    settle();
    offline();
    controller->networkDown();
    settle();
    EXPECT_EQ(text(keys::pay), "Complete the appointment");
    EXPECT_FALSE(on(keys::pay));
}

// Follows bk-1 from check-in to completion without a payment: the package question, the session
// used, a due of 0.00, then completion by the same button that otherwise takes the payment.
TEST_F(BookingsScreenTest, CheckInWithAPackageSessionLeavesNothingToPay)
{
    open();
    ASSERT_TRUE(press(keys::checkIn(QStringLiteral("bk-1"))));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::packageDialog) != nullptr; }));
    // The question also offers to check in without using the package.
    EXPECT_TRUE(find(keys::noPackage));
    ASSERT_TRUE(tap(keys::usePackage(QStringLiteral("sub-77"))));
    settle();
    // The chosen package must be named in the first action the office received; otherwise the
    // office couldn't know which one to take the session from.
    EXPECT_EQ(office.state().bookings.actions.value(0)["body"], (Json{{"subscriptionId", "sub-77"}}));
    // The check-in was pressed on the row with nothing picked; afterwards the booking is the
    // selected one, so its panel is open for the next step.
    EXPECT_EQ(bookingsScreen->selected(), QStringLiteral("bk-1"));
    EXPECT_TRUE(shown(keys::sessionUsed));
    // U+2068 and U+2069 isolate the Arabic package name, so that its direction doesn't reorder the
    // English words around it.
    EXPECT_EQ(find<t1ui::T1InlineAlert>(keys::sessionUsed)->message(),
              QStringLiteral("One package session of \"\u2068باقة ٣ جلسات بشرة\u2069\" covers it — nothing to pay."));
    EXPECT_EQ(text(keys::due), "0.00");
    EXPECT_EQ(text(keys::pay), "Complete the appointment");
    EXPECT_EQ(text(keys::package(QStringLiteral("sub-77"))), QStringLiteral("\u2068باقة ٣ جلسات بشرة\u2069: 2 sessions left"));

    ASSERT_TRUE(press(keys::pay));
    settle();
    // Checked at the office, not just on the button, because the label alone wouldn't prove that
    // the request was made.
    EXPECT_EQ(office.state().bookings.booking("bk-1")->value("status", Json()), "completed");
    EXPECT_EQ(text(keys::pay), "Completed");
    EXPECT_FALSE(on(keys::pay));
}

// The package's remaining count is set to 0 before open(), so the first read already brings it.
// Check-in then goes straight through without a question.
TEST_F(BookingsScreenTest, APackageWithoutSessionsLeftAsksNothing)
{
    (*office.state().bookings.booking("bk-1"))["packages"][0]["remaining"] = 0;
    open();
    ASSERT_TRUE(press(keys::checkIn(QStringLiteral("bk-1"))));
    settle();
    EXPECT_EQ(dialogNamed(keys::packageDialog), nullptr);
    ASSERT_EQ(office.state().bookings.actions.size(), 1);
    // An empty body means a check-in that names no package.
    EXPECT_EQ(office.state().bookings.actions[0]["body"], Json::object());
    EXPECT_EQ(office.state().bookings.booking("bk-1")->value("status", Json()), "checked_in");
}

TEST_F(BookingsScreenTest, AssigningAPerformer)
{
    open();
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-2"))));
    ASSERT_TRUE(press(keys::assign));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::staffSheet) != nullptr; }));
    ASSERT_TRUE(tap(keys::performer(QStringLiteral("perf-2"))));
    settle();
    // The office holds the new performer's id, and the next line checks that the screen's own copy
    // of the booking has taken over the name as well.
    EXPECT_EQ(office.state().bookings.booking("bk-2")->value("staffId", Json()), "perf-2");
    EXPECT_EQ(bookingsScreen->bookings().byId(QStringLiteral("bk-2"))->staffAr, QStringLiteral("ريم العتيبي"));
}

// A line without a booking id stands in the cart first. Paying a booking must leave that line
// alone, open no payment and tell the cashier what to do.
TEST_F(BookingsScreenTest, PayingWhileAnotherSaleIsInTheCartIsRefused)
{
    open();
    CartLine other;
    other.key = QStringLiteral("k1");
    other.nameAr = QStringLiteral("صنف");
    other.unitPrice = Dec::parse("5");
    controller->cart().addLine(other);
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-3"))));
    ASSERT_TRUE(press(keys::pay));
    settle();
    EXPECT_EQ(noticeText(), "The cart has items of another sale. Finish or hold that sale first.");
    EXPECT_EQ(payment(), nullptr);
    // Still the one foreign line: the booking was not added beside it.
    EXPECT_EQ(controller->cart().lines().size(), 1);
}

TEST_F(BookingsScreenTest, LeavingThePaymentEmptiesTheCart)
{
    open();
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-3"))));
    ASSERT_TRUE(press(keys::pay));
    ASSERT_TRUE(waitFor([&] { return payment() && payment()->isVisible(); }));
    // The line in the cart carries the booking's id; this is what ties the sale to the
    // appointment.
    EXPECT_EQ(controller->cart().lines().value(0).bookingId, QStringLiteral("bk-3"));
    ASSERT_TRUE(tap(QStringLiteral("pay-back")));
    settle();
    // If the line stayed after going back, the next attempt to pay would find a cart in use and be
    // refused.
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_TRUE(on(keys::pay));
}

// Here the screen needs no complete button: the sale is pushed to the office with the booking's id
// on its line, and the booking ends up completed.
TEST_F(BookingsScreenTest, APaidBookingIsCompletedThroughItsSale)
{
    open();
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-3"))));
    payInCash();
    ASSERT_TRUE(waitFor([&] { return noticeText().startsWith(QStringLiteral("The appointment is completed")); }))
        << noticeText().toStdString();
    const QList<FakePushedItem>& applied = office.state().sync.applied;
    // The applied list can hold items of other kinds as well, so the sale is searched for by kind
    // and not taken by position.
    const auto sale = std::find_if(applied.begin(), applied.end(), [](const FakePushedItem& i) { return i.kind == u"sale"; });
    ASSERT_NE(sale, applied.end());
    ASSERT_EQ(sale->payload["lines"].size(), 1u);
    EXPECT_EQ(sale->payload["lines"][0]["bookingId"], "bk-3");
    EXPECT_EQ(text(keys::pay), "Completed");
    EXPECT_FALSE(on(keys::pay));
}

// A sale of a booking that the back office refuses is shown as refused, on
// the notice and on the booking, with what to do; nothing says it completes.
TEST_F(BookingsScreenTest, ARefusedSaleOfABookingIsShownAsRefused)
{
    office.state().sync.decide = [](const Json& item) -> std::optional<Json> {
        // Only sales are rejected. For another kind the function gives no decision, so the rest of
        // the sync isn't turned down by this test.
        if (item.value("kind", Json()) != Json("sale"))
            return std::nullopt;
        return Json{{"status", "rejected"},
                    {"error", {{"code", "sync.total_mismatch"}, {"messageAr", "الإجمالي مختلف"}, {"messageEn", "Total differs"}}}};
    };
    open();
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-3"))));
    payInCash();
    ASSERT_TRUE(waitFor([&] { return noticeText().startsWith(QStringLiteral("The back office refused the sale")); }))
        << noticeText().toStdString();
    EXPECT_FALSE(noticeText().contains(QStringLiteral("completes"))) << noticeText().toStdString();
    // The office's own reason must reach the cashier, in the language of the screen.
    EXPECT_TRUE(noticeText().contains(QStringLiteral("Total differs")));
    EXPECT_TRUE(text(keys::blocked).startsWith(QStringLiteral("The back office refused the sale"))) << text(keys::blocked).toStdString();
    EXPECT_TRUE(text(keys::blocked).contains(QStringLiteral("refund the invoice")));
    // The customer has already paid, so the booking can't be paid again; the text on the panel
    // points to refunding the invoice instead.
    EXPECT_FALSE(on(keys::pay));
}

// The office hasn't heard of the sale yet and would still list the booking as open, so the till
// itself has to remember that it was sold.
TEST_F(BookingsScreenTest, ASaleMadeOfflineBlocksASecondOne)
{
    openThenGoOffline();
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-3"))));
    payInCash();
    EXPECT_TRUE(noticeText().startsWith(QStringLiteral("The sale is saved on the device."))) << noticeText().toStdString();
    EXPECT_TRUE(text(keys::blocked).startsWith(QStringLiteral("The appointment was sold on this device (invoice ")));
    EXPECT_FALSE(on(keys::pay));

    // A restart of the till remembers it from the stored sale.
    store->setKv(QString::fromLatin1(BookingsController::kStoreKey), std::nullopt);
    // The screen's stored data was removed just before, so this new screen can't learn of the sale
    // from there.
    openThenGoOffline();
    // Either state is accepted; what counts is the next line, that bk-3 is still known as sold.
    EXPECT_TRUE(shown(keys::error) || shown(keys::list));
    EXPECT_TRUE(bookingsScreen->bookings().soldHere().contains(QStringLiteral("bk-3")));
}

// A paid deposit blocks the payment here: the panel gives the reason, the button is off and the
// payment hint is gone. The row names the deposit too, so it can be seen before picking.
TEST_F(BookingsScreenTest, APaidDepositExplainsWhyThereIsNoPayment)
{
    open();
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-4"))));
    EXPECT_TRUE(text(keys::blocked).startsWith(QStringLiteral("The booking has a paid deposit.")));
    EXPECT_FALSE(on(keys::pay));
    EXPECT_FALSE(shown(keys::payHint));
    EXPECT_TRUE(find(keys::row(QStringLiteral("bk-4")))->accessibleName().contains(QStringLiteral("Confirmed · deposit 100.00")));
}

// Runs the first read of the day into one outcome per case and checks which state replaces the
// list. A dropped connection, a refusal (403) and a server error (500) share one key and differ in
// their kind; a successful but empty answer has a key of its own.
TEST_F(BookingsScreenTest, EmptyStatesAndTheErrorPanel)
{
    struct Case {
        const char* name;
        std::optional<FakeReply> reply; // none: an empty day
        const char* key;
        // Compared only when the widget found under the key is an error state.
        t1ui::T1ErrorKind kind;
    };
    const Case cases[] = {
        {"empty_day", std::nullopt, "bk-empty", t1ui::T1ErrorKind::generic},
        {"offline", FakeReply::dropped(), "bk-error", t1ui::T1ErrorKind::offline},
        {"app_disabled", FakeReply::error(403, QStringLiteral("apps.not_installed")), "bk-error", t1ui::T1ErrorKind::forbidden},
        {"denied", FakeReply::error(403, QStringLiteral("perm.denied")), "bk-error", t1ui::T1ErrorKind::forbidden},
        {"server", FakeReply::error(500, QStringLiteral("server.error")), "bk-error", t1ui::T1ErrorKind::generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replies scripted for an earlier case must not answer the read of this one.
        office.clearScripts();
        // The dropped reply of the offline case can leave the controller offline; a tick brings it
        // back, so that the next case really asks the office.
        if (!controller->online()) {
            await(controller->tick());
        }
        if (c.reply)
            office.script(QStringLiteral("/v1/pos/bookings/today"), *c.reply);
        else
            office.script(QStringLiteral("/v1/pos/bookings/today"), FakeReply::json(Json::array()));
        open();
        EXPECT_TRUE(shown(QString::fromLatin1(c.key)));
        if (auto* state = find<t1ui::T1ErrorState>(QString::fromLatin1(c.key))) {
            EXPECT_EQ(state->args().kind, c.kind);
        }
    }
}

// Midnight in Riyadh is 21:00 UTC. The screen opens at 20:59 UTC, which is 23:59 local time on the
// 18th, and one minute later it must show the 19th, without being opened again.
TEST_F(BookingsScreenTest, TheDayChangesWithTheScreenOpen)
{
    clock.setWallMs(kDayStart + 20 * 3600'000LL + 59 * 60'000LL);
    open();
    // A sold mark belongs to its day. It is set here so that the end of the test can see it go
    // with the change of day.
    bookingsScreen->bookings().markSold(QStringLiteral("bk-3"), QStringLiteral("T01-000001"));
    emit controller->changed();
    settle();
    EXPECT_TRUE(shown(keys::row(QStringLiteral("bk-3"))));

    // The old day's bookings are removed first, so the office holds only those of the 19th.
    office.state().bookings.bookings = {};
    office.state().bookings.seedDemo(QStringLiteral("2026-12-19"));
    // Removes by position, so it depends on the order in which the demo data is seeded.
    office.state().bookings.bookings.removeAt(0); // the new day has no bk-3
    clock.setWallMs(kDayStart + 21 * 3600'000LL);
    // Moving the fake clock notifies nobody; this signal makes the screen look at the date again.
    emit controller->changed();
    settle();
    EXPECT_FALSE(find(keys::row(QStringLiteral("bk-3"))));
    EXPECT_TRUE(shown(keys::row(QStringLiteral("bk-1"))));
    EXPECT_TRUE(bookingsScreen->bookings().soldHere().isEmpty());
}

// A refresh makes again only what changed: the row of a changed booking, and
// the panel when its own booking changed; the rest stay as they are.
TEST_F(BookingsScreenTest, ARefreshRemakesOnlyWhatChanged)
{
    open();
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-3"))));
    const auto refresh = [&] {
        // The refresh is started without waiting for it; settle() then waits until loading has
        // ended and the replaced controls are deleted.
        spawn(bookingsScreen->bookings().refresh(), QStringLiteral("test refresh"));
        settle();
    };
    settle();
    // A QPointer becomes null when its widget is destroyed, so these three tell a remade widget
    // from one that stayed, even where both would look the same.
    QPointer<QWidget> other = find(keys::row(QStringLiteral("bk-1")));
    QPointer<QWidget> picked = find(keys::row(QStringLiteral("bk-3")));
    QPointer<QWidget> panel = find(keys::panel(QStringLiteral("bk-3")));
    ASSERT_TRUE(other && picked && panel);

    (*office.state().bookings.booking(QStringLiteral("bk-1")))["status"] = "checked_in";
    refresh();
    EXPECT_FALSE(other) << "the changed booking's row shows its new status";
    EXPECT_TRUE(shown(keys::row(QStringLiteral("bk-1"))));
    EXPECT_TRUE(picked) << "an unchanged row stays";
    EXPECT_TRUE(panel) << "the panel of an unchanged booking stays";
    EXPECT_EQ(text(keys::due), "90.00");

    (*office.state().bookings.booking(QStringLiteral("bk-3")))["price"] = "95.00";
    refresh();
    EXPECT_FALSE(panel) << "the panel follows its booking";
    EXPECT_EQ(text(keys::due), "95.00");

    // Going offline changes what the panel offers, not the booking.
    panel = find(keys::panel(QStringLiteral("bk-3")));
    // The booking is the same as before, but assigning needs the connection, so the panel has to
    // be made again with that button off.
    offline();
    controller->networkDown();
    settle();
    EXPECT_FALSE(panel);
    EXPECT_FALSE(on(keys::assign));
}

// Takes pictures in both languages, at the default width with bk-1 picked and at 820 pixels, where
// the panel is under the list, with bk-4 picked.
TEST_F(BookingsScreenTest, Pictures)
{
    for (const char* language : {"en", "ar"}) {
        setLanguage(QString::fromLatin1(language));
        open();
        ASSERT_TRUE(press(keys::row(QStringLiteral("bk-1"))));
        settle();
        picture(QStringLiteral("bookings-%1").arg(QString::fromLatin1(language)));
        open(820);
        ASSERT_TRUE(press(keys::row(QStringLiteral("bk-4"))));
        settle();
        picture(QStringLiteral("bookings-narrow-%1").arg(QString::fromLatin1(language)));
        // Arabic text is a sign of a missing translation only on the English screen, so the Arabic
        // pass skips this check.
        if (QString::fromLatin1(language) == u"en") {
            EXPECT_EQ(arabicTexts(root.get(), {QStringLiteral("cashier-"), QStringLiteral("bk-bk-"), QStringLiteral("bk-pkg-"), QStringLiteral("bk-customer")}).join(u'|').toStdString(), "");
        }
    }
}

// Checks names and leftover Arabic on three surfaces in turn: the screen with a booking picked,
// the package question and the staff sheet.
TEST_F(BookingsScreenTest, EveryControlAndFigureIsNamedForScreenReaders)
{
    // Names that come from the shop's data. They stay Arabic on an English screen and don't count
    // as untranslated.
    const QStringList shopData{QStringLiteral("هند الشهري"), QStringLiteral("مها الدوسري"), QStringLiteral("لمى الحربي"),
                               QStringLiteral("عبير القرني"), QStringLiteral("ريم العتيبي"), QStringLiteral("نورة السبيعي"),
                               QStringLiteral("باقة ٣ جلسات بشرة"), QStringLiteral("أخصائية بشرة"),
                               QStringLiteral("أحمد الزهراني"), QStringLiteral("أحمد")};
    open();
    ASSERT_TRUE(press(keys::row(QStringLiteral("bk-1"))));
    settle();
    // The panel's figures are read with what they are, also after the theme
    // changed (the figure renames itself then).
    t1ui::T1Theme::of(root.get())->setMode(t1ui::T1Mode::dark, false);
    settle();
    QStringList figures;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        // Collects what a screen reader would say for the amount. Decorative widgets are left out
        // because they aren't read, and a figure named just "250.00" would fail the comparison
        // below.
        if (w->isVisible() && !t1ui::T1A11y::isDecorative(w) && w->accessibleName().contains(QStringLiteral("250.00")))
            figures << w->accessibleName();
    }
    // Sorted, because the order of findChildren() follows the widget tree and not the names.
    figures.sort();
    EXPECT_EQ(figures, (QStringList{"Due 250.00", "Price 250.00"}));
    EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
    EXPECT_EQ(arabicTextsShown(shopData).join(u'\n').toStdString(), "");

    ASSERT_TRUE(press(keys::checkIn(QStringLiteral("bk-1"))));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::packageDialog) != nullptr; }));
    settle();
    pictureOf(dialogNamed(keys::packageDialog), QStringLiteral("bookings-package-en"));
    EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
    EXPECT_EQ(arabicTextsShown(shopData).join(u'\n').toStdString(), "");
    // Closes the question by its back button, so the staff sheet can be opened next from the panel
    // of the same booking.
    ASSERT_TRUE(tap(keys::packageBack));
    settle();

    ASSERT_TRUE(press(keys::assign));
    ASSERT_TRUE(waitFor([&] { return dialogNamed(keys::staffSheet) != nullptr; }));
    settle();
    pictureOf(dialogNamed(keys::staffSheet), QStringLiteral("bookings-staff-en"));
    EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
    EXPECT_EQ(arabicTextsShown(shopData).join(u'\n').toStdString(), "");
}

} // namespace
} // namespace pos::test
