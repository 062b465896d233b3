// Bursts of the back office's live events on the real restaurant controller:
// "ticket.new" on the kitchen hub and on a kitchen display fed by the back
// office (3,000 and 100,000), and delivery-app orders on a cashier
// (100,000); a kitchen display holding 2,000 tickets taking one more (its
// save), and the hub's setup refresh at 2,000 held tickets, the setup the
// same and with a new station. Each burst is pushed on the live link at once
// and the loop runs until the controller has taken all of it. Counters: the
// longest the loop went without turning (stall_ms, measured by a timer that
// asks for every turn), the growth of the process's peak memory over the
// iteration (peak_mb), the tickets the hub holds after it (held: at most its
// bound of open tickets), and for the delivery burst the loads of the
// waiting orders it caused (loads).

#include "core/json_read.h"
#include "fake_back_office/fake_live_link.h"
#include "restaurant/lan/lan_status.h"
#include "restaurant/lan/kitchen_state.h"
#include "kitchen_screens/kitchen_screen.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_motion.h"

#include "support/bench_till.h"
#include "support/kitchen_tickets.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

using pos::Json;
using t1bench::runVoid;

// The process's peak resident memory in KiB; reset() starts it again from now.
struct PeakMemory {
    static void reset()
    {
        QFile f(QStringLiteral("/proc/self/clear_refs"));
        if (f.open(QIODevice::WriteOnly))
            f.write("5");
    }
    static qint64 kib()
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
        return 0;
    }
    // The process's resident memory now, in KiB.
    static qint64 residentKib()
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').front().toLongLong();
        }
        return 0;
    }
};

// How long one case may take to see its burst handled; past it the case says
// so and stops, and the program goes on with the next.
constexpr qint64 kCaseLimitMs = 180000;

// Runs the loop until done() holds; the longest gap between two turns, in ms.
qint64 runMeasuringStalls(const std::function<bool()>& done, qint64 limitMs = kCaseLimitMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.restart());
    });
    probe.start();
    while (!done() && total.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    longest = std::max(longest, sinceTurn.elapsed());
    return longest;
}

std::unique_ptr<pos::RestaurantController> restaurant(t1bench::BenchTill& till, const char* prefs)
{
    till.store->setKv(QStringLiteral("rest.prefs"), QString::fromUtf8(prefs));
    auto rest = std::make_unique<pos::RestaurantController>(*till.controller);
    rest->lanPort = 0;
    runVoid(rest->start());
    while (!rest->liveUp())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return rest;
}

void report(benchmark::State& state, qint64 stall, qint64 peakKib)
{
    state.counters["stall_ms"] = benchmark::Counter(double(stall), benchmark::Counter::kAvgIterations);
    state.counters["peak_mb"] = benchmark::Counter(double(peakKib) / 1024.0, benchmark::Counter::kAvgIterations);
}

using t1bench::kTwoStations;
using t1bench::ticketEvent;

// An order of this till the last event makes ready: once its notice is up,
// every event before it has been handled.
void pushMarker(t1bench::BenchTill& till, pos::RestaurantController& rest)
{
    pos::RestOrder marker;
    marker.localId = QStringLiteral("L-mark");
    marker.id = QStringLiteral("srv-mark");
    marker.status = QStringLiteral("open");
    rest.put(marker);
    till.office.live().push(QStringLiteral("order.ready"), {{"id", "srv-mark"}});
}

// Runs the loop for a few more turns, so that what a turn left queued (a
// save, a notice) is done; the longest gap between turns meanwhile.
qint64 settleTurns()
{
    int turns = 0;
    QTimer counter;
    counter.setInterval(0);
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turns; });
    counter.start();
    return runMeasuringStalls([&] { return turns >= 5; });
}

// The till's window showing the kitchen screen over this controller, as on
// the device.
std::unique_ptr<QWidget> kitchenScreen(t1bench::BenchTill& till, pos::RestaurantController& rest)
{
    std::unique_ptr<QWidget> window = t1bench::tillWindow(*till.controller);
    pos::RestaurantScope::installOn(window.get(), rest);
    auto* screen = new pos::KitchenScreen(window.get());
    screen->setGeometry(window->rect());
    window->show();
    return window;
}

t1bench::BenchTillOptions twoStations(const char* mode = "cashier")
{
    t1bench::BenchTillOptions options;
    const QString wanted = QString::fromLatin1(mode);
    options.seed = [wanted](pos::test::FakeBackOffice& office) { t1bench::seedTwoStations(office, wanted); };
    return options;
}

