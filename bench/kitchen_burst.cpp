// Bursts of the back office's live events on the real restaurant controller:
// "ticket.new" on the kitchen hub (3,000 and 100,000) and delivery-app
// orders on a cashier (100,000). Each iteration pushes the burst on the live
// link at once and runs the loop until the controller has taken all of it.
// Counters: the longest the loop went without turning (stall_ms, measured by
// a timer that asks for every turn), the growth of the process's peak memory
// over the iteration (peak_mb), and for the delivery burst the loads of the
// waiting orders it caused (loads).

#include "fake_back_office/fake_live_link.h"
#include "restaurant/lan/kitchen_state.h"
#include "restaurant/restaurant_controller.h"

#include "support/bench_till.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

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
};

// Runs the loop until done() holds; the longest gap between two turns, in ms.
qint64 runMeasuringStalls(const std::function<bool()>& done, qint64 limitMs = 600000)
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

// The hub of a branch with two stations takes a burst of back-office
// tickets; each iteration a new hub over a new till.
void BM_HubTicketBurst(benchmark::State& state)
{
    const int burst = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        t1bench::BenchTillOptions options;
        options.seed = [](pos::test::FakeBackOffice& office) {
            office.state().restaurant.setup = Json::parse(
                R"({"stations":[{"id":"s1","nameAr":"شواية","sort":1},{"id":"s2","nameAr":"بار","sort":2}]})");
        };
        t1bench::BenchTill till(options);
        auto rest = restaurant(till, R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})");
        for (int i = 0; i < burst; ++i)
            till.office.live().push(QStringLiteral("ticket.new"),
                                    Json{{"id", "t-" + std::to_string(i)},
                                         {"stationId", i % 2 ? "s1" : "s2"},
                                         {"orderId", "srv-" + std::to_string(i / 3)},
                                         {"status", "new"},
                                         {"items", Json::array({Json{{"id", "i-" + std::to_string(i)},
                                                                     {"nameAr", "برجر"},
                                                                     {"qty", "1"}}})}});
        PeakMemory::reset();
        const qint64 before = PeakMemory::kib();
        state.ResumeTiming();
        const qint64 stall = runMeasuringStalls([&] { return rest->kitchenState()->ticketCount() >= burst; });
        state.PauseTiming();
        if (rest->kitchenState()->ticketCount() < burst)
            state.SkipWithError("the burst was not taken");
        report(state, stall, PeakMemory::kib() - before);
        rest.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HubTicketBurst)->Arg(3000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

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
        // The last event marks an order of this till ready: once its notice
        // is up, every event before it has been handled.
        pos::RestOrder marker;
        marker.localId = QStringLiteral("L-mark");
        marker.id = QStringLiteral("srv-mark");
        marker.status = QStringLiteral("open");
        rest->put(marker);
        till.office.live().push(QStringLiteral("order.ready"), {{"id", "srv-mark"}});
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
