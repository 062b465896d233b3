#include "restaurant_fixture.h"

#include "fake_back_office/fake_live_link.h"
#include "live_wait.h"

#include "restaurant/lan/lan_frames.h"

#include "sell/product.h"

#include <QRegularExpression>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sqlite3.h>

namespace pos::test {
namespace {

// Two stations: the grill makes burgers, the bar makes tea.
Json hubSetup()
{
    return Json::parse(R"({
        "stations": [{"id": "s1", "nameAr": "شواية", "sort": 1}, {"id": "s2", "nameAr": "بار", "sort": 2}],
        "routes": [{"stationId": "s1", "productId": "p-burger"}, {"stationId": "s2", "productId": "p-tea"}]
    })");
}

Product dish(const char* id)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = QStringLiteral("طبق ") + p.id;
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.categoryId = QStringLiteral("c-main");
    p.salePrice = QStringLiteral("10");
    return p;
}

// A second device of the branch: its own store, secrets and back-office
// client, paired with the same fake back office and sharing the clock.
struct Peer {
    Peer(FakeBackOffice& office, FakeClock& clock, const QString& mode)
        : client(office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(5), false)
        , api(client)
    {
        store = SqlitePosStore::open(dir.filePath(QStringLiteral("peer.db")));
        PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.model = QStringLiteral("Acme T2");
        deps.printers = printer.factory();
        deps.hub = std::make_unique<FakeDisplayHub>();
        deps.restaurant = [](PosController&) { return std::make_unique<FakeRestaurant>(); };
        deps.timer = std::make_unique<FakeLoopTimer>();
        deps.cardTimer = std::make_unique<FakeLoopTimer>();
        deps.reportError = [this](std::exception_ptr, const QString& what) { reports.append(what); };
        controller = std::make_unique<PosController>(std::move(deps));
        const QString code = QStringLiteral("PEER-") + mode + QString::number(++s_count);
        office.state().pairingCodes.append({code, QStringLiteral("b-main"), QStringLiteral("P0") + QString::number(s_count),
                                            QStringLiteral("peer ") + mode, mode, false});
        pos::test::await(controller->pair(code), std::chrono::seconds(20));
        pos::test::await(controller->settle(), std::chrono::seconds(20));
        remake();
    }
    ~Peer()
    {
        rest.reset();
        pos::test::await(controller->shutdown(), std::chrono::seconds(20));
    }
    // A restaurant side as a new process makes it.
    void remake()
    {
        rest.reset();
        rest = std::make_unique<RestaurantController>(*controller);
        rest->onEvent = [this](const QString& e) { events.append(e); };
    }
    void prefs(const char* json) { store->setKv(QStringLiteral("rest.prefs"), QString::fromUtf8(json)); }
    std::optional<Json> stored(const char* key) { return storedIn(*store, key); }

    static inline int s_count = 0;
    QTemporaryDir dir;
    t1api::T1ApiClient client;
    PosApi api;
    InMemorySecretStore secrets;
    FakeEInvoiceSigner signer;
    FakePrinter printer;
    std::unique_ptr<SqlitePosStore> store;
    std::unique_ptr<PosController> controller;
    std::unique_ptr<RestaurantController> rest;
    QStringList reports;
    QStringList events;
};

// A hub that answers a hello with the frames a test gives it, as a hub of
// another build might send them.
class ScriptedHub : public QObject {
public:
    explicit ScriptedHub(std::vector<QString> answer)
        : m_answer(std::move(answer))
        , m_server(QStringLiteral("scripted hub"), QWebSocketServer::NonSecureMode)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
                const std::optional<Json> frame = readLanFrame(text, kLanClientFrameMaxBytes);
                if (!frame || lanFrameType(*frame) != u"hello")
                    return;
                for (const QString& frame : m_answer)
                    socket->sendTextMessage(frame);
            });
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    std::vector<QString> m_answer;
    QWebSocketServer m_server;
};

KdsTicket heldTicket(const QString& key, const QString& station)
{
    KdsTicket t;
    t.key = key;
    t.stationId = station;
    t.orderLocalId = QStringLiteral("o-") + key;
    t.firedAt = QDateTime::currentDateTimeUtc();
    return t;
}

// The fixture's till is the branch's cashier; it becomes the hub with
// startHub().
class RestaurantHubTest : public RestaurantFixture {
protected:
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        office.state().restaurant.setup = hubSetup();
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions << QStringLiteral("orders.create") << QStringLiteral("orders.view")
                              << QStringLiteral("orders.manage");
        }
        pairDemo();
        store->setKv(QStringLiteral("rest.setup"), qstr(hubSetup().dump()));
        signIn();
    }
    void TearDown() override
    {
        peers.clear();
        RestaurantFixture::TearDown();
    }

    void startAs(const char* prefsJson)
    {
        store->setKv(QStringLiteral("rest.prefs"), QString::fromUtf8(prefsJson));
        remake();
        rest->lanPort = 0;
        rest->onEvent = [this](const QString& e) { events.append(e); };
        await(rest->start());
    }
    void startHub() { startAs(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})"); }

    Peer& peer(const QString& mode, const QString& prefsJson)
    {
        peers.push_back(std::make_unique<Peer>(office, clock, mode));
        Peer& p = *peers.back();
        p.prefs(prefsJson.toUtf8().constData());
        // The setup as an earlier start left it.
        p.store->setKv(QStringLiteral("rest.setup"), qstr(hubSetup().dump()));
        p.remake();
        p.rest->lanPort = rest->hubPort();
        return p;
    }
    // A kitchen display that took its tickets from the back office's live
    // link while its hub was away, and is now back on the hub (which is
    // live again too).
    Peer& kitchenBackOnItsHub()
    {
        startHub();
        const quint16 port = rest->hubPort();
        await(rest->setLan(QStringLiteral("off"), QString(), QString()));
        Peer& kitchen = peer(QStringLiteral("kitchen"),
                             QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
        kitchen.rest->lanPort = port;
        await(kitchen.rest->start());
        EXPECT_TRUE(waitUntil([&] { return kitchen.rest->liveUp(); }));

        // The hub comes back on its port; the display's link finds it again.
        rest->lanPort = port;
        await(rest->setLan(QStringLiteral("main"), QString(), QStringLiteral("123456")));
        EXPECT_EQ(rest->lanStatus(), LanStatus::hub);
        EXPECT_TRUE(waitUntil([&] { return kitchen.rest->lanStatus() == LanStatus::connected; }, 30000));
        EXPECT_TRUE(waitUntil([&] { return rest->liveUp(); }));
        return kitchen;
    }
    // A client of the hub with this mode and prefs, started and welcomed.
    Peer& client(const QString& mode, const char* extraPrefs = "")
    {
        Peer& p = peer(mode, QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"%1})")
                                 .arg(QString::fromUtf8(extraPrefs)));
        await(p.rest->start());
        EXPECT_TRUE(waitUntil([&] { return p.rest->lanStatus() == LanStatus::connected; }))
            << p.reports.join(u';').toStdString() << " hub:" << reports.join(u';').toStdString() << " port "
            << p.rest->lanPort << " status " << lanStatusName(p.rest->lanStatus()).toStdString();
        return p;
    }

    // An order of these dishes sent from this controller.
    QString sendFrom(RestaurantController& r, std::initializer_list<const char*> dishes)
    {
        const RestOrder o = r.newOrder(OrderType::takeaway);
        for (const char* d : dishes)
            r.addItem(o.localId, dish(d), 1, std::nullopt);
        await(r.send(o.localId));
        return o.localId;
    }

    QStringList stationsOf(const std::map<QString, Json>& tickets)
    {
        QStringList out;
        for (const auto& [key, ticket] : tickets)
            out << rows::textAt(ticket, "stationId");
        return out;
    }

    // Every write of the hub's stored state fails (a full disk, say) until
    // mended; the other keys still write.
    void breakHubStore(bool broken) { breakStoreAt(dir.filePath(QStringLiteral("tavlo_one_pos.db")), "rest.hub", broken); }
    // Every write of the keys under this prefix in the store at this path
    // fails until mended.
    static void breakStoreAt(const QString& path, const std::string& prefix, bool broken)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        const std::string like = "'" + prefix + "%'";
        const std::string sql = broken ? "create trigger full_i before insert on kv when new.key like " + like
                                             + " begin select raise(abort, 'disk full'); end;"
                                               "create trigger full_u before update on kv when new.key like "
                                             + like
                                             + " begin select raise(abort, 'disk full'); end;"
                                               "create trigger full_d before delete on kv when old.key like "
                                             + like + " begin select raise(abort, 'disk full'); end;"
                                       : "drop trigger full_i; drop trigger full_u; drop trigger full_d;";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }
    int hubSaveFailures() const { return int(reports.filter(QStringLiteral("restaurant: kitchen hub save")).size()); }
    static QStringList fireIdsIn(const std::vector<Json>& outbox)
    {
        QStringList out;
        for (const Json& frame : outbox) {
            if (rows::textAt(frame, "t") == u"fire")
                out << rows::textAt(rows::field(frame, "fire"), "fireId");
        }
        return out;
    }
    // A cashier of the branch on the hub's link, signed in.
    Peer& waiterOn(quint16 port)
    {
        Peer& w = peer(QStringLiteral("cashier"),
                       QStringLiteral(R"({"cashierMode":"on","lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
        w.rest->lanPort = port;
        await(w.controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        await(w.rest->start());
        return w;
    }

    std::vector<std::unique_ptr<Peer>> peers;
    QStringList events;
};

TEST_F(RestaurantHubTest, NewCodesAreSixDigitsWithLeadingZerosKept)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    bool sawLeadingZero = false;
    for (int i = 0; i < 2000; ++i) {
        const QString code = RestaurantController::newCode();
        ASSERT_TRUE(sixDigits.match(code).hasMatch()) << code.toStdString();
        sawLeadingZero = sawLeadingZero || code.startsWith(u'0');
    }
    // About one code in ten starts with zero.
    EXPECT_TRUE(sawLeadingZero);
}

TEST_F(RestaurantHubTest, SetLanStoresTheRoleHostAndCode)
{
    startAs(R"({"cashierMode":"on"})");
    rest->lanPort = 0;
    struct Case {
        const char* role;
        const char* host;
        const char* code;
        std::optional<const char*> wantHost;
        const char* wantCode; // "*": a fresh six-digit code
        LanStatus status;
    };
    const Case cases[] = {
        {"main", "", "", std::nullopt, "*", LanStatus::hub},
        {"main", "", "654321", std::nullopt, "654321", LanStatus::hub},
        {"off", "", "", std::nullopt, "", LanStatus::off},
        {"client", "  10.0.0.9  ", " 111222 ", "10.0.0.9", "111222", LanStatus::connecting},
        {"client", "   ", "111222", std::nullopt, "111222", LanStatus::off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.role) + " " + c.code);
        await(rest->setLan(QString::fromUtf8(c.role), QString::fromUtf8(c.host), QString::fromUtf8(c.code)));
        EXPECT_EQ(rest->lanRole(), QString::fromUtf8(c.role));
        EXPECT_EQ(rest->lanHost(), c.wantHost ? std::optional<QString>(QString::fromUtf8(*c.wantHost)) : std::nullopt);
        if (QString::fromUtf8(c.wantCode) == u"*")
            EXPECT_EQ(rest->lanCode().size(), 6);
        else
            EXPECT_EQ(rest->lanCode(), QString::fromUtf8(c.wantCode));
        EXPECT_EQ(rest->lanStatus(), c.status);
        EXPECT_EQ(rest->kitchenState() != nullptr, QString::fromUtf8(c.role) == u"main");
        const Json prefs = *stored("rest.prefs");
        EXPECT_EQ(rows::textAt(prefs, "lanRole"), QString::fromUtf8(c.role));
        EXPECT_EQ(rows::textAt(prefs, "lanCode"), rest->lanCode());
    }
}

