#include "restaurant/lan/kitchen_state.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "restaurant/rest_item.h"

#include <gtest/gtest.h>

#include <functional>

namespace pos {
namespace {

Json js(const char* text)
{
    return parseJson(text, QStringLiteral("test"));
}

QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

KitchenStation station(const char* id, const char* kind, int sort)
{
    KitchenStation s;
    s.id = q(id);
    s.kind = q(kind);
    s.sort = sort;
    return s;
}

StationRoute route(const char* stationId, std::optional<QString> category, std::optional<QString> product,
                   QStringList types = {}, std::optional<QString> brand = {})
{
    return StationRoute{q(stationId), std::move(category), std::move(product), std::move(types), std::move(brand)};
}

LanFireItem item(const char* key, std::optional<QString> category, int course = 1, const char* qty = "1")
{
    LanFireItem i;
    i.key = q(key);
    i.categoryId = std::move(category);
    i.nameAr = q("صنف");
    i.qty = q(qty);
    i.course = course;
    return i;
}

// A branch with a grill (prep), a bar and a fryer (prep): drinks go to the
// bar, everything else to the grill, the lowest-sorted prep station.
class KitchenStateTest : public testing::Test {
protected:
    QDateTime now = utc("2026-03-01T12:00:00Z");
    std::vector<KitchenStation> stations{station("grill", "prep", 1), station("bar", "bar", 0), station("fry", "prep", 2)};
    std::vector<StationRoute> routes{route("bar", q("drinks"), std::nullopt)};
    KitchenState state{[this] { return now; }, routes, stations};

    LanFire makeFire(const char* fireId, const char* order, std::vector<LanFireItem> items)
    {
        LanFire f;
        f.fireId = q(fireId);
        f.orderLocalId = q(order);
        f.type = OrderType::dineIn;
        f.items = std::move(items);
        f.at = now;
        return f;
    }

    // Fires one grill item for the order and gives its ticket key.
    QString fireOne(const char* fireId, const char* order)
    {
        const KitchenChange c = state.fire(makeFire(fireId, order, {item("k", std::nullopt)}));
        return c.tickets.at(0).key;
    }

