// Fire to display on the real restaurant controller: a restaurant cashier's
// RestaurantController is the branch's kitchen hub, 20 kitchen displays are
// linked to it over loopback and 2,000 tickets are held. Each fire is one
// send of a new order from the cashier; its time runs from the send to the
// moment each display has the order's ticket. The back office answers every
// request, or holds every request without an answer (the internet gone while
// the till still takes itself to be online).

#include "support/run_task.h"
#include "support/bench_till.h"

#include "fake_back_office/fake_back_office.h"
#include "restaurant/lan/kitchen_state.h"
#include "restaurant/lan/kitchen_store.h"
#include "restaurant/lan/lan_socket.h"
#include "restaurant/restaurant_controller.h"
#include "sell/product.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using pos::Json;

constexpr int kDisplays = 20;
// Each held fire carries one item for s1 and one for s2, so 1,000 fires make the 2,000 tickets.
constexpr int kHeldFires = 1000; // two tickets each
// All of these run inside a single benchmark iteration. With 20 displays they give 200 × 20 =
// 4,000 arrival times for the percentiles.
constexpr int kFires = 200;

// The back office's setup, the held state's routes and the store's "rest.setup" all come from this
// one text, so the three agree on which station cooks which product.
Json kitchenSetup()
{
    return Json::parse(R"({
        "stations": [{"id": "s1", "nameAr": "شواية", "sort": 1}, {"id": "s2", "nameAr": "بار", "sort": 2}],
        "routes": [{"stationId": "s1", "productId": "p-burger"}, {"stationId": "s2", "productId": "p-tea"}]
    })");
}

