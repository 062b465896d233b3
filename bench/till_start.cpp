// A paired till's start over a hypermarket's catalog: 100,000 and 300,000
// products (about 270 bytes of JSON each, a barcode and a sale unit) beside
// 2,000 customers, from a store file made once per size. Timed from the
// start of PosController::init:
//  - pin_ms: until the till is locked, which is when the PIN screen shows;
//  - ready_ms: until the catalog stands and start-up is done;
//  - bare_read_ms: the yardstick, every catalog row's text read through
//    SQLite, nothing more, and loader_x: ready_ms over it;
//  - max_stall_ms: the longest the event loop could not run a 1 ms timer
//    during the whole start;
//  - catalog_mb and bytes_per_product: the heap the loaded catalog holds;
//  - rss_mb: the process's resident memory once its first start is done
//    (read from /proc/self/status; run one size per process for a clean
//    figure, with the demo-sized catalog of 20 products as the baseline).
// The targets: the PIN screen within 0.3 s at 100k and 1 s at 300k, no
// stall over 50 ms; loader_x is there to watch, no longer a target, since
// the PIN screen does not wait for the catalog.

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/spawn.h"
#include "device/pos_api.h"
#include "invoicing/einvoice_signer.h"
#include "pos_controller/pos_controller.h"
#include "store/sqlite_pos_store.h"
#include "t1_api/t1_api_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using pos::Json;

constexpr int kCustomers = 2'000;

const char* const kArabic[] = {"حليب", "رز", "خبز", "ماء", "عصير", "سكر", "ملح", "شاي", "قهوة", "تمر"};
const char* const kWords[] = {"milk", "rice", "bread", "water", "juice", "sugar", "salt", "tea", "coffee", "dates"};

