// The kitchen hub's server and a client's socket, both real, on 127.0.0.1.
#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_server.h"
#include "restaurant/lan/lan_socket.h"

#include "core/errors.h"
#include "core/spawn.h"

#include "async_wait.h"
#include "fake_clock.h"
#include "raw_lan_peer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

namespace pos {
namespace {

using test::RawLanPeer;
using test::waitFor;
using namespace std::chrono_literals;

// The hub's code and the one peers send unless a test passes another. It is a text, as a code sent
// as a number is refused.
const QString kCode = QStringLiteral("482913");
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);

// Each hello is of its own device unless one is named.
Json hello(const QString& code, const QString& mode = QStringLiteral("waiter"), const QStringList& stations = {},
           const QString& deviceId = {})
{
    // Counts on across tests, giving ids such as dev-waiter-1 and dev-waiter-2. The hub keeps at
    // most two links per device, so with one shared id a third peer would close the first and
    // upset tests that have nothing to do with that cap.
    static int devices = 0;
    LanHello h;
    h.code = code;
    h.deviceId = deviceId.isEmpty() ? QStringLiteral("dev-%1-%2").arg(mode).arg(++devices) : deviceId;
    h.name = mode;
    h.mode = mode;
    h.stations = stations;
    return h.toJson();
}

// The tickets differ by key and station, the two things the welcome and broadcast tests tell them
// apart by.
KdsTicket ticket(const QString& key, const QString& station)
{
    KdsTicket t;
    t.key = key;
    t.stationId = station;
    t.orderLocalId = QStringLiteral("o-") + key;
    t.firedAt = kNow;
    return t;
}

// All fires are for order o1 and differ by id alone. An empty id gives a frame that readLanFire
// refuses, which one test below uses.
Json fire(const QString& fireId)
{
    LanFire f;
    f.fireId = fireId;
    f.orderLocalId = QStringLiteral("o1");
    f.at = kNow;
    LanFireItem item;
    item.key = QStringLiteral("i1");
    item.nameAr = QStringLiteral("شاي");
    f.items.push_back(item);
    return lanFireFrame(f);
}

// Runs a real hub server with a recording check and handler. A test that needs other options
// copies baseOptions(), changes them and calls start() again before connecting peers, since that
// replaces the server and with it the links.
class LanLinkTest : public ::testing::Test {
protected:
    void SetUp() override { start(baseOptions()); }
    void TearDown() override
    {
        // The callbacks write into checked, handled and reports, which are declared after the
        // server and so destroyed before it. Stopping here ends the server's work while they still
        // exist.
        if (server)
            test::await(server->stop());
    }

    LanServer::Options baseOptions()
    {
        LanServer::Options options;
        options.bindAddress = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free one; start() then reads the real number into port.
        options.port = 0;
        options.code = kCode;
        // Long enough that tests not about pings are over before the first one is due.
        options.pingIntervalMs = 60000;
        // The wait after a wrong code and the allowance per minute go by this clock, so a test
        // passes them with advance() and no real waiting. The hello time-out and the pings run in
        // real time, which is why their tests shorten them instead.
        options.clock = &clock;
        options.report = [this](std::exception_ptr, const QString& what) { reports.append(what); };
        return options;
    }

    // Replaces a running server: the old one is stopped and awaited first, then the new one is
    // built and port is updated. What checked, handled and reports hold is kept, and signals
    // connected to the old server are gone.
    void start(const LanServer::Options& options)
    {
        if (server)
            test::await(server->stop());
        // Stands in for the hub's decision on a hello. A text accepts the client and is sent as
        // its welcome; no value refuses it. refuseHellos and tickets are read at each call, so a
        // test can change them while the server runs.
        auto check = [this](const Json& h) -> std::optional<QString> {
            checked.push_back(h);
            if (refuseHellos)
                return std::nullopt;
            return lanFrameText(lanWelcomeFrame(QStringLiteral("hub-1"), QStringLiteral("Main till"),
                                                LanHello::fromJson(h).welcomeTickets(tickets), LanBoard{}));
        };
        // The frame is recorded before it is read, so one that fails to read still counts as
        // handled. readLanFire may throw here; the server catches that and reports it as
        // "lan.frame". Only fires are answered, with the fixed number 7.
        auto handle = [this](const Json&, const Json& frame, const LanServer::Reply& reply) {
            handled.push_back(frame);
            if (lanFrameType(frame) == QLatin1String("fire")) {
                const LanFire f = readLanFire(frame, kNow);
                reply(lanAckFrame(LanAck{f.fireId, f.orderLocalId, QStringLiteral("7")}));
            }
        };
        server = std::make_unique<LanServer>(check, handle, options);
        test::await(server->start());
        port = server->serverPort();
    }

