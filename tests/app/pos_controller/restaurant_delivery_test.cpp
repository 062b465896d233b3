/*
 * Checks how the till keeps its list of waiting delivery-app orders and how a cashier accepts or
 * rejects one. A test puts a list into the fake back office, has the till fetch it with
 * refreshPending, then looks at the ids, flash, sounds and error the controller shows. Changing
 * the served list does nothing to the till until a refresh runs, and several tests use that gap to
 * prove that a refresh did or did not happen. Decisions are read from the back office's own log,
 * so a refusal can be shown to have left no trace there.
 */
#include "restaurant_fixture.h"

#include "fake_back_office/fake_live_link.h"
#include "live_wait.h"

namespace pos::test {
namespace {

// Used both to script replies and to count requests. It must stay the path the till really asks,
// or the checks that expect no request would pass without proving anything.
const QString kPending = QStringLiteral("/v1/pos/restaurant/pending");

// The row id and the order id differ on purpose: "p1" carries orderId "o-p1". The tests decide
// orders by the row id, as in the log entry "accept p1 15".
Json waiting(std::initializer_list<const char*> ids)
{
    Json list = Json::array();
    for (const char* id : ids)
        list.push_back(Json{{"id", id}, {"provider", "jahez"}, {"orderId", std::string("o-") + id}, {"total", "42.00"}});
    return list;
}

class RestaurantDeliveryTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        // Granted before pairing and sign-in, so the session starts with these permissions already
        // in the back office.
        grant(QStringLiteral("u-cashier"), {QStringLiteral("orders.view"), QStringLiteral("orders.manage")});
        // May see the orders but not decide them; the permission case of the decision test signs
        // in as this user.
        grant(QStringLiteral("u-cashier-nd"), {QStringLiteral("orders.view")});
        pairDemo();
        signIn();
        store->setKv(QStringLiteral("rest.prefs"), QStringLiteral(R"({"cashierMode":"off"})"));
        await(rest->start());
        // The restaurant screens on after the start: no live link in these tests.
        rest->setCashierMode(QStringLiteral("on"));
        rest->onEvent = [this](const QString& e) { sounds.append(e); };
        // A link that never comes up: its catch-up refresh stays out of the counts.
        office.live().hello = false;
    }
    // Adds to the permissions the user already has. An unknown user id changes nothing and raises
    // no failure, so a mistyped id shows up only later, as a refused action.
    void grant(const QString& userId, const QStringList& permissions)
    {
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == userId)
                s.permissions << permissions;
        }
    }
    void serve(const Json& list) { office.state().restaurant.pending = list; }
    // Keeps the controller's order, so comparing with a list checks the sequence as well as the
    // members.
    QStringList ids() const
    {
        QStringList out;
        for (const PendingOnline& p : rest->pending())
            out.append(p.id);
        return out;
    }
    qsizetype decisions() { return office.state().restaurant.log.size(); }

    QStringList sounds;
};

