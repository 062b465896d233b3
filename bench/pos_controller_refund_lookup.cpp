// Finding the original of a refund on a busy till, offline: a store of
// 100,000 documents of which 10,000 are refunds, and the sale looked up has
// one refund of its own among them. The look-up reads the sale and counts
// what this till's refunds of it returned.

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/spawn.h"
#include "device/pos_api.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "pos_controller/pos_controller.h"
#include "sell/cart.h"
#include "store/sqlite_pos_store.h"
#include "t1_api/t1_api_client.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using pos::Json;

// The total of both kinds: kRefunds of these are refunds and the remaining 90,000 are sales.
constexpr int kDocuments = 100000;
// fill() points refund r at sale r * 9, so nine times this figure must not pass the number of
// sales. Now it just fits: the last refund, 9,999, names sale 89,991 of 0 to 89,999.
constexpr int kRefunds = 10000;

using t1bench::run;

std::string saleNumber(int i)
{
    return "T01-" + std::to_string(100000 + i);
}

// A three-line cash sale as issuing stores it.
Json saleJson(const std::string& number)
{
    pos::Cart cart;
    cart.addCustom(QStringLiteral("ماء معدني"), pos::Dec::parse("2.50"));
    cart.addCustom(QStringLiteral("قهوة عربية"), pos::Dec::parse("18.00"));
    cart.addCustom(QStringLiteral("تمر سكري"), pos::Dec::parse("35.75"));
    Json lines = Json::array();
    Json payloadLines = Json::array();
    int lineNo = 0;
    for (const pos::CartLine& line : cart.lines()) {
        Json entry = line.toJson();
        // Numbered from 1 in cart order. The refund names its line by this number, so the first
        // item added here is the one returned.
        entry["lineNo"] = ++lineNo;
        entry["total"] = pos::utf8(line.lineTotal().toFixed(2));
        lines.push_back(entry);
        payloadLines.push_back(line.toPayload());
    }
    return Json{{"payload",
                 {{"localNumber", number}, {"issueDate", "2026-03-01"}, {"lines", payloadLines},
                  {"payments", Json::array({Json{{"method", "cash"}, {"amount", "56.25"}}})}}},
                {"orderNo", 1},
                {"cashier", "أحمد"},
                {"lines", lines},
                {"subtotal", "56.25"},
                {"documentDiscount", "0.00"},
                {"payable", "56.25"},
                {"vat", "7.34"},
                {"tenders", Json::array({Json{{"method", "cash"}, {"amount", "56.25"}}})},
                {"settled", Json::array({Json{{"method", "cash"}, {"amount", "56.25"}}})},
                {"change", "0.00"},
                {"pricesIncludeTax", true},
                {"offline", true}};
}

// A one-line refund of a sale as issuing stores it.
Json refundJson(const std::string& number, const std::string& original)
{
    return Json{{"payload",
                 {{"localNumber", number}, {"originalLocalNumber", original}, {"reason", "طلب خاطئ"},
                  {"lines", Json::array({Json{{"lineNo", 1}, {"quantity", "1"}, {"total", "2.50"}}})},
                  {"refunds", Json::array({Json{{"method", "cash"}, {"amount", "2.50"}}})}}},
                {"cashier", "أحمد"},
                {"original", original},
                {"reason", "طلب خاطئ"},
                {"refundLines", Json::array({Json{{"lineNo", 1}, {"nameAr", "ماء معدني"}, {"quantity", "1"},
                                                  {"total", "2.50"}, {"damaged", false}}})},
                {"subtotal", "2.50"},
                {"documentDiscount", "0.00"},
                {"payable", "2.50"},
                {"vat", "0.33"},
                {"tenders", Json::array({Json{{"method", "cash"}, {"amount", "2.50"}}})},
                {"settled", Json::array({Json{{"method", "cash"}, {"amount", "2.50"}}})},
                {"change", "0.00"},
                {"offline", true}};
}

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The store with its documents and a till on it that has never been online.
struct Till {
    // Members are destroyed from the bottom up: the controller goes before the signer, store and
    // client it was built on, and the folder is removed last, once the store in it is gone.
    QTemporaryDir dir;
    t1api::T1ApiClient client{QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("ar"), std::chrono::seconds(1),
                              false};
    pos::PosApi api{client};
    pos::InMemorySecretStore secrets;
    pos::KeyVault vault{secrets};
    pos::SystemClock clock;
    std::unique_ptr<pos::SqlitePosStore> store;
    std::unique_ptr<pos::ZatcaDeviceSigner> signer;
    std::unique_ptr<pos::PosController> controller;
    QString target;