    // A raw peer from `from` whose hello the hub accepted.
    std::unique_ptr<RawLanPeer> member(const QString& from = QStringLiteral("127.0.0.1"), const Json& h = hello(kCode))
    {
        // A fresh default hello is built for each call, so each member is a new device. The checks
        // are EXPECT and not ASSERT because ASSERT can only leave a function that returns nothing.
        auto peer = std::make_unique<RawLanPeer>(port, from);
        EXPECT_TRUE(peer->upgrade());
        peer->sendJson(h);
        // Ends on the first text or on the close, so it also serves hellos that will be refused. A
        // refused peer may have its error text but not yet the close, which is why such tests go
        // on to wait for closed.
        EXPECT_TRUE(waitFor([&] { return !peer->texts.isEmpty() || peer->closed; }));
        return peer;
    }

    // The server holds a pointer to it, so it is declared before the server and destroyed after
    // it.
    test::FakeClock clock;
    std::unique_ptr<LanServer> server;
    quint16 port = 0;
    std::vector<KdsTicket> tickets;
    bool refuseHellos = false;
    // The hellos that got as far as the check. Tests compare its size before and after to show
    // that a hello was turned away without being looked at.
    std::vector<Json> checked;
    std::vector<Json> handled;
    QStringList reports;
};

// One socket has said nothing and one is accepted, and the reply counts both. The connection that
// asks is not in the count, as it never becomes a WebSocket.
TEST_F(LanLinkTest, PlainRequestsGetTheServiceAndEverySocketCounted)
{
    RawLanPeer silent(port);
    ASSERT_TRUE(silent.upgrade());
    auto accepted = member(QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(waitFor([&] { return server->openSockets() == 2; }));

    QNetworkAccessManager net;
    // Neither the method, the body, the path nor the query matters: a POST to an unknown path gets
    // the same answer.
    for (const char* path : {"/", "/anything?x=1"}) {
        SCOPED_TRACE(path);
        std::unique_ptr<QNetworkReply> reply(
            net.post(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)))),
                     QByteArray("{}")));
        ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        EXPECT_TRUE(reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(QLatin1String("application/json")));
        EXPECT_EQ(reply->readAll(), QByteArray(R"({"service":"tavlo-one-kitchen-hub","clients":2})"));
    }
}

// A ping, a fire and a broken text go out before the hello. They must leave no trace: no answer,
// no call of the handler and not even a report, though the same broken text on an accepted link is
// reported.
TEST_F(LanLinkTest, FramesBeforeAnAcceptedHelloGoUnanswered)
{
    RawLanPeer peer(port);
    ASSERT_TRUE(peer.upgrade());
    peer.sendJson(Json{{"t", "ping"}, {"id", 7}});
    peer.sendJson(fire(QStringLiteral("f1")));
    peer.sendText("not json");
    peer.sendJson(hello(kCode));
    ASSERT_TRUE(waitFor([&] { return !peer.texts.isEmpty(); }));
    // The welcome is the first answer: nothing before it was.
    EXPECT_EQ(lanFrameType(peer.frames().front()), QStringLiteral("welcome"));
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(reports.isEmpty());

    // The same ping is now answered, and handled stays empty because the server answers pings
    // itself.
    peer.sendJson(Json{{"t", "ping"}, {"id", 7}});
    ASSERT_TRUE(waitFor([&] { return peer.texts.size() == 2; }));
    EXPECT_EQ(peer.texts.back(), QStringLiteral(R"({"t":"pong","id":7})"));
    EXPECT_TRUE(handled.empty());
}

TEST_F(LanLinkTest, RefusedHellosGetOneErrorAndClose4401)
{
    struct Case {
        const char* name;
        Json hello;
        // Defaults, so a row names a hub code or a refusing check only when it needs one.
        QString hubCode = kCode;
        bool checkRefuses = false;
    };
    Json noCode = hello(kCode);
    noCode.erase("code");
    // The number 482913 has the digits of the right code and is still refused, as only a text is a
    // code. An empty code does not match a hub whose own code is empty, so a hub without a code
    // lets nobody in.
    const Case cases[] = {
        {"wrong_code", hello(QStringLiteral("111111"))},
        {"no_code", noCode},
        {"code_as_number", Json{{"t", "hello"}, {"code", 482913}}},
        {"empty_code_on_a_hub_without_one", hello(QString()), QString()},
        {"right_code_refused_by_the_check", hello(kCode), kCode, true},
    };
    int address = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->setCode(c.hubCode);
        refuseHellos = c.checkRefuses;
        RawLanPeer peer(port, QStringLiteral("127.0.0.%1").arg(address++));
        ASSERT_TRUE(peer.upgrade());
        peer.sendJson(c.hello);
        ASSERT_TRUE(waitFor([&] { return peer.closed; }));
        // Exactly one text: the error comes before the close and no welcome precedes it, also when
        // the code was right and the check refused.
        ASSERT_EQ(peer.texts.size(), 1);
        EXPECT_EQ(peer.texts.front(), QStringLiteral(R"({"t":"error","code":"lan.code_invalid"})"));
        EXPECT_EQ(peer.closeCode, 4401);
        EXPECT_TRUE(waitFor([&] { return server->openSockets() == 0; }));
        EXPECT_TRUE(server->clients().empty());
    }
}

