// The kitchen hub against what a device on the branch network may send it,
// and against bursts from the back office: each frame or event costs the
// kitchen a bounded amount of work, and what the hub cannot take is refused
// by name.
#include "restaurant_fixture.h"

#include "../restaurant/lan/raw_lan_peer.h"
#include "fake_back_office/fake_live_link.h"
#include "live_wait.h"

#include "restaurant/lan/lan_frames.h"
#include "sell/product.h"

namespace pos::test {
namespace {

const QString kHubCode = QStringLiteral("123456");

Json guardSetup()
{
    return Json::parse(R"({
        "stations": [{"id": "s1", "nameAr": "شواية", "sort": 1}, {"id": "s2", "nameAr": "بار", "sort": 2}],
        "routes": [{"stationId": "s1", "productId": "p-burger"}, {"stationId": "s2", "productId": "p-tea"}]
    })");
}

Json peerHello(const QString& mode, const QString& deviceId)
{
    LanHello h;
    h.code = kHubCode;
    h.deviceId = deviceId;
    h.name = mode;
    h.mode = mode;
    return h.toJson();
}

// One fire of one burger; `change` edits its single item.
Json fireFrame(const QString& fireId, const std::function<void(Json& item)>& change = {})
{
    LanFire fire;
    fire.fireId = fireId;
    fire.orderLocalId = QStringLiteral("o-") + fireId;
    fire.at = QDateTime::currentDateTimeUtc();
    LanFireItem item;
    item.key = QStringLiteral("i1");
    item.productId = QStringLiteral("p-burger");
    item.nameAr = QStringLiteral("برجر");
    fire.items.push_back(item);
    Json frame = lanFireFrame(fire);
    if (change)
        change(frame["fire"]["items"][0]);
    return frame;
}

class RestaurantHubGuardTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        office.state().restaurant.setup = guardSetup();
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions << QStringLiteral("orders.create") << QStringLiteral("orders.view")
                              << QStringLiteral("orders.manage");
        }
    }
    // Paired in this mode (the demo cashier by default), signed in.
    void pairAs(const QString& mode = QStringLiteral("cashier"))
    {
        if (mode == u"cashier") {
            pairDemo();
        } else {
            const QString code = QStringLiteral("GUARD-") + mode;
            office.state().pairingCodes.append({code, QStringLiteral("b-main"), QStringLiteral("G01"), mode, mode, false});
            await(controller->pair(code));
            await(controller->settle());
        }
        store->setKv(QStringLiteral("rest.setup"), qstr(guardSetup().dump()));
        signIn();
    }

    void startAs(const QString& prefs, quint16 port = 0)
    {
        if (!controller->device())
            pairAs();
        store->setKv(QStringLiteral("rest.prefs"), prefs);
        remake();
        rest->lanPort = port;
        await(rest->start());
    }
    void startHub() { startAs(QStringLiteral(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})")); }

    // A device on the branch network that holds the code, welcomed.
    std::unique_ptr<RawLanPeer> device(const QString& mode = QStringLiteral("waiter"),
                                       const QString& from = QStringLiteral("127.0.0.1"))
    {
        auto peer = std::make_unique<RawLanPeer>(rest->hubPort(), from);
        EXPECT_TRUE(peer->upgrade());
        peer->sendJson(peerHello(mode, QStringLiteral("dev-%1-%2").arg(mode).arg(++m_devices)));
        EXPECT_TRUE(waitFor([&] { return !peer->texts.isEmpty() || peer->closed; }));
        return peer;
    }
    // Sends the frame and waits for the hub's answer of this kind ("t") to
    // this peer; broadcasts that come meanwhile are passed over.
    Json answerTo(RawLanPeer& peer, const Json& frame, const char* kind = "ack")
    {
        const qsizetype before = peer.texts.size();
        peer.sendJson(frame);
        const auto answer = [&]() -> std::optional<Json> {
            for (qsizetype i = before; i < peer.texts.size(); ++i) {
                const Json f = Json::parse(peer.texts[i].toStdString());
                if (rows::textAt(f, "t") == QLatin1String(kind))
                    return f;
            }
            return std::nullopt;
        };
        EXPECT_TRUE(waitFor([&] { return answer() || peer.closed; }));
        return answer().value_or(Json());
    }
    // Everything sent before is handled once the hub answers a ping after it.
    void settled(RawLanPeer& peer)
    {
        const Json pong = answerTo(peer, Json{{"t", "ping"}, {"id", ++m_pings}}, "pong");
        EXPECT_EQ(rows::textAt(pong, "t"), QStringLiteral("pong"));
        // A turn of the loop for what the hub deferred to it.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    int m_devices = 0;
    int m_pings = 0;
};

// A fire the hub cannot make is answered with an ack that says why, so its
// device stops resending it; nothing of it is taken. Before, these went
// without any answer (the device resent them at every relink) or, for "-5"
// and forty digits, were taken as quantities.
TEST_F(RestaurantHubGuardTest, AFireTheHubCannotTakeIsRefusedByAnAckThatSaysWhy)
{
    startHub();
    auto peer = device();
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
    };
    const Case cases[] = {
        {"qty_abc", [](Json& i) { i["qty"] = "abc"; }},
        {"qty_minus_five", [](Json& i) { i["qty"] = "-5"; }},
        {"qty_forty_digits", [](Json& i) { i["qty"] = std::string(40, '4'); }},
        {"seat_x", [](Json& i) { i["seat"] = "x"; }},
        {"course_two_to_the_seventy", [](Json& i) { i["course"] = Json::parse("1180591620717411303424"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fireId = QStringLiteral("bad-%1").arg(++n);
        const Json ack = answerTo(*peer, fireFrame(fireId, c.change));
        EXPECT_EQ(rows::textAt(ack, "t"), QStringLiteral("ack"));
        EXPECT_EQ(rows::textAt(ack, "fireId"), fireId);
        EXPECT_EQ(rows::textAt(ack, "refused"), QString::fromLatin1(kLanFireInvalid));
        EXPECT_TRUE(rows::field(ack, "number").is_null());
        EXPECT_FALSE(rest->kitchenState()->knowsFire(fireId));
    }
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 0);
    EXPECT_TRUE(rest->kitchenState()->orderIds().empty());

    const Json ack = answerTo(*peer, fireFrame(QStringLiteral("good")));
    EXPECT_FALSE(ack.contains("refused"));
    EXPECT_EQ(rows::textAt(ack, "number"), QStringLiteral("1"));
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 1);
    EXPECT_FALSE(peer->closed);
}

// A device whose fire the hub refused drops it from its outbox (sent again
// it would only be refused again) and tells the cashier why.
TEST_F(RestaurantHubGuardTest, ARefusedFireLeavesTheDevicesOutboxAndIsShown)
{
    LanServer::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.port = 0;
    options.code = kHubCode;
    std::vector<QString> refusedFires;
    LanServer hub(
        [](const Json&) -> std::optional<QString> {
            return lanFrameText(lanWelcomeFrame(QStringLiteral("hub"), QStringLiteral("Hub"), {}, LanBoard{}));
        },
        [&](const Json&, const Json& frame, const LanServer::Reply& reply) {
            if (lanFrameType(frame) != QLatin1String("fire"))
                return;
            const LanFire fire = readLanFire(frame, QDateTime::currentDateTimeUtc());
            refusedFires.push_back(fire.fireId);
            reply(lanAckFrame(LanAck{fire.fireId, fire.orderLocalId, QStringLiteral("9"), QString::fromLatin1(kLanHubFull)}));
        },
        options);
    await(hub.start());
    startAs(QStringLiteral(R"({"cashierMode":"on","lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"),
            hub.serverPort());
    ASSERT_TRUE(waitUntil([&] { return rest->lanStatus() == LanStatus::connected; }));

    const RestOrder o = rest->newOrder(OrderType::takeaway);
    Product burger;
    burger.id = QStringLiteral("p-burger");
    burger.nameAr = QStringLiteral("برجر");
    burger.type = QStringLiteral("stocked");
    burger.tracking = QStringLiteral("none");
    burger.salePrice = QStringLiteral("10");
    rest->addItem(o.localId, burger, 1, std::nullopt);
    await(rest->send(o.localId));
    ASSERT_TRUE(waitUntil([&] { return !rest->fireRefusals().empty(); }));
    EXPECT_EQ(refusedFires.size(), 1u);
    EXPECT_TRUE(rest->lanOutbox().empty());
    ASSERT_TRUE(waitUntil([&] { return stored("rest.lanOutbox")->empty(); }));
    EXPECT_EQ(rest->fireRefusals().front().orderLocalId, o.localId);
    EXPECT_EQ(rest->fireRefusals().front().code, QString::fromLatin1(kLanHubFull));
    // A refused fire gives the order no number.
    EXPECT_NE(rest->byLocal(o.localId)->number, std::optional<QString>(QStringLiteral("9")));

    rest->dismissFireRefusal(o.localId);
    EXPECT_TRUE(rest->fireRefusals().empty());
    await(rest->stop());
    await(hub.stop());
}

// One runaway device cannot grow the hub without end: once the open tickets
// reach the hub's bound new fires are refused, and a display that links then
// still gets a welcome it can read, however much the hub held that day.
TEST_F(RestaurantHubGuardTest, AFullHubRefusesFiresAndItsWelcomeStillFitsADevice)
{
    startHub();
    auto peer = device();
    const std::string notes(200 * 1024, 'n');
    // A day of large tickets, finished: more than a device reads in a frame.
    for (int i = 0; i < 100; ++i) {
        Json frame = fireFrame(QStringLiteral("day-%1").arg(i));
        frame["fire"]["notes"] = notes;
        const Json ack = answerTo(*peer, frame);
        ASSERT_FALSE(ack.contains("refused")) << i;
        peer->sendJson(Json{{"t", "done"}, {"orderLocalId", frame["fire"]["orderLocalId"]}});
    }
    settled(*peer);
    ASSERT_GT(rest->kitchenState()->ticketsText({}).size(), std::size_t(kLanHubFrameMaxBytes));

    int taken = 0;
    QString refusal;
    for (int i = 0; i < 100 && refusal.isEmpty(); ++i) {
        Json frame = fireFrame(QStringLiteral("open-%1").arg(i));
        frame["fire"]["notes"] = notes;
        const Json ack = answerTo(*peer, frame);
        refusal = rows::textAt(ack, "refused");
        if (refusal.isEmpty())
            ++taken;
    }
    EXPECT_EQ(refusal, QString::fromLatin1(kLanHubFull));
    EXPECT_LE(std::size_t(taken) * notes.size(), KitchenState::kMaxActiveBytes + notes.size());

    auto display = device(QStringLiteral("kitchen"), QStringLiteral("127.0.0.2"));
    ASSERT_FALSE(display->closed);
    ASSERT_EQ(display->texts.size(), 1);
    EXPECT_LT(display->texts.front().toUtf8().size(), kLanHubFrameMaxBytes / 2);
    const Json welcome = display->frames().front();
    int open = 0;
    for (const Json& t : welcome["tickets"])
        open += t["status"] != "bumped" ? 1 : 0;
    EXPECT_EQ(open, taken);
}

// One paired device cannot fill the kitchen for every device: once its own
// open tickets fill its share, its fires are refused while another device's,
// and the hub device's own, are taken, and the hub's cashier learns which
// device it is. The hub knows whose tickets it holds after a restart too.
TEST_F(RestaurantHubGuardTest, OneDeviceFillsOnlyItsShareOfTheKitchenAcrossARestart)
{
    startHub();
    const auto linked = [&](const QString& id) {
        auto peer = std::make_unique<RawLanPeer>(rest->hubPort(), QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(peer->upgrade());
        Json hello = peerHello(QStringLiteral("waiter"), id);
        hello["name"] = "Waiter " + id.toStdString();
        peer->sendJson(hello);
        EXPECT_TRUE(waitFor([&] { return !peer->texts.isEmpty() || peer->closed; }));
        return peer;
    };
    const std::string notes(200 * 1024, 'n');
    int fires = 0;
    const auto fire = [&](RawLanPeer& peer) {
        Json frame = fireFrame(QStringLiteral("f%1").arg(++fires));
        frame["fire"]["notes"] = notes;
        return rows::textAt(answerTo(peer, frame), "refused");
    };
    const auto ownFireTaken = [&] {
        const RestOrder o = rest->newOrder(OrderType::takeaway);
        Product burger;
        burger.id = QStringLiteral("p-burger");
        burger.nameAr = QStringLiteral("برجر");
        burger.type = QStringLiteral("stocked");
        burger.tracking = QStringLiteral("none");
        burger.salePrice = QStringLiteral("10");
        rest->addItem(o.localId, burger, 1, std::nullopt);
        const std::uint64_t before = rest->lastRefusalSerial();
        await(rest->send(o.localId));
        return !rest->refusalSince(o.localId, before) && !rest->fireWaiting(o.localId);
    };

    auto runaway = linked(QStringLiteral("d1"));
    int taken = 0;
    QString refused;
    for (int i = 0; i < 60 && refused.isEmpty(); ++i) {
        refused = fire(*runaway);
        taken += refused.isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(refused, QString::fromLatin1(kLanHubFull));
    EXPECT_LE(std::size_t(taken) * notes.size(), KitchenState::kMaxDeviceBytes + notes.size());
    EXPECT_FALSE(rest->kitchenState()->full());
    ASSERT_TRUE(rest->kitchenFiller());
    EXPECT_EQ(rest->kitchenFiller()->device, QStringLiteral("d1"));
    EXPECT_EQ(rest->kitchenFiller()->name, QStringLiteral("Waiter d1"));

    auto other = linked(QStringLiteral("d2"));
    EXPECT_EQ(fire(*other), QString());
    EXPECT_TRUE(ownFireTaken());

    // Restarted: the runaway's tickets are still its own.
    runaway.reset();
    other.reset();
    startHub();
    runaway = linked(QStringLiteral("d1"));
    other = linked(QStringLiteral("d2"));
    EXPECT_EQ(fire(*runaway), QString::fromLatin1(kLanHubFull));
    EXPECT_EQ(fire(*other), QString());
    EXPECT_TRUE(ownFireTaken());
}

// Frames for keys, orders and words the hub does not know change nothing:
// they cost no save, no send and no rebuild of the hub device's own view.
// Before, each one saved the state and rebuilt the view (1,400 rebuilds).
TEST_F(RestaurantHubGuardTest, FramesForUnknownKeysCostNoWork)
{
    startHub();
    auto peer = device();
    answerTo(*peer, fireFrame(QStringLiteral("f1")));
    settled(*peer);
    const int before = restNotifications;
    for (int i = 0; i < 1000; ++i)
        peer->sendJson(Json{{"t", "action"}, {"key", "no-such-key-" + std::to_string(i)}, {"action", "bump"}});
    for (int i = 0; i < 200; ++i) {
        peer->sendJson(Json{{"t", "void"}, {"orderLocalId", "no-such-order"}, {"itemKey", "i" + std::to_string(i)}});
        peer->sendJson(Json{{"t", "done"}, {"orderLocalId", "no-such-order-" + std::to_string(i)}});
    }
    settled(*peer);
    EXPECT_LT(restNotifications - before, 50);
    EXPECT_EQ(rest->kitchenState()->ticket(rest->kitchenState()->tickets().front().key)->status, QStringLiteral("new"));
    EXPECT_FALSE(peer->closed);
}

// A burst of the back office's "ticket.new" events is merged, stored and
// shown once per turn of the loop, not once per event.
TEST_F(RestaurantHubGuardTest, ABurstOfBackOfficeTicketsIsTakenInFewTurns)
{
    startHub();
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    const int before = restNotifications;
    const int burst = 3000;
    for (int i = 0; i < burst; ++i)
        office.live().push(QStringLiteral("ticket.new"), Json{{"id", "t-" + std::to_string(i)},
                                                              {"stationId", "s1"},
                                                              {"orderId", "srv-" + std::to_string(i / 3)},
                                                              {"status", "new"},
                                                              {"items", Json::array()}});
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->ticketCount() == burst; }, 60000));
    EXPECT_LT(restNotifications - before, burst / 10);
    // The same tickets told again change nothing.
    const int again = restNotifications;
    for (int i = 0; i < 100; ++i)
        office.live().push(QStringLiteral("ticket.new"), Json{{"id", "t-" + std::to_string(i)},
                                                              {"stationId", "s1"},
                                                              {"orderId", "srv-" + std::to_string(i / 3)},
                                                              {"status", "new"},
                                                              {"items", Json::array()}});
    office.live().push(QStringLiteral("order.ready"), {{"id", "no-such-order"}});
    ASSERT_TRUE(waitUntil([&] { return restNotifications > again; }));
    EXPECT_LE(restNotifications - again, 2);
    EXPECT_EQ(KitchenStore::stored(*store)->at("tickets").size(), std::size_t(burst));
}

// The back office reporting more open tickets than the hub holds (a flood,
// a runaway integration): the hub takes them up to its bound, leaves the
// rest in the back office's feed and says so once, not once a ticket.
TEST_F(RestaurantHubGuardTest, BackOfficeTicketsPastTheHubsBoundAreLeftInTheFeedAndToldOnce)
{
    startHub();
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    const int burst = int(KitchenState::kMaxActiveTickets) + 300;
    for (int i = 0; i < burst; ++i)
        office.live().push(QStringLiteral("ticket.new"), Json{{"id", "t-" + std::to_string(i)},
                                                              {"stationId", "s1"},
                                                              {"orderId", "srv-" + std::to_string(i / 3)},
                                                              {"status", "new"},
                                                              {"items", Json::array()}});
    // An order of this till made ready last: once its notice is up, every
    // ticket before it was handled.
    RestOrder marker;
    marker.localId = QStringLiteral("L-mark");
    marker.id = QStringLiteral("srv-mark");
    marker.status = QStringLiteral("open");
    rest->put(marker);
    office.live().push(QStringLiteral("order.ready"), {{"id", "srv-mark"}});
    ASSERT_TRUE(waitUntil([&] { return !rest->notices().empty(); }, 60000));
    EXPECT_EQ(rest->kitchenState()->ticketCount(), KitchenState::kMaxActiveTickets);
    EXPECT_TRUE(rest->kitchenState()->ticket(QStringLiteral("t-0")));
    EXPECT_FALSE(rest->kitchenState()->ticket(QStringLiteral("t-%1").arg(burst - 1)));
    ASSERT_TRUE(waitUntil([&] { return reports.contains(QStringLiteral("restaurant: kitchen hub full")); }));
    // Told at most once a turn of the loop the burst takes, and the live link
    // hands on a turn's worth at a time: a slow machine takes more turns,
    // but never one a ticket.
    EXPECT_LT(reports.filter(QStringLiteral("restaurant: kitchen hub full")).size(), 300 / 10);
    ASSERT_TRUE(waitUntil([&] {
        return KitchenStore::stored(*store)->at("tickets").size() == std::size_t(KitchenState::kMaxActiveTickets);
    }));
}

// On a kitchen display fed by the back office, a burst is stored and shown
// once per turn too.
TEST_F(RestaurantHubGuardTest, ABurstOnAKitchenDisplayIsStoredOncePerTurn)
{
    pairAs(QStringLiteral("kitchen"));
    startAs(QStringLiteral("{}"));
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    const int before = restNotifications;
    const int burst = 3000;
    for (int i = 0; i < burst; ++i)
        office.live().push(QStringLiteral("ticket.new"), Json{{"id", "t-" + std::to_string(i)},
                                                              {"stationId", "s1"},
                                                              {"status", "new"},
                                                              {"items", Json::array()}});
    ASSERT_TRUE(waitUntil([&] { return rest->tickets().size() == std::size_t(burst); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return stored("rest.tickets")->size() == std::size_t(burst); }));
    EXPECT_LT(restNotifications - before, burst / 10);
}

// A kitchen display fed by the back office holds a bounded number of
// tickets whatever the rate of its events: a ticket new to it past the
// bound is left in the back office's feed (told once per turn), while the
// tickets it holds still follow their events.
TEST_F(RestaurantHubGuardTest, AKitchenDisplayFedByTheBackOfficeHoldsABoundedNumberOfTickets)
{
    pairAs(QStringLiteral("kitchen"));
    startAs(QStringLiteral("{}"));
    rest->displayTicketCap = 50;
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    const auto ticket = [](int i, const char* status) {
        return Json{{"id", "t-" + std::to_string(i)}, {"stationId", "s1"}, {"status", status}, {"items", Json::array()}};
    };
    for (int i = 0; i < 80; ++i)
        office.live().push(QStringLiteral("ticket.new"), ticket(i, "new"));
    // A bump of a held ticket comes after the burst; once it shows, the
    // burst was handled.
    office.live().push(QStringLiteral("ticket.new"), ticket(0, "bumped"));
    ASSERT_TRUE(waitUntil([&] {
        return rest->tickets().contains(QStringLiteral("t-0"))
            && rest->tickets().at(QStringLiteral("t-0"))["status"] == "bumped";
    }));
    EXPECT_EQ(rest->tickets().size(), 50u);
    EXPECT_TRUE(rest->tickets().contains(QStringLiteral("t-49")));
    EXPECT_FALSE(rest->tickets().contains(QStringLiteral("t-50")));
    ASSERT_TRUE(waitUntil([&] { return reports.contains(QStringLiteral("restaurant: kitchen display full")); }));
    EXPECT_EQ(reports.filter(QStringLiteral("restaurant: kitchen display full")).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return stored("rest.tickets")->size() == 50u; }));
}

