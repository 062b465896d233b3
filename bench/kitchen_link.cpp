// The kitchen hub's link over loopback: the hub here (KitchenState behind a
// LanServer, wired as the restaurant controller's hub side does: every
// change saved to the store as "rest.hub", then "tickets", "board" and
// "ready" fanned out), its devices in other processes (bench_kitchen_link_peer:
// LanSocket clients handling the frames as the controller's client side does).
//
// - FireToDisplay/1 and /20: a fire of the hub's own cashier until it is in
//   a kitchen display's tickets (goal p50 <= 20 ms, p99 <= 100 ms; with 20
//   displays p99 <= 150 ms).
// The hub stores its state as the controller does (KitchenStore): the
// records of what a change touched (tickets, fires, orders, ...) and the
// day's numbering when it moved, in one transaction.
//
// - Soak: 20 displays, 10 fires a second, each ticket bumped 60 s after its
//   fire; resident memory at the start and end and the hub's time per change
//   (state change, save and fan-out; goal <= 10 ms at 2,000 held tickets).
//   Runs 60 s; T1_BENCH_KITCHEN_SOAK_SECS=600 for the long run.
// - IdleCrowd: the displays' p99 without and then with 500 silent sockets
//   from many addresses (goal within 20 %), how long the hub takes to close
//   them all (goal 11 s); then the hub goes away and returns: how long the
//   devices take to relink (goal 2.5 s) and the 500 fires a waiter queued
//   meanwhile take to be acknowledged (goal 5 s).
//
// The hub's clock is a seam: every fire moves it on 65 s, so that with
// tickets bumped 60 s after their fire and the hourly prune (in that clock)
// the hub holds about 2,000 tickets within its 18-hour horizon all along,
// as a long day's service does.

#include "core/json.h"
#include "core/json_read.h"
#include "restaurant/lan/kitchen_fire.h"
#include "restaurant/lan/kitchen_state.h"
#include "restaurant/lan/kitchen_store.h"
#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_server.h"
#include "store/sqlite_pos_store.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

using pos::Json;
using pos::KitchenChange;
using pos::KitchenState;
using t1bench::runVoid;

const QString kCode = QStringLiteral("482913");
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-01T06:00:00Z"), Qt::ISODate);
// State-clock seconds per fire: about 1,000 fires within the horizon.
constexpr qint64 kStepSecs = 65;
constexpr qint64 kBumpAfterSecs = 60;
constexpr int kSeedFires = 1000;
constexpr int kFireEveryMs = 100; // 10 fires a second

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// Runs the event loop until `done` or the time is up; false on time-out.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::vector<pos::KitchenStation> stations()
{
    std::vector<pos::KitchenStation> out;
    const char* ids[] = {"grill", "fry", "bar", "cold"};
    for (int i = 0; i < 4; ++i) {
        pos::KitchenStation s;
        s.id = QString::fromLatin1(ids[i]);
        s.nameAr = QStringLiteral("محطة %1").arg(i + 1);
        s.kind = i == 2 ? QStringLiteral("bar") : QStringLiteral("prep");
        s.sort = i;
        out.push_back(s);
    }
    return out;
}

std::vector<pos::StationRoute> routes()
{
    std::vector<pos::StationRoute> out;
    out.push_back({QStringLiteral("bar"), QStringLiteral("drinks"), std::nullopt, {}, std::nullopt});
    out.push_back({QStringLiteral("fry"), QStringLiteral("sides"), std::nullopt, {}, std::nullopt});
    return out;
}