// A hello on an accepted link takes the place of the earlier one: the hub still has one client,
// now in kitchen mode. Being accepted once does not carry over, so a wrong code afterwards closes
// the link like any other.
TEST_F(LanLinkTest, ASecondHelloIsCheckedAgain)
{
    auto peer = member();
    ASSERT_EQ(server->clients().size(), 1u);
    EXPECT_FALSE(server->clients().front().contains("code")); // the code is not kept

    peer->sendJson(hello(kCode, QStringLiteral("kitchen"), {QStringLiteral("s1")}));
    ASSERT_TRUE(waitFor([&] { return peer->texts.size() == 2; }));
    EXPECT_EQ(lanFrameType(peer->frames().back()), QStringLiteral("welcome"));
    ASSERT_EQ(server->clients().size(), 1u);
    EXPECT_EQ(LanHello::fromJson(server->clients().front()).mode, QStringLiteral("kitchen"));

    peer->sendJson(hello(QStringLiteral("000000")));
    ASSERT_TRUE(waitFor([&] { return peer->closed; }));
    EXPECT_EQ(peer->closeCode, 4401);
    EXPECT_EQ(lanFrameType(peer->frames().back()), QStringLiteral("error"));
    EXPECT_TRUE(server->clients().empty());
}

TEST_F(LanLinkTest, AWrongCodeHoldsItsAddressOffForASecond)
{
    auto guesser = member(QStringLiteral("127.0.0.5"), hello(QStringLiteral("123456")));
    ASSERT_TRUE(waitFor([&] { return guesser->closed; }));
    // Taken once the guesser is closed, so if the count is the same later, the next hello never
    // reached the check.
    const size_t checks = checked.size();

    // Right away even the right code is not looked at from that address...
    auto again = member(QStringLiteral("127.0.0.5"));
    ASSERT_TRUE(waitFor([&] { return again->closed; }));
    EXPECT_EQ(again->closeCode, 4401);
    EXPECT_EQ(checked.size(), checks);
    // ...while other addresses are not held up.
    auto other = member(QStringLiteral("127.0.0.6"));
    EXPECT_EQ(lanFrameType(other->frames().front()), QStringLiteral("welcome"));

    // Exactly one second is enough; the hold ends at 1000 ms and not after it.
    clock.advance(1000);
    auto later = member(QStringLiteral("127.0.0.5"));
    EXPECT_EQ(lanFrameType(later->frames().front()), QStringLiteral("welcome"));
    // The clients are the peer from the other address and the late one; the two refused hellos
    // left nothing behind.
    EXPECT_EQ(server->clients().size(), 2u);
}

TEST_F(LanLinkTest, ASocketWithoutAnAcceptedHelloIsClosedAfterTheHelloTimeOut)
{
    LanServer::Options options = baseOptions();
    // Real milliseconds, since this time-out does not follow the fake clock.
    options.helloTimeoutMs = 300;
    start(options);
    // Connects before the silent one, so its own 300 ms would run out first. That it is still open
    // at the end shows that an accepted hello ends the time-out.
    auto accepted = member(QStringLiteral("127.0.0.2"));
    RawLanPeer silent(port);
    ASSERT_TRUE(silent.upgrade());
    ASSERT_TRUE(waitFor([&] { return silent.closed; }));
    EXPECT_EQ(silent.closeCode, 4401);
    // Unlike a refused hello, a time-out closes with 4401 and sends no error text.
    EXPECT_TRUE(silent.texts.isEmpty());
    EXPECT_FALSE(accepted->closed);
    EXPECT_EQ(server->clients().size(), 1u);
}

