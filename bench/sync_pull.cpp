// Catalog pull of one big page from the fake back office on loopback (the
// fake on a thread of its own): a page of the most rows a page may hold, each
// row about 12 KB (some 60 MB in all), and a 60 MB page of tiny rows, which is
// refused once it passes that count. Reported beside the time: the longest
// the event loop went without a turn while the pull ran (a zero-delay timer
// counts the turns), which must stay under 50 ms however big the page, and
// the rows taken per second.
//
// Then the till's whole catalog pull of 100,000 and of 300,000 products of
// some 270 bytes each, in pages of 500 (a catalog larger than one pull reads
// goes on at once), until the catalog built from them stands: the larger
// should take at most 3.5 times the smaller in the same run, and the event
// loop must not stand still more than 50 ms meanwhile.

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/spawn.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
#include "invoicing/einvoice_signer.h"
#include "pos_controller/pos_controller.h"
#include "store/sqlite_pos_store.h"
#include "sync/sync_engine.h"
#include "t1_api/t1_api_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using pos::Json;

// The fake back office on a thread of its own, with a paired device whose
// "products" scope answers with the one page given.
class RemoteBackOffice {
public:
    using Hook = std::function<std::optional<pos::test::FakeReply>(const QString& scope,
                                                                    const std::optional<QString>& cursor)>;

    explicit RemoteBackOffice(QByteArray page)
        : RemoteBackOffice(Hook([page](const QString& scope,
                                       const std::optional<QString>&) -> std::optional<pos::test::FakeReply> {
            if (scope == QLatin1String("products"))
                return pos::test::FakeReply::raw(200, page, "application/json");
            return std::nullopt;
        }))
    {
    }

    explicit RemoteBackOffice(Hook hook)
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, hook = std::move(hook)] {
                m_office = std::make_unique<pos::test::FakeBackOffice>();
                auto& state = m_office->state();
                state.devices.append({"dev-1", "t1", "b1", "POS1", "Till", "cashier", "dtk-bench", true});
                state.sync.pullHook = hook;
                m_url = m_office->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~RemoteBackOffice()
    {
        QMetaObject::invokeMethod(&m_anchor, [this] { m_office.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url() const { return m_url; }

    struct Anchor : QObject {};

private:
    QThread m_thread;
    Anchor m_anchor;
    std::unique_ptr<pos::test::FakeBackOffice> m_office;
    QUrl m_url;
};

QByteArray pageOf(int rows, std::size_t descriptionBytes)
{
    Json list = Json::array();
    const std::string description(descriptionBytes, 'd');
    for (int i = 1; i <= rows; ++i)
        list.push_back(Json{{"id", std::to_string(i)}, {"nameAr", "صنف"}, {"price", "5.75"}, {"description", description}});
    return QByteArray::fromStdString(Json{{"rows", list}, {"full", true}, {"cursor", "r1"}}.dump());
}

// Runs one pull to its end while a zero-delay timer measures the longest
// gap between turns of the loop; gives that gap in milliseconds.
double pullMeasuringStalls(pos::SyncEngine& engine, bool* refused)
{
    bool done = false;
    *refused = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            co_await engine.pull(true);
        } catch (const std::exception&) {
            *refused = true;
        }
        done = true;
    };
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
    });
    sinceTurn.start();
    ticker.start(0);
    pos::spawn(wrapper(), QStringLiteral("pull"));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    return double(longest) / 1e6;
}

void pullPage(benchmark::State& state, const QByteArray& page, int rows)
{
    RemoteBackOffice office(page);
    QTemporaryDir dir;
    auto store = pos::SqlitePosStore::open(dir.filePath("tavlo_one_pos.db"));
    t1api::T1ApiClient client(office.url(), "ar", std::chrono::seconds(60), false);
    pos::PosApi api(client);
    api.setDeviceToken("dtk-bench");
    pos::SyncEngine engine(*store, api, [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });

    double longest = 0;
    bool refused = false;
    for (auto _ : state)
        longest = std::max(longest, pullMeasuringStalls(engine, &refused));
    state.counters["longest_stall_ms"] = longest;
    state.counters["page_mb"] = double(page.size()) / (1024.0 * 1024.0);
    state.counters["refused"] = refused ? 1 : 0;
    if (!refused)
        state.counters["rows_per_s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PullPageOfBigRows(benchmark::State& state)
{
    pullPage(state, pageOf(pos::SyncEngine::kMaxPageRows, 12000), pos::SyncEngine::kMaxPageRows);
}
BENCHMARK(BM_PullPageOfBigRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PullPageOfTooManyTinyRows(benchmark::State& state)
{
    // About 60 MB of rows with nothing but an id: refused past the count.
    QByteArray page = "{\"full\":true,\"cursor\":\"r1\",\"rows\":[";
    for (int i = 1; page.size() < 60 * 1024 * 1024; ++i)
        page += "{\"id\":" + QByteArray::number(i) + "},";
    page.chop(1);
    page += "]}";
    pullPage(state, page, 0);
}
BENCHMARK(BM_PullPageOfTooManyTinyRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// One product row of a hypermarket's catalog, as the back office lists it
// (about 270 bytes of JSON).
void appendProduct(QByteArray& out, int i)
{
    static const char* const names[] = {"حليب", "رز", "خبز", "ماء", "عصير", "سكر", "ملح", "شاي", "قهوة", "تمر"};
    static const char* const words[] = {"milk", "rice", "bread", "water", "juice", "sugar", "salt", "tea", "coffee", "dates"};
    const QByteArray n = QByteArray::number(i);
    out += "{\"id\":\"p" + n + "\",\"sku\":\"SKU-" + n + "\",\"name_ar\":\"" + names[i % 10] + " " + n
           + "\",\"name_en\":\"" + words[i % 10] + " " + QByteArray::number(i % 1000)
           + "g\",\"type\":\"stocked\",\"sale_price\":\"" + QByteArray::number(1 + i % 200)
           + ".50\",\"category_id\":\"c" + QByteArray::number(i % 40)
           + "\",\"base_unit_id\":\"pc\",\"tax_category\":\"S\",\"tax_rate\":\"15\",\"barcodes\":[{\"code\":\"628"
           + QByteArray::number(1'000'000'000 + i) + "\"}],\"active\":true,\"updated_at\":\"2026-01-01T10:00:00.000Z\"}";
}

// The "products" scope of a catalog of `count` products, page by page: a
// full listing whose cursor is the offset of the next page.
RemoteBackOffice::Hook productListing(int count, std::shared_ptr<std::atomic<int>> pages)
{
    return [count, pages](const QString& scope, const std::optional<QString>& cursor) -> std::optional<pos::test::FakeReply> {
        if (scope != QLatin1String("products"))
            return std::nullopt;
        ++*pages;
        const int from = cursor && cursor->startsWith(u'o') ? cursor->mid(1).toInt() : 0;
        const int to = std::min(count, from + pos::SyncEngine::kPageSize);
        QByteArray body = "{\"full\":true,\"rows\":[";
        body.reserve((to - from) * 300 + 64);
        for (int i = from; i < to; ++i) {
            if (i > from)
                body += ',';
            appendProduct(body, i);
        }
        body += "],\"cursor\":\"";
        body += to < count ? "o" + QByteArray::number(to) + "\",\"more\":true}" : QByteArray("done\"}");
        return pos::test::FakeReply::raw(200, body, "application/json");
    };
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

// Runs the task to its end; gives the longest the event loop went without a
// turn meanwhile, in milliseconds.
double runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    QElapsedTimer sinceTurn;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTurn.nsecsElapsed());
        sinceTurn.restart();
    });
    sinceTurn.start();
    ticker.start(0);
    auto wrapper = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception&) {
        }
        done = true;
    };
    pos::spawn(wrapper(std::move(task)), QStringLiteral("bench task"));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    return double(longest) / 1e6;
}

// A till on a fresh store pulls the whole catalog of `count` products and
// builds it; the store and till are made and dropped untimed.
void BM_PullWholeCatalog(benchmark::State& state)
{
    const int count = int(state.range(0));
    auto pages = std::make_shared<std::atomic<int>>(0);
    RemoteBackOffice office(productListing(count, pages));
    t1api::T1ApiClient client(office.url(), "ar", std::chrono::seconds(60), false);
    pos::PosApi api(client);
    api.setDeviceToken("dtk-bench");
    pos::InMemorySecretStore secrets;
    NeverSigns signer;
    pos::SystemClock clock;
    qsizetype products = 0;
    int pulls = 0;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto store = pos::SqlitePosStore::open(dir.filePath("tavlo_one_pos.db"));
        pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        auto till = std::make_unique<pos::PosController>(std::move(deps));
        const int pagesBefore = pages->load();
        state.ResumeTiming();

        longest = std::max(longest, runToEnd(till->pullCatalog()));

        state.PauseTiming();
        products = till->catalog().products().size();
        pulls = (pages->load() - pagesBefore + pos::SyncEngine::kPageLimit - 1) / pos::SyncEngine::kPageLimit;
        runToEnd(till->shutdown());
        till.reset();
        store.reset();
        state.ResumeTiming();
    }
    if (products != count)
        state.SkipWithError("the catalog did not arrive whole");
    state.counters["products"] = double(products);
    state.counters["pulls"] = pulls;
    state.counters["longest_stall_ms"] = longest;
    state.counters["rows_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PullWholeCatalog)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