    KdsTicket fromServer(const char* json) { return KdsTicket::fromServer(js(json), now); }
};

TEST_F(KitchenStateTest, SameFireTwiceMakesTicketsOnce)
{
    LanFire f = makeFire("f1", "o1", {item("k1", std::nullopt)});
    f.tableName = q("T1");
    const KitchenChange first = state.fire(f);
    ASSERT_EQ(first.tickets.size(), 1u);
    EXPECT_EQ(first.number, q("1"));
    EXPECT_TRUE(first.boardChanged);
    const QByteArray before = state.storedText();

    const KitchenChange again = state.fire(f);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(again.number, q("1"));
    EXPECT_EQ(state.storedText(), before);
    EXPECT_EQ(state.ticketCount(), 1);
}

// A welcome's tickets come from the kept texts: they read as the tickets
// do, for the stations asked, also after a change made a ticket's text anew.
TEST_F(KitchenStateTest, TicketsTextIsTheTicketsOfTheStationsAsked)
{
    state.fire(makeFire("f1", "o1", {item("a1", std::nullopt), item("b1", q("drinks"))}));
    ASSERT_EQ(state.tickets().size(), 2u);
    // Its kept text was made (as a save makes it) before the change.
    state.ticketsText({});
    const KdsTicket grill = state.tickets().at(0).stationId == u"bar" ? state.tickets().at(1) : state.tickets().at(0);
    ASSERT_FALSE(state.action(grill.key, q("start")).empty());
    for (const KdsTicket& t : state.tickets()) {
        if (t.key == grill.key) {
            ASSERT_NE(t.status, grill.status);
        }
    }
    const auto expected = [&](const QStringList& stations) {
        Json out = Json::array();
        for (const KdsTicket& t : state.tickets()) {
            if (stations.isEmpty() || stations.contains(t.stationId))
                out.push_back(t.toJson());
        }
        return out;
    };
    for (const QStringList& stations : {QStringList{}, QStringList{q("bar")}, QStringList{q("nowhere")}}) {
        SCOPED_TRACE(stations.join(u',').toStdString());
        EXPECT_EQ(Json::parse(state.ticketsText(stations)), expected(stations));
    }
    EXPECT_EQ(Json::parse(state.ticketsText({q("nowhere")})), Json::array());
}

TEST_F(KitchenStateTest, FireGroupsItemsByStationAndCourse)
{
    LanFire f = makeFire("f1", "o1",
                         {item("a1", std::nullopt, 1), item("b1", q("drinks"), 1), item("a2", std::nullopt, 2),
                          item("a3", std::nullopt, 1, "2.5")});
    f.orderId = q("srv-1");
    f.notes = q("no salt");
    f.source = q("سارة · كاشير");
    const KitchenChange c = state.fire(f);
    ASSERT_EQ(c.tickets.size(), 3u);
    EXPECT_EQ(c.tickets[0].key, q("o1|grill|1|f1"));
    EXPECT_EQ(c.tickets[1].key, q("o1|bar|1|f1"));
    EXPECT_EQ(c.tickets[2].key, q("o1|grill|2|f1"));
    ASSERT_EQ(c.tickets[0].items.size(), 2u);
    EXPECT_EQ(c.tickets[0].items[1].id, q("a3"));
    EXPECT_EQ(c.tickets[0].items[1].qty, Dec::parse("2.5"));
    EXPECT_EQ(c.tickets[0].items[1].status, q("fired"));
    const KdsTicket& t = c.tickets[0];
    EXPECT_EQ(t.status, q("new"));
    EXPECT_EQ(t.number, q("1"));
    EXPECT_EQ(t.orderId, q("srv-1"));
    EXPECT_EQ(t.notes, q("no salt"));
    EXPECT_EQ(t.source, q("سارة · كاشير"));
    EXPECT_EQ(t.type, OrderType::dineIn);
    EXPECT_EQ(t.firedAt, now);
    EXPECT_FALSE(t.serverId || t.readyAt || t.priority);
    EXPECT_EQ(state.serverOrder(q("srv-1")), q("o1"));
    // Held in the same order.
    const std::vector<KdsTicket> held = state.tickets();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[2].key, q("o1|grill|2|f1"));
}

TEST_F(KitchenStateTest, AFiresCombosEnglishLinesAndRoleReachItsTickets)
{
    LanFireItem meal = item("m1", std::nullopt, 1);
    meal.modifiers = {q("جبن")};
    meal.modifiersEn = {q("Cheese")};
    meal.combo = {KdsComboPart{q("حلقات البصل"), q("Onion rings")}, KdsComboPart{q("كولا"), q("Cola")}};
    LanFire f = makeFire("f1", "o1", {meal, item("a1", std::nullopt, 1)});
    f.source = q("خالد · كاشير");
    f.sourceEn = q("خالد · Cashier");
    const KitchenChange c = state.fire(f);
    ASSERT_EQ(c.tickets.size(), 1u);
    const KdsTicket& t = c.tickets[0];
    EXPECT_EQ(t.sourceEn, q("خالد · Cashier"));
    ASSERT_EQ(t.items.size(), 2u);
    EXPECT_EQ(t.items[0].modifiersEn, QStringList{q("Cheese")});
    EXPECT_EQ(t.items[0].combo, meal.combo);
    EXPECT_TRUE(t.items[1].combo.empty() && t.items[1].modifiersEn.isEmpty());
    // The hub keeps them as it keeps its tickets.
    EXPECT_EQ(state.tickets().front(), t);
}

TEST(RouteStation, ScoresAndFallbacks)
{
    const std::vector<KitchenStation> stations{station("grill", "prep", 1), station("bar", "bar", 0),
                                               station("fry", "prep", 2)};
    const QStringList dineIn{q("dine_in")};
    struct Case {
        const char* name;
        std::vector<StationRoute> routes;
        std::optional<QString> category;
        std::optional<QString> product;
        OrderType type;
        std::optional<QString> station;
    };
    const Case cases[] = {
        {"product_beats_category_and_types",
         {route("bar", q("c"), std::nullopt, dineIn), route("fry", std::nullopt, q("p"))}, q("c"), q("p"),
         OrderType::dineIn, q("fry")},
        {"equal_scores_earlier_wins",
         {route("bar", q("c"), std::nullopt), route("fry", q("c"), std::nullopt)}, q("c"), q("p"), OrderType::dineIn,
         q("bar")},
        {"unknown_station_ignored",
         {route("pizza", std::nullopt, q("p")), route("fry", q("c"), std::nullopt)}, q("c"), q("p"), OrderType::dineIn,
         q("fry")},
        {"brand_never_applies", {route("bar", std::nullopt, q("p"), {}, q("brand"))}, q("c"), q("p"),
         OrderType::dineIn, q("grill")},
        {"types_apply_to_their_types", {route("bar", std::nullopt, std::nullopt, dineIn)}, q("c"), q("p"),
         OrderType::dineIn, q("bar")},
        {"types_skip_other_types", {route("bar", std::nullopt, std::nullopt, dineIn)}, q("c"), q("p"),
         OrderType::delivery, q("grill")},
        {"category_needs_the_item_category", {route("bar", q("c"), std::nullopt)}, std::nullopt, q("p"),
         OrderType::dineIn, q("grill")},
        {"no_route_lowest_sorted_prep", {}, q("c"), q("p"), OrderType::dineIn, q("grill")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(routeStation(c.category, c.type, c.product, c.routes, stations), c.station);
    }
    const std::vector<KitchenStation> noPrep{station("bar", "bar", 5), station("cold", "cold", 2)};
    EXPECT_EQ(routeStation(q("c"), OrderType::dineIn, q("p"), {}, noPrep), q("cold"));
    EXPECT_EQ(routeStation(q("c"), OrderType::dineIn, q("p"), {route("bar", q("c"), std::nullopt)}, {}), std::nullopt);
}

TEST_F(KitchenStateTest, WithoutStationsAFireStillNumbersTheOrder)
{
    KitchenState bare([this] { return now; }, routes, {});
    LanFire f = makeFire("f1", "o1", {item("k1", std::nullopt)});
    f.tableName = q("T9");
    const KitchenChange c = bare.fire(f);
    EXPECT_TRUE(c.tickets.empty());
    EXPECT_TRUE(c.boardChanged);
    EXPECT_EQ(c.number, q("1"));
    ASSERT_TRUE(bare.order(q("o1")));
    EXPECT_EQ(*bare.order(q("o1")), (KitchenOrderEntry{false, q("1"), q("T9"), OrderType::dineIn}));
    EXPECT_TRUE(bare.knowsFire(q("f1")));
}

TEST_F(KitchenStateTest, NumbersFollowTheRiyadhDay)
{
    now = utc("2026-03-01T20:59:58Z");
    EXPECT_EQ(state.fire(makeFire("f1", "o1", {})).number, q("1"));
    now = utc("2026-03-01T20:59:59Z");
    EXPECT_EQ(state.fire(makeFire("f2", "o2", {})).number, q("2"));
    EXPECT_EQ(state.seqDay(), q("2026-03-01"));
    now = utc("2026-03-01T21:00:00Z");
    EXPECT_EQ(state.fire(makeFire("f3", "o3", {})).number, q("1"));
    EXPECT_EQ(state.seqDay(), q("2026-03-02"));
    // No two orders the hub holds share a number: a number the fire carries
    // that another order has already is not taken.
    LanFire numbered = makeFire("f4", "o4", {});
    numbered.number = q("2");
    EXPECT_EQ(state.fire(numbered).number, q("2"));
    EXPECT_EQ(state.fire(makeFire("f5", "o5", {})).number, q("3"));
    // The same for an order the hub first learns of from the back office.
    const KitchenChange cloud = state.cloudTicket(
        fromServer(R"({"ticket":{"id":"t6","stationId":"grill"},"order":{"id":"srv-6","number":"1"}})"));
    EXPECT_EQ(cloud.tickets.at(0).number, q("4"));
    EXPECT_EQ(state.order(q("srv:srv-6"))->number, q("4"));
}

// A hub that starts without a stored count (a till made main after the
// old main device failed) keeps the numbers the orders were given, by the
// old hub or the back office, and counts on above every number of the day
// it knows of.
TEST_F(KitchenStateTest, ANewHubKeepsTheNumbersOrdersWereGivenAndCountsAboveThem)
{
    LanFire numbered = makeFire("f1", "o1", {item("k1", std::nullopt)});
    numbered.number = q("7");
    const KitchenChange first = state.fire(numbered);
    EXPECT_EQ(first.number, q("7"));
    EXPECT_EQ(first.tickets.at(0).number, q("7"));
    EXPECT_EQ(state.order(q("o1"))->number, q("7"));
    EXPECT_EQ(state.fire(makeFire("f2", "o2", {})).number, q("8"));

    // An order the hub learns of from the back office keeps its number too.
    const KitchenChange cloud = state.cloudTicket(
        fromServer(R"({"ticket":{"id":"t3","stationId":"grill"},"order":{"id":"srv-3","number":"12"}})"));
    EXPECT_EQ(cloud.tickets.at(0).number, q("12"));
    EXPECT_EQ(state.order(q("srv:srv-3"))->number, q("12"));
    EXPECT_EQ(state.fire(makeFire("f4", "o4", {})).number, q("13"));

    // Numbers the hub's device knows of from elsewhere (its own orders, the
    // board it was shown) count as well; a text that is no number does not.
    state.noteNumber(q("20"));
    state.noteNumber(q("A5"));
    EXPECT_EQ(state.fire(makeFire("f5", "o5", {})).number, q("21"));

    // A number another order holds already is not given twice; an order
    // that has its number keeps it whatever a later fire carries.
    LanFire taken = makeFire("f6", "o6", {});
    taken.number = q("8");
    EXPECT_EQ(state.fire(taken).number, q("22"));
    LanFire again = makeFire("f7", "o1", {});
    again.number = q("30");
    EXPECT_EQ(state.fire(again).number, q("7"));
    EXPECT_EQ(state.seq(), 22);
}

TEST_F(KitchenStateTest, SecondFireOfAnOrderKeepsItsNumberAndTable)
{
    LanFire first = makeFire("f1", "o1", {item("k1", std::nullopt)});
    first.tableName = q("T4");
    state.fire(first);
    state.fire(makeFire("fx", "other", {}));
    const KitchenChange second = state.fire(makeFire("f2", "o1", {item("k2", std::nullopt)}));
    EXPECT_EQ(second.number, q("1"));
    ASSERT_EQ(second.tickets.size(), 1u);
    EXPECT_FALSE(second.tickets[0].tableName);
    EXPECT_EQ(second.tickets[0].number, q("1"));
    const KitchenOrderEntry* entry = state.order(q("o1"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->tableName, q("T4"));
    // The entry keeps its place.
    EXPECT_EQ(state.orderIds().front(), q("o1"));
}

TEST_F(KitchenStateTest, ActionsMoveTheTicketAndItsReadyTime)
{
    const QString key = fireOne("f1", "o1");
    now = now.addSecs(60);
    const KitchenChange ready = state.action(key, q("ready"));
    ASSERT_EQ(ready.tickets.size(), 1u);
    EXPECT_EQ(ready.tickets[0].status, q("ready"));
    EXPECT_EQ(ready.tickets[0].readyAt, now);
    EXPECT_TRUE(ready.boardChanged);
    EXPECT_FALSE(ready.number);
    ASSERT_EQ(ready.readies.size(), 1u);
    EXPECT_EQ(ready.readies[0], (KitchenReadiness{q("1"), q("o1"), std::nullopt}));
    const QDateTime readyAt = now;

    now = now.addSecs(60);
    EXPECT_EQ(state.action(key, q("bump")).tickets[0].readyAt, readyAt);

    const KitchenChange recall = state.action(key, q("recall"));
    EXPECT_EQ(recall.tickets[0].status, q("recalled"));
    EXPECT_FALSE(recall.tickets[0].readyAt);
    EXPECT_TRUE(recall.readies.empty());
    EXPECT_EQ(state.board().preparing.size(), 1u);

    now = now.addSecs(60);
    const KitchenChange bump = state.action(key, q("bump"));
    EXPECT_EQ(bump.tickets[0].readyAt, now);
    EXPECT_EQ(bump.readies.size(), 1u);

    const KitchenChange start = state.action(key, q("start"));
    EXPECT_EQ(start.tickets[0].status, q("preparing"));
    EXPECT_EQ(start.tickets[0].readyAt, now);
    const KitchenChange priority = state.action(key, q("priority"));
    EXPECT_TRUE(priority.tickets[0].priority);
    EXPECT_EQ(priority.tickets[0].status, q("preparing"));
    EXPECT_FALSE(state.action(key, q("priority")).tickets[0].priority);
}

TEST_F(KitchenStateTest, UnknownKeysAndWordsChangeNothing)
{
    const QString key = fireOne("f1", "o1");
    const QByteArray before = state.storedText();
    EXPECT_TRUE(state.action(key, q("cook")).empty());
    EXPECT_TRUE(state.action(q("nope"), q("start")).empty());
    EXPECT_TRUE(state.cloudStatusEvent(q("nope"), q("start")).empty());
    EXPECT_EQ(state.storedText(), before);
}

TEST_F(KitchenStateTest, CloudActionsOnlyForTicketsTheBackOfficeKnows)
{
    const QString local = fireOne("f1", "o1");
    EXPECT_TRUE(state.action(local, q("start")).cloudActions.empty());

    state.cloudTicket(fromServer(R"({"ticket":{"id":"t9","stationId":"grill"},"order":{"id":"srv-9"}})"));
    const KitchenChange start = state.action(q("t9"), q("start"));
    ASSERT_EQ(start.cloudActions.size(), 1u);
    EXPECT_EQ(start.cloudActions[0], (KitchenCloudAction{q("start"), q("t9")}));
}

TEST_F(KitchenStateTest, ReadinessWaitsForEveryTicketAndRepeats)
{
    const KitchenChange fired =
        state.fire(makeFire("f1", "o1", {item("a", std::nullopt), item("b", q("drinks"))}));
    ASSERT_EQ(fired.tickets.size(), 2u);
    EXPECT_TRUE(state.action(fired.tickets[0].key, q("ready")).readies.empty());
    EXPECT_EQ(state.action(fired.tickets[1].key, q("bump")).readies.size(), 1u);
    EXPECT_EQ(state.action(fired.tickets[0].key, q("priority")).readies.size(), 1u);
}

TEST_F(KitchenStateTest, BoardListsLiveNumberedOrders)
{
    // Orders numbered 9 and 10 in preparation: 10 sorts first as text.
    for (int n = 1; n <= 10; ++n) {
        LanFire f = makeFire(("f" + std::to_string(n)).c_str(), ("o" + std::to_string(n)).c_str(),
                             {item("k", std::nullopt)});
        state.fire(f);
    }
    for (int n = 1; n <= 8; ++n)
        state.done(q(("o" + std::to_string(n)).c_str()));
    // A back-office order without a number gets the hub's next one.
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t1","stationId":"grill"},"order":{"id":"srv-x"}})"));
    // No tickets: a fire that routed nothing.
    KitchenState noTickets([this] { return now; }, routes, {});
    noTickets.fire(makeFire("e", "empty", {item("k", std::nullopt)}));
    EXPECT_TRUE(noTickets.board().preparing.empty());

    KitchenBoard board = state.board();
    ASSERT_EQ(board.preparing.size(), 3u);
    EXPECT_EQ(board.preparing[0], (BoardEntry{q("o10"), q("10"), q("fired"), std::nullopt}));
    EXPECT_EQ(board.preparing[1], (BoardEntry{q("srv:srv-x"), q("11"), q("fired"), std::nullopt}));
    EXPECT_EQ(board.preparing[2].number, q("9"));
    EXPECT_TRUE(board.ready.empty());
    state.done(q("srv:srv-x"));

    // o9 ready now, o10 a minute later: oldest first, shown for 900 s after
    // the latest ready time and still at exactly 900 s.
    const QDateTime nineReady = now;
    state.action(q("o9|grill|1|f9"), q("ready"));
    now = now.addSecs(60);
    state.action(q("o10|grill|1|f10"), q("bump"));
    board = state.board();
    EXPECT_TRUE(board.preparing.empty());
    ASSERT_EQ(board.ready.size(), 2u);
    EXPECT_EQ(board.ready[0], (BoardEntry{q("o9"), q("9"), q("ready"), nineReady}));
    EXPECT_EQ(board.ready[1].key, q("o10"));

    now = nineReady.addSecs(900);
    EXPECT_EQ(state.board().ready.size(), 2u);
    now = nineReady.addMSecs(900'001);
    board = state.board();
    ASSERT_EQ(board.ready.size(), 1u);
    EXPECT_EQ(board.ready[0].key, q("o10"));
}

// The board is kept by what changed since it was last made: after every
// kind of change it is the board a state read whole from the same stored
// form makes (every ticket tallied again), ties and the ready linger included.
TEST_F(KitchenStateTest, TheBoardFollowsEveryChangeAsAWholeTallyDoes)
{
    const auto reread = [this] {
        KitchenState whole([this] { return now; }, routes, stations);
        whole.loadJson(state.toJson());
        return whole.board();
    };
    const auto same = [](const std::vector<BoardEntry>& a, const std::vector<BoardEntry>& b) {
        return a == b;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps{
        {"fires of four orders", [&] {
             state.fire(makeFire("f0", "zz", {item("a", std::nullopt)}));
             state.fire(makeFire("f1", "o1", {item("a", std::nullopt), item("b", q("drinks"))}));
             state.fire(makeFire("f2", "o2", {item("a", std::nullopt)}));
             state.fire(makeFire("f3", "o3", {item("a", std::nullopt), item("c", std::nullopt, 2)}));
         }},
        {"one ticket of an order ready", [&] { state.action(q("o1|grill|1|f1"), q("ready")); }},
        {"the order's last ticket bumped", [&] { state.action(q("o1|bar|1|f1"), q("bump")); }},
        {"a ticket recalled", [&] { state.action(q("o1|grill|1|f1"), q("recall")); }},
        {"priority changes no column", [&] { state.action(q("o2|grill|1|f2"), q("priority")); }},
        {"a back-office ticket of an unknown order", [&] {
             state.cloudTicket(fromServer(R"({"ticket":{"id":"t1","stationId":"grill"},"order":{"id":"srv-1"}})"));
         }},
        {"the back office bumps it", [&] {
             state.cloudTicket(
                 fromServer(R"({"ticket":{"id":"t1","stationId":"grill","status":"bumped"},"order":{"id":"srv-1"}})"));
         }},
        {"a back-office ticket a fire then takes", [&] {
             state.cloudTicket(fromServer(R"({"ticket":{"id":"t2","stationId":"grill"},"order":{"id":"srv-4"}})"));
             LanFire f = makeFire("f4", "o4", {item("a", std::nullopt)});
             f.orderId = q("srv-4");
             state.fire(f);
             state.fire(makeFire("f9", "a0", {item("a", std::nullopt)}));
         }},
        {"link moves back-office tickets under a local order", [&] {
             state.cloudTicket(fromServer(R"({"ticket":{"id":"t3","stationId":"bar"},"order":{"id":"srv-2"}})"));
             state.link(q("srv-2"), q("o2"));
         }},
        {"a void", [&] { state.voidItem(q("o3"), q("c")); }},
        {"an order done", [&] { state.done(q("o2")); }},
        {"every ticket of an order ready, a minute apart", [&] {
             state.action(q("o3|grill|1|f3"), q("ready"));
             now = now.addSecs(60);
             state.action(q("o3|grill|2|f3"), q("ready"));
         }},
        {"two orders ready at the same time", [&] {
             state.action(q("o4|grill|1|f4"), q("ready"));
             state.action(q("a0|grill|1|f9"), q("ready"));
             state.action(q("o1|grill|1|f1"), q("ready"));
             // Ready at the same time: in the orders' own order.
             std::vector<QString> keys;
             for (const BoardEntry& entry : state.board().ready)
                 if (entry.readyAt == now)
                     keys.push_back(entry.key);
             EXPECT_EQ(keys, (std::vector<QString>{q("o1"), q("o3"), q("o4"), q("a0")}));
         }},
        {"the ready linger passes for some", [&] { now = now.addSecs(KitchenState::kReadyLingerSecs - 30); }},
        {"the next day numbers again from 1: equal numbers in preparation", [&] {
             now = now.addSecs(24 * 3600);
             state.fire(makeFire("f5", "o5", {item("a", std::nullopt)}));
             state.fire(makeFire("f6", "o6", {item("a", std::nullopt)}));
             state.fire(makeFire("f7", "o7", {item("a", std::nullopt)}));
         }},
        {"prune drops the old bumped tickets", [&] {
             now = now.addSecs(KitchenState::kHorizonSecs);
             state.prune(now);
         }},
        {"a fire after the prune", [&] { state.fire(makeFire("f8", "o8", {item("a", std::nullopt)})); }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        const KitchenBoard kept = state.board();
        const KitchenBoard whole = reread();
        EXPECT_TRUE(same(kept.preparing, whole.preparing));
        EXPECT_TRUE(same(kept.ready, whole.ready));
    }
    // Orders of the same number stand in the orders' own order.
    const KitchenBoard board = state.board();
    ASSERT_GE(board.preparing.size(), 2u);
    EXPECT_EQ(board.preparing[0].key, q("zz"));
    EXPECT_EQ(board.preparing[1].key, q("o5"));
}

TEST_F(KitchenStateTest, ReplayBringsTheBackOfficeUpToTheHub)
{
    struct Case {
        const char* cloud;
        const char* hub;
        std::vector<const char*> actions;
    };
    const Case cases[] = {
        {"new", "preparing", {"start"}},
        {"new", "ready", {"ready"}},
        {"new", "bumped", {"ready", "bump"}},
        {"new", "recalled", {}},
        {"new", "new", {}},
        {"ready", "bumped", {"bump"}},
        {"bumped", "preparing", {}},
        {"odd", "preparing", {"start"}},
    };
    for (const bool priority : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.cloud) + " -> " + c.hub + (priority ? " priority" : ""));
            KdsTicket t;
            t.serverId = q("s1");
            t.status = q(c.hub);
            t.priority = priority;
            std::vector<KitchenCloudAction> want;
            for (const char* a : c.actions)
                want.push_back({q(a), q("s1")});
            if (priority)
                want.push_back({q("priority"), q("s1")});
            EXPECT_EQ(state.replayFor(t, q(c.cloud)), want);
        }
    }
    KdsTicket local;
    local.status = q("bumped");
    local.priority = true;
    EXPECT_TRUE(state.replayFor(local, q("new")).empty());
}

TEST_F(KitchenStateTest, BackOfficeTicketsTakeOverTheHubsOwn)
{
    LanFire f1 = makeFire("f1", "o1", {item("a", std::nullopt)});
    state.fire(f1);
    now = now.addSecs(30);
    state.fire(makeFire("f2", "o1", {item("b", std::nullopt)}));
    state.action(q("o1|grill|1|f1"), q("bump"));

    const KitchenChange first = state.cloudTicket(
        fromServer(R"({"ticket":{"id":"t1","stationId":"grill","status":"new"},"order":{"id":"srv-1","localId":"o1","number":"40"}})"));
    ASSERT_EQ(first.tickets.size(), 1u);
    EXPECT_EQ(first.tickets[0].key, q("o1|grill|1|f1"));
    EXPECT_EQ(first.tickets[0].serverId, q("t1"));
    EXPECT_EQ(first.tickets[0].orderId, q("srv-1"));
    EXPECT_EQ(first.tickets[0].number, q("1"));
    EXPECT_EQ(first.tickets[0].status, q("bumped"));
    // The ticket keeps its status, so the board stays as it was.
    EXPECT_FALSE(first.boardChanged);
    EXPECT_EQ(first.cloudActions,
              (std::vector<KitchenCloudAction>{{q("ready"), q("t1")}, {q("bump"), q("t1")}}));
    EXPECT_EQ(state.cloudStatus(q("t1")), q("new"));
    EXPECT_EQ(state.serverOrder(q("srv-1")), q("o1"));

    // Found through the server order id this time.
    const KitchenChange second =
        state.cloudTicket(fromServer(R"({"ticket":{"id":"t2","stationId":"grill","orderId":"srv-1"}})"));
    ASSERT_EQ(second.tickets.size(), 1u);
    EXPECT_EQ(second.tickets[0].key, q("o1|grill|1|f2"));
    EXPECT_TRUE(second.cloudActions.empty());
    EXPECT_EQ(state.ticketCount(), 2);

    // The same back-office ticket again only refreshes the order id; the
    // order keeps the hub's number.
    const KitchenChange again = state.cloudTicket(
        fromServer(R"({"ticket":{"id":"t2","stationId":"grill","status":"ready"},"order":{"id":"srv-2","number":"41"}})"));
    ASSERT_EQ(again.tickets.size(), 1u);
    EXPECT_EQ(again.tickets[0].number, q("1"));
    EXPECT_EQ(again.tickets[0].orderId, q("srv-2"));
    EXPECT_EQ(again.tickets[0].status, q("new"));
    EXPECT_FALSE(again.boardChanged);
}

TEST_F(KitchenStateTest, BackOfficeTicketOfAnUnknownOrder)
{
    const KitchenChange c = state.cloudTicket(fromServer(
        R"({"ticket":{"id":"t7","stationId":"bar","status":"preparing"},"order":{"id":"srv-7","number":"12","tableName":"T2","type":"delivery"}})"));
    ASSERT_EQ(c.tickets.size(), 1u);
    EXPECT_EQ(c.tickets[0].key, q("t7"));
    EXPECT_EQ(c.tickets[0].orderLocalId, q("srv:srv-7"));
    EXPECT_EQ(c.tickets[0].status, q("preparing"));
    EXPECT_TRUE(c.cloudActions.empty());
    ASSERT_TRUE(state.order(q("srv:srv-7")));
    EXPECT_EQ(*state.order(q("srv:srv-7")), (KitchenOrderEntry{false, q("12"), q("T2"), OrderType::delivery}));
    EXPECT_EQ(c.tickets[0].number, q("12"));
    EXPECT_EQ(state.cloudStatus(q("t7")), q("preparing"));
    // Its order shows on the board under its stand-in id.
    ASSERT_EQ(state.board().preparing.size(), 1u);
    EXPECT_EQ(state.board().preparing[0].key, q("srv:srv-7"));

    // A back-office ticket without its id cannot be merged.
    const QByteArray before = state.storedText();
    EXPECT_THROW(state.cloudTicket(fromServer(R"({"ticket":{"stationId":"bar"},"order":{"id":"srv-8"}})")),
                 ArgumentError);
    EXPECT_EQ(state.storedText(), before);
}

// The back office's ticket for a fire often reaches the hub before the LAN
// fire does; the fire takes it over instead of making a second ticket.
TEST_F(KitchenStateTest, AFireTakesTheBackOfficeTicketThatCameFirst)
{
    state.cloudTicket(fromServer(
        R"({"ticket":{"id":"t1","stationId":"grill","status":"preparing","priority":true},"order":{"id":"srv-1","localId":"o1","number":"40"}})"));
    // A ticket of another course and one of another order are not taken.
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t2","stationId":"grill","course":2},"order":{"id":"srv-1","localId":"o1"}})"));
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t3","stationId":"grill"},"order":{"id":"srv-3","localId":"o3"}})"));
    ASSERT_EQ(state.order(q("o1"))->number, q("40"));

    LanFire f1 = makeFire("f1", "o1", {item("a", std::nullopt), item("tea", q("drinks"))});
    f1.at = now.addSecs(5);
    const KitchenChange fired = state.fire(f1);
    ASSERT_EQ(fired.tickets.size(), 2u);
    const KdsTicket& grill = fired.tickets[0];
    EXPECT_EQ(grill.key, q("o1|grill|1|f1"));
    EXPECT_EQ(grill.serverId, q("t1"));
    EXPECT_EQ(grill.orderId, q("srv-1"));
    EXPECT_EQ(grill.status, q("preparing"));
    EXPECT_TRUE(grill.priority);
    EXPECT_EQ(grill.firedAt, now);
    EXPECT_EQ(grill.number, q("40"));
    ASSERT_EQ(grill.items.size(), 1u);
    EXPECT_EQ(grill.items[0].id, q("a"));
    EXPECT_TRUE(fired.cloudActions.empty());
    EXPECT_FALSE(fired.tickets[1].serverId);
    EXPECT_EQ(fired.number, q("40"));
    EXPECT_FALSE(state.ticket(q("t1")));
    EXPECT_EQ(state.ticketCount(), 4);
    // Its back-office id still finds it.
    EXPECT_EQ(state.cloudStatusEvent(q("t1"), q("ready")).tickets.at(0).key, q("o1|grill|1|f1"));

    // A second fire of the same station and course finds no ticket left to
    // take and makes its own.
    const KitchenChange second = state.fire(makeFire("f2", "o1", {item("b", std::nullopt)}));
    ASSERT_EQ(second.tickets.size(), 1u);
    EXPECT_FALSE(second.tickets[0].serverId);
    EXPECT_EQ(state.ticketCount(), 5);

    // Known only by its back-office order: the fire that carries that id
    // takes the ticket, and the order keeps the number it had.
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t5","stationId":"grill"},"order":{"id":"srv-5"}})"));
    const QString standInNumber = state.order(q("srv:srv-5"))->number;
    LanFire f5 = makeFire("f5", "o5", {item("a", std::nullopt)});
    f5.orderId = q("srv-5");
    const KitchenChange linked = state.fire(f5);
    ASSERT_EQ(linked.tickets.size(), 1u);
    EXPECT_EQ(linked.tickets[0].serverId, q("t5"));
    EXPECT_EQ(linked.tickets[0].orderLocalId, q("o5"));
    EXPECT_EQ(linked.number, standInNumber);
    EXPECT_FALSE(state.order(q("srv:srv-5")));
    EXPECT_EQ(state.board().preparing.size(), 3u);
}

