#include "sync/catalog_loader.h"

#include "core/json_read.h"
#include "core/parallel_for.h"
#include "sell/catalog_build.h"
#include "store/sqlite_pos_store.h"
#include "store/store_error.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pos {

namespace {

// The rows of a build are decoded on several threads, each with a heap arena
// of its own; what they freed stays with the process unless handed back, and
// a large catalog's rows are several times the catalog itself.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Rows decoded per thread at least: below that, threads cost more than they save.
constexpr std::size_t kRowsPerThread = 4096;

// The rows' texts of one scope laid end to end: one buffer instead of a
// string per row.
class Texts {
public:
    void append(std::string_view text)
    {
        m_ends.push_back(m_bytes.size() + text.size());
        m_bytes.append(text);
    }
    void reserve(std::size_t bytes, std::size_t rows)
    {
        m_bytes.reserve(bytes);
        m_ends.reserve(rows);
    }
    // The text in the first column of the statement's current row.
    void appendColumn(sqlite3_stmt* statement)
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        append(text ? std::string_view(text, size_t(sqlite3_column_bytes(statement, 0))) : std::string_view());
    }
    std::size_t bytes() const { return m_bytes.size(); }
    std::size_t size() const { return m_ends.size(); }
    std::string_view operator[](std::size_t i) const
    {
        const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[i] - begin);
    }

private:
    std::string m_bytes;
    std::vector<std::size_t> m_ends;
};

// A read-only connection for one load.
class ReadConnection {
public:
    explicit ReadConnection(const QString& path)
        : m_path(path)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                       nullptr);
        if (rc != SQLITE_OK) {
            // A failed open still hands out a handle, and the destructor of a
            // constructor that throws never runs.
            const QString detail = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            sqlite3_close_v2(m_db);
            throw StoreError(QStringLiteral("%1: cannot open the catalog for reading: %2").arg(m_path, detail), rc);
        }
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~ReadConnection()
    {
        if (m_statement)
            sqlite3_finalize(m_statement);
        sqlite3_close_v2(m_db);
    }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    void exec(const char* sql)
    {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, QString::fromUtf8(sql));
    }

    // The JSON texts of one scope's rows.
    Texts texts(const QString& scope)
    {
        Texts out;
        batches(scope, std::numeric_limits<std::size_t>::max(), [&out](Texts&& all) { out = std::move(all); });
        return out;
    }

    // The JSON texts of the rows of `scope` with these ids, in id order (as
    // the scope's own listing gives them); an id without a row gives none.
    Texts textsOf(const QString& scope, const QSet<QString>& ids)
    {
        std::vector<QByteArray> sorted;
        sorted.reserve(size_t(ids.size()));
        for (const QString& id : ids)
            sorted.push_back(id.toUtf8());
        std::sort(sorted.begin(), sorted.end());
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, "select json from catalog where scope = ? and id = ?", -1, &statement, nullptr)
            != SQLITE_OK)
            fail(sqlite3_errcode(m_db), QStringLiteral("read the catalog"));
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> held(statement, sqlite3_finalize);
        const QByteArray scopeText = scope.toUtf8();
        Texts out;
        for (const QByteArray& id : sorted) {
            sqlite3_reset(statement);
            sqlite3_bind_text(statement, 1, scopeText.constData(), int(scopeText.size()), SQLITE_STATIC);
            sqlite3_bind_text(statement, 2, id.constData(), int(id.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE)
                continue;
            if (rc != SQLITE_ROW)
                fail(rc, QStringLiteral("read the catalog rows of %1").arg(scope));
            out.appendColumn(statement);
        }
        return out;
    }

    // The same texts in batches of at most `rows` rows, in row order, each
    // handed to take(Texts&&) as soon as it is read.
    template <typename Take>
    void batches(const QString& scope, std::size_t rows, Take take)
    {
        if (!m_statement) {
            const int rc = sqlite3_prepare_v2(m_db, "select json from catalog where scope = ?", -1, &m_statement, nullptr);
            if (rc != SQLITE_OK)
                fail(rc, QStringLiteral("read the catalog"));
        }
        sqlite3_reset(m_statement);
        const QByteArray scopeText = scope.toUtf8();
        sqlite3_bind_text(m_statement, 1, scopeText.constData(), int(scopeText.size()), SQLITE_TRANSIENT);
        Texts batch;
        for (;;) {
            const int rc = sqlite3_step(m_statement);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail(rc, QStringLiteral("read the catalog rows of %1").arg(scope));
            batch.appendColumn(m_statement);
            if (batch.size() == rows) {
                // The next batch is likely the size of this one.
                const std::size_t bytes = batch.bytes();
                take(std::move(batch));
                batch = Texts();
                batch.reserve(bytes + bytes / 8, rows);
            }
        }
        if (batch.size() > 0)
            take(std::move(batch));
    }