TEST_F(LanLinkTest, OversizedFramesAndRequestHeadsCloseTheSocket)
{
    auto peer = member();
    Json big = fire(QStringLiteral("f-big"));
    // 300 KiB is more than the hub takes in one frame from a device. The link ends and the frame
    // never reaches the handler, so it is neither acknowledged nor reported there.
    big["fire"]["notes"] = std::string(300 * 1024, 'x');
    peer->sendJson(big);
    ASSERT_TRUE(waitFor([&] { return peer->closed; }));
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(waitFor([&] { return server->openSockets() == 0; }));

    QTcpSocket head;
    bool headClosed = false;
    QObject::connect(&head, &QTcpSocket::disconnected, [&] { headClosed = true; });
    head.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(waitFor([&] { return head.state() == QAbstractSocket::ConnectedState; }));
    // The head has no closing blank line, so the server has to give up on its size alone. It
    // closes without sending a response.
    head.write("GET / HTTP/1.1\r\nX-Filler: " + QByteArray(9 * 1024, 'a'));
    ASSERT_TRUE(waitFor([&] { return headClosed; }));
    EXPECT_TRUE(head.readAll().isEmpty());
}

// The first and third frames fail in the handler's reader, one for its empty id and one for a body
// that is a text; the second is no JSON at all. All three are reported under the same name.
TEST_F(LanLinkTest, AFrameThatDoesNotReadIsReportedAndTheLinkStays)
{
    auto peer = member();
    Json noId = fire(QString());
    peer->sendJson(noId);
    peer->sendText("{not json");
    peer->sendJson(Json{{"t", "fire"}, {"fire", "text"}});
    peer->sendJson(fire(QStringLiteral("f2")));
    // Frames of one link are handled in order, so once the ack for f2 is there, second after the
    // welcome, the three bad ones have been dealt with.
    ASSERT_TRUE(waitFor([&] { return peer->texts.size() == 2; }));
    EXPECT_EQ(peer->texts.back(),
              QStringLiteral(R"({"t":"ack","fireId":"f2","orderLocalId":"o1","number":"7"})"));
    EXPECT_EQ(reports, QStringList({QStringLiteral("lan.frame"), QStringLiteral("lan.frame"), QStringLiteral("lan.frame")}));
    EXPECT_FALSE(peer->closed);
}

// Twenty clients, each from its own address: the per-address cap sees
// twenty peers and lets them all in, while a second unproven socket from
// one address beyond its cap is closed at once.
TEST_F(LanLinkTest, TwentyPeersEachWithinItsOwnCap)
{
    LanServer::Options options = baseOptions();
    options.maxPendingPerPeer = 1;
    start(options);
    std::vector<std::unique_ptr<RawLanPeer>> peers;
    for (int i = 1; i <= 20; ++i) {
        peers.push_back(std::make_unique<RawLanPeer>(port, QStringLiteral("127.0.0.%1").arg(i)));
        ASSERT_TRUE(peers.back()->upgrade()) << i;
    }
    EXPECT_EQ(server->pendingConnections(), 20);
    // A second unproven socket from an address at its cap takes the place of
    // that address's older one.
    auto extra = std::make_unique<RawLanPeer>(port, QStringLiteral("127.0.0.7"));
    ASSERT_TRUE(extra->upgrade());
    ASSERT_TRUE(waitFor([&] { return peers[6]->closed; }));
    // One came and one went, so the number is unchanged.
    EXPECT_EQ(server->pendingConnections(), 20);
    // Puts the open socket in the closed one's place, so the loop below sends a hello from twenty
    // live peers.
    peers[6] = std::move(extra);

    for (auto& peer : peers)
        peer->sendJson(hello(kCode));
    ASSERT_TRUE(waitFor([&] { return server->clients().size() == 20; }));
    EXPECT_EQ(server->pendingConnections(), 0);
    // Proven clients leave the caps: a new socket from the same address gets in.
    auto more = member(QStringLiteral("127.0.0.7"));
    EXPECT_EQ(lanFrameType(more->frames().front()), QStringLiteral("welcome"));

    server->broadcast(lanBoardFrame(LanBoard{}));
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(peers.begin(), peers.end(), [](const auto& p) { return p->texts.size() == 2; });
    }));
}

