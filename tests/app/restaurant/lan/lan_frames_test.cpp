/*
 * Pins the frames of the kitchen link from both sides: the writers against exact wire text, then
 * the readers against what the writers produced. A frame that lacks what it is about must throw
 * T1Error, whereas a bad ticket inside a list is skipped and text that is no JSON object within
 * the limit gives no frame. The last tests cover how a hello's mode and stations choose the
 * tickets a client gets, and the names of the link states. The tests share only a fixed time and
 * two builders, so they do not depend on each other's order.
 */
#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_status.h"

#include "core/errors.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// Fixed, so that a time written into a frame can be compared exactly after reading; the readers
// also get it as their current time.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);

// The order id follows from the key, so key "a" gives order "o-a" and tickets with different keys
// belong to different orders.
KdsTicket ticket(const QString& key, const QString& station)
{
    KdsTicket t;
    t.key = key;
    t.stationId = station;
    t.orderLocalId = QStringLiteral("o-") + key;
    t.firedAt = kNow;
    return t;
}

// readyAt stays unset, which the board case below expects on the wire as null.
BoardEntry entry(const QString& key, const QString& status)
{
    BoardEntry e;
    e.key = key;
    e.number = QStringLiteral("12");
    e.status = status;
    return e;
}

// Every frame as it goes on the wire: "t" first, its fields in order, an
// absent field as null.
TEST(LanFramesTest, FramesAreWrittenFieldByFieldInOrder)
{
    // deviceId is left unset on purpose: the expected text shows it as null, not left out.
    LanHello hello;
    hello.code = QStringLiteral("482913");
    hello.name = QStringLiteral("Handheld 2");
    hello.mode = QStringLiteral("waiter");
    hello.stations = {QStringLiteral("s1")};
    LanFire fire;
    fire.fireId = QStringLiteral("f1");
    fire.orderLocalId = QStringLiteral("o1");
    fire.at = kNow;
    struct Case {
        const char* name;
        Json frame;
        // Null where the text is not compared; such a row still has its type and first key
        // checked.
        const char* wire;
    };
    const Case cases[] = {
        {"hello", hello.toJson(),
         R"({"t":"hello","code":"482913","deviceId":null,"name":"Handheld 2","mode":"waiter","stations":["s1"]})"},
        {"fire", lanFireFrame(fire), nullptr},
        {"action", lanActionFrame(QStringLiteral("k1"), QStringLiteral("ready")),
         R"({"t":"action","key":"k1","action":"ready"})"},
        {"void", lanVoidFrame(QStringLiteral("o1"), QStringLiteral("i3")), R"({"t":"void","orderLocalId":"o1","itemKey":"i3"})"},
        {"done", lanDoneFrame(QStringLiteral("o1")), R"({"t":"done","orderLocalId":"o1"})"},
        {"link", lanLinkFrame({QStringLiteral("o1"), QStringLiteral("srv-9"), std::nullopt}),
         R"({"t":"link","orderLocalId":"o1","orderId":"srv-9","number":null})"},
        {"ping", lanPingFrame(Json(7)), R"({"t":"ping","id":7})"},
        {"error", lanErrorFrame(), R"({"t":"error","code":"lan.code_invalid"})"},
        {"pong", lanPongFrame(Json("x")), R"({"t":"pong","id":"x"})"},
        {"ack", lanAckFrame({QStringLiteral("f1"), QStringLiteral("o1"), std::nullopt}),
         R"({"t":"ack","fireId":"f1","orderLocalId":"o1","number":null})"},
        {"board", lanBoardFrame({{entry(QStringLiteral("o1"), QStringLiteral("fired"))}, {}}),
         R"({"t":"board","preparing":[{"key":"o1","number":"12","status":"fired","readyAt":null}],"ready":[]})"},
        {"ready", lanReadyFrame({QStringLiteral("o1"), QStringLiteral("12"), std::nullopt}),
         R"({"t":"ready","orderLocalId":"o1","number":"12","tableName":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This relies on Json keeping insertion order. With sorted keys a hello would begin with
        // "code" and this would fail.
        EXPECT_EQ(c.frame.begin().key(), "t");
        // The row's name doubles as the expected type, so a new row must be named exactly like its
        // frame's "t".
        EXPECT_EQ(lanFrameType(c.frame), QString::fromLatin1(c.name));
        if (c.wire) {
            EXPECT_EQ(lanFrameText(c.frame), QString::fromUtf8(c.wire));
        }
    }
    // The welcome is flat: the board's two lists stand beside the tickets, not inside a board
    // object. Only the keys and their order are checked here; the values are compared in the round
    // trip below.
    const Json welcome = lanWelcomeFrame(QStringLiteral("hub-1"), QStringLiteral("Main"), {ticket(QStringLiteral("a"), QStringLiteral("s1"))}, {});
    std::vector<std::string> keys;
    for (auto it = welcome.begin(); it != welcome.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"t", "hub", "name", "tickets", "preparing", "ready"}));
    // Makes up for the fire row without wire text: the body under "fire" must be what the fire
    // itself writes.
    EXPECT_EQ(lanFireFrame(fire)["fire"], fire.toJson());
}