// One order's main for the grill and drink for the bar: two tickets.
pos::LanFire fire(int n, const QDateTime& at)
{
    pos::LanFire f;
    f.fireId = QStringLiteral("3f2b8c1e-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    f.orderLocalId = QStringLiteral("order-%1").arg(n);
    f.orderId = QStringLiteral("srv-order-%1").arg(n);
    f.type = pos::OrderType::dineIn;
    f.tableName = QStringLiteral("T%1").arg(n % 30);
    f.source = QStringLiteral("سارة · كاشير");
    f.at = at;
    for (int k = 0; k < 2; ++k) {
        pos::LanFireItem i;
        i.key = QStringLiteral("item-%1-%2").arg(n).arg(k);
        i.productId = QStringLiteral("p-%1").arg(n % 40);
        i.categoryId = k ? QStringLiteral("drinks") : QStringLiteral("mains");
        i.nameAr = k ? QStringLiteral("شاي بالنعناع") : QStringLiteral("برجر لحم مشوي مع جبن");
        i.nameEn = k ? QStringLiteral("Mint tea") : QStringLiteral("Grilled beef burger with cheese");
        i.qty = QStringLiteral("2");
        i.modifiers = {QStringLiteral("بدون بصل"), QStringLiteral("صوص حار ×2")};
        i.notes = QStringLiteral("well done");
        i.seat = 1 + n % 4;
        f.items.push_back(i);
    }
    return f;
}

QStringList helloStations(const Json& hello)
{
    QStringList out;
    const Json& list = pos::rows::field(hello, "stations");
    if (!list.is_array())
        return out;
    for (const Json& entry : list)
        out << (entry.is_string() ? pos::qstr(entry.get<std::string>()) : pos::qstr(entry.dump()));
    return out;
}

Json boardJson(const std::vector<pos::BoardEntry>& entries)
{
    Json out = Json::array();
    for (const pos::BoardEntry& entry : entries)
        out.push_back(entry.toJson());
    return out;
}

// The hub device: its kitchen state, store and server, handling frames and
// publishing changes the way the restaurant controller's hub side does.
struct Hub {
    QTemporaryDir dir;
    std::unique_ptr<pos::SqlitePosStore> store = pos::SqlitePosStore::open(dir.filePath(QStringLiteral("hub.db")));
    pos::KitchenStore stored;
    QDateTime now = kStart;
    std::unique_ptr<KitchenState> state = make();
    std::unique_ptr<pos::LanServer> server;
    quint16 port = 0;
    int fires = 0;
    qint64 pruneHour = kStart.toSecsSinceEpoch() / 3600;
    // The hub's own fires' tickets, waiting for their bump.
    std::deque<std::pair<QDateTime, std::vector<QString>>> unbumped;
    std::vector<QString> lastFireKeys;
    bool seeding = false;
    // Off only to show what the link costs without the save of each change.
    bool saveEachChange = true;
    std::vector<double> changeMs;
    std::vector<double> pruneMs;
    std::vector<double> saveMs; // the changed texts made and written to the store
    qint64 heldMin = 1 << 30;
    qint64 heldMax = 0;

    std::unique_ptr<KitchenState> make()
    {
        return std::make_unique<KitchenState>([this] { return now; }, routes(), stations());
    }

    void listen(quint16 wanted)
    {
        pos::LanServer::Options options;
        options.bindAddress = QHostAddress::LocalHost;
        options.port = wanted;
        options.code = kCode;
        options.report = [](std::exception_ptr, const QString&) {};
        // Every device here comes from 127.0.0.1 (a LanSocket cannot pick its
        // source address); in a branch each has its own. Four at a time from
        // one address would make twenty devices' relinks queue up behind the
        // cap, which the branch never sees. The silent crowd comes from its
        // own addresses, four each, so the cap in total still binds it.
        options.maxPendingPerPeer = 32;
        server = std::make_unique<pos::LanServer>(
            [this](const Json& hello) -> std::optional<QString> { return welcome(hello); },
            [this](const Json& hello, const Json& frame, const pos::LanServer::Reply& reply) {
                onMessage(hello, frame, reply);
            },
            options);
        runVoid(server->start());
        port = server->serverPort();
    }

    // The hub's device is switched off: its clients lose the link.
    void away()
    {
        runVoid(server->stop());
        server.reset();
    }

    // ... and comes back: the state read back from the store, then listening
    // on the same port.
    void returns()
    {
        state = make();
        stored.load(*store, *state);
        state->prune(now);
        listen(port);
    }

    void saveHub()
    {
        QElapsedTimer timer;
        timer.start();
        stored.save(*store, *state);
        if (!seeding)
            saveMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    QString welcome(const Json& hello) const
    {
        const pos::KitchenBoard board = state->board();
        return pos::lanWelcomeText(QStringLiteral("bench-hub"), QStringLiteral("Main till"),
                                   state->ticketsText(helloStations(hello)), boardJson(board.preparing),
                                   boardJson(board.ready));
    }

    // As the controller does: a device's frames are applied at once and
    // group-committed (stored once for a turn of the loop, then sent on and
    // acknowledged); the hub's own are stored and sent at once.
    void onMessage(const Json& hello, const Json& frame, const pos::LanServer::Reply& reply)
    {
        const QString t = pos::rows::textAt(frame, "t");
        const bool remote = pos::rows::textAt(hello, "mode") != u"self";
        QElapsedTimer timer;
        timer.start();
        if (t == u"fire") {
            const pos::LanFire f = pos::LanFire::fromJson(pos::rows::field(frame, "fire"), now);
            KitchenChange change = state->fire(f);
            lastFireKeys.clear();
            for (const pos::KdsTicket& ticket : change.tickets)
                lastFireKeys.push_back(ticket.key);
            const Json ack{{"t", "ack"},
                           {"fireId", pos::utf8(f.fireId)},
                           {"orderLocalId", pos::utf8(f.orderLocalId)},
                           {"number", change.number ? Json(pos::utf8(*change.number)) : Json()}};
            // Stored before it is acknowledged.
            if (remote) {
                defer(std::move(change), [reply, ack] { reply(ack); });
            } else {
                publish(std::move(change));
                reply(ack);
            }
        } else if (t == u"action") {
            KitchenChange change = state->action(pos::rows::textAt(frame, "key"), pos::rows::textAt(frame, "action"));
            if (remote)
                defer(std::move(change), {});
            else
                publish(std::move(change));
        } else {
            return;
        }
        if (!seeding && !remote)
            changeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    struct Pending {
        KitchenChange change;
        std::function<void()> after;
    };
    std::vector<Pending> pending;
    std::vector<double> burstMs;     // a turn's deferred frames stored and sent on
    std::vector<double> burstFrames; // ... how many they were

    void defer(KitchenChange change, std::function<void()> after)
    {
        pending.push_back({std::move(change), std::move(after)});
        if (pending.size() == 1)
            QTimer::singleShot(0, [this] { flush(); });
    }

    void flush()
    {
        if (pending.empty())
            return;
        QElapsedTimer timer;
        timer.start();
        std::vector<Pending> batch = std::move(pending);
        pending.clear();
        if (saveEachChange && !seeding)
            saveHub();
        bool board = false;
        for (Pending& entry : batch) {
            board = board || entry.change.boardChanged;
            send(std::move(entry.change), false);
            if (entry.after)
                entry.after();
        }
        if (board)
            broadcastBoard();
        burstMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        burstFrames.push_back(double(batch.size()));
    }

    void broadcastBoard()
    {
        if (!server)
            return;
        const pos::KitchenBoard board = state->board();
        server->broadcast(
            Json{{"t", "board"}, {"preparing", boardJson(board.preparing)}, {"ready", boardJson(board.ready)}});
    }

    void publish(KitchenChange change)
    {
        if (seeding)
            return;
        flush();
        if (saveEachChange)
            saveHub();
        send(std::move(change), true);
    }

    void send(KitchenChange change, bool board)
    {
        if (seeding)
            return;
        if (!change.tickets.empty() && server) {
            Json tickets = Json::array();
            QSet<QString> changed;
            for (const pos::KdsTicket& ticket : change.tickets) {
                tickets.push_back(ticket.toJson());
                changed.insert(ticket.stationId);
            }
            server->broadcast(Json{{"t", "tickets"}, {"tickets", tickets}}, [changed](const Json& hello) {
                if (pos::rows::textAt(hello, "mode") != u"kitchen")
                    return false;
                const QStringList wanted = helloStations(hello);
                return wanted.isEmpty()
                       || std::any_of(wanted.begin(), wanted.end(), [&](const QString& s) { return changed.contains(s); });
            });
        }
        if (change.boardChanged && board)
            broadcastBoard();
        if (server) {
            for (const pos::KitchenReadiness& ready : change.readies)
                server->broadcast(Json{{"t", "ready"},
                                       {"orderLocalId", pos::utf8(ready.orderLocalId)},
                                       {"number", ready.number ? Json(pos::utf8(*ready.number)) : Json()},
                                       {"tableName", ready.tableName ? Json(pos::utf8(*ready.tableName)) : Json()}});
        }
        // The hub device's own board, as its screens read it.
        benchmark::DoNotOptimize(state->board().ready.size());
    }

    // One turn of service: the clock moves on, the hourly prune when its
    // hour came, the bumps that are due, and one fire of the hub's own
    // cashier, stamped with the time it starts.
    void step()
    {
        now = now.addSecs(kStepSecs);
        if (now.toSecsSinceEpoch() / 3600 != pruneHour) {
            pruneHour = now.toSecsSinceEpoch() / 3600;
            QElapsedTimer timer;
            timer.start();
            state->prune(now);
            if (!seeding) {
                saveHub();
                pruneMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        while (!unbumped.empty() && unbumped.front().first.secsTo(now) >= kBumpAfterSecs) {
            for (const QString& key : unbumped.front().second)
                onMessage(Json{{"mode", "self"}}, Json{{"t", "action"}, {"key", pos::utf8(key)}, {"action", "bump"}}, {});
            unbumped.pop_front();
        }
        pos::LanFire f = fire(fires++, now);
        f.notes = QStringLiteral("t0=%1").arg(nowNs());
        onMessage(Json{{"mode", "self"}}, Json{{"t", "fire"}, {"fire", f.toJson()}}, [](const Json&) {});
        unbumped.emplace_back(now, lastFireKeys);
        heldMin = std::min(heldMin, qint64(state->ticketCount()));
        heldMax = std::max(heldMax, qint64(state->ticketCount()));
    }

    // A long day's service so far, without the link.
    void seed()
    {
        seeding = true;
        while (fires < kSeedFires)
            step();
        seeding = false;
        saveHub();
        heldMin = 1 << 30;
        heldMax = 0;
    }

    // Fires at 10 a second for this long.
    void serve(int ms, const std::function<void()>& everySecond = {})
    {
        QEventLoop loop;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        pace.setInterval(kFireEveryMs);
        QObject::connect(&pace, &QTimer::timeout, &loop, [this] { step(); });
        QTimer second;
        second.setInterval(1000);
        if (everySecond)
            QObject::connect(&second, &QTimer::timeout, &loop, everySecond);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        pace.start();
        second.start();
        loop.exec();
    }
};

// The processes of the other devices and what they report.
struct Devices {
    struct Process {
        std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
        QByteArray pending;
    };
    std::vector<std::unique_ptr<Process>> processes;
    std::vector<std::pair<qint64, double>> latencies; // (hub's stamp, ms)
    std::vector<qint64> ups;
    std::vector<double> displaySaves; // ms
    qint64 acked = 0;
    double ackSavesMs = 0;
    int queued = 0;
    qint64 openedAt = 0;
    int opened = 0;
    int upgraded = 0;
    qint64 closedAt = 0;
    int closed = 0;
    double closedMaxMs = 0;

    ~Devices()
    {
        for (auto& p : processes)
            p->process->write("quit\n");
        for (auto& p : processes) {
            if (!p->process->waitForFinished(3000)) {
                p->process->kill();
                p->process->waitForFinished(1000);
            }
        }
    }

    Process& start(const QStringList& args)
    {
        processes.push_back(std::make_unique<Process>());
        Process* p = processes.back().get();
        p->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(p->process.get(), &QProcess::readyReadStandardOutput, p->process.get(), [this, p] {
            p->pending += p->process->readAllStandardOutput();
            qsizetype end;
            while ((end = p->pending.indexOf('\n')) >= 0) {
                line(QString::fromUtf8(p->pending.left(end)).split(u' '));
                p->pending.remove(0, end + 1);
            }
        });
        p->process->start(QStringLiteral(T1_KITCHEN_LINK_PEER), args);
        p->process->waitForStarted(5000);
        return *p;
    }

    void line(const QStringList& w)
    {
        if (w.front() == u"save" && w.size() >= 2)
            displaySaves.push_back(w[1].toDouble() / 1000.0);
        else if (w.front() == u"lat" && w.size() >= 3)
            latencies.emplace_back(w[2].toLongLong(), w[1].toDouble() / 1000.0);
        else if (w.front() == u"up" && w.size() >= 3)
            ups.push_back(w[2].toLongLong());
        else if (w.front() == u"acked" && w.size() >= 3) {
            acked = w[1].toLongLong();
            ackSavesMs = w[2].toDouble() / 1000.0;
        }
        else if (w.front() == u"queued" && w.size() >= 2)
            queued = w[1].toInt();
        else if (w.front() == u"opened" && w.size() >= 4) {
            opened = w[1].toInt();
            upgraded = w[2].toInt();
            openedAt = w[3].toLongLong();
        } else if (w.front() == u"closed" && w.size() >= 4) {
            closed = w[1].toInt();
            closedMaxMs = w[2].toDouble();
            closedAt = w[3].toLongLong();
        }
    }

    void displays(quint16 port, int processCount, int perProcess, bool save)
    {
        for (int i = 0; i < processCount; ++i)
            start({QStringLiteral("kitchen"), QString::number(port), kCode, QString::number(perProcess),
                   save ? QStringLiteral("1") : QStringLiteral("0")});
    }

    std::vector<double> latenciesSince(qint64 from, qint64 to = std::numeric_limits<qint64>::max()) const
    {
        std::vector<double> out;
        for (const auto& [stamp, ms] : latencies) {
            if (stamp >= from && stamp < to)
                out.push_back(ms);
        }
        return out;
    }
};

void reportLatency(benchmark::State& bench, const std::vector<double>& ms, const char* prefix = "")
{
    const std::string p(prefix);
    bench.counters[p + "p50_ms"] = percentile(ms, 0.50);
    bench.counters[p + "p99_ms"] = percentile(ms, 0.99);
    bench.counters[p + "max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    bench.counters[p + "samples"] = double(ms.size());
}

void reportChanges(benchmark::State& bench, Hub& hub)
{
    bench.counters["change_p50_ms"] = percentile(hub.changeMs, 0.50);
    bench.counters["change_p99_ms"] = percentile(hub.changeMs, 0.99);
    bench.counters["change_mean_ms"] =
        hub.changeMs.empty() ? 0 : std::accumulate(hub.changeMs.begin(), hub.changeMs.end(), 0.0) / double(hub.changeMs.size());
    bench.counters["change_max_ms"] = hub.changeMs.empty() ? 0 : *std::max_element(hub.changeMs.begin(), hub.changeMs.end());
    bench.counters["save_p50_ms"] = percentile(hub.saveMs, 0.50);
    bench.counters["held_min"] = double(hub.heldMin);
    bench.counters["held_max"] = double(hub.heldMax);
    // "rest.hub": what is left beside the records, the day's numbering.
    bench.counters["saved_rest_kib"] = double(hub.store->kv(QStringLiteral("rest.hub")).value_or(QString()).toUtf8().size()) / 1024.0;
}

// A fire of the hub's own cashier until it is in the displays' tickets
// (one process each). A display that saves writes its tickets to its store
// after each frame, as the controller does; twenty keep them in memory only,
// so that twenty devices' writes do not share this machine's disk and cores.
//
// Arguments: displays, whether they write their tickets, whether the hub
// holds a long day's 2,000 tickets (else it starts empty).
void BM_FireToDisplay(benchmark::State& bench)
{
    const int displays = int(bench.range(0));
    const bool save = bench.range(1) != 0;
    const bool seeded = bench.range(2) != 0;
    constexpr int kFires = 150;
    for (auto _ : bench) {
        Hub hub;
        if (seeded)
            hub.seed();
        else
            hub.fires = kSeedFires;
        hub.listen(0);
        Devices devices;
        devices.displays(hub.port, displays, 1, save);
        if (!waitUntil([&] { return int(devices.ups.size()) == displays; }, 30000)) {
            bench.SkipWithError("the displays were not all welcomed");
            return;
        }
        hub.serve(1000); // warm-up, not counted
        hub.changeMs.clear();
        hub.saveMs.clear();
        const qint64 from = nowNs();
        hub.serve(kFires * kFireEveryMs);
        waitUntil([&] { return int(devices.latenciesSince(from).size()) >= (hub.fires - kSeedFires - 10) * displays; },
                  5000);
        reportLatency(bench, devices.latenciesSince(from));
        reportChanges(bench, hub);
        if (!devices.displaySaves.empty())
            bench.counters["display_save_p50_ms"] = percentile(devices.displaySaves, 0.5);
    }
}

int soakSeconds()
{
    const int secs = qEnvironmentVariableIntValue("T1_BENCH_KITCHEN_SOAK_SECS");
    return secs > 0 ? secs : 60;
}

// Twenty displays (in one process, keeping their tickets in memory) and the
// hub at 10 fires a second for the soak's length.
void BM_Soak(benchmark::State& bench)
{
    for (auto _ : bench) {
        Hub hub;
        hub.seed();
        hub.listen(0);
        Devices devices;
        devices.displays(hub.port, 1, 20, false);
        if (!waitUntil([&] { return devices.ups.size() == 20; }, 30000)) {
            bench.SkipWithError("the displays were not all welcomed");
            return;
        }
        hub.serve(2000); // warm-up: the welcomes' buffers are gone
        hub.changeMs.clear();
        hub.pruneMs.clear();
        const double rssStart = residentMb();
        double rssMax = rssStart;
        double rssMin = rssStart;
        qint64 bufferedMax = 0;
        const qint64 from = nowNs();
        hub.serve(soakSeconds() * 1000, [&] {
            const double rss = residentMb();
            rssMax = std::max(rssMax, rss);
            rssMin = std::min(rssMin, rss);
            bufferedMax = std::max(bufferedMax, hub.server->bufferedBytes());
        });
        const double rssEnd = residentMb();
        bench.counters["rss_start_mb"] = rssStart;
        bench.counters["rss_end_mb"] = rssEnd;
        bench.counters["rss_min_mb"] = rssMin;
        bench.counters["rss_max_mb"] = rssMax;
        bench.counters["buffered_max_kib"] = double(bufferedMax) / 1024.0;
        bench.counters["fires"] = double(hub.fires - kSeedFires);
        bench.counters["prune_max_ms"] =
            hub.pruneMs.empty() ? 0 : *std::max_element(hub.pruneMs.begin(), hub.pruneMs.end());
        reportChanges(bench, hub);
        reportLatency(bench, devices.latenciesSince(from), "display_");
        bench.SetLabel(QStringLiteral("%1 s").arg(soakSeconds()).toStdString());
    }
}

// Twenty displays and a waiter; the displays' p99 without and with 500
// silent sockets; then the hub away for 3 s while the waiter queues 500
// fires, and back. Argument 0 leaves out the hub's save of each change, to
// show what the link itself costs.
void BM_IdleCrowd(benchmark::State& bench)
{
    const bool save = bench.range(0) != 0;
    constexpr int kDisplays = 20;
    constexpr int kIdle = 500;
    constexpr int kWaiting = 500;
    constexpr int kWindowMs = 9000; // inside the hub's 10 s hello time-out
    for (auto _ : bench) {
        Hub hub;
        hub.saveEachChange = save;
        hub.seed();
        hub.listen(0);
        Devices devices;
        devices.displays(hub.port, kDisplays, 1, false);
        devices.start({QStringLiteral("waiter"), QString::number(hub.port), kCode});
        if (!waitUntil([&] { return int(devices.ups.size()) == kDisplays + 1; }, 30000)) {
            bench.SkipWithError("the devices were not all welcomed");
            return;
        }
        hub.serve(1000);

        // Baseline.
        const qint64 baseFrom = nowNs();
        hub.serve(kWindowMs);
        const qint64 baseTo = nowNs();

        // With the crowd.
        const qint64 crowdStart = nowNs();
        devices.start({QStringLiteral("idle"), QString::number(hub.port), QString::number(kIdle)});
        waitUntil([&] { return devices.opened == kIdle; }, 5000);
        const qint64 crowdFrom = nowNs();
        const int pendingAtStart = hub.server->pendingConnections();
        hub.serve(kWindowMs);
        const qint64 crowdTo = nowNs();
        waitUntil([&] { return devices.closed == kIdle; }, 15000);
        waitUntil([&] { return false; }, 300); // the last frames of the window
        const std::vector<double> base = devices.latenciesSince(baseFrom, baseTo);
        const std::vector<double> crowd = devices.latenciesSince(crowdFrom, crowdTo);
        reportLatency(bench, base, "base_");
        reportLatency(bench, crowd, "crowd_");
        const double baseP99 = percentile(base, 0.99);
        bench.counters["crowd_p99_ratio"] = baseP99 > 0 ? percentile(crowd, 0.99) / baseP99 : 0;
        bench.counters["idle_upgraded"] = devices.upgraded;
        bench.counters["idle_pending_at_start"] = pendingAtStart;
        bench.counters["idle_closed"] = devices.closed;
        bench.counters["idle_all_closed_s"] =
            devices.closed == kIdle ? double(devices.closedAt - crowdStart) / 1e9 : -1;
        bench.counters["idle_longest_s"] = devices.closedMaxMs / 1000.0;

        // The hub goes away; the waiter's fires wait in its outbox.
        hub.away();
        devices.processes[kDisplays]->process->write(QByteArrayLiteral("fires %1\n").replace("%1", QByteArray::number(kWaiting)));
        waitUntil([&] { return devices.queued == kWaiting; }, 20000);
        runFor(3000);
        hub.changeMs.clear();
        hub.burstMs.clear();
        hub.burstFrames.clear();
        hub.returns();
        const qint64 back = nowNs();
        const bool relinked = waitUntil(
            [&] {
                return std::count_if(devices.ups.begin(), devices.ups.end(), [&](qint64 t) { return t >= back; })
                       >= kDisplays + 1;
            },
            15000);
        const bool acked = waitUntil([&] { return devices.acked >= back; }, 20000);
        qint64 lastUp = 0;
        for (qint64 t : devices.ups) {
            if (t >= back)
                lastUp = std::max(lastUp, t);
        }
        std::vector<double> relinks;
        for (qint64 t : devices.ups) {
            if (t >= back)
                relinks.push_back(double(t - back) / 1e9);
        }
        bench.counters["relinked"] = double(relinks.size());
        bench.counters["relink_p50_s"] = percentile(relinks, 0.5);
        bench.counters["relink_all_s"] = relinked ? double(lastUp - back) / 1e9 : -1;
        bench.counters["waiting_acked_s"] = acked ? double(devices.acked - back) / 1e9 : -1;
        bench.counters["waiter_outbox_saves_s"] = devices.ackSavesMs / 1000.0;
        bench.counters["return_change_p99_ms"] = percentile(hub.changeMs, 0.99);
        // The waiter's fires, group-committed: per turn of the loop.
        bench.counters["return_bursts"] = double(hub.burstMs.size());
        bench.counters["return_burst_max_ms"] = hub.burstMs.empty() ? 0 : *std::max_element(hub.burstMs.begin(), hub.burstMs.end());
        bench.counters["return_burst_frames_max"] =
            hub.burstFrames.empty() ? 0 : *std::max_element(hub.burstFrames.begin(), hub.burstFrames.end());
        bench.counters["held_after"] = double(hub.state->ticketCount());
    }
}

} // namespace

BENCHMARK(BM_FireToDisplay)
    ->ArgNames({"displays", "save", "held2000"})
    ->Args({1, 1, 1})
    ->Args({1, 0, 1})
    ->Args({1, 0, 0})
    ->Args({20, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCrowd)->ArgName("save")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
