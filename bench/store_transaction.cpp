// A transaction body's own writes and reads: one body that writes N
// documents (about 1 KB of JSON each, as a sale's lines are) through tx,
// alone and with a read of the document just written after every write.
// Reported as microseconds per body operation ("us_per_op"), which should
// stay about the same from N = 10 to N = 1,000: an operation at the
// 1,000th write costs what it costs at the first. The commit (one
// "begin immediate … commit" with a sync) is part of every body; N = 10
// shows its share.

#include "store/sqlite_pos_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

pos::LocalDoc saleDoc(int n)
{
    pos::Json lines = pos::Json::array();
    for (int i = 0; i < 6; ++i)
        lines.push_back({{"productId", "prod-" + std::to_string(i)}, {"qty", "1"}, {"unitPrice", "12.50"},
                         {"lineTotal", "14.38"}, {"tax", "1.88"}, {"nameAr", "منتج"}});
    return pos::LocalDoc{.localNumber = QStringLiteral("S-%1").arg(n),
                         .kind = "sale",
                         .shiftLocalId = "shift-1",
                         .createdAt = "2026-01-01T10:00:00+03:00",
                         .json = pos::Json{{"n", n}, {"total", "86.28"}, {"lines", lines}}};
}

QCoro::Task<void> body(pos::PosStore& tx, int writes, bool readBack)
{
    for (int n = 0; n < writes; ++n) {
        tx.putDoc(saleDoc(n));
        if (readBack && !tx.doc(QStringLiteral("S-%1").arg(n)))
            throw std::runtime_error("a staged write is not visible to the body");
    }
    co_return;
}

void oneBody(benchmark::State& state)
{
    const int writes = int(state.range(0));
    const bool readBack = state.range(1) == 1;
    QTemporaryDir dir;
    auto store = pos::SqlitePosStore::open(dir.filePath("bench.db"));
    std::chrono::nanoseconds spent{0};
    for (auto _ : state) {
        state.PauseTiming();
        store->database().exec("delete from docs");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // The body never awaits, so the transaction finishes before
        // transaction() returns.
        auto task = store->transaction([&](pos::PosStore& tx) { return body(tx, writes, readBack); });
        if (!task.isReady())
            state.SkipWithError("the transaction did not finish");
        spent += std::chrono::steady_clock::now() - start;
    }
    const double operations = double(state.iterations()) * writes * (readBack ? 2 : 1);
    state.counters["us_per_op"] = std::chrono::duration<double, std::micro>(spent).count() / operations;
    state.SetLabel(readBack ? "write, read back, write, ..." : "writes only");
}

} // namespace

BENCHMARK(oneBody)
    ->Name("transaction/body")
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->ArgNames({"writes", "reads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
