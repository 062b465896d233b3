/*
 * Exercises the CloudLive WebSocket link from first connection through greeting, drop, reconnect
 * and close. The fixture holds a fake back office that knows one device, and make() builds a link
 * to it and records its status changes and event types in two lists. Tests then call connect(),
 * provoke something on the server side, wait for a count or state to change, and compare the
 * lists. Two tests replace the back office with a bare QTcpServer, to get a peer that stays silent
 * before or after the handshake. Signals are hooked up before connect(), so the first status and
 * the greeting are recorded too.
 */
#include "restaurant/cloud_live.h"

#include "fake_back_office/fake_back_office.h"
#include "fake_back_office/fake_live_link.h"
#include "live_wait.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pos::test {
namespace {

using namespace std::chrono_literals;

// Short waits, so the reconnects happen within the test; nothing is timed.
const CloudLive::Timing kQuick{.connectLimit = 8000ms, .pingEvery = 20000ms, .reconnectAfter = 20ms};

class CloudLiveTest : public ::testing::Test {
protected:
    CloudLiveTest()
    {
        FakeDevice device;
        device.deviceId = QStringLiteral("d-1");
        device.mode = QStringLiteral("cashier");
        device.token = QStringLiteral("tok&secret=1");
        office.state().devices.append(device);
    }

    QUrl url(const QString& token) const
    {
        QUrl u = office.baseUrl();
        u.setScheme(QStringLiteral("ws"));
        u.setPath(QStringLiteral("/v1/ws"));
        // The token holds "&" and "=", which would split the query if written raw. Encoded,
        // "tok&secret=1" becomes "tok%26secret%3D1" and stays one device value.
        u.setQuery(QStringLiteral("device=") + QString::fromLatin1(QUrl::toPercentEncoding(token))
                   + QStringLiteral("&topics=orders:d-1,kds:s-1"));
        return u;
    }

    // Only builds the link and hooks up the recorders; the test calls connect() itself, after
    // setting up how the server should behave.
    void make(const QString& token = QStringLiteral("tok&secret=1"), CloudLive::Timing timing = kQuick)
    {
        live = std::make_unique<CloudLive>(url(token), timing);
        QObject::connect(live.get(), &CloudLive::status, [this](bool up) { statuses.append(up); });
        QObject::connect(live.get(), &CloudLive::events, [this](const Json& e) {
            events.append(QString::fromStdString(e.value("type", std::string())));
        });
    }

    FakeBackOffice office;
    // Declared after office, so the link is destroyed before the server it talks to.
    std::unique_ptr<CloudLive> live;
    QList<bool> statuses;
    QStringList events;
};

TEST_F(CloudLiveTest, GreetedLinkIsUpPassesEventsAndComesBackAfterADrop)
{
    make();
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return live->connected(); }));
    EXPECT_EQ(statuses, QList<bool>{true});
    EXPECT_EQ(office.live().topicsSeen, QList<QStringList>{(QStringList{"orders:d-1", "kds:s-1"})});

    office.live().push(QStringLiteral("order.ready"), {{"id", "o-1"}});
    // Two events, because the greeting is itself handed on as an event of type "hello" ahead of
    // the pushed one.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"hello", "order.ready"}));

    // A second connect while one is open opens nothing more.
    live->connect();
    office.live().drop();
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
    EXPECT_FALSE(statuses.at(1));
    EXPECT_FALSE(live->connected());
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 3; }));
    EXPECT_TRUE(live->connected());
    // One entry from the first connection and one from the reconnect. A third would mean that the
    // repeated connect() had opened a link of its own.
    EXPECT_EQ(office.live().topicsSeen.size(), 2);
}

TEST_F(CloudLiveTest, WithoutTheGreetingNeverUpAndItsDropReportsNothing)
{
    office.live().hello = false;
    make();
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return office.live().openCount() == 1; }));
    office.live().push(QStringLiteral("order.paid"));
    // Events are handed on even without a greeting; only the up state depends on it.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
    EXPECT_FALSE(live->connected());

    office.live().drop();
    // The second connection proves that the link noticed the drop, so the empty status list below
    // is a result and not just a check made too early.
    ASSERT_TRUE(waitUntil([&] { return office.live().topicsSeen.size() == 2; }));
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(CloudLiveTest, AnUnknownTokenIsRefusedAndRetried)
{
    make(QStringLiteral("wrong"));
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return office.live().refused >= 2; }));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(office.live().openCount(), 0);
    live->close();
    EXPECT_FALSE(live->reconnectPending());
}

