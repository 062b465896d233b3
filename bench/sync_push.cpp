// Outbox push: 1,000 queued sale items drained against the fake back office
// on loopback, as the till does after a day offline. The fake runs on a
// thread of its own, so the figures are the till's side only. Reported:
// items per second, and the share of the push's time spent in the store
// (SQLite), in JSON (writing the request bodies and reading the replies,
// timed by doing the same work again in this binary) and the rest, which is
// HTTP: the client's sending and waiting on loopback.
//
// The store's share is split into reading the queue and writing the
// verdicts (one transaction per batch).
//
// Yardstick beside it: the same 1,000 items marked applied by a loop of
// store updates alone, the floor no push can go under.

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

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using pos::Json;
using Clock = std::chrono::steady_clock;

// Both the number of sales queued per round and the limit on each read of the queue, so one read
// can take in a whole round.
constexpr int kItems = 1000;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A store that times every call it passes on.
class TimedStore final : public pos::PosStore {
    // Runs f and adds its duration to `seconds`. The result is kept in a variable so that the
    // clock is read after f has finished, which means f must return a value: the void store calls
    // below end their lambda with `return 0` for this. If f throws, its time is not added.
    template <typename F>
    auto timed(F f) -> decltype(f())
    {
        const auto start = Clock::now();
        auto result = f();
        seconds += secondsSince(start);
        return result;
    }

public:
    // Keeps a reference only, so the inner store must outlive this wrapper.
    explicit TimedStore(pos::PosStore& inner) : m_inner(inner) {}
    // Running total in seconds, growing until the benchmark sets it back to zero before each push.
    // The two figures below are parts of it and must not be added to it again.
    double seconds = 0;
    // Of which: reading the queue, and the verdicts' transactions.
    double readSeconds = 0;
    double verdictSeconds = 0;