TEST_F(RestaurantHubTest, TheHubDeviceFiresInProcessAndNumbersTheOrderAtOnce)
{
    startHub();
    ASSERT_EQ(rest->lanStatus(), LanStatus::hub);
    const QString localId = sendFrom(*rest, {"p-burger", "p-tea"});

    // The ack reached the order within the send: it has its number, nothing
    // waits in the LAN outbox, and the hub holds one ticket per station.
    EXPECT_TRUE(rest->byLocal(localId)->number.has_value());
    EXPECT_TRUE(rest->lanOutbox().empty());
    ASSERT_EQ(rest->kitchenState()->ticketCount(), 2);
    EXPECT_EQ(rest->boardPreparing().size(), 1u);
    // The hub's state is stored after the change, numbering included.
    const Json hub = *stored("rest.hub");
    EXPECT_EQ(hub["tickets"].size(), 2u);
    EXPECT_EQ(rows::textAt(hub, "seq"), u"1");

    // A restart of the hub continues from the stored state.
    startHub();
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 2);
    EXPECT_EQ(rest->kitchenState()->seq(), 1);
}

// The ack that numbers the order comes only once the hub has stored the
// fire: at the moment the order first has its number, the stored state
// already holds the fire's tickets.
TEST_F(RestaurantHubTest, TheHubStoresAFireBeforeItsAckNumbersTheOrder)
{
    startHub();
    std::optional<std::size_t> storedAtAck;
    const QMetaObject::Connection watch = QObject::connect(rest.get(), &RestaurantController::changed, [&] {
        for (const QString& id : rest->orderIds()) {
            if (!storedAtAck && rest->byLocal(id)->number)
                storedAtAck = (*stored("rest.hub"))["tickets"].size();
        }
    });
    sendFrom(*rest, {"p-burger", "p-tea"});
    QObject::disconnect(watch);
    ASSERT_TRUE(storedAtAck.has_value());
    EXPECT_EQ(*storedAtAck, 2u);
}

// Fires a device kept while the hub was away arrive together: each is
// acknowledged, and by then the hub has stored every one of them; a new
// hub process reads them all back.
TEST_F(RestaurantHubTest, ABurstOfKeptFiresIsStoredBeforeItIsAcknowledged)
{
    Peer& waiter = peer(QStringLiteral("cashier"),
                        QStringLiteral(R"({"cashierMode":"on","lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    waiter.rest->lanPort = 1; // nobody listens there
    await(waiter.controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(waiter.rest->start());
    QStringList fireIds;
    for (int i = 0; i < 6; ++i)
        sendFrom(*waiter.rest, {"p-burger"});
    for (const Json& frame : waiter.rest->lanOutbox()) {
        if (rows::textAt(frame, "t") == u"fire")
            fireIds << rows::textAt(rows::field(frame, "fire"), "fireId");
    }
    ASSERT_EQ(fireIds.size(), 6);

    startHub();
    waiter.remake();
    waiter.rest->lanPort = rest->hubPort();
    await(waiter.rest->start());
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanOutbox().empty(); }));
    const Json hub = *stored("rest.hub");
    QStringList storedFires;
    for (const Json& id : hub["fires"])
        storedFires << qstr(id.get<std::string>());
    for (const QString& id : fireIds)
        EXPECT_TRUE(storedFires.contains(id)) << id.toStdString();
    EXPECT_EQ(hub["tickets"].size(), 6u);
    // The waiter stores its emptied outbox within a turn of the loop.
    ASSERT_TRUE(waitUntil([&] { return waiter.stored("rest.lanOutbox")->empty(); }));

    startHub();
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 6);
}

TEST_F(RestaurantHubTest, WithTheRoleOffNothingIsSentOrStored)
{
    startAs(R"({"cashierMode":"on"})");
    const QString localId = sendFrom(*rest, {"p-burger"});
    EXPECT_TRUE(rest->lanOutbox().empty());
    EXPECT_FALSE(rest->kitchenState());
    EXPECT_FALSE(anyStored("rest.lanOutbox"));
    EXPECT_FALSE(anyStored("rest.hub"));
    EXPECT_FALSE(rest->byLocal(localId)->number.has_value());
}