// Silent sockets fill the cap on unproven ones; a device that connects then
// still gets in (its hello follows at once), and the oldest silent one goes.
// The address holding the most unproven sockets gives up its oldest first.
TEST_F(LanLinkTest, SilentSocketsAtTheCapNeverKeepADeviceOut)
{
    LanServer::Options options = baseOptions();
    // Four in all, whatever their addresses; the peers below fill it exactly.
    options.maxPending = 4;
    start(options);
    std::vector<std::unique_ptr<RawLanPeer>> silent;
    for (const char* from : {"127.0.0.1", "127.0.0.2", "127.0.0.2", "127.0.0.3"}) {
        silent.push_back(std::make_unique<RawLanPeer>(port, QString::fromLatin1(from)));
        ASSERT_TRUE(silent.back()->upgrade()) << from;
    }
    EXPECT_EQ(server->pendingConnections(), 4);

    // The first device takes the place of the older socket of 127.0.0.2,
    // which held two.
    auto first = member(QStringLiteral("127.0.0.20"));
    ASSERT_FALSE(first->frames().empty());
    EXPECT_EQ(lanFrameType(first->frames().front()), QStringLiteral("welcome"));
    // Index 0 is older, but its address holds one socket only, so the number held by an address
    // counts before age.
    EXPECT_TRUE(waitFor([&] { return silent[1]->closed; }));
    EXPECT_FALSE(silent[0]->closed);
    // Full again, every address with one: the oldest goes for the next device.
    silent.push_back(std::make_unique<RawLanPeer>(port, QStringLiteral("127.0.0.4")));
    ASSERT_TRUE(silent.back()->upgrade());
    // The first device left the unproven ones with its welcome, which made them three; this fourth
    // silent socket fills the cap again.
    EXPECT_EQ(server->pendingConnections(), 4);
    auto second = member(QStringLiteral("127.0.0.21"));
    ASSERT_FALSE(second->frames().empty());
    EXPECT_EQ(lanFrameType(second->frames().front()), QStringLiteral("welcome"));
    EXPECT_TRUE(waitFor([&] { return silent[0]->closed; }));
    EXPECT_FALSE(silent[2]->closed);
    EXPECT_FALSE(silent[3]->closed);
    EXPECT_FALSE(silent[4]->closed);
    EXPECT_EQ(server->clients().size(), 2u);
}

// Strangers guessing from many addresses share one allowance of wrong codes
// a minute: past it no code is looked at from a new address (the guessing
// learns nothing), while an address that proved the code before still gets
// in. Every wrong code is told to the owner.
TEST_F(LanLinkTest, WrongCodesFromManyAddressesShareOneAllowance)
{
    LanServer::Options options = baseOptions();
    // Small, so that six guesses go past it: three are looked at and three are not.
    options.wrongCodesPerMinute = 3;
    start(options);
    int told = 0;
    // Connected after start(), because that call replaced the server the fixture made first.
    QObject::connect(server.get(), &LanServer::wrongCode, [&] { ++told; });
    // Has to prove the code before the guessing begins; that is what lets its address in later,
    // when the allowance is used up.
    auto known = member(QStringLiteral("127.0.0.2"));
    ASSERT_EQ(server->clients().size(), 1u);

    for (int i = 10; i < 16; ++i) {
        // Each guess has its own address and its own code, 100010 to 100015, so the wait that
        // follows a wrong code from one address plays no part.
        auto guesser = member(QStringLiteral("127.0.0.%1").arg(i), hello(QStringLiteral("%1").arg(100000 + i)));
        ASSERT_TRUE(waitFor([&] { return guesser->closed; })) << i;
        EXPECT_EQ(guesser->closeCode, 4401);
    }
    // All six guessers saw the same close code, but only the first three codes were compared, so
    // the signal came three times.
    EXPECT_EQ(told, 3);
    // The stranger sends the right code. An unchanged count shows it was turned away because the
    // allowance is spent and not because of its code.
    const std::size_t checks = checked.size();
    auto stranger = member(QStringLiteral("127.0.0.30"));
    ASSERT_TRUE(waitFor([&] { return stranger->closed; }));
    EXPECT_EQ(checked.size(), checks);

    // The shop's own device, back after a blip, is not held up.
    auto again = member(QStringLiteral("127.0.0.2"));
    ASSERT_FALSE(again->frames().empty());
    EXPECT_EQ(lanFrameType(again->frames().front()), QStringLiteral("welcome"));

    // A full minute frees the allowance, and the address refused a moment ago is let in.
    clock.advance(60000);
    auto later = member(QStringLiteral("127.0.0.30"));
    ASSERT_FALSE(later->frames().empty());
    EXPECT_EQ(lanFrameType(later->frames().front()), QStringLiteral("welcome"));
    // Neither the right codes nor the hellos that were not looked at count as wrong ones.
    EXPECT_EQ(told, 3);
}