    std::optional<QString> kv(const QString& key) override { return timed([&] { return m_inner.kv(key); }); }
    void setKv(const QString& key, const std::optional<QString>& value) override
    {
        timed([&] { m_inner.setKv(key, value); return 0; });
    }
    qint64 nextSeq(const QString& name) override { return timed([&] { return m_inner.nextSeq(name); }); }
    void raiseSeq(const QString& name, qint64 value) override { timed([&] { m_inner.raiseSeq(name, value); return 0; }); }
    // Forwarded untimed, like the document, held-cart and enqueue calls below. Time spent in such
    // a call during a push would end up in the remainder reported as http_share.
    void putShift(const pos::LocalShift& shift) override { m_inner.putShift(shift); }
    std::optional<pos::LocalShift> shift(const QString& localId) override { return m_inner.shift(localId); }
    std::optional<pos::LocalShift> openShift() override { return m_inner.openShift(); }
    void putDoc(const pos::LocalDoc& doc) override { m_inner.putDoc(doc); }
    void putDocQueued(const pos::LocalDoc& doc, const pos::NewOutboxItem& item) override
    {
        m_inner.putDocQueued(doc, item);
    }
    void updateDoc(const pos::LocalDoc& doc) override { m_inner.updateDoc(doc); }
    std::optional<pos::LocalDoc> doc(const QString& localNumber) override { return m_inner.doc(localNumber); }
    std::vector<pos::LocalDoc> docs(int limit, const pos::DocQuery& query) override { return m_inner.docs(limit, query); }
    std::vector<pos::LocalDoc> refundsOf(const QString& n) override { return m_inner.refundsOf(n); }
    void setDocumentId(const QString& n, const std::optional<QString>& id) override { m_inner.setDocumentId(n, id); }
    void putHeld(const QString& id, const Json& cart) override { m_inner.putHeld(id, cart); }
    std::vector<pos::HeldCart> held() override { return m_inner.held(); }
    void deleteHeld(const QString& id) override { m_inner.deleteHeld(id); }
    std::vector<Json> catalog(const QString& scope) override { return m_inner.catalog(scope); }
    void upsertCatalog(const QString& scope, const std::vector<Json>& rows) override
    {
        timed([&] { m_inner.upsertCatalog(scope, rows); return 0; });
    }
    void replaceCatalog(const QString& scope, const std::vector<Json>& rows) override
    {
        timed([&] { m_inner.replaceCatalog(scope, rows); return 0; });
    }
    void writeCatalogRows(const QString& scope, const std::vector<pos::CatalogRowText>& rows, bool replace) override
    {
        timed([&] { m_inner.writeCatalogRows(scope, rows, replace); return 0; });
    }
    int removeCatalogRows(const QString& scope, int limit) override
    {
        return timed([&] { return m_inner.removeCatalogRows(scope, limit); });
    }
    void clearCatalog() override { m_inner.clearCatalog(); }
    pos::OutboxItem enqueue(const pos::NewOutboxItem& item) override { return m_inner.enqueue(item); }
    std::optional<pos::OutboxItem> outboxItem(const QString& idem) override { return m_inner.outboxItem(idem); }
    std::vector<pos::OutboxItem> outbox(std::optional<pos::OutboxStatus> status, int limit) override
    {
        // The read's own duration is the growth of `seconds` across the call: from 0.010 to 0.014,
        // say, readSeconds gains 0.004 and the total is not counted twice.
        const double before = seconds;
        auto items = timed([&] { return m_inner.outbox(status, limit); });
        readSeconds += seconds - before;
        return items;
    }
    void updateOutbox(const pos::OutboxItem& item) override { timed([&] { m_inner.updateOutbox(item); return 0; }); }
    void storeVerdict(const pos::OutboxItem& item) override { timed([&] { m_inner.storeVerdict(item); return 0; }); }
    std::map<pos::OutboxStatus, int> outboxCounts() override { return m_inner.outboxCounts(); }
    std::vector<pos::OutboxItem> outboxOfShift(const QString& kind, const QString& shiftLocalId) override
    {
        return m_inner.outboxOfShift(kind, shiftLocalId);
    }

protected:
    // The verdicts of a batch: timed whole, from the body's first write to
    // the commit.
    QCoro::Task<void> runTransaction(TransactionBody body) override
    {
        // The clock runs across the co_await, so any suspension inside the transaction counts too.
        // The body is handed the inner store's own `tx`, not this wrapper, so writes made through
        // it are not timed a second time. `inner` is a named local because its coroutine uses the
        // captured `body` after suspending; both live in this frame until the transaction ends. A
        // transaction that throws adds nothing.
        const auto start = Clock::now();
        auto inner = [&body](pos::PosStore& tx) -> QCoro::Task<void> { co_await body(tx); };
        co_await m_inner.transaction(inner);
        seconds += secondsSince(start);
        verdictSeconds += secondsSince(start);
    }

private:
    pos::PosStore& m_inner;
};