    Till()
    {
        const QString path = dir.filePath(QStringLiteral("tavlo_one_pos.db"));
        // Opened before fill(), which inserts into the docs table but does not create it.
        store = pos::SqlitePosStore::open(path);
        fill(path);
        signer = std::make_unique<pos::ZatcaDeviceSigner>(*store, vault, clock);
        pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = *signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        // Neither init() nor pairing is run; the look-up is called on the controller as built.
        controller = std::make_unique<pos::PosController>(std::move(deps));
    }

    // Written through a connection of its own in one transaction: the
    // store's own writes commit one by one.
    void fill(const QString& path)
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open the store");
        exec(db, "begin");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into docs(local_number, kind, shift_local_id, created_at, document_id, json) "
                           "values (?, ?, 'shift-1', ?, null, ?)",
                           -1, &insert, nullptr);
        const int sales = kDocuments - kRefunds;
        // Here i counts across both kinds, so each document gets its own time: sale 0 ends in
        // .100000 and the last refund in .199999. The fixed width makes text order the same as
        // time order, with the refunds after the sales.
        const auto put = [&](const std::string& number, const char* kind, int i, const Json& json) {
            const std::string text = json.dump();
            const std::string at = "2026-03-01T08:00:00." + std::to_string(100000 + i) + "+03:00";
            // SQLite keeps a bound value until it is bound anew, longer than these strings live,
            // so it is told to copy them. The kind is a string literal and needs no copy.
            sqlite3_bind_text(insert, 1, number.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, kind, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, at.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            // Without the reset the next call could not bind its values to the statement.
            sqlite3_reset(insert);
        };
        for (int i = 0; i < sales; ++i)
            put(saleNumber(i), "sale", i, saleJson(saleNumber(i)));
        // Every ninth sale has a refund; the one looked up is among them.
        for (int r = 0; r < kRefunds; ++r) {
            // The R keeps refund numbers apart from sale numbers, whose digits follow the dash
            // directly.
            const std::string number = "T01-R" + std::to_string(100000 + r);
            put(number, "refund", sales + r, refundJson(number, saleNumber(r * 9)));
        }
        // The statement goes before the connection, as sqlite3_close refuses to close while one is
        // still open.
        sqlite3_finalize(insert);
        exec(db, "commit");
        sqlite3_close(db);
        // Sale 38,889, number T01-138889, whose refund is r = 4321. A sale whose index is not a
        // multiple of nine has no refund and would fail the benchmark's check.
        target = QString::fromStdString(saleNumber(9 * 4321));
    }
};

Till& till()
{
    // Built on first use and kept, because the library may call the benchmark function several
    // times while it settles the iteration count, and the store should be filled once.
    static Till instance;
    return instance;
}

void BM_LookupOriginalOffline(benchmark::State& state)
{
    // Fetched ahead of the loop so that filling the store is not timed.
    Till& t = till();
    for (auto _ : state) {
        const pos::OriginalDoc original = run(t.controller->lookupOriginal(t.target));
        // A look-up that found the sale but missed its refund would do less work and give a
        // flattering time, so the result is checked in each round.
        if (original.lines.size() != 3 || original.lines[0].returnedQty != pos::Dec::one()) {
            state.SkipWithError("the look-up did not count the refund");
            break;
        }
        benchmark::DoNotOptimize(original.number);
    }
}
BENCHMARK(BM_LookupOriginalOffline)->Unit(benchmark::kMillisecond);

} // namespace