TEST_F(RestaurantHubTest, KitchenDisplaysGetOnlyTheirStationsTickets)
{
    startHub();
    sendFrom(*rest, {"p-burger", "p-tea"});

    Peer& grill = client(QStringLiteral("kitchen"), R"(,"kdsFilter":["s1"])");
    Peer& all = client(QStringLiteral("kitchen"));
    // The welcome carries the tickets of the hello's stations.
    EXPECT_EQ(stationsOf(grill.rest->tickets()), QStringList{QStringLiteral("s1")});
    EXPECT_EQ(stationsOf(all.rest->tickets()).size(), 2);
    EXPECT_EQ(grill.rest->boardPreparing().size(), 1u);
    // (Before its welcome each display loaded the back office's feed.)
    grill.events.clear();
    all.events.clear();

    // A change on the bar only reaches the display that listed no station;
    // the board frame that follows it reaches both.
    sendFrom(*rest, {"p-tea"});
    ASSERT_TRUE(waitUntil([&] { return all.rest->tickets().size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return grill.rest->boardPreparing().size() == 2; }));
    EXPECT_EQ(grill.rest->tickets().size(), 1u);
    EXPECT_TRUE(all.events.contains(QStringLiteral("ticket")));
    EXPECT_FALSE(grill.events.contains(QStringLiteral("ticket")));
    // A display keeps its tickets across a restart of the program.
    EXPECT_EQ(all.stored("rest.tickets")->size(), 3u);
}

TEST_F(RestaurantHubTest, AFireMadeWhileTheHubIsDownWaitsSurvivesARestartAndLeavesWithItsAck)
{
    Peer& waiter = peer(QStringLiteral("cashier"),
                        QStringLiteral(R"({"cashierMode":"on","lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    waiter.rest->lanPort = 1; // nobody listens there
    await(waiter.controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(waiter.rest->start());
    const QString localId = sendFrom(*waiter.rest, {"p-burger"});
    // The fire, then the "link" of the order's server id.
    ASSERT_EQ(waiter.rest->lanOutbox().size(), 2u);
    ASSERT_EQ(waiter.stored("rest.lanOutbox")->size(), 2u);

    // The program restarts; the hub comes up.
    startHub();
    waiter.remake();
    ASSERT_EQ(waiter.rest->lanOutbox().size(), 0u); // not loaded before start
    waiter.rest->lanPort = rest->hubPort();
    await(waiter.rest->start());
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanOutbox().empty(); }));
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 1);
    // The acks of a turn are stored together, on the next turn.
    ASSERT_TRUE(waitUntil([&] { return waiter.stored("rest.lanOutbox")->empty(); }));
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->byLocal(localId)->number.has_value(); }));
}

TEST_F(RestaurantHubTest, TheSameFireTwiceMakesOneSetOfTickets)
{
    startHub();
    Peer& till = client(QStringLiteral("cashier"));
    // The same fire kept twice, as after a lost ack and a reconnect.
    const Json fire = Json{{"t", "fire"},
                           {"fire", {{"fireId", "f-1"}, {"orderLocalId", "o-1"}, {"type", "takeaway"},
                                     {"items", {{{"key", "k1"}, {"productId", "p-burger"}, {"nameAr", "برجر"},
                                                 {"qty", "1"}}}}}}};
    till.store->setKv(QStringLiteral("rest.lanOutbox"), qstr(Json::array({fire, fire}).dump()));
    till.remake();
    till.rest->lanPort = rest->hubPort();
    await(till.rest->start());
    ASSERT_TRUE(waitUntil([&] { return till.rest->lanOutbox().empty(); }));
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 1);
}

TEST_F(RestaurantHubTest, KeptFramesGoOutInOrderAndStaleFiresAreDropped)
{
    startHub();
    sendFrom(*rest, {"p-burger"});
    const QString hubOrder = rest->orderIds().front();
    const auto fireAt = [](const char* id, const QDateTime& at) {
        return Json{{"t", "fire"},
                    {"fire", {{"fireId", id}, {"orderLocalId", std::string("o-") + id}, {"type", "takeaway"},
                              {"at", utf8(at.toString(Qt::ISODateWithMs))},
                              {"items", {{{"key", "k1"}, {"productId", "p-tea"}, {"nameAr", "شاي"}, {"qty", "1"}}}}}}};
    };
    const QDateTime now = controller->now();
    const Json kept = Json::array({fireAt("old", now.addSecs(-19 * 3600)),
                                   Json{{"t", "done"}, {"orderLocalId", utf8(hubOrder)}},
                                   fireAt("fresh", now.addSecs(-3600))});
    Peer& till = peer(QStringLiteral("cashier"),
                      QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    till.store->setKv(QStringLiteral("rest.lanOutbox"), qstr(kept.dump()));
    till.remake();
    till.rest->lanPort = rest->hubPort();
    await(till.rest->start());
    ASSERT_TRUE(waitUntil([&] { return till.rest->lanOutbox().empty(); }));
    // The fire beyond the hub's horizon left without reaching it, and that
    // was reported; the "done" and the fresh fire reached the hub.
    EXPECT_FALSE(rest->kitchenState()->knowsFire(QStringLiteral("old")));
    EXPECT_TRUE(rest->kitchenState()->knowsFire(QStringLiteral("fresh")));
    EXPECT_TRUE(rest->kitchenState()->order(hubOrder)->done);
    EXPECT_TRUE(till.reports.contains(QStringLiteral("restaurant: kitchen hub outbox")));
}

TEST_F(RestaurantHubTest, FramesMadeWhileTheHubIsDownGoOutAtTheNextWelcome)
{
    Peer& till = peer(QStringLiteral("cashier"),
                      QStringLiteral(R"({"cashierMode":"on","lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    till.rest->lanPort = 1;
    await(till.controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(till.rest->start());
    // The fire goes first; then, online, the order reaches the back office
    // and the "link" that gives the hub its server id waits behind it.
    const QString localId = sendFrom(*till.rest, {"p-burger"});
    const QString serverId = *till.rest->byLocal(localId)->id;
    ASSERT_EQ(till.rest->lanOutbox().size(), 2u);
    EXPECT_EQ(rows::textAt(till.rest->lanOutbox()[0], "t"), u"fire");
    EXPECT_EQ(rows::textAt(till.rest->lanOutbox()[1], "t"), u"link");
    EXPECT_EQ(till.stored("rest.lanOutbox")->size(), 2u);

    startHub();
    till.rest->lanPort = rest->hubPort();
    await(till.rest->setLan(QStringLiteral("client"), QStringLiteral("127.0.0.1"), QStringLiteral("123456")));
    ASSERT_TRUE(waitUntil([&] { return till.rest->lanOutbox().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->serverOrder(serverId).has_value(); }));
    EXPECT_EQ(*rest->kitchenState()->serverOrder(serverId), localId);
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 1);
}

TEST_F(RestaurantHubTest, AWrongCodeKeepsTheClientConnecting)
{
    startHub();
    Peer& till = peer(QStringLiteral("cashier"),
                      QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"000000"})"));
    await(till.rest->start());
    EXPECT_EQ(till.rest->lanStatus(), LanStatus::connecting);
    // A few refused tries later it still waits for the right code.
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(till.rest->lanStatus(), LanStatus::connecting);
    EXPECT_EQ(rest->hubClients(), 0);
}

TEST_F(RestaurantHubTest, ReadyNoticesOfACashier)
{
    startAs(R"({"cashierMode":"on"})");
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    // 22 orders the cashier holds, each known to the back office.
    for (int i = 1; i <= 22; ++i) {
        RestOrder o = rest->newOrder(OrderType::takeaway);
        o.id = QStringLiteral("srv-%1").arg(i);
        o.status = QStringLiteral("fired");
        rest->put(o);
    }
    const QStringList ids = rest->orderIds();
    const auto ready = [&](const QString& serverId) {
        office.live().push(QStringLiteral("order.ready"), {{"id", utf8(serverId)}, {"number", "7"}});
    };
    // The readiness of an order it does not hold adds nothing.
    ready(QStringLiteral("srv-elsewhere"));
    for (int i = 1; i <= 21; ++i)
        ready(QStringLiteral("srv-%1").arg(i));
    ASSERT_TRUE(waitUntil([&] { return !rest->notices().empty() && rest->notices()[0].orderLocalId == ids[20]; }));
    // The 21st pushed out the oldest.
    EXPECT_EQ(rest->notices().size(), 20u);
    EXPECT_EQ(rest->notices().back().orderLocalId, ids[1]);
    EXPECT_EQ(rest->notices()[0].number, std::optional<QString>(QStringLiteral("7")));

    // A second ready of a noted order adds nothing.
    rest->dismissNotice(ids[20]);
    EXPECT_EQ(rest->notices().size(), 19u);
    ready(QStringLiteral("srv-5"));
    ready(QStringLiteral("srv-22"));
    ASSERT_TRUE(waitUntil([&] { return rest->notices()[0].orderLocalId == ids[21]; }));
    EXPECT_EQ(rest->notices().size(), 20u);
    EXPECT_EQ(rest->notices()[1].orderLocalId, ids[19]);
}

TEST_F(RestaurantHubTest, AKitchenDisplayNotesTheReadinessTheHubTellsIt)
{
    startHub();
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    Peer& kitchen = client(QStringLiteral("kitchen"));
    // A ticket of an order this branch's tills do not hold becomes ready in
    // the back office.
    office.live().push(QStringLiteral("ticket.new"),
                       Json::parse(R"({"ticket": {"id": "t9", "stationId": "s1", "orderId": "o9", "status": "new"},
                                       "order": {"id": "o9", "number": "41"}, "ageSec": 5})"));
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 1; }));
    office.live().push(QStringLiteral("ticket.ready"), {{"ticketId", "t9"}});
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->notices().size() == 1; }));
    // The hub numbers the orders it learns of from the back office too.
    EXPECT_EQ(kitchen.rest->notices()[0].number, rest->kitchenState()->order(QStringLiteral("srv:o9"))->number);
    EXPECT_TRUE(kitchen.events.contains(QStringLiteral("ready")));
    // The hub's cashier does not hold that order: no notice there.
    EXPECT_TRUE(rest->notices().empty());
}