// A field renamed in only the writer or only the reader fails here; one renamed in both passes
// here and is caught by the wire texts above.
TEST(LanFramesTest, ReadersGiveBackWhatWasWritten)
{
    LanFire fire;
    fire.fireId = QStringLiteral("f1");
    fire.orderLocalId = QStringLiteral("o1");
    fire.tableName = QStringLiteral("T4");
    fire.at = kNow;
    EXPECT_EQ(readLanFire(lanFireFrame(fire), kNow), fire);
    // A kept fire's head reads whatever the rest of it holds.
    Json kept = lanFireFrame(fire);
    // The items are now a text where a list belongs. The head needs just the two ids and the time,
    // so it still reads, and a fire that cannot be taken can still be answered by its id.
    kept["fire"]["items"] = "not a list";
    const LanFireHead head = readLanFireHead(kept);
    EXPECT_EQ(head.fireId, fire.fireId);
    EXPECT_EQ(head.orderLocalId, fire.orderLocalId);
    EXPECT_EQ(head.at, kNow);
    // Without a body the head does not throw; its time is simply invalid.
    EXPECT_FALSE(readLanFireHead(Json{{"t", "fire"}}).at.isValid());

    const std::vector<KdsTicket> tickets{ticket(QStringLiteral("a"), QStringLiteral("s1")),
                                         ticket(QStringLiteral("b"), QStringLiteral("s2"))};
    const LanBoard board{{entry(QStringLiteral("o1"), QStringLiteral("fired"))}, {entry(QStringLiteral("o2"), QStringLiteral("ready"))}};
    // The board goes in as one value, is spread over the frame by the writer and must come out of
    // the reader as a board again.
    const LanWelcome welcome = readLanWelcome(lanWelcomeFrame(QStringLiteral("hub-1"), QStringLiteral("Main"), tickets, board), kNow);
    EXPECT_EQ(welcome.hub, QStringLiteral("hub-1"));
    EXPECT_EQ(welcome.name, QStringLiteral("Main"));
    EXPECT_EQ(welcome.tickets.tickets, tickets);
    EXPECT_EQ(welcome.board.preparing, board.preparing);
    EXPECT_EQ(welcome.board.ready, board.ready);
    EXPECT_EQ(readLanTickets(lanTicketsFrame(tickets), kNow).tickets, tickets);

    const LanAction action = readLanAction(lanActionFrame(QStringLiteral("k"), QStringLiteral("priority")));
    EXPECT_EQ(action.key, QStringLiteral("k"));
    EXPECT_EQ(action.action, QStringLiteral("priority"));
    const LanLink link = readLanLink(lanLinkFrame({QStringLiteral("o1"), QStringLiteral("srv"), QStringLiteral("4")}));
    EXPECT_EQ(link.number, QStringLiteral("4"));
    const LanAck ack = readLanAck(lanAckFrame({QStringLiteral("f1"), QStringLiteral("o1"), std::nullopt}));
    EXPECT_EQ(ack.fireId, QStringLiteral("f1"));
    EXPECT_FALSE(ack.number);
    const ReadyNotice notice{QStringLiteral("o1"), std::nullopt, QStringLiteral("T4")};
    EXPECT_EQ(readLanReady(lanReadyFrame(notice)), notice);
    const LanVoid voided = readLanVoid(lanVoidFrame(QStringLiteral("o1"), QStringLiteral("i1")));
    EXPECT_EQ(voided.itemKey, QStringLiteral("i1"));
    EXPECT_EQ(readLanDone(lanDoneFrame(QStringLiteral("o1"))), QStringLiteral("o1"));
    // The id comes back as the JSON it was, here an object; the wire test uses a number and a
    // text.
    EXPECT_EQ(readLanPing(lanPingFrame(Json{{"n", 7}})), (Json{{"n", 7}}));
    // Only a text is a network code.
    EXPECT_EQ(LanHello::codeOf(Json{{"t", "hello"}, {"code", "042913"}}), QStringLiteral("042913"));
    // As a number, 042913 would have lost its leading zero, so a number reads as an empty code
    // instead of being turned into digits.
    EXPECT_EQ(LanHello::codeOf(Json{{"t", "hello"}, {"code", 42913}}), QString());
}

