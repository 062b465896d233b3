#include "hardware/display_client.h"
#include "hardware/display_hub_server.h"
#include "hardware/display_payment_terminal.h"

#include "async_wait.h"
#include "fake_clock.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace pos {
namespace {

// A result with only its outcome set (GCC 12 warns about the aggregate's
// other members when it is braced with one value).
TerminalResult withOutcome(TerminalOutcome outcome)
{
    TerminalResult result;
    result.outcome = outcome;
    return result;
}

using namespace std::chrono_literals;

const QString kCode = QStringLiteral("482913");

bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

Json hello(bool terminal, const QString& code = kCode)
{
    Json out = Json::object();
    out["t"] = "hello";
    out["terminal"] = terminal;
    out["code"] = utf8(code);
    return out;
}

// A raw display socket that records what the hub sends.
struct RawDisplay {
    QWebSocket socket;
    QStringList messages;
    bool closed = false;
    int closeCode = 0;

    explicit RawDisplay(quint16 port)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) { messages.append(t); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] {
            closed = true;
            closeCode = socket.closeCode();
        });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; });
    }
    void sendJson(const Json& frame) { socket.sendTextMessage(QString::fromStdString(frame.dump())); }
};

// A WebSocket peer written by hand on a plain TCP socket, from a chosen
// loopback address: it sends what no display would, and can stop reading.
struct RawPeer {
    QTcpSocket socket;
    QByteArray received; // after the handshake's answer
    bool upgraded = false;
    bool closed = false;

    explicit RawPeer(quint16 port, const QString& from = QStringLiteral("127.0.0.1"))
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { read(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this] { closed = true; });
        socket.bind(QHostAddress(from));
        socket.connectToHost(QHostAddress::LocalHost, port);
        waitFor([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; });
    }
    void read()
    {
        received += socket.readAll();
        if (!upgraded && received.contains("\r\n\r\n")) {
            upgraded = received.startsWith("HTTP/1.1 101");
            received = received.mid(received.indexOf("\r\n\r\n") + 4);
        }
    }
    // Asks for the upgrade; `after` goes out in the same write, before any answer.
    bool upgrade(const QByteArray& after = {})
    {
        socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
                     + after);
        return waitFor([this] { return upgraded || closed; }) && upgraded;
    }
    // A masked frame, as a client sends; `announced` overrides the length.
    static QByteArray frame(quint8 opcode, const QByteArray& payload, std::optional<quint64> announced = std::nullopt)
    {
        QByteArray out(1, char(0x80 | opcode));
        const quint64 length = announced.value_or(quint64(payload.size()));
        if (length < 126) {
            out.append(char(0x80 | length));
        } else if (length <= 0xFFFF) {
            out.append(char(0x80 | 126));
            out.append(char(length >> 8)).append(char(length & 0xFF));
        } else {
            out.append(char(0x80 | 127));
            for (int i = 7; i >= 0; --i)
                out.append(char((length >> (8 * i)) & 0xFF));
        }
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        out.append(mask, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            out.append(char(payload[i] ^ mask[i % 4]));
        return out;
    }
    // The opcodes of the frames the hub sent after the upgrade.
    QList<int> opcodes() const
    {
        QList<int> out;
        qsizetype at = 0;
        while (at + 2 <= received.size()) {
            out.append(quint8(received[at]) & 0x0F);
            const bool masked = (quint8(received[at + 1]) & 0x80) != 0;
            quint64 length = quint8(received[at + 1]) & 0x7F;
            at += 2;
            const int extra = length == 126 ? 2 : length == 127 ? 8 : 0;
            if (extra) {
                length = 0;
                for (int i = 0; i < extra && at < received.size(); ++i)
                    length = (length << 8) | quint8(received[at++]);
            }
            at += qsizetype(length) + (masked ? 4 : 0);
        }
        return out;
    }
    void sendText(const Json& value) { socket.write(frame(0x1, QByteArray::fromStdString(value.dump()))); }
    // Takes at most a byte more from the kernel: what the hub sends piles up.
    void stopReading()
    {
        socket.disconnect();
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.setReadBufferSize(1);
    }
};

class DisplayLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DisplayHubServer::Options options;
        options.bindAddress = QHostAddress::LocalHost;
        options.port = 0;
        options.pairingCode = kCode;
        options.helloTimeoutMs = 500;
        restart(options);
    }

    void restart(DisplayHubServer::Options options)
    {
        if (hub)
            test::await(hub->stop());
        hub = std::make_unique<DisplayHubServer>(options);
        test::await(hub->start());
        port = hub->serverPort();
        QObject::connect(hub.get(), &DisplayHub::received, [this](const Json& f) { received.push_back(f); });
    }

    DisplayHubServer::Options baseOptions() const
    {
        DisplayHubServer::Options options;
        options.bindAddress = QHostAddress::LocalHost;
        options.port = 0;
        options.pairingCode = kCode;
        options.helloTimeoutMs = 500;
        return options;
    }

    std::pair<int, QByteArray> httpGet(const QByteArray& code = {})
    {
        QNetworkAccessManager net;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/state").arg(port)));
        if (!code.isEmpty())
            request.setRawHeader("x-t1-display-code", code);
        std::unique_ptr<QNetworkReply> reply(net.get(request));
        waitFor([&] { return reply->isFinished(); });
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    Json state(const char* total, std::optional<const char*> payId = std::nullopt)
    {
        Json s = Json::object();
        s["ads"] = Json::array();
        s["loyaltyUrl"] = nullptr;
        if (payId)
            s["pay"] = Json{{"id", *payId}, {"amount", "10.00"}, {"method", "card"}};
        s["total"] = total;
        return s;
    }

    std::unique_ptr<DisplayHubServer> hub;
    quint16 port = 0;
    std::vector<Json> received;
};

TEST_F(DisplayLinkTest, PlainRequestsNeedTheCode)
{
    EXPECT_EQ(httpGet(kCode.toUtf8()), std::make_pair(200, QByteArray("{}")));
    hub->publish(state("5.00"));
    EXPECT_EQ(httpGet(kCode.toUtf8()).second, QByteArray(R"({"ads":[],"loyaltyUrl":null,"total":"5.00"})"));
    const auto stranger = httpGet();
    EXPECT_EQ(stranger.first, 401);
    EXPECT_FALSE(stranger.second.contains("5.00"));
}

TEST_F(DisplayLinkTest, PairedDisplayGetsLastStateFirstAndStrangersGetNothing)
{
    hub->publish(state("7.00", "pay-secret"));
    RawDisplay stranger(port);
    RawDisplay display(port);
    display.sendJson(hello(false));
    ASSERT_TRUE(waitFor([&] { return !display.messages.isEmpty(); }));
    EXPECT_TRUE(display.messages.first().contains("7.00"));
    hub->publish(state("8.00"));
    ASSERT_TRUE(waitFor([&] { return display.messages.size() == 2; }));
    EXPECT_EQ(hub->clients(), 1);

    // A wrong code is refused and closed; the peer waits a second before its
    // next try counts.
    RawDisplay wrong(port);
    wrong.sendJson(hello(false, "000000"));
    ASSERT_TRUE(waitFor([&] { return wrong.closed; }));
    EXPECT_EQ(wrong.closeCode, DisplayHubServer::kCodeInvalidCloseCode);
    EXPECT_EQ(wrong.messages, QStringList{R"({"t":"error","code":"display.code_invalid"})"});

    RawDisplay hurried(port);
    hurried.sendJson(hello(false));
    ASSERT_TRUE(waitFor([&] { return hurried.closed; }));
    EXPECT_EQ(hub->clients(), 1);

    // The silent stranger is closed at the hello limit and saw nothing.
    ASSERT_TRUE(waitFor([&] { return stranger.closed; }));
    EXPECT_TRUE(stranger.messages.isEmpty());
    // The hello passed on to the till carries no code.
    ASSERT_FALSE(received.empty());
    EXPECT_FALSE(received.front().contains("code"));
}

