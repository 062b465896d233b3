/*
 * Exercises the kitchen display and the ready board through `rest`, against a fake back office. A
 * test first fills the office's state (station feeds, board entries, scripted replies), then calls
 * startAs, which pairs the till in one mode and starts it. It then drives refreshes, cook actions
 * or pushed live events, and compares the resulting lists, stored keys, alerts and the office's
 * log of actions. What the office serves takes effect only at the next load, so a feed must be set
 * before the refresh that should see it. Anything the start itself must find, such as the setup or
 * the live greeting, has to be set before startAs.
 */
#include "restaurant_fixture.h"

#include "fake_back_office/fake_live_link.h"
#include "live_wait.h"

#include <sqlite3.h>

namespace pos::test {
namespace {

// The station ids in these paths are the ones SetUp puts in the restaurant setup. Tests use the
// paths both to script replies and to count requests.
const QString kFeed1 = QStringLiteral("/v1/kds/s-1/feed");
const QString kFeed2 = QStringLiteral("/v1/kds/s-2/feed");
const QString kBoard = QStringLiteral("/v1/pos/restaurant/ready-board");

// A feed ticket of the back office: its id, station, status and items
// ({id, nameAr, qty, status}).
Json feedTicket(const char* id, const char* station, const char* status = "new", Json items = Json::array(),
                const char* readyAt = nullptr)
{
    // The ticket part holds the id, station and status, while the order and items sit beside it,
    // as in the back office's answer. The order id is derived from the ticket id, so "t1" gives
    // "o-t1".
    Json t = {{"id", id}, {"stationId", station}, {"status", status}};
    // Without a time the field is left out altogether rather than sent as null.
    if (readyAt)
        t["readyAt"] = readyAt;
    return Json{{"ticket", t}, {"order", {{"id", std::string("o-") + id}, {"number", "7"}}}, {"items", items}};
}

Json feedItem(const char* id, const char* nameAr, const char* qty, const char* status = "fired")
{
    // The quantity travels as text, so "1.5" reaches the decimal sums without passing through a
    // floating-point number.
    return Json{{"id", id}, {"nameAr", nameAr}, {"qty", qty}, {"status", status}};
}

Json boardEntry(const char* id, const char* status, const char* readyAt = nullptr)
{
    // The id doubles as the displayed number, so the keys the tests compare are simply these ids.
    Json e = {{"id", id}, {"number", id}, {"status", status}};
    if (readyAt)
        e["readyAt"] = readyAt;
    return e;
}

class RestaurantKdsTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        // Station s-2 has no targetMinutes on purpose: the target test expects 12 minutes for it,
        // against the 8 that s-1 sets itself.
        office.state().restaurant.setup = Json::parse(
            R"({"stations":[{"id":"s-1","nameAr":"شواية","targetMinutes":8,"sort":1},{"id":"s-2","nameAr":"مشروبات","sort":2}]})");
        // A link that is never greeted: its catch-up stays out of the counts.
        office.live().hello = false;
    }
    // Pairs the till in the given mode and starts it with the given preferences. The order
    // matters: the code must be known to the office before pairing, and the preferences must be
    // stored before remake() and the start that read them.
    void startAs(const QString& mode, const char* prefs = "{}")
    {
        const QString code = QStringLiteral("MODE-") + mode;
        office.state().pairingCodes.append({code, QStringLiteral("b-main"), QStringLiteral("X01"), mode, mode, false});
        await(controller->pair(code));
        await(controller->settle());
        // Replaces the whole rest.prefs value, so a preference not in the text passed in is not
        // set.
        store->setKv(QStringLiteral("rest.prefs"), QString::fromUtf8(prefs));
        remake();
        await(rest->start());
        // Hooked up only after the start has finished, so alerts raised while starting are not
        // recorded in events.
        rest->onEvent = [this](const QString& e) { events.append(e); };
    }
    // Replaces the station's whole list. Nothing reaches the display until a refresh or a live
    // event makes it load the feed again.
    void feed(const QString& station, Json tickets) { office.state().restaurant.feeds[station] = std::move(tickets); }
    // Keeps the order of the list, so comparing the result checks the sorting as well as which
    // tickets are there.
    QStringList keysOf(const std::vector<KdsTicket>& tickets) const
    {
        QStringList out;
        for (const KdsTicket& t : tickets)
            out.append(t.key);
        return out;
    }
    QStringList keysOf(const std::vector<BoardEntry>& entries) const
    {
        QStringList out;
        for (const BoardEntry& e : entries)
            out.append(e.key);
        return out;
    }
    // Looks among the active tickets first, then the bumped ones, and returns a copy, so it must
    // be called again after each action. It sees only what those lists show: a ticket hidden by
    // the station filter or past the limit of the bumped list counts as missing. A missing ticket
    // fails the test without stopping it, and an empty ticket is returned.
    KdsTicket ticket(const QString& key) const
    {
        for (const KdsTicket& t : rest->activeTickets()) {
            if (t.key == key)
                return t;
        }
        for (const KdsTicket& t : rest->bumpedTickets()) {
            if (t.key == key)
                return t;
        }
        ADD_FAILURE() << "no ticket " << key.toStdString();
        return {};
    }
    // Returned by reference, so a test can also clear it between cases.
    QStringList& log() { return office.state().restaurant.log; }
    // Every write of the stored keys under this prefix fails (a full disk)
    // until mended.
    void breakStoreKeys(const std::string& prefix, bool broken)
    {
        // The prefix goes straight into the SQL as a LIKE pattern, so it must hold no quote, and a
        // percent sign or underscore in it would act as a wildcard.
        const std::string like = "'" + prefix + "%'";
        // Three triggers, because a save may insert, update or delete a row. Each raises an abort,
        // which fails the statement and undoes its changes. Calls must alternate between broken
        // and mended: creating a trigger that exists, or dropping one that does not, is an SQL
        // error.
        const std::string sql = broken ? "create trigger full_i before insert on kv when new.key like " + like
                                             + " begin select raise(abort, 'disk full'); end;"
                                               "create trigger full_u before update on kv when new.key like "
                                             + like
                                             + " begin select raise(abort, 'disk full'); end;"
                                               "create trigger full_d before delete on kv when old.key like "
                                             + like + " begin select raise(abort, 'disk full'); end;"
                                       : "drop trigger full_i; drop trigger full_u; drop trigger full_d;";
        sqlite3* db = nullptr;
        // A second connection to the till's own database file. The triggers become part of the
        // schema, so they also act on writes made through the till's connection.
        ASSERT_EQ(sqlite3_open(dir.filePath(QStringLiteral("tavlo_one_pos.db")).toUtf8().constData(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // sqlite3_free does nothing on null, so the success path needs no check.
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // The names given to onEvent, in the order they came: "ticket" for new kitchen tickets,
    // "ready" for orders that became ready.
    QStringList events;
};

// --- loading tickets --------------------------------------------------------------

TEST_F(RestaurantKdsTest, ARefreshKeepsBumpedTicketsTheFeedDropsAndDropsEveryOtherUnlistedTicket)
{
    startAs(QStringLiteral("kitchen"));
    // t2 arrives already bumped, so it goes straight to the bumped list.
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1"), feedTicket("t2", "s-1", "bumped", Json::array(), "2026-12-18T10:00:00Z")}));
    feed(QStringLiteral("s-2"), Json::array({feedTicket("t3", "s-2")}));
    await(rest->refreshTickets());
    EXPECT_EQ(keysOf(rest->activeTickets()), (QStringList{"t1", "t3"}));
    EXPECT_EQ(keysOf(rest->bumpedTickets()), QStringList{"t2"});
    // Two active tickets arrived in this load, t1 and t3, yet there is one alert: it sounds per
    // load, not per ticket.
    EXPECT_EQ(events, QStringList{"ticket"});
    EXPECT_FALSE(rest->ticketsLoading());

    // The feed no longer lists t2 (bumped) nor t3: t2 stays, t3 goes.
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1")}));
    feed(QStringLiteral("s-2"), Json::array());
    await(rest->refreshTickets());
    EXPECT_EQ(keysOf(rest->activeTickets()), QStringList{"t1"});
    EXPECT_EQ(keysOf(rest->bumpedTickets()), QStringList{"t2"});
    // Nothing new arrived: no second alert.
    EXPECT_EQ(events, QStringList{"ticket"});

    // Kept across a restart of the program.
    restart();
    // The office now lists only t1, so t2 can come back only from the tickets saved in the store.
    await(rest->start());
    EXPECT_EQ(keysOf(rest->activeTickets()), QStringList{"t1"});
    EXPECT_EQ(keysOf(rest->bumpedTickets()), QStringList{"t2"});
}

TEST_F(RestaurantKdsTest, OneUnreadableFeedTicketDropsOnlyThatTicket)
{
    startAs(QStringLiteral("kitchen"));
    Json bad = feedTicket("t-bad", "s-1");
    // Text where a number of seconds belongs, which makes this one ticket unreadable although the
    // rest of it is well formed.
    bad["ageSec"] = "long ago";
    // The bare 42 is not even an object. Both bad entries stand between good ones, so t2 shows
    // that reading goes on after a failure.
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1"), bad, 42, feedTicket("t2", "s-1")}));
    await(rest->refreshTickets());
    EXPECT_EQ(keysOf(rest->activeTickets()), (QStringList{"t1", "t2"}));
    // A bad ticket is not a failed load: the cook sees no error, and the problem goes to the
    // reports instead.
    EXPECT_FALSE(rest->ticketsError());
    EXPECT_FALSE(reports.isEmpty());
}

TEST_F(RestaurantKdsTest, AStationIdThatCannotGoIntoAPathLeavesTheOtherStationsLoading)
{
    // The station id ".." would act as a step up in a URL path, so no feed can be asked for it. It
    // sorts first, so s-1 is loaded only if the loop goes on past it. The setup is replaced before
    // the start, which reads it.
    office.state().restaurant.setup = Json::parse(
        R"({"stations":[{"id":"..","nameAr":"مجهولة","sort":1},{"id":"s-1","nameAr":"شواية","sort":2}]})");
    startAs(QStringLiteral("kitchen"));
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1")}));
    await(rest->refreshTickets());
    EXPECT_EQ(keysOf(rest->activeTickets()), QStringList{"t1"});
    EXPECT_FALSE(reports.isEmpty());
    // And again at the next load.
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1"), feedTicket("t2", "s-1")}));
    await(rest->refreshTickets());
    EXPECT_EQ(keysOf(rest->activeTickets()), (QStringList{"t1", "t2"}));
}

TEST_F(RestaurantKdsTest, AFailedFeedLeavesEveryTicketAsItWas)
{
    startAs(QStringLiteral("kitchen"));
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1")}));
    feed(QStringLiteral("s-2"), Json::array({feedTicket("t2", "s-2")}));
    await(rest->refreshTickets());
    // Taken after a good load, to show later that the failed one wrote nothing to the store
    // either.
    const std::optional<Json> before = stored("rest.tickets");

    // The first station answers, the second refuses: nothing changes.
    feed(QStringLiteral("s-1"), Json::array());
    // The now empty answer of s-1 would remove t1 if it were applied by itself. t1 staying shows
    // that the answers are applied only once every station has given one.
    office.script(kFeed2, FakeReply::error(500, QStringLiteral("server.error")));
    await(rest->refreshTickets());
    EXPECT_EQ(keysOf(rest->activeTickets()), (QStringList{"t1", "t2"}));
    ASSERT_TRUE(rest->ticketsError());
    EXPECT_EQ(rest->ticketsError()->code(), QStringLiteral("server.error"));
    EXPECT_EQ(stored("rest.tickets"), before);

    // Unreachable: the till goes offline, the error field keeps its value.
    office.script(kFeed2, FakeReply::dropped());
    await(rest->refreshTickets());
    // A dropped connection is not treated as an error of the tickets but as the whole till being
    // offline.
    EXPECT_FALSE(controller->online());
    EXPECT_EQ(rest->ticketsError()->code(), QStringLiteral("server.error"));
    EXPECT_EQ(keysOf(rest->activeTickets()), (QStringList{"t1", "t2"}));
}

TEST_F(RestaurantKdsTest, OfflineRefreshesDoNothingAtAll)
{
    startAs(QStringLiteral("kitchen"));
    controller->networkDown();
    // Cleared after the start, whose own requests would otherwise be counted below.
    office.clearRequests();
    // An unchanged count shows that not even the loading flags were switched on and off, which
    // would have redrawn the screens.
    const int before = restNotifications;
    await(rest->refreshTickets());
    await(rest->refreshBoard());
    EXPECT_EQ(restNotifications, before);
    EXPECT_FALSE(rest->ticketsLoading());
    EXPECT_FALSE(rest->boardLoading());
    EXPECT_TRUE(office.requestsTo(kFeed1).isEmpty());
    EXPECT_TRUE(office.requestsTo(kBoard).isEmpty());
}

TEST_F(RestaurantKdsTest, OneTicketLoadAtATimeAndAnActionDuringItIsNotUndone)
{
    startAs(QStringLiteral("kitchen"), R"({"kdsFilter":["s-1"]})");
    Json mine = feedTicket("t1", "s-1");
    feed(QStringLiteral("s-1"), Json::array({mine}));
    await(rest->refreshTickets(true));
    office.clearRequests();

    // A slow answer still says "new"; the cook starts the ticket meanwhile:
    // the answer, older than the action, does not undo it.
    office.scriptOnce(kFeed1, FakeReply::json(Json::array({mine})).withDelay(300));
    // A QCoro task starts running when it is called, not when it is awaited. The request is
    // therefore already out, and the loading flag set, on the next line.
    QCoro::Task<void> first = rest->refreshTickets();
    EXPECT_TRUE(rest->ticketsLoading());
    // Runs to its end while the 300 ms answer is still on its way, so the action is newer than the
    // request that the answer belongs to.
    await(rest->ticketAction(QStringLiteral("t1"), QStringLiteral("start")));
    await(std::move(first));
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("preparing"));
    EXPECT_EQ(log(), QStringList{"ticket t1 start"});
    EXPECT_FALSE(rest->ticketsLoading());

    // A call during a load waits for it and makes it run once more, after it.
    office.clearRequests();
    // Only the first answer is scripted and slow. The extra load that follows gets the station's
    // ordinary feed.
    office.scriptOnce(kFeed1, FakeReply::json(Json::array({mine})).withDelay(300));
    QCoro::Task<void> slow = rest->refreshTickets(true);
    QCoro::Task<void> during = rest->refreshTickets(true);
    QCoro::Task<void> alsoDuring = rest->refreshTickets(true);
    // Awaited in reverse order, so the latest caller has to be released by the shared extra load
    // and not by its own request.
    await(std::move(alsoDuring));
    await(std::move(during));
    await(std::move(slow));
    // Three calls, two requests: the slow one, and a single further one shared by both calls made
    // during it.
    EXPECT_EQ(office.requestsTo(kFeed1).size(), 2);
    // The load asked after the action carries the back office's view.
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("new"));
}

TEST_F(RestaurantKdsTest, BoardOrderEventsReloadTheBoard)
{
    // Set before the start, so that the link is greeted when it comes up and pushed events get
    // through.
    office.live().hello = true;
    office.state().restaurant.readyBoard = Json::array({boardEntry("o1", "fired")});
    startAs(QStringLiteral("ready_board"));
    // The first board must have arrived before o1 turns ready. Otherwise the ready order could be
    // part of the first load, which announces nothing.
    ASSERT_TRUE(waitUntil([&] { return rest->boardPreparing().size() == 1; }));
    office.state().restaurant.readyBoard = Json::array({boardEntry("o1", "ready")});
    office.live().push(QStringLiteral("order.ready"), {{"id", "o1"}});
    ASSERT_TRUE(waitUntil([&] { return rest->boardReady().size() == 1; }));
    EXPECT_TRUE(rest->boardPreparing().empty());
    // The first ready number after a board with none ready sounds too.
    EXPECT_EQ(events, QStringList{"ready"});
}

// --- reading ---------------------------------------------------------------------

TEST_F(RestaurantKdsTest, ListsOrderAndFilterTheTickets)
{
    startAs(QStringLiteral("kitchen"));
    // The ages are 60, 600 and 5 seconds. The urgent ticket is the youngest, so its first place
    // can come only from its priority.
    Json late = feedTicket("t-late", "s-1");
    late["ageSec"] = 60;
    Json old = feedTicket("t-old", "s-1");
    old["ageSec"] = 600;
    Json urgent = feedTicket("t-urgent", "s-2");
    urgent["ticket"]["priority"] = true;
    urgent["ageSec"] = 5;
    Json bumped = Json::array();
    // Makes 35 bumped tickets, b0 to b34, ready one minute apart from 10:00 to 10:34. The list
    // shows the latest 30, newest first: it runs from b34 down to b5, and b0 to b4 are cut.
    for (int i = 0; i < 35; ++i) {
        const std::string id = "b" + std::to_string(i);
        const std::string at = QDateTime(QDate(2026, 12, 18), QTime(10, i)).toUTC().toString(Qt::ISODate).toStdString();
        Json b = feedTicket(id.c_str(), "s-1", "bumped", Json::array(), at.c_str());
        bumped.push_back(b);
    }
    Json s1 = bumped;
    s1.push_back(late);
    s1.push_back(old);
    feed(QStringLiteral("s-1"), s1);
    feed(QStringLiteral("s-2"), Json::array({urgent}));
    await(rest->refreshTickets());

    EXPECT_EQ(keysOf(rest->activeTickets()), (QStringList{"t-urgent", "t-old", "t-late"}));
    const std::vector<KdsTicket> done = rest->bumpedTickets();
    ASSERT_EQ(done.size(), 30U);
    EXPECT_EQ(done.front().key, QStringLiteral("b34"));
    EXPECT_EQ(done.back().key, QStringLiteral("b5"));

    // The filter applies to the held tickets at once, without a load, and is saved to the
    // preferences.
    rest->setKdsFilter({QStringLiteral("s-2")});
    EXPECT_EQ(keysOf(rest->activeTickets()), QStringList{"t-urgent"});
    EXPECT_EQ(rows::textList(rows::field(*stored("rest.prefs"), "kdsFilter")), QStringList{"s-2"});
    // An empty filter means all stations, not none.
    rest->setKdsFilter({});
    EXPECT_EQ(rest->activeTickets().size(), 3U);

    EXPECT_EQ(rest->targetMinutes(QStringLiteral("s-1")), 8);
    // A station without a target of its own, and one that is not in the setup, both get 12
    // minutes.
    EXPECT_EQ(rest->targetMinutes(QStringLiteral("s-2")), 12);
    EXPECT_EQ(rest->targetMinutes(QStringLiteral("s-unknown")), 12);
}

TEST_F(RestaurantKdsTest, ItemTotalsSumWhatIsStillToMake)
{
    startAs(QStringLiteral("kitchen"));
    // The burgers to make are 2 from t1 and 1.5 from t2, which gives 3.5. The 5 voided ones and
    // the 9 on the ready ticket are left out.
    feed(QStringLiteral("s-1"),
         Json::array({feedTicket("t1", "s-1", "new", Json::array({feedItem("i1", "برجر", "2"), feedItem("i2", "بطاطس", "1"),
                                                                  feedItem("i3", "برجر", "5", "void")})),
                      feedTicket("t2", "s-1", "preparing", Json::array({feedItem("i4", "برجر", "1.5")})),
                      feedTicket("t3", "s-1", "ready", Json::array({feedItem("i5", "برجر", "9", "ready")}))}));
    await(rest->refreshTickets());
    const std::vector<std::pair<QString, Dec>> totals = rest->itemTotals();
    ASSERT_EQ(totals.size(), 2U);
    // The largest total comes first: 3.5 before 1.
    EXPECT_EQ(totals[0].first, QStringLiteral("برجر"));
    EXPECT_EQ(totals[0].second, Dec::of("3.5"));
    EXPECT_EQ(totals[1].first, QStringLiteral("بطاطس"));
    EXPECT_EQ(totals[1].second, Dec::of(1));
}

// A ticket with a fire time of its own is read once and kept read; a refresh
// that brings it back rewritten (a dish added or voided at the back office)
// shows it as it is now, in the list and in the all-day count.
TEST_F(RestaurantKdsTest, ARefreshThatRewritesATicketShowsItsNewItems)
{
    // Empty totals also mean that the case expects a voided item, which the check on voided below
    // relies on.
    struct Case {
        const char* name;
        Json items;
        QStringList names;
        std::vector<std::pair<QString, Dec>> totals;
    };
    const Json burger = feedItem("i1", "برجر", "1");
    // In the first case the added dish, with 2, must come before the burger, with 1, because the
    // totals are sorted by quantity and not by the order of the items.
    const std::vector<Case> cases = {
        {"a dish added", Json::array({burger, feedItem("i2", "بطاطس", "2")}), {"برجر", "بطاطس"},
         {{QStringLiteral("بطاطس"), Dec::of(2)}, {QStringLiteral("برجر"), Dec::of(1)}}},
        {"a dish voided", Json::array({feedItem("i1", "برجر", "1", "void")}), {"برجر"}, {}},
    };
    startAs(QStringLiteral("kitchen"));
    for (const Case& c : cases) {
        // Each case begins by loading the one-burger ticket again under the same key. In the
        // second case this is itself a rewrite, as the ticket still holds the two dishes of the
        // first.
        Json first = feedTicket("t1", "s-1", "new", Json::array({burger}));
        first["ticket"]["firedAt"] = "2026-12-18T10:00:00Z";
        feed(QStringLiteral("s-1"), Json::array({first}));
        await(rest->refreshTickets());
        ASSERT_EQ(ticket(QStringLiteral("t1")).items.size(), 1U) << c.name;
        ASSERT_EQ(rest->itemTotals().size(), 1U) << c.name;

        Json rewritten = first;
        // Only the items change. The key and the fire time stay the same, so a ticket kept as read
        // under those alone would show the old dishes.
        rewritten["items"] = c.items;
        feed(QStringLiteral("s-1"), Json::array({rewritten}));
        await(rest->refreshTickets());
        QStringList names;
        bool voided = false;
        for (const KdsItem& item : ticket(QStringLiteral("t1")).items) {
            names.append(item.nameAr);
            voided = voided || item.isVoid();
        }
        // A voided dish stays on the ticket, marked as void, and leaves only the count.
        EXPECT_EQ(names, c.names) << c.name;
        EXPECT_EQ(voided, c.totals.empty()) << c.name;
        EXPECT_EQ(rest->itemTotals(), c.totals) << c.name;
    }
}

// --- actions ---------------------------------------------------------------------

TEST_F(RestaurantKdsTest, TicketActionsChangeTheTicketLocallyAndReachTheBackOffice)
{
    startAs(QStringLiteral("kitchen"));
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1")}));
    await(rest->refreshTickets());
    const QString t1 = QStringLiteral("t1");

    // Unknown ticket: nothing at all.
    const int before = restNotifications;
    await(rest->ticketAction(QStringLiteral("nope"), QStringLiteral("start")));
    EXPECT_EQ(restNotifications, before);
    EXPECT_TRUE(log().isEmpty());

    // Priority is a toggle: the same action sent twice sets the flag and clears it again.
    await(rest->ticketAction(t1, QStringLiteral("priority")));
    EXPECT_TRUE(ticket(t1).priority);
    await(rest->ticketAction(t1, QStringLiteral("priority")));
    EXPECT_FALSE(ticket(t1).priority);

    // Moves the clock away from the time of the load, so that readyAt can match only the time of
    // the press.
    clock.advance(60000);
    await(rest->ticketAction(t1, QStringLiteral("ready")));
    const std::optional<QDateTime> readyAt = ticket(t1).readyAt;
    ASSERT_TRUE(readyAt);
    EXPECT_EQ(*readyAt, controller->now());
    await(rest->ticketAction(t1, QStringLiteral("recall")));
    EXPECT_EQ(ticket(t1).status, QStringLiteral("recalled"));
    EXPECT_FALSE(ticket(t1).readyAt);

    await(rest->ticketAction(t1, QStringLiteral("ready")));
    const QDateTime first = *ticket(t1).readyAt;
    // Two minutes pass between ready and bump. The bump must keep the earlier readyAt, since the
    // food was done then.
    clock.advance(120000);
    await(rest->ticketAction(t1, QStringLiteral("bump")));
    EXPECT_EQ(ticket(t1).status, QStringLiteral("bumped"));
    EXPECT_EQ(*ticket(t1).readyAt, first);

    // Each press is sent, in the order pressed, including both priority toggles. The unknown
    // ticket left no entry.
    EXPECT_EQ(log(), (QStringList{"ticket t1 priority", "ticket t1 priority", "ticket t1 ready", "ticket t1 recall",
                                  "ticket t1 ready", "ticket t1 bump"}));
    // The store follows the last action, so a restart would find the ticket bumped.
    EXPECT_EQ(rows::textAt((*stored("rest.tickets"))[0], "status"), QStringLiteral("bumped"));
}

TEST_F(RestaurantKdsTest, ATicketActionThatCannotReachTheBackOfficeIsQueued)
{
    startAs(QStringLiteral("kitchen"));
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1")}));
    await(rest->refreshTickets());

    office.script(QStringLiteral("/v1/kds/tickets/t1/start"), FakeReply::dropped());
    await(rest->ticketAction(QStringLiteral("t1"), QStringLiteral("start")));
    EXPECT_FALSE(controller->online());
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("preparing"));
    // Offline: queued straight away.
    await(rest->ticketAction(QStringLiteral("t1"), QStringLiteral("ready")));
    // The first entry is the action whose request was lost, the second the one pressed while
    // already offline. They keep the order pressed, so that a later send would start the ticket
    // before making it ready.
    ASSERT_EQ(rest->cloudActions().size(), 2U);
    EXPECT_EQ(rest->cloudActions()[1].value(QStringLiteral("action")), QStringLiteral("ready"));
    EXPECT_EQ(*stored("rest.cloudActions"),
              Json::parse(R"([{"serverId":"t1","action":"start"},{"serverId":"t1","action":"ready"}])"));
    // To the cook a queued action has succeeded, so no error is shown.
    EXPECT_FALSE(rest->ticketsError());
}

// A display whose store cannot write (a full disk, say) still does what the
// cook pressed: the action reaches the back office online and waits in the
// queue offline, and the failed save is reported.
TEST_F(RestaurantKdsTest, AFailedTicketSaveStillSendsOrQueuesTheAction)
{
    struct Case {
        const char* name;
        bool online;
    };
    // Online first: the offline case starts from the back office's view.
    const Case cases[] = {{"online", true}, {"offline", false}};
    startAs(QStringLiteral("kitchen"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1")}));
        // The office still lists t1 as new, so this load undoes the bump of the case before. It
        // has to come before the network goes down.
        await(rest->refreshTickets());
        ASSERT_EQ(rest->tickets().size(), 1u);
        if (!c.online)
            controller->networkDown();
        log().clear();
        reports.clear();
        // Broken only after the load, which needs to save too. The prefix covers the tickets but
        // not rest.cloudActions, so the queue can still be written.
        breakStoreKeys("rest.tickets", true);
        EXPECT_NO_THROW(await(rest->ticketAction(QStringLiteral("t1"), QStringLiteral("bump"))));
        // Mended before the next case, whose load writes the tickets again.
        breakStoreKeys("rest.tickets", false);
        EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("bumped"));
        EXPECT_TRUE(reports.contains(QStringLiteral("restaurant: kitchen tickets save")))
            << reports.join(u';').toStdString();
        if (c.online) {
            EXPECT_EQ(log(), QStringList{"ticket t1 bump"});
        } else {
            ASSERT_EQ(rest->cloudActions().size(), 1u);
            EXPECT_EQ(rest->cloudActions()[0].value(QStringLiteral("action")), QStringLiteral("bump"));
            EXPECT_EQ(*stored("rest.cloudActions"), Json::parse(R"([{"serverId":"t1","action":"bump"}])"));
        }
    }
}

TEST_F(RestaurantKdsTest, ARefusedTicketActionShowsTheErrorAndReloadsTheBackOfficeView)
{
    startAs(QStringLiteral("kitchen"));
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1")}));
    await(rest->refreshTickets());

    // An error status is an answer, unlike a dropped connection: the office was reached and said
    // no.
    office.script(QStringLiteral("/v1/kds/tickets/t1/bump"), FakeReply::error(409, QStringLiteral("kds.ticket_closed")));
    await(rest->ticketAction(QStringLiteral("t1"), QStringLiteral("bump")));
    ASSERT_TRUE(rest->ticketsError());
    EXPECT_EQ(rest->ticketsError()->code(), QStringLiteral("kds.ticket_closed"));
    // The reload brought the server's "new" back and kept the error shown.
    EXPECT_EQ(ticket(QStringLiteral("t1")).status, QStringLiteral("new"));
    // A refused action is not queued, as it would only be refused again. Queuing is for actions
    // that got no answer.
    EXPECT_TRUE(rest->cloudActions().empty());
}

TEST_F(RestaurantKdsTest, ATicketWithoutServerIdChangesOnlyLocally)
{
    startAs(QStringLiteral("kitchen"));
    // Reshapes a feed ticket into one the till made itself: without the ticket part, and with the
    // key and station at the top level.
    Json own = feedTicket("t1", "s-1", "new", Json::array({feedItem("i1", "برجر", "1")}));
    own.erase("ticket");
    own["key"] = "local|s-1|1|f1";
    own["stationId"] = "s-1";
    KdsTicket local = KdsTicket::fromJson(own, controller->now());
    local.serverId.reset();
    // Written straight into the store, so the restart finds it as if it had been saved by an
    // earlier run.
    store->setKv(QStringLiteral("rest.tickets"), qstr(Json::array({local.toJson()}).dump()));
    restart();
    // Offline: online, the start would load the back office's tickets in
    // place of the kept ones.
    controller->networkDown();
    await(rest->start());
    office.clearRequests();
    await(rest->ticketAction(local.key, QStringLiteral("start")));
    // The ticket has this one item, so marking the item done makes the whole ticket ready.
    await(rest->itemAction(local.key, QStringLiteral("i1")));
    EXPECT_EQ(ticket(local.key).status, QStringLiteral("ready"));
    EXPECT_TRUE(rest->cloudActions().empty());
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(RestaurantKdsTest, ItemTogglesMoveTheTicketBetweenReadyAndPreparing)
{
    startAs(QStringLiteral("kitchen"));
    // i1 is already ready and i3 is void, which leaves i2 as the only dish still to make.
    feed(QStringLiteral("s-1"),
         Json::array({feedTicket("t1", "s-1", "preparing",
                                 Json::array({feedItem("i1", "برجر", "1", "ready"), feedItem("i2", "بطاطس", "1"),
                                              feedItem("i3", "كولا", "1", "void")}))}));
    await(rest->refreshTickets());
    const QString t1 = QStringLiteral("t1");

    // Unknown item and void item: nothing.
    await(rest->itemAction(t1, QStringLiteral("nope")));
    await(rest->itemAction(t1, QStringLiteral("i3")));
    EXPECT_TRUE(log().isEmpty());

    // Completes the ticket: the void i3 does not hold it back.
    await(rest->itemAction(t1, QStringLiteral("i2")));
    EXPECT_EQ(ticket(t1).status, QStringLiteral("ready"));
    EXPECT_EQ(ticket(t1).readyAt, controller->now());
    // A second press takes the dish back. The item returns to "fired", the ticket to "preparing",
    // and readyAt is cleared.
    await(rest->itemAction(t1, QStringLiteral("i2")));
    EXPECT_EQ(ticket(t1).status, QStringLiteral("preparing"));
    EXPECT_FALSE(ticket(t1).readyAt);
    EXPECT_EQ(ticket(t1).items[1].status, QStringLiteral("fired"));
    EXPECT_EQ(log(), (QStringList{"item t1 i2 ready", "item t1 i2 recall"}));

    // Unreachable: stays local, nothing queued.
    office.script(QStringLiteral("/v1/kds/tickets/t1/items/i1/recall"), FakeReply::dropped());
    await(rest->itemAction(t1, QStringLiteral("i1")));
    EXPECT_FALSE(controller->online());
    EXPECT_EQ(ticket(t1).items[0].status, QStringLiteral("fired"));
    // Item toggles differ from ticket actions here: one that cannot be sent is not kept for later.
    EXPECT_TRUE(rest->cloudActions().empty());
}

// --- the ready board -------------------------------------------------------------

TEST_F(RestaurantKdsTest, TheBoardAnnouncesOnlyOrdersThatBecameReady)
{
    struct Step {
        const char* name;
        Json served;
        QStringList preparing;
        QStringList ready;
        bool announces;
    };
    // The steps build on one another, as an alert depends on what the board showed before. Ready
    // orders without a time come first, then those with one, oldest first: o3 has no time and
    // stands before o2. A ready order that leaves makes no sound.
    const Step steps[] = {
        {"the first load, already with ready orders",
         Json::array({boardEntry("o1", "fired"), boardEntry("o2", "ready", "2026-12-18T10:05:00Z"),
                      boardEntry("o3", "ready"), boardEntry("o4", "fired")}),
         {"o1", "o4"}, {"o3", "o2"}, false},
        {"the same board", Json::array({boardEntry("o1", "fired"), boardEntry("o2", "ready", "2026-12-18T10:05:00Z")}),
         {"o1"}, {"o2"}, false},
        {"o1 became ready",
         Json::array({boardEntry("o1", "ready", "2026-12-18T10:06:00Z"), boardEntry("o2", "ready", "2026-12-18T10:05:00Z")}),
         {}, {"o2", "o1"}, true},
        {"one left", Json::array({boardEntry("o1", "ready", "2026-12-18T10:06:00Z")}), {}, {"o1"}, false},
        {"all collected", Json::array({boardEntry("o5", "fired")}), {"o5"}, {}, false},
        {"the first ready after an empty list",
         Json::array({boardEntry("o5", "ready", "2026-12-18T10:09:00Z")}), {}, {"o5"}, true},
    };
    // The board loads as it starts (no hub link feeds it): that first load
    // already finds the ready orders and announces none.
    office.state().restaurant.readyBoard = steps[0].served;
    startAs(QStringLiteral("ready_board"));
    EXPECT_TRUE(events.isEmpty());
    // The first step serves the board that the start already loaded, so it checks that a repeated
    // load stays silent.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        events.clear();
        office.state().restaurant.readyBoard = step.served;
        await(rest->refreshBoard());
        EXPECT_EQ(keysOf(rest->boardPreparing()), step.preparing);
        EXPECT_EQ(keysOf(rest->boardReady()), step.ready);
        EXPECT_EQ(events, step.announces ? QStringList{"ready"} : QStringList{});
        EXPECT_FALSE(rest->boardLoading());
    }

    // A refused poll keeps both lists and shows the error; the next clears it.
    office.scriptOnce(kBoard, FakeReply::error(503, QStringLiteral("server.unavailable")));
    await(rest->refreshBoard());
    ASSERT_TRUE(rest->boardError());
    // The list is still the one from the last step, where o5 was ready.
    EXPECT_EQ(keysOf(rest->boardReady()), QStringList{"o5"});
    await(rest->refreshBoard());
    EXPECT_FALSE(rest->boardError());
}

TEST_F(RestaurantKdsTest, OneBoardPollAtATime)
{
    startAs(QStringLiteral("ready_board"));
    office.state().restaurant.readyBoard = Json::array({boardEntry("o1", "fired")});
    await(rest->refreshBoard());
    office.clearRequests();
    // The slow poll says "fired" while the board behind it already says "ready". Ending with o1
    // ready therefore proves that the extra poll ran after the slow one and that its answer
    // counted.
    office.scriptOnce(kBoard, FakeReply::json(Json::array({boardEntry("o1", "fired")})).withDelay(300));
    office.state().restaurant.readyBoard = Json::array({boardEntry("o1", "ready")});
    QCoro::Task<void> first = rest->refreshBoard(true);
    QCoro::Task<void> second = rest->refreshBoard(true);
    QCoro::Task<void> third = rest->refreshBoard(true);
    await(std::move(third));
    await(std::move(second));
    await(std::move(first));
    // The calls during the slow poll made one more, after it.
    EXPECT_EQ(office.requestsTo(kBoard).size(), 2);
    EXPECT_EQ(keysOf(rest->boardReady()), QStringList{"o1"});
}

// --- the live link ---------------------------------------------------------------

TEST_F(RestaurantKdsTest, LiveEventsFeedTheKitchenDisplayAndTheBoard)
{
    office.live().hello = true;
    feed(QStringLiteral("s-1"), Json::array({feedTicket("t1", "s-1")}));
    startAs(QStringLiteral("kitchen"));
    // Coming up loads the tickets.
    ASSERT_TRUE(waitUntil([&] { return rest->activeTickets().size() == 1; }));
    // Drops any alert for t1, so that the check below sees only the one for t2.
    events.clear();

    // The s-2 feed does not list t2, so the ticket can come only from the event's own content.
    office.live().push(QStringLiteral("ticket.new"), feedTicket("t2", "s-2"));
    ASSERT_TRUE(waitUntil([&] { return rest->activeTickets().size() == 2; }));
    EXPECT_EQ(events, QStringList{"ticket"});
    EXPECT_EQ(stored("rest.tickets")->size(), 2U);

    // Another ticket event reloads the feeds, which do not list t2.
    office.live().push(QStringLiteral("ticket.bumped"), {{"ticketId", "t1"}});
    ASSERT_TRUE(waitUntil([&] { return rest->activeTickets().size() == 1; }));
    EXPECT_EQ(rest->activeTickets().front().key, QStringLiteral("t1"));
}

// Thousands of tickets written between two reads of the list (new ones and
// rewrites of held ones, some turned urgent or fired earlier) are merged
// into the list made before; it must come out in the order a fresh sort
// gives: urgent first, then the oldest, then by key.
TEST_F(RestaurantKdsTest, TheListAfterThousandsOfWritesIsInTheOrderOfAFullSort)
{
    office.live().hello = true;
    startAs(QStringLiteral("kitchen"));
    const QDateTime base(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC);
    struct Shown {
        bool priority;
        QDateTime fired;
    };
    // Keyed by ticket id, so pushing a ticket again overwrites its entry, just as the display
    // must.
    std::map<QString, Shown> expected;
    const auto push = [&](int n, bool priority, int minutes, const char* status = "new") {
        const std::string id = "t-" + std::to_string(n);
        Json t = feedTicket(id.c_str(), n % 2 ? "s-1" : "s-2", status);
        const QDateTime fired = base.addSecs(qint64(minutes) * 60);
        t["ticket"]["priority"] = priority;
        t["ticket"]["firedAt"] = fired.toString(Qt::ISODate).toStdString();
        office.live().push(QStringLiteral("ticket.new"), t);
        expected[QString::fromStdString(id)] = {priority, fired};
    };
    // Looks into the held tickets and not the active list. Reading the list here would merge the
    // writes in small portions, and the test needs them all waiting at once.
    const auto heldT0 = [&](const char* status) {
        const auto held = rest->tickets().find(QStringLiteral("t-0"));
        return held != rest->tickets().end() && rows::textAt(held->second, "status") == QLatin1String(status);
    };
    // Several tickets fire in the same minute, so the key decides among them.
    for (int i = 0; i < 300; ++i)
        push(i, i % 37 == 0, i % 50);
    ASSERT_TRUE(waitUntil([&] { return rest->tickets().size() == 300; }));
    // This read builds the sorted list that the later writes are merged into.
    ASSERT_EQ(rest->activeTickets().size(), 300U);

    // 7 and 400 share no factor, so the fire times are scattered over all 400 minutes instead of
    // arriving in order.
    for (int i = 300; i < 5000; ++i)
        push(i, i % 101 == 0, (i * 7) % 400);
    // Rewrites every third of the first tickets, which moves them in the list. t-4 turns urgent
    // and fires at minute 496, while t-37 loses its urgency.
    for (int i = 1; i < 300; i += 3)
        push(i, i % 2 == 0, 500 - i);
    // Sent last, so its new status shows that the events before it have been taken in. It also
    // makes the longest move: t-0 was urgent, and at minute 1000 it now belongs at the very end.
    push(0, false, 1000, "preparing");
    ASSERT_TRUE(waitUntil([&] { return heldT0("preparing"); }));
    // The rewrites must replace held tickets and not add to them, so the count is exactly the
    // number of different ids.
    ASSERT_EQ(rest->tickets().size(), 5000U);

    std::vector<std::pair<QString, Shown>> sorted(expected.begin(), expected.end());
    // The ids are unique, so the last comparison settles every tie and only one order is correct.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.second.priority != b.second.priority)
            return a.second.priority;
        if (a.second.fired != b.second.fired)
            return a.second.fired < b.second.fired;
        return a.first < b.first;
    });
    QStringList order;
    for (const auto& [key, shown] : sorted)
        order.append(key);
    EXPECT_EQ(keysOf(rest->activeTickets()), order);
}

} // namespace
} // namespace pos::test
