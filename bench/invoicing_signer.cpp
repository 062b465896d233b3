// Cost of signing one sale on the till through the device's unit: the
// e-invoice input from the sale's lines, the sealed key opened from the
// secret store, then writing and signing. Each part is timed beside the
// whole. The unit is set up with the tax authority's published test
// certificate and key from the shared test vectors (skipped when absent).
#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/tax_calc.h"
#include "invoicing/input_builder.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "store/sqlite_pos_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

using namespace pos;

// An existing directory or an empty string: Unit's constructor takes the empty one as its sign to
// stop before setting up any credentials.
QString vectorsDir()
{
    QString shared = qEnvironmentVariable("T1_SHARED_DIR");
    // The fallback starts from this source file's path as compiled in: from bench/ two levels up,
    // a folder named shared beside the project's own.
    if (shared.isEmpty())
        shared = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../shared");
    const QString dir = QDir(shared).filePath(QStringLiteral("vectors/einvoice/sdk-3.4"));
    return QFile::exists(dir) ? dir : QString();
}

// A file that can't be opened gives the same empty string as an empty file; the caller gets no
// error.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Sale {
    QList<EInvoiceLine> lines;
    DocResult totals;
};

Sale saleOf(int count)
{
    QList<LineInput> inputs;
    for (int i = 0; i < count; ++i)
        inputs.append(LineInput{QString::number(1 + i % 3), QStringLiteral("%1.75").arg(5 + i)});
    Sale sale;
    sale.totals = calcDocument(std::nullopt, inputs, true);
    for (int i = 0; i < count; ++i)
        sale.lines.append(EInvoiceLine{i + 1, QStringLiteral("صنف رقم %1").arg(i + 1), Dec::parse(inputs[i].quantity), sale.totals.lines[i]});
    return sale;
}

// Built on the first call and reused, so later drafts don't pay for building the JSON again.
const Json& seller()
{
    static const Json s = sellerFromSettings(Json{{"tenant",
                                                   {{"legalName", "مؤسسة تافلو للتجارة"},
                                                    {"vatNumber", "399999999900003"},
                                                    {"crNumber", "1010010000"},
                                                    {"nationalAddress",
                                                     {{"street", "King Fahd Road"}, {"buildingNumber", "1234"}, {"postalCode", "12211"},
                                                      {"district", "Al Olaya"}, {"city", "Riyadh"}}}}}});
    return s;
}

EInvoiceDraft draftOf(const Sale& sale)
{
    return EInvoiceDraft{buildEInvoiceInput(Dec(), QStringLiteral("2026-03-01"), QStringLiteral("10:05:00"), sale.lines,
                                            QStringLiteral("T01-000123"), {QStringLiteral("cash")}, seller(), sale.totals,
                                            QStringLiteral("388"))};
}

// Members are initialised in the order declared, and that order matters: the store opens inside
// dir, the vault refers to secrets, and the signer to store, vault and clock. Destruction runs
// backwards, so the signer goes first and the temporary directory last.
struct Unit {
    QTemporaryDir dir;
    std::unique_ptr<SqlitePosStore> store = SqlitePosStore::open(dir.filePath(QStringLiteral("pos.db")));
    InMemorySecretStore secrets;
    KeyVault vault{secrets};
    SystemClock clock;
    ZatcaDeviceSigner signer{*store, vault, clock};
    bool ready = false;

    Unit()
    {
        // Hides the member of the same name: in this body dir is the vectors' folder, not the
        // temporary one holding the database.
        const QString dir = vectorsDir();
        if (dir.isEmpty())
            return;
        EgsCredentials creds;
        creds.unitId = QStringLiteral("bench");
        creds.environment = QStringLiteral("simulation");
        creds.bst = readText(dir + QStringLiteral("/cert.pem"));
        // BM_UnitPart_OpenKey opens the key with this same "egs:bench" text; change both together.
        creds.sealedKey = QCoro::waitFor(vault.seal(readText(dir + QStringLiteral("/private_key_sec1.pem")), QStringLiteral("egs:bench")));
        store->setKvJson(QStringLiteral("egs"), creds.toJson());
        ready = signer.state() == EgsState::ready;
    }
};

// One unit for the whole run: the benchmark library may call a benchmark function several times to
// settle its iteration count, and the setup is not repeated.
Unit& unit()
{
    static Unit u;
    return u;
}

void BM_UnitSign(benchmark::State& state)
{
    Unit& u = unit();
    if (!u.ready) {
        state.SkipWithError("shared e-invoicing vectors not found");
        return;
    }
    const Sale sale = saleOf(int(state.range(0)));
    // Starts again at every call of this function; the first signature gets 1. The previous hash
    // passed stays the initial one, so the iterations don't form a chain.
    qint64 icv = 0;
    for (auto _ : state) {
        const EInvoiceDraft draft = draftOf(sale);
        benchmark::DoNotOptimize(QCoro::waitFor(u.signer.sign(draft, ++icv, QString::fromLatin1(ZatcaDeviceSigner::kInitialPih),
                                                              QStringLiteral("2026-03-01T10:05:00"), QStringLiteral("uuid"))));
    }
}
BENCHMARK(BM_UnitSign)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

// Needs no unit, so it runs even without the vectors.
void BM_UnitPart_Input(benchmark::State& state)
{
    const Sale sale = saleOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(draftOf(sale));
}
BENCHMARK(BM_UnitPart_Input)->Arg(5)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_UnitPart_OpenKey(benchmark::State& state)
{
    Unit& u = unit();
    if (!u.ready) {
        state.SkipWithError("shared e-invoicing vectors not found");
        return;
    }
    // Taken once before the loop, so that only opening the key is timed; the dereference relies on
    // the ready check above.
    const EgsCredentials creds = *u.signer.credentials();
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(u.vault.open(creds.sealedKey, QStringLiteral("egs:bench"))));
}
BENCHMARK(BM_UnitPart_OpenKey)->Unit(benchmark::kMicrosecond);

} // namespace
