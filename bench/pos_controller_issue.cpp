// Issuing a 20-line cash sale end to end with the device's real e-invoice
// unit: checks, totals, settlement, the signed invoice, the store
// transaction (synchronous FULL) with its document and outbox item, and the
// cart cleared. The till is offline, so no push follows.
//
// Where the time goes, in the same binary: the cart totals, the payload and
// document JSON, writing and signing the invoice, and the store transaction
// alone with the same writes. Their sum beside the whole shows what is left
// for the controller itself. The parts do the work the whole does: the
// payload and the document carry a signed invoice of the same sale (the
// invoice is most of their size), and the store transaction takes the same
// numbers and keys and writes that payload and document the way the whole
// does (the payload written out once for both rows). Each part is timed in
// a benchmark of its own, from the state it meets inside a sale: a whole sale
// and the parts before it run untimed ahead of each round. The last
// benchmark runs the whole and its parts in turn in each round and gives
// their ratio by the thread's CPU time.

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/riyadh_time.h"
#include "core/spawn.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
#include "invoicing/input_builder.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "pos_controller/pos_controller.h"
#include "pos_controller/sale_document.h"
#include "store/sqlite_pos_store.h"
#include "t1_api/t1_api_client.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <ctime>
#include <optional>

namespace {

using pos::Json;

constexpr int kLines = 20;

using t1bench::run;
using t1bench::runVoid;

Json tenantSettings()
{
    return Json{{"tenant",
                 {{"id", "t-demo"},
                  {"nameAr", "مقهى تافلو التجريبي"},
                  {"legalName", "مؤسسة تافلو للتجارة"},
                  {"vatNumber", "300000000000003"},
                  {"crNumber", "1010000000"},
                  {"nationalAddress",
                   {{"street", "King Fahd Road"}, {"buildingNumber", "1234"}, {"postalCode", "12211"},
                    {"district", "Al Olaya"}, {"city", "Riyadh"}, {"additionalNumber", "5678"}}}}},
                {"branch", {{"id", "b-main"}, {"nameAr", "الفرع الرئيسي"}}}};
}

// A paired, onboarded till with an open shift and a signed-in cashier,
// offline after onboarding.
struct Till {
    QTemporaryDir dir;
    pos::test::FakeBackOffice office;
    t1api::T1ApiClient client{office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(20), false};
    pos::PosApi api{client};
    pos::InMemorySecretStore secrets;
    pos::KeyVault vault{secrets};
    pos::SystemClock clock;
    std::unique_ptr<pos::SqlitePosStore> store;
    std::unique_ptr<pos::ZatcaDeviceSigner> signer;
    std::unique_ptr<pos::PosController> controller;

    Till()
    {
        office.state().seedDemo();
        office.state().extraSettings = tenantSettings();
        store = pos::SqlitePosStore::open(dir.filePath(QStringLiteral("tavlo_one_pos.db")));
        signer = std::make_unique<pos::ZatcaDeviceSigner>(*store, vault, clock);
        pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = *signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        controller = std::make_unique<pos::PosController>(std::move(deps));
        runVoid(controller->init());
        runVoid(controller->pair(QStringLiteral("DEMO-1234")));
        runVoid(controller->settle());
        pos::LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-owner");
        shift.openedAt = pos::riyadhIso(clock.now());
        store->putShift(shift);
        pos::StaffMember owner;
        owner.id = QStringLiteral("u-owner");
        owner.name = QStringLiteral("نورة");
        run(controller->pinLogin(owner, QStringLiteral("1234")));
        runVoid(controller->settle());
        runVoid(controller->onboardEgs(QStringLiteral("simulation"), QStringLiteral("123456")));
        runVoid(controller->settle());
        controller->networkDown();
        for (const char* path : {"/v1/time", "/v1/sync/push", "/v1/pos/settings", "/v1/pos/staff", "/v1/pos/clock"})
            office.script(QString::fromLatin1(path), pos::test::FakeReply::dropped());
    }

