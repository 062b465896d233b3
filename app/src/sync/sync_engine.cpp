#include "sync/sync_engine.h"

#include "core/errors.h"
#include "core/refusal_messages.h"
#include "device/pos_api.h"
#include "store/pos_store.h"
#include "store/sqlite_pos_store.h"
#include "sync/refund_lines.h"

#include "t1_api/t1_api_exception.h"
#include "t1_api/t1_json_parse.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <coroutine>

namespace pos {

// One push, shared by the caller that started it and the callers that joined.
struct SyncEngine::Run {
    PushReport report;
    // Items the back office left undecided in this push (no result, or
    // "internal"): a further pass for a joined caller does not send them
    // again, so a burst of writes cannot spend their retries in seconds.
    QSet<QString> undecided;
    std::exception_ptr error;
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
    // Context of the queued wake-ups of the joined callers.
    QObject context;

    struct Done {
        Run& run;
        bool await_ready() const noexcept { return run.done; }
        void await_suspend(std::coroutine_handle<> waiter) { run.waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    void finish()
    {
        done = true;
        // Joined callers resume from the event loop, after the push's own
        // caller has taken its result.
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(&context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
};

// One read-send-record cycle over the queue: what it set aside and when it
// last read the queue.
struct SyncEngine::Pass {
    QSet<QString> needsSignIn;
    // Refunds that wait for their original sale; they stay pending.
    QSet<QString> waiting;
    // Every pending item the last fetch read, set-aside ones included.
    std::vector<OutboxItem> seen;
    quint64 requestsAtFetch = 0;
};

namespace {

const QString kPullPath = QStringLiteral("/v1/sync/pull");
const QString kPushPath = QStringLiteral("/v1/sync/push");

// A JSON value as text: a string as is, anything else as its JSON text.
QString textOf(const Json& value)
{
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return textOf(*it);
}

t1api::T1ApiException unreadablePage(const QString& why)
{
    return t1api::T1ApiException::invalid(200, QStringLiteral("sync pull: ") + why, std::nullopt);
}

// The reply's cursor: text or none; anything else is a page of the wrong
// shape.
std::optional<QString> cursorOf(const Json& reply)
{
    const auto it = reply.find("cursor");
    if (it == reply.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw unreadablePage(QStringLiteral("\"cursor\" is neither text nor null"));
    return qstr(it->get<std::string>());
}

bool isTrue(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// One page of the pull, read from its body.
struct PulledPage {
    std::vector<CatalogRowText> rows;
    // Rows of the page that are not catalog rows (scope not yet filled in).
    std::vector<SyncEngine::RefusedRow> refused;
    std::optional<QString> cursor;
    bool more = false;
    bool full = false;
    // What reading it threw, thrown again on the event loop.
    std::exception_ptr error;
};

// The page's rows ready to store. A row that is not a catalog row (not an
// object, or an object without an id) is left out and named, by its id
// where it has one and else by its place in the page: one such row must
// not hold the rest of its page, and every page after it, back.
void takeRows(const Json& reply, int pageNumber, PulledPage& page)
{
    const auto it = reply.find("rows");
    if (it == reply.end() || it->is_null())
        return;
    if (!it->is_array())
        throw unreadablePage(QStringLiteral("\"rows\" is not a list"));
    page.rows.reserve(it->size());
    int place = 0;
    for (const Json& row : *it) {
        ++place;
        const QString where = QStringLiteral("place %1 in page %2").arg(place).arg(pageNumber);
        if (!row.is_object()) {
            page.refused.push_back({QString(), where, QStringLiteral("a row is not an object")});
            continue;
        }
        const auto id = row.find("id");
        if (id == row.end() || id->is_null()) {
            page.refused.push_back({QString(), where, QStringLiteral("a row has no id")});
            continue;
        }
        page.rows.push_back(catalogRowText(row));
    }
}

// Builds the page's JSON value with the library's own builder, counting the
// rows while they are read (a page of too many is refused before it fills
// memory) and keeping the place where reading stopped, which the library's
// errors do not all name.
class PageReader {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

    explicit PageReader(Json& out)
        : m_dom(out, /*allow_exceptions=*/true)
    {
    }

    bool null() { return element() && m_dom.null(); }
    bool boolean(bool value) { return element() && m_dom.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return element() && m_dom.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return element() && m_dom.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return element() && m_dom.number_float(value, text);
    }
    bool string(Json::string_t& value) { return element() && m_dom.string(value); }
    bool binary(Json::binary_t& value) { return element() && m_dom.binary(value); }
    bool start_object(std::size_t size)
    {
        element();
        ++m_depth;
        return m_dom.start_object(size);
    }
    bool key(Json::string_t& key)
    {
        if (m_depth == 1)
            m_inRows = key == "rows";
        return m_dom.key(key);
    }
    bool end_object()
    {
        --m_depth;
        return m_dom.end_object();
    }
    bool start_array(std::size_t size)
    {
        element();
        ++m_depth;
        return m_dom.start_array(size);
    }
    bool end_array()
    {
        --m_depth;
        return m_dom.end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        m_stoppedAt = position;
        return m_dom.parse_error(position, token, error);
    }

    // Where reading stopped: the row it was in (0 outside the rows; a value
    // that does not read at the rows' own level is the row after the last
    // one begun) and the bytes read by then.
    int row() const
    {
        if (!m_inRows || m_depth < 2)
            return 0;
        return m_depth == 2 ? m_row + 1 : m_row;
    }
    std::size_t stoppedAt() const { return m_stoppedAt; }

private:
    // A value starts: one at the second level under "rows" is a row.
    bool element()
    {
        if (m_depth == 2 && m_inRows && ++m_row > SyncEngine::kMaxPageRows)
            throw unreadablePage(QStringLiteral("a page holds more than %1 rows").arg(SyncEngine::kMaxPageRows));
        return true;
    }

    Dom m_dom;
    int m_depth = 0;
    bool m_inRows = false;
    int m_row = 0;
    std::size_t m_stoppedAt = 0;
};

// Reads a page's body into rows ready to store. Runs on a worker thread and
// touches nothing shared: the text, its JSON value and the freeing of both
// stay off the event loop, however big the page. A body that does not read
// as JSON cannot be split into rows: it fails whole, naming where reading
// stopped.
PulledPage readPage(const QByteArray& body, int pageNumber)
{
    PulledPage page;
    try {
        const std::string_view text(body.constData(), size_t(body.size()));
        if (t1api::jsonTooDeep(text))
            throw unreadablePage(QStringLiteral("the reply nests too deep"));
        Json reply;
        PageReader reader(reply);
        try {
            Json::sax_parse(text, &reader);
        } catch (const Json::exception& e) {
            const QString where = reader.row() > 0 ? QStringLiteral("in row %1, ").arg(reader.row()) : QString();
            throw unreadablePage(QStringLiteral("page %1 does not read %2at byte %3: %4")
                                     .arg(pageNumber)
                                     .arg(where)
                                     .arg(reader.stoppedAt())
                                     .arg(QString::fromUtf8(e.what())));
        }
        if (!reply.is_object())
            throw unreadablePage(QStringLiteral("the reply is not a JSON object"));
        takeRows(reply, pageNumber, page);
        page.cursor = cursorOf(reply);
        page.more = isTrue(reply, "more");
        page.full = isTrue(reply, "full");
    } catch (...) {
        page.error = std::current_exception();
    }
    return page;
}

// Awaited, lets the event loop take a turn (input, timers, other work)
// before the coroutine goes on: it resumes from a queued call, never inside
// a signal of an object it might destroy.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// The error object stored on a refused item: a copy of the source with its
// code as text and both texts filled from the refusal table when missing.
Json itemError(const Json& source)
{
    Json error = source.is_object() ? source : Json::object();
    const QString code = error.contains("code") && !error["code"].is_null() ? textOf(error["code"]) : QStringLiteral("unknown");
    error["code"] = utf8(code);
    const auto ar = error.find("messageAr");
    if (ar == error.end() || ar->is_null())
        error["messageAr"] = utf8(errorAr(code));
    const auto en = error.find("messageEn");
    if (en == error.end() || en->is_null())
        error["messageEn"] = utf8(errorEn(code));
    return error;
}

Json itemError(const t1api::T1ApiException& e)
{
    return Json{{"code", utf8(e.code())},
                {"messageAr", utf8(e.messageAr().value_or(errorAr(e.code())))},
                {"messageEn", utf8(e.messageEn().value_or(errorEn(e.code())))}};
}

// A refund whose lines cannot be tied to the lines of its sold document.
Json unresolvedRefundError()
{
    return Json{{"code", "refund.unresolved"},
                {"messageAr", "تعذّر ربط أصناف المرتجع بأصناف الفاتورة الأصلية."},
                {"messageEn", "The refund's lines could not be matched to the original sale."}};
}

Json wireItem(const OutboxItem& item)
{
    return Json{{"idempotencyKey", utf8(item.idem)},
                {"kind", utf8(item.kind)},
                {"occurredAt", utf8(item.occurredAt)},
                {"payload", item.payload}};
}

} // namespace

const QStringList& SyncEngine::scopes()
{
    static const QStringList kScopes{
        QStringLiteral("units"),     QStringLiteral("categories"), QStringLiteral("reasons"),
        QStringLiteral("products"),  QStringLiteral("customers"),  QStringLiteral("variants"),
        QStringLiteral("batches"),   QStringLiteral("serials"),    QStringLiteral("promotions"),
        QStringLiteral("price_lists"),
    };
    return kScopes;
}

SyncEngine::SyncEngine(PosStore& store, PosApi& api, TokenFor tokenFor, ItemCallback onPushed,
                       ItemCallback onRejected)
    : m_store(store)
    , m_api(api)
    , m_tokenFor(std::move(tokenFor))
    , m_onPushed(std::move(onPushed))
    , m_onRejected(std::move(onRejected))
{
}

SyncEngine::~SyncEngine() = default;

bool SyncEngine::isPushing() const
{
    return m_running != nullptr;
}

// --- pull ---------------------------------------------------------------------

namespace {

// For the length of a pull, the store's log is folded into the file by the
// pull itself, off the event loop, and never by a commit on it.
class LogFoldedAside {
public:
    explicit LogFoldedAside(PosStore& store)
        : m_store(dynamic_cast<SqlitePosStore*>(&store))
    {
        if (m_store)
            m_store->foldLogAside(true);
    }
    ~LogFoldedAside()
    {
        if (m_store)
            m_store->foldLogAside(false);
    }
    LogFoldedAside(const LogFoldedAside&) = delete;
    LogFoldedAside& operator=(const LogFoldedAside&) = delete;

private:
    SqlitePosStore* m_store;
};

} // namespace

QCoro::Task<int> SyncEngine::pull(bool full)
{
    const LogFoldedAside folding(m_store);
    int total = 0;
    std::optional<t1api::T1ApiException> remembered;
    m_pullStoppedAtLimit = false;
    m_refusedRows.clear();
    m_heldScopes.clear();
    for (const QString& scope : scopes()) {
        std::optional<t1api::T1ApiException> failure;
        try {
            total += co_await pullScope(scope, full);
        } catch (const t1api::T1ApiException& e) {
            if (e.isNetwork())
                throw;
            failure = e;
            // A page that does not read stays where it is until the back
            // office mends it: the scope is held up there, pull after pull.
            if (e.code() == QLatin1String("response.invalid"))
                m_heldScopes.push_back({scope, e.details().is_string() ? qstr(e.details().get<std::string>())
                                                                       : QString::fromUtf8(e.what())});
        }
        // A refusal ends only its scope; the first one is reported at the end.
        if (failure && !remembered)
            remembered = failure;
    }
    if (m_bytesSinceCheckpoint > 0)
        co_await checkpoint();
    if (remembered)
        throw *remembered;
    co_return total;
}

QCoro::Task<int> SyncEngine::pullScope(const QString& scope, bool full)
{
    const QString cursorKey = QStringLiteral("cursor.") + scope;
    // Set while a complete listing of the scope arrives over several pages
    // (possibly over several pulls): only its first page replaces the scope,
    // the pages after it add to it.
    const QString partialKey = QStringLiteral("pull.partial.") + scope;
    std::optional<QString> cursor = full ? std::nullopt : m_store.kv(cursorKey);
    const bool markedOpen = m_store.kv(partialKey).has_value();
    // A full pull starts every listing afresh.
    if (full && markedOpen)
        m_store.setKv(partialKey, std::nullopt);
    bool listingOpen = !full && markedOpen;
    int received = 0;

    const int pageLimit = m_pageLimit;
    for (int page = 1; page <= pageLimit; ++page) {
        Json query{{"scope", utf8(scope)},
                   {"cursor", cursor ? Json(utf8(*cursor)) : Json()},
                   {"limit", kPageSize}};
        PosApiCall call{.query = std::move(query), .bulk = true};
        QByteArray body = co_await m_api.body(QByteArrayLiteral("GET"), kPullPath, std::move(call));
        // Made before it is awaited: a temporary in the awaited expression
        // would be destroyed twice (GCC 12).
        QFuture<PulledPage> reading =
            QtConcurrent::run([body = std::move(body), page] { return readPage(body, page); });
        PulledPage reply = co_await reading;
        if (reply.error)
            std::rethrow_exception(reply.error);
        for (RefusedRow& refused : reply.refused) {
            refused.scope = scope;
            m_refusedRows.push_back(std::move(refused));
        }

        const std::optional<QString>& next = reply.cursor;
        // The records that go with the page, written with its last slice.
        PosStore::KvWrites writes;
        if (reply.full) {
            const bool unchanged = reply.rows.empty() && next == cursor;
            // The listing goes on while the back office says more follows.
            const bool open = reply.more && next && next != cursor;
            if (open != listingOpen)
                writes.emplace_back(partialKey, open ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
            if (next)
                writes.emplace_back(cursorKey, *next);
            if (!unchanged)
                co_await writeRows(scope, reply.rows, !listingOpen, std::move(writes));
            else
                m_store.setKvs(writes);
            listingOpen = open;
        } else {
            if (listingOpen) {
                listingOpen = false;
                writes.emplace_back(partialKey, std::nullopt);
            }
            if (next)
                writes.emplace_back(cursorKey, *next);
            co_await writeRows(scope, reply.rows, false, std::move(writes));
        }
        received += int(reply.rows.size());

        if (!reply.more || !next || next == cursor)
            break;
        if (page == pageLimit)
            m_pullStoppedAtLimit = true;
        cursor = next;
    }
    co_return received;
}

namespace {

// The ids of a page's rows, as the catalog change names them.
struct StoredIds {
    const std::vector<CatalogRowText>& rows;

    struct Iterator {
        std::vector<CatalogRowText>::const_iterator at;
        QString operator*() const { return QString::fromStdString(at->id); }
        Iterator& operator++()
        {
            ++at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {rows.begin()}; }
    Iterator end() const { return {rows.end()}; }
    bool empty() const { return rows.empty(); }
};

} // namespace

QCoro::Task<void> SyncEngine::writeRows(QString scope, const std::vector<CatalogRowText>& rows, bool replace,
                                        PosStore::KvWrites writes)
{
    // Slices of a bounded size, each its own short write, with a turn of the
    // event loop between them: a big page never holds the loop for long. A
    // scope it replaces is emptied first, in slices too (the rows of a big
    // catalog are costly to delete), what is left of it with the page's
    // first slice. The page's cursor is written with its last slice, so a
    // page cut short by a failure or a power cut is asked for again, and a
    // listing that replaces its scope empties the scope again then.
    if (replace || !rows.empty())
        m_catalogChanged = true;
    m_catalogChange.stored(scope, StoredIds{rows}, replace);
    const NextTurn nextTurn;
    if (replace) {
        while (m_store.removeCatalogRows(scope, kRemoveSliceRows) == kRemoveSliceRows) {
            // What a slice of deletes leaves in the log, roughly.
            m_bytesSinceCheckpoint += kRemoveSliceRows * 1024;
            if (m_bytesSinceCheckpoint >= kCheckpointBytes)
                co_await checkpoint();
            co_await nextTurn;
        }
    }
    if (rows.empty()) {
        if (replace)
            m_store.writeCatalogSlice(scope, rows, true, writes);
        else
            m_store.setKvs(writes);
        co_return;
    }
    std::size_t from = 0;
    while (from < rows.size()) {
        if (from > 0 || replace)
            co_await nextTurn;
        std::size_t to = from;
        qsizetype bytes = 0;
        while (to < rows.size() && to - from < std::size_t(kSliceRows) && bytes < kSliceBytes)
            bytes += qsizetype(rows[to++].json.size());
        const std::vector<CatalogRowText> slice(rows.begin() + qsizetype(from), rows.begin() + qsizetype(to));
        const bool last = to == rows.size();
        m_store.writeCatalogSlice(scope, slice, false, last ? writes : PosStore::KvWrites{});
        from = to;
        m_bytesSinceCheckpoint += bytes;
        if (m_bytesSinceCheckpoint >= kCheckpointBytes)
            co_await checkpoint();
    }
}

QCoro::Task<void> SyncEngine::checkpoint()
{
    m_bytesSinceCheckpoint = 0;
    if (auto* sqlite = dynamic_cast<SqlitePosStore*>(&m_store))
        co_await SqlitePosStore::checkpointAside(sqlite->database().path());
}

// --- push ---------------------------------------------------------------------

QCoro::Task<PushReport> SyncEngine::push()
{
    ++m_pushRequests;
    if (m_running) {
        const std::shared_ptr<Run> run = m_running;
        Run::Done finished{*run};
        co_await finished;
        if (run->error)
            std::rethrow_exception(run->error);
        co_return run->report;
    }
    auto run = std::make_shared<Run>();
    m_running = run;
    co_await drive(run);
    if (run->error)
        std::rethrow_exception(run->error);
    co_return run->report;
}

QCoro::Task<void> SyncEngine::drive(std::shared_ptr<Run> run)
{
    try {
        for (bool first = true;; first = false) {
            Pass pass;
            if (!first)
                pass.waiting = run->undecided;
            co_await runPass(*run, pass);
            run->report.needsSignIn = pass.needsSignIn;
            if (run->report.offline || run->report.error)
                break;
            // Someone asked for a push after this pass last read the queue:
            // what they queued may not have been seen yet.
            if (m_pushRequests == pass.requestsAtFetch)
                break;
        }
    } catch (...) {
        run->error = std::current_exception();
    }
    m_running.reset();
    run->finish();
}

std::vector<OutboxItem> SyncEngine::fetchPending(Pass& pass)
{
    // The walk over the fetched items takes every item into the batch until
    // the batch is full or another user's item comes, unless a refund that
    // needs its sale's line ids is set aside or refused on the way: only
    // then can it go past a batch's worth of items. So a batch's worth is
    // read first, and the whole window only when such a refund is in it;
    // the batch is the same either way, and the queue is not read (and
    // parsed) twice over at every batch of a long queue.
    std::vector<OutboxItem> first = fetchPending(pass, kBatchLimit);
    if (int(first.size()) < kBatchLimit)
        return first;
    const bool mayGoPast = std::any_of(first.begin(), first.end(), [](const OutboxItem& item) {
        return item.kind == QLatin1String("refund") && refundNeedsLineIds(item.payload);
    });
    return mayGoPast ? fetchPending(pass, kFetchLimit) : first;
}

std::vector<OutboxItem> SyncEngine::fetchPending(Pass& pass, int wanted)
{
    // The limit counts the items that may go, not the ones set aside, so a
    // long queue of a user without a token cannot hide the others' items.
    int limit = wanted;
    for (;;) {
        std::vector<OutboxItem> raw = m_store.outbox(OutboxStatus::pending, limit);
        std::vector<OutboxItem> out;
        std::size_t read = 0;
        for (; read < raw.size() && int(out.size()) < wanted; ++read) {
            const OutboxItem& item = raw[read];
            if (!pass.needsSignIn.contains(item.userId) && !pass.waiting.contains(item.idem))
                out.push_back(item);
        }
        if (int(out.size()) == wanted || int(raw.size()) < limit) {
            raw.resize(read);
            pass.seen = std::move(raw);
            return out;
        }
        limit *= 2;
    }
}

bool SyncEngine::originalQueued(const Pass& pass, const OutboxItem& refund) const
{
    const std::optional<QString> original = optionalText(refund.payload, "originalLocalNumber");
    if (!original)
        return false;
    for (const OutboxItem& item : pass.seen) {
        if (item.seq >= refund.seq)
            break;
        if (item.kind == QLatin1String("sale") && optionalText(item.payload, "localNumber") == original)
            return true;
    }
    return false;
}

QCoro::Task<void> SyncEngine::runPass(Run& run, Pass& pass)
{
    PushReport& report = run.report;
    for (;;) {
        pass.requestsAtFetch = m_pushRequests;
        const std::vector<OutboxItem> items = fetchPending(pass);
        if (items.empty())
            co_return;

        const QString user = items.front().userId;
        const std::optional<QString> token = co_await m_tokenFor(user);
        if (!token) {
            pass.needsSignIn.insert(user);
            continue;
        }

        std::vector<OutboxItem> batch;
        // Items decided or set aside while walking: the queue is read again
        // even when nothing is left to send now.
        bool decided = false;
        bool setAside = false;
        for (const OutboxItem& listed : items) {
            if (listed.userId != user || int(batch.size()) >= kBatchLimit)
                break;
            if (listed.kind != QLatin1String("refund") || !refundNeedsLineIds(listed.payload)) {
                batch.push_back(listed);
                continue;
            }
            // A refund whose lines still need the sold document's line ids
            // travels alone, after what came before it.
            if (!batch.empty())
                break;
            // Its sale has not reached the back office yet: the refund waits,
            // the rest of the queue goes on.
            if (originalQueued(pass, listed)) {
                pass.waiting.insert(listed.idem);
                setAside = true;
                continue;
            }
            std::optional<Json> resolved;
            std::optional<t1api::T1ApiException> failure;
            try {
                resolved = co_await resolveRefund(listed, *token);
            } catch (const t1api::T1ApiException& e) {
                failure = e;
            }
            if (failure) {
                if (failure->isNetwork()) {
                    report.offline = true;
                    report.error = failure;
                    co_return;
                }
                if (failure->status() == 404) {
                    std::vector<Verdict> refused{rejected(listed, itemError(*failure), Json())};
                    co_await store(std::move(refused), report);
                    decided = true;
                    continue;
                }
                // Any other refusal of the look-up: this refund waits for the
                // next push, and the items behind it still go.
                if (!report.error)
                    report.error = failure;
                pass.waiting.insert(listed.idem);
                setAside = true;
                continue;
            }
            if (!resolved) {
                std::vector<Verdict> refused{rejected(listed, unresolvedRefundError(), Json())};
                co_await store(std::move(refused), report);
                decided = true;
                continue;
            }
            const OutboxItem tied = listed.copyWith({.payload = *resolved});
            m_store.updateOutbox(tied);
            batch.push_back(tied);
            break;
        }
        if (batch.empty()) {
            if (decided || setAside)
                continue;
            co_return;
        }

        Json wire = Json::array();
        for (const OutboxItem& item : batch)
            wire.push_back(wireItem(item));
        Json body{{"items", std::move(wire)}};
        PosApiCall call{.bearer = token, .body = std::move(body)};
        Json reply;
        std::optional<t1api::T1ApiException> failure;
        try {
            reply = co_await m_api.map(QByteArrayLiteral("POST"), kPushPath, std::move(call));
        } catch (const t1api::T1ApiException& e) {
            failure = e;
        }
        if (failure) {
            if (failure->isNetwork()) {
                report.offline = true;
                report.error = failure;
                co_return;
            }
            if (failure->status() == 401) {
                pass.needsSignIn.insert(user);
                continue;
            }
            report.error = failure;
            co_return;
        }

        const bool recorded = co_await record(batch, reply, run);
        if (recorded || decided)
            continue;
        co_return;
    }
}

QCoro::Task<bool> SyncEngine::record(const std::vector<OutboxItem>& batch, const Json& reply, Run& run)
{
    QHash<QString, Json> results;
    const auto listed = reply.find("results");
    if (listed != reply.end() && !listed->is_null()) {
        if (!listed->is_array())
            throw t1api::T1ApiException::invalid(200, QStringLiteral("sync push: \"results\" is not a list"), std::nullopt);
        for (const Json& result : *listed) {
            if (!result.is_object())
                throw t1api::T1ApiException::invalid(200, QStringLiteral("sync push: a result is not an object"),
                                                     std::nullopt);
            results.insert(textOf(result.value("idempotencyKey", Json())), result);
        }
    }

    bool decided = false;
    std::vector<Verdict> verdicts;
    verdicts.reserve(batch.size());
    for (const OutboxItem& item : batch) {
        const auto found = results.constFind(item.idem);
        if (found == results.constEnd()) {
            run.undecided.insert(item.idem);
            continue;
        }
        const Json& result = *found;
        const OutboxStatus status = parseOutboxStatus(optionalText(result, "status").value_or(QString()));
        const auto resultIt = result.find("result");
        Json data = resultIt != result.end() && resultIt->is_object() ? *resultIt : Json();

        if (status == OutboxStatus::applied || status == OutboxStatus::duplicate) {
            OutboxItem::Changes changes{.attempts = item.attempts + 1, .clearError = true, .status = status};
            changes.entityId = optionalText(result, "entityId");
            verdicts.push_back(Verdict{item.copyWith(changes), std::move(data), Verdict::Heard::pushed});
            decided = true;
            continue;
        }

        const auto errorIt = result.find("error");
        const Json source = errorIt != result.end() && errorIt->is_object() ? *errorIt
            : data.is_object()                                             ? data
                                                                           : Json{{"code", "unknown"}};
        const Json error = itemError(source);
        if (error["code"] == "internal" && item.attempts < kInternalRetries) {
            // The back office failed on its side: the item stays queued.
            verdicts.push_back(Verdict{item.copyWith({.attempts = item.attempts + 1, .error = error}), Json()});
            run.undecided.insert(item.idem);
            continue;
        }
        verdicts.push_back(rejected(item, error, data));
        decided = true;
    }
    co_await store(std::move(verdicts), run.report);
    co_return decided;
}

SyncEngine::Verdict SyncEngine::rejected(const OutboxItem& item, const Json& error, const Json& result)
{
    return Verdict{item.copyWith({.attempts = item.attempts + 1, .error = error, .status = OutboxStatus::rejected}),
                   result, Verdict::Heard::rejected};
}

QCoro::Task<void> SyncEngine::store(std::vector<Verdict> verdicts, PushReport& report)
{
    if (verdicts.empty())
        co_return;
    // One commit for the batch: a crash before it leaves every item pending,
    // to be sent again under its key and answered "duplicate"; after it,
    // none is sent again.
    std::vector<AfterCommit> after;
    auto body = [&](PosStore& tx) -> QCoro::Task<void> {
        for (const Verdict& verdict : verdicts) {
            tx.storeVerdict(verdict.item);
            const ItemCallback* heard = verdict.heard == Verdict::Heard::pushed     ? &m_onPushed
                                        : verdict.heard == Verdict::Heard::rejected ? &m_onRejected
                                                                                    : nullptr;
            if (heard && *heard) {
                if (AfterCommit then = (*heard)(tx, verdict.item, verdict.result))
                    after.push_back(std::move(then));
            }
        }
        co_return;
    };
    co_await m_store.transaction(body);
    for (const Verdict& verdict : verdicts) {
        if (verdict.heard == Verdict::Heard::rejected)
            ++report.rejected;
        else if (verdict.item.status == OutboxStatus::applied)
            ++report.applied;
        else if (verdict.item.status == OutboxStatus::duplicate)
            ++report.duplicate;
    }
    for (const AfterCommit& then : after)
        then();
}

QCoro::Task<std::optional<Json>> SyncEngine::resolveRefund(OutboxItem item, QString token)
{
    if (!refundNeedsLineIds(item.payload))
        co_return item.payload;
    std::optional<QString> reference = optionalText(item.payload, "originalLocalNumber");
    if (!reference || reference->isEmpty())
        reference = optionalText(item.payload, "originalDocumentId");
    if (!reference || reference->isEmpty())
        co_return std::nullopt;
    const Json sold = co_await m_api.lookupDocument(*reference, token);
    co_return tieRefundLines(item.payload, sold);
}

} // namespace pos
