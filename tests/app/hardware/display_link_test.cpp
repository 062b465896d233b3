#include "hardware/display_client.h"
#include "hardware/display_hub_server.h"
#include "hardware/display_payment_terminal.h"

#include "async_wait.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>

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

class DisplayLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DisplayHubServer::Options options;
        options.bindAddress = QHostAddress::LocalHost;
        options.port = 0;
        options.pairingCode = kCode;
        options.helloTimeoutMs = 500;
        hub = std::make_unique<DisplayHubServer>(options);
        test::await(hub->start());
        port = hub->serverPort();
        QObject::connect(hub.get(), &DisplayHub::received, [this](const Json& f) { received.push_back(f); });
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
