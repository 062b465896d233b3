// What the hub makes of a device's frame: a fire taken once and answered
// with its number, a fire it cannot take refused by name, the other frames
// applied through their readers.
#include "restaurant/lan/kitchen_hub_frame.h"

#include "core/errors.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);

KitchenStation grill()
{
    KitchenStation s;
    s.id = QStringLiteral("s1");
    s.nameAr = QStringLiteral("شواية");
    return s;
}

Json fireFrame(const QString& fireId, const QString& order, int bytesOfNotes = 0)
{
    LanFire fire;
    fire.fireId = fireId;
    fire.orderLocalId = order;
    fire.at = kNow;
    fire.notes = QString(bytesOfNotes, u'n');
    LanFireItem item;
    item.key = QStringLiteral("i1");
    item.nameAr = QStringLiteral("برجر");
    fire.items.push_back(item);
    return lanFireFrame(fire);
}

class HubFrameTest : public ::testing::Test {
protected:
    KitchenState state{[] { return kNow; }, {}, {grill()}};

    HubFrameOutcome apply(const Json& frame) { return applyHubFrame(state, frame, kNow); }
};

// Sent again, a fire the hub took is answered as the first time, even by a
// hub that is full meanwhile; a new fire then is refused, and a fire that
// does not read is refused by its id without taking anything.
TEST_F(HubFrameTest, AFireIsTakenOnceAndAnsweredByItsIdOrRefusedByName)
{
    const HubFrameOutcome taken = apply(fireFrame(QStringLiteral("f1"), QStringLiteral("o1")));
    ASSERT_TRUE(taken.change && taken.ack);
    EXPECT_EQ(taken.change->tickets.size(), 1u);
    EXPECT_FALSE(taken.ack->refused);
    ASSERT_TRUE(taken.ack->number);
    EXPECT_EQ(taken.ack->number, taken.change->number);

    for (int i = 0; !state.full(); ++i)
        ASSERT_FALSE(apply(fireFrame(QStringLiteral("big-%1").arg(i), QStringLiteral("big-%1").arg(i), 200 * 1024))
                         .ack->refused);
    const qsizetype held = state.ticketCount();
    const HubFrameOutcome again = apply(fireFrame(QStringLiteral("f1"), QStringLiteral("o1")));
    ASSERT_TRUE(again.ack);
    EXPECT_FALSE(again.ack->refused);
    EXPECT_EQ(again.ack->number, taken.ack->number);

    Json unreadable = fireFrame(QStringLiteral("f3"), QStringLiteral("o3"));
    unreadable["fire"]["items"][0]["qty"] = "abc";
    struct Case {
        const char* name;
        Json frame;
        const char* refused;
    };
    const Case cases[] = {
        {"new_fire_to_a_full_hub", fireFrame(QStringLiteral("f2"), QStringLiteral("o2")), kLanHubFull},
        {"fire_that_does_not_read", unreadable, kLanFireInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HubFrameOutcome refused = apply(c.frame);
        ASSERT_TRUE(refused.ack);
        EXPECT_EQ(refused.ack->refused, QString::fromLatin1(c.refused));
        EXPECT_EQ(refused.ack->fireId, readLanFireHead(c.frame).fireId);
        EXPECT_EQ(refused.ack->orderLocalId, readLanFireHead(c.frame).orderLocalId);
        EXPECT_FALSE(refused.change);
        EXPECT_EQ(state.ticketCount(), held);
    }
}

// A frame that names nothing the hub can act on throws (the server reports
// it and keeps the link); one of a type the hub does not handle changes
// nothing.
TEST_F(HubFrameTest, OtherFramesApplyThroughTheirReaders)
{
    apply(fireFrame(QStringLiteral("f1"), QStringLiteral("o1")));
    const QString key = state.tickets().front().key;
    const HubFrameOutcome ready = apply(lanActionFrame(key, QStringLiteral("ready")));
    ASSERT_TRUE(ready.change);
    ASSERT_EQ(ready.change->tickets.size(), 1u);
    EXPECT_EQ(ready.change->tickets.front().status, QStringLiteral("ready"));
    EXPECT_FALSE(ready.ack);
    const HubFrameOutcome linked = apply(lanLinkFrame({QStringLiteral("o1"), QStringLiteral("srv-1"), std::nullopt}));
    ASSERT_TRUE(linked.linked);
    EXPECT_EQ(state.serverOrder(QStringLiteral("srv-1")), QStringLiteral("o1"));
    EXPECT_TRUE(apply(lanDoneFrame(QStringLiteral("o1"))).change);

    struct Case {
        const char* name;
        Json frame;
    };
    const Case throwing[] = {
        {"fire_without_its_id", Json{{"t", "fire"}, {"fire", {{"orderLocalId", "o9"}}}}},
        {"fire_without_a_body", Json{{"t", "fire"}, {"fire", "x"}}},
        {"action_unknown", lanActionFrame(key, QStringLiteral("explode"))},
        {"void_without_an_item", Json{{"t", "void"}, {"orderLocalId", "o1"}}},
        {"done_without_an_order", Json{{"t", "done"}}},
        {"link_without_a_server_id", Json{{"t", "link"}, {"orderLocalId", "o1"}}},
    };
    for (const Case& c : throwing) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(apply(c.frame), T1Error);
    }
    const Case ignored[] = {
        {"welcome_from_a_device", lanWelcomeFrame(std::nullopt, QString(), {}, {})},
        {"no_type", Json{{"orderLocalId", "o1"}}},
        {"type_not_a_text", Json{{"t", 5}}},
    };
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.name);
        const HubFrameOutcome out = apply(c.frame);
        EXPECT_FALSE(out.change || out.linked || out.ack);
    }
}

} // namespace
} // namespace pos