// The fake back office on a thread of its own, with a paired device and a
// staff token.
class RemoteBackOffice {
public:
    RemoteBackOffice()
    {
        // The anchor has to belong to the new thread before anything is invoked on it, since its
        // thread decides where the lambdas below run.
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        // The office is built on the thread that will serve it, so the Qt objects it makes belong
        // there. The blocking call returns once m_url is set, so url() needs no lock. It would
        // deadlock if called from m_thread itself.
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                m_office = std::make_unique<pos::test::FakeBackOffice>();
                auto& state = m_office->state();
                // The device token here must equal the one BM_PushThousandSales gives its PosApi,
                // and the staff token below the one its engine's callback returns; the user u1 is
                // the one fill() puts on each item.
                state.devices.append({"dev-1", "t1", "b1", "POS1", "Till", "cashier", "dtk-bench", true});
                state.staffTokens.insert("tok-u1", "u1");
                m_url = m_office->baseUrl();
            },
            Qt::BlockingQueuedConnection);
    }
    ~RemoteBackOffice()
    {
        // The office is destroyed on its own thread while that thread's event loop still runs.
        // Only then is the loop told to quit and waited for, as a QThread must not be destroyed
        // while running.
        QMetaObject::invokeMethod(&m_anchor, [this] { m_office.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QUrl url() const { return m_url; }
    // The back office's count of applied items, read on its thread.
    int applied()
    {
        // Capturing the local by reference is sound because the call blocks until the lambda has
        // written it.
        int n = 0;
        QMetaObject::invokeMethod(&m_anchor, [this, &n] { n = int(m_office->state().sync.applied.size()); },
                                  Qt::BlockingQueuedConnection);
        return n;
    }

    // A bare QObject that serves only as the target of invokeMethod, carrying work over to
    // m_thread.
    struct Anchor : QObject {};

private:
    QThread m_thread;
    Anchor m_anchor;
    std::unique_ptr<pos::test::FakeBackOffice> m_office;
    QUrl m_url;
};

// Only localNumber varies with i: 0 gives POS1-100000 and 999 gives POS1-100999, so each payload
// has the same length. The payable follows from the lines, tax included: 2 x 5.75 = 11.50, plus
// 12.00 - 1.00 = 11.00, makes 22.50. The 30.00 in cash is more than is due.
Json salePayload(int i)
{
    return Json{{"localNumber", "POS1-" + std::to_string(100000 + i)},
                {"occurredAt", "2026-03-01T10:00:00+03:00"},
                {"issueDate", "2026-03-01"},
                {"issueTime", "10:00:00"},
                {"shiftLocalId", "shift-1"},
                {"invoiceSubtype", "simplified"},
                {"pricesIncludeTax", true},
                {"lines",
                 {Json{{"productId", "p1"}, {"quantity", "2"}, {"unitPrice", "5.75"}},
                  Json{{"productId", "p2"}, {"quantity", "1"}, {"unitPrice", "12.00"}, {"discount", "1.00"}}}},
                {"payments", {Json{{"method", "cash"}, {"amount", "30.00"}}}},
                {"expectedPayable", "22.50"}};
}

// Starts the task and turns the calling thread's event loop until it has finished. The wrapper
// writes to this function's locals by reference, so the function must not return before `done` is
// set.
template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        out = co_await std::move(task);
        done = true;
    };
    pos::spawn(wrapper(), QStringLiteral("push"));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // `done` is set after `out` is assigned, so the optional holds a value here.
    return std::move(*out);
}

// Queues one round of sales. The round number keeps idempotency keys distinct within one store:
// r1-item-0 in the first round, r2-item-0 in the second.
void fill(pos::PosStore& store, int round)
{
    for (int i = 0; i < kItems; ++i) {
        store.enqueue(pos::NewOutboxItem{QStringLiteral("r%1-item-%2").arg(round).arg(i), "sale",
                                         QStringLiteral("POS1-%1").arg(i), "2026-03-01T10:00:00+03:00",
                                         salePayload(i), "u1"});
    }
}

// The JSON work of one push, done again: the request bodies written and the
// replies read, in batches of 200.
double jsonSeconds(pos::PosStore& store)
{
    // Read before the clock starts, so that SQLite's time does not count as JSON time.
    const std::vector<pos::OutboxItem> items = store.outbox(std::nullopt, kItems);
    const auto start = Clock::now();
    // Steps by the engine's own batch limit, so the bodies are cut as in a push: 1,000 items at
    // 200 make five batches, starting at 0, 200, 400, 600 and 800. The std::min below ends a last,
    // shorter batch at the end of the items.
    for (size_t at = 0; at < items.size(); at += pos::SyncEngine::kBatchLimit) {
        Json wire = Json::array();
        Json results = Json::array();
        for (size_t i = at; i < std::min(items.size(), at + pos::SyncEngine::kBatchLimit); ++i) {
            wire.push_back(Json{{"idempotencyKey", pos::utf8(items[i].idem)},
                                {"kind", "sale"},
                                {"occurredAt", pos::utf8(items[i].occurredAt)},
                                {"payload", items[i].payload}});
            // One applied verdict per item, in the shape of a push reply. Building and dumping it
            // falls inside the timing along with parsing it.
            results.push_back(Json{{"idempotencyKey", pos::utf8(items[i].idem)}, {"status", "applied"},
                                   {"entityId", "sale-1"}, {"result", {{"id", "sale-1"}}}, {"error", nullptr}});
        }
        const std::string body = Json{{"items", wire}}.dump();
        const std::string reply = Json{{"results", results}}.dump();
        // Without these two calls the compiler could drop work whose result nobody uses.
        benchmark::DoNotOptimize(body);
        benchmark::DoNotOptimize(Json::parse(reply));
    }
    return secondsSince(start);
}