TEST_F(RestaurantHubTest, QueuedKitchenActions)
{
    const Json queued = Json::parse(R"([{"serverId":"t1","action":"ready"},{"serverId":"t2","action":"bump"},
                                        {"serverId":"t3","action":"start"}])");
    store->setKv(QStringLiteral("rest.cloudActions"), qstr(queued.dump()));
    offline();
    controller->networkDown();
    startAs(R"({"cashierMode":"on"})");
    // Offline nothing is sent.
    await(rest->flushCloudActions());
    EXPECT_EQ(rest->cloudActions().size(), 3u);
    EXPECT_TRUE(office.state().restaurant.log.filter(QStringLiteral("ticket ")).isEmpty());

    // A refusal drops its entry and the next goes out; a failure of the
    // back office keeps its entry first and ends the pass.
    online();
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    office.script(QStringLiteral("/v1/kds/tickets/t1/ready"), FakeReply::error(422, QStringLiteral("validation.failed")));
    office.script(QStringLiteral("/v1/kds/tickets/t3/start"), FakeReply::error(503, QStringLiteral("http.503")));
    await(rest->flushCloudActions());
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("ticket ")), QStringList{QStringLiteral("ticket t2 bump")});
    ASSERT_EQ(rest->cloudActions().size(), 1u);
    EXPECT_EQ(rest->cloudActions()[0].value(QStringLiteral("serverId")), u"t3");
    EXPECT_EQ(stored("rest.cloudActions")->size(), 1u);
    EXPECT_TRUE(controller->online());
}

TEST_F(RestaurantHubTest, AnUnreadableStoredHubIsKeptAsideAndTheHubStartsEmpty)
{
    store->setKv(QStringLiteral("rest.hub"), QStringLiteral(R"({"tickets": 5})"));
    startHub();
    ASSERT_TRUE(rest->kitchenState());
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 0);
    EXPECT_EQ(rest->lanStatus(), LanStatus::hub);
    ASSERT_EQ(reports.filter(QStringLiteral("stored kitchen hub state could not be read")).size(), 1);
    // The unreadable text is kept aside, and the key holds the new state.
    EXPECT_EQ(store->kv(QStringLiteral("rest.hub.unreadable.") + QString::number(clock.wallMs())),
              std::optional<QString>(QStringLiteral(R"({"tickets": 5})")));
    sendFrom(*rest, {"p-burger"});
    EXPECT_EQ((*stored("rest.hub"))["tickets"].size(), 1u);
}

TEST_F(RestaurantHubTest, LeavingTheHubRoleDropsTheKitchenStateAndReturningReloadsIt)
{
    startHub();
    sendFrom(*rest, {"p-burger"});
    await(rest->setLan(QStringLiteral("off"), QString(), QString()));
    EXPECT_FALSE(rest->kitchenState());
    EXPECT_EQ(rest->lanStatus(), LanStatus::off);
    await(rest->setLan(QStringLiteral("main"), QString(), QString()));
    ASSERT_TRUE(rest->kitchenState());
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 1);
}

TEST_F(RestaurantHubTest, TheHubCatchesUpWithTheBackOfficeFeedsWhenItsLiveLinkComesUp)
{
    // The grill's feed holds one good ticket and one that does not read;
    // the bar's feed fails.
    office.state().restaurant.feeds[QStringLiteral("s1")] = nlohmann::ordered_json::parse(R"([
        {"ticket": {"id": "t1", "stationId": "s1", "orderId": "o1", "status": "preparing"},
         "order": {"id": "o1", "number": "12"}, "ageSec": 30},
        {"ticket": {"id": "t2", "stationId": "s1"}, "ageSec": "soon"}])");
    office.script(QStringLiteral("/v1/kds/s2/feed"), FakeReply::error(500, QStringLiteral("http.500")));
    startHub();
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->ticketCount() == 1; }));
    EXPECT_TRUE(rest->kitchenState()->ticket(QStringLiteral("t1")));
    EXPECT_EQ((*stored("rest.hub"))["tickets"].size(), 1u);
    EXPECT_EQ(rest->boardPreparing().size(), 1u);
    EXPECT_TRUE(controller->online());
}

// The back office makes its own ticket of every fired order and publishes
// it; the hub holds one ticket per station and course whichever of the two
// reaches it first, and the board, the tickets and the order show the
// hub's one number.
TEST_F(RestaurantHubTest, OneOrderIsOneSetOfTicketsWhicheverReachesTheHubFirst)
{
    office.state().restaurant.numberOnCreate = true;
    startHub();
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    Peer& kitchen = client(QStringLiteral("kitchen"));
    const auto allJoined = [&] {
        const std::vector<KdsTicket> held = rest->kitchenState()->tickets();
        return std::all_of(held.begin(), held.end(), [](const KdsTicket& t) { return t.serverId && t.key.contains(u'|'); });
    };
    const auto oneOrderShown = [&](const QString& localId, const std::optional<QString>& number) {
        ASSERT_TRUE(number.has_value());
        EXPECT_EQ(rest->kitchenState()->ticketCount(), 2);
        ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 2 && kitchen.rest->boardPreparing().size() == 1; }));
        for (const auto& [key, ticket] : kitchen.rest->tickets()) {
            EXPECT_EQ(rows::textAt(ticket, "number"), *number) << key.toStdString();
            EXPECT_EQ(rows::textAt(ticket, "orderLocalId"), localId);
        }
        EXPECT_EQ(rest->boardPreparing().at(0).number, *number);
        EXPECT_EQ(rest->kitchenState()->order(localId)->number, *number);
    };

    // The LAN fire first (the hub's own), the back office's tickets after.
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::held;
    const QString first = sendFrom(*rest, {"p-burger", "p-tea"});
    EXPECT_EQ(office.releaseKitchenEvents(), 2);
    ASSERT_TRUE(waitUntil(allJoined)) << rest->kitchenState()->ticketCount();
    oneOrderShown(first, rest->byLocal(first)->number);
    // The back office took the hub's number with the order.
    EXPECT_EQ(qstr(office.state().restaurant.orders[*rest->byLocal(first)->id].value("number", "")),
              *rest->byLocal(first)->number);
    // Bumping the two tickets finishes the order: nothing else holds it.
    QStringList shown;
    for (const auto& [key, ticket] : kitchen.rest->tickets())
        shown << key;
    for (const QString& key : shown)
        await(kitchen.rest->ticketAction(key, QStringLiteral("bump")));
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->boardReady().size() == 1; }));

    // The back office's tickets first: a till whose LAN fire waits for the
    // hub (its link is down), and the back office numbered the order.
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::atOnce;
    Peer& waiter = waiterOn(1);
    const QString second = sendFrom(*waiter.rest, {"p-burger", "p-tea"});
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->ticketCount() == 4; }));
    waiter.rest->lanPort = rest->hubPort();
    await(waiter.rest->setLan(QStringLiteral("client"), QStringLiteral("127.0.0.1"), QStringLiteral("123456")));
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanOutbox().empty(); }));
    ASSERT_TRUE(waitUntil(allJoined));
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 4);
    // The till shows the number the hub holds for the order.
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->byLocal(second)->number == rest->kitchenState()->order(second)->number; }));
    EXPECT_NE(rest->kitchenState()->order(second)->number, rest->kitchenState()->order(first)->number);
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 4; }));
    EXPECT_EQ(kitchen.rest->boardPreparing().size(), 1u);
}