TEST_F(DisplayLinkTest, TerminalReadyFollowsConnectedHellos)
{
    RawDisplay texty(port);
    Json textTrue = hello(false);
    textTrue["terminal"] = "true";
    texty.sendJson(textTrue);
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 1; }));
    EXPECT_FALSE(hub->terminalReady());

    auto display = std::make_unique<RawDisplay>(port);
    display->sendJson(hello(true));
    ASSERT_TRUE(waitFor([&] { return hub->terminalReady(); }));
    display->sendJson(hello(false));
    ASSERT_TRUE(waitFor([&] { return !hub->terminalReady(); }));
    display->sendJson(hello(true));
    ASSERT_TRUE(waitFor([&] { return hub->terminalReady(); }));
    display.reset();
    EXPECT_TRUE(waitFor([&] { return !hub->terminalReady(); }));
}

TEST_F(DisplayLinkTest, PayResultCountsOnlyFromTheDisplayThatGotTheRequestAndOnce)
{
    RawDisplay late(port);  // pairs after the request is withdrawn
    RawDisplay display(port);
    display.sendJson(hello(true));
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 1; }));

    std::optional<Json> shown;
    int shows = 0;
    DisplayPaymentTerminal terminal(
        [&](std::optional<Json> pay) {
            ++shows;
            shown = pay;
            Json s = state("10.00");
            if (pay)
                s["pay"] = *pay;
            hub->publish(s);
        },
        hub.get(), 3s);
    auto charge = terminal.charge("10.00", "card", "txn-42");
    ASSERT_TRUE(waitFor([&] { return shown.has_value(); }));
    EXPECT_EQ(shown->dump(), R"({"id":"txn-42","amount":"10.00","method":"card"})");

    // A paired display that was never sent txn-42 cannot answer it.
    late.sendJson(hello(false));
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 2; }));
    // (It was sent the current state on pairing, pay included; so pair a
    // third one only after the request is gone, below.)
    Json forged = DisplayPaymentTerminal::replyOf("txn-42", withOutcome(TerminalOutcome::approved));
    display.sendJson(Json{{"t", "pay_result"}, {"id", "other"}, {"outcome", "approved"}});
    display.sendJson(Json{{"t", "note"}, {"id", "txn-42"}, {"outcome", "approved"}});
    TerminalResult declined = withOutcome(TerminalOutcome::declined);
    declined.messageEn = QStringLiteral("Card declined");
    display.sendJson(DisplayPaymentTerminal::replyOf("txn-42", declined));
    const TerminalResult result = test::await(std::move(charge), 5s);
    EXPECT_EQ(result.outcome, TerminalOutcome::declined);
    EXPECT_EQ(result.messageEn, "Card declined");
    EXPECT_FALSE(shown.has_value());  // withdrawn
    EXPECT_EQ(shows, 2);

    // A second result for the same request is not passed on.
    const size_t before = received.size();
    display.sendJson(forged);
    RawDisplay third(port);
    third.sendJson(hello(false));
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 3; }));
    third.sendJson(forged);
    QTest::qWait(100);
    for (size_t i = before; i < received.size(); ++i)
        EXPECT_NE(received[i].value("t", ""), "pay_result");
}

TEST_F(DisplayLinkTest, LostAnswersAreUnknownNotCancelled)
{
    RawDisplay display(port);
    display.sendJson(hello(true));
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 1; }));
    int withdrawals = 0;
    auto show = [&](std::optional<Json> pay) {
        if (!pay)
            ++withdrawals;
    };
    DisplayPaymentTerminal quick(show, hub.get(), 150ms);
    const TerminalResult silent = test::await(quick.charge("3.00", "card", "a"), 5s);
    EXPECT_EQ(silent.outcome, TerminalOutcome::unknown);
    EXPECT_EQ(silent.messageEn, "No answer from the customer display. Check its terminal, then retry or key the approval code.");

    DisplayPaymentTerminal patient(show, hub.get(), 10s);
    auto pending = patient.charge("3.00", "card", "b");
    QTimer::singleShot(50, hub.get(), [this] { hub->stop(); });
    const TerminalResult lost = test::await(std::move(pending), 5s);
    EXPECT_EQ(lost.outcome, TerminalOutcome::unknown);
    EXPECT_EQ(lost.messageEn, "The customer display disconnected.");
    EXPECT_EQ(withdrawals, 2);
}