void BM_PushThousandSales(benchmark::State& state)
{
    // The order of these locals matters: they are destroyed in reverse, so the engine goes before
    // the api and store it uses, the database closes before its directory is removed, and the
    // office outlives the client.
    RemoteBackOffice office;
    QTemporaryDir dir;
    auto sqlite = pos::SqlitePosStore::open(dir.filePath("tavlo_one_pos.db"));
    TimedStore store(*sqlite);
    t1api::T1ApiClient client(office.url(), "ar", std::chrono::seconds(20), false);
    pos::PosApi api(client);
    api.setDeviceToken("dtk-bench");
    pos::SyncEngine engine(store, api, [](QString) -> QCoro::Task<std::optional<QString>> { co_return QString("tok-u1"); });

    double total = 0, sqliteTime = 0, json = 0, readTime = 0, verdictTime = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Filling and the JSON measurement use the bare SQLite store, outside the benchmark's
        // timing and past the TimedStore, which only the engine writes through.
        fill(*sqlite, ++round);
        json += jsonSeconds(*sqlite);
        // Clears what the previous round's push left, so the sums below take in each push once.
        store.seconds = store.readSeconds = store.verdictSeconds = 0;
        state.ResumeTiming();
        const auto start = Clock::now();
        const pos::PushReport report = run(engine.push());
        total += secondsSince(start);
        sqliteTime += store.seconds;
        readTime += store.readSeconds;
        verdictTime += store.verdictSeconds;
        // A push that leaves items behind would give a flattering rate, so it is reported as an
        // error.
        if (report.applied != kItems)
            state.SkipWithError("not every item was applied");
    }
    // Totals run over all rounds, hence the factor of iterations: three rounds in 1.5 s make 2,000
    // items per second.
    state.counters["items_per_s"] = kItems * double(state.iterations()) / total;
    state.counters["sqlite_share"] = sqliteTime / total;
    // The queue-read and verdict shares below are parts of this one, not further shares beside it.
    state.counters["queue_read_share"] = readTime / total;
    state.counters["verdict_write_share"] = verdictTime / total;
    state.counters["json_share"] = json / total;
    // A remainder, not a measurement: with 2.0 s in total, 0.5 s in SQLite and 0.3 s in JSON it is
    // 1 - 0.8 / 2.0 = 0.6. Whatever is not timed elsewhere lands here.
    state.counters["http_share"] = 1 - (sqliteTime + json) / total;
    // Counted over the life of the office, not per round: three full rounds make 3,000.
    state.counters["applied_on_fake"] = office.applied();
}
// Real time, because the push spends part of its time waiting on the fake's thread, which this
// thread's CPU time would not show.
BENCHMARK(BM_PushThousandSales)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: the same verdicts written by a bare loop of store updates.
void BM_StoreUpdatesAlone(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = pos::SqlitePosStore::open(dir.filePath("tavlo_one_pos.db"));
    int round = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill(*store, ++round);
        // Earlier rounds are already marked applied, so asking for pending items yields just the
        // round queued above. The read stays outside both timings.
        const std::vector<pos::OutboxItem> items = store->outbox(pos::OutboxStatus::pending, kItems);
        state.ResumeTiming();
        const auto start = Clock::now();
        // Each item is written by a call of its own with no transaction opened around the loop,
        // while the engine's verdicts go through runTransaction. copyWith makes the changed item
        // and leaves the const original as it was; making that copy is timed too.
        for (const pos::OutboxItem& item : items)
            store->updateOutbox(item.copyWith({.attempts = 1, .status = pos::OutboxStatus::applied}));
        total += secondsSince(start);
    }
    state.counters["items_per_s"] = kItems * double(state.iterations()) / total;
}
BENCHMARK(BM_StoreUpdatesAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
