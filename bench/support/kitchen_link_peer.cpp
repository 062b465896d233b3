// The second process of bench_kitchen_link: devices of the branch linked to
// the kitchen hub over loopback, built from the link's own classes, or a
// crowd of sockets that never say hello.
//
//   bench_kitchen_link_peer kitchen <port> <code> <count> <save 0|1>
//       <count> kitchen displays (every station). Each takes the hub's
//       "tickets" frames into its tickets as the restaurant controller does
//       (and, with save 1, writes them to its own store after each frame).
//   bench_kitchen_link_peer waiter <port> <code>
//       one ordering device with a LAN outbox: "fires <n>" on stdin queues n
//       fires; they are sent once the hub welcomes it and leave with their ack.
//   bench_kitchen_link_peer idle <port> <count>
//       <count> WebSockets from 127.0.1.x / 127.0.2.x (4 per address) that
//       upgrade and then stay silent.
//
// Lines on stdout (times are steady-clock nanoseconds, shared by the
// processes of the machine):
//   up <client> <ns>            a client was welcomed
//   lat <us> <t0 ns>            a fire's tickets reached a display's tickets,
//                               measured from the hub's stamp in the fire
//   queued <n>                  the waiter's outbox holds n fires
//   save <us>                   a display wrote its tickets to its store
//   acked <ns> <us>             the waiter's outbox emptied; the time it
//                               spent writing its outbox after the acks
//   opened <n> <upgraded> <ns>  the idle sockets are all connected or closed
//   closed <n> <max ms> <ns>    the idle sockets were all closed by the hub
// "quit" on stdin ends the process.

#include "core/json.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "restaurant/kds_ticket.h"
#include "restaurant/lan/kitchen_fire.h"
#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_socket.h"
#include "restaurant/stored_rows.h"
#include "store/sqlite_pos_store.h"

#include "peer_commands.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using pos::Json;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void say(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QDateTime wallNow()
{
    return QDateTime::currentDateTimeUtc();
}

Json hello(const QString& code, const QString& mode, int index)
{
    pos::LanHello h;
    h.code = code;
    h.deviceId = QStringLiteral("bench-%1-%2").arg(mode).arg(index);
    h.name = h.deviceId.value();
    h.mode = mode;
    return h.toJson();
}

// A kitchen display: the controller's handling of "welcome" and "tickets".
struct Display {
    int index = 0;
    bool save = false;
    std::unique_ptr<pos::SqlitePosStore> store;
    std::unique_ptr<pos::LanSocket> socket;
    std::map<QString, Json> tickets;
    pos::StoredRows rows{QStringLiteral("rest.tickets")};

    void saveTickets()
    {
        if (!save)
            return;
        const qint64 start = nowNs();
        // As the controller does: one record per ticket, the changed ones written.
        std::vector<std::string> texts;
        texts.reserve(tickets.size());
        for (const auto& [key, ticket] : tickets)
            texts.push_back(ticket.dump());
        pos::StoredRows::Wanted wanted;
        std::size_t i = 0;
        for (const auto& [key, ticket] : tickets)
            wanted.emplace_back(key, &texts[i++]);
        rows.sync(*store, wanted);
        say(QStringLiteral("save %1").arg((nowNs() - start) / 1000));
    }

    void onFrame(const Json& frame)
    {
        const QString t = pos::lanFrameType(frame);
        if (t == u"welcome") {
            tickets.clear();
            for (const Json& row : pos::rows::field(frame, "tickets")) {
                if (!row.is_object())
                    continue;
                const pos::KdsTicket ticket = pos::KdsTicket::fromJson(row, wallNow());
                tickets[ticket.key] = ticket.toJson();
            }
            saveTickets();
        } else if (t == u"tickets") {
            qint64 stamp = 0;
            for (const Json& row : pos::rows::field(frame, "tickets")) {
                if (!row.is_object())
                    continue;
                const pos::KdsTicket ticket = pos::KdsTicket::fromJson(row, wallNow());
                const bool fresh = !tickets.contains(ticket.key);
                tickets[ticket.key] = ticket.toJson();
                if (fresh && ticket.notes && ticket.notes->startsWith(u"t0="))
                    stamp = ticket.notes->mid(3).toLongLong();
            }
            // The tickets are the display's now; writing them follows.
            if (stamp > 0)
                say(QStringLiteral("lat %1 %2").arg((nowNs() - stamp) / 1000).arg(stamp));
            saveTickets();
        }
    }
};