Json product(int i)
{
    const std::string n = std::to_string(i);
    return Json{{"id", "p" + n},
                {"sku", "SKU-" + n},
                {"name_ar", std::string(kArabic[i % 10]) + " " + n},
                {"name_en", std::string(kWords[i % 10]) + " " + std::to_string(i % 1000) + "g"},
                {"type", "stocked"},
                {"sale_price", std::to_string(1 + i % 200) + ".50"},
                {"category_id", "c" + std::to_string(i % 40)},
                {"base_unit_id", "pc"},
                {"tax_category", "S"},
                {"tax_rate", "15"},
                {"barcodes", Json::array({Json{{"code", "628" + std::to_string(1'000'000'000 + i)}}})},
                {"units", Json::array({Json{{"unitId", "box"}, {"factor", "12"}}})},
                {"active", true}};
}

// A paired till's store file with `products` products, made once per size.
class StoreFile {
public:
    explicit StoreFile(int products)
    {
        auto store = pos::SqlitePosStore::open(path());
        std::vector<Json> page;
        for (int i = 0; i < products; ++i) {
            page.push_back(product(i));
            if (page.size() == 500) {
                store->upsertCatalog("products", page);
                page.clear();
            }
        }
        if (!page.empty())
            store->upsertCatalog("products", page);
        std::vector<Json> customers, categories;
        for (int i = 0; i < kCustomers; ++i)
            customers.push_back(Json{{"id", "cu" + std::to_string(i)}, {"code", "C" + std::to_string(i)},
                                     {"kind", "individual"}, {"name_ar", std::string(kArabic[i % 10]) + " عميل"},
                                     {"phone", "05" + std::to_string(10000000 + i)}});
        for (int c = 0; c < 40; ++c)
            categories.push_back(Json{{"id", "c" + std::to_string(c)}, {"name_ar", "فئة"}, {"sort", c}});
        store->upsertCatalog("customers", customers);
        store->upsertCatalog("categories", categories);
        store->upsertCatalog("units", {Json{{"id", "pc"}, {"name_ar", "حبة"}}, Json{{"id", "box"}, {"name_ar", "كرتون"}}});
        store->setKv("device", QString::fromStdString(Json{{"deviceId", "dev-1"},
                                                           {"tenantId", "t1"},
                                                           {"code", "POS1"},
                                                           {"mode", "cashier"},
                                                           {"branch", {{"id", "b1"}, {"nameAr", "الفرع"}}}}
                                                          .dump()));
    }
    QString path() const { return m_dir.filePath("tavlo_one_pos.db"); }

private:
    QTemporaryDir m_dir;
};

StoreFile& storeOf(int products)
{
    static std::map<int, std::unique_ptr<StoreFile>> files;
    std::unique_ptr<StoreFile>& file = files[products];
    if (!file)
        file = std::make_unique<StoreFile>(products);
    return *file;
}

// The process's resident memory in MB (VmRSS), 0 where it cannot be read.
double residentMb()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kb = std::atof(line + 6);
            break;
        }
    }
    std::fclose(f);
    return kb / 1024.0;
}

double bareRead(const QString& path)
{
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select json from catalog", -1, &stmt, nullptr);
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        bytes += size_t(sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
    return double(t.nsecsElapsed()) / 1e6;
}

class NeverSigns final : public pos::EInvoiceSigner {
public:
    pos::EgsState state() override { return pos::EgsState::notOnboarded; }
    QCoro::Task<std::optional<pos::SignedEInvoice>> sign(pos::EInvoiceDraft, qint64, QString, QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<pos::EgsCredentials> onboard(pos::PosApi&, pos::OnboardRequest) override
    {
        throw std::logic_error("the benchmark does not onboard");
        co_return pos::EgsCredentials{};
    }
};

void runToEnd(QCoro::Task<void> task, bool* done)
{
    auto wrapper = [](QCoro::Task<void> t, bool* flag) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception&) {
        }
        *flag = true;
    };
    pos::spawn(wrapper(std::move(task), done), QStringLiteral("bench task"));
}

void BM_TillStart(benchmark::State& state)
{
    const int products = int(state.range(0));
    StoreFile& file = storeOf(products);
    // Nothing answers there: going online fails at once, as a till without
    // a network starts.
    t1api::T1ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:9")), "ar", std::chrono::seconds(5), false);
    pos::PosApi api(client);
    pos::InMemorySecretStore secrets;
    {
        bool written = false;
        runToEnd(secrets.write(QStringLiteral("t1.pos.device"), QStringLiteral("dtk-bench")), &written);
        while (!written)
            QCoreApplication::processEvents();
    }
    NeverSigns signer;
    pos::SystemClock clock;
    double pin = 0, ready = 0, bare = 0, stall = 0, heap = 0, rss = 0;
    qsizetype loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bare += bareRead(file.path());
        auto store = pos::SqlitePosStore::open(file.path());
        pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        auto till = std::make_unique<pos::PosController>(std::move(deps));
        malloc_trim(0);
        const double heapBefore = double(mallinfo2().uordblks);
        state.ResumeTiming();

        QElapsedTimer since;
        since.start();
        qint64 pinAt = -1;
        QObject::connect(till.get(), &pos::PosController::changed, [&] {
            if (pinAt < 0 && till->phase() == pos::PosPhase::locked)
                pinAt = since.nsecsElapsed();
        });
        bool done = false;
        qint64 last = 0, longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = since.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        ticker.start();
        runToEnd(till->init(), &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const qint64 readyAt = since.nsecsElapsed();
        ticker.stop();

        state.PauseTiming();
        pin += double(pinAt) / 1e6;
        ready += double(readyAt) / 1e6;
        stall = std::max(stall, double(std::max(longest, readyAt - last)) / 1e6);
        loaded = till->catalog().products().size();
        heap += double(mallinfo2().uordblks) - heapBefore;
        // The first start of the process is a till's start after a restart.
        if (rss == 0)
            rss = residentMb();
        bool shut = false;
        runToEnd(till->shutdown(), &shut);
        while (!shut)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        till.reset();
        store.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    if (loaded != products)
        state.SkipWithError("the catalog did not load whole");
    state.counters["pin_ms"] = pin / n;
    state.counters["ready_ms"] = ready / n;
    state.counters["bare_read_ms"] = bare / n;
    state.counters["loader_x"] = ready / bare;
    state.counters["max_stall_ms"] = stall;
    state.counters["catalog_mb"] = heap / n / (1024.0 * 1024.0);
    state.counters["bytes_per_product"] = heap / n / double(products);
    state.counters["rss_mb"] = rss;
}
BENCHMARK(BM_TillStart)->Arg(20)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