// Paid, cancelled or done: a fire that arrives later (a device kept it for
// hours) brings nothing back onto the screens.
TEST_F(KitchenStateTest, AFinishedOrderStaysFinished)
{
    state.fire(makeFire("f1", "o1", {item("a", std::nullopt)}));
    state.done(q("o1"));
    const KitchenChange late = state.fire(makeFire("f2", "o1", {item("b", std::nullopt)}));
    EXPECT_TRUE(late.tickets.empty());
    EXPECT_FALSE(late.boardChanged);
    EXPECT_EQ(late.number, q("1"));
    EXPECT_TRUE(state.order(q("o1"))->done);
    EXPECT_TRUE(state.knowsFire(q("f2")));
    EXPECT_EQ(state.ticketCount(), 1);

    // Finished as a back-office order before its fire came.
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t9","stationId":"grill"},"order":{"id":"srv-9"}})"));
    state.done(q("srv:srv-9"));
    LanFire f9 = makeFire("f9", "o9", {item("a", std::nullopt)});
    f9.orderId = q("srv-9");
    EXPECT_TRUE(state.fire(f9).tickets.empty());
    EXPECT_EQ(state.ticket(q("t9"))->status, q("bumped"));
    // ... or before its link came: the order stays finished under its own id.
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t8","stationId":"grill"},"order":{"id":"srv-8"}})"));
    state.done(q("srv:srv-8"));
    state.link(q("srv-8"), q("o8"));
    EXPECT_TRUE(state.order(q("o8"))->done);
    EXPECT_TRUE(state.fire(makeFire("f8", "o8", {item("a", std::nullopt)})).tickets.empty());
    EXPECT_TRUE(state.board().preparing.empty());
}

