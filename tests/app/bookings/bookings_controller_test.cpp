/*
 * Drives a BookingsController against a fake back office and a fake clock. A refresh fetches the
 * day's bookings and performers and stores a copy under kStoreKey; check-in, assign and complete
 * go to the back office and change the held list; saleBlocked() decides whether loadIntoCart() may
 * put a booking in the cart. The fixture's booking() looks in the held list, so that list has to
 * come from a refresh or a stored copy first. Calling makeBookings() replaces the controller,
 * which shows what survives in the store, while the till, its documents and the back office carry
 * on.
 */
#include "bookings_fixture.h"

#include "core/riyadh_time.h"
#include "sell/cart.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

class BookingsControllerTest : public BookingsFixture {};

TEST_F(BookingsControllerTest, RefreshListsTheDayByStartAndKeepsAStoredCopy)
{
    refresh();
    EXPECT_EQ(ids(), (QStringList{"bk-1", "bk-2", "bk-3", "bk-4"}));
    EXPECT_EQ(bk->staff().size(), 2);
    EXPECT_FALSE(bk->error());
    EXPECT_FALSE(bk->loading());
    EXPECT_EQ(bk->fetchedAt(), controller->now());

    const Json copy = storedCopy();
    EXPECT_EQ(copy["date"], "2026-12-18");
    // The fixture sets the clock to 17 hours after midnight UTC, and nothing has moved it since.
    EXPECT_EQ(copy["at"], "2026-12-18T17:00:00.000Z");
    EXPECT_EQ(copy["items"].size(), 4u);
    // The stored item equals the back office's own object, so keys that PosBooking has no field
    // for survive a restart too.
    EXPECT_EQ(copy["items"][0], office.state().bookings.booking("bk-1")->get<Json>());
    EXPECT_EQ(copy["staff"][1], (Json{{"id", "perf-2"}, {"nameAr", "ريم العتيبي"}, {"nameEn", nullptr}, {"titleAr", nullptr}}));

    // A restart shows the day at once, before any refresh.
    makeBookings();
    EXPECT_EQ(ids(), (QStringList{"bk-1", "bk-2", "bk-3", "bk-4"}));
    EXPECT_EQ(bk->staff().size(), 2);
    // The time comes from the stored copy. It still equals now because the fake clock stood still
    // between the refresh and the restart.
    EXPECT_EQ(bk->fetchedAt(), controller->now());
}

TEST_F(BookingsControllerTest, RequestsCarryTheDeviceAndCashierTokens)
{
    refresh();
    const FakeRequest request = office.requestsTo(QStringLiteral("/v1/pos/bookings/today")).value(0);
    EXPECT_TRUE(request.header("x-t1-device").has_value());
    // The device header is checked for presence, the cashier's for its exact value, which has to
    // be the token of the session now signed in.
    EXPECT_EQ(request.header("authorization").value_or(QByteArray()),
              QByteArray("Bearer ") + controller->session()->token.toUtf8());
}

TEST_F(BookingsControllerTest, ActionsSendTheirBodiesAndTheIdAsOnePathSegment)
{
    refresh();
    await(bk->checkIn(QStringLiteral("bk-2")));
    await(bk->assign(QStringLiteral("bk-2"), QStringLiteral("perf-2")));
    await(bk->complete(QStringLiteral("bk-2")));
    const QList<Json>& actions = office.state().bookings.actions;
    ASSERT_EQ(actions.size(), 3);
    // Without a package the check-in body is an empty object, not one that holds a null
    // subscription.
    EXPECT_EQ(actions[0]["body"], Json::object());
    EXPECT_EQ(actions[1]["body"], (Json{{"staffId", "perf-2"}}));
    EXPECT_EQ(actions[2]["body"], Json::object());
    // The held list shows the outcome of the three actions without a refresh by the test.
    EXPECT_EQ(booking("bk-2").status, "completed");
    EXPECT_EQ(booking("bk-2").staffAr, QStringLiteral("ريم العتيبي"));

    // An id that holds path characters stays inside its own segment.
    const PosError refused = refusal(bk->complete(QStringLiteral("a/../b?x=1#y")));
    // The whole id reached the bookings route as one id, which names no booking.
    EXPECT_EQ(refused.code(), "booking.not_found");
    // The raw path is compared because decoding would hide the difference. Left unescaped, the
    // slashes would split the id into several segments, the question mark would start a query and
    // the hash sign a fragment.
    EXPECT_EQ(office.lastRequest().rawPath, QByteArray("/v1/pos/bookings/a%2F..%2Fb%3Fx%3D1%23y/complete"));
}

