/*
 * Takes a till through its pairing with the back office, from the first start to unpairing. SetUp
 * runs init() on a till that is not paired yet; a test then pairs through pair() or the pairDemo()
 * shortcut, with the fake back office answering normally or from a script. Pairing spreads its
 * result over the phase, the store, the secrets and the timer, so the tests read these together: a
 * refused pairing must leave them untouched, and unpairing must clear the device and its secrets
 * but keep profiles and settings. Calling make() and then init() again stands for a restart over
 * the same storage.
 */
#include "controller_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

class PairingTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        await(controller->init());
    }
};

TEST_F(PairingTest, PairingStoresTheDeviceAndStartsTheTill)
{
    // The code is given with spaces and a line break around it, as a paste might leave them; the
    // request must carry it trimmed.
    await(controller->pair(QStringLiteral("  DEMO-1234 \n")));
    const Json sent = office.requestsTo(QStringLiteral("/v1/devices/pair")).first().json();
    EXPECT_EQ(sent.value("code", ""), "DEMO-1234");
    EXPECT_EQ(sent.value("model", ""), "Acme T2");
    EXPECT_EQ(sent.value("platform", ""), "windows");
    EXPECT_EQ(sent.value("deviceTime", ""), "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_TRUE(controller->online());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(controller->serverOffsetMs(), 0);
    EXPECT_EQ(controller->staff().size(), 4);
    EXPECT_TRUE(secrets.values().contains(QStringLiteral("t1.pos.device")));
    EXPECT_EQ(store->kvJson(QStringLiteral("device"))->value("code", ""), "T01");
    EXPECT_TRUE(store->kvJson(QStringLiteral("posSettings")).has_value());
    // Pairing leaves work running in the background, so the restaurant's start is counted only
    // after settle().
    await(controller->settle());
    ASSERT_NE(restaurant, nullptr);
    EXPECT_EQ(restaurant->starts, 1);

    // The next start finds the device and its token.
    make();
    await(controller->init());
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    // make() has replaced the controller, so the device id can only have come from what the first
    // one stored.
    EXPECT_EQ(controller->device()->deviceId, office.state().devices.first().deviceId);
}

TEST_F(PairingTest, RefusedPairingShowsTheServerMessageAndChangesNothing)
{
    const PosError e = refusal(controller->pair(QStringLiteral("WRONG")));
    EXPECT_EQ(e.code(), QStringLiteral("device.pair_code_invalid"));
    EXPECT_EQ(e.messageEn(), QStringLiteral("The pairing code is wrong. Check it in the back office."));
    EXPECT_EQ(controller->phase(), PosPhase::unpaired);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(secrets.values().isEmpty());
}

TEST_F(PairingTest, PairingReplyWithoutIdentityIsInvalid)
{
    const Json complete{{"deviceToken", "dtk-1"}, {"deviceId", "d-1"}, {"tenantId", "t-demo"}, {"code", "T01"},
                        {"name", "Till"}, {"mode", "cashier"}};
    for (const char* missing : {"deviceId", "tenantId", "code", "deviceToken"}) {
        SCOPED_TRACE(missing);
        // Json() stands for a field left out and Json("") for one that is there but empty. Both
        // must be refused, or the till would store an identity it cannot use.
        for (const Json& bad : {Json(), Json("")}) {
            Json reply = complete;
            if (bad.is_null())
                reply.erase(missing);
            else
                reply[missing] = bad;
            office.script(QStringLiteral("/v1/devices/pair"), FakeReply::json(reply));
            const PosError e = refusal(controller->pair(QStringLiteral("DEMO-1234")));
            EXPECT_EQ(e.code(), QStringLiteral("response.invalid"));
            EXPECT_EQ(controller->phase(), PosPhase::unpaired);
            EXPECT_FALSE(store->kv(QStringLiteral("device")).has_value());
            EXPECT_TRUE(secrets.values().isEmpty());
        }
    }
}

TEST_F(PairingTest, UnpairWithPendingItemsRefusesWithTheCount)
{
    pairDemo();
    for (int i = 0; i < 3; ++i) {
        NewOutboxItem item;
        // The keys k0, k1 and k2 differ, so these are three separate operations and the count in
        // the message must be 3.
        item.idem = QStringLiteral("k%1").arg(i);
        item.kind = QStringLiteral("drawer_op");
        item.occurredAt = QStringLiteral("2026-01-01T03:00:00.000+03:00");
        item.userId = QStringLiteral("u-cashier");
        store->enqueue(item);
    }
    // The queue gets its chance to be sent, as after a real write. Without this, three pending
    // items would say nothing about whether they can wait.
    controller->afterWrite();
    await(controller->settle());
    ASSERT_EQ(controller->outboxCount(OutboxStatus::pending), 3) << "nobody signed in: the items wait";
    const PosError e = refusal(controller->unpair());
    EXPECT_EQ(e.code(), QStringLiteral("pos.unpair_pending"));
    EXPECT_TRUE(e.messageAr().contains(QStringLiteral("فيه 3 عمليات")));
    EXPECT_TRUE(e.messageEn().startsWith(QStringLiteral("There are 3 operations")));
    // The refusal comes before anything is cleared: the till is still paired and its device secret
    // is still there.
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_TRUE(secrets.values().contains(QStringLiteral("t1.pos.device")));
}

TEST_F(PairingTest, UnpairForgetsEverySecretTheDeviceStoredEvenOffline)
{
    pairDemo();
    // Two members sign in, so that the device has dealt with more people than the one in session
    // when it is unpaired.
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(controller->pinLogin(member(QStringLiteral("u-super")), QStringLiteral("2222")));
    // The supervisor leaves the branch: no longer on the staff list.
    office.state().staff.removeLast();
    await(controller->refreshStaff());
    // Unpairing by walking the staff list would now miss u-super, who signed in here but is no
    // longer listed.
    ASSERT_EQ(controller->staff().size(), 3);
    store->upsertCatalog(QStringLiteral("products"), {Json{{"id", "p1"}, {"nameAr", "قهوة"}}});
    // The cursor has to go with the catalogue. If it stayed, a later sync could resume past
    // products the till no longer holds.
    store->setKv(QStringLiteral("cursor.products"), QStringLiteral("c-9"));
    offline();

    await(controller->unpair());
    EXPECT_EQ(controller->phase(), PosPhase::unpaired);
    EXPECT_FALSE(controller->device().has_value());
    EXPECT_FALSE(controller->session().has_value());
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(secrets.values().isEmpty()) << secrets.values().keys().join(", ").toStdString();
    EXPECT_FALSE(store->kv(QStringLiteral("device")).has_value());
    EXPECT_TRUE(store->catalog(QStringLiteral("products")).empty());
    EXPECT_FALSE(store->kv(QStringLiteral("cursor.products")).has_value());
    ASSERT_NE(restaurant, nullptr);
    EXPECT_EQ(restaurant->stops, 1);
    // Kept: the profiles and settings.
    EXPECT_TRUE(store->kv(QStringLiteral("cashier.u-super")).has_value());
    EXPECT_TRUE(store->kv(QStringLiteral("posSettings")).has_value());
}

TEST_F(PairingTest, StaffRefreshFailureKeepsTheList)
{
    pairDemo();
    // An error 500 is still an answer, so the till stays online. The dropped reply further down is
    // no answer and takes it offline. The staff list survives both.
    office.script(QStringLiteral("/v1/pos/staff"), FakeReply::error(500, QStringLiteral("internal")));
    await(controller->refreshStaff());
    EXPECT_EQ(controller->staff().size(), 4);
    EXPECT_TRUE(controller->online());
    office.script(QStringLiteral("/v1/pos/staff"), FakeReply::dropped());
    await(controller->refreshStaff());
    EXPECT_EQ(controller->staff().size(), 4);
    EXPECT_FALSE(controller->online());
    const std::optional<QString> stored = store->kv(QStringLiteral("staff"));
    ASSERT_TRUE(stored.has_value());
    const Json list = Json::parse(stored->toStdString());
    QStringList keys;
    for (auto it = list[0].begin(); it != list[0].end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    // Compares the exact fields and their order, so an extra field kept from the back office's
    // reply would fail here too.
    EXPECT_EQ(keys, (QStringList{"id", "name", "has_pin", "is_owner", "roleAr", "roleEn"}));
}

} // namespace