// The kitchen hears of an order before the back office does: a fire goes
// over the branch network first, and the back office's operations follow,
// so the internet never holds the kitchen up.
TEST_F(RestaurantHubTest, AFireReachesTheKitchenBeforeTheBackOfficeAnswers)
{
    startHub();
    Peer& waiter = client(QStringLiteral("cashier"));
    await(waiter.controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    // The back office never answers the create (the internet is slow or
    // gone while the till still takes itself to be online).
    office.scriptOnce(QStringLiteral("/v1/orders"), FakeReply::hanging());
    const RestOrder o = waiter.rest->newOrder(OrderType::takeaway);
    waiter.rest->addItem(o.localId, dish("p-burger"), 1, std::nullopt);
    QCoro::Task<void> sending = waiter.rest->send(o.localId);
    // The back office holds the create; the kitchen has the order already,
    // while the till still waits for the back office.
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->ticketCount() == 1; }));
    EXPECT_TRUE(waiter.controller->online());
    EXPECT_FALSE(sending.isReady());
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->byLocal(o.localId)->number.has_value(); }));
    EXPECT_FALSE(waiter.rest->byLocal(o.localId)->id);
    EXPECT_EQ(rest->kitchenState()->ticket(rest->kitchenState()->tickets()[0].key)->orderLocalId, o.localId);
    pos::test::await(std::move(sending), std::chrono::seconds(20));
    // The create waits in the order outbox for the back office.
    EXPECT_EQ(waiter.rest->queue().size(), 1u);
}

// The order is numbered (the ack) before any device is sent its tickets or
// board: a device never shows the order without its number.
TEST_F(RestaurantHubTest, TheAckGoesOutBeforeTheChangesFrames)
{
    startHub();
    std::optional<bool> numberedAtBoard;
    const QMetaObject::Connection watch = QObject::connect(rest.get(), &RestaurantController::changed, [&] {
        if (numberedAtBoard || rest->boardPreparing().empty())
            return;
        const QStringList ids = rest->orderIds();
        numberedAtBoard = !ids.isEmpty() && rest->byLocal(ids.front())->number.has_value();
    });
    sendFrom(*rest, {"p-burger"});
    ASSERT_TRUE(numberedAtBoard.has_value());
    QObject::disconnect(watch);
    EXPECT_TRUE(*numberedAtBoard);
}

// A hub whose store fails acknowledges nothing and sends nothing on; what
// that turn changed goes out, acks first, after the next good save. A fire
// a device kept is sent again at every welcome and stays in its outbox
// until an ack comes.
TEST_F(RestaurantHubTest, AFailedHubSaveKeepsTheTurnsFramesForTheNextGoodOne)
{
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::off;
    startHub();
    Peer& kitchen = client(QStringLiteral("kitchen"));
    Peer& waiter = waiterOn(rest->hubPort());
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanStatus() == LanStatus::connected; }));

    breakHubStore(true);
    const QString first = sendFrom(*waiter.rest, {"p-burger"});
    ASSERT_TRUE(waitUntil([&] { return hubSaveFailures() >= 1; }));
    // Not stored: no ack, no tickets on the display.
    EXPECT_EQ(fireIdsIn(waiter.rest->lanOutbox()).size(), 1);
    EXPECT_TRUE(kitchen.rest->tickets().empty());
    EXPECT_FALSE(waiter.rest->byLocal(first)->number);

    // The link drops and comes back: the kept fire goes again and, still
    // not stored, is still not acknowledged; it stays kept.
    const int failed = hubSaveFailures();
    await(waiter.rest->setLan(QStringLiteral("client"), QStringLiteral("127.0.0.1"), QStringLiteral("123456")));
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanStatus() == LanStatus::connected; }));
    ASSERT_TRUE(waitUntil([&] { return hubSaveFailures() > failed; }));
    EXPECT_EQ(fireIdsIn(waiter.rest->lanOutbox()).size(), 1);
    EXPECT_EQ(fireIdsIn(*waiter.stored("rest.lanOutbox")).size(), 1);

    breakHubStore(false);
    const QString second = sendFrom(*waiter.rest, {"p-tea"});
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanOutbox().empty(); }));
    EXPECT_TRUE(waiter.rest->byLocal(first)->number.has_value());
    EXPECT_TRUE(waiter.rest->byLocal(second)->number.has_value());
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 2; }));
    EXPECT_EQ((*stored("rest.hub"))["tickets"].size(), 2u);
}

// The hub's own fire, when its store fails, waits in its outbox: nothing
// escapes the send, and a restart before any good save still fires it.
TEST_F(RestaurantHubTest, TheHubsOwnFireIsNeverLost)
{
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::off;
    startHub();
    breakHubStore(true);
    const QString localId = sendFrom(*rest, {"p-burger"});
    EXPECT_GE(hubSaveFailures(), 1);
    EXPECT_EQ(rest->byLocal(localId)->status, u"fired");
    EXPECT_EQ(fireIdsIn(rest->lanOutbox()).size(), 1);

    breakHubStore(false);
    startHub();
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 1);
    EXPECT_TRUE(rest->lanOutbox().empty());
    EXPECT_TRUE(rest->byLocal(localId)->number.has_value());
    EXPECT_EQ((*stored("rest.hub"))["tickets"].size(), 1u);
}

// A hub whose store fails as it starts still starts and serves the
// kitchen; the state it could not write goes with its next good save.
TEST_F(RestaurantHubTest, AHubWhoseStoreFailsAsItStartsStillServes)
{
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::off;
    breakHubStore(true);
    EXPECT_NO_THROW(startHub());
    EXPECT_GE(hubSaveFailures(), 1);
    ASSERT_TRUE(rest->kitchenState());
    EXPECT_EQ(rest->lanStatus(), LanStatus::hub);
    EXPECT_FALSE(stored("rest.hub"));
    Peer& kitchen = client(QStringLiteral("kitchen"));

    breakHubStore(false);
    const QString localId = sendFrom(*rest, {"p-burger"});
    EXPECT_TRUE(rest->byLocal(localId)->number.has_value());
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 1; }));
    ASSERT_TRUE(stored("rest.hub"));
    EXPECT_EQ((*stored("rest.hub"))["tickets"].size(), 1u);
}

