#pragma once

#include "core/json.h"
#include "store/outbox_item.h"
#include "store/pos_store.h"
#include "sync/catalog_change.h"
#include "sync/push_report.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pos {

class PosApi;
class PosStore;

// Both directions of synchronisation with the back office:
//
// - pull() brings the local catalog rows up to date, scope by scope and page
//   by page, resuming each scope from the cursor stored under
//   "cursor." + scope. It writes rows and cursors only; building the
//   in-memory catalog from them is the caller's next step.
// - push() sends the pending outbox items in batches (one staff member per
//   batch, with that member's bearer token) and records the back office's
//   verdict on every item. Sending is idempotent by the items' keys.
//
// Everything runs on the event loop except reading a pulled page's body,
// which a worker thread parses into rows ready to store. No store
// transaction is held across a wait: a page is written in slices with a turn
// of the loop between them (its cursor after the last), and the verdicts of
// a batch in one transaction, committed before the next batch is sent.
//
// A push never overlaps another: a push() called while one runs joins it and
// gets the same report. When the call comes after the running push last read
// the queue, that push reads the queue once more before it ends, so an item
// queued just before the call is sent by the push the caller awaits (items
// the back office left undecided earlier in that push wait for the next one).
//
// The engine must outlive its running pull and push (its owner drains them
// before it goes).
class SyncEngine {
public:
    // The bearer token of a staff member, none when the device holds none.
    using TokenFor = std::function<QCoro::Task<std::optional<QString>>(QString userId)>;
    // What an item callback leaves for after the commit (in-memory state,
    // follow-up work); empty for nothing.
    using AfterCommit = std::function<void()>;
    // Called with the item as its verdict stores it and the back office's
    // result object (null when none), inside the transaction that stores
    // the verdicts of its batch: what it writes goes through tx and stands
    // or falls with the verdict.
    using ItemCallback = std::function<AfterCommit(PosStore& tx, const OutboxItem& item, const Json& result)>;

    // The catalog scopes, in the order they are pulled. The same names key
    // the catalog rows and the cursors.
    static const QStringList& scopes();
    static constexpr int kPageSize = 500;
    // A page of more rows than this (ten times what a page asks for) is a
    // malformed reply: FormatError, nothing of it stored.
    static constexpr int kMaxPageRows = 5000;
    // A page is stored in slices of at most this many rows or bytes of row
    // text, with a turn of the event loop between them; a page of ordinary
    // rows is one slice, and its cursor goes in its last slice's
    // transaction. A scope it replaces is emptied first in slices of
    // kRemoveSliceRows rows (their size is not known before they go).
    static constexpr int kSliceRows = kPageSize;
    static constexpr qsizetype kSliceBytes = 256 * 1024;
    static constexpr int kRemoveSliceRows = 50;
    // The write-ahead log the pages leave is folded into the file off the
    // event loop once this many bytes of row text were written since the
    // last time (some 60 pages of ordinary rows; folding more often made a
    // big pull slower), and once more at the end of a pull.
    static constexpr qsizetype kCheckpointBytes = 8 * 1024 * 1024;
    static constexpr int kPageLimit = 400;
    static constexpr int kBatchLimit = 200;
    static constexpr int kFetchLimit = 400;
    // An item refused with "internal" stays pending through this many answers.
    static constexpr int kInternalRetries = 5;

    // onPushed is called for items that became applied or duplicate,
    // onRejected for items that became rejected; either may be empty.
    SyncEngine(PosStore& store, PosApi& api, TokenFor tokenFor, ItemCallback onPushed = {},
               ItemCallback onRejected = {});
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // Pulls every scope; full ignores the stored cursors and starts each
    // scope from the beginning. Returns the number of rows received.
    // "network.unreachable" ends the pull at once; any other back-office
    // refusal ends only its scope and is thrown after the last scope; any
    // other failure (a malformed reply, a page of more than kMaxPageRows
    // rows, a database error) ends the pull at once. Pages written before a
    // failure stay. The caller runs one pull at a time.
    QCoro::Task<int> pull(bool full = false);

    // A row of a page that is not a catalog row (not a JSON object, or one
    // without an id): left out, the page's other rows stored.
    struct RefusedRow {
        QString scope;
        // "place <n> in page <p>": a row refused here has no id to name it by.
        QString where;
        QString reason;
    };
    // A scope held up by a page that does not read as a whole (not JSON, a
    // number no reader holds, the wrong shape): nothing of the page is
    // stored and its cursor stays, so every pull asks for it again.
    struct HeldScope {
        QString scope;
        // What was wrong and where reading stopped.
        QString reason;
    };
    // What the last pull left out and the scopes it found held up.
    const std::vector<RefusedRow>& refusedRows() const { return m_refusedRows; }
    const std::vector<HeldScope>& heldScopes() const { return m_heldScopes; }