TEST_F(RestaurantDeliveryTest, OnlyANewOrderFlashesAndSounds)
{
    // One flag stands for both signals: a step that sounds must flash, and a silent one must not.
    struct Step {
        const char* name;
        Json served;
        QStringList ids;
        bool sounds;
    };
    // The steps build on each other: each is judged against the list the one before it left. "p1"
    // sounds in the first step and is old in the second; in the third only "p2" is new.
    const Step steps[] = {
        {"the first refresh with a waiting order", waiting({"p1"}), {"p1"}, true},
        {"the same orders again", waiting({"p1"}), {"p1"}, false},
        {"one new among old ones", waiting({"p1", "p2"}), {"p1", "p2"}, true},
        {"an empty list", Json::array(), {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Ends the flash of the step before. The test clock does not move between steps, so that
        // flash would otherwise still be on in the second step.
        rest->seenPending();
        // The sounds pile up over the whole test, so a step counts only what it added.
        const qsizetype before = sounds.size();
        serve(step.served);
        await(rest->refreshPending(true));
        EXPECT_EQ(ids(), step.ids);
        EXPECT_EQ(rest->pendingFlash(), step.sounds);
        EXPECT_EQ(sounds.size() - before, step.sounds ? 1 : 0);
    }
    EXPECT_EQ(sounds, (QStringList{"online", "online"}));
    EXPECT_EQ(rest->pending().empty(), true);

    // The flash lasts 20 seconds from the refresh that brought the order.
    serve(waiting({"p3"}));
    await(rest->refreshPending(true));
    // At 19999 ms the flash is still on; one more makes 20000 and it is off, so the last moment is
    // not included.
    clock.advance(19999);
    EXPECT_TRUE(rest->pendingFlash());
    clock.advance(1);
    EXPECT_FALSE(rest->pendingFlash());
}

TEST_F(RestaurantDeliveryTest, ARefreshThatMayNotRunLeavesTheListAsItWas)
{
    serve(waiting({"p1"}));
    await(rest->refreshPending());
    // The back office now has nothing waiting, so a refresh that did run would empty the list.
    // "p1" staying is the proof that none did.
    serve(Json::array());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    // Offline comes last because its undo does nothing: the till stays offline from there on.
    const Case cases[] = {
        {"signed out", [&] { controller->lock(); }, [&] { signIn(); }},
        // The supervisor may do everything at the till but see orders.
        {"without orders.view",
         [&] {
             controller->lock();
             await(controller->pinLogin(member(QStringLiteral("u-super")), QStringLiteral("2222")));
         },
         [&] {
             controller->lock();
             signIn();
         }},
        {"restaurant screens off", [&] { rest->setCashierMode(QStringLiteral("off")); },
         [&] { rest->setCashierMode(QStringLiteral("on")); }},
        {"offline", [&] { controller->networkDown(); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Cleared after the arranging, whose lock, sign-in or mode change may cause traffic and
        // notifications of its own.
        office.clearRequests();
        const int before = restNotifications;
        await(rest->refreshPending());
        EXPECT_EQ(ids(), QStringList{"p1"});
        EXPECT_TRUE(office.requestsTo(kPending).isEmpty());
        EXPECT_EQ(restNotifications, before);
        c.undo();
    }
}

TEST_F(RestaurantDeliveryTest, ARefusedRefreshKeepsTheListAndShowsWhy)
{
    serve(waiting({"p1"}));
    await(rest->refreshPending());
    bool loadingSeen = false;
    // Loading is over by the time the awaited refresh returns, so it can only be caught from a
    // change signal during it; the flag stays set once seen.
    QObject::connect(rest.get(), &RestaurantController::changed, [&] { loadingSeen = loadingSeen || rest->pendingLoading(); });

    office.script(kPending, FakeReply::error(500, QStringLiteral("server.error")));
    await(rest->refreshPending());
    EXPECT_TRUE(loadingSeen);
    EXPECT_FALSE(rest->pendingLoading());
    EXPECT_EQ(ids(), QStringList{"p1"});
    ASSERT_TRUE(rest->pendingError());
    EXPECT_EQ(rest->pendingError()->code(), u"server.error");

    // An entry that cannot be read keeps the list too.
    office.clearScripts();
    // The id is readable but "items" is text instead of a list. The answer is not taken in part:
    // "p2" does not appear and "p1" is not dropped.
    serve(Json::array({Json{{"id", "p2"}, {"items", "not a list"}}}));
    await(rest->refreshPending(true));
    EXPECT_EQ(ids(), QStringList{"p1"});
    ASSERT_TRUE(rest->pendingError());

    // Unreachable: the till goes offline, the list stays.
    office.script(kPending, FakeReply::dropped());
    await(rest->refreshPending(true));
    EXPECT_FALSE(controller->online());
    EXPECT_EQ(ids(), QStringList{"p1"});
}

TEST_F(RestaurantDeliveryTest, ARejectionNeedsAReasonOfThreeCharacters)
{
    serve(waiting({"p1"}));
    await(rest->refreshPending());
    // Five characters as typed, but two once the spaces around them are gone, so the length is
    // judged on the trimmed text.
    const PosError e = refusal(rest->rejectPending(QStringLiteral("p1"), QStringLiteral("  ab ")));
    EXPECT_EQ(e.code(), u"order.reason_required");
    EXPECT_EQ(e.messageEn(), u"Type the reason (at least 3 characters).");
    EXPECT_EQ(e.messageAr(), u"اكتب سبب الرفض (3 أحرف على الأقل).");
    EXPECT_EQ(decisions(), 0);

    await(rest->rejectPending(QStringLiteral("p1"), QStringLiteral(" abc ")));
    // " abc " has exactly three characters after trimming, the shortest that passes, and it is the
    // trimmed text that is sent.
    EXPECT_EQ(office.state().restaurant.log, QStringList{"reject p1 abc"});
    EXPECT_TRUE(rest->pending().empty());
}

TEST_F(RestaurantDeliveryTest, ADecisionNeedsASessionThePermissionAndTheServer)
{
    serve(waiting({"p1"}));
    await(rest->refreshPending());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* code;
    };
    // There is no undo here, so the cases lean on their order. The offline case signs the first
    // cashier in again, otherwise the missing permission of the case before could be what refuses
    // it.
    const Case cases[] = {
        {"signed out", [&] { controller->lock(); }, "auth.session_expired"},
        {"without orders.manage",
         [&] {
             controller->lock();
             await(controller->pinLogin(member(QStringLiteral("u-cashier-nd")), QStringLiteral("4444")));
         },
         "perm.denied"},
        {"offline", [&] { controller->lock(); signIn(); controller->networkDown(); }, "pos.online_required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(refusal(rest->acceptPending(QStringLiteral("p1"), 15)).code(), QString::fromLatin1(c.code));
        EXPECT_EQ(decisions(), 0);
        // A refused decision must leave the order listed, so that it can still be decided.
        EXPECT_EQ(ids(), QStringList{"p1"});
    }
}

TEST_F(RestaurantDeliveryTest, AnAcceptedOrderLeavesTheListAtOnce)
{
    serve(waiting({"p1", "p2"}));
    await(rest->refreshPending());
    // The open orders the acceptance asks for come back later.
    FakeReply later = FakeReply::json(Json::array());
    // Holds back the open orders while the checks below run, so "p1" leaving the list cannot be
    // the work of that reply.
    later.delayMs = 2000;
    office.script(QStringLiteral("/v1/orders"), later);
    const int before = restNotifications;
    await(rest->acceptPending(QStringLiteral("p1"), 15));
    EXPECT_EQ(office.state().restaurant.log, QStringList{"accept p1 15"});
    EXPECT_EQ(ids(), QStringList{"p2"});
    EXPECT_GT(restNotifications, before);
    // The acceptance does not wait for the open orders, so their request may go out only after it
    // has returned.
    ASSERT_TRUE(waitUntil([&] { return !office.requestsTo(QStringLiteral("/v1/orders")).isEmpty(); }));
    EXPECT_TRUE(rest->ordersLoading());
    EXPECT_EQ(ids(), QStringList{"p2"});
}

TEST_F(RestaurantDeliveryTest, AnOrderDecidedElsewhereIsRefusedAndLeavesTheList)
{
    serve(waiting({"p1"}));
    await(rest->refreshPending());
    // Ends the flash from the order's arrival, so the last check is about what follows the
    // refusal.
    rest->seenPending();
    // Another device took it meanwhile.
    serve(Json::array());
    EXPECT_EQ(refusal(rest->acceptPending(QStringLiteral("p1"), 10)).code(), u"aggregator.not_pending");
    // Waited for, as the list may be brought up to date only after the refusal has come back.
    ASSERT_TRUE(waitUntil([&] { return rest->pending().empty(); }));
    EXPECT_FALSE(rest->pendingFlash());
}

TEST_F(RestaurantDeliveryTest, TheTillRefreshesSilentlyOnlineAndOnFullTicks)
{
    serve(waiting({"p1"}));
    struct Step {
        const char* name;
        // Holds a function rather than a started task, so the request falls after the clearing in
        // its own step.
        std::function<QCoro::Task<void>()> run;
        qsizetype requests;
    };
    const Step steps[] = {
        {"online", [&] { return rest->onOnline(); }, 1},
        {"a tick", [&] { return rest->tick(false); }, 0},
        {"a full tick", [&] { return rest->tick(true); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        office.clearRequests();
        await(step.run());
        // The exact count also catches a step that would ask twice.
        EXPECT_EQ(office.requestsTo(kPending).size(), step.requests);
    }
    EXPECT_EQ(ids(), QStringList{"p1"});
    EXPECT_FALSE(rest->pendingLoading());
}

} // namespace
} // namespace pos::test