// A ticket bumped in the back office while the hub was away stays bumped
// when the hub merges the back office's copy again.
TEST_F(KitchenStateTest, ABumpInTheBackOfficeStaysBumped)
{
    const QString key = fireOne("f1", "o1");
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t1","stationId":"grill"},"order":{"id":"srv-1","localId":"o1"}})"));
    now = now.addSecs(60);
    const KitchenChange held = state.cloudTicket(
        fromServer(R"({"ticket":{"id":"t1","stationId":"grill","status":"bumped"},"order":{"id":"srv-1"}})"));
    ASSERT_EQ(held.tickets.size(), 1u);
    EXPECT_EQ(held.tickets[0].key, key);
    EXPECT_EQ(held.tickets[0].status, q("bumped"));
    EXPECT_EQ(held.tickets[0].readyAt, now);
    EXPECT_TRUE(held.boardChanged);
    EXPECT_TRUE(held.cloudActions.empty());

    // Matched for the first time while bumped there.
    const QString other = fireOne("f2", "o2");
    const KitchenChange matched = state.cloudTicket(
        fromServer(R"({"ticket":{"id":"t2","stationId":"grill","status":"bumped"},"order":{"id":"srv-2","localId":"o2"}})"));
    ASSERT_EQ(matched.tickets.size(), 1u);
    EXPECT_EQ(matched.tickets[0].key, other);
    EXPECT_EQ(matched.tickets[0].status, q("bumped"));
    EXPECT_TRUE(matched.cloudActions.empty());
    EXPECT_TRUE(state.board().preparing.empty());
}

