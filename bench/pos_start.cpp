// The real program's start, timed from outside: the pos program is started
// as a shop would start it (offscreen here), over a fresh data folder holding
// a paired till, and timed from the process start until it prints that the
// window shows the PIN screen (T1_PRINT_SCREENS). Sizes: the demo catalog of
// 20 products (the baseline, in the same run), 100,000 and 300,000 products
// (about 270 bytes of JSON each, a barcode and a sale unit) beside 2,000
// customers.
//  - pin_ms: process start to the PIN screen shown;
//  - over_demo_ms: pin_ms less the demo start's pin_ms of the same run.
// The targets: the PIN screen within 0.3 s at 100k and 1 s at 300k.
// BM_PosStartMemory starts the program the same way and reads its
// /proc/<pid>/status a second and a half after it says its catalog stands
// (a replaced catalog is freed on a worker meanwhile):
//  - peak_mib: the peak resident memory of the whole start (VmHWM);
//  - settled_mib: the resident memory after the rest (VmRSS);
//  - peak_x: peak_mib over settled_mib (the target: at most 1.25 at 100k and
//    300k);
//  - over_demo_peak_mib, over_demo_settled_mib: both less the demo's of the
//    same run.
// BM_PosStartMemoryOnline is the same start with the tests' fake back office
// answering on loopback (in this process) with the same products, so the
// till goes online and pulls at once as it starts; it is read once that pull
// is over (the program says so) and after the rest. The starts left out
// before it pull the whole catalog, until one start's pull brings all there
// is in one page a scope. Of the starts measured, the first finds nothing
// new, and before each later one the back office changes the prices of
// kChangedRows products, as a shop's back office does most days, so that
// start's pull stores them and the till takes them into its catalog:
//  - peak_x: the worst of the starts' peak over settled (the target: at most
//    1.25 at 100k and 300k), with peak_mib and settled_mib of that start;
//  - quiet_peak_x, changed_peak_x: the worst of the starts that pulled
//    nothing new and of those that pulled changed rows.
//
// The till keeps its device token in the Secret Service only, so the run
// brings a private session bus and a throwaway keyring of its own; both end
// with it. No back office answers (T1_API_URL names a closed port): the till
// starts offline, as it does without a network.

#include "core/secure_secret_store.h"
#include "core/spawn.h"
#include "store/open_pos_store.h"
#include "store/sqlite_pos_store.h"
#include "support/bench_exit.h"

#include "fake_back_office/fake_back_office.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef T1_POS_PROGRAM
#error "T1_POS_PROGRAM names the pos program"
#endif