// A device keeps at most two links (a new one closes its oldest), and the
// hub at most maxClients; past that a hello is refused.
TEST_F(LanLinkTest, AcceptedClientsAreCappedPerDeviceAndInTotal)
{
    LanServer::Options options = baseOptions();
    options.maxClients = 3;
    start(options);
    // Named, since hello() would otherwise give each link its own device id. The addresses differ,
    // so what is counted is the device and not where it connects from.
    const QString same = QStringLiteral("dev-grill");
    auto first = member(QStringLiteral("127.0.0.1"), hello(kCode, QStringLiteral("kitchen"), {}, same));
    auto second = member(QStringLiteral("127.0.0.2"), hello(kCode, QStringLiteral("kitchen"), {}, same));
    auto third = member(QStringLiteral("127.0.0.3"), hello(kCode, QStringLiteral("kitchen"), {}, same));
    ASSERT_TRUE(waitFor([&] { return first->closed; }));
    EXPECT_FALSE(second->closed);
    EXPECT_EQ(server->clients().size(), 2u);

    // Fills the last of the three places: two links of the grill and this one. The next hello is
    // refused even though its code is right, and no accepted link is closed to make room.
    auto other = member(QStringLiteral("127.0.0.4"));
    EXPECT_EQ(server->clients().size(), 3u);
    auto beyond = member(QStringLiteral("127.0.0.5"));
    ASSERT_TRUE(waitFor([&] { return beyond->closed; }));
    EXPECT_EQ(server->clients().size(), 3u);
    EXPECT_FALSE(third->closed);
    EXPECT_FALSE(other->closed);
}

// Links that never read their replies are cut one by one once all of them
// together hold more than the hub allows, the largest first.
TEST_F(LanLinkTest, UnsentRepliesAreBoundedForAllLinksTogether)
{
    LanServer::Options options = baseOptions();
    // The bound of one link is set above the bound of all, so a link that is cut here can only
    // have been cut for the total.
    options.maxBacklogBytes = 8 * 1024 * 1024;
    options.maxTotalBacklogBytes = 2 * 1024 * 1024;
    start(options);
    std::vector<std::unique_ptr<RawLanPeer>> deaf;
    for (int i = 1; i <= 4; ++i) {
        deaf.push_back(member(QStringLiteral("127.0.0.%1").arg(i)));
        // With a buffer of one byte and nobody left to read, the peer's socket takes in almost
        // nothing more. Once the system's buffers are full, what the hub sends piles up on the
        // hub's side. disconnect() here removes the signal handlers; the connection itself stays
        // up.
        deaf.back()->socket.setReadBufferSize(1);
        deaf.back()->socket.disconnect();
    }
    auto reader = member(QStringLiteral("127.0.0.9"));
    // About 200 KiB for each link, so a round adds up to 800 KiB for the four deaf links and a few
    // rounds pass 2 MiB.
    const Json big = lanReadyFrame(ReadyNotice{QString(200 * 1024, u'x'), std::nullopt, std::nullopt});
    qint64 most = 0;
    // Ends when one client is left. The 200 rounds are a stop for the case that links are not
    // being cut, which the check on the client count then shows.
    for (int i = 0; i < 200 && server->clients().size() > 1; ++i) {
        server->broadcast(big);
        // Measured straight after the broadcast, before the event loop can send anything off, so
        // it sees the peak of the round.
        most = std::max(most, server->bufferedBytes());
        QCoreApplication::processEvents();
    }
    // Each link alone stays far within its own bound; together they do not
    // pass theirs by more than the frame that went last to each.
    EXPECT_LE(most, options.maxTotalBacklogBytes + 5 * qint64(lanFrameText(big).size()));
    EXPECT_EQ(server->clients().size(), 1u);
    EXPECT_FALSE(reader->closed);
}

TEST_F(LanLinkTest, WelcomesAndBroadcastsFollowEachClientsHello)
{
    // Set before the peers join, as the check builds each welcome from these when the hello
    // arrives.
    tickets = {ticket(QStringLiteral("a"), QStringLiteral("s1")), ticket(QStringLiteral("b"), QStringLiteral("s2"))};
    auto grill = member(QStringLiteral("127.0.0.1"), hello(kCode, QStringLiteral("kitchen"), {QStringLiteral("s1")}));
    auto all = member(QStringLiteral("127.0.0.2"), hello(kCode, QStringLiteral("kitchen")));
    auto waiter = member(QStringLiteral("127.0.0.3"), hello(kCode, QStringLiteral("waiter"), {QStringLiteral("s2")}));

    const QDateTime now = kNow;
    EXPECT_EQ(readLanWelcome(grill->frames().front(), now).tickets.tickets, std::vector<KdsTicket>{tickets[0]});
    EXPECT_EQ(readLanWelcome(all->frames().front(), now).tickets.tickets, tickets);

    const std::vector<KdsTicket> changed{tickets[1]};
    // The filter is asked with each client's stored hello. The change is at s2, so it goes to the
    // kitchen without stations, not to the grill at s1, and not to the waiter, although s2 is
    // among its stations.
    server->broadcast(lanTicketsFrame(changed),
                      [&](const Json& h) { return LanHello::fromJson(h).wantsTickets(changed); });
    // Without a filter the frame goes to all clients. Sent second, it also marks the end: a client
    // whose second text is this one was not sent the tickets.
    server->broadcast(lanReadyFrame(ReadyNotice{QStringLiteral("o1"), QStringLiteral("3"), std::nullopt}));
    ASSERT_TRUE(waitFor([&] { return grill->texts.size() == 2 && all->texts.size() == 3 && waiter->texts.size() == 2; }));
    EXPECT_EQ(lanFrameType(grill->frames().back()), QStringLiteral("ready"));
    EXPECT_EQ(readLanTickets(all->frames()[1], now).tickets, changed);
    EXPECT_EQ(lanFrameType(waiter->frames().back()), QStringLiteral("ready"));
    EXPECT_EQ(server->clients().size(), 3u);
    // The clients are listed in the order they were accepted, so the waiter is third.
    EXPECT_EQ(LanHello::fromJson(server->clients()[2]).mode, QStringLiteral("waiter"));
}

