// The sync and e-invoicing card of the status page, rebuilt as it is on
// every change of the till, over an outbox of 500 pending and 100 refused
// items and the newest documents: the store reads and the card's widgets.
// The yardstick beside it is the store reads alone. Target: a frame (16 ms).

#include "core/json.h"
#include "pos_controller/pos_controller.h"
#include "screens/sync_card.h"
#include "store/sqlite_pos_store.h"

#include "t1_ui/foundation/t1_fonts.h"

#include "support/bench_till.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kPending = 500;
constexpr int kRejected = 100;

using t1bench::runVoid;

// A paired till, offline (so nothing is pushed), with the outbox and the
// documents of a busy day, and the card in a window.
struct Till : t1bench::BenchTill {
    std::unique_ptr<QWidget> window;

    Till()
        : BenchTill({.signIn = false})
    {
        t1ui::registerFonts();
        for (const char* path : {"/v1/time", "/v1/pos/settings", "/v1/pos/staff", "/v1/sync/push", "/v1/sync/pull"})
            office.script(QString::fromLatin1(path), pos::test::FakeReply::dropped());
        runVoid(controller->tick());

        for (int i = 0; i < kPending + kRejected; ++i) {
            const QString number = QStringLiteral("T01-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
            pos::NewOutboxItem item;
            item.idem = QStringLiteral("idem-%1").arg(i);
            item.kind = QStringLiteral("sale");
            item.label = number;
            item.occurredAt = QStringLiteral("2026-01-01T08:00:00.000+03:00");
            item.payload = pos::Json{{"localNumber", pos::utf8(number)}, {"total", "115.00"}};
            item.userId = QStringLiteral("u-cashier");
            const pos::OutboxItem stored = store->enqueue(item);
            if (i >= kPending) {
                pos::OutboxItem::Changes changes;
                changes.status = pos::OutboxStatus::rejected;
                changes.error = pos::Json{{"code", "sync.total_mismatch"},
                                          {"messageAr", "الإجمالي لا يطابق الأسعار"},
                                          {"messageEn", "The total does not match the prices"}};
                store->updateOutbox(stored.copyWith(changes));
            }
            pos::LocalDoc doc;
            doc.localNumber = number;
            doc.kind = QStringLiteral("sale");
            doc.shiftLocalId = QStringLiteral("shift-1");
            doc.createdAt = QStringLiteral("2026-01-01T08:00:00.000+03:00");
            doc.json = pos::Json{{"localNumber", pos::utf8(number)}};
            store->putDoc(doc);
        }
        controller->afterWrite();

        window = t1bench::tillWindow(*controller);
        window->resize(520, 1200);
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(new pos::SyncCard(window.get()));
        window->show();
        QCoreApplication::processEvents();
    }
};

// Lives until the process ends: its widgets must not outlive the
// application object, which goes first at exit.
Till& till()
{
    static Till* instance = new Till;
    return *instance;
}

// A change of the till: the card reads the store again and is rebuilt and
// laid out on the next turn of the loop.
void BM_SyncCardRebuild(benchmark::State& state)
{
    Till& t = till();
    for (auto _ : state) {
        emit t.controller->changed();
        QCoreApplication::processEvents();
    }
    state.counters["rejected"] = double(t.controller->rejected().size());
}
BENCHMARK(BM_SyncCardRebuild)->Unit(benchmark::kMillisecond);

// The yardstick: what the card reads, without widgets.
void BM_SyncCardStoreReads(benchmark::State& state)
{
    Till& t = till();
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.store->docs(6));
        benchmark::DoNotOptimize(t.store->outbox(pos::OutboxStatus::pending));
        benchmark::DoNotOptimize(t.controller->rejected());
    }
}
BENCHMARK(BM_SyncCardStoreReads)->Unit(benchmark::kMillisecond);

} // namespace