TEST_F(KitchenStateTest, LinkMergesBackOfficeTicketsUnderTheLocalOrder)
{
    state.fire(makeFire("f1", "o1", {item("a", std::nullopt)}));
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t1","stationId":"grill"},"order":{"id":"srv-1","number":"3"}})"));
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t2","stationId":"bar"},"order":{"id":"srv-1"}})"));
    ASSERT_TRUE(state.order(q("srv:srv-1")));

    const std::vector<KitchenChange> changes = state.link(q("srv-1"), q("o1"));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].tickets.at(0).key, q("o1|grill|1|f1"));
    EXPECT_EQ(changes[0].tickets.at(0).serverId, q("t1"));
    EXPECT_EQ(changes[1].tickets.at(0).key, q("t2"));
    EXPECT_EQ(changes[1].tickets.at(0).orderLocalId, q("o1"));
    EXPECT_EQ(state.ticketCount(), 2);
    EXPECT_EQ(state.serverOrder(q("srv-1")), q("o1"));
    EXPECT_FALSE(state.order(q("srv:srv-1")));
}

TEST_F(KitchenStateTest, BackOfficeStatusEvents)
{
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t1","stationId":"grill","status":"preparing"},"order":{"id":"srv-1","number":"5"}})"));
    const QByteArray before = state.storedText();
    EXPECT_TRUE(state.cloudStatusEvent(q("t1"), q("start")).empty());
    EXPECT_TRUE(state.cloudStatusEvent(q("t1"), q("priority")).empty());
    EXPECT_EQ(state.storedText(), before);

    const KitchenChange ready = state.cloudStatusEvent(q("t1"), q("ready"));
    ASSERT_EQ(ready.tickets.size(), 1u);
    EXPECT_EQ(ready.tickets[0].status, q("ready"));
    EXPECT_TRUE(ready.cloudActions.empty());
    EXPECT_EQ(ready.readies.size(), 1u);
}