TEST_F(DisplayLinkTest, ResultAndReplyForms)
{
    const TerminalResult noOutcome = DisplayPaymentTerminal::resultOf(Json::parse(R"({"t":"pay_result","id":"x","reference":""})"));
    EXPECT_EQ(noOutcome.outcome, TerminalOutcome::cancelled);
    EXPECT_FALSE(noOutcome.reference);
    const TerminalResult numbers = DisplayPaymentTerminal::resultOf(
        Json::parse(R"({"outcome":"approved","reference":123456,"provider":"geidea"})"));
    EXPECT_EQ(numbers.outcome, TerminalOutcome::approved);
    EXPECT_EQ(numbers.reference, "123456");
    EXPECT_EQ(DisplayPaymentTerminal::resultOf(Json::parse(R"({"outcome":"timeout"})")).outcome, TerminalOutcome::cancelled);
    EXPECT_EQ(DisplayPaymentTerminal::replyOf("id1", withOutcome(TerminalOutcome::timeout)).dump(),
              R"({"t":"pay_result","id":"id1","outcome":"cancelled"})");
    TerminalResult full = withOutcome(TerminalOutcome::approved);
    full.reference = "R1";
    full.provider = "nearpay";
    EXPECT_EQ(DisplayPaymentTerminal::replyOf("id2", full).dump(),
              R"({"t":"pay_result","id":"id2","outcome":"approved","reference":"R1","provider":"nearpay"})");
}

TEST_F(DisplayLinkTest, ClientReconnectsAfterAHubRestartAndGetsTheLastState)
{
    hub->publish(state("1.00"));
    DisplayClient client(QStringLiteral("127.0.0.1"), port, [] { return hello(false); },
                         DisplayClient::Timing{500ms, 100ms});
    EXPECT_FALSE(client.send(Json::object()));
    QList<Json> states;
    QObject::connect(&client, &DisplayClient::received, [&](const Json& s) { states.append(s); });
    client.connectToHub();
    ASSERT_TRUE(waitFor([&] { return states.size() == 1; }));
    EXPECT_EQ(states.last().value("total", ""), "1.00");

    test::await(hub->stop());
    hub->publish(state("2.00"));
    ASSERT_TRUE(waitFor([&] { return !client.connected(); }));
    test::await(hub->start());
    ASSERT_TRUE(waitFor([&] { return states.size() == 2; }, 5000));
    EXPECT_EQ(states.last().value("total", ""), "2.00");

    client.close();
    test::await(hub->stop());
    test::await(hub->start());
    QTest::qWait(400);
    EXPECT_FALSE(client.connected());
    EXPECT_EQ(hub->clients(), 0);
}

TEST_F(DisplayLinkTest, HostileFramesAreIgnored)
{
    RawDisplay display(port);
    display.sendJson(hello(false));
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 1; }));
    const size_t before = received.size();
    display.socket.sendTextMessage(QString(30000, u'[') + QString(30000, u']'));
    display.socket.sendTextMessage(QStringLiteral("not json"));
    display.socket.sendTextMessage(QStringLiteral("[1,2]"));
    display.socket.sendBinaryMessage(QByteArray(R"({"t":"x"})"));
    display.sendJson(Json{{"t", "ping"}});
    ASSERT_TRUE(waitFor([&] { return received.size() == before + 1; }));
    EXPECT_EQ(received.back().value("t", ""), "ping");
    EXPECT_EQ(display.socket.state(), QAbstractSocket::ConnectedState);
}

// Held connections that never pair are capped per address and in total, so
// a peer cannot use up the till's descriptors; a display still gets in once
// they are gone.
TEST_F(DisplayLinkTest, UnpairedConnectionsAreCapped)
{
    DisplayHubServer::Options options = baseOptions();
    options.maxPending = 6;
    options.maxPendingPerPeer = 3;
    restart(options);
    auto openFrom = [this](const QString& address, int count) {
        std::vector<std::unique_ptr<RawPeer>> peers;
        for (int i = 0; i < count; ++i)
            peers.push_back(std::make_unique<RawPeer>(port, address));
        return peers;
    };
    auto stillOpen = [](const std::vector<std::unique_ptr<RawPeer>>& peers) {
        int open = 0;
        for (const auto& peer : peers)
            open += peer->closed ? 0 : 1;
        return open;
    };
    auto first = openFrom(QStringLiteral("127.0.0.1"), 5);
    ASSERT_TRUE(waitFor([&] { return stillOpen(first) == 3; }));
    auto second = openFrom(QStringLiteral("127.0.0.2"), 3);
    auto third = openFrom(QStringLiteral("127.0.0.3"), 2);
    ASSERT_TRUE(waitFor([&] { return stillOpen(third) == 0; }));
    EXPECT_EQ(stillOpen(second), 3);
    EXPECT_EQ(hub->pendingConnections(), 6);

    first.clear();
    second.clear();
    ASSERT_TRUE(waitFor([&] { return hub->pendingConnections() == 0; }));
    RawDisplay display(port);
    display.sendJson(hello(false));
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 1; }));
    EXPECT_EQ(hub->pendingConnections(), 0);
}