// The values come in by copy, so the sort leaves the caller's list in its order of arrival.
double percentile(std::vector<double> values, double p)
{
    // Has to come first: on an empty list size() - 1 would wrap to a huge unsigned number.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank, rounded by adding 0.5 and cutting off: for 4,000 values and p = 0.99, 0.99 ×
    // 3999 + 0.5 = 3959.51, so index 3959. The min keeps the index inside the list.
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// Runs the event loop until the condition holds; false once the time is up. The condition is
// tested before the clock, so one that already holds succeeds even with no time left.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        // The displays' signals are handled through this loop, so a plain sleep here would keep
        // the awaited frames from ever being counted.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The id must be one the setup routes ("p-burger" to s1, "p-tea" to s2), because the route is what
// ties the dish to a station.
pos::Product dish(const char* id)
{
    pos::Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = QStringLiteral("طبق ") + p.id;
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.categoryId = QStringLiteral("c-main");
    p.salePrice = QStringLiteral("10");
    return p;
}

// Members are destroyed in reverse order, so the displays go before the hub they link to, and the
// hub before the base's controller and store.
struct Kitchen : t1bench::BenchTill {
    std::unique_ptr<pos::RestaurantController> rest;
    std::vector<std::unique_ptr<pos::LanSocket>> displays;
    // One flag per display, following its link both ways: a link that drops sets it back to false.
    std::vector<bool> welcomed;
    // The order being timed and when each display got it (ms from the send).
    QString watching;
    QElapsedTimer sinceSend;
    // Emptied before each send; its size is what tells the benchmark that the fire has arrived.
    std::vector<double> arrivedMs;

    explicit Kitchen(bool answering)
        : BenchTill({.seed = [](pos::test::FakeBackOffice& office) {
              office.state().restaurant.setup = kitchenSetup();
              office.state().restaurant.numberOnCreate = true;
          }})
    {
        // The day so far: 2,000 tickets held by the hub's stored state.
        std::vector<pos::KitchenStation> stations;
        std::vector<pos::StationRoute> routes;
        const Json setup = kitchenSetup();
        for (const Json& s : setup["stations"])
            stations.push_back(pos::KitchenStation::fromJson(s));
        for (const Json& r : setup["routes"])
            routes.push_back(pos::StationRoute::fromJson(r));
        // A throwaway state that only serves to fill the store; the controller builds its own.
        pos::KitchenState held([this] { return controller->now(); }, routes, stations);
        for (int i = 0; i < kHeldFires; ++i) {
            pos::LanFire fire;
            fire.fireId = QStringLiteral("held-%1").arg(i);
            fire.orderLocalId = QStringLiteral("held-order-%1").arg(i);
            fire.at = controller->now();
            // For i = 0 the item keys are "held-order-0-p-burger" and "held-order-0-p-tea",
            // distinct within the fire and across all fires.
            for (const char* product : {"p-burger", "p-tea"}) {
                pos::LanFireItem item;
                item.key = fire.orderLocalId + QLatin1Char('-') + QString::fromLatin1(product);
                item.productId = QString::fromLatin1(product);
                item.nameAr = QStringLiteral("صنف");
                item.qty = QStringLiteral("1");
                fire.items.push_back(item);
            }
            held.fire(fire);
        }
        // The store is the only way these tickets reach the controller, so they and the two
        // settings below must be written before start().
        pos::KitchenStore().save(*store, held);
        store->setKv(QStringLiteral("rest.setup"), QString::fromStdString(kitchenSetup().dump()));
        store->setKv(QStringLiteral("rest.prefs"),
                     QStringLiteral(R"({"cashierMode":"on","lanRole":"main","lanCode":"123456"})"));

        rest = std::make_unique<pos::RestaurantController>(*controller);
        // Port 0 lets the system pick a free one, so the displays must ask hubPort() for the real
        // number after the start.
        rest->lanPort = 0;
        t1bench::runVoid(rest->start());
        // Stops at once if the settings did not make this till the hub, rather than letting the
        // displays wait out their minute.
        if (!rest->kitchenState())
            throw std::runtime_error("the till is not the kitchen hub");

        welcomed.assign(kDisplays, false);
        for (int d = 0; d < kDisplays; ++d) {
            auto socket = std::make_unique<pos::LanSocket>(
                QStringLiteral("127.0.0.1"),
                [d] {
                    // The code must match "lanCode" in the stored settings. The empty station list
                    // asks for every station, so each display gets burger and tea tickets alike.
                    return Json{{"t", "hello"},     {"code", "123456"},     {"deviceId", "kds-" + std::to_string(d)},
                                {"name", "KDS"},    {"mode", "kitchen"},    {"stations", Json::array()}};
                },
                rest->hubPort(), pos::LanSocket::Timing{});
            // Both handlers are connected before connect() is started, so the first status and
            // frames are not missed.
            QObject::connect(socket.get(), &pos::LanSocket::status, [this, d](bool up) { welcomed[std::size_t(d)] = up; });
            QObject::connect(socket.get(), &pos::LanSocket::messages, [this](const Json& frame) { onFrame(frame); });
            pos::spawn(socket->connect(), QStringLiteral("bench: display link"));
            displays.push_back(std::move(socket));
        }
        if (!waitUntil([&] { return std::all_of(welcomed.begin(), welcomed.end(), [](bool w) { return w; }); }, 60000))
            throw std::runtime_error("the displays did not link to the hub");
        // Comes last, so that the start and the linking above still get their answers and both
        // variants begin from the same state.
        if (!answering) {
            // Every request is held without an answer from now on.
            office.setLever([](pos::test::FakeRequest&, const std::function<pos::test::FakeReply()>&) {
                return pos::test::FakeReply::hanging();
            });
        }
    }

    // Called for every display's frames. It adds at most one time per frame, even when several
    // tickets in it belong to the watched order.
    void onFrame(const Json& frame)
    {
        if (watching.isEmpty() || frame.value("t", "") != "tickets")
            return;
        const std::string wanted = watching.toStdString();
        for (const Json& ticket : frame.value("tickets", Json::array())) {
            // The type is tested first because get<std::string>() throws on a null or missing id.
            if (ticket.value("orderLocalId", Json()).is_string() && ticket["orderLocalId"].get<std::string>() == wanted) {
                arrivedMs.push_back(double(sinceSend.nsecsElapsed()) / 1e6);
                return;
            }
        }
    }
};

void BM_KitchenFireToDisplays(benchmark::State& bench)
{
    const bool answering = bench.range(0) != 0;
    Kitchen kitchen(answering);
    std::vector<double> ms;
    // Keeps the unfinished sends until the function ends; none of them is awaited.
    std::vector<QCoro::Task<void>> sends;
    int fires = 0;
    for (auto _ : bench) {
        for (int i = 0; i < kFires; ++i) {
            const pos::RestOrder order = kitchen.rest->newOrder(pos::OrderType::takeaway);
            // Even fires order tea and odd ones a burger, so the load alternates between s2 and
            // s1. Building the order stays outside the measured time.
            kitchen.rest->addItem(order.localId, dish(i % 2 ? "p-burger" : "p-tea"), 1, std::nullopt);
            kitchen.arrivedMs.clear();
            // The id and the clock must be set before send(), or an early frame would be ignored
            // or timed from the previous fire.
            kitchen.watching = order.localId;
            kitchen.sinceSend.start();
            // Not waited for: the back office may never answer it.
            sends.push_back(kitchen.rest->send(order.localId));
            if (!waitUntil([&] { return kitchen.arrivedMs.size() >= std::size_t(kDisplays); }, 30000)) {
                bench.SkipWithError("a fire did not reach every display");
                return;
            }
            ms.insert(ms.end(), kitchen.arrivedMs.begin(), kitchen.arrivedMs.end());
            // Frames that come between two fires are then skipped by onFrame.
            kitchen.watching.clear();
            ++fires;
            // The back office's answers (or their time-outs) take their turns.
            QCoreApplication::processEvents();
        }
    }
    bench.counters["p50_ms"] = percentile(ms, 0.50);
    bench.counters["p99_ms"] = percentile(ms, 0.99);
    bench.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    bench.counters["fires"] = double(fires);
    bench.counters["held"] = double(kitchen.rest->kitchenState()->ticketCount());
    bench.counters["displays"] = double(kDisplays);
    // Lifts the hold on requests before the links are closed.
    kitchen.office.setLever({});
    kitchen.office.clearScripts();
    // The sockets' handlers write into the Kitchen, so the links are closed while it still exists.
    for (auto& socket : kitchen.displays)
        t1bench::runVoid(socket->close());
}

} // namespace

// Arg 1: the back office answers; 0: it holds every request.
BENCHMARK(BM_KitchenFireToDisplays)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