// The hub of a branch with two stations takes a burst of back-office
// tickets; each iteration a new hub over a new till. The hub takes them up
// to its bound of open tickets and leaves the rest in the back office.
void BM_HubTicketBurst(benchmark::State& state)
{
    const int burst = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        t1bench::BenchTill till(twoStations());
        auto rest = restaurant(till, R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})");
        for (int i = 0; i < burst; ++i)
            till.office.live().push(QStringLiteral("ticket.new"), ticketEvent(i));
        pushMarker(till, *rest);
        PeakMemory::reset();
        const qint64 before = PeakMemory::kib();
        state.ResumeTiming();
        const qint64 stall = std::max(runMeasuringStalls([&] { return !rest->notices().empty(); }), settleTurns());
        state.PauseTiming();
        const qsizetype held = rest->kitchenState()->ticketCount();
        if (rest->notices().empty() || held < std::min<qsizetype>(burst, pos::KitchenState::kMaxActiveTickets)) {
            state.SkipWithError("the burst was not taken within the case's time limit");
            break;
        }
        report(state, stall, PeakMemory::kib() - before);
        state.counters["held"] = benchmark::Counter(double(held), benchmark::Counter::kAvgIterations);
        rest.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HubTicketBurst)->Arg(3000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A kitchen display fed by the back office (no hub) takes a burst of its
// tickets, stored once per turn; with "screen" the kitchen screen is shown
// over it, as on the device, and rebuilds on the changes. Past its bound the
// display leaves new tickets in the back office's feed, so the burst ends
// with a change of a ticket it holds (its first, started): once that shows,
// every event before it was handled. Counters: stall_ms, peak_mb, held and,
// as the display's resident memory once the burst is taken, rss_mb.
void BM_KitchenDisplayTicketBurst(benchmark::State& state)
{
    const int burst = int(state.range(0));
    const bool onScreen = state.range(1) != 0;
    t1ui::registerFonts();
    t1ui::T1Motion::setEnabled(false);
    for (auto _ : state) {
        state.PauseTiming();
        t1bench::BenchTill till(twoStations("kitchen"));
        auto rest = restaurant(till, "{}");
        std::unique_ptr<QWidget> window;
        if (onScreen) {
            window = kitchenScreen(till, *rest);
            settleTurns();
        }
        for (int i = 0; i < burst; ++i)
            till.office.live().push(QStringLiteral("ticket.new"), ticketEvent(i));
        Json marker = ticketEvent(0);
        marker["status"] = "preparing";
        till.office.live().push(QStringLiteral("ticket.new"), marker);
        PeakMemory::reset();
        const qint64 before = PeakMemory::kib();
        state.ResumeTiming();
        const QString first = QStringLiteral("t-0");
        const auto taken = [&] {
            const auto held = rest->tickets().find(first);
            return held != rest->tickets().end() && pos::rows::textAt(held->second, "status") == u"preparing";
        };
        const qint64 stall = std::max(runMeasuringStalls(taken, kCaseLimitMs), settleTurns());
        state.PauseTiming();
        if (!taken()) {
            state.SkipWithError("the burst was not taken within the case's time limit");
            break;
        }
        report(state, stall, PeakMemory::kib() - before);
        state.counters["held"] = benchmark::Counter(double(rest->tickets().size()), benchmark::Counter::kAvgIterations);
        state.counters["rss_mb"] = benchmark::Counter(double(PeakMemory::residentKib()) / 1024.0,
                                                      benchmark::Counter::kAvgIterations);
        window.reset();
        rest.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitchenDisplayTicketBurst)
    ->ArgNames({"events", "screen"})
    ->ArgsProduct({{3000, 20000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A kitchen display holding 2,000 tickets takes one more: the turn that
// stores it is the display's save.
void BM_KitchenDisplayOneMoreTicket(benchmark::State& state)
{
    const int held = int(state.range(0));
    t1bench::BenchTill till(twoStations("kitchen"));
    auto rest = restaurant(till, "{}");
    for (int i = 0; i < held; ++i)
        till.office.live().push(QStringLiteral("ticket.new"), ticketEvent(i));
    runMeasuringStalls([&] { return rest->tickets().size() >= std::size_t(held); });
    settleTurns();
    int next = held;
    qint64 longest = 0;
    for (auto _ : state) {
        till.office.live().push(QStringLiteral("ticket.new"), ticketEvent(next++));
        longest = std::max(longest, runMeasuringStalls([&] { return rest->tickets().size() >= std::size_t(next); }));
        longest = std::max(longest, settleTurns());
    }
    state.counters["stall_ms"] = double(longest);
}
BENCHMARK(BM_KitchenDisplayOneMoreTicket)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The back office in a process of its own (bench_kitchen_live_peer): the
// display under test pairs with it and takes its live events over loopback.
struct LiveOffice {
    QProcess process;
    QByteArray pending;
    quint16 port = 0;

    LiveOffice()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(T1_KITCHEN_LIVE_PEER), {});
        const QStringList first = line();
        if (first.size() == 2 && first.front() == u"port")
            port = quint16(first.back().toUInt());
    }
    ~LiveOffice()
    {
        process.write("quit\n");
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }
    bool up() const { return port != 0; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)); }
    void say(const QByteArray& command) { process.write(command + '\n'); }
    // The next line the office writes, waiting at most 10 s.
    QStringList line()
    {
        QElapsedTimer waited;
        waited.start();
        qsizetype end;
        while ((end = pending.indexOf('\n')) < 0 && waited.elapsed() < 10000) {
            if (process.state() == QProcess::NotRunning && !process.bytesAvailable())
                return {};
            process.waitForReadyRead(100);
            pending += process.readAllStandardOutput();
        }
        if (end < 0)
            return {};
        const QString text = QString::fromUtf8(pending.left(end)).trimmed();
        pending.remove(0, end + 1);
        return text.split(u' ');
    }
};

QCoro::Task<void> markDone(QCoro::Task<void> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// A kitchen display takes a burst of its back office's "ticket.new" events
// over a real socket from the back office's own process, screen shown or
// not. Counters: stall_ms (the longest the display's loop went without
// turning, from the burst's command to the last ticket taken and a few turns
// after), burst_ms (the same span), rss_mb (the display's resident memory
// after it) and held; then load_stall_ms and load_ms, the same for a load
// of the stations' feeds right after, which list the burst's tickets.
void BM_KitchenDisplayBurstOverSocket(benchmark::State& state)
{
    const int burst = int(state.range(0));
    const bool onScreen = state.range(1) != 0;
    t1ui::registerFonts();
    t1ui::T1Motion::setEnabled(false);
    for (auto _ : state) {
        state.PauseTiming();
        LiveOffice office;
        if (!office.up()) {
            state.SkipWithError("the back office's process did not start");
            break;
        }
        t1bench::BenchTillOptions options;
        options.backOffice = office.url();
        t1bench::BenchTill till(options);
        auto rest = restaurant(till, "{}");
        std::unique_ptr<QWidget> window;
        if (onScreen)
            window = kitchenScreen(till, *rest);
        settleTurns();
        const QString first = QStringLiteral("t-0");
        const auto taken = [&] {
            const auto held = rest->tickets().find(first);
            return held != rest->tickets().end() && pos::rows::textAt(held->second, "status") == u"preparing";
        };
        QElapsedTimer span;
        state.ResumeTiming();
        span.start();
        office.say("burst " + QByteArray::number(burst));
        const qint64 stall = runMeasuringStalls(taken, kCaseLimitMs);
        const qint64 burstMs = span.elapsed();
        const qint64 after = settleTurns();
        state.PauseTiming();
        if (!taken()) {
            state.SkipWithError("the burst was not taken within the case's time limit");
            break;
        }
        state.counters["stall_ms"] = double(std::max(stall, after));
        state.counters["burst_ms"] = double(burstMs);
        state.counters["held"] = double(rest->tickets().size());
        state.counters["rss_mb"] = double(PeakMemory::residentKib()) / 1024.0;
        // The load of the stations' feeds right after, which list the
        // burst's tickets: untimed, its own counters.
        QElapsedTimer loadSpan;
        loadSpan.start();
        bool loaded = false;
        QCoro::Task<void> load = markDone(rest->refreshTickets(true), &loaded);
        const qint64 loadStall = runMeasuringStalls([&] { return loaded; }, kCaseLimitMs);
        const qint64 loadMs = loadSpan.elapsed();
        state.counters["load_stall_ms"] = double(std::max(loadStall, settleTurns()));
        state.counters["load_ms"] = double(loadMs);
        if (!loaded) {
            state.SkipWithError("the load after the burst did not end within the case's time limit");
            break;
        }
        window.reset();
        rest.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KitchenDisplayBurstOverSocket)
    ->ArgNames({"events", "screen"})
    ->ArgsProduct({{20000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The hub restarts holding 4,000 tickets (the bound of open tickets): the
// stored state is read back, then the branch network and the live link
// start. Counters: stall_ms (the longest the loop went without turning from
// the start to the network up and a few turns after), start_ms (the same
// span) and held.
void BM_HubRestartHeldTickets(benchmark::State& state)
{
    const int held = int(state.range(0));
    const char* const prefs = R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})";
    t1bench::BenchTill till(twoStations());
    {
        auto rest = restaurant(till, prefs);
        for (int i = 0; i < held; ++i)
            till.office.live().push(QStringLiteral("ticket.new"), ticketEvent(i));
        runMeasuringStalls([&] { return rest->kitchenState()->ticketCount() >= held; });
        settleTurns();
    }
    qint64 longest = 0;
    qint64 slowest = 0;
    qsizetype kept = 0;
    for (auto _ : state) {
        QElapsedTimer span;
        span.start();
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        qint64 stall = 0;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] { stall = std::max(stall, sinceTurn.restart()); });
        probe.start();
        // The first turn of the probe is the start of the span.
        QCoreApplication::processEvents();
        sinceTurn.restart();
        auto rest = std::make_unique<pos::RestaurantController>(*till.controller);
        rest->lanPort = 0;
        runVoid(rest->start());
        stall = std::max(stall, runMeasuringStalls([&] {
                             return rest->liveUp() && rest->lanStatus() == pos::LanStatus::hub;
                         }));
        const qint64 startMs = span.elapsed();
        stall = std::max({stall, sinceTurn.elapsed(), settleTurns()});
        probe.stop();
        state.PauseTiming();
        kept = rest->kitchenState() ? rest->kitchenState()->ticketCount() : 0;
        longest = std::max(longest, stall);
        slowest = std::max(slowest, startMs);
        rest.reset();
        settleTurns();
        state.ResumeTiming();
        if (kept < held) {
            state.SkipWithError("the hub did not come back with its tickets");
            break;
        }
    }
    state.counters["stall_ms"] = double(longest);
    state.counters["start_ms"] = double(slowest);
    state.counters["held"] = double(kept);
}
BENCHMARK(BM_HubRestartHeldTickets)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The hub's setup refresh with 2,000 tickets held: the same setup (most
// refreshes), and one with a new station (its routes and stations go to the
// hub's state). Each iteration one refresh, answered by the fake back office.
void BM_HubSetupRefresh(benchmark::State& state)
{
    const bool changed = state.range(0) != 0;
    t1bench::BenchTill till(twoStations());
    auto rest = restaurant(till, R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})");
    const int held = 2000;
    for (int i = 0; i < held; ++i)
        till.office.live().push(QStringLiteral("ticket.new"), ticketEvent(i));
    runMeasuringStalls([&] { return rest->kitchenState()->ticketCount() >= held; });
    settleTurns();
    int round = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            Json setup = Json::parse(kTwoStations);
            setup["stations"].push_back(
                Json{{"id", "s" + std::to_string(3 + round)}, {"nameAr", "حلويات"}, {"sort", 3 + round}});
            till.office.state().restaurant.setup = setup;
            ++round;
            state.ResumeTiming();
        }
        bool done = false;
        QCoro::Task<void> finished = markDone(rest->refreshSetup(), &done);
        longest = std::max(longest, runMeasuringStalls([&] { return done; }));
    }
    if (changed && rest->kitchenState()->stations().size() != 3u)
        state.SkipWithError("the new stations did not reach the hub");
    state.counters["stall_ms"] = double(longest);
}
BENCHMARK(BM_HubSetupRefresh)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// A cashier with the restaurant screens hears of 100,000 delivery-app orders.
void BM_DeliveryEventBurst(benchmark::State& state)
{
    const int burst = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        t1bench::BenchTill till;
        till.office.state().restaurant.pending =
            Json::array({Json{{"id", "p-1"}, {"provider", "jahez"}, {"orderId", "o-1"}}});
        auto rest = restaurant(till, R"({"cashierMode":"on"})");
        const auto loads = [&] {
            int n = 0;
            for (const pos::test::FakeRequest& r : till.office.requests())
                n += r.path == u"/v1/pos/restaurant/pending" ? 1 : 0;
            return n;
        };
        const int loadsBefore = loads();
        for (int i = 0; i < burst; ++i)
            till.office.live().push(QStringLiteral("order.created"),
                                    {{"id", "o-" + std::to_string(i)}, {"type", "aggregator"}});
        pushMarker(till, *rest);
        PeakMemory::reset();
        const qint64 before = PeakMemory::kib();
        state.ResumeTiming();
        const qint64 stall = runMeasuringStalls([&] {
            return !rest->notices().empty() && rest->pending().size() == 1 && loads() > loadsBefore;
        });
        state.PauseTiming();
        report(state, stall, PeakMemory::kib() - before);
        state.counters["loads"] = benchmark::Counter(double(loads() - loadsBefore), benchmark::Counter::kAvgIterations);
        rest.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeliveryEventBurst)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