TEST_F(KitchenStateTest, VoidAndDone)
{
    const KitchenChange fired = state.fire(
        makeFire("f1", "o1", {item("a", std::nullopt), item("b", std::nullopt), item("a", std::nullopt, 2)}));
    state.fire(makeFire("f2", "o2", {item("a", std::nullopt)}));
    state.action(fired.tickets[0].key, q("start"));

    const KitchenChange voided = state.voidItem(q("o1"), q("a"));
    ASSERT_EQ(voided.tickets.size(), 2u);
    EXPECT_TRUE(voided.tickets[0].items[0].isVoid());
    EXPECT_FALSE(voided.tickets[0].items[1].isVoid());
    EXPECT_EQ(voided.tickets[0].status, q("preparing"));
    EXPECT_FALSE(voided.boardChanged);
    EXPECT_TRUE(state.voidItem(q("o1"), q("zzz")).empty());

    now = now.addSecs(120);
    state.action(fired.tickets[1].key, q("ready"));
    const QDateTime readyAt = now;
    now = now.addSecs(60);
    const KitchenChange done = state.done(q("o1"));
    ASSERT_EQ(done.tickets.size(), 2u);
    EXPECT_TRUE(done.boardChanged);
    EXPECT_EQ(done.tickets[0].readyAt, now);
    EXPECT_EQ(done.tickets[1].readyAt, readyAt);
    EXPECT_TRUE(state.order(q("o1"))->done);
    EXPECT_TRUE(state.done(q("o1")).tickets.empty());
    EXPECT_EQ(state.ticket(q("o2|grill|1|f2"))->status, q("new"));
}

TEST_F(KitchenStateTest, RefusedFireLeavesTheStateAndAResendFires)
{
    const QByteArray empty = state.storedText();
    LanFire bad = makeFire("f1", "o1", {item("a", std::nullopt), item("b", std::nullopt, 1, "two")});
    bad.orderId = q("srv-1");
    EXPECT_THROW(state.fire(bad), FormatError);
    EXPECT_EQ(state.storedText(), empty);
    EXPECT_EQ(state.seq(), 0);

    EXPECT_THROW(state.fire(makeFire("", "o1", {})), ArgumentError);
    EXPECT_THROW(state.fire(makeFire("f1", "", {})), ArgumentError);
    EXPECT_EQ(state.storedText(), empty);

    bad.items[1].qty = q("2");
    const KitchenChange resent = state.fire(bad);
    EXPECT_EQ(resent.tickets.size(), 1u);
    EXPECT_EQ(resent.number, q("1"));
}

TEST_F(KitchenStateTest, PruneDropsOldBumpedTicketsAndWhatRefersToThem)
{
    // Two days ago o1, now ready (kept); 19 hours ago o2, bumped and paid
    // (goes), and o3, bumped in the back office, never paid here (goes with
    // its last ticket).
    now = utc("2026-02-28T12:00:00Z");
    LanFire old1 = makeFire("f1", "o1", {item("a", std::nullopt)});
    state.fire(old1);
    state.action(q("o1|grill|1|f1"), q("ready"));
    now = utc("2026-03-01T17:00:00Z");
    LanFire old2 = makeFire("f2", "o2", {item("a", std::nullopt)});
    old2.orderId = q("srv-2");
    state.fire(old2);
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t2","stationId":"grill"},"order":{"id":"srv-2","localId":"o2"}})"));
    state.done(q("o2"));
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t3","stationId":"bar","status":"bumped"},"order":{"id":"srv-3","number":"8"}})"));
    // Recent: o4 bumped and paid an hour ago (kept: within the horizon).
    now = utc("2026-03-02T11:00:00Z");
    state.fire(makeFire("f4", "o4", {item("a", std::nullopt)}));
    state.done(q("o4"));
    // An order fired with nothing to route, paid: its fire goes with it.
    KitchenState bare([this] { return now; }, routes, {});

    state.prune(utc("2026-03-02T12:00:00Z"));
    EXPECT_EQ(state.ticketCount(), 2);
    EXPECT_TRUE(state.ticket(q("o1|grill|1|f1")));
    EXPECT_TRUE(state.ticket(q("o4|grill|1|f4")));
    EXPECT_EQ(state.orderIds(), (std::vector<QString>{q("o1"), q("o4")}));
    EXPECT_TRUE(state.knowsFire(q("f1")));
    EXPECT_FALSE(state.knowsFire(q("f2")));
    EXPECT_TRUE(state.knowsFire(q("f4")));
    EXPECT_FALSE(state.serverOrder(q("srv-2")));
    EXPECT_EQ(state.serverOrderCount(), 0);
    EXPECT_EQ(state.cloudStatusCount(), 0);

    // A pruned fire id is no longer held; one still held is recognised.
    EXPECT_TRUE(state.fire(makeFire("f1", "o1", {item("a", std::nullopt)})).tickets.empty());

    bare.fire(makeFire("e1", "e", {item("a", std::nullopt)}));
    bare.prune(now);
    EXPECT_TRUE(bare.knowsFire(q("e1")));
    bare.done(q("e"));
    bare.prune(now);
    EXPECT_FALSE(bare.knowsFire(q("e1")));
    EXPECT_FALSE(bare.order(q("e")));
}

