// Refreshing today's appointments: 500 bookings (each with a package) and 50
// performers read from the fake back office over loopback, built into
// records, sorted and kept in the stored copy of the day.
//
// The same two requests alone (BM_BookingsNetworkOnly) give the network
// wait; the difference is the till's own work.

#include "bookings/bookings_api.h"
#include "bookings/bookings_controller.h"

#include "support/bench_till.h"
#include "support/busy_day.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

namespace {

using t1bench::run;
using t1bench::runVoid;

void BM_BookingsRefresh500(benchmark::State& state)
{
    t1bench::BenchTill t({.seed = t1bench::seedBusyDay});
    pos::BookingsController bookings(*t.controller);
    for (auto _ : state) {
        runVoid(bookings.refresh());
        if (bookings.bookings().size() != 500 || bookings.error())
            state.SkipWithError("the refresh did not read the day");
    }
}
BENCHMARK(BM_BookingsRefresh500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BookingsNetworkOnly(benchmark::State& state)
{
    t1bench::BenchTill t({.seed = t1bench::seedBusyDay});
    pos::BookingsApi api(t.api);
    const QString token = t.token();
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(api.today(token)));
        benchmark::DoNotOptimize(run(api.staff(token)));
    }
}
BENCHMARK(BM_BookingsNetworkOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