TEST_F(CloudLiveTest, CloseWhileWaitingToReconnectCancelsTheReconnect)
{
    // With a wait of 60 seconds the reconnect is still pending when close() is called; the 20 ms
    // of kQuick could have run out first.
    make(QStringLiteral("tok&secret=1"), {.connectLimit = 8000ms, .pingEvery = 20000ms, .reconnectAfter = 60000ms});
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return live->connected(); }));
    office.live().drop();
    ASSERT_TRUE(waitUntil([&] { return live->reconnectPending(); }));
    live->close();
    EXPECT_FALSE(live->reconnectPending());
    EXPECT_TRUE(live->closed());
    // Closed for good: connect does nothing.
    live->connect();
    EXPECT_FALSE(live->reconnectPending());
    EXPECT_EQ(statuses, (QList<bool>{true, false}));
}

TEST_F(CloudLiveTest, CloseDuringAnAttemptEndsTheConnectionItOpened)
{
    office.live().hang = true;
    make(QStringLiteral("tok&secret=1"), {.connectLimit = 8000ms, .pingEvery = 20000ms, .reconnectAfter = 20ms});
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return office.live().hangingCount() == 1; }));
    live->close();
    // The count falling back to 0 shows that close() ended the half-open connection instead of
    // leaving it to the connect limit.
    ASSERT_TRUE(waitUntil([&] { return office.live().hangingCount() == 0; }));
    EXPECT_FALSE(live->reconnectPending());
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(CloudLiveTest, AnAttemptWithoutAnAnswerGivesUpAndRetries)
{
    // A server that takes the connection and never answers the handshake.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    int attempts = 0;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // One newConnection signal may stand for several waiting sockets, so the queue is emptied
        // until it gives null.
        while (QTcpSocket* s = silent.nextPendingConnection()) {
            ++attempts;
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    // Built by hand, as make() always points at the fake back office. The server never hangs up,
    // so a second attempt can only come from the 50 ms connect limit running out, followed by the
    // 10 ms wait.
    live = std::make_unique<CloudLive>(QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/ws").arg(silent.serverPort())),
                                       CloudLive::Timing{.connectLimit = 50ms, .pingEvery = 20000ms, .reconnectAfter = 10ms});
    QObject::connect(live.get(), &CloudLive::status, [this](bool up) { statuses.append(up); });
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return attempts >= 2; }));
    EXPECT_TRUE(statuses.isEmpty());
}

TEST_F(CloudLiveTest, AGreetedLinkWhosePingsGoUnansweredIsDropped)
{
    // A server that completes the handshake and greets, then answers nothing,
    // not even the pings.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    QObject::connect(&mute, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = mute.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                // Set once the handshake is answered. From then on all input, pings included, is
                // read and thrown away.
                if (s->property("open").toBool()) {
                    s->readAll();
                    return;
                }
                // Peeking leaves the bytes in the socket, so a request head that arrives in pieces
                // is seen whole on a later readyRead.
                const QByteArray head = s->peek(s->bytesAvailable());
                if (!head.contains("\r\n\r\n"))
                    return;
                s->readAll();
                QByteArray key;
                for (const QByteArray& line : head.split('\n')) {
                    // Header names ignore case but the key's value does not, so only the
                    // comparison is lowered. trimmed() also removes the "\r" left by splitting at
                    // "\n".
                    if (line.toLower().startsWith("sec-websocket-key:"))
                        key = line.mid(line.indexOf(':') + 1).trimmed();
                }
                // The WebSocket standard's proof of handshake: SHA-1 over the key and this fixed
                // GUID, in Base64. A client refuses the connection if it does not match.
                const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                                   QCryptographicHash::Sha1).toBase64();
                const QByteArray hello = R"({"type":"hello"})";
                s->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
                // A single unmasked text frame: 0x81 is the final-fragment bit with the text
                // opcode, then the length, here 16. One length byte is enough up to 125.
                s->write(QByteArray(1, char(0x81)) + QByteArray(1, char(hello.size())) + hello);
                s->setProperty("open", true);
            });
        }
    });
    // Pings go out every 20 ms so the missing answers show quickly, while the long reconnect wait
    // keeps a second greeting from adding a third status.
    live = std::make_unique<CloudLive>(QUrl(QStringLiteral("ws://127.0.0.1:%1/v1/ws").arg(mute.serverPort())),
                                       CloudLive::Timing{.connectLimit = 8000ms, .pingEvery = 20ms, .reconnectAfter = 60000ms});
    QObject::connect(live.get(), &CloudLive::status, [this](bool up) { statuses.append(up); });
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
    EXPECT_EQ(statuses, (QList<bool>{true, false}));
    EXPECT_TRUE(live->reconnectPending());
}

