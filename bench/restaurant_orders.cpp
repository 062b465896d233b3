// A busy restaurant's orders on one till: 200 open orders of 10 items each.
//
// - Saving: one order changed and put, which writes that order's record
//   (the others are unchanged). The time of each put is taken and the 95th
//   percentile reported (p95_ms); BM_RestSaveOrders200WholeDump writes the
//   same list dumped whole under one key, as earlier versions did.
// - Starting: the restaurant side of a new process reads 200 orders and
//   1,000 queued operations from the store (left as an earlier version
//   stored them: the first start moves the orders to their records).
// - Flushing: 1,000 queued operations over 100 orders (a create and nine
//   adds each, queued round by round as a floor works) replayed against the
//   tests' fake back office on loopback; every order must end with its
//   items at the back office in the order they were added.
//
// The store lies in a temporary folder and commits synchronously, so on a
// busy disk the wait for it dominates; p95_cpu_ms is this thread's own time.
// TMPDIR=/dev/shm puts the store in memory and shows the till's work alone.

#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "store/sqlite_pos_store.h"

#include "support/bench_till.h"
#include "support/run_task.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using pos::Dec;
using pos::Json;
using pos::OrderOp;
using pos::RestItem;
using pos::RestOrder;

using t1bench::run;
using t1bench::runVoid;

constexpr int kItems = 10;

// A paired till with a signed-in cashier.
struct Till : t1bench::BenchTill {
    QString userId() const { return controller->session()->userId; }

    // Writes the restaurant state a previous process left.
    void leave(const std::vector<RestOrder>& orders, const std::vector<OrderOp>& ops)
    {
        Json list = Json::array();
        for (const RestOrder& order : orders)
            list.push_back(order.toJson());
        store->setKv(QStringLiteral("rest.orders"), pos::qstr(list.dump()));
        Json queue = Json::array();
        for (const OrderOp& op : ops)
            queue.push_back(op.toJson());
        store->setKv(QStringLiteral("rest.queue"), pos::qstr(queue.dump()));
    }
};

// Item i of order n: a dish with two sauces, on a seat, in one of two courses.
RestItem dish(int n, int i, bool sent)
{
    RestItem item;
    item.key = QStringLiteral("k-%1-%2").arg(n).arg(i);
    if (sent)
        item.id = QStringLiteral("i-%1-%2").arg(n).arg(i);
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
    item.status = sent ? QStringLiteral("fired") : QStringLiteral("new");
    item.stationId = QStringLiteral("st-grill");
    item.categoryId = QStringLiteral("c-main");
    return item;
}