private:
    [[noreturn]] void fail(int rc, const QString& what) const
    {
        const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw StoreError(QStringLiteral("%1: cannot %2: %3").arg(m_path, what, detail), rc);
    }

    QString m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

std::vector<Json> decode(const Texts& texts, const QString& scope)
{
    std::vector<Json> rows(texts.size());
    const QString what = QStringLiteral("a catalog row of %1").arg(scope);
    parallelFor(texts.size(), kRowsPerThread, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            rows[i] = parseJsonObject(texts[i], what);
    });
    return rows;
}

// Product rows read into records while the following rows are still being
// read: each batch goes to the first free worker as soon as it is read. The
// runs come out in row order, as one pass would give them. A catalog of one
// batch is read on the calling thread alone.
class ProductPipeline {
public:
    explicit ProductPipeline(const std::optional<QString>& branchId)
        : m_branchId(branchId)
    {
    }
    ~ProductPipeline() { stop(); }
    ProductPipeline(const ProductPipeline&) = delete;
    ProductPipeline& operator=(const ProductPipeline&) = delete;

    void add(Texts texts)
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_batches.push_back(Batch{std::move(texts), {}});
        }
        if (m_batches.size() == 2 && m_workers.empty()) {
            for (int i = 0; i < parallelWorkers(); ++i)
                m_workers.emplace_back([this] { work(); });
        }
        m_more.notify_one();
    }

    // The runs of every batch, in row order, once all are read; the first
    // failure of any row is thrown.
    std::vector<catalog_build::ProductRun> finish()
    {
        if (m_workers.empty()) {
            for (Batch& batch : m_batches)
                decode(batch);
        }
        stop();
        if (m_failure)
            std::rethrow_exception(m_failure);
        std::vector<catalog_build::ProductRun> runs;
        runs.reserve(m_batches.size());
        for (Batch& batch : m_batches)
            runs.push_back(std::move(batch.run));
        m_batches.clear();
        return runs;
    }

private:
    struct Batch {
        Texts texts;
        catalog_build::ProductRun run;
    };

    // Lets the workers end once every batch is taken, and waits for them.
    void stop()
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_closed = true;
        }
        m_more.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    void work()
    {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_more.wait(hold, [this] { return m_next < m_batches.size() || m_closed; });
                if (m_next == m_batches.size())
                    return;
                // A deque keeps its elements in place as it grows.
                batch = &m_batches[m_next++];
            }
            decode(*batch);
        }
    }

    void decode(Batch& batch)
    {
        if (m_failed.load())
            return;
        try {
            batch.run.products.reserve(qsizetype(batch.texts.size()));
            for (std::size_t i = 0; i < batch.texts.size(); ++i)
                batch.run.add(catalog_build::productFromText(batch.texts[i], m_branchId, m_what));
        } catch (...) {
            const std::lock_guard<std::mutex> hold(m_lock);
            if (!m_failure)
                m_failure = std::current_exception();
            m_failed = true;
        }
        batch.texts = {};
    }

    const std::optional<QString> m_branchId;
    const QString m_what = QStringLiteral("a catalog row of products");
    std::mutex m_lock;
    std::condition_variable m_more;
    std::deque<Batch> m_batches;
    std::size_t m_next = 0;
    bool m_closed = false;
    std::atomic_bool m_failed = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_workers;
};