namespace {

using pos::Json;
using pos::test::FakeBackOffice;
using pos::test::FakeBackOfficeState;
using pos::test::FakeDevice;

constexpr int kCustomers = 2'000;
// Products whose price the back office changes before a start of the online run.
constexpr int kChangedRows = 5;
// Far above any start; only a program that never shows the screen meets it.
constexpr int kStartBoundMs = 120'000;
// The same for a start that pulls a whole big catalog, listed anew.
constexpr int kWholePullBoundMs = 900'000;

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

// Runs the event loop until ready() or the bound; false when the bound came.
template <typename Ready>
bool waitFor(Ready ready, int boundMs = kStartBoundMs)
{
    const QDeadlineTimer deadline(boundMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// A private session bus with an unlocked throwaway keyring on it, for this
// process and the programs it starts.
class PrivateKeyring {
public:
    PrivateKeyring()
    {
        // The keyring keeps its files and its socket under a home of its own,
        // never beside the user's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* folder : {"data", "runtime"})
            QDir(m_home.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        m_bus.setProcessEnvironment(env);
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_bus.start();
        if (!m_bus.waitForStarted() || !waitFor([this] { return m_bus.canReadLine(); }, 15'000))
            throw std::runtime_error("dbus-daemon did not start");
        const QByteArray address = m_bus.readLine().trimmed();
        // Set before anything in this process reaches for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        m_keyring.setProcessEnvironment(env);

        m_keyring.setProgram(QStringLiteral("gnome-keyring-daemon"));
        m_keyring.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                QStringLiteral("--components=secrets")});
        m_keyring.start();
        if (!m_keyring.waitForStarted())
            throw std::runtime_error("gnome-keyring-daemon did not start");
        m_keyring.write("bench-throwaway\n");
        m_keyring.closeWriteChannel();
    }
    ~PrivateKeyring()
    {
        for (QProcess* process : {&m_keyring, &m_bus}) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
        }
    }

    // Keeps a secret under the till's own service name, as pairing does;
    // the keyring takes writes once it has made its login collection.
    void store(const QString& key, const QString& value)
    {
        for (int round = 1;; ++round) {
            try {
                write(key, value);
                return;
            } catch (const std::exception&) {
                if (round == 100 || m_keyring.state() == QProcess::NotRunning)
                    throw;
                waitFor([] { return false; }, 100);
            }
        }
    }

private:
    void write(const QString& key, const QString& value)
    {
        bool done = false;
        std::exception_ptr failure;
        auto write = [](QString k, QString v, bool& flag, std::exception_ptr& error) -> QCoro::Task<void> {
            try {
                pos::SecureSecretStore secrets;
                co_await secrets.write(k, v);
            } catch (...) {
                error = std::current_exception();
            }
            flag = true;
        };
        pos::spawn(write(key, value, done, failure), QStringLiteral("bench secret"));
        if (!waitFor([&done] { return done; }, 30'000))
            throw std::runtime_error("the keyring did not answer");
        if (failure)
            std::rethrow_exception(failure);
    }

    QTemporaryDir m_home;
    QProcess m_bus;
    QProcess m_keyring;
};

// The run's keyring holding the till's device token, made at first need;
// what failed when it cannot be made (no dbus-daemon or keyring installed).
QString keyringFailure()
{
    static const QString failure = [] {
        try {
            auto made = std::make_unique<PrivateKeyring>();
            made->store(QStringLiteral("t1.pos.device"), QStringLiteral("dtk-bench"));
            // Ended before the application goes, with the rest of the run's work.
            t1bench::atExit([ring = made.release()] { delete ring; });
            return QString();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }();
    return failure;
}

// A paired till's home folder with `products` products, made once per size.
class TillHome {
public:
    explicit TillHome(int products)
    {
        for (const char* folder : {"data", "config", "cache", "runtime"})
            QDir(m_home.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Where the program's AppDataLocation is for this organisation and
        // application name.
        const QString folder = m_home.filePath(QStringLiteral("data/Tavlo Hub/Tavlo One POS"));
        QDir().mkpath(folder);
        auto store = pos::SqlitePosStore::open(QDir(folder).filePath(QString::fromLatin1(pos::kPosStoreFileName)));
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

    QProcessEnvironment environment(const QString& apiUrl = QStringLiteral("http://127.0.0.1:9")) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("T1_API_URL"), apiUrl);
        env.insert(QStringLiteral("T1_PRINT_SCREENS"), QStringLiteral("1"));
        return env;
    }

    QTemporaryDir m_home;
};

TillHome& homeOf(int products)
{
    static std::map<int, std::unique_ptr<TillHome>> homes;
    std::unique_ptr<TillHome>& home = homes[products];
    if (!home)
        home = std::make_unique<TillHome>(products);
    return *home;
}

// One start of the program: milliseconds from the process start until it
// says the PIN screen shows, or a negative figure when it never does.
double startToPin(const TillHome& home, QString* output)
{
    QProcess pos;
    pos.setProcessEnvironment(home.environment());
    pos.setProcessChannelMode(QProcess::SeparateChannels);
    pos.setStandardErrorFile(QProcess::nullDevice());
    QByteArray seen;
    bool shown = false;
    QObject::connect(&pos, &QProcess::readyReadStandardOutput, [&] {
        seen += pos.readAllStandardOutput();
        if (seen.contains("pos: screen /pin\n"))
            shown = true;
    });
    QElapsedTimer since;
    since.start();
    pos.start(QStringLiteral(T1_POS_PROGRAM), {});
    const bool ok = waitFor([&] { return shown || pos.state() == QProcess::NotRunning; });
    const double ms = double(since.nsecsElapsed()) / 1e6;
    pos.terminate();
    if (!pos.waitForFinished(30'000)) {
        pos.kill();
        pos.waitForFinished(5000);
    }
    *output = QString::fromUtf8(seen);
    return ok && shown ? ms : -1;
}

std::map<int, double>& pinOf()
{
    static std::map<int, double> pins;
    return pins;
}

void BM_PosStartToPin(benchmark::State& state)
{
    const int products = int(state.range(0));
    if (const QString failure = keyringFailure(); !failure.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("no private keyring: ") + failure));
        return;
    }
    TillHome& home = homeOf(products);
    // The first start after making the folder is left out: it also makes the
    // program's settings and keys, which a till's every start does not.
    QString output;
    startToPin(home, &output);
    double total = 0;
    for (auto _ : state) {
        const double ms = startToPin(home, &output);
        if (ms < 0) {
            state.SkipWithError(qPrintable(QStringLiteral("no PIN screen; the program said: ") + output.right(400)));
            return;
        }
        state.SetIterationTime(ms / 1000);
        total += ms;
    }
    const double pin = total / double(state.iterations());
    pinOf()[products] = pin;
    state.counters["pin_ms"] = pin;
    if (const auto demo = pinOf().find(20); demo != pinOf().end() && products != 20)
        state.counters["over_demo_ms"] = pin - demo->second;
}
BENCHMARK(BM_PosStartToPin)->Arg(20)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// A figure of /proc/<pid>/status in MiB ("VmHWM", "VmRSS"); negative when
// the process is gone.
double statusMib(qint64 pid, const char* key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

struct Memory {
    double peak = -1;
    double settled = -1;
};

// One start of the program until its catalog stands (and, with a back
// office, until the start's pull is over), and its memory then.
Memory startToCatalog(const TillHome& home, int products, QString* output, FakeBackOffice* office = nullptr,
                      int catalogs = 1, int boundMs = kStartBoundMs)
{
    QProcess pos;
    pos.setProcessEnvironment(office ? home.environment(office->baseUrl().toString()) : home.environment());
    if (office)
        office->clearRequests();
    pos.setProcessChannelMode(QProcess::SeparateChannels);
    pos.setStandardErrorFile(QProcess::nullDevice());
    QByteArray seen;
    const QByteArray ready = "pos: catalog " + QByteArray::number(products) + " products\n";
    bool stands = false;
    QObject::connect(&pos, &QProcess::readyReadStandardOutput, [&] {
        seen += pos.readAllStandardOutput();
        if (seen.count(ready) >= catalogs)
            stands = true;
    });
    pos.start(QStringLiteral(T1_POS_PROGRAM), {});
    Memory memory;
    // The program says when the start's pull is over (and what it stored
    // is built).
    const auto pulled = [office, &seen] { return !office || seen.contains("pos: catalog pull over\n"); };
    if (waitFor([&] { return (stands && pulled()) || pos.state() == QProcess::NotRunning; }, boundMs) && stands) {
        // The catalog it replaced is freed on a worker meanwhile.
        waitFor([] { return false; }, 1500);
        memory.peak = statusMib(pos.processId(), "VmHWM");
        memory.settled = statusMib(pos.processId(), "VmRSS");
    }
    pos.terminate();
    if (!pos.waitForFinished(30'000)) {
        pos.kill();
        pos.waitForFinished(5000);
    }
    *output = QString::fromUtf8(seen);
    return memory;
}

std::map<int, Memory>& memoryOf()
{
    static std::map<int, Memory> memories;
    return memories;
}

void BM_PosStartMemory(benchmark::State& state)
{
    const int products = int(state.range(0));
    if (const QString failure = keyringFailure(); !failure.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("no private keyring: ") + failure));
        return;
    }
    TillHome& home = homeOf(products);
    QString output;
    // As for the start's time, the first start (which makes settings and
    // keys) is left out.
    startToCatalog(home, products, &output);
    Memory sum{0, 0};
    for (auto _ : state) {
        const Memory memory = startToCatalog(home, products, &output);
        if (memory.peak < 0 || memory.settled < 0) {
            state.SkipWithError(qPrintable(QStringLiteral("no catalog; the program said: ") + output.right(400)));
            return;
        }
        sum.peak += memory.peak;
        sum.settled += memory.settled;
    }
    const double n = double(state.iterations());
    const Memory mean{sum.peak / n, sum.settled / n};
    memoryOf()[products] = mean;
    state.counters["peak_mib"] = mean.peak;
    state.counters["settled_mib"] = mean.settled;
    state.counters["peak_x"] = mean.peak / mean.settled;
    if (const auto demo = memoryOf().find(20); demo != memoryOf().end() && products != 20) {
        state.counters["over_demo_peak_mib"] = mean.peak - demo->second.peak;
        state.counters["over_demo_settled_mib"] = mean.settled - demo->second.settled;
    }
}
BENCHMARK(BM_PosStartMemory)->Arg(20)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The back office of a till home: the till's device and the home's products.
FakeBackOffice& officeOf(int products)
{
    static std::map<int, std::unique_ptr<FakeBackOffice>> offices;
    std::unique_ptr<FakeBackOffice>& office = offices[products];
    if (!office) {
        office = std::make_unique<FakeBackOffice>();
        FakeBackOfficeState& state = office->state();
        state.devices.append(FakeDevice{.deviceId = QStringLiteral("dev-1"), .tenantId = QStringLiteral("t1"),
                                        .branchId = QStringLiteral("b1"), .code = QStringLiteral("POS1"),
                                        .name = QStringLiteral("POS1"), .mode = QStringLiteral("cashier"),
                                        .token = QStringLiteral("dtk-bench")});
        // Laid in as putRow would, without its search for an earlier row.
        QList<pos::test::FakeSyncState::Row>& rows = state.sync.catalog[QStringLiteral("products")];
        rows.reserve(products);
        for (int i = 0; i < products; ++i)
            rows.append({product(i), ++state.sync.revision});
    }
    return *office;
}

std::map<int, Memory>& onlineMemoryOf()
{
    static std::map<int, Memory> memories;
    return memories;
}

// Gives kChangedRows products of the back office a new price for the round.
void changePrices(FakeBackOffice& office, int products, int round)
{
    for (int k = 0; k < kChangedRows; ++k) {
        const int i = int((qint64(k) * 7919 + qint64(round) * 104'729) % products);
        Json row = product(i);
        row["sale_price"] = std::to_string(round) + "." + std::to_string(10 + k);
        office.state().sync.putRow(QStringLiteral("products"), row);
    }
}

void BM_PosStartMemoryOnline(benchmark::State& state)
{
    const int products = int(state.range(0));
    if (const QString failure = keyringFailure(); !failure.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("no private keyring: ") + failure));
        return;
    }
    TillHome& home = homeOf(products);
    FakeBackOffice& office = officeOf(products);
    QString output;
    // The starts left out pull the whole catalog (the home's rows have no
    // cursors yet), a page limit's worth a pull, until a start's pull gets
    // every scope in one page: the till then has all there is.
    for (int warmUp = 1;; ++warmUp) {
        const Memory memory = startToCatalog(home, products, &output, &office, 1, kWholePullBoundMs);
        if (memory.peak < 0) {
            state.SkipWithError(qPrintable(QStringLiteral("no catalog; the program said: ") + output.right(400)));
            return;
        }
        if (office.requestsTo(QStringLiteral("/v1/sync/pull")).size() <= 10)
            break;
        if (warmUp == 6) {
            state.SkipWithError("the catalog did not arrive in six starts");
            return;
        }
    }
    Memory worst{0, 1};
    double worstQuiet = 0;
    double worstChanged = 0;
    int round = 0;
    for (auto _ : state) {
        const bool changed = round > 0;
        if (changed)
            changePrices(office, products, round);
        ++round;
        const Memory memory = startToCatalog(home, products, &output, &office);
        if (memory.peak < 0 || memory.settled < 0) {
            state.SkipWithError(qPrintable(QStringLiteral("no catalog; the program said: ") + output.right(400)));
            return;
        }
        const double x = memory.peak / memory.settled;
        if (x > worst.peak / worst.settled)
            worst = memory;
        double& kind = changed ? worstChanged : worstQuiet;
        kind = std::max(kind, x);
    }
    onlineMemoryOf()[products] = worst;
    state.counters["peak_mib"] = worst.peak;
    state.counters["settled_mib"] = worst.settled;
    state.counters["peak_x"] = worst.peak / worst.settled;
    state.counters["quiet_peak_x"] = worstQuiet;
    if (worstChanged > 0)
        state.counters["changed_peak_x"] = worstChanged;
    if (const auto demo = onlineMemoryOf().find(20); demo != onlineMemoryOf().end() && products != 20) {
        state.counters["over_demo_peak_mib"] = worst.peak - demo->second.peak;
        state.counters["over_demo_settled_mib"] = worst.settled - demo->second.settled;
    }
}
BENCHMARK(BM_PosStartMemoryOnline)->Arg(20)->Arg(100'000)->Arg(300'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