TEST_F(LanLinkTest, AClientThatLeavesPingsUnansweredIsCut)
{
    LanServer::Options options = baseOptions();
    options.pingIntervalMs = 100;
    start(options);
    auto alive = member(QStringLiteral("127.0.0.1"));
    auto stuck = member(QStringLiteral("127.0.0.2"));
    // Set only after the welcome, so the peer is an accepted client and the cut cannot come from
    // the hello time-out.
    stuck->answerPings = false;
    ASSERT_TRUE(waitFor([&] { return stuck->closed; }));
    EXPECT_FALSE(alive->closed);
    EXPECT_EQ(server->clients().size(), 1u);
}

// The client's side.
class LanSocketTest : public LanLinkTest {
protected:
    // Tries again after 100 ms, so a relink happens well within the time a test waits.
    LanSocket::Timing fast() const
    {
        LanSocket::Timing timing;
        timing.retryDelay = 100ms;
        return timing;
    }

    // The hello is passed as a function, so it is built when the socket asks for it, with a new
    // device id each time. The callbacks write into the fixture; a client must therefore not
    // outlive the test body.
    std::unique_ptr<LanSocket> client(const QString& code, quint16 to)
    {
        auto socket = std::make_unique<LanSocket>(QStringLiteral("127.0.0.1"), [code] { return hello(code); }, to,
                                                  fast(), [this](std::exception_ptr, const QString& w) { reports.append(w); });
        QObject::connect(socket.get(), &LanSocket::status, [this](bool up) {
            events.append(up ? QStringLiteral("up") : QStringLiteral("down"));
        });
        QObject::connect(socket.get(), &LanSocket::messages,
                         [this](const Json& frame) { events.append(lanFrameType(frame)); });
        return socket;
    }

    // State changes and frame types share one list, so a test can check their order among each
    // other, such as "up" before "welcome".
    QStringList events;
};

// The return value of send() is the point: false before connecting, while the hub is away and
// after close(), true only on a welcomed link.
TEST_F(LanSocketTest, SendsOnlyWhileWelcomedAndRelinksAfterTheHubRestarts)
{
    auto socket = client(kCode, port);
    EXPECT_FALSE(socket->send(fire(QStringLiteral("f0"))));
    test::await(socket->connect());
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, QStringList({QStringLiteral("up"), QStringLiteral("welcome")}));

    EXPECT_TRUE(socket->send(fire(QStringLiteral("f1"))));
    ASSERT_TRUE(waitFor([&] { return events.size() == 3; }));
    EXPECT_EQ(events.back(), QStringLiteral("ack"));

    test::await(server->stop());
    ASSERT_TRUE(waitFor([&] { return events.size() == 4; }));
    EXPECT_EQ(events.back(), QStringLiteral("down"));
    EXPECT_FALSE(socket->send(fire(QStringLiteral("f2"))));

    LanServer::Options options = baseOptions();
    // The client keeps trying the port it was given, so the new hub has to listen on the same one
    // and not on a free one picked by the system.
    options.port = port;
    start(options);
    ASSERT_TRUE(waitFor([&] { return events.size() == 6; }));
    // Starts at the fourth event: one "down" for the lost link, then "up" and "welcome" again
    // without the test calling connect() a second time.
    EXPECT_EQ(events.mid(3), QStringList({QStringLiteral("down"), QStringLiteral("up"), QStringLiteral("welcome")}));
    EXPECT_TRUE(socket->send(fire(QStringLiteral("f3"))));
    test::await(socket->close());
    EXPECT_FALSE(socket->send(fire(QStringLiteral("f4"))));
}