// A kitchen display whose store fails keeps its tickets on screen, says
// so, and writes every ticket it could not store at its next good save:
// the next turn's save of a few tickets and a save of them all alike.
TEST_F(RestaurantHubTest, AKitchenDisplayWhoseStoreFailsKeepsItsTicketsForTheNextGoodSave)
{
    Peer& kitchen = peer(QStringLiteral("kitchen"),
                         QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    kitchen.rest->lanPort = 1; // no hub: the back office's events feed it
    await(kitchen.rest->start());
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->liveUp(); }));
    const QString dbPath = kitchen.dir.filePath(QStringLiteral("peer.db"));
    const auto saveFailures = [&] { return kitchen.reports.filter(QStringLiteral("restaurant: kitchen tickets save")).size(); };
    const auto tell = [&](const char* id) {
        office.live().push(QStringLiteral("ticket.new"),
                           Json{{"id", id}, {"stationId", "s1"}, {"status", "new"}, {"items", Json::array()}});
    };
    const auto storedIds = [&] {
        QStringList ids;
        if (const std::optional<Json> held = kitchen.stored("rest.tickets"))
            for (const Json& ticket : *held)
                ids << rows::textAt(ticket, "key");
        ids.sort();
        return ids;
    };

    breakStoreAt(dbPath, "rest.tickets", true);
    tell("t1");
    ASSERT_TRUE(waitUntil([&] { return saveFailures() >= 1; }));
    EXPECT_TRUE(kitchen.rest->tickets().contains(QStringLiteral("t1")));
    breakStoreAt(dbPath, "rest.tickets", false);
    tell("t2");
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return storedIds() == (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}); }))
        << storedIds().join(u',').toStdString();

    const auto failed = saveFailures();
    breakStoreAt(dbPath, "rest.tickets", true);
    tell("t3");
    ASSERT_TRUE(waitUntil([&] { return saveFailures() > failed; }));
    breakStoreAt(dbPath, "rest.tickets", false);
    await(kitchen.rest->ticketAction(QStringLiteral("t1"), QStringLiteral("bump")));
    EXPECT_EQ(storedIds(), (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")}));
}

// A display whose store fails as the hub welcomes it still shows the
// hub's tickets and board, and says that it could not store them.
TEST_F(RestaurantHubTest, ADisplayWhoseStoreFailsIsStillWelcomedWhole)
{
    startHub();
    sendFrom(*rest, {"p-burger"});
    Peer& kitchen = peer(QStringLiteral("kitchen"),
                         QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    breakStoreAt(kitchen.dir.filePath(QStringLiteral("peer.db")), "rest.tickets", true);
    await(kitchen.rest->start());
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->lanStatus() == LanStatus::connected; }));
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 1; }));
    EXPECT_EQ(kitchen.rest->boardPreparing().size(), 1u);
    EXPECT_TRUE(kitchen.reports.contains(QStringLiteral("restaurant: kitchen tickets save")))
        << kitchen.reports.join(u';').toStdString();
}

// A till whose store fails as the hub's acks come keeps running: the
// failed write of its outbox is reported, and the fire stays stored until
// a good one, so at worst a restart sends it again.
TEST_F(RestaurantHubTest, ATillWhoseStoreFailsAsAcksComeKeepsRunning)
{
    startHub();
    Peer& waiter = waiterOn(1); // the hub is away: the fire is kept
    const QString first = sendFrom(*waiter.rest, {"p-burger"});
    ASSERT_EQ(fireIdsIn(*waiter.stored("rest.lanOutbox")).size(), 1);

    const QString dbPath = waiter.dir.filePath(QStringLiteral("peer.db"));
    breakStoreAt(dbPath, "rest.lanOutbox", true);
    waiter.rest->lanPort = rest->hubPort();
    await(waiter.rest->setLan(QStringLiteral("client"), QStringLiteral("127.0.0.1"), QStringLiteral("123456")));
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanOutbox().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return waiter.reports.contains(QStringLiteral("restaurant: kitchen hub outbox")); }));
    EXPECT_TRUE(waiter.rest->byLocal(first)->number.has_value());
    EXPECT_EQ(fireIdsIn(*waiter.stored("rest.lanOutbox")).size(), 1);

    breakStoreAt(dbPath, "rest.lanOutbox", false);
    sendFrom(*waiter.rest, {"p-tea"});
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->ticketCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Json> kept = waiter.stored("rest.lanOutbox");
        return !kept || fireIdsIn(*kept).empty();
    }));
}

// Changing the role neither drops nor strands a fire.
TEST_F(RestaurantHubTest, RoleChangesNeitherDropNorStrandFires)
{
    // A fire made while a till's link closes is kept for the hub, not
    // dropped by the role the till is moving to.
    startHub();
    Peer& waiter = waiterOn(rest->hubPort());
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanStatus() == LanStatus::connected; }));
    QCoro::Task<void> leaving = waiter.rest->setLan(QStringLiteral("off"), QString(), QString());
    sendFrom(*waiter.rest, {"p-burger"});
    pos::test::await(std::move(leaving));
    EXPECT_EQ(fireIdsIn(waiter.rest->lanOutbox()).size(), 1);
    await(waiter.rest->setLan(QStringLiteral("client"), QStringLiteral("127.0.0.1"), QStringLiteral("123456")));
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanOutbox().empty(); }));
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 1);

    // The main device died: a till with fires kept for it becomes the main.
    Peer& till = waiterOn(1);
    const QString localId = sendFrom(*till.rest, {"p-tea"});
    ASSERT_EQ(fireIdsIn(till.rest->lanOutbox()).size(), 1);
    till.rest->lanPort = 0;
    await(till.rest->setLan(QStringLiteral("main"), QString(), QStringLiteral("654321")));
    ASSERT_TRUE(till.rest->kitchenState());
    EXPECT_EQ(till.rest->kitchenState()->ticketCount(), 1);
    EXPECT_TRUE(till.rest->kitchenState()->serverOrder(*till.rest->byLocal(localId)->id).has_value());
    EXPECT_TRUE(till.rest->lanOutbox().empty());
    EXPECT_TRUE(till.rest->byLocal(localId)->number.has_value());
}

// A display's change the hub applied but had not stored yet when its links
// stop is stored, not dropped.
TEST_F(RestaurantHubTest, StoppingTheHubStoresTheTurnsChanges)
{
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::off;
    startHub();
    sendFrom(*rest, {"p-burger"});
    const QString key = rest->kitchenState()->tickets().at(0).key;
    Peer& kitchen = client(QStringLiteral("kitchen"));
    breakHubStore(true);
    await(kitchen.rest->ticketAction(key, QStringLiteral("bump")));
    ASSERT_TRUE(waitUntil([&] { return hubSaveFailures() >= 1; }));
    breakHubStore(false);
    await(rest->setLan(QStringLiteral("main"), QString(), QStringLiteral("123456")));
    ASSERT_TRUE(rest->kitchenState()->ticket(key));
    EXPECT_EQ(rest->kitchenState()->ticket(key)->status, u"bumped");
}

// A display whose hub link is down or not there reloads its tickets on
// its own: on every full tick and when the connection returns.
TEST_F(RestaurantHubTest, AKitchenDisplayWithoutItsHubReloadsFromTheBackOffice)
{
    // The back office's live link never comes up either: only the loads
    // asked for here fill the display.
    office.live().hello = false;
    Peer& kitchen = peer(QStringLiteral("kitchen"),
                         QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    kitchen.rest->lanPort = 1; // the hub is away
    await(kitchen.rest->start());
    ASSERT_EQ(kitchen.rest->lanStatus(), LanStatus::connecting);
    const auto feedOf = [&](const char* id) {
        office.state().restaurant.feeds[QStringLiteral("s1")] = Json::array(
            {Json{{"ticket", {{"id", id}, {"stationId", "s1"}, {"status", "new"}}}, {"order", {{"id", "o1"}}}}});
    };
    feedOf("t1");
    await(kitchen.rest->tick(true));
    EXPECT_TRUE(kitchen.rest->tickets().contains(QStringLiteral("t1")));
    feedOf("t2");
    await(kitchen.rest->onOnline());
    EXPECT_TRUE(kitchen.rest->tickets().contains(QStringLiteral("t2")));
    // A tick that is not full leaves it.
    feedOf("t3");
    await(kitchen.rest->tick(false));
    EXPECT_FALSE(kitchen.rest->tickets().contains(QStringLiteral("t3")));
}

// A display that switches station on the link gets the new station's
// tickets at once, and its changes from then on.
TEST_F(RestaurantHubTest, ADisplaySwitchingStationIsSentTheNewStationsTickets)
{
    startHub();
    sendFrom(*rest, {"p-burger", "p-tea"});
    Peer& kitchen = client(QStringLiteral("kitchen"), R"(,"kdsFilter":["s1"])");
    ASSERT_EQ(stationsOf(kitchen.rest->tickets()), QStringList{QStringLiteral("s1")});
    kitchen.rest->setKdsFilter({QStringLiteral("s2")});
    ASSERT_TRUE(waitUntil([&] { return stationsOf(kitchen.rest->tickets()) == QStringList{QStringLiteral("s2")}; }));
    sendFrom(*rest, {"p-tea"});
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 2; }));
    EXPECT_EQ(stationsOf(kitchen.rest->tickets()), (QStringList{QStringLiteral("s2"), QStringLiteral("s2")}));
}