    // Whether the last pull left a scope at its page limit with more to
    // come: the catalog is still arriving, and the next pull goes on from
    // the stored cursor.
    bool pullStoppedAtLimit() const { return m_pullStoppedAtLimit; }
    // Whether a pull stored catalog rows (or emptied a scope) since the last
    // call, a pull cut short by a failure included; clears it. A catalog
    // built before then is still the store's.
    bool takeCatalogChanged() { return std::exchange(m_catalogChanged, false); }
    // What the pulls stored since the last call (which rows, or a whole
    // change); clears it. Set alongside takeCatalogChanged().
    CatalogChange takeCatalogChange() { return std::exchange(m_catalogChange, CatalogChange()); }
    // The pages one pull reads of a scope at most (kPageLimit unless a test
    // wants a smaller catalog to span several pulls).
    void setPageLimit(int pages) { m_pageLimit = pages > 0 ? pages : kPageLimit; }

    // Pushes the pending outbox (or joins the push that runs). Back-office
    // failures are reported in the PushReport, never thrown; other failures
    // (database, a reply of the wrong shape) are thrown, and verdicts stored
    // before them stay.
    QCoro::Task<PushReport> push();

    bool isPushing() const;

private:
    struct Run;
    struct Pass;

    QCoro::Task<void> drive(std::shared_ptr<Run> run);
    QCoro::Task<void> runPass(Run& run, Pass& pass);
    // Sets m_pullStoppedAtLimit when the scope stopped at its page limit.
    QCoro::Task<int> pullScope(const QString& scope, bool full);
    // Stores a page's rows in slices; `replace` empties the scope first.
    // `writes` (the page's cursor) go in the last slice's transaction.
    QCoro::Task<void> writeRows(QString scope, const std::vector<CatalogRowText>& rows, bool replace,
                                PosStore::KvWrites writes);
    // Folds the log the pages left into the file, off the event loop.
    QCoro::Task<void> checkpoint();
    // Pending items in queue order, at most kFetchLimit of them after leaving
    // out the users and items set aside in this pass: as many as the walk
    // that builds the batch can reach.
    std::vector<OutboxItem> fetchPending(Pass& pass);
    // The first `wanted` of them.
    std::vector<OutboxItem> fetchPending(Pass& pass, int wanted);
    // A sale queued before the refund, not yet sent, is the refund's original.
    bool originalQueued(const Pass& pass, const OutboxItem& refund) const;
    // An item as its verdict leaves it, with the back office's result.
    struct Verdict {
        OutboxItem item;
        Json result;
        // Which callback hears of it: none for an item that stays pending.
        enum class Heard { none, pushed, rejected } heard = Heard::none;
    };
    // Stores the verdicts of the reply; true when an item was decided.
    QCoro::Task<bool> record(const std::vector<OutboxItem>& batch, const Json& reply, Run& run);
    // Writes the verdicts and what their callbacks write in one
    // transaction, then counts them in the report and runs what the
    // callbacks left for after the commit.
    QCoro::Task<void> store(std::vector<Verdict> verdicts, PushReport& report);
    // The refund's payload with every line tied to a line of the sold
    // document, or none when that cannot be done.
    QCoro::Task<std::optional<Json>> resolveRefund(OutboxItem item, QString token);
    static Verdict rejected(const OutboxItem& item, const Json& error, const Json& result);

    PosStore& m_store;
    PosApi& m_api;
    TokenFor m_tokenFor;
    ItemCallback m_onPushed;
    ItemCallback m_onRejected;
    // The push that runs, shared with the callers that joined it.
    std::shared_ptr<Run> m_running;
    // Raised by every push() call; a running push compares it with the value
    // it saw when it last read the queue.
    quint64 m_pushRequests = 0;
    int m_pageLimit = kPageLimit;
    bool m_pullStoppedAtLimit = false;
    bool m_catalogChanged = false;
    CatalogChange m_catalogChange;
    std::vector<RefusedRow> m_refusedRows;
    std::vector<HeldScope> m_heldScopes;
    // Bytes of row text stored since the log was last folded into the file.
    qsizetype m_bytesSinceCheckpoint = 0;
};

} // namespace pos
