// What the hub takes from a device: fires it can make, and a held state
// whose welcome always fits in what a device reads.
#include "restaurant/lan/kitchen_fire.h"
#include "restaurant/lan/kitchen_hub_frame.h"
#include "restaurant/lan/kitchen_state.h"
#include "restaurant/lan/lan_frames.h"

#include "core/errors.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);

Json itemJson(const QString& key = QStringLiteral("i1"))
{
    LanFireItem item;
    item.key = key;
    item.nameAr = QStringLiteral("شاي");
    return item.toJson();
}

Json fireJson(std::vector<Json> items)
{
    LanFire fire;
    fire.fireId = QStringLiteral("f1");
    fire.orderLocalId = QStringLiteral("o1");
    fire.at = kNow;
    Json out = fire.toJson();
    out["items"] = Json::array();
    for (Json& item : items)
        out["items"].push_back(std::move(item));
    return out;
}

Json itemWith(const char* key, Json value)
{
    Json item = itemJson();
    item[key] = std::move(value);
    return item;
}

// A fire that would hand the kitchen a quantity nobody can make, a seat or
// course it cannot show, or an endless list of items does not read; every
// one of these was taken before, or failed without a word to its device.
TEST(KitchenFireBoundsTest, AFireTheKitchenCannotMakeDoesNotRead)
{
    struct Case {
        const char* name;
        Json fire;
    };
    std::vector<Json> many(LanFire::kMaxItems + 1, itemJson());
    const Case cases[] = {
        {"qty_not_a_number", fireJson({itemWith("qty", "abc")})},
        {"qty_negative", fireJson({itemWith("qty", "-5")})},
        {"qty_zero", fireJson({itemWith("qty", "0")})},
        {"qty_forty_digits", fireJson({itemWith("qty", std::string(40, '9'))})},
        {"qty_too_many_places", fireJson({itemWith("qty", "1.00001")})},
        {"qty_an_object", fireJson({itemWith("qty", Json::object())})},
        {"seat_a_text", fireJson({itemWith("seat", "x")})},
        {"seat_negative", fireJson({itemWith("seat", -1)})},
        {"course_two_to_the_seventy", fireJson({itemWith("course", Json::parse("1180591620717411303424"))})},
        {"course_zero", fireJson({itemWith("course", 0)})},
        {"too_many_items", fireJson(many)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(LanFire::fromJson(c.fire, kNow), T1Error);
    }
}

TEST(KitchenFireBoundsTest, OrdinaryFiresStillRead)
{
    struct Case {
        const char* name;
        Json item;
        QString qty;
    };
    const Case cases[] = {
        {"qty_missing_is_one", itemWith("qty", nullptr), QStringLiteral("1")},
        {"qty_whole", itemWith("qty", "3"), QStringLiteral("3")},
        {"qty_weighed", itemWith("qty", "0.750"), QStringLiteral("0.750")},
        {"qty_largest", itemWith("qty", "9999"), QStringLiteral("9999")},
        {"qty_as_a_number", itemWith("qty", 2), QStringLiteral("2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LanFire fire = LanFire::fromJson(fireJson({c.item}), kNow);
        ASSERT_EQ(fire.items.size(), 1u);
        EXPECT_EQ(fire.items.front().qty, c.qty);
    }
    Json seated = itemWith("seat", 4);
    seated["course"] = LanFireItem::kMaxCourse;
    const LanFire fire = LanFire::fromJson(fireJson({seated}), kNow);
    EXPECT_EQ(fire.items.front().seat, 4);
    EXPECT_EQ(fire.items.front().course, LanFireItem::kMaxCourse);
    EXPECT_NO_THROW(LanFire::fromJson(fireJson(std::vector<Json>(LanFire::kMaxItems, itemJson())), kNow));
}

TEST(KitchenFireBoundsTest, ARefusalAckNamesWhyAndAnAcceptedOneStaysAsItWas)
{
    EXPECT_EQ(lanFrameText(lanAckFrame(LanAck{QStringLiteral("f1"), QStringLiteral("o1"), QStringLiteral("7")})),
              QStringLiteral(R"({"t":"ack","fireId":"f1","orderLocalId":"o1","number":"7"})"));
    const Json refused =
        lanAckFrame(LanAck{QStringLiteral("f1"), QStringLiteral("o1"), std::nullopt, QString::fromLatin1(kLanFireInvalid)});
    EXPECT_EQ(lanFrameText(refused),
              QStringLiteral(R"({"t":"ack","fireId":"f1","orderLocalId":"o1","number":null,"refused":"lan.fire_invalid"})"));
    EXPECT_EQ(readLanAck(refused).refused, QString::fromLatin1(kLanFireInvalid));
}

class KitchenWelcomeTest : public ::testing::Test {
protected:
    KitchenState state{[this] { return now; }, {}, {station()}};
    QDateTime now = kNow;

    static KitchenStation station()
    {
        KitchenStation s;
        s.id = QStringLiteral("s1");
        s.nameAr = QStringLiteral("شواية");
        return s;
    }
    // A fire of one item whose notes take about `bytes`.
    void fire(const QString& order, int n, int bytes)
    {
        LanFire f;
        f.fireId = QStringLiteral("f-%1-%2").arg(order).arg(n);
        f.orderLocalId = order;
        f.at = now;
        f.notes = QString(bytes, u'x');
        LanFireItem item;
        item.key = QStringLiteral("i%1").arg(n);
        item.nameAr = QStringLiteral("برجر");
        f.items.push_back(item);
        state.fire(f);
        now = now.addSecs(1);
    }
};

// A day's bumped tickets can outgrow what a device reads in one frame; the
// welcome then carries every ticket still to make and the most recent
// bumped ones that fit, never more than its bound.
TEST_F(KitchenWelcomeTest, TheWelcomeKeepsEveryActiveTicketAndTheRecentBumpedWithinItsBound)
{
    for (int i = 0; i < 40; ++i) {
        fire(QStringLiteral("old-%1").arg(i), i, 100 * 1024);
        state.done(QStringLiteral("old-%1").arg(i));
    }
    fire(QStringLiteral("open"), 0, 100 * 1024);
    const std::size_t bound = 1024 * 1024;
    ASSERT_GT(state.ticketsText({}).size(), 4 * bound);

    const std::string text = state.welcomeTicketsText({}, bound);
    EXPECT_LE(text.size(), bound);
    const Json tickets = Json::parse(text);
    ASSERT_TRUE(tickets.is_array());
    ASSERT_GE(tickets.size(), 2u);
    // In ticket order: the newest bumped ones, then the one still open.
    EXPECT_EQ(tickets.back()["orderLocalId"], "open");
    EXPECT_EQ(tickets[tickets.size() - 2]["orderLocalId"], "old-39");
    for (std::size_t i = 0; i + 1 < tickets.size(); ++i)
        EXPECT_EQ(tickets[i]["status"], "bumped");

    // With room for all, it is the whole list; another station's list is empty.
    EXPECT_EQ(state.welcomeTicketsText({}, std::size_t(64) * 1024 * 1024), state.ticketsText({}));
    EXPECT_EQ(state.welcomeTicketsText({QStringLiteral("s2")}, bound), "[]");
}

TEST_F(KitchenWelcomeTest, TheHubIsFullOnceItsOpenTicketsReachTheirBound)
{
    const int each = 200 * 1024;
    int fired = 0;
    while (!state.full() && fired < 100) {
        fire(QStringLiteral("o-%1").arg(fired), fired, each);
        ++fired;
    }
    EXPECT_TRUE(state.full());
    EXPECT_LE(std::size_t(fired) * each, KitchenState::kMaxActiveBytes + std::size_t(each));
    // Bumping makes room again.
    state.done(QStringLiteral("o-0"));
    state.done(QStringLiteral("o-1"));
    EXPECT_FALSE(state.full());
}

// The back office can report more tickets than a kitchen can make (a flood,
// a runaway integration): the hub takes them only up to its bounds, while a
// ticket it holds still follows the back office, and the welcome still fits
// what a device reads.
TEST_F(KitchenWelcomeTest, BackOfficeTicketsPastTheBoundsAreNotTaken)
{
    const auto cloud = [this](int n, const char* status, int bytes = 0) {
        Json data{{"ticket",
                   {{"id", QStringLiteral("t-%1").arg(n).toStdString()},
                    {"stationId", "s1"},
                    {"status", status},
                    {"items", Json::array({Json{{"id", "i"}, {"nameAr", std::string(std::size_t(bytes), 'x')}, {"qty", "1"}}})}}},
                  {"order", {{"id", QStringLiteral("srv-%1").arg(n).toStdString()}}}};
        return state.cloudTicket(KdsTicket::fromServer(data, now));
    };
    struct Case {
        const char* name;
        // Each ticket's name's size; tickets come until this many were refused.
        int bytes;
        const char* status;
    };
    const Case cases[] = {
        {"many_small_open_tickets", 0, "new"},
        {"fewer_large_open_tickets", 64 * 1024, "new"},
        {"bumped_ones_past_what_is_held", 0, "bumped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = KitchenState{[this] { return now; }, {}, {station()}};
        int taken = 0;
        int refused = 0;
        for (int n = 0; refused < 50 && n < 2 * int(KitchenState::kMaxHeldTickets); ++n) {
            const KitchenChange change = cloud(n, c.status, c.bytes);
            (change.refused ? refused : taken) += 1;
            if (change.refused) {
                EXPECT_TRUE(change.empty());
            }
        }
        EXPECT_EQ(refused, 50);
        EXPECT_EQ(state.ticketCount(), taken);
        EXPECT_LE(state.ticketCount(), KitchenState::kMaxHeldTickets);
        qsizetype open = 0;
        for (const KdsTicket& t : state.tickets())
            open += t.status != u"bumped" ? 1 : 0;
        EXPECT_LE(open, KitchenState::kMaxActiveTickets);
        const QString welcome = lanWelcomeText(QStringLiteral("hub"), QStringLiteral("hub"),
                                               state.welcomeTicketsText({}, 6u * 1024 * 1024), Json::array(), Json::array());
        EXPECT_LE(qint64(welcome.toUtf8().size()), kLanHubFrameMaxBytes);

        // A ticket the hub holds still follows the back office; a refused one
        // is taken once there is room and it is reported again.
        const KitchenChange held = cloud(0, "bumped", c.bytes);
        EXPECT_FALSE(held.refused);
        EXPECT_EQ(state.ticket(QStringLiteral("t-0"))->status, QStringLiteral("bumped"));
        if (QString(QLatin1String(c.status)) == u"new") {
            EXPECT_FALSE(state.full());
            EXPECT_FALSE(cloud(taken, c.status, c.bytes).refused);
        }
    }
}

// A fire as a device sends it: one item for each course given.
Json fireFrameOf(const QString& fireId, const QString& order, const std::vector<int>& courses)
{
    LanFire fire;
    fire.fireId = fireId;
    fire.orderLocalId = order;
    fire.at = kNow;
    for (std::size_t i = 0; i < courses.size(); ++i) {
        LanFireItem item;
        item.key = QStringLiteral("i%1").arg(i);
        item.nameAr = QStringLiteral("برجر");
        item.course = courses[i];
        fire.items.push_back(item);
    }
    return lanFireFrame(fire);
}

// A back-office ticket of an order the hub does not know.
KdsTicket cloudTicketOf(int n, const char* status, const QDateTime& now)
{
    Json data{{"ticket", {{"id", QStringLiteral("t-%1").arg(n).toStdString()}, {"stationId", "s1"}, {"status", status}}},
              {"order", {{"id", QStringLiteral("srv-%1").arg(n).toStdString()}}}};
    return KdsTicket::fromServer(data, now);
}

// However much the back office feeds the hub, the branch's own fires are
// still taken, before and after a restart of the hub; what the back office
// feeds past its own bound is not taken.
TEST_F(KitchenWelcomeTest, TheBackOfficeNeverLocksTheBranchsOwnFiresOut)
{
    int refused = 0;
    for (int n = 0; refused == 0 && n < 2 * int(KitchenState::kMaxActiveTickets); ++n)
        refused += state.cloudTicket(cloudTicketOf(n, "new", now)).refused ? 1 : 0;
    ASSERT_EQ(refused, 1);
    EXPECT_EQ(state.ticketCount(), KitchenState::kMaxCloudTickets);

    const auto takes = [](KitchenState& hub, const QString& fireId) {
        const HubFrameOutcome outcome = applyHubFrame(hub, fireFrameOf(fireId, QStringLiteral("o-") + fireId, {1}), kNow);
        EXPECT_TRUE(outcome.ack && !outcome.ack->refused) << (outcome.ack ? outcome.ack->refused->toStdString() : "");
        EXPECT_TRUE(outcome.change && outcome.change->tickets.size() == 1u);
    };
    {
        SCOPED_TRACE("running");
        takes(state, QStringLiteral("f1"));
    }
    KitchenState restarted{[this] { return now; }, {}, {station()}};
    restarted.loadJson(state.toJson());
    {
        SCOPED_TRACE("after a restart");
        takes(restarted, QStringLiteral("f2"));
        EXPECT_TRUE(restarted.cloudTicket(cloudTicketOf(90000, "new", now)).refused);
    }
}

// An item's course is one of the three an order offers (starters, mains,
// desserts): a fire of items each in
// a course of its own makes no more tickets a station than an order has
// courses, so one device cannot fill the kitchen with a few fires.
TEST_F(KitchenWelcomeTest, OneFireMakesNoMoreTicketsThanAnOrderHasCourses)
{
    std::vector<int> courses;
    for (int c = 1; c <= 99; ++c)
        courses.push_back(c);
    for (int f = 0; f < 41; ++f) {
        const HubFrameOutcome outcome =
            applyHubFrame(state, fireFrameOf(QStringLiteral("f%1").arg(f), QStringLiteral("o%1").arg(f), courses), kNow);
        ASSERT_TRUE(outcome.ack && !outcome.ack->refused) << f;
        ASSERT_TRUE(outcome.change);
        EXPECT_EQ(outcome.change->tickets.size(), 3u) << f;
        std::size_t items = 0;
        for (const KdsTicket& t : outcome.change->tickets) {
            EXPECT_GE(t.course, 1);
            EXPECT_LE(t.course, 3);
            items += t.items.size();
        }
        // Every item still reaches the kitchen.
        EXPECT_EQ(items, courses.size());
    }
    EXPECT_FALSE(state.full());
    EXPECT_EQ(state.ticketCount(), 41 * 3);
}

// A hub that holds as many tickets as it keeps makes room for a fire from
// the finished ones, the oldest first; what is still to make stays.
TEST_F(KitchenWelcomeTest, AHubAtItsBoundMakesRoomFromFinishedTickets)
{
    Json stored = state.toJson();
    Json& tickets = stored["tickets"];
    const qsizetype held = KitchenState::kMaxHeldTickets;
    for (qsizetype n = 0; n < held; ++n) {
        KdsTicket t;
        t.key = QStringLiteral("old-%1|s1|1|f").arg(n);
        t.stationId = QStringLiteral("s1");
        t.orderLocalId = QStringLiteral("old-%1").arg(n);
        // A few are still being made; the rest are done with.
        t.status = n % 1000 == 0 ? QStringLiteral("preparing") : QStringLiteral("bumped");
        t.firedAt = now.addSecs(-3600 + n / 10);
        tickets.push_back(t.toJson());
    }
    state.loadJson(stored);
    ASSERT_EQ(state.ticketCount(), held);

    const HubFrameOutcome outcome = applyHubFrame(state, fireFrameOf(QStringLiteral("new"), QStringLiteral("o-new"), {1}), kNow);
    ASSERT_TRUE(outcome.ack && !outcome.ack->refused);
    EXPECT_LE(state.ticketCount(), held);
    EXPECT_TRUE(state.ticket(QStringLiteral("o-new|s1|1|new")));
    EXPECT_FALSE(state.ticket(QStringLiteral("old-1|s1|1|f")));
    EXPECT_TRUE(state.ticket(QStringLiteral("old-%1|s1|1|f").arg(held - 1)));
    for (qsizetype n = 0; n < held; n += 1000)
        EXPECT_TRUE(state.ticket(QStringLiteral("old-%1|s1|1|f").arg(n))) << n;
}

} // namespace
} // namespace pos