// A fire a till kept while the hub was away reaches the hub after the order
// was paid: it is acknowledged and brings nothing back onto the screens.
TEST_F(RestaurantHubTest, AKeptFireNeverBringsAFinishedOrderBack)
{
    startHub();
    ASSERT_TRUE(waitUntil([&] { return rest->liveUp(); }));
    Peer& kitchen = client(QStringLiteral("kitchen"));
    Peer& waiter = waiterOn(1);
    const QString localId = sendFrom(*waiter.rest, {"p-burger"});
    const QString serverId = *waiter.rest->byLocal(localId)->id;
    // The back office's ticket reached the hub; the order is paid there.
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->ticketCount() == 1; }));
    office.live().push(QStringLiteral("order.paid"), {{"id", utf8(serverId)}});
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->order(localId) && rest->kitchenState()->order(localId)->done; }));
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->activeTickets().empty() && kitchen.rest->tickets().size() == 1; }));

    waiter.rest->lanPort = rest->hubPort();
    await(waiter.rest->setLan(QStringLiteral("client"), QStringLiteral("127.0.0.1"), QStringLiteral("123456")));
    ASSERT_TRUE(waitUntil([&] { return waiter.rest->lanOutbox().empty(); }));
    EXPECT_TRUE(rest->kitchenState()->order(localId)->done);
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 1);
    EXPECT_TRUE(rest->boardPreparing().empty());
    // A turn for any frame the hub sent the display.
    sendFrom(*rest, {"p-tea"});
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 2; }));
    EXPECT_EQ(kitchen.rest->activeTickets().size(), 1u);
    EXPECT_EQ(kitchen.rest->boardPreparing().size(), 1u);
}

// A new station list or routes reach the hub's routing without writing
// again what the hub holds: a hub store that fails meanwhile costs the
// refresh nothing, and new fires go where the new routes say.
TEST_F(RestaurantHubTest, ANewStationListReroutesWithoutRewritingWhatTheHubHolds)
{
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::off;
    startHub();
    sendFrom(*rest, {"p-burger"});
    sendFrom(*rest, {"p-tea"});
    ASSERT_EQ(rest->kitchenState()->ticketCount(), 2);

    breakHubStore(true);
    const int failed = hubSaveFailures();
    office.state().restaurant.setup = Json::parse(R"({
        "stations": [{"id": "s1", "nameAr": "شواية", "sort": 1}, {"id": "s2", "nameAr": "بار", "sort": 2},
                     {"id": "s3", "nameAr": "حلويات", "sort": 3}],
        "routes": [{"stationId": "s1", "productId": "p-burger"}, {"stationId": "s3", "productId": "p-tea"}]
    })");
    EXPECT_NO_THROW(await(rest->refreshSetup()));
    ASSERT_EQ(rest->kitchenState()->stations().size(), 3u);
    EXPECT_EQ(hubSaveFailures(), failed);

    breakHubStore(false);
    sendFrom(*rest, {"p-tea"});
    const std::vector<KdsTicket> tickets = rest->kitchenState()->tickets();
    ASSERT_EQ(tickets.size(), 3u);
    EXPECT_EQ(tickets[0].stationId, u"s1");
    EXPECT_EQ(tickets[1].stationId, u"s2");
    EXPECT_EQ(tickets[2].stationId, u"s3");
    EXPECT_EQ((*stored("rest.hub"))["tickets"].size(), 3u);
}

// The hourly prune whose save fails is reported, not thrown out of its
// timer, and what it dropped is written by the next good save.
TEST_F(RestaurantHubTest, AFailedSaveOfThePruneIsKeptForTheNextGoodOne)
{
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::off;
    startHub();
    sendFrom(*rest, {"p-burger"});
    const QString key = rest->kitchenState()->tickets().at(0).key;
    Peer& kitchen = client(QStringLiteral("kitchen"));
    await(kitchen.rest->ticketAction(key, QStringLiteral("bump")));
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->ticket(key)->status == u"bumped"; }));
    ASSERT_TRUE(waitUntil([&] { return (*stored("rest.hub"))["tickets"][0]["status"] == "bumped"; }));

    clock.advance((KitchenState::kHorizonSecs + 3600) * 1000);
    breakHubStore(true);
    const int failed = hubSaveFailures();
    EXPECT_NO_THROW(rest->pruneHub());
    EXPECT_EQ(hubSaveFailures(), failed + 1);
    EXPECT_EQ(rest->kitchenState()->ticketCount(), 0);
    EXPECT_EQ((*stored("rest.hub"))["tickets"].size(), 1u);

    breakHubStore(false);
    sendFrom(*rest, {"p-tea"});
    const Json held = (*stored("rest.hub"))["tickets"];
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]["stationId"], "s2");
}

// A ticket in a hub's frame that this build cannot read costs that ticket
// only: the display shows every other ticket of the welcome and of a
// "tickets" frame.
TEST_F(RestaurantHubTest, AKitchenDisplayShowsEveryTicketOfAFrameButOneThatDoesNotRead)
{
    const Json unreadable{{"key", "bad"}, {"stationId", "s1"}, {"items", "not a list"}};
    Json welcome = lanWelcomeFrame(QStringLiteral("hub-1"), QStringLiteral("Main"),
                                   {heldTicket(QStringLiteral("w1"), QStringLiteral("s1"))}, {});
    welcome["tickets"].push_back(unreadable);
    welcome["tickets"].push_back(heldTicket(QStringLiteral("w2"), QStringLiteral("s2")).toJson());
    Json tickets = lanTicketsFrame({heldTicket(QStringLiteral("t1"), QStringLiteral("s1"))});
    tickets["tickets"].push_back(unreadable);
    tickets["tickets"].push_back(heldTicket(QStringLiteral("t2"), QStringLiteral("s2")).toJson());
    BoardEntry entry;
    entry.key = QStringLiteral("o-w1");
    entry.status = QStringLiteral("fired");
    // The board comes last: once it shows, the frames before it were read.
    ScriptedHub hub({lanFrameText(welcome), lanFrameText(tickets), lanFrameText(lanBoardFrame({{entry}, {}}))});

    Peer& kitchen = peer(QStringLiteral("kitchen"),
                         QStringLiteral(R"({"lanRole":"client","lanHost":"127.0.0.1","lanCode":"123456"})"));
    kitchen.rest->lanPort = hub.port();
    await(kitchen.rest->start());
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->boardPreparing().size() == 1; }));
    QStringList keys;
    for (const auto& [key, ticket] : kitchen.rest->tickets())
        keys << key;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("w1"), QStringLiteral("w2")}));
    EXPECT_EQ(kitchen.stored("rest.tickets")->size(), 4u);
}

// A station whose id cannot go into a path is not asked for when the hub
// catches up with the back office's feeds; the stations after it still are.
TEST_F(RestaurantHubTest, AStationThatCannotGoIntoAPathDoesNotStopTheHubsCatchUp)
{
    Json setup = hubSetup();
    setup["stations"].insert(setup["stations"].begin(), Json{{"id", ".."}, {"nameAr", "مخفية"}, {"sort", 0}});
    office.state().restaurant.setup = setup;
    store->setKv(QStringLiteral("rest.setup"), qstr(setup.dump()));
    for (const char* station : {"s1", "s2"})
        office.state().restaurant.feeds[QString::fromLatin1(station)] = Json::array(
            {Json{{"ticket", {{"id", std::string("t-") + station}, {"stationId", station}, {"status", "new"}}},
                  {"order", {{"id", std::string("o-") + station}, {"number", "4"}}}}});
    startHub();
    ASSERT_TRUE(waitUntil([&] { return rest->kitchenState()->ticketCount() == 2; }))
        << rest->kitchenState()->ticketCount() << " " << reports.join(u';').toStdString();
    EXPECT_TRUE(rest->kitchenState()->ticket(QStringLiteral("t-s1")));
    EXPECT_TRUE(rest->kitchenState()->ticket(QStringLiteral("t-s2")));
    EXPECT_TRUE(reports.filter(QStringLiteral("kitchen feeds after the live link came up failed")).isEmpty());
}

