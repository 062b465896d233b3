// Cold start of the till's catalog: a store holding 100,000 products (two
// barcodes and a sale unit each), 2,000 customers, 40 categories, units and
// 200 promotions, read and built into the in-memory Catalog, as start-up
// does. Reported by stage beside the bare SQLite read of the same rows, the
// yardstick: no catalog build can be faster than reading its rows.
//
// Then the event loop while a catalog is rebuilt after a pull: the longest
// time the loop could not run a 1 ms timer ("max_stall_ms"), for a rebuild
// on the loop (the old way) and for the loader's background build with the
// old catalog let go on a worker.

#include "core/spawn.h"
#include "sell/catalog.h"
#include "store/sqlite_pos_store.h"
#include "sync/catalog_loader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

namespace {

using pos::Json;

// The product rows' first stage runs the kernel simdjson picks for this
// processor at start: the run's context names it beside the figures.
const bool kKernelNamed = [] {
    benchmark::AddCustomContext("simdjson_kernel", simdjson::get_active_implementation()->name());
    return true;
}();

constexpr int kProducts = 100'000;
constexpr int kCustomers = 2'000;
constexpr int kPromotions = 200;

const char* const kArabic[] = {"حليب", "رز", "خبز", "ماء", "عصير", "سكر", "ملح", "شاي", "قهوة", "تمر"};
const char* const kWords[] = {"milk", "rice", "bread", "water", "juice", "sugar", "salt", "tea", "coffee", "dates"};

Json product(int i, std::mt19937& rng)
{
    Json p = Json::object();
    p["id"] = "p" + std::to_string(i);
    p["sku"] = "SKU-" + std::to_string(i);
    p["name_ar"] = std::string(kArabic[rng() % 10]) + " " + std::to_string(rng() % 100000);
    p["name_en"] = std::string(kWords[rng() % 10]) + " " + std::to_string(rng() % 1000) + "g";
    p["type"] = "stocked";
    p["sale_price"] = std::to_string(1 + rng() % 200) + ".50";
    p["category_id"] = "c" + std::to_string(i % 40);
    p["base_unit_id"] = "pc";
    p["tax_category"] = "S";
    p["tax_rate"] = "15";
    p["barcodes"] = Json::array({Json{{"code", "628" + std::to_string(1'000'000'000 + i)}},
                                 Json{{"code", "BOX" + std::to_string(i)}, {"unitId", "box"}}});
    p["units"] = Json::array({Json{{"unitId", "box"}, {"factor", "12"}}});
    p["archived_at"] = nullptr;
    p["updated_at"] = "2026-01-01T10:00:00.000Z";
    return p;
}

// The store file, made once per run.
class Fixture {
public:
    Fixture()
    {
        m_store = pos::SqlitePosStore::open(m_dir.filePath("tavlo_one_pos.db"));
        std::mt19937 rng(11);
        std::vector<Json> page;
        for (int i = 0; i < kProducts; ++i) {
            page.push_back(product(i, rng));
            if (page.size() == 500) {
                m_store->upsertCatalog("products", page);
                page.clear();
            }
        }
        std::vector<Json> customers, categories, promotions;
        for (int i = 0; i < kCustomers; ++i)
            customers.push_back(Json{{"id", "cu" + std::to_string(i)}, {"code", "C" + std::to_string(i)},
                                     {"kind", "individual"}, {"name_ar", std::string(kArabic[i % 10]) + " عميل"},
                                     {"phone", "05" + std::to_string(10000000 + i)}});
        for (int c = 0; c < 40; ++c)
            categories.push_back(Json{{"id", "c" + std::to_string(c)}, {"name_ar", "فئة"}, {"sort", c}});
        for (int i = 0; i < kPromotions; ++i)
            promotions.push_back(Json{{"id", "pr" + std::to_string(i)}, {"name", "promo " + std::to_string(i)},
                                      {"type", "percent"}, {"value", "10"}, {"active", true},
                                      {"product_ids", Json::array({"p" + std::to_string(i), "p" + std::to_string(i + 1)})},
                                      {"starts_on", "2026-01-01"}, {"ends_on", "2026-12-31"}});
        m_store->upsertCatalog("customers", customers);
        m_store->upsertCatalog("categories", categories);
        m_store->upsertCatalog("promotions", promotions);
        m_store->upsertCatalog("units", {Json{{"id", "pc"}, {"name_ar", "حبة"}}, Json{{"id", "box"}, {"name_ar", "كرتون"}}});
    }

    pos::SqlitePosStore& store() { return *m_store; }
    QString path() const { return m_dir.filePath("tavlo_one_pos.db"); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<pos::SqlitePosStore> m_store;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

pos::CatalogRows readRows(pos::PosStore& store)
{
    pos::CatalogRows rows;
    rows.products = store.catalog("products");
    rows.categories = store.catalog("categories");
    rows.customers = store.catalog("customers");
    rows.units = store.catalog("units");
    rows.reasons = store.catalog("reasons");
    rows.variants = store.catalog("variants");
    rows.batches = store.catalog("batches");
    rows.serials = store.catalog("serials");
    rows.promotions = store.catalog("promotions");
    rows.branchId = QStringLiteral("b1");
    return rows;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The CPU time of the whole process so far, every thread's.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The yardstick: every catalog row's text read through SQLite, nothing more.
void BM_BareSqliteRead(benchmark::State& state)
{
    Fixture& f = fixture();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "select json from catalog", -1, &stmt, nullptr);
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            bytes += size_t(sqlite3_column_bytes(stmt, 0));
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BareSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Start-up today: the rows through the store (read and JSON decoding), then
// Catalog::fromRows.
void BM_StoreRowsThenFromRows(benchmark::State& state)
{
    Fixture& f = fixture();
    double read = 0, build = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const pos::CatalogRows rows = readRows(f.store());
        read += secondsSince(t0);
        const auto t1 = std::chrono::steady_clock::now();
        pos::Catalog catalog = pos::Catalog::fromRows(rows);
        build += secondsSince(t1);
        benchmark::DoNotOptimize(catalog);
    }
    state.counters["read_ms"] = 1000 * read / double(state.iterations());
    state.counters["build_ms"] = 1000 * build / double(state.iterations());
    state.counters["products"] = kProducts;
}
BENCHMARK(BM_StoreRowsThenFromRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The loader as start-up calls it: its own connection, rows decoded on a few
// threads, then the build. The catalog it made is freed outside the timing:
// the till keeps it, and lets go of an old one on a worker.
void BM_LoaderLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        pos::Catalog catalog = pos::CatalogLoader::load(f.path(), QStringLiteral("b1"));
        cpu += processCpuSeconds() - cpuBefore;
        benchmark::DoNotOptimize(catalog);
        state.PauseTiming();
        catalog = pos::Catalog::empty();
        state.ResumeTiming();
    }
    state.counters["products"] = kProducts;
    // The CPU time of every thread of the load: what a loaded machine
    // stretches least.
    state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations());
}
BENCHMARK(BM_LoaderLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Runs the event loop with a 1 ms timer until done() and returns the longest
// gap between two timer runs, in milliseconds.
template <typename Done>
double longestStall(Done done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 longest = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    timer.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // One more round after the end, so a stall at the very end counts too.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    longest = std::max(longest, clock.elapsed() - last);
    return double(longest);
}

// The rebuild on the event loop: read through the store and build, then drop
// the old catalog, all in one go as a timer's work.
void BM_RebuildOnTheLoop(benchmark::State& state)
{
    Fixture& f = fixture();
    pos::Catalog current = pos::CatalogLoader::load(f.path(), QStringLiteral("b1"));
    double worst = 0;
    for (auto _ : state) {
        bool done = false;
        QTimer::singleShot(10, [&] {
            current = pos::Catalog::fromRows(readRows(f.store()));
            done = true;
        });
        worst = std::max(worst, longestStall([&] { return done; }));
    }
    state.counters["max_stall_ms"] = worst;
}
BENCHMARK(BM_RebuildOnTheLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The rebuild through the loader: built on a worker, swapped in on the loop,
// the old catalog freed on a worker.
void BM_RebuildInTheBackground(benchmark::State& state)
{
    Fixture& f = fixture();
    pos::Catalog current = pos::CatalogLoader::load(f.path(), QStringLiteral("b1"));
    double worst = 0;
    for (auto _ : state) {
        bool done = false;
        auto rebuild = [&]() -> QCoro::Task<void> {
            pos::Catalog fresh = co_await pos::CatalogLoader::loadInBackground(f.path(), QStringLiteral("b1"));
            pos::CatalogLoader::release(std::exchange(current, std::move(fresh)));
            done = true;
        };
        QTimer::singleShot(10, [&] { pos::spawn(rebuild(), QStringLiteral("catalog rebuild")); });
        worst = std::max(worst, longestStall([&] { return done; }));
    }
    state.counters["max_stall_ms"] = worst;
}
BENCHMARK(BM_RebuildInTheBackground)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