// An ordering device: the controller's LAN outbox, resend and ack.
struct Waiter {
    std::unique_ptr<pos::SqlitePosStore> store;
    std::unique_ptr<pos::LanSocket> socket;
    std::vector<Json> outbox;
    int made = 0;
    qint64 ackSavesNs = 0; // writing the outbox after acks
    bool saveQueued = false;

    pos::StoredRows rows{QStringLiteral("rest.lanOutbox")};

    // As the controller does: one record per frame, the changed ones written.
    void saveOutbox()
    {
        std::vector<std::string> texts;
        texts.reserve(outbox.size());
        for (const Json& frame : outbox)
            texts.push_back(frame.dump());
        rows.syncTexts(*store, texts);
    }

    void queue(int n)
    {
        for (int i = 0; i < n; ++i) {
            pos::LanFire fire;
            fire.fireId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            fire.orderLocalId = QStringLiteral("w-order-%1").arg(++made);
            fire.orderId = QStringLiteral("w-srv-%1").arg(made);
            fire.type = pos::OrderType::dineIn;
            fire.tableName = QStringLiteral("T%1").arg(made % 30);
            fire.at = wallNow();
            for (int k = 0; k < 2; ++k) {
                pos::LanFireItem item;
                item.key = QStringLiteral("w-item-%1-%2").arg(made).arg(k);
                item.productId = k ? QStringLiteral("p-tea") : QStringLiteral("p-burger");
                item.categoryId = k ? QStringLiteral("drinks") : QStringLiteral("mains");
                item.nameAr = k ? QStringLiteral("شاي") : QStringLiteral("برجر لحم مشوي مع جبن");
                item.qty = QStringLiteral("1");
                fire.items.push_back(item);
            }
            const Json frame = Json{{"t", "fire"}, {"fire", fire.toJson()}};
            // Kept before any attempt, as the controller does.
            outbox.push_back(frame);
            saveOutbox();
            socket->send(frame);
        }
        say(QStringLiteral("queued %1").arg(outbox.size()));
    }

    void resend()
    {
        for (const Json& frame : outbox)
            if (!socket->send(frame))
                break;
    }

    void onFrame(const Json& frame)
    {
        if (pos::lanFrameType(frame) != u"ack")
            return;
        const QString fireId = pos::rows::textAt(frame, "fireId");
        const std::size_t before = outbox.size();
        std::erase_if(outbox, [&](const Json& f) { return pos::rows::textAt(pos::rows::field(f, "fire"), "fireId") == fireId; });
        if (outbox.size() == before)
            return;
        // As the controller does: the acks of one turn of the loop are
        // stored together.
        if (saveQueued)
            return;
        saveQueued = true;
        QTimer::singleShot(0, [this] {
            saveQueued = false;
            const qint64 start = nowNs();
            saveOutbox();
            ackSavesNs += nowNs() - start;
            if (outbox.empty())
                say(QStringLiteral("acked %1 %2").arg(nowNs()).arg(ackSavesNs / 1000));
        });
    }
};

// Sockets that upgrade and then never say hello.
struct Idle {
    struct Peer {
        std::unique_ptr<QTcpSocket> socket;
        qint64 openedNs = 0;
        bool settled = false;
        bool upgraded = false;
        bool closed = false;
    };
    std::vector<std::unique_ptr<Peer>> peers;
    int settled = 0;
    int closed = 0;
    int upgraded = 0;
    qint64 maxLifeNs = 0;