TEST_F(KitchenStateTest, StoredFormReadsBackWhole)
{
    now = utc("2026-03-01T20:00:00.123Z");
    LanFire f = makeFire("f1", "o1", {item("a", std::nullopt), item("b", q("drinks"), 2)});
    f.orderId = q("srv-1");
    f.tableName = q("T1");
    state.fire(f);
    state.action(q("o1|bar|2|f1"), q("ready"));
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t9","stationId":"fry","status":"preparing"},"order":{"id":"srv-9","number":"4"}})"));
    state.cloudTicket(fromServer(R"({"ticket":{"id":"t1","stationId":"grill"},"order":{"id":"srv-1"}})"));
    state.done(q("o1"));
    // Texts that need escaping are written as the JSON writer writes them.
    LanFire odd = makeFire("f\\2", "o\"2", {item("a", std::nullopt)});
    odd.tableName = QString::fromUtf8("ط \"1\"\n\t\x01\x1f\\ \x7f");
    state.fire(odd);

    const Json stored = state.toJson();
    EXPECT_EQ(state.storedText(), QByteArray::fromStdString(stored.dump()));
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"tickets", "fires", "orders", "serverOrders", "cloudStatus", "seq",
                                              "seqDay", "fireOrders"}));
    EXPECT_EQ(stored["orders"]["o1"].dump(), R"({"number":"1","type":"dine_in","tableName":"T1","done":true})");


    KitchenState loaded([] { return QDateTime(); }, routes, stations);
    loaded.loadJson(parseJson(state.storedText().toStdString(), QStringLiteral("test")));
    EXPECT_EQ(loaded.tickets(), state.tickets());
    EXPECT_EQ(loaded.orderIds(), state.orderIds());
    EXPECT_EQ(*loaded.order(q("srv:srv-9")), *state.order(q("srv:srv-9")));
    // The back-office order keeps its number 4; the fire after it counts on.
    EXPECT_EQ(loaded.seq(), 5);
    EXPECT_EQ(loaded.seqDay(), q("2026-03-01"));
    EXPECT_TRUE(loaded.knowsFire(q("f1")));
    EXPECT_EQ(loaded.serverOrder(q("srv-1")), q("o1"));
    EXPECT_EQ(loaded.cloudStatus(q("t9")), q("preparing"));
    EXPECT_EQ(loaded.toJson(), stored);

    // A restart within the day continues its numbers.
    KitchenState restarted([this] { return now; }, routes, stations);
    restarted.loadJson(stored);
    EXPECT_EQ(restarted.nextNumber(), q("6"));
}

// A device may send empty texts where it has none: the hub holds what it
// would read back after a restart, so a ticket in memory and the stored one
// are the same ticket, and an empty back-office id ties the order to none.
TEST_F(KitchenStateTest, EmptyTextsOfAFireAreNoneAsTheStoredStateReadsThem)
{
    const LanFire f = LanFire::fromJson(js(R"({"fireId":"f1","orderLocalId":"o1","orderId":"","number":"",
        "type":"dine_in","tableName":"","notes":"","source":"","sourceEn":"","items":[
        {"key":"a","productId":"","categoryId":"","nameAr":"برجر","nameEn":"","qty":"1","notes":"","seat":null},
        {"key":"b","productId":"p-tea","categoryId":"drinks","nameAr":"شاي","nameEn":"Tea","qty":"1","notes":"hot"}]})"),
                                        now);
    const std::vector<std::pair<const char*, std::optional<QString>>> fireTexts{
        {"orderId", f.orderId}, {"number", f.number},   {"tableName", f.tableName},
        {"notes", f.notes},     {"source", f.source}, {"sourceEn", f.sourceEn},
    };
    for (const auto& [name, text] : fireTexts)
        EXPECT_FALSE(text.has_value()) << name;
    ASSERT_EQ(f.items.size(), 2u);
    EXPECT_FALSE(f.items[0].productId || f.items[0].categoryId || f.items[0].nameEn || f.items[0].notes);
    EXPECT_EQ(f.items[1].nameEn, q("Tea"));
    EXPECT_EQ(f.items[1].notes, q("hot"));

    state.fire(f);
    EXPECT_FALSE(state.serverOrder(q("")).has_value());
    KitchenState restarted([this] { return now; }, routes, stations);
    restarted.loadJson(parseJson(state.storedText().toStdString(), QStringLiteral("test")));
    EXPECT_EQ(restarted.tickets(), state.tickets());
    EXPECT_EQ(*restarted.order(q("o1")), *state.order(q("o1")));
}

TEST_F(KitchenStateTest, StoredTextFollowsEveryChange)
{
    const QString key = fireOne("f1", "o1");
    fireOne("f2", "o2");
    (void)state.storedText();
    state.action(key, q("ready"));
    EXPECT_EQ(state.storedText(), QByteArray::fromStdString(state.toJson().dump()));
    state.voidItem(q("o2"), q("k"));
    state.prune(now.addDays(5));
    EXPECT_EQ(state.storedText(), QByteArray::fromStdString(state.toJson().dump()));
    KitchenState empty([this] { return now; }, routes, stations);
    EXPECT_EQ(empty.storedText(), QByteArray::fromStdString(empty.toJson().dump()));
}

TEST_F(KitchenStateTest, OlderStoredFormAndMissingParts)
{
    // Written without the fire orders: fire ids are then kept while a held
    // ticket carries them.
    state.loadJson(js(R"({"tickets":[{"key":"o1|grill|1|f1","orderLocalId":"o1","status":"bumped",)"
                      R"("firedAt":"2026-02-01T00:00:00Z"},7],"fires":["f1","f0"],"seq":3.9})"));
    EXPECT_EQ(state.ticketCount(), 1);
    EXPECT_EQ(state.seq(), 3);
    EXPECT_EQ(state.seqDay(), QString());
    state.prune(utc("2026-02-01T10:00:00Z"));
    EXPECT_TRUE(state.knowsFire(q("f1")));
    EXPECT_FALSE(state.knowsFire(q("f0")));

    state.loadJson(Json::object());
    EXPECT_EQ(state.ticketCount(), 0);
    EXPECT_EQ(state.fireCount(), 0);
}