// Every scope's texts, from one snapshot of the file.
std::vector<Texts> readTexts(const QString& path)
{
    ReadConnection connection(path);
    // One read transaction: every scope comes from the same snapshot, even
    // while a pull writes pages.
    connection.exec("begin");
    std::vector<Texts> texts;
    for (const QString& scope : CatalogLoader::scopes())
        texts.push_back(connection.texts(scope));
    connection.exec("commit");
    return texts;
}

// The scopes' JSON rows, products only when withProducts.
CatalogRows decodeRows(std::vector<Texts>& texts, const std::optional<QString>& branchId, bool withProducts)
{
    CatalogRows rows;
    rows.branchId = branchId;
    std::vector<Json>* targets[] = {&rows.products, &rows.categories, &rows.customers,
                                    &rows.units,    &rows.reasons,    &rows.variants,
                                    &rows.batches,  &rows.serials,    &rows.promotions};
    const QStringList& scopes = CatalogLoader::scopes();
    for (qsizetype i = withProducts ? 0 : 1; i < scopes.size(); ++i) {
        *targets[i] = decode(texts[size_t(i)], scopes[i]);
        texts[size_t(i)] = {};
    }
    return rows;
}

// What a background load hands back: the catalog, or its failure as thrown
// (QtConcurrent would wrap an exception of ours in another).
struct Loaded {
    std::optional<Catalog> catalog;
    std::exception_ptr error;
};

} // namespace

const QStringList& CatalogLoader::scopes()
{
    static const QStringList kScopes{
        QStringLiteral("products"), QStringLiteral("categories"), QStringLiteral("customers"),
        QStringLiteral("units"),    QStringLiteral("reasons"),    QStringLiteral("variants"),
        QStringLiteral("batches"),  QStringLiteral("serials"),    QStringLiteral("promotions"),
    };
    return kScopes;
}

CatalogRows CatalogLoader::readRows(const QString& path, const std::optional<QString>& branchId)
{
    std::vector<Texts> texts = readTexts(path);
    return decodeRows(texts, branchId, true);
}

Catalog CatalogLoader::load(const QString& path, const std::optional<QString>& branchId)
{
    // The products, by far the most rows, go from text to record on the
    // workers while the rest of them are read, without becoming JSON values
    // first: building and freeing those values would cost more than the rest
    // of the load.
    Q_ASSERT(scopes().front() == QLatin1String("products"));
    ProductPipeline products(branchId);
    std::vector<Texts> texts(1);
    {
        ReadConnection connection(path);
        // One read transaction: every scope comes from the same snapshot,
        // even while a pull writes pages.
        connection.exec("begin");
        connection.batches(scopes().front(), kRowsPerThread, [&products](Texts&& batch) { products.add(std::move(batch)); });
        for (qsizetype i = 1; i < scopes().size(); ++i)
            texts.push_back(connection.texts(scopes()[i]));
        connection.exec("commit");
    }
    // The other scopes' few rows are decoded here while the workers finish
    // the products.
    const CatalogRows rows = decodeRows(texts, branchId, false);
    std::vector<catalog_build::ProductRun> runs = products.finish();
    return catalog_build::assemble(std::move(runs), rows);
}

Catalog CatalogLoader::patch(const QString& path, const Catalog& current, const QSet<QString>& productIds,
                             const std::optional<QString>& branchId)
{
    Q_ASSERT(scopes().front() == QLatin1String("products"));
    const QSet<QString> ids = current.patchedIds().unite(productIds);
    std::vector<Texts> texts(1);
    {
        ReadConnection connection(path);
        // One snapshot for the changed products and every other scope.
        connection.exec("begin");
        texts[0] = connection.textsOf(scopes().front(), ids);
        for (qsizetype i = 1; i < scopes().size(); ++i)
            texts.push_back(connection.texts(scopes()[i]));
        connection.exec("commit");
    }
    catalog_build::ProductRun run;
    const QString what = QStringLiteral("a catalog row of products");
    for (std::size_t i = 0; i < texts[0].size(); ++i)
        run.add(catalog_build::productFromText(texts[0][i], branchId, what));
    texts[0] = {};
    const CatalogRows rows = decodeRows(texts, branchId, false);
    return catalog_build::patch(current, ids, std::move(run), rows);
}

