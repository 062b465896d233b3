// Catalog writes: upsertCatalog of 100,000 rows of about 1 KB of JSON each,
// in pages of 500 as the catalog pull delivers them, against a bare SQLite
// loop doing the same inserts (same statement, same JSON text, same page
// transactions, same pragmas). Reported as rows per second; the store's
// benchmark also reports its rate as a share of the bare loop's
// ("of_bare" by wall clock, "of_bare_cpu" by CPU time; the target is at
// least 0.8).

#include "store/sqlite_pos_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kPage = 500;

using Pages = std::vector<std::vector<pos::Json>>;

// The rows, made once and already cut into pages.
const Pages& pages()
{
    static const Pages all = [] {
        Pages out(kRows / kPage);
        for (int i = 0; i < kRows; ++i) {
            const std::string n = std::to_string(i);
            pos::Json row;
            row["id"] = "prod-" + n;
            row["nameAr"] = "منتج رقم " + n;
            row["nameEn"] = "Product number " + n;
            row["sku"] = "SKU-" + n;
            row["barcode"] = "6291041" + std::to_string(100000 + i);
            row["price"] = std::to_string(i % 1000) + ".50";
            row["taxCategory"] = "S";
            row["taxRate"] = "15";
            row["categoryId"] = "cat-" + std::to_string(i % 40);
            row["active"] = true;
            row["trackStock"] = i % 3 == 0;
            row["units"] = pos::Json::array({{{"id", "u1"}, {"label", "حبة"}, {"factor", "1"}},
                                             {{"id", "u2"}, {"label", "كرتون"}, {"factor", "24"}}});
            row["description"] = std::string(560, char('a' + i % 26));
            row["updatedAt"] = "2026-01-01T10:00:00.000Z";
            out[size_t(i / kPage)].push_back(std::move(row));
        }
        return out;
    }();
    return all;
}

double g_bareRowsPerSecond = 0;
double g_bareRowsPerCpuSecond = 0;

struct Rates {
    double wall;
    double cpu;
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The bare loop: the store's statement text driven straight through SQLite
// on the store's own connection.
void writeBare(sqlite3* db, const Pages& allPages, benchmark::State& state)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into catalog(scope, id, json) values (?, ?, ?) "
                       "on conflict(scope, id) do update set json = excluded.json",
                       -1, &stmt, nullptr);
    for (const auto& page : allPages) {
        sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
        for (const pos::Json& row : page) {
            const std::string id = row["id"].get<std::string>();
            const std::string json = row.dump();
            sqlite3_bind_text(stmt, 1, "products", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, id.data(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 3, json.data(), int(json.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(stmt);
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(stmt);
}

// Times the writes by wall clock and by process CPU time: the disk's sync
// makes the wall figures noisy on a busy machine, the CPU figures show the
// store's own overhead.
template <typename Write>
Rates run(benchmark::State& state, Write write)
{
    const Pages& allPages = pages();
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto store = pos::SqlitePosStore::open(dir.filePath("bench.db")); // schema and pragmas of the till
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        write(*store, allPages);
        const double elapsed = seconds(start);
        cpu += double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        state.SetIterationTime(elapsed);
        wall += elapsed;
    }
    const double rows = double(kRows) * double(state.iterations());
    state.counters["rows_per_s"] = rows / wall;
    state.counters["rows_per_cpu_s"] = rows / cpu;
    return Rates{rows / wall, rows / cpu};
}

void bareInsertLoop(benchmark::State& state)
{
    const Rates rates = run(state, [&](pos::SqlitePosStore& store, const auto& allPages) {
        writeBare(store.database().handle(), allPages, state);
    });
    g_bareRowsPerSecond = rates.wall;
    g_bareRowsPerCpuSecond = rates.cpu;
}

void storeUpsertCatalog(benchmark::State& state)
{
    const Rates rates = run(state, [](pos::SqlitePosStore& store, const auto& allPages) {
        for (const auto& page : allPages)
            store.upsertCatalog(QStringLiteral("products"), page);
    });
    if (g_bareRowsPerSecond > 0) {
        state.counters["of_bare"] = rates.wall / g_bareRowsPerSecond;
        state.counters["of_bare_cpu"] = rates.cpu / g_bareRowsPerCpuSecond;
    }
}

} // namespace

BENCHMARK(bareInsertLoop)->Name("catalog/bare_sqlite_loop")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(storeUpsertCatalog)->Name("catalog/store_upsertCatalog")->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