// What an unpaired peer sends costs the till a bounded amount, and it gets
// no answer: a frame announcing gigabytes and a flood of pings or pongs end
// the connection with at most its close sent back.
TEST_F(DisplayLinkTest, HostileUnpairedPeersAreClosedUnanswered)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool withTheHandshake = false;
    };
    // The same frame without its final bit: more of the message would follow.
    auto unfinished = [](QByteArray frame) {
        frame[0] = char(quint8(frame[0]) & 0x7F);
        return frame;
    };
    QByteArray pings;
    for (int i = 0; i < 2000; ++i)
        pings += RawPeer::frame(0x9, QByteArray(125, 'p'));
    const Case cases[] = {
        {"huge_frame", RawPeer::frame(0x1, QByteArray(256 * 1024, 'x'), 2ULL * 1024 * 1024 * 1024)},
        {"huge_frame_with_the_handshake",
         RawPeer::frame(0x1, QByteArray(4 * 1024 * 1024, 'x'), 2ULL * 1024 * 1024 * 1024), true},
        {"huge_first_fragment", unfinished(RawPeer::frame(0x2, QByteArray(256 * 1024, 'x'), 2ULL * 1024 * 1024 * 1024))},
        {"ping_flood", pings},
        {"pong_flood", RawPeer::frame(0xA, QByteArray(100, 'q')).repeated(2000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(port);
        if (c.withTheHandshake) {
            peer.upgrade(c.bytes);
        } else {
            ASSERT_TRUE(peer.upgrade());
            peer.socket.write(c.bytes);
        }
        qint64 mostBuffered = 0;
        EXPECT_TRUE(waitFor([&] {
            mostBuffered = std::max(mostBuffered, hub->bufferedBytes());
            return peer.closed;
        }));
        // At most the close of the connection; never a pong or a state.
        const QList<int> sent = peer.opcodes();
        EXPECT_LE(sent.size(), 1) << peer.received.toHex().toStdString();
        EXPECT_TRUE(sent.isEmpty() || sent.first() == 0x8);
        EXPECT_LT(mostBuffered, 512 * 1024);
        EXPECT_TRUE(waitFor([&] { return hub->pendingConnections() == 0; }));
    }
}

// A paired display that stops reading is closed once what waits for it
// passes the bound; the till's buffers never hold much more than that.
TEST_F(DisplayLinkTest, ADisplayThatNeverReadsIsDropped)
{
    DisplayHubServer::Options options = baseOptions();
    options.maxBacklogBytes = 256 * 1024;
    restart(options);
    RawPeer peer(port);
    ASSERT_TRUE(peer.upgrade());
    peer.sendText(hello(false));
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 1; }));
    peer.stopReading();

    Json big = state("9.00");
    big["note"] = std::string(64 * 1024, 'n');
    qint64 mostBuffered = 0;
    for (int i = 0; i < 400 && hub->clients() == 1; ++i) {
        hub->publish(big);
        mostBuffered = std::max(mostBuffered, hub->bufferedBytes());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_EQ(hub->clients(), 0);
    EXPECT_LE(mostBuffered, options.maxBacklogBytes + 2 * 70 * 1024);
}

