// What a busy restaurant's cashier till learns from the back office: 200 open
// orders of 10 items each, held by the till and listed by the back office.
//
// - Refreshing: RestaurantController::refreshOrders against the tests' fake
//   back office on loopback, timed whole (BM_RestRefreshOpenOrders200), and
//   the same GET alone through RestaurantApi::openOrders
//   (BM_RestOpenOrdersGet200). The refresh's own work is the difference;
//   each reports its median (p50_ms). The till's copies already match, so
//   nothing has to be stored again; BM_RestRefreshOpenOrders200AllChanged
//   has every order changed at the back office before each refresh.
// - Live link: the back office pushes "order.ready" for a fired order the
//   till holds; timed from the push to the controller's changed() signal
//   with the order ready (p50_ms, p99_ms).

#include "fake_back_office/fake_live_link.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_api.h"
#include "restaurant/restaurant_controller.h"

#include "support/bench_till.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using pos::Dec;
using pos::Json;
using pos::RestItem;
using pos::RestOrder;

using t1bench::run;
using t1bench::runVoid;

constexpr int kOrders = 200;
constexpr int kItems = 10;

// A paired cashier till with the restaurant screens, a signed-in owner, and
// kOrders open orders both at the back office and in the till.
struct Till : t1bench::BenchTill {
    std::unique_ptr<pos::RestaurantController> rest;
    std::vector<RestOrder> orders;

    Till()
    {
        // The back office lists the orders; the till kept the same ones.
        auto& server = office.state().restaurant;
        Json kept = Json::array();
        for (int n = 0; n < kOrders; ++n) {
            RestOrder order = busyOrder(n);
            Json row = order.toJson();
            for (Json& item : row["items"])
                item.erase("key");
            server.orders.insert(*order.id, row);
            server.orderIds.append(*order.id);
            kept.push_back(order.toJson());
            orders.push_back(std::move(order));
        }
        store->setKv(QStringLiteral("rest.orders"), pos::qstr(kept.dump()));
        store->setKv(QStringLiteral("rest.prefs"), QStringLiteral(R"({"cashierMode":"on"})"));
        rest = std::make_unique<pos::RestaurantController>(*controller);
        runVoid(rest->start());
        runVoid(controller->settle());
    }

    ~Till()
    {
        if (rest)
            runVoid(rest->stop());
    }

    // Runs the event loop until done() holds; false after 10 s without.
    static bool waitUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }

    // Item i of order n: a fired dish with two sauces, on a seat, in one of
    // two courses.
    static RestItem dish(int n, int i)
    {
        RestItem item;
        item.key = QStringLiteral("i-%1-%2").arg(n).arg(i);
        item.id = item.key;
        item.productId = QStringLiteral("p-%1").arg(i * 7 % 40);
        item.nameAr = QStringLiteral("برجر لحم مشوي %1").arg(i);
        item.nameEn = QStringLiteral("Grilled beef burger %1").arg(i);
        item.qty = Dec::of(1 + i % 3);
        item.unitPrice = Dec::parse("27.5") + Dec::of(i);
        item.lineTotal = item.unitPrice * item.qty;
        for (const char* sauce : {"chili", "garlic"}) {
            item.modifiers.push_back(Json{{"modifierId", std::string("m-") + sauce},
                                          {"groupId", "g-sauce"},
                                          {"nameAr", "صوص حار"},
                                          {"nameEn", sauce},
                                          {"price", "2.00"},
                                          {"qty", 1},
                                          {"productId", nullptr}});
        }
        item.seat = 1 + i % 4;
        item.course = 1 + i % 2;
        item.status = QStringLiteral("fired");
        item.stationId = QStringLiteral("st-grill");
        item.categoryId = QStringLiteral("c-main");
        return item;
    }

    // Order n: dine-in on its own table, sent and fired.
    static RestOrder busyOrder(int n)
    {
        RestOrder order;
        order.localId = QStringLiteral("L-%1").arg(n, 4, 10, QLatin1Char('0'));
        order.id = QStringLiteral("o-bench-%1").arg(n);
        order.number = QStringLiteral("%1").arg(100 + n);
        order.status = QStringLiteral("fired");
        order.type = pos::OrderType::dineIn;
        order.tableId = QStringLiteral("t-%1").arg(n);
        order.guests = 4;
        order.waiterName = QStringLiteral("سارة");
        order.createdAt = QDateTime::fromMSecsSinceEpoch(1'780'000'000'000 + qint64(n) * 60'000, QTimeZone::utc());
        order.serviceChargePct = Dec::of(10);
        for (int i = 0; i < kItems; ++i)
            order.items.push_back(dish(n, i));
        return order;
    }
};

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto at = static_cast<std::size_t>(p * double(samples.size() - 1) + 0.5);
    return samples[std::min(at, samples.size() - 1)];
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// --- refreshing ------------------------------------------------------------------