// A frame a handler cannot act on is refused whole, with an error the hub's
// handler reports.
TEST(LanFramesTest, FramesMissingWhatTheyAreAboutAreRefused)
{
    // The writer accepts a fire whose order id is empty; it is the reader that refuses it.
    LanFire noOrder;
    noOrder.fireId = QStringLiteral("f1");
    struct Case {
        const char* name;
        // A function, so that the read runs inside EXPECT_THROW and not while the table is being
        // built.
        std::function<void()> read;
    };
    // An id that is present but empty counts as missing, as in the done row and the fire built
    // from noOrder.
    const Case cases[] = {
        {"fire_without_a_body", [] { readLanFire(Json{{"t", "fire"}}, kNow); }},
        {"fire_body_not_an_object", [] { readLanFire(Json{{"t", "fire"}, {"fire", Json::array()}}, kNow); }},
        {"fire_without_its_order", [&] { readLanFire(lanFireFrame(noOrder), kNow); }},
        {"fire_without_its_id", [] { readLanFire(Json{{"t", "fire"}, {"fire", {{"orderLocalId", "o1"}}}}, kNow); }},
        {"action_without_a_key", [] { readLanAction(Json{{"t", "action"}, {"action", "ready"}}); }},
        {"action_unknown", [] { readLanAction(lanActionFrame(QStringLiteral("k"), QStringLiteral("explode"))); }},
        {"void_without_an_item", [] { readLanVoid(Json{{"t", "void"}, {"orderLocalId", "o1"}}); }},
        {"done_without_an_order", [] { readLanDone(Json{{"t", "done"}, {"orderLocalId", ""}}); }},
        {"link_without_a_server_id", [] { readLanLink(Json{{"t", "link"}, {"orderLocalId", "o1"}}); }},
        {"ack_without_a_fire", [] { readLanAck(Json{{"t", "ack"}}); }},
        {"ready_without_an_order", [] { readLanReady(Json{{"t", "ready"}, {"number", "3"}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.read(), T1Error);
    }
}

// Four elements go in: two good tickets around a bad object and a bare number. Both good ones must
// come out in order, and the count of unreadable ones is 1, so not each skipped element raises it.
TEST(LanFramesTest, OneUnreadableTicketCostsOnlyItself)
{
    Json frame = lanTicketsFrame({ticket(QStringLiteral("a"), QStringLiteral("s1"))});
    frame["tickets"].push_back(Json{{"key", "bad"}, {"items", "not a list"}});
    frame["tickets"].push_back(42);
    frame["tickets"].push_back(ticket(QStringLiteral("b"), QStringLiteral("s2")).toJson());
    const LanTicketList list = readLanTickets(frame, kNow);
    ASSERT_EQ(list.tickets.size(), 2u);
    EXPECT_EQ(list.tickets[1].key, QStringLiteral("b"));
    EXPECT_EQ(list.unreadable, 1);
    // A "tickets" that is no list reads as an empty list; it does not throw.
    EXPECT_TRUE(readLanTickets(Json{{"t", "tickets"}, {"tickets", "x"}}, kNow).tickets.empty());
}

TEST(LanFramesTest, OnlyJsonObjectsWithinTheLimitAreFrames)
{
    struct Case {
        const char* name;
        QString text;
        bool read;
    };
    // The size rows count the 8 characters around the value, {"a":" and "}: 92 letters make
    // exactly 100 bytes and are read, 93 make 101 and are not. The 60 Arabic letters make only 68
    // characters but 128 bytes, so a limit counted in characters would let them pass.
    const Case cases[] = {
        {"object", QStringLiteral(R"({"t":"ping","id":1})"), true},
        {"not_json", QStringLiteral("{t:1"), false},
        {"array", QStringLiteral("[1,2]"), false},
        {"text", QStringLiteral("\"hello\""), false},
        {"nested_past_the_depth_limit", QStringLiteral("{\"a\":") + QString(300, u'[') + QString(300, u']') + u'}', false},
        {"at_the_size_limit", QStringLiteral("{\"a\":\"") + QString(100 - 8, u'x') + QStringLiteral("\"}"), true},
        {"over_the_size_limit", QStringLiteral("{\"a\":\"") + QString(101 - 8, u'x') + QStringLiteral("\"}"), false},
        // Arabic letters are two bytes each in UTF-8: 60 of them pass 100 bytes.
        {"over_in_utf8_bytes", QStringLiteral("{\"a\":\"") + QString(60, QChar(0x0634)) + QStringLiteral("\"}"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is handed in, which keeps the texts short.
        EXPECT_EQ(readLanFrame(c.text, 100).has_value(), c.read);
    }
}

TEST(LanFramesTest, HellosDecideWelcomesAndTicketFrames)
{
    const std::vector<KdsTicket> tickets{ticket(QStringLiteral("a"), QStringLiteral("s1")),
                                         ticket(QStringLiteral("b"), QStringLiteral("s2"))};
    // Shows the defaults: no mode reads as cashier, no device id stays absent, and a station given
    // as the number 2 becomes the text "2".
    const LanHello minimal = LanHello::fromJson(Json{{"t", "hello"}, {"stations", Json::array({"s1", 2})}});
    EXPECT_EQ(minimal.mode, QStringLiteral("cashier"));
    EXPECT_FALSE(minimal.deviceId);
    EXPECT_EQ(minimal.stations, QStringList({QStringLiteral("s1"), QStringLiteral("2")}));

    struct Case {
        const char* name;
        QString mode;
        QStringList stations;
        std::vector<KdsTicket> welcome;
        // Whether the client is sent a change that concerns only the ticket at s2.
        bool wantsChangeOfS2;
    };
    // An empty station list means all stations. The waiter row shows the difference between the
    // two questions: its stations narrow the welcome to the ticket at s2, yet a change at s2 is
    // not sent to it, because changes go to kitchens only.
    const Case cases[] = {
        {"kitchen_all_stations", QStringLiteral("kitchen"), {}, tickets, true},
        {"kitchen_s1", QStringLiteral("kitchen"), {QStringLiteral("s1")}, {tickets[0]}, false},
        {"kitchen_s1_and_s2", QStringLiteral("kitchen"), {QStringLiteral("s1"), QStringLiteral("s2")}, tickets, true},
        {"waiter_s2", QStringLiteral("waiter"), {QStringLiteral("s2")}, {tickets[1]}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LanHello hello;
        hello.mode = c.mode;
        hello.stations = c.stations;
        EXPECT_EQ(hello.welcomeTickets(tickets), c.welcome);
        EXPECT_EQ(hello.wantsTickets({tickets[1]}), c.wantsChangeOfS2);
        // A change touching one of its stations brings it every changed ticket.
        EXPECT_EQ(hello.wantsTickets(tickets), hello.isKitchen());
    }
}

TEST(LanFramesTest, LinkStatusNamesReadBack)
{
    // The states are listed by hand, so a new one is not covered until it is added here.
    for (LanStatus status : {LanStatus::off, LanStatus::connecting, LanStatus::connected, LanStatus::lost, LanStatus::hub})
        EXPECT_EQ(parseLanStatus(lanStatusName(status)), status);
    EXPECT_FALSE(parseLanStatus(QStringLiteral("online")));
}

} // namespace
} // namespace pos