// Wrong codes are limited for all addresses together, not per address only,
// and after repeated wrong codes the code changes and the till is told.
TEST_F(DisplayLinkTest, CodeGuessesAreLimitedAcrossAddressesAndChangeTheCode)
{
    test::FakeClock clock;
    DisplayHubServer::Options options = baseOptions();
    options.wrongCodesPerMinute = 3;
    options.wrongCodesBeforeNewCode = 5;
    options.clock = &clock;
    restart(options);
    QStringList replacements;
    QObject::connect(hub.get(), &DisplayHub::pairingCodeReplaced, [&](const QString& code) { replacements << code; });
    int nextAddress = 2;
    std::vector<std::unique_ptr<RawPeer>> peers;
    // One hello from a fresh loopback address; whether it paired.
    auto helloFrom = [&](const QString& code) {
        peers.push_back(std::make_unique<RawPeer>(port, QStringLiteral("127.0.0.%1").arg(nextAddress++)));
        RawPeer& peer = *peers.back();
        EXPECT_TRUE(peer.upgrade());
        const int before = hub->clients();
        peer.sendText(hello(false, code));
        waitFor([&] { return peer.closed || hub->clients() > before; });
        return hub->clients() > before;
    };

    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(helloFrom(QStringLiteral("00000%1").arg(i)));
    // The minute's allowance is spent: even the right code waits.
    EXPECT_FALSE(helloFrom(kCode));
    EXPECT_TRUE(replacements.isEmpty());
    clock.advance(61 * 1000);
    EXPECT_TRUE(helloFrom(kCode));

    // Two more wrong codes make five counted: the code is replaced.
    EXPECT_FALSE(helloFrom(QStringLiteral("111111")));
    EXPECT_FALSE(helloFrom(QStringLiteral("222222")));
    ASSERT_EQ(replacements.size(), 1);
    EXPECT_NE(replacements.first(), kCode);
    EXPECT_EQ(hub->pairingCode(), replacements.first());
    clock.advance(61 * 1000);
    EXPECT_FALSE(helloFrom(kCode));
    EXPECT_TRUE(helloFrom(replacements.first()));
    // The display paired before keeps its place.
    EXPECT_EQ(hub->clients(), 2);
}

// The display reads the till's frames under the hub's caps: a frame nested
// deeper than a till sends is dropped, one larger ends the link (it connects
// again), and neither is passed on.
TEST(DisplayClientTest, FramesBeyondTheCapsAreNotPassedOn)
{
    QWebSocketServer till(QStringLiteral("till"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(till.listen(QHostAddress::LocalHost, 0));
    std::unique_ptr<QWebSocket> link;
    int connections = 0;
    QObject::connect(&till, &QWebSocketServer::newConnection, [&] {
        link.reset(till.nextPendingConnection());
        ++connections;
    });
    DisplayClient client(QStringLiteral("127.0.0.1"), till.serverPort(), [] { return hello(false); },
                         DisplayClient::Timing{std::chrono::milliseconds(2000), std::chrono::milliseconds(100)});
    QList<Json> frames;
    QObject::connect(&client, &DisplayClient::received, [&](const Json& frame) { frames.append(frame); });
    client.connectToHub();
    ASSERT_TRUE(waitFor([&] { return link && client.connected(); }));

    QString deep = QStringLiteral("{\"total\":\"deep\",\"x\":");
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("{\"a\":");
    deep += QStringLiteral("1") + QString(41, u'}');
    link->sendTextMessage(deep);
    link->sendTextMessage(QStringLiteral("{\"total\":\"1.00\",\"lines\":[{\"name\":\"tea\"}]}"));
    ASSERT_TRUE(waitFor([&] { return !frames.isEmpty(); }));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.first().value("total", ""), "1.00");

    link->sendTextMessage(QStringLiteral("{\"total\":\"big\",\"note\":\"%1\"}").arg(QString(2 * 1024 * 1024, u'n')));
    ASSERT_TRUE(waitFor([&] { return connections == 2 && client.connected(); }, 5000));
    EXPECT_EQ(frames.size(), 1);
}

// A display that charged the guest while its link was down reports the
// result when it is back, even after the till withdrew the request: the hub
// knows the display by its id, not by the connection it used. Another
// display, or one that gives no id, still cannot answer a request it was
// never sent.
TEST_F(DisplayLinkTest, AResultComesBackWithTheDisplayThatWasAsked)
{
    auto withId = [](const char* id) {
        Json frame = hello(true);
        frame["displayId"] = id;
        return frame;
    };
    auto first = std::make_unique<RawDisplay>(port);
    first->sendJson(withId("front"));
    auto anonymous = std::make_unique<RawDisplay>(port);
    anonymous->sendJson(hello(true));
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 2; }));
    hub->publish(state("10.00", "txn-7"));
    ASSERT_TRUE(waitFor([&] { return first->messages.size() == 2 && anonymous->messages.size() == 2; }));

    // Both links drop; the till gives up and withdraws the request.
    first.reset();
    anonymous.reset();
    ASSERT_TRUE(waitFor([&] { return hub->clients() == 0; }));
    hub->publish(state("10.00"));

    TerminalResult approved = withOutcome(TerminalOutcome::approved);
    approved.reference = QStringLiteral("RRN-7");
    const Json result = DisplayPaymentTerminal::replyOf(QStringLiteral("txn-7"), approved);
    struct Case {
        const char* name;
        std::optional<const char*> id;
        bool passed;
    };
    const Case cases[] = {
        {"no_id", std::nullopt, false},
        {"another_display", "side", false},
        {"the_display_asked", "front", true},
        {"the_same_once_more", "front", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = received.size();
        RawDisplay back(port);
        back.sendJson(c.id ? withId(*c.id) : hello(true));
        back.sendJson(result);
        // A later frame shows the result had its turn.
        back.sendJson(Json{{"t", "ping"}});
        ASSERT_TRUE(waitFor([&] { return received.size() > before && received.back().value("t", "") == "ping"; }));
        std::vector<Json> results;
        for (size_t i = before; i < received.size(); ++i) {
            if (received[i].value("t", "") == "pay_result")
                results.push_back(received[i]);
        }
        ASSERT_EQ(results.size(), c.passed ? 1u : 0u);
        if (c.passed) {
            EXPECT_EQ(results.front().value("reference", ""), "RRN-7");
        }
    }
}