bool CatalogLoader::worthPatching(const Catalog& current, const CatalogChange& change,
                                  const std::optional<QString>& branchId)
{
    if (change.whole || current.sharedProductCount() == 0 || current.branchId() != branchId)
        return false;
    // A sixteenth of the shared products changed, or a few hundred on a
    // small catalog (built whole in no time).
    const qsizetype changed = current.patchedIds().unite(change.productIds).size();
    return changed <= std::max<qsizetype>(256, current.sharedProductCount() / 16);
}

QCoro::Task<Catalog> CatalogLoader::patchInBackground(PosStore& store, Catalog current, QSet<QString> productIds,
                                                      std::optional<QString> branchId)
{
    auto* sqlite = dynamic_cast<SqlitePosStore*>(&store);
    if (!sqlite)
        co_return co_await loadInBackground(store, std::move(branchId));
    QFuture<Loaded> loading = QtConcurrent::run([path = sqlite->database().path(), current = std::move(current),
                                                 productIds = std::move(productIds), branchId = std::move(branchId)] {
        Loaded loaded;
        try {
            loaded.catalog = patch(path, current, productIds, branchId);
        } catch (...) {
            loaded.error = std::current_exception();
        }
        return loaded;
    });
    co_await loading;
    Loaded loaded = loading.takeResult();
    if (loaded.error)
        std::rethrow_exception(loaded.error);
    co_return std::move(*loaded.catalog);
}

QCoro::Task<Catalog> CatalogLoader::loadInBackground(QString path, std::optional<QString> branchId)
{
    // On the application's thread pool, which the application waits for as
    // it goes away: a load still under way at exit ends before the
    // program's statics are destroyed. Made before it is awaited: a
    // temporary in the awaited expression would be destroyed twice (GCC 12).
    QFuture<Loaded> loading = QtConcurrent::run([path = std::move(path), branchId = std::move(branchId)] {
        Loaded loaded;
        try {
            loaded.catalog = load(path, branchId);
        } catch (...) {
            loaded.error = std::current_exception();
        }
        returnFreedMemory();
        return loaded;
    });
    co_await loading;
    // Taken out of the future rather than copied: the future's watcher lives
    // on to the next turn of the loop, and a copy left in it would make that
    // the last hold on the catalog, freed there on the loop.
    Loaded loaded = loading.takeResult();
    if (loaded.error)
        std::rethrow_exception(loaded.error);
    co_return std::move(*loaded.catalog);
}

QCoro::Task<Catalog> CatalogLoader::loadInBackground(PosStore& store, std::optional<QString> branchId)
{
    if (auto* sqlite = dynamic_cast<SqlitePosStore*>(&store)) {
        const QString path = sqlite->database().path();
        co_return co_await loadInBackground(path, std::move(branchId));
    }
    co_return Catalog::fromRows(readRows(store, branchId));
}

CatalogRows CatalogLoader::readRows(PosStore& store, const std::optional<QString>& branchId)
{
    CatalogRows rows;
    rows.branchId = branchId;
    std::vector<Json>* targets[] = {&rows.products, &rows.categories, &rows.customers,
                                    &rows.units,    &rows.reasons,    &rows.variants,
                                    &rows.batches,  &rows.serials,    &rows.promotions};
    for (qsizetype i = 0; i < scopes().size(); ++i)
        *targets[i] = store.catalog(scopes()[i]);
    return rows;
}

void CatalogLoader::release(Catalog catalog)
{
    // On the application's thread pool, which the application waits for as
    // it goes away: a catalog still being freed at exit is freed before the
    // program's statics are destroyed, and the free touches no static.
    QThreadPool::globalInstance()->start([held = std::optional<Catalog>(std::move(catalog))]() mutable {
        held.reset();
        returnFreedMemory();
    });
}

} // namespace pos