TEST_F(BookingsControllerTest, WrongShapedRepliesFailTheRefreshAndKeepTheList)
{
    // Loads four bookings first, so that the failed refreshes below have a list to keep.
    refresh();
    struct Case {
        const char* name;
        Json reply;
    };
    const Case cases[] = {
        {"object_instead_of_list", Json{{"items", Json::array()}}},
        {"price_with_fraction", Json::array({Json{{"id", "x"}, {"price", 12.5}}})},
        {"remaining_not_a_number",
         Json::array({Json{{"id", "x"}, {"packages", Json::array({Json{{"remaining", "3"}}})}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the last two cases a single bad booking, or a single bad package inside one, makes
        // the whole reply unusable; the good part of a list is not taken on its own.
        office.scriptOnce(QStringLiteral("/v1/pos/bookings/today"), FakeReply::json(c.reply));
        refresh();
        // An ASSERT, because the next line reads the error and must not run without one.
        ASSERT_TRUE(bk->error());
        EXPECT_EQ(bk->error()->code(), "response.invalid");
        EXPECT_EQ(bk->bookings().size(), 4);
        EXPECT_FALSE(bk->loading());
    }
}

TEST_F(BookingsControllerTest, AFailingPerformersCallKeepsTheStaffButTakesTheBookings)
{
    refresh();
    // One booking fewer at the back office tells the new list of three from the old one of four.
    office.state().bookings.bookings.removeLast();
    // Moving the clock by a minute makes the check of fetchedAt() below meaningful: the time of
    // the first refresh would no longer equal now.
    clock.advance(60'000);
    office.script(QStringLiteral("/v1/pos/bookings/staff"), FakeReply::error(500, QStringLiteral("server.error")));
    refresh();
    EXPECT_FALSE(bk->error());
    EXPECT_EQ(bk->bookings().size(), 3);
    EXPECT_EQ(bk->staff().size(), 2);
    EXPECT_EQ(bk->fetchedAt(), controller->now());
    EXPECT_EQ(storedCopy()["items"].size(), 3u);
}

TEST_F(BookingsControllerTest, OfflineAndSessionProblemsLandInTheError)
{
    offline();
    office.script(QStringLiteral("/v1/pos/bookings/today"), FakeReply::dropped());
    refresh(); // the drop switches the till offline
    EXPECT_FALSE(controller->online());
    ASSERT_TRUE(bk->error());
    // There is no list yet, so being offline is reported as an error. Further down the same state
    // with a list in hand gives none.
    EXPECT_EQ(bk->error()->code(), "pos.online_required");
    EXPECT_EQ(refusal(bk->checkIn(QStringLiteral("bk-1"))).code(), "pos.online_required");

    online();
    // The test awaits a tick before it expects the controller to be online; the refresh that
    // follows needs that state.
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    refresh();
    EXPECT_EQ(bk->bookings().size(), 4);
    offline();
    // Puts the controller offline directly instead of through a failed call, so the refresh below
    // starts offline and the request count can show that it sends nothing.
    controller->networkDown();
    const int requests = office.requestsTo(QStringLiteral("/v1/pos/bookings/today")).size();
    refresh(); // with a list: no error, the list stays, nothing is sent
    EXPECT_FALSE(bk->error());
    EXPECT_EQ(bk->bookings().size(), 4);
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/bookings/today")).size(), requests);

    controller->lock();
    refresh();
    // Nothing has brought the till online again, so this also shows that a missing session is
    // reported ahead of the missing connection.
    EXPECT_EQ(bk->error()->code(), "auth.session_expired");
    EXPECT_EQ(refusal(bk->assign(QStringLiteral("bk-2"), QStringLiteral("perf-1"))).code(), "auth.session_expired");
}

TEST_F(BookingsControllerTest, CheckInWithAPackageSessionMakesItFreeAtOnce)
{
    refresh();
    office.state().bookings.partialReplies = true; // the reply names no packages
    await(bk->checkIn(QStringLiteral("bk-1"), QStringLiteral("sub-77")));
    // The used session is kept by booking id, apart from the booking itself. It brings the amount
    // due to zero although the booking's price is unchanged.
    EXPECT_EQ(bk->sessionUsed().value(QStringLiteral("bk-1")), "sub-77");
    EXPECT_EQ(bk->due(booking("bk-1")), Dec::zero());
    EXPECT_EQ(booking("bk-1").status, "checked_in");
    // The merge kept the packages the till had; the follow-up refresh then
    // brings the server's count.
    ASSERT_EQ(booking("bk-1").packages.size(), 1);
    // checkIn() returns before its follow-up refresh has ended, so the test has to wait for the
    // count instead of reading it at once.
    ASSERT_TRUE(spinUntil([&] { return !bk->loading() && booking("bk-1").packages[0].remaining == 2; }));
    EXPECT_EQ(storedCopy()["sessionUsed"], (Json{{"bk-1", "sub-77"}}));

    await(bk->complete(QStringLiteral("bk-1")));
    EXPECT_EQ(office.state().bookings.booking("bk-1")->value("status", Json()), "completed");
    // Still 2 after completing: the session was taken at check-in, and completing does not take a
    // second one.
    EXPECT_EQ((*office.state().bookings.booking("bk-1"))["packages"][0]["remaining"], 2);
}

// A check-in on a package whose answer does not come: the back office may
// have taken the session. While it runs, after it was lost and across a
// restart of the screen the booking is not sold; the next refresh says
// whether the session went, and the booking is sold by that.
TEST_F(BookingsControllerTest, ACheckInWithoutItsAnswerIsNotSoldUntilTheBackOfficeSays)
{
    struct Case {
        const char* what;
        bool taken;
    };
    for (const Case& c : {Case{"applied, the answer lost", true}, Case{"never arrived", false}}) {
        SCOPED_TRACE(c.what);
        // Each round starts clean. The stored copy has to go before makeBookings(), because a new
        // controller reads it and would bring back the marks of the round before.
        office.state().bookings.seedDemo(QStringLiteral("2026-12-18"));
        store->setKv(QString::fromLatin1(BookingsController::kStoreKey), std::nullopt);
        makeBookings();
        refresh();
        const QString path = QStringLiteral("/v1/pos/bookings/bk-1/check-in");
        // Both ways leave the till without an answer, but the first has changed the booking at the
        // back office and the second has not. The status check after the drop confirms which one
        // happened.
        if (c.taken)
            office.state().bookings.loseCheckInAnswers = true;
        else
            office.script(path, FakeReply::hanging());
        // The back office counts requests across both rounds, so the wait below looks for one more
        // than before, not for a first one.
        const int asked = office.requestsTo(path).size();
        // The task is held without being awaited. A QCoro task starts running when it is called,
        // so the request goes out while the test is free to look at the booking in between.
        QCoro::Task<void> checking = bk->checkIn(QStringLiteral("bk-1"), QStringLiteral("sub-77"));
        ASSERT_TRUE(spinUntil([&] { return office.requestsTo(path).size() > asked; }));
        std::optional<PosError> blocked = bk->saleBlocked(booking("bk-1"));
        ASSERT_TRUE(blocked) << "in flight";
        EXPECT_EQ(blocked->code(), "booking.check_in_unknown");
        office.dropHanging();
        // Awaiting the held task now brings out its failure; the lost connection also switches the
        // till offline.
        EXPECT_EQ(refusal(std::move(checking)).code(), "pos.online_required");
        EXPECT_FALSE(controller->online());
        // Both faults are taken away before the till goes online, so that the later refresh gets
        // an ordinary answer.
        office.state().bookings.loseCheckInAnswers = false;
        office.clearScripts();
        EXPECT_EQ(office.state().bookings.booking("bk-1")->value("status", Json()), c.taken ? "checked_in" : "confirmed");

        // Lost, and kept so across a restart of the screen.
        makeBookings();
        blocked = bk->saleBlocked(booking("bk-1"));
        ASSERT_TRUE(blocked);
        EXPECT_EQ(blocked->code(), "booking.check_in_unknown");
        // loadIntoCart() is a plain call that throws. If it returned, the line after it would
        // record the failure, since the catch block would not run.
        try {
            bk->loadIntoCart(booking("bk-1"));
            ADD_FAILURE() << "sold";
        } catch (const PosError& e) {
            EXPECT_EQ(e.code(), "booking.check_in_unknown");
        }
        EXPECT_TRUE(controller->cart().isEmpty());

        // Online again, the back office's list tells.
        online();
        await(controller->tick());
        refresh();
        EXPECT_FALSE(bk->saleBlocked(booking("bk-1")));
        EXPECT_TRUE(bk->checkInUnknown().isEmpty());
        // If the session went, nothing is due. If the check-in never arrived, the full 250.00 is
        // due and the package is not marked as used.
        EXPECT_EQ(bk->due(booking("bk-1")), c.taken ? Dec::zero() : Dec::parse("250.00"));
        EXPECT_EQ(bk->sessionUsed().contains(QStringLiteral("bk-1")), c.taken);
        EXPECT_FALSE(storedCopy()["checkInUnknown"].contains("bk-1"));
        bk->loadIntoCart(booking("bk-1"));
        EXPECT_EQ(controller->cart().lines().size(), 1);
        // The next round needs an empty cart, because loading a booking next to existing lines is
        // refused.
        bk->clearCart();
    }
}

// An answer that says no clears the unknown check-in; a time-out or a busy
// server says nothing of whether the session was taken.
TEST_F(BookingsControllerTest, OnlyARefusalOfACheckInSaysTheSessionWasNotTaken)
{
    struct Case {
        int status;
        bool stillUnknown;
    };
    // A 409 settles the question, so the mark goes. After 408, 429 or 503 the session may or may
    // not have been taken, so the mark has to stay until a refresh tells.
    for (const Case& c : {Case{409, false}, Case{408, true}, Case{429, true}, Case{503, true}}) {
        SCOPED_TRACE(c.status);
        office.state().bookings.seedDemo(QStringLiteral("2026-12-18"));
        store->setKv(QString::fromLatin1(BookingsController::kStoreKey), std::nullopt);
        makeBookings();
        refresh();
        office.script(QStringLiteral("/v1/pos/bookings/bk-1/check-in"),
                      FakeReply::error(c.status, QStringLiteral("booking.check_in"), QStringLiteral("لا"), QStringLiteral("No")));
        refusal(bk->checkIn(QStringLiteral("bk-1"), QStringLiteral("sub-77")));
        office.clearScripts();
        EXPECT_EQ(bk->checkInUnknown().contains(QStringLiteral("bk-1")), c.stillUnknown);
        const std::optional<PosError> blocked = bk->saleBlocked(booking("bk-1"));
        // Compares the code and not just whether the sale is blocked, so that a block for some
        // other reason would not pass for an unknown check-in.
        EXPECT_EQ(blocked && blocked->code() == u"booking.check_in_unknown", c.stillUnknown);
    }
}

TEST_F(BookingsControllerTest, ANetworkFailureDuringAnActionTakesTheTillOffline)
{
    refresh();
    office.script(QStringLiteral("/v1/pos/bookings/bk-2/assign"), FakeReply::dropped());
    // The caller gets the same code as for an action tried while offline, whatever the network
    // failure was.
    EXPECT_EQ(refusal(bk->assign(QStringLiteral("bk-2"), QStringLiteral("perf-1"))).code(), "pos.online_required");
    EXPECT_FALSE(controller->online());
    office.clearScripts();
    office.script(QStringLiteral("/v1/pos/bookings/bk-2/complete"), FakeReply::error(409, QStringLiteral("booking.locked"),
                                                                                     QStringLiteral("مقفل"), QStringLiteral("Locked")));
    online();
    await(controller->tick());
    office.script(QStringLiteral("/v1/pos/bookings/bk-2/complete"), FakeReply::error(409, QStringLiteral("booking.locked"),
                                                                                     QStringLiteral("مقفل"), QStringLiteral("Locked")));
    const PosError e = refusal(bk->complete(QStringLiteral("bk-2")));
    // A refusal by the back office comes through with its own code and text, unlike the dropped
    // connection above, which is turned into the till's offline error.
    EXPECT_EQ(e.code(), "booking.locked");
    EXPECT_EQ(e.messageEn(), "Locked");
}

TEST_F(BookingsControllerTest, WhyABookingCannotBeSold)
{
    refresh();
    // A copy taken before the sale is marked. The mark is looked up by booking id, so the older
    // copy is blocked by it as well.
    PosBooking b = booking("bk-3");
    EXPECT_FALSE(bk->saleBlocked(b));
    bk->markSold(b.id, QStringLiteral("T01-000009"));

    struct Case {
        const char* name;
        Json changes;
        const char* code;
    };
    // Several reasons hold at once in these cases, which fixes their order: status first, then the
    // invoice, then the sale on this device, then the paid deposit. The last case is completed,
    // invoiced and sold here, and reports the status.
    const Case cases[] = {
        {"sold_here", Json::object(), "booking.sold_here"},
        {"sold_here_wins_over_deposit", Json{{"depositAmount", "50"}, {"depositStatus", "paid"}}, "booking.sold_here"},
        {"invoice_wins_over_sold_here", Json{{"documentId", "doc-9"}}, "booking.invoiced"},
        {"completed_first", Json{{"documentId", "doc-9"}, {"status", "completed"}}, "booking.bad_status"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the object the booking was read from, so its id stays bk-3 and the sale
        // marked above applies to the changed booking too.
        Json j = b.json;
        j.update(c.changes);
        const std::optional<PosError> blocked = bk->saleBlocked(PosBooking::fromJson(j));
        ASSERT_TRUE(blocked);
        EXPECT_EQ(blocked->code(), c.code);
    }
    EXPECT_EQ(bk->saleBlocked(b)->messageEn(),
              "The appointment was sold on this device (invoice T01-000009) — it completes with that invoice when the "
              "sale syncs.");
    // bk-4 was not marked as sold, so the check gets as far as its paid deposit.
    EXPECT_EQ(bk->saleBlocked(booking("bk-4"))->code(), "booking.deposit_paid");
}

// Bookings the back office sends that the till cannot sell as they stand:
// each is refused with its own message, nothing reaches the cart, and the
// rest of the day is sold as usual.
TEST_F(BookingsControllerTest, AnUnsellableBookingIsRefusedAndNothingIsSold)
{
    struct Case {
        const char* name;
        Json changes;
        const char* code;
    };
    const Case cases[] = {
        {"price_below_zero", Json{{"id", "bk-neg"}, {"price", "-50.00"}}, "booking.bad_price"},
        {"price_past_any_till", Json{{"id", "bk-big"}, {"price", "100000000000000000000"}}, "booking.bad_price"},
        {"dot", Json{{"id", "."}}, "booking.bad_id"},
        {"dot_dot", Json{{"id", ".."}}, "booking.bad_id"},
        {"empty_id", Json{{"id", ""}}, "booking.bad_id"},
        {"same_id_as_another", Json{{"id", "bk-2"}, {"serviceAr", "حجز آخر"}, {"price", "1.00"}}, "booking.duplicate_id"},
    };
    // Taken as a separate object before the loop below appends to the list it comes from.
    const Json base = *office.state().bookings.booking(QStringLiteral("bk-3"));
    for (const Case& c : cases) {
        Json added = base;
        added.update(c.changes);
        office.state().bookings.bookings.append(added);
    }
    refresh();
    // The refresh has to succeed: a negative or huge price is still a readable decimal, and odd
    // ids are still text. Such bookings are held in the list and refused at the sale, so they
    // cannot hide the rest of the day. The message after the macro is evaluated on failure, when
    // there is an error to read.
    ASSERT_FALSE(bk->error()) << bk->error()->messageEn().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = qstr(c.changes["id"].get<std::string>());
        // Searches the list directly because bk-2 is there twice and an id alone cannot tell the
        // two apart. For that id the Arabic service name picks out the added booking.
        const auto held = std::find_if(bk->bookings().cbegin(), bk->bookings().cend(), [&](const PosBooking& b) {
            return b.id == id && (id != u"bk-2" || b.serviceAr == u"حجز آخر");
        });
        ASSERT_NE(held, bk->bookings().cend());
        const std::optional<PosError> blocked = bk->saleBlocked(*held);
        ASSERT_TRUE(blocked);
        EXPECT_EQ(blocked->code(), c.code);
        EXPECT_FALSE(blocked->messageEn().isEmpty());
        EXPECT_FALSE(blocked->messageAr().isEmpty());
        // refusal() takes a task, while loadIntoCart() throws directly, so the call is wrapped in
        // a small coroutine. The lambda lives to the end of the full expression, which keeps its
        // captured references valid while refusal() runs.
        EXPECT_EQ(refusal([&]() -> QCoro::Task<void> {
                      bk->loadIntoCart(*held);
                      co_return;
                  }()).code(),
                  c.code);
        EXPECT_TRUE(controller->cart().isEmpty());
    }
    // Both bookings of the shared id are refused; the others still sell.
    EXPECT_EQ(bk->saleBlocked(booking("bk-2"))->code(), "booking.duplicate_id");
    EXPECT_FALSE(bk->saleBlocked(booking("bk-3")));

    // The actions refuse an id the back office's paths cannot carry, with a
    // message the screen shows, and send nothing.
    const qsizetype sent = office.state().bookings.actions.size();
    for (const char* id : {".", "..", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(refusal(bk->checkIn(QString::fromLatin1(id), std::nullopt)).code(), "booking.bad_id");
        EXPECT_EQ(refusal(bk->assign(QString::fromLatin1(id), QStringLiteral("st-1"))).code(), "booking.bad_id");
        EXPECT_EQ(refusal(bk->complete(QString::fromLatin1(id))).code(), "booking.bad_id");
    }
    EXPECT_EQ(office.state().bookings.actions.size(), sent);
}

TEST_F(BookingsControllerTest, LoadIntoCartBuildsTheBookingLine)
{
    refresh();
    // bk-2: a catalog service, no performer, no registered customer.
    bk->loadIntoCart(booking("bk-2"));
    QList<CartLine> lines = controller->cart().lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].bookingId, QStringLiteral("bk-2"));
    EXPECT_EQ(lines[0].productId, QStringLiteral("svc-hair"));
    EXPECT_EQ(lines[0].nameAr, "قص شعر");
    // The service name and the booking number, joined by a middle dot.
    EXPECT_EQ(lines[0].description, QStringLiteral("قص شعر · BK-1002"));
    // Exempt, as in the svc-hair row that the fixture puts in the catalog, not the standard rate
    // that bk-1 gets below.
    EXPECT_EQ(lines[0].tax.category(), TaxCategory::E);
    EXPECT_FALSE(controller->cart().customer());

    // Another sale's lines are never mixed in.
    EXPECT_EQ(refusal([&]() -> QCoro::Task<void> {
                  bk->loadIntoCart(booking("bk-3"));
                  co_return;
              }()).code(),
              "pos.cart_not_empty");
    // The refused load left the cart as it was, with the line of bk-2 still in it.
    EXPECT_EQ(controller->cart().lines().size(), 1);
    bk->clearCart();
    EXPECT_TRUE(controller->cart().isEmpty());

    // bk-1: not in the catalog, performer assigned, customer not in the
    // catalog; the full price even when a session paid for it.
    await(bk->checkIn(QStringLiteral("bk-1"), QStringLiteral("sub-77")));
    // The check-in starts a refresh of its own; waiting for it to end means that the booking
    // loaded next is the settled one.
    ASSERT_TRUE(spinUntil([&] { return !bk->loading(); }));
    bk->loadIntoCart(booking("bk-1"));
    lines = controller->cart().lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].nameAr, "جلسة تنظيف بشرة — نورة السبيعي");
    EXPECT_EQ(lines[0].nameEn, QStringLiteral("Facial session"));
    // The line carries the full price although the amount due for this booking is zero after the
    // session was used.
    EXPECT_EQ(lines[0].unitPrice, Dec::parse("250.00"));
    // With no catalog row to take the tax from, the line gets the standard category at 15 percent.
    EXPECT_EQ(lines[0].tax.category(), TaxCategory::S);
    EXPECT_EQ(lines[0].tax.percent(), "15");
    // The customer is built from the booking's own id, name and phone, since the catalog has no
    // such customer, and is given the kind "individual".
    const std::optional<Customer>& customer = controller->cart().customer();
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->id, "cust-501");
    EXPECT_EQ(customer->kind, "individual");
    EXPECT_EQ(customer->nameAr, "هند الشهري");
    EXPECT_EQ(customer->phone, QStringLiteral("0551234567"));
}

TEST_F(BookingsControllerTest, ASaleTiesTheBookingAndIsNeverRepeatedOnTheDevice)
{
    refresh();
    // Loads the booking, pays with a 500 cash tender and marks it as sold under the local invoice
    // number.
    const IssuedDoc issued = sellBooking("bk-3");
    EXPECT_EQ(bk->soldHere().value(QStringLiteral("bk-3")), issued.doc.localNumber);
    EXPECT_EQ(bk->saleBlocked(booking("bk-3"))->code(), "booking.sold_here");

    // Forgetting the stored copy does not forget the sale: the day's stored
    // documents carry the booking id on their lines.
    store->setKv(QString::fromLatin1(BookingsController::kStoreKey), std::nullopt);
    makeBookings();
    EXPECT_EQ(bk->soldHere().value(QStringLiteral("bk-3")), issued.doc.localNumber);
    refresh();
    EXPECT_TRUE(bk->saleBlocked(booking("bk-3")));

    // Once the sale reached the back office, the booking comes back completed.
    await(controller->syncNow());
    refresh();
    EXPECT_EQ(booking("bk-3").status, "completed");
    // The status now decides, ahead of the local sale that is still known for this booking.
    EXPECT_EQ(bk->saleBlocked(booking("bk-3"))->code(), "booking.bad_status");
    EXPECT_TRUE(booking("bk-3").documentId.has_value());
}

// A sale of a booking refused at the back office is reported as refused,
// with what to do, never as completing; sent again and taken, it is not.
TEST_F(BookingsControllerTest, ARefusedSaleIsReportedAsRefusedNeverAsCompleting)
{
    refresh();
    // Refuses sales alone; for other kinds of item the hook returns no decision.
    office.state().sync.decide = [](const Json& item) -> std::optional<Json> {
        if (item.value("kind", Json()) != Json("sale"))
            return std::nullopt;
        return Json{{"status", "rejected"},
                    {"error", {{"code", "sync.total_mismatch"}, {"messageAr", "الإجمالي مختلف"}, {"messageEn", "Total differs"}}}};
    };
    const IssuedDoc issued = sellBooking("bk-3");
    await(controller->syncNow());
    ASSERT_EQ(controller->rejected().size(), 1u);
    const std::optional<PosError> blocked = bk->saleBlocked(booking("bk-3"));
    ASSERT_TRUE(blocked);
    // The refusal takes the place of the "sold here" reason. That message promises completion when
    // the sale syncs, which would be wrong for a sale that was refused.
    EXPECT_EQ(blocked->code(), "booking.sale_refused");
    EXPECT_TRUE(blocked->messageEn().contains(issued.doc.localNumber));
    EXPECT_TRUE(blocked->messageEn().contains(QStringLiteral("Total differs")));
    EXPECT_TRUE(blocked->messageEn().contains(QStringLiteral("refund the invoice")));
    EXPECT_FALSE(blocked->messageEn().contains(QStringLiteral("completes")));
    EXPECT_TRUE(blocked->messageAr().contains(QStringLiteral("الإجمالي مختلف")));
    EXPECT_EQ(refusal([&]() -> QCoro::Task<void> {
                  bk->loadIntoCart(booking("bk-3"));
                  co_return;
              }()).code(),
              "booking.sale_refused");

    // Without the hook the same document can be taken when it is sent again.
    office.state().sync.decide = nullptr;
    await(controller->retryRejected(controller->rejected().front()));
    await(controller->settle());
    refresh();
    ASSERT_TRUE(bk->saleBlocked(booking("bk-3")));
    // The booking stays blocked after the retry, since it has been sold; the test leaves open
    // which of the other reasons is given.
    EXPECT_NE(bk->saleBlocked(booking("bk-3"))->code(), "booking.sale_refused");
}

TEST_F(BookingsControllerTest, ASaleIssuedWithoutMarkingIsStillKnown)
{
    refresh();
    bk->loadIntoCart(booking("bk-3"));
    const IssuedDoc issued = sell({tender("cash", "500")}); // the screen went away: no markSold
    makeBookings();
    // The stored copy holds no mark for this sale, so the number has to come from the day's
    // documents, whose lines carry the booking id.
    EXPECT_EQ(bk->soldHere().value(QStringLiteral("bk-3")), issued.doc.localNumber);
    EXPECT_EQ(refusal([&]() -> QCoro::Task<void> {
                  bk->loadIntoCart(booking("bk-3"));
                  co_return;
              }()).code(),
              "booking.sold_here");
}

TEST_F(BookingsControllerTest, AStoredCopyOfAnEarlierDayIsIgnored)
{
    refresh();
    sellBooking("bk-3");
    Json copy = storedCopy();
    // Nothing but the date is changed, so the empty list, staff and session marks below can come
    // from the date check alone.
    copy["date"] = "2026-12-17";
    store->setKv(QString::fromLatin1(BookingsController::kStoreKey), QString::fromStdString(copy.dump()));
    makeBookings();
    EXPECT_TRUE(bk->bookings().isEmpty());
    EXPECT_TRUE(bk->staff().isEmpty());
    EXPECT_FALSE(bk->fetchedAt());
    EXPECT_TRUE(bk->sessionUsed().isEmpty());
}

// The Riyadh day ends at 21:00 UTC: at 20:59 the list stands, at 21:00 the
// list, its marks and its local sales are dropped and the new day is read.
TEST_F(BookingsControllerTest, TheListIsDroppedWhenTheRiyadhDayChanges)
{
    refresh();
    bk->markSold(QStringLiteral("bk-3"), QStringLiteral("T01-000001"));
    // 20:59 UTC is 23:59 in Riyadh, still the same day.
    clock.setWallMs(kDayStart + 20 * 3600'000LL + 59 * 60'000LL);
    // Setting the fake clock tells nobody. The bookings controller looks at the day when the
    // till's controller reports a change, so the signal is sent by hand.
    emit controller->changed();
    EXPECT_EQ(bk->day(), "2026-12-18");
    EXPECT_EQ(bk->bookings().size(), 4);

    office.state().bookings.seedDemo(QStringLiteral("2026-12-19"));
    // Three bookings for the new day tell its list from the four of the old one.
    office.state().bookings.bookings.removeFirst();
    clock.setWallMs(kDayStart + 21 * 3600'000LL);
    emit controller->changed();
    EXPECT_EQ(bk->day(), "2026-12-19");
    EXPECT_TRUE(bk->soldHere().isEmpty());
    // The refresh for the new day may or may not have finished by now, so either no time or a time
    // of the new day is accepted.
    EXPECT_FALSE(bk->fetchedAt() && riyadhDate(*bk->fetchedAt()) == QStringLiteral("2026-12-18"));
    // The test asks for no refresh here: the change of day starts one, and this waits for its
    // list.
    ASSERT_TRUE(spinUntil([&] { return !bk->loading() && bk->bookings().size() == 3; }));
    EXPECT_EQ(storedCopy()["date"], "2026-12-19");
    EXPECT_EQ(storedCopy()["soldHere"], Json::object());
}

TEST_F(BookingsControllerTest, AListAskedForBeforeMidnightIsNotKeptAfterIt)
{
    clock.setWallMs(kDayStart + 20 * 3600'000LL + 59 * 60'000LL);
    office.state().bookings.seedDemo(QStringLiteral("2026-12-18"));
    // The back office answers after the day changed.
    QObject context;
    bool moved = false;
    // Moves the clock to midnight in Riyadh while the list request is under way. The flag limits
    // this to the first request, and the context object ends the connection with the test, since
    // the lambda refers to local variables.
    QObject::connect(&office, &FakeBackOffice::requestReceived, &context, [&](const QString& path) {
        if (path == QLatin1String("/v1/pos/bookings/today") && !moved) {
            moved = true;
            clock.setWallMs(kDayStart + 21 * 3600'000LL);
        }
    });
    refresh();
    EXPECT_EQ(bk->day(), "2026-12-19");
    // Asked again for the new day, and stored under it.
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/bookings/today")).size(), 2);
    EXPECT_EQ(storedCopy()["date"], "2026-12-19");
}

TEST_F(BookingsControllerTest, NoNoticeAfterDispose)
{
    // Disposing silences the changed signal that bkNotices counts, but a refresh still fills the
    // list, as the last check shows.
    bk->dispose();
    const int before = bkNotices;
    refresh();
    EXPECT_EQ(bkNotices, before);
    EXPECT_EQ(bk->bookings().size(), 4);
}

} // namespace
} // namespace pos::test