// A refused code is not tried again by itself: every retry would count
// against the till's guess limit and finally replace its code. A new
// connect, with the right code, pairs.
TEST_F(DisplayLinkTest, ClientStopsAfterItsCodeIsRefused)
{
    test::FakeClock clock;
    DisplayHubServer::Options options = baseOptions();
    options.clock = &clock;
    restart(options);
    QString code = QStringLiteral("000000");
    DisplayClient client(QStringLiteral("127.0.0.1"), port, [&] { return hello(false, code); },
                         DisplayClient::Timing{500ms, 20ms});
    int refusals = 0;
    QObject::connect(&client, &DisplayClient::codeRefused, [&] { ++refusals; });
    QList<Json> states;
    QObject::connect(&client, &DisplayClient::received, [&](const Json& s) { states.append(s); });
    client.connectToHub();
    ASSERT_TRUE(waitFor([&] { return refusals == 1; }));
    EXPECT_TRUE(client.refused());
    // Twenty retry periods: a client that retried would have been refused again.
    QTest::qWait(400);
    EXPECT_EQ(refusals, 1);
    EXPECT_FALSE(client.connected());
    EXPECT_TRUE(states.isEmpty()); // the refusal is not a state

    // Within the second after a wrong code the hub does not try this
    // address's code: the client is told to come back, and does.
    code = kCode;
    hub->publish(state("4.00"));
    client.connectToHub();
    QTest::qWait(200);
    EXPECT_FALSE(client.refused());
    EXPECT_TRUE(states.isEmpty());
    clock.advance(1001);
    ASSERT_TRUE(waitFor([&] { return states.size() == 1; }));
    EXPECT_FALSE(client.refused());
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(states.first().value("total", ""), "4.00");
}

TEST(DisplayHubTest, PairingCodesAreSixDigits)
{
    const QString code = DisplayHubServer::newPairingCode();
    EXPECT_EQ(code.size(), 6);
    bool ok = false;
    code.toInt(&ok);
    EXPECT_TRUE(ok);
    for (const QString& address : DisplayHubServer::localAddresses()) {
        EXPECT_FALSE(QHostAddress(address).isLoopback()) << address.toStdString();
        EXPECT_FALSE(QHostAddress(address).isLinkLocal()) << address.toStdString();
    }
}

} // namespace
} // namespace pos
