// The outbox's write rate: enqueue one item and record its push result
// (updateOutbox), each its own commit, as the till does outside a
// transaction. With synchronous FULL (what the till uses) the disk's sync
// sets the pace; the same with synchronous NORMAL is shown for comparison
// only.

#include "store/sqlite_pos_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

pos::Json salePayload(qint64 n)
{
    pos::Json lines = pos::Json::array();
    for (int i = 0; i < 8; ++i)
        lines.push_back({{"productId", "prod-" + std::to_string(i)}, {"qty", "1"}, {"unitPrice", "12.50"},
                         {"lineTotal", "14.38"}, {"tax", "1.88"}, {"nameAr", "منتج"}});
    return pos::Json{{"localNumber", "S-" + std::to_string(n)}, {"total", "115.00"}, {"lines", lines},
                     {"tenders", pos::Json::array({{{"method", "cash"}, {"amount", "115.00"}}})}};
}

void enqueueAndUpdate(benchmark::State& state)
{
    const bool normal = state.range(0) == 1;
    QTemporaryDir dir;
    auto store = pos::SqlitePosStore::open(dir.filePath("bench.db"));
    if (normal)
        store->database().exec("pragma synchronous = normal");
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        const pos::OutboxItem item = store->enqueue(pos::NewOutboxItem{.idem = QStringLiteral("idem-%1").arg(n),
                                                                       .kind = "sale",
                                                                       .label = QStringLiteral("S-%1").arg(n),
                                                                       .occurredAt = "2026-01-01T10:00:00+03:00",
                                                                       .payload = salePayload(n),
                                                                       .userId = "u1"});
        store->updateOutbox(item.copyWith(
            {.attempts = 1, .entityId = QStringLiteral("srv-%1").arg(n), .status = pos::OutboxStatus::applied}));
    }
    // Two operations (two commits) per iteration: seconds per operation.
    state.counters["sec_per_op"] = benchmark::Counter(double(state.iterations()) * 2,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(normal ? "synchronous NORMAL (comparison only)" : "synchronous FULL (the till)");
}

} // namespace

BENCHMARK(enqueueAndUpdate)->Name("outbox/enqueue+update")->Arg(0)->Arg(1)->ArgName("normal")->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