    void fillCart()
    {
        for (int i = 0; i < kLines; ++i)
            controller->cart().addCustom(QStringLiteral("صنف رقم %1").arg(i + 1), pos::Dec::parse("3.75") + pos::Dec::of(i));
    }
};

Till& till()
{
    static Till instance;
    return instance;
}

void BM_IssueSale20Lines(benchmark::State& state)
{
    Till& t = till();
    const QList<pos::Tender> tenders{pos::Tender{QStringLiteral("cash"), pos::Dec::of(1000)}};
    for (auto _ : state) {
        state.PauseTiming();
        t.fillCart();
        state.ResumeTiming();
        const pos::IssuedDoc issued = run(t.controller->issueSale(tenders));
        benchmark::DoNotOptimize(issued.doc.localNumber);
    }
    state.SetLabel(t.signer->state() == pos::EgsState::ready ? "signed" : "NOT SIGNED");
}
BENCHMARK(BM_IssueSale20Lines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// --- the parts ---------------------------------------------------------------

pos::EInvoiceDraft draftOf(const pos::SaleSnapshot& sale)
{
    QList<pos::EInvoiceLine> lines;
    for (qsizetype i = 0; i < sale.lines.size(); ++i)
        lines.append(pos::EInvoiceLine{int(i) + 1, sale.lines[i].nameAr, sale.lines[i].quantity, sale.totals.doc.lines[i]});
    return pos::EInvoiceDraft{pos::buildEInvoiceInput(sale.totals.documentDiscount, sale.stamp.issueDate, sale.stamp.issueTime,
                                                      lines, sale.localNumber, {QStringLiteral("cash")},
                                                      pos::sellerFromSettings(tenantSettings()), sale.totals.doc,
                                                      QStringLiteral("388"))};
}

pos::SaleSnapshot unsignedSnapshot()
{
    Till& t = till();
    t.fillCart();
    pos::SaleSnapshot sale = pos::SaleSnapshot::fromCart(t.controller->cart());
    t.controller->cart().clear();
    sale.localNumber = QStringLiteral("T01-999999");
    sale.stamp = pos::DocStamp::of(t.clock.now());
    sale.shiftLocalId = QStringLiteral("shift-1");
    sale.tenders = {pos::Tender{QStringLiteral("cash"), pos::Dec::of(1000)}};
    sale.settled = sale.tenders;
    sale.cashier = QStringLiteral("نورة");
    return sale;
}

// The sale as the whole stores it: signed by the device's unit.
pos::SaleSnapshot snapshot()
{
    Till& t = till();
    pos::SaleSnapshot sale = unsignedSnapshot();
    sale.einvoice = run(t.signer->sign(draftOf(sale), 1, QString::fromLatin1(pos::ZatcaDeviceSigner::kInitialPih),
                                       QStringLiteral("2026-03-01T10:00:00"), QStringLiteral("u-1")));
    if (!sale.einvoice)
        throw std::logic_error("the unit signed nothing");
    return sale;
}

// One store transaction with the writes the whole makes (see above).
void storeTransaction(pos::LocalDoc& doc, const pos::SaleSnapshot& sale, int n)
{
    Till& t = till();
    auto body = [&](pos::PosStore& tx) -> QCoro::Task<int> {
        const QString number = QStringLiteral("B-%1").arg(tx.nextSeq(QStringLiteral("bench.sale")));
        tx.nextSeq(QStringLiteral("bench.order"));
        tx.nextSeq(QStringLiteral("bench.icv"));
        benchmark::DoNotOptimize(tx.kv(QStringLiteral("bench.pih")));
        tx.setKv(QStringLiteral("bench.pih"), QStringLiteral("x%1").arg(n));
        pos::NewOutboxItem item;
        item.idem = number;
        item.kind = QStringLiteral("bench");
        item.label = number;
        item.occurredAt = sale.stamp.occurredAt;
        item.userId = QStringLiteral("u-owner");
        doc.localNumber = number;
        // The item's payload is the document's, written out once, as
        // the whole writes them.
        tx.putDocQueued(doc, item);
        // The clock's memory of the latest time seen, as the whole keeps it.
        benchmark::DoNotOptimize(tx.kv(QStringLiteral("bench.wall")));
        tx.setKv(QStringLiteral("bench.wall"), QString::number(t.clock.wallMs()));
        co_return 0;
    };
    run(t.store->transaction(body));
}

pos::LocalDoc benchDoc(const pos::SaleSnapshot& sale)
{
    pos::LocalDoc doc;
    doc.kind = QStringLiteral("bench");
    doc.shiftLocalId = QStringLiteral("shift-1");
    doc.createdAt = sale.stamp.occurredAt;
    doc.json = pos::saleDocument(sale, pos::salePayload(sale));
    return doc;
}

// The parts of a sale, in the order the interleaved rounds below take them.
struct SaleParts {
    const pos::SaleSnapshot unsignedSale = unsignedSnapshot();
    const pos::SaleSnapshot sale = snapshot();
    // The document is made once: the whole builds its own in place, and a
    // copy per round would be time the whole does not spend.
    pos::LocalDoc doc = benchDoc(sale);
    const QString pih = QString::fromLatin1(pos::ZatcaDeviceSigner::kInitialPih);
    int n = 0;

    enum Part { totals, documents, writeAndSign, storeTx, count };

    void run(int part)
    {
        switch (part) {
        case totals:
            benchmark::DoNotOptimize(pos::CartTotals::of(sale.lines, std::nullopt, std::nullopt, true));
            break;
        case documents: {
            // The document takes the payload, as the whole's does.
            Json payload = pos::salePayload(sale);
            benchmark::DoNotOptimize(pos::saleDocument(sale, std::move(payload)));
            break;
        }
        case writeAndSign:
            benchmark::DoNotOptimize(t1bench::run(till().signer->sign(
                draftOf(unsignedSale), 1, pih, QStringLiteral("2026-03-01T10:00:00"), QStringLiteral("u-1"))));
            break;
        case storeTx:
            storeTransaction(doc, sale, ++n);
            break;
        }
    }
};

// A part timed on its own: each round first issues a whole sale and runs the
// parts before this one, untimed, so the part meets the caches, the
// allocator and the store as it meets them inside a sale, not as a tight loop
// of itself keeps them (a part repeated alone finds its own code and data
// hot, which no sale does). The rounds are a set count: the untimed work
// would otherwise stretch the run.
void timedPart(benchmark::State& state, int part)
{
    Till& t = till();
    SaleParts parts;
    const QList<pos::Tender> tenders{pos::Tender{QStringLiteral("cash"), pos::Dec::of(1000)}};
    for (auto _ : state) {
        state.PauseTiming();
        t.fillCart();
        const pos::IssuedDoc issued = run(t.controller->issueSale(tenders));
        benchmark::DoNotOptimize(issued.doc.localNumber);
        for (int before = 0; before < part; ++before)
            parts.run(before);
        state.ResumeTiming();
        parts.run(part);
    }
}

void BM_PartTotals(benchmark::State& state)
{
    timedPart(state, SaleParts::totals);
}
BENCHMARK(BM_PartTotals)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_PartDocuments(benchmark::State& state)
{
    timedPart(state, SaleParts::documents);
}
BENCHMARK(BM_PartDocuments)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_PartWriteAndSign(benchmark::State& state)
{
    timedPart(state, SaleParts::writeAndSign);
}
BENCHMARK(BM_PartWriteAndSign)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_PartStoreTransaction(benchmark::State& state)
{
    timedPart(state, SaleParts::storeTx);
}
BENCHMARK(BM_PartStoreTransaction)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The thread's own CPU time (user and system, the store's syncs included),
// which other processes on a loaded machine do not stretch.
double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// The whole and each of its parts in turn, round after round, so that both
// see the same machine: a load that comes and goes stretches both alike.
// The counters are the CPU times per round and their ratio.
void BM_IssueSaleBesideItsParts(benchmark::State& state)
{
    Till& t = till();
    const QList<pos::Tender> tenders{pos::Tender{QStringLiteral("cash"), pos::Dec::of(1000)}};
    SaleParts parts;
    double whole = 0;
    double sum = 0;
    int n = 0;
    for (auto _ : state) {
        t.fillCart();
        double at = threadCpuUs();
        const pos::IssuedDoc issued = run(t.controller->issueSale(tenders));
        benchmark::DoNotOptimize(issued.doc.localNumber);
        double now = threadCpuUs();
        whole += now - at;

        at = now;
        for (int part = 0; part < SaleParts::count; ++part)
            parts.run(part);
        now = threadCpuUs();
        sum += now - at;
        ++n;
    }
    state.counters["whole_us"] = benchmark::Counter(whole / n);
    state.counters["parts_us"] = benchmark::Counter(sum / n);
    state.counters["ratio"] = benchmark::Counter(whole / sum);
    state.SetLabel(t.signer->state() == pos::EgsState::ready ? "signed" : "NOT SIGNED");
}
BENCHMARK(BM_IssueSaleBesideItsParts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