    void open(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            auto peer = std::make_unique<Peer>();
            Peer* p = peer.get();
            p->socket = std::make_unique<QTcpSocket>();
            const int address = i / 4;
            const QString from = QStringLiteral("127.0.%1.%2").arg(1 + address / 200).arg(2 + address % 200);
            QObject::connect(p->socket.get(), &QTcpSocket::connected, p->socket.get(), [this, p] {
                p->socket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
            });
            QObject::connect(p->socket.get(), &QTcpSocket::readyRead, p->socket.get(), [this, p] {
                const QByteArray got = p->socket->readAll();
                if (!p->upgraded && got.startsWith("HTTP/1.1 101")) {
                    p->upgraded = true;
                    ++upgraded;
                    settle(p);
                }
            });
            auto end = [this, p] {
                if (p->closed)
                    return;
                p->closed = true;
                settle(p);
                maxLifeNs = std::max(maxLifeNs, nowNs() - p->openedNs);
                if (++closed == int(peers.size()))
                    say(QStringLiteral("closed %1 %2 %3").arg(closed).arg(maxLifeNs / 1000000).arg(nowNs()));
            };
            QObject::connect(p->socket.get(), &QTcpSocket::disconnected, p->socket.get(), end);
            QObject::connect(p->socket.get(), &QTcpSocket::errorOccurred, p->socket.get(), end);
            peers.push_back(std::move(peer));
            p->socket->bind(QHostAddress(from));
            p->openedNs = nowNs();
            p->socket->connectToHost(QHostAddress::LocalHost, port);
        }
    }

    void settle(Peer* p)
    {
        if (p->settled)
            return;
        p->settled = true;
        if (++settled == int(peers.size()))
            say(QStringLiteral("opened %1 %2 %3").arg(settled).arg(upgraded).arg(nowNs()));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    const quint16 port = quint16(args.at(2).toUInt());
    QTemporaryDir dir;

    std::vector<std::unique_ptr<Display>> displays;
    std::unique_ptr<Waiter> waiter;
    std::unique_ptr<Idle> idle;

    auto link = [&](const QString& deviceMode, int index, auto onFrame) {
        const QString code = args.at(3);
        auto socket = std::make_unique<pos::LanSocket>(
            QStringLiteral("127.0.0.1"), [code, deviceMode, index] { return hello(code, deviceMode, index); }, port,
            pos::LanSocket::Timing{}, [](std::exception_ptr, const QString& what) { say(QStringLiteral("report ") + what); });
        QObject::connect(socket.get(), &pos::LanSocket::messages, socket.get(), onFrame);
        return socket;
    };

    if (mode == u"kitchen" && args.size() >= 6) {
        const int count = args.at(4).toInt();
        const bool save = args.at(5) == u"1";
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<Display>();
            Display* display = d.get();
            d->index = i;
            d->save = save;
            if (save)
                d->store = pos::SqlitePosStore::open(dir.filePath(QStringLiteral("kitchen-%1.db").arg(i)));
            d->socket = link(QStringLiteral("kitchen"), i, [display](const Json& f) { display->onFrame(f); });
            QObject::connect(d->socket.get(), &pos::LanSocket::status, d->socket.get(), [i](bool up) {
                if (up)
                    say(QStringLiteral("up %1 %2").arg(i).arg(nowNs()));
            });
            displays.push_back(std::move(d));
        }
        // A few at a time, as devices of a branch come up.
        for (int i = 0; i < count; ++i)
            QTimer::singleShot(20 * i, displays[std::size_t(i)]->socket.get(),
                               [s = displays[std::size_t(i)]->socket.get()] { pos::spawn(s->connect()); });
    } else if (mode == u"waiter" && args.size() >= 4) {
        waiter = std::make_unique<Waiter>();
        Waiter* w = waiter.get();
        waiter->store = pos::SqlitePosStore::open(dir.filePath(QStringLiteral("waiter.db")));
        waiter->socket = link(QStringLiteral("waiter"), 0, [w](const Json& f) { w->onFrame(f); });
        QObject::connect(waiter->socket.get(), &pos::LanSocket::status, waiter->socket.get(), [w](bool up) {
            if (!up)
                return;
            say(QStringLiteral("up w %1").arg(nowNs()));
            w->resend();
        });
        pos::spawn(waiter->socket->connect());
    } else if (mode == u"idle" && args.size() >= 4) {
        idle = std::make_unique<Idle>();
        idle->open(port, args.at(3).toInt());
    } else {
        return 2;
    }

    // Commands, one a line.
    const auto commands = t1bench::readCommands(app, [&](const QString& line) {
        if (line.startsWith(u"fires ") && waiter)
            waiter->queue(line.mid(6).toInt());
    });
    const int rc = app.exec();
    displays.clear();
    waiter.reset();
    idle.reset();
    return rc;
}