// The main device fails and a till of the branch is made main: the orders
// keep the numbers the old hub gave them, and the new hub's count goes on
// above them instead of starting the day again.
TEST_F(RestaurantHubTest, ATillMadeMainAfterTheOldMainFailedCountsOnAboveTheDaysNumbers)
{
    startHub();
    Peer& till = waiterOn(rest->hubPort());
    ASSERT_TRUE(waitUntil([&] { return till.rest->lanStatus() == LanStatus::connected; }));
    const QString first = sendFrom(*till.rest, {"p-burger"});
    const QString second = sendFrom(*till.rest, {"p-tea"});
    ASSERT_TRUE(waitUntil([&] { return till.rest->byLocal(first)->number && till.rest->byLocal(second)->number; }));
    const QString firstNumber = *till.rest->byLocal(first)->number;
    const QString secondNumber = *till.rest->byLocal(second)->number;
    EXPECT_EQ(secondNumber, QStringLiteral("2"));

    // The old main device goes away; the till becomes the hub.
    await(rest->setLan(QStringLiteral("off"), QString(), QString()));
    till.rest->lanPort = 0;
    await(till.rest->setLan(QStringLiteral("main"), QString(), QStringLiteral("123456")));
    ASSERT_EQ(till.rest->lanStatus(), LanStatus::hub);
    const QString third = sendFrom(*till.rest, {"p-burger"});
    EXPECT_EQ(till.rest->byLocal(third)->number, QStringLiteral("3"));
    // More items of an order numbered by the old hub: it keeps its number.
    till.rest->addItem(second, dish("p-burger"), 1, std::nullopt);
    await(till.rest->send(second));
    EXPECT_EQ(till.rest->kitchenState()->order(second)->number, secondNumber);
    EXPECT_EQ(till.rest->byLocal(first)->number, firstNumber);
    EXPECT_EQ(till.rest->byLocal(second)->number, secondNumber);
}

// A waiter's handheld that is not on the branch network reads the floor
// from the back office: a table whose order the cashier sent is occupied
// from the next full tick on, follows its order when it moves, and is free
// again once the order is closed.
TEST_F(RestaurantHubTest, AHandheldOffTheBranchNetworkSeesTheTablesTheBackOfficeHasOrdersOn)
{
    Json setup = hubSetup();
    setup["floors"] = Json::parse(R"([{"id": "f1", "nameAr": "الصالة", "sort": 1,
        "tables": [{"id": "t-3", "name": "3"}, {"id": "t-4", "name": "4"}, {"id": "t-6", "name": "6"}]}])");
    office.state().restaurant.setup = setup;
    store->setKv(QStringLiteral("rest.setup"), qstr(setup.dump()));
    // The cashier may close an order the kitchen has.
    for (FakeStaff& s : office.state().staff) {
        if (s.userId == u"u-cashier")
            s.permissions << QStringLiteral("pos.void.approve");
    }
    signIn();
    startAs(R"({"cashierMode":"on"})");
    Peer& waiter = peer(QStringLiteral("waiter"), QStringLiteral("{}"));
    await(waiter.controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    await(waiter.rest->start());
    const auto floor = [&] {
        QStringList out;
        for (const char* id : {"t-3", "t-4", "t-6"}) {
            const std::optional<DiningTable> table = waiter.rest->table(QString::fromLatin1(id));
            out << (table ? waiter.rest->tableState(*table) : QStringLiteral("missing"));
        }
        return out.join(u' ');
    };
    ASSERT_EQ(floor(), QStringLiteral("free free free"));

    const auto onTable = [&](const char* tableId) {
        const RestOrder o = rest->newOrder(OrderType::dineIn, QString::fromLatin1(tableId));
        rest->addItem(o.localId, dish("p-burger"), 1, std::nullopt);
        await(rest->send(o.localId));
        EXPECT_TRUE(rest->byLocal(o.localId)->id.has_value());
        return o.localId;
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* floor;
    };
    QString three;
    QString six;
    const Step steps[] = {
        {"sent_to_table_3", [&] { three = onTable("t-3"); }, "occupied free free"},
        {"moved_to_table_4", [&] { await(rest->moveTable(three, QStringLiteral("t-4"))); }, "free occupied free"},
        {"another_on_table_6", [&] { six = onTable("t-6"); }, "free occupied occupied"},
        {"merged_into_table_4", [&] { await(rest->merge(three, six)); }, "free occupied free"},
        {"cancelled", [&] { await(rest->cancelOrder(three, QStringLiteral("left"))); }, "free free free"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ASSERT_TRUE(rest->queue().empty());
        await(waiter.rest->tick(true));
        EXPECT_EQ(floor(), QString::fromLatin1(step.floor));
    }
}

// A kitchen display whose hub was away took its tickets from the back
// office's live link; once the hub is back and feeds it, a ticket of the
// back office is never held beside the hub's copy of it.
TEST_F(RestaurantHubTest, AKitchenDisplayBackOnItsHubHoldsOneCopyOfEachTicket)
{
    Peer& kitchen = kitchenBackOnItsHub();
    ASSERT_FALSE(HasFailure());

    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::held;
    const QString localId = sendFrom(*rest, {"p-burger"});
    EXPECT_EQ(office.releaseKitchenEvents(), 1);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& [key, ticket] : kitchen.rest->tickets())
            if (!rows::textAt(ticket, "serverId").isEmpty() && key.contains(u'|'))
                return true;
        return false;
    }));
    // The display's last word from the back office would have come first.
    await(kitchen.rest->tick(false));
    QStringList keys;
    for (const auto& [key, ticket] : kitchen.rest->tickets())
        keys << key;
    EXPECT_EQ(keys.size(), 1) << keys.join(u',').toStdString();
    EXPECT_EQ(rows::textAt(kitchen.rest->tickets().begin()->second, "orderLocalId"), localId);
}

// A display back on its hub keeps the live link it opened while the hub was
// away (it serves again the moment the hub is lost), and takes no ticket
// from it while the hub feeds it: the back office's copy of a ticket the hub
// sent never stands beside the hub's.
TEST_F(RestaurantHubTest, AKitchenDisplayBackOnItsHubKeepsItsLiveLinkAndTakesNoTicketFromIt)
{
    Peer& kitchen = kitchenBackOnItsHub();
    ASSERT_FALSE(HasFailure());

    // Each ticket event is held until the test lets it go: the back office
    // tells both devices of the hub's order.
    office.state().restaurant.kitchenEvents = FakeRestaurantState::KitchenEvents::held;
    const QString localId = sendFrom(*rest, {"p-burger"});
    ASSERT_TRUE(waitUntil([&] { return kitchen.rest->tickets().size() == 1; }));
    EXPECT_EQ(office.releaseKitchenEvents(), 1);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& [key, ticket] : kitchen.rest->tickets())
            if (!rows::textAt(ticket, "serverId").isEmpty())
                return true;
        return false;
    }));
    await(kitchen.rest->tick(false));
    EXPECT_TRUE(kitchen.rest->liveUp());
    QStringList keys;
    for (const auto& [key, ticket] : kitchen.rest->tickets())
        keys << key;
    EXPECT_EQ(keys.size(), 1) << keys.join(u',').toStdString();
    EXPECT_TRUE(keys.value(0).contains(u'|')) << keys.join(u',').toStdString();
    EXPECT_EQ(rows::textAt(kitchen.rest->tickets().begin()->second, "orderLocalId"), localId);
}

} // namespace
} // namespace pos::test
