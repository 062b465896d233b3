// Cold start of the till: PosController::init from a store holding 100,000
// products (two barcodes and a unit each), 200 promotions, units and
// categories, timed up to the phase where the PIN screen shows (locked),
// which comes before the catalog is built; the counter catalog_ms is the time
// until the catalog stands and init is done. The back office is unreachable
// (a closed loopback port), as on a till that starts without a network.
// Beside it, the catalog's two big parts done the slow way on the same store:
// reading the catalog rows as JSON, and building the catalog from rows in
// memory.

#include "pos_controller/pos_controller.h"

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "device/pos_api.h"
#include "invoicing/einvoice_signer.h"
#include "pos_controller/loop_timer.h"
#include "sell/catalog.h"
#include "store/sqlite_pos_store.h"

#include "t1_api/t1_api_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using pos::Json;

constexpr int kProducts = 100'000;
constexpr int kPromotions = 200;
constexpr int kPage = 500;

const char* const kArabic[] = {"حليب", "رز", "خبز", "ماء", "عصير", "سكر", "ملح", "شاي", "قهوة", "تمر"};

// The store file, written once per run.
struct Fixture {
    QTemporaryDir dir;
    QString path;

    Fixture()
    {
        path = dir.filePath(QStringLiteral("tavlo_one_pos.db"));
        auto store = pos::SqlitePosStore::open(path);
        std::vector<Json> page;
        for (int i = 0; i < kProducts; ++i) {
            Json p = Json::object();
            p["id"] = "p" + std::to_string(i);
            p["sku"] = "SKU-" + std::to_string(i);
            p["name_ar"] = std::string(kArabic[i % 10]) + " " + std::to_string(i);
            p["name_en"] = "item " + std::to_string(i);
            p["type"] = "stocked";
            p["sale_price"] = std::to_string(1 + i % 200) + ".50";
            p["category_id"] = "c" + std::to_string(i % 40);
            p["tax_category"] = "S";
            p["tax_rate"] = "15";
            p["barcodes"] = Json::array({Json{{"code", "628" + std::to_string(1'000'000'000 + i)}},
                                         Json{{"code", "BOX" + std::to_string(i)}, {"unitId", "box"}}});
            p["units"] = Json::array({Json{{"unitId", "box"}, {"factor", "12"}}});
            page.push_back(std::move(p));
            if (page.size() == kPage) {
                store->upsertCatalog(QStringLiteral("products"), page);
                page.clear();
            }
        }
        std::vector<Json> promotions;
        for (int i = 0; i < kPromotions; ++i) {
            promotions.push_back(Json{{"id", "promo" + std::to_string(i)},
                                      {"type", "item_discount"},
                                      {"active", true},
                                      {"product_ids", Json::array({"p" + std::to_string(i * 7)})},
                                      {"rules", {{"percent", 5 + i % 20}}}});
        }
        store->upsertCatalog(QStringLiteral("promotions"), promotions);
        std::vector<Json> categories;
        for (int c = 0; c < 40; ++c)
            categories.push_back(Json{{"id", "c" + std::to_string(c)}, {"name_ar", "فئة"}, {"sort", c}});
        store->upsertCatalog(QStringLiteral("categories"), categories);
        store->upsertCatalog(QStringLiteral("units"),
                             {Json{{"id", "box"}, {"name_ar", "كرتون"}, {"name_en", "Box"}},
                              Json{{"id", "pc"}, {"name_ar", "حبة"}, {"name_en", "Piece"}}});
        store->setKvJson(QStringLiteral("device"),
                         Json{{"deviceId", "d1"}, {"tenantId", "t1"}, {"code", "T01"}, {"name", "Till 1"},
                              {"mode", "cashier"}, {"branch", {{"id", "b1"}, {"nameAr", "الفرع"}}}});
        store->setKvJson(QStringLiteral("posSettings"), Json{{"config", {{"pinMaxAttempts", 5}}}});
        Json staff = Json::array();
        for (int s = 0; s < 20; ++s)
            staff.push_back(Json{{"id", "u" + std::to_string(s)}, {"name", "موظف"}, {"has_pin", true}});
        store->setKv(QStringLiteral("staff"), QString::fromStdString(staff.dump()));
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The loop timer never fires here: only start-up is measured.
class IdleTimer final : public pos::LoopTimer {
public:
    void start(int, std::function<void()>) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

class NoSigner final : public pos::EInvoiceSigner {
public:
    pos::EgsState state() override { return pos::EgsState::notOnboarded; }
    QCoro::Task<std::optional<pos::SignedEInvoice>> sign(pos::EInvoiceDraft, qint64, QString, QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<pos::EgsCredentials> onboard(pos::PosApi&, pos::OnboardRequest) override
    {
        throw std::runtime_error("not in this benchmark");
    }
};

// Runs the event loop until the task is done, asleep while nothing happens:
// polling would count the wait itself as the till's work.
template <typename T>
void runUntilDone(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    auto wrap = [](QCoro::Task<T> t, bool& flag, QEventLoop& waiting) -> QCoro::Task<void> {
        co_await std::move(t);
        flag = true;
        waiting.quit();
    };
    auto running = wrap(std::move(task), done, loop);
    if (!done)
        loop.exec();
}

void BM_ColdStartToPinScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    pos::SystemClock clock;
    // Port 9 on loopback: nothing listens, so going online fails at once.
    t1api::T1ApiClient client(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("ar"),
                              std::chrono::seconds(2), false);
    pos::PosApi api(client);
    pos::InMemorySecretStore secrets;
    runUntilDone(secrets.write(QStringLiteral("t1.pos.device"), QStringLiteral("dtk")));
    NoSigner signer;
    double catalogMs = 0;
    for (auto _ : state) {
        auto store = pos::SqlitePosStore::open(f.path);
        pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.timer = std::make_unique<IdleTimer>();
        auto controller = std::make_unique<pos::PosController>(std::move(deps));

        QElapsedTimer since;
        qint64 pinAt = -1;
        QObject::connect(controller.get(), &pos::PosController::changed, [&] {
            if (pinAt < 0 && controller->phase() == pos::PosPhase::locked)
                pinAt = since.nsecsElapsed();
        });
        since.start();
        runUntilDone(controller->init());
        const qint64 doneAt = since.nsecsElapsed();

        if (pinAt < 0 || controller->phase() != pos::PosPhase::locked) {
            state.SkipWithError("init did not reach the locked phase");
            break;
        }
        state.SetIterationTime(double(pinAt) / 1e9);
        catalogMs += double(doneAt) / 1e6;
        state.counters["products"] = double(controller->catalog().products().size());
        runUntilDone(controller->shutdown());
        controller.reset();
        store.reset();
    }
    state.counters["catalog_ms"] = catalogMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
// Timed by hand: the clock stops at the locked phase, the catalog is built
// after it.
BENCHMARK(BM_ColdStartToPinScreen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// Reference: reading the rows of the catalog scopes from the same file.
void BM_ReadCatalogRows(benchmark::State& state)
{
    Fixture& f = fixture();
    auto store = pos::SqlitePosStore::open(f.path);
    for (auto _ : state) {
        pos::CatalogRows rows;
        rows.products = store->catalog(QStringLiteral("products"));
        rows.promotions = store->catalog(QStringLiteral("promotions"));
        rows.categories = store->catalog(QStringLiteral("categories"));
        rows.units = store->catalog(QStringLiteral("units"));
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadCatalogRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Reference: building the catalog from rows already in memory.
void BM_BuildCatalogFromRows(benchmark::State& state)
{
    Fixture& f = fixture();
    auto store = pos::SqlitePosStore::open(f.path);
    pos::CatalogRows rows;
    rows.products = store->catalog(QStringLiteral("products"));
    rows.promotions = store->catalog(QStringLiteral("promotions"));
    rows.categories = store->catalog(QStringLiteral("categories"));
    rows.units = store->catalog(QStringLiteral("units"));
    rows.branchId = QStringLiteral("b1");
    for (auto _ : state)
        benchmark::DoNotOptimize(pos::Catalog::fromRows(rows));
}
BENCHMARK(BM_BuildCatalogFromRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