void BM_RestRefreshOpenOrders200(benchmark::State& state)
{
    Till t;
    if (t.rest->orderIds().size() != std::size_t(kOrders)) {
        state.SkipWithError("the kept orders were not read");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        runVoid(t.rest->refreshOrders());
        const double took = secondsSince(start);
        samples.push_back(took);
        state.SetIterationTime(took);
    }
    // Every order is still open, ready to pay, with its items and keys.
    const auto openNow = [&] {
        for (const RestOrder& order : t.orders) {
            const std::optional<RestOrder> now = t.rest->byLocal(order.localId);
            if (!now || now->id != order.id || now->status != order.status || now->items.size() != order.items.size()
                || now->items.front().key != order.items.front().key)
                return false;
        }
        return true;
    };
    if (!openNow()) {
        state.SkipWithError("the refresh changed the orders");
        return;
    }
    state.counters["p50_ms"] = percentile(samples, 0.5) * 1000;
    state.counters["orders"] = kOrders;
}
BENCHMARK(BM_RestRefreshOpenOrders200)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same, with every order changed at the back office since the last
// answer (its table moved): each is merged and the kept orders stored again.
void BM_RestRefreshOpenOrders200AllChanged(benchmark::State& state)
{
    Till t;
    std::vector<double> samples;
    int turn = 0;
    for (auto _ : state) {
        ++turn;
        for (Json& row : t.office.state().restaurant.orders)
            row["tableId"] = QStringLiteral("t-%1").arg(turn).toStdString();
        const Clock::time_point start = Clock::now();
        runVoid(t.rest->refreshOrders());
        const double took = secondsSince(start);
        samples.push_back(took);
        state.SetIterationTime(took);
    }
    const QString table = QStringLiteral("t-%1").arg(turn);
    for (const RestOrder& order : t.orders) {
        const std::optional<RestOrder> now = t.rest->byLocal(order.localId);
        if (!now || now->tableId != table || now->items.size() != order.items.size()) {
            state.SkipWithError("the refresh did not take every change");
            return;
        }
    }
    state.counters["p50_ms"] = percentile(samples, 0.5) * 1000;
    state.counters["orders"] = kOrders;
}
BENCHMARK(BM_RestRefreshOpenOrders200AllChanged)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The network wait alone: the same GET, answered by the same back office.
void BM_RestOpenOrdersGet200(benchmark::State& state)
{
    Till t;
    pos::RestaurantApi api(t.api);
    const QString token = t.token();
    std::vector<double> samples;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const QList<Json> rows = run(api.openOrders(token));
        const double took = secondsSince(start);
        samples.push_back(took);
        state.SetIterationTime(took);
        if (rows.size() != kOrders) {
            state.SkipWithError("the back office did not list every order");
            return;
        }
    }
    state.counters["p50_ms"] = percentile(samples, 0.5) * 1000;
}
BENCHMARK(BM_RestOpenOrdersGet200)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- live link -------------------------------------------------------------------

void BM_RestLiveOrderReady(benchmark::State& state)
{
    Till t;
    if (!Till::waitUntil([&] { return t.rest->liveUp(); })) {
        state.SkipWithError("the live link did not come up");
        return;
    }
    std::vector<double> samples;
    int turn = 0;
    for (auto _ : state) {
        // A fired order, as the kitchen works on it.
        const RestOrder& order = t.orders[std::size_t(turn++ % kOrders)];
        t.rest->put(order);
        bool reached = false;
        const QMetaObject::Connection seen = QObject::connect(t.rest.get(), &pos::RestaurantController::changed, [&] {
            if (!reached)
                reached = t.rest->byLocal(order.localId)->status == u"ready";
        });

        const Clock::time_point start = Clock::now();
        t.office.live().push(QStringLiteral("order.ready"), {{"id", order.id->toStdString()}});
        const bool arrived = Till::waitUntil([&] { return reached; });
        const double took = secondsSince(start);
        QObject::disconnect(seen);
        if (!arrived) {
            state.SkipWithError("the event did not reach the controller");
            return;
        }
        samples.push_back(took);
        state.SetIterationTime(took);
    }
    state.counters["p50_ms"] = percentile(samples, 0.5) * 1000;
    state.counters["p99_ms"] = percentile(samples, 0.99) * 1000;
}
BENCHMARK(BM_RestLiveOrderReady)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