TEST_F(KitchenStateTest, UnreadableStoredStateIsRefusedAndLeavesTheStateAsItWas)
{
    fireOne("f1", "o1");
    const QByteArray before = state.storedText();
    struct Case {
        const char* name;
        const char* json;
    };
    const Case cases[] = {
        {"tickets_not_a_list", R"({"tickets":{}})"},
        {"fires_not_a_list", R"({"fires":"f1"})"},
        {"orders_not_an_object", R"({"orders":[]})"},
        {"order_not_an_object", R"({"orders":{"o1":3}})"},
        {"order_type_number", R"({"orders":{"o1":{"type":1}}})"},
        {"order_table_list", R"({"orders":{"o1":{"tableName":[]}}})"},
        {"server_orders_list", R"({"serverOrders":[]})"},
        {"cloud_status_text", R"({"cloudStatus":"x"})"},
        {"seq_text", R"({"seq":"3"})"},
        {"seq_day_number", R"({"seqDay":20260301})"},
        {"ticket_items_object", R"({"tickets":[{"key":"k","items":{}}]})"},
        {"not_an_object", R"([])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(state.loadJson(js(c.json)), TypeError);
        EXPECT_EQ(state.storedText(), before);
    }
    EXPECT_THROW(state.loadJson(js(R"({"tickets":[{"key":"k","items":[{"qty":"x"}]}],"seq":1})")), FormatError);
    EXPECT_THROW(state.loadJson(js(R"({"seq":1e20})")), FormatError);
    EXPECT_EQ(state.storedText(), before);
}


// A course past the kitchen's last one goes with that last one, whichever
// road the item came by: the hub device's own order hands its items over
// as they stand, a device's frame is read into the range.
TEST_F(KitchenStateTest, ACoursePastTheLastGoesWithTheLastOnTheHubDevicesOwnFireToo)
{
    RestItem late;
    late.key = q("late");
    late.nameAr = q("حلا");
    late.course = 7;
    RestItem third;
    third.key = q("third");
    third.nameAr = q("كيك");
    third.course = 3;
    const KitchenChange fired = state.fire(makeFire("f1", "o1", {LanFireItem::of(third), LanFireItem::of(late)}));
    ASSERT_EQ(fired.tickets.size(), 1u);
    EXPECT_EQ(fired.tickets[0].course, 3);
    EXPECT_EQ(fired.tickets[0].key, q("o1|grill|3|f1"));
    EXPECT_EQ(fired.tickets[0].items.size(), 2u);
}

// The back office's ticket of a course past the kitchen's last one joins the
// hub's ticket of the same items, which stands under the last course: one
// ticket for the items, whichever came first.
TEST_F(KitchenStateTest, ABackOfficeTicketOfALateCourseJoinsTheHubsTicketOfIt)
{
    struct Case {
        const char* name;
        bool cloudFirst;
    };
    for (const Case c : {Case{"the hub's ticket first", false}, Case{"the back office's ticket first", true}}) {
        SCOPED_TRACE(c.name);
        KitchenState s{[this] { return now; }, routes, stations};
        const KdsTicket cloud = fromServer(
            R"({"ticket":{"id":"t5","stationId":"grill","course":5},"order":{"id":"srv-1","localId":"o1","number":"7"}})");
        LanFire f = makeFire("f1", "o1", {item("dessert", std::nullopt, 5)});
        f.orderId = q("srv-1");
        if (c.cloudFirst)
            s.cloudTicket(cloud);
        s.fire(f);
        if (!c.cloudFirst)
            s.cloudTicket(cloud);
        ASSERT_EQ(s.ticketCount(), 1) << s.toJson().dump();
        const KdsTicket held = s.tickets().front();
        EXPECT_EQ(held.key, q("o1|grill|3|f1"));
        EXPECT_EQ(held.serverId, q("t5"));
    }
}

// One device's open tickets take at most its share of the kitchen: its
// next fire is refused while the other devices', and the hub device's own,
// are still taken. A share fills by its tickets' count (many small fires)
// or by their size (a few with long notes). Which device a ticket came
// from is in the stored form.
TEST_F(KitchenStateTest, ADeviceTakesItsShareOfTheKitchenAndNoMoreAcrossARestart)
{
    struct Case {
        const char* name;
        int noteBytes;
        int most; // fires enough to fill the share, with room to spare
    };
    for (const Case c : {Case{"by size", 64 * 1024, 200},
                         Case{"by count", 0, int(KitchenState::kMaxDeviceTickets) + 10}}) {
        SCOPED_TRACE(c.name);
        KitchenState state{[this] { return now; }, routes, stations};
        const auto fireFrom = [&](const QString& device, int n) {
            LanFire f = makeFire("x", "o", {item("k", std::nullopt)});
            f.fireId = device + QStringLiteral("-f%1").arg(n);
            f.orderLocalId = device + QStringLiteral("-o%1").arg(n);
            if (c.noteBytes > 0)
                f.notes = QString(c.noteBytes, u'n');
            return state.fire(f, device);
        };
        int fired = 0;
        while (!state.fullFor(q("d1")) && fired < c.most)
            fireFrom(q("d1"), fired++);
        ASSERT_TRUE(state.deviceFull(q("d1")));
        if (c.noteBytes == 0) {
            EXPECT_EQ(fired, KitchenState::kMaxDeviceTickets);
        }
        EXPECT_FALSE(state.full());
        EXPECT_FALSE(state.fullFor(q("d2")));
        EXPECT_FALSE(state.fullFor(QString()));
        EXPECT_FALSE(state.deviceFull(q("d2")));
        EXPECT_EQ(state.deviceOf(q("d1-o0|grill|1|d1-f0")), q("d1"));

        // The hub's own tickets count for nobody's share.
        for (int i = 0; i < 20; ++i)
            fireFrom(QString(), i);
        EXPECT_TRUE(state.deviceFull(q("d1")));
        EXPECT_FALSE(state.fullFor(q("d2")));

        // Restarted from its stored form, the hub still knows whose they are.
        KitchenState again{[this] { return now; }, routes, stations};
        again.loadJson(parseJson(state.storedText().toStdString(), QStringLiteral("stored")));
        EXPECT_TRUE(again.deviceFull(q("d1")));
        EXPECT_FALSE(again.fullFor(q("d2")));
        EXPECT_EQ(again.toJson(), state.toJson());

        // Bumped, its tickets leave its share.
        for (const KdsTicket& t : state.tickets())
            if (state.deviceOf(t.key) == q("d1"))
                state.action(t.key, q("bump"));
        EXPECT_FALSE(state.deviceFull(q("d1")));
    }
}

// All the other devices together take at most three quarters of the
// kitchen: with three devices at their share, a fourth whose own share is
// empty is refused too, while the hub device's own fires are still taken.
TEST_F(KitchenStateTest, TheOtherDevicesTogetherLeaveTheHubDeviceItsQuarter)
{
    const auto fireFrom = [&](const QString& device, int n) {
        LanFire f = makeFire("x", "o", {item("k", std::nullopt)});
        f.fireId = device + QStringLiteral("-f%1").arg(n);
        f.orderLocalId = device + QStringLiteral("-o%1").arg(n);
        return state.fire(f, device);
    };
    for (const QString& device : {q("d1"), q("d2"), q("d3")}) {
        int fired = 0;
        while (!state.deviceFull(device) && fired <= KitchenState::kMaxDeviceTickets)
            fireFrom(device, fired++);
        ASSERT_TRUE(state.deviceFull(device)) << device.toStdString();
    }
    EXPECT_FALSE(state.deviceFull(q("d4")));
    EXPECT_TRUE(state.fullFor(q("d4")));
    EXPECT_FALSE(state.full());
    EXPECT_FALSE(state.fullFor(QString()));
    // Bumping one ticket of any of them makes room for the fourth.
    state.action(state.tickets().front().key, q("bump"));
    EXPECT_FALSE(state.fullFor(q("d4")));
}

} // namespace
} // namespace pos