// Delivery-app events in a burst start one load of the waiting orders and
// at most one more, never a request each.
TEST_F(RestaurantHubGuardTest, ABurstOfDeliveryAppEventsLoadsTheWaitingOrdersOnceOrTwice)
{
    startAs(QStringLiteral(R"({"cashierMode":"on"})"));
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    office.state().restaurant.pending = Json::array({Json{{"id", "p-1"}, {"provider", "jahez"}, {"orderId", "o-1"}}});
    const auto loads = [&] {
        int n = 0;
        for (const FakeRequest& r : office.requests())
            n += r.path == u"/v1/pos/restaurant/pending" ? 1 : 0;
        return n;
    };
    const int before = loads();
    for (int i = 0; i < 1000; ++i)
        office.live().push(QStringLiteral("order.created"), {{"id", "o-" + std::to_string(i)}, {"type", "aggregator"}});
    ASSERT_TRUE(waitUntil([&] { return rest->pending().size() == 1u && loads() > before; }));
    // Let whatever was started end.
    office.live().push(QStringLiteral("order.ready"), {{"id", "no-such-order"}});
    waitUntil([&] { return false; }, 300);
    EXPECT_LE(loads() - before, 3);
}

// The setup read again every few minutes is most often the same: it is then
// neither applied nor written again, and the live link stays as it is.
TEST_F(RestaurantHubGuardTest, AnUnchangedSetupRefreshChangesNothing)
{
    startHub();
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    await(rest->refreshSetup());
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    const qsizetype links = office.live().topicsSeen.size();
    const int before = restNotifications;
    for (int i = 0; i < 3; ++i)
        await(rest->refreshSetup());
    waitUntil([&] { return false; }, 200);
    EXPECT_EQ(office.live().topicsSeen.size(), links);
    EXPECT_LE(restNotifications - before, 6);
    EXPECT_TRUE(rest->liveUp());

    // A changed station list is applied and the live link follows it.
    Json changed = guardSetup();
    changed["stations"].push_back(Json{{"id", "s3"}, {"nameAr", "حلويات"}, {"sort", 3}});
    office.state().restaurant.setup = changed;
    await(rest->refreshSetup());
    ASSERT_TRUE(waitUntil([&] { return office.live().topicsSeen.size() > links; }));
    EXPECT_EQ(rest->kitchenState()->stations().size(), 3u);
}

} // namespace
} // namespace pos::test