// Order n: dine-in on its own table, ten items; a sent one has server ids.
RestOrder busyOrder(int n, bool sent)
{
    RestOrder order;
    order.localId = QStringLiteral("L-%1").arg(n, 4, 10, QLatin1Char('0'));
    if (sent) {
        order.id = QStringLiteral("o-bench-%1").arg(n);
        order.number = QStringLiteral("%1").arg(100 + n);
        order.status = QStringLiteral("fired");
    }
    order.type = pos::OrderType::dineIn;
    order.tableId = QStringLiteral("t-%1").arg(n);
    order.guests = 4;
    order.waiterName = QStringLiteral("سارة");
    order.createdAt = QDateTime::fromMSecsSinceEpoch(1'780'000'000'000 + qint64(n) * 60'000, QTimeZone::utc());
    order.serviceChargePct = Dec::of(10);
    for (int i = 0; i < kItems; ++i)
        order.items.push_back(dish(n, i, sent));
    return order;
}

OrderOp queued(const QString& kind, const RestOrder& order, const QString& key, const QString& userId, int n)
{
    OrderOp op;
    op.id = QStringLiteral("op-%1").arg(n, 5, 10, QLatin1Char('0'));
    op.kind = kind;
    op.orderLocalId = order.localId;
    op.userId = userId;
    op.payload = Json{{"keys", Json::array({key.toStdString()})}};
    if (kind == u"create")
        op.payload["fire"] = false;
    return op;
}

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

// This thread's CPU time: the save's own work, without the wait for the disk.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// --- saving ----------------------------------------------------------------------

void BM_RestSaveOrders200(benchmark::State& state)
{
    Till t;
    std::vector<RestOrder> orders;
    for (int n = 0; n < 200; ++n)
        orders.push_back(busyOrder(n, true));
    t.leave(orders, {});
    t.controller->networkDown();
    pos::RestaurantController rest(*t.controller);
    runVoid(rest.start());
    if (rest.orderIds().size() != 200) {
        state.SkipWithError("the orders were not read");
        return;
    }
    std::vector<double> samples;
    std::vector<double> cpu;
    int turn = 0;
    for (auto _ : state) {
        RestOrder changed = orders[std::size_t(turn % 200)];
        changed.items[std::size_t(turn % kItems)].qty = Dec::of(1 + turn % 5);
        changed.items[std::size_t(turn % kItems)].notes = QStringLiteral("بدون بصل %1").arg(turn);
        ++turn;
        const double cpuStart = threadCpuSeconds();
        const Clock::time_point start = Clock::now();
        rest.put(changed);
        const double took = secondsSince(start);
        cpu.push_back(threadCpuSeconds() - cpuStart);
        samples.push_back(took);
        state.SetIterationTime(took);
    }
    state.counters["p95_ms"] = percentile(samples, 0.95) * 1000;
    state.counters["p95_cpu_ms"] = percentile(cpu, 0.95) * 1000;
    // Every order is a record of its own: a put writes the one that changed.
    const auto rows = t.store->kvWithPrefix(QStringLiteral("rest.orders#"));
    state.counters["orders_stored"] = double(rows.size());
    state.counters["row_bytes"] = rows.empty() ? 0 : double(rows.front().second.toUtf8().size());
}
BENCHMARK(BM_RestSaveOrders200)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same list, every order serialised on every save.
void BM_RestSaveOrders200WholeDump(benchmark::State& state)
{
    Till t;
    std::vector<RestOrder> orders;
    for (int n = 0; n < 200; ++n)
        orders.push_back(busyOrder(n, true));
    std::vector<double> samples;
    std::vector<double> cpu;
    for (auto _ : state) {
        const double cpuStart = threadCpuSeconds();
        const Clock::time_point start = Clock::now();
        Json list = Json::array();
        for (const RestOrder& order : orders)
            list.push_back(order.toJson());
        t.store->setKv(QStringLiteral("rest.orders"), pos::qstr(list.dump()));
        const double took = secondsSince(start);
        cpu.push_back(threadCpuSeconds() - cpuStart);
        samples.push_back(took);
        state.SetIterationTime(took);
    }
    state.counters["p95_ms"] = percentile(samples, 0.95) * 1000;
    state.counters["p95_cpu_ms"] = percentile(cpu, 0.95) * 1000;
}
BENCHMARK(BM_RestSaveOrders200WholeDump)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- starting --------------------------------------------------------------------

void BM_RestStart200Orders1000Ops(benchmark::State& state)
{
    Till t;
    std::vector<RestOrder> orders;
    for (int n = 0; n < 200; ++n)
        orders.push_back(busyOrder(n, true));
    std::vector<OrderOp> ops;
    for (int k = 0; k < 1000; ++k) {
        const RestOrder& order = orders[std::size_t(k % 200)];
        ops.push_back(queued(k % 3 == 0 ? QStringLiteral("fire") : QStringLiteral("add"), order,
                             order.items[std::size_t(k / 200)].key, t.userId(), k));
    }
    t.leave(orders, ops);
    // Offline: the start reads the store and sends nothing.
    t.controller->networkDown();
    for (auto _ : state) {
        auto rest = std::make_unique<pos::RestaurantController>(*t.controller);
        const Clock::time_point start = Clock::now();
        runVoid(rest->start());
        state.SetIterationTime(secondsSince(start));
        if (rest->orderIds().size() != 200 || rest->queuedOps() != 1000) {
            state.SkipWithError("the stored state was not read whole");
            return;
        }
    }
}
BENCHMARK(BM_RestStart200Orders1000Ops)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- flushing --------------------------------------------------------------------

void BM_RestFlush1000Ops100Orders(benchmark::State& state)
{
    Till t;
    std::vector<RestOrder> orders;
    for (int n = 0; n < 100; ++n)
        orders.push_back(busyOrder(n, false));
    std::vector<OrderOp> ops;
    for (int round = 0; round < kItems; ++round) {
        for (const RestOrder& order : orders) {
            ops.push_back(queued(round == 0 ? QStringLiteral("create") : QStringLiteral("add"), order,
                                 order.items[std::size_t(round)].key, t.userId(), int(ops.size())));
        }
    }
    for (auto _ : state) {
        t.office.state().restaurant.orders.clear();
        t.office.state().restaurant.orderIds.clear();
        t.leave(orders, ops);
        t.controller->networkDown();
        auto rest = std::make_unique<pos::RestaurantController>(*t.controller);
        runVoid(rest->start());
        runVoid(t.controller->tick()); // offline: the tick brings the till back online
        if (!t.controller->online() || rest->queuedOps() != 1000) {
            state.SkipWithError("the till did not come back online with the queue");
            return;
        }
        const Clock::time_point start = Clock::now();
        runVoid(rest->flush());
        state.SetIterationTime(secondsSince(start));

        // Every operation went, and every order's items reached the back
        // office in the order they were added.
        if (rest->queuedOps() != 0) {
            state.SkipWithError("operations were left in the queue");
            return;
        }
        const auto& server = t.office.state().restaurant;
        if (server.orderIds.size() != 100) {
            state.SkipWithError("the back office does not have every order");
            return;
        }
        for (const RestOrder& order : orders) {
            const std::optional<RestOrder> local = rest->byLocal(order.localId);
            if (!local || !local->id || !server.orders.contains(*local->id)) {
                state.SkipWithError("an order did not reach the back office");
                return;
            }
            const Json items = server.orders.value(*local->id).value("items", Json::array());
            bool inOrder = items.size() == std::size_t(kItems);
            for (std::size_t i = 0; inOrder && i < items.size(); ++i)
                inOrder = pos::qstr(items[i].value("productId", std::string())) == order.items[i].productId;
            inOrder = inOrder && std::all_of(local->items.begin(), local->items.end(),
                                             [](const RestItem& item) { return item.id.has_value(); });
            if (!inOrder) {
                state.SkipWithError("an order's items are out of order or missing");
                return;
            }
        }
    }
    state.counters["ops"] = 1000;
}
BENCHMARK(BM_RestFlush1000Ops100Orders)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