TEST_F(CloudLiveTest, UnreadableMessagesAreDroppedAndTheLinkStays)
{
    make();
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return live->connected(); }));
    // Well-formed JSON, but 300 arrays deep and not an object.
    const QString deep = QString(300, QLatin1Char('[')) + QString(300, QLatin1Char(']'));
    for (const QString& text : {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("\"text\""), deep,
                                QStringLiteral("{\"type\":")})
        office.live().sendText(text);
    // Sent last on the same link, so its arrival shows that the unreadable messages before it were
    // already dealt with.
    office.live().push(QStringLiteral("order.paid"));
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"hello", "order.paid"}));
    EXPECT_EQ(statuses, QList<bool>{true});
}

// Thousands of events sent at once (more than one read of the socket takes
// in) all reach the listener, in order, with the loop turning meanwhile; a
// message just inside the bound still gets through after them.
TEST_F(CloudLiveTest, ABurstSentAtOnceIsHandedOnWholeAndInOrderAsTheLoopTurns)
{
    make();
    std::vector<int> seen;
    std::vector<int> turnOf;
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    // A zero-interval timer fires as the event loop turns, so turns tells in which pass an event
    // was handed on.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    QObject::connect(live.get(), &CloudLive::events, [&](const Json& e) {
        if (e.value("type", std::string()) == "n") {
            seen.push_back(e["data"].value("i", -1));
            turnOf.push_back(turns);
        }
    });
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return live->connected(); }));
    ticker.start();
    constexpr int kBurst = 20000;
    const std::string pad(60, 'x');
    for (int i = 0; i < kBurst; ++i)
        office.live().push(QStringLiteral("n"), {{"i", i}, {"pad", pad}});
    // The text around the padding is 32 bytes, so the message is kMaxMessageBytes - 64 + 32, which
    // is 32 bytes under the bound.
    const QString big = QStringLiteral("{\"type\":\"big\",\"data\":{\"pad\":\"")
        + QString(CloudLive::kMaxMessageBytes - 64, QLatin1Char('a')) + QStringLiteral("\"}}");
    office.live().sendText(big);
    ASSERT_TRUE(waitUntil([&] { return events.contains(QStringLiteral("big")); }, 60000));
    // Must stop the test on a mismatch, since the loop below indexes seen up to kBurst.
    ASSERT_EQ(seen.size(), std::size_t(kBurst));
    for (int i = 0; i < kBurst; ++i)
        ASSERT_EQ(seen[std::size_t(i)], i);
    // The last event came in a later pass than the first, so the burst did not hold the loop in
    // one go.
    EXPECT_GT(turnOf.back(), turnOf.front());
    EXPECT_EQ(events.back(), QStringLiteral("big"));
    EXPECT_EQ(statuses, QList<bool>{true});
}

TEST_F(CloudLiveTest, AMessageOverOneMebibyteClosesTheLink)
{
    make();
    live->connect();
    ASSERT_TRUE(waitUntil([&] { return live->connected(); }));
    // The padding alone fills the bound, and the 39 bytes around it push the message over.
    const QString big = QStringLiteral("{\"type\":\"order.paid\",\"data\":{\"pad\":\"")
        + QString(CloudLive::kMaxMessageBytes, QLatin1Char('a')) + QStringLiteral("\"}}");
    office.live().sendText(big);
    ASSERT_TRUE(waitUntil([&] { return statuses.size() == 2; }));
    EXPECT_FALSE(statuses.at(1));
    EXPECT_EQ(events, QStringList{"hello"});
}

TEST_F(CloudLiveTest, TheShownAddressHidesTheDeviceToken)
{
    make();
    const QString shown = live->address();
    // Both halves of the token are looked for, so hiding only the part before its "&" would fail.
    EXPECT_FALSE(shown.contains(QStringLiteral("tok"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("secret"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("device=redacted")));
    EXPECT_TRUE(shown.contains(QStringLiteral("topics=orders:d-1,kds:s-1"))) << shown.toStdString();
}

} // namespace
} // namespace pos::test