// The error frame is passed on as a message, and two of them show that a refusal does not end the
// retries. The link was never welcomed, so it goes neither up nor down.
TEST_F(LanSocketTest, ARefusedClientKeepsTryingWithoutAStatus)
{
    auto socket = client(QStringLiteral("999999"), port);
    test::await(socket->connect());
    ASSERT_TRUE(waitFor([&] { return events.count(QStringLiteral("error")) >= 2; }));
    EXPECT_FALSE(events.contains(QStringLiteral("up")));
    EXPECT_FALSE(events.contains(QStringLiteral("down")));
    test::await(socket->close());
}

TEST_F(LanSocketTest, CloseDuringAnAttemptClosesWhatItYieldsAndEndsTheRetries)
{
    QTcpServer silent; // accepts, never answers the handshake
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QTcpSocket* accepted = nullptr;
    bool ended = false;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        ++connections;
        accepted = silent.nextPendingConnection();
        // Tells when the client lets go of the connection, which is the only sign of it on this
        // side.
        QObject::connect(accepted, &QTcpSocket::disconnected, [&] { ended = true; });
    });
    LanSocket::Timing timing = fast();
    // Ends the attempt soon after close(); the handshake itself would never finish.
    timing.connectTimeout = 300ms;
    LanSocket socket(QStringLiteral("127.0.0.1"), [] { return hello(kCode); }, silent.serverPort(), timing);
    // Started without waiting for it, since the unanswered handshake keeps connect() from
    // completing and close() must come in the middle.
    spawn(socket.connect());
    ASSERT_TRUE(waitFor([&] { return connections == 1; }));
    test::await(socket.close());
    ASSERT_TRUE(waitFor([&] { return ended; }));
    // Several retry delays pass without a new attempt.
    QElapsedTimer waited;
    waited.start();
    // The result is ignored because only the passing of time matters: 500 ms is five retry delays,
    // enough for another attempt to show up in connections.
    waitFor([&] { return waited.elapsed() > 500; }, 1000);
    EXPECT_EQ(connections, 1);
    EXPECT_FALSE(socket.hasOpenSocket());
}

// A large frame (a busy kitchen's welcome) whose Arabic text straddles the
// WebSocket library's default fragment size reaches the device whole: split
// there, each fragment would end inside a character, and the device's side
// drops the link as invalid text (close 1007), on every relink.
TEST_F(LanSocketTest, ALargeArabicFrameReachesTheDeviceWhole)
{
    auto socket = client(kCode, port);
    test::await(socket->connect());
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));

    constexpr qsizetype kFragment = 512 * 1024; // the library's default outgoing fragment
    Json big = lanBoardFrame(LanBoard{});
    big["pad"] = "";
    // The byte at which the pad's content will begin: the position found plus the 7 characters of
    // "pad":" itself.
    const qsizetype start = lanFrameText(big).toUtf8().indexOf("\"pad\":\"") + 7;
    // ASCII up to an even distance before the fragment's end, then two-byte
    // letters: the fragment's last byte is the first half of a letter.
    std::string pad(std::size_t(kFragment - 1 - start - 1000), 'x');
    // The letters begin 1000 bytes before the fragment's last byte. They are two bytes long and
    // 1000 is even, so a letter begins exactly on that last byte and its second half falls into
    // the next fragment. The 200000 bytes of letters carry the frame well past the boundary.
    for (int i = 0; i < 100000; ++i)
        pad += "\xd8\xb4"; // ش
    big["pad"] = pad;
    const QByteArray bytes = lanFrameText(big).toUtf8();
    ASSERT_GT(bytes.size(), kFragment);
    // Checks the test's own arithmetic: 0xd8 is the first byte of the letter. If the board frame's
    // layout changed and the boundary moved off the middle of a letter, the test would prove
    // nothing, and this stops it.
    ASSERT_EQ(static_cast<unsigned char>(bytes.at(kFragment - 1)), 0xd8);

    server->broadcast(big);
    // Waits for either outcome, so a dropped link fails at once and does not use up the 15
    // seconds.
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("board")) || events.contains(QStringLiteral("down")); },
                        15000));
    EXPECT_TRUE(events.contains(QStringLiteral("board")));
    EXPECT_FALSE(events.contains(QStringLiteral("down")));
    test::await(socket->close());
}

TEST_F(LanSocketTest, AHubFrameOver16MiBEndsTheLink)
{
    auto socket = client(kCode, port);
    test::await(socket->connect());
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    Json huge = lanBoardFrame(LanBoard{});
    // The pad alone is one byte over the limit, so the frame is too large whatever else it holds.
    huge["pad"] = std::string(kLanHubFrameMaxBytes + 1, 'x');
    server->broadcast(huge);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("down")); }, 15000));
    // The frame is dropped whole: the client sees the link go down and never a message for it.
    EXPECT_FALSE(events.contains(QStringLiteral("board")));
    test::await(socket->close());
}

} // namespace
} // namespace pos
