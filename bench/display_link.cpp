// A cart change of a 100-line sale reaching the customer display over
// loopback: the till's controller republishes its display state, the hub
// sends it, and a display client receives and reads it. Reported per change
// as the 50th and 95th percentile (target: 95th at most 50 ms).
//
// Yardsticks in the same binary: building the state of the same cart alone
// (what no link can avoid), and a frame of the same size through the same
// hub and client without the controller.

#include "core/json.h"
#include "hardware/display_client.h"
#include "hardware/display_hub_server.h"
#include "pos_controller/pos_controller.h"
#include "sell/cart.h"
#include "sell/catalog.h"

#include "support/bench_till.h"
#include "support/big_catalog.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kLines = 100;

using t1bench::run;
using t1bench::runVoid;

// The till's display hub on loopback, on a port of its own choosing.
std::unique_ptr<pos::DisplayHubServer> loopbackHub()
{
    pos::DisplayHubServer::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.port = 0;
    options.pairingCode = pos::DisplayHubServer::newPairingCode();
    return std::make_unique<pos::DisplayHubServer>(options);
}

// A paired till with a 100-line cart, its hub on loopback, and a display
// client paired with it.
struct Link : t1bench::BenchTill {
    pos::DisplayHubServer* hub = dynamic_cast<pos::DisplayHubServer*>(controller->hub());
    std::unique_ptr<pos::DisplayClient> display;
    int states = 0;

    Link()
        : BenchTill({.signIn = false,
                     .catalog = pos::bench::bigCatalog(kLines + 10),
                     .withDeps = [](pos::PosControllerDeps& deps) { deps.hub = loopbackHub(); }})
    {
        runVoid(controller->setDisplayHub(true));
        for (int i = 0; i < kLines; ++i)
            controller->cart().add(controller->catalog().products().at(i));
        controller->cartChanged();

        const QString code = hub->pairingCode();
        display = std::make_unique<pos::DisplayClient>(QStringLiteral("127.0.0.1"), hub->serverPort(), [code] {
            return pos::Json{{"t", "hello"}, {"terminal", false}, {"code", pos::utf8(code)}};
        });
        QObject::connect(display.get(), &pos::DisplayClient::received, [this](const pos::Json& state) {
            // Read as the screen reads it.
            states += state.contains("lines") ? 1 : 0;
        });
        display->connectToHub();
        waitForStates(1);
    }

    void waitForStates(int count)
    {
        while (states < count)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
};

Link& link()
{
    static Link instance;
    return instance;
}

void reportPercentiles(benchmark::State& state, std::vector<qint64>& nanos)
{
    if (nanos.empty())
        return;
    std::sort(nanos.begin(), nanos.end());
    auto at = [&](double q) { return double(nanos[std::min(nanos.size() - 1, size_t(q * double(nanos.size())))]) / 1e6; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p95_ms"] = at(0.95);
}

// One unit of a product added, then taken away: each change is republished
// and waited for on the display's side.
void BM_CartChangeReachesTheDisplay(benchmark::State& state)
{
    Link& l = link();
    const pos::Product& extra = l.controller->catalog().products().at(kLines);
    std::vector<qint64> nanos;
    std::optional<QString> added;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int before = l.states;
        if (added) {
            l.controller->cart().remove(*added);
            added.reset();
        } else {
            added = l.controller->cart().add(extra).key;
        }
        l.controller->cartChanged();
        l.waitForStates(before + 1);
        const qint64 elapsed = timer.nsecsElapsed();
        nanos.push_back(elapsed);
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    reportPercentiles(state, nanos);
}
BENCHMARK(BM_CartChangeReachesTheDisplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

// Yardstick: the display state of the same cart, built and written out.
void BM_StateOfTheCartAlone(benchmark::State& state)
{
    Link& l = link();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.controller->displayState().dump());
}
BENCHMARK(BM_StateOfTheCartAlone)->Unit(benchmark::kMillisecond);

// Yardstick: a frame of the same size through the same hub and client,
// without the controller.
void BM_SameFrameThroughTheLink(benchmark::State& state)
{
    Link& l = link();
    const pos::Json frame = l.controller->displayState();
    std::vector<qint64> nanos;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int before = l.states;
        l.hub->publish(frame);
        l.waitForStates(before + 1);
        const qint64 elapsed = timer.nsecsElapsed();
        nanos.push_back(elapsed);
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    reportPercentiles(state, nanos);
}
BENCHMARK(BM_SameFrameThroughTheLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace
