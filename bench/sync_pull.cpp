// Catalog pull of one big page from the fake back office on loopback (the
// fake on a thread of its own): a page of the most rows a page may hold, each
// row about 12 KB (some 60 MB in all), and a 60 MB page of tiny rows, which is
// refused once it passes that count. Reported beside the time: the longest
// the event loop went without a turn while the pull ran (a zero-delay timer
// counts the turns), which must stay under 50 ms however big the page, and
// the rows taken per second.

#include "core/spawn.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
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
#include <memory>
#include <string>

namespace {

using pos::Json;

// The fake back office on a thread of its own, with a paired device whose
// "products" scope answers with the one page given.
class RemoteBackOffice {
public:
    explicit RemoteBackOffice(QByteArray page)
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, page = std::move(page)] {
                m_office = std::make_unique<pos::test::FakeBackOffice>();
                auto& state = m_office->state();
                state.devices.append({"dev-1", "t1", "b1", "POS1", "Till", "cashier", "dtk-bench", true});
                state.sync.pullHook = [page](const QString& scope,
                                             const std::optional<QString>&) -> std::optional<pos::test::FakeReply> {
                    if (scope == QLatin1String("products"))
                        return pos::test::FakeReply::raw(200, page, "application/json");
                    return std::nullopt;
                };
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

} // namespace
