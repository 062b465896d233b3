// Closing a shift of 5,000 cash and card sales while the till is offline:
// the close as the shift close page runs it (the stored shift and its queued
// outbox item in one transaction, then the figures reckoned from the shift's
// documents and drawer movements). Target: under 300 ms.
//
// The yardstick beside it, in the same binary: reading the shift's 5,000
// documents from the store alone, and reckoning the figures alone
// (localFigures, which reads the documents again).

#include "core/ids.h"
#include "core/riyadh_time.h"
#include "pos_controller/pos_controller.h"

#include "support/bench_till.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using pos::Json;

constexpr int kSales = 5000;

using t1bench::run;
using t1bench::runVoid;

// A paired till with the owner signed in, offline.
struct Till : t1bench::BenchTill {
    Till()
    {
        controller->networkDown();
        for (const char* path : {"/v1/time", "/v1/sync/push", "/v1/pos/settings", "/v1/pos/staff", "/v1/pos/clock"})
            office.script(QString::fromLatin1(path), pos::test::FakeReply::dropped());
    }

    // Opens a shift and stores kSales sales in it as issuing does: each
    // document with its queued outbox item.
    pos::LocalShift shiftOfSales()
    {
        const pos::LocalShift shift =
            run(controller->openShift(pos::CashCount{{QStringLiteral("500"), 2}, {QStringLiteral("100"), 3}}));
        const QString at = controller->stamp().iso;
        const QString userId = controller->session()->userId;
        auto body = [&](pos::PosStore& tx) -> QCoro::Task<void> {
            for (int i = 0; i < kSales; ++i) {
                const QString number = QStringLiteral("T01-%1").arg(nextNumber++, 6, 10, QLatin1Char('0'));
                const bool cash = i % 3 != 0;
                Json settled = Json::array();
                settled.push_back(Json{{"method", cash ? "cash" : "mada"}, {"amount", "115.00"}});
                pos::LocalDoc doc;
                doc.localNumber = number;
                doc.kind = QStringLiteral("sale");
                doc.shiftLocalId = shift.localId;
                doc.createdAt = at;
                doc.json = Json{{"localNumber", pos::utf8(number)}, {"payable", "115.00"}, {"vat", "15.00"},
                                {"documentDiscount", i % 10 == 0 ? "5.00" : "0.00"}, {"settled", settled}};
                tx.putDoc(doc);
                pos::NewOutboxItem item;
                item.idem = pos::uuidV4();
                item.kind = QStringLiteral("sale");
                item.occurredAt = at;
                item.payload = doc.json;
                item.payload["shiftLocalId"] = pos::utf8(shift.localId);
                item.userId = userId;
                tx.enqueue(item);
            }
            co_return;
        };
        runVoid(store->transaction(body));
        controller->afterWrite();
        return shift;
    }

    int nextNumber = 1;
};

Till& till()
{
    static Till instance;
    return instance;
}

const pos::CashCount kClosingCount{{QStringLiteral("500"), 40}, {QStringLiteral("100"), 7}, {QStringLiteral("0.25"), 3}};

void BM_CloseShift5000SalesOffline(benchmark::State& state)
{
    Till& t = till();
    for (auto _ : state) {
        state.PauseTiming();
        t.shiftOfSales();
        state.ResumeTiming();
        const pos::CloseResult result = run(t.controller->closeShift(kClosingCount));
        benchmark::DoNotOptimize(result.figures.expectedCash);
        if (result.figures.salesCount != kSales || result.server)
            state.SkipWithError("the close did not reckon the shift's sales on the device");
    }
}
BENCHMARK(BM_CloseShift5000SalesOffline)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_YardstickReadShiftDocs(benchmark::State& state)
{
    Till& t = till();
    const pos::LocalShift shift = t.shiftOfSales();
    pos::DocQuery query;
    query.shiftLocalId = shift.localId;
    for (auto _ : state) {
        const std::vector<pos::LocalDoc> docs = t.store->docs(100000, query);
        benchmark::DoNotOptimize(docs.size());
    }
    run(t.controller->closeShift(kClosingCount));
}
BENCHMARK(BM_YardstickReadShiftDocs)->Unit(benchmark::kMillisecond);

void BM_YardstickLocalFigures(benchmark::State& state)
{
    Till& t = till();
    const pos::LocalShift shift = t.shiftOfSales();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.controller->localFigures(shift).expectedCash);
    run(t.controller->closeShift(kClosingCount));
}
BENCHMARK(BM_YardstickLocalFigures)->Unit(benchmark::kMillisecond);

} // namespace
