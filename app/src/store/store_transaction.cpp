#include "store/store_transaction.h"

#include "core/errors.h"
#include "store/sqlite_pos_store.h"

#include <algorithm>
#include <memory>

namespace pos {

// Marks a body operation in progress: the connection's statements are the
// body's own, not other code's (which would take the stage off first).
class StoreTransaction::Operation {
public:
    explicit Operation(StoreTransaction& tx) : m_tx(tx) { ++m_tx.m_operations; }
    ~Operation() { --m_tx.m_operations; }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    StoreTransaction& m_tx;
};

StoreTransaction::StoreTransaction(SqlitePosStore& store)
    : m_store(store)
{
}

StoreTransaction::~StoreTransaction()
{
    takeOff();
}

void StoreTransaction::putOn()
{
    if (m_on)
        return;
    SqliteDatabase& db = m_store.m_db;
    if (db.inTransaction())
        throw StateError(QStringLiteral("the store is in the middle of another database transaction"));
    db.exec("begin");
    try {
        replay();
    } catch (...) {
        db.rollbackQuietly();
        throw;
    }
    m_on = true;
    // Off again when the event loop next turns, which is when the body
    // waits: no lock is held across its awaits.
    if (!m_takeOffQueued) {
        m_takeOffQueued = true;
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_takeOffQueued = false;
                takeOff();
            },
            Qt::QueuedConnection);
    }
}

void StoreTransaction::takeOff() noexcept
{
    if (!m_on)
        return;
    m_on = false;
    m_store.m_db.rollbackQuietly();
}

template <typename Read>
auto StoreTransaction::staged(Read read) -> decltype(read(std::declval<SqlitePosStore&>()))
{
    Operation operation(*this);
    // Nothing staged: the database as it is answers.
    if (m_writes.empty())
        return read(m_store);
    putOn();
    try {
        return read(m_store);
    } catch (...) {
        // A failed statement may have ended the transaction; start afresh.
        takeOff();
        throw;
    }
}

void StoreTransaction::replay()
{
    for (const Write& write : m_writes)
        write(m_store);
}

void StoreTransaction::stage(Write write, const Write& firstTry)
{
    // Tried on top of the stage first: a write that would fail fails now,
    // and the stage keeps only writes that apply.
    Operation operation(*this);
    putOn();
    try {
        (firstTry ? firstTry : write)(m_store);
    } catch (...) {
        // Part of the write may have been done (a batch fails half way):
        // off with all of it; the next operation applies the stage without.
        takeOff();
        throw;
    }
    m_writes.push_back(std::move(write));
}

void StoreTransaction::commit()
{
    Operation operation(*this);
    if (m_writes.empty()) {
        takeOff();
        return;
    }
    SqliteDatabase& db = m_store.m_db;
    // Still applied since its "begin": its first statement was a write, so
    // the write lock has been held since, nothing else has committed in
    // between, and the stage as applied is what a replay would write.
    if (m_on) {
        m_on = false;
        try {
            db.exec("commit");
        } catch (...) {
            db.rollbackQuietly();
            throw;
        }
        m_writes.clear();
        return;
    }
    // Applied afresh under the write lock, so the stage meets what was
    // committed last (a sequence raised elsewhere is never lowered).
    if (db.inTransaction())
        throw StateError(QStringLiteral("the store is in the middle of another database transaction"));
    db.exec("begin immediate");
    try {
        replay();
        db.exec("commit");
    } catch (...) {
        // Whatever failed (a write, or the commit itself), no transaction
        // may stay open on the connection.
        db.rollbackQuietly();
        throw;
    }
    m_writes.clear();
}

qint64 StoreTransaction::heldSeq(const QString& name) const
{
    const auto it = m_seqs.find(name);
    return it == m_seqs.end() ? 0 : it->second;
}

QCoro::Task<void> StoreTransaction::runTransaction(TransactionBody)
{
    throw StateError(QStringLiteral("a transaction body cannot start another transaction"));
    co_return;
}

// --- reads -----------------------------------------------------------------------

std::optional<QString> StoreTransaction::kv(const QString& key)
{
    return staged([&](SqlitePosStore& s) { return s.kv(key); });
}

std::vector<std::pair<QString, QString>> StoreTransaction::kvWithPrefix(const QString& prefix)
{
    return staged([&](SqlitePosStore& s) { return s.kvWithPrefix(prefix); });
}

std::optional<LocalShift> StoreTransaction::shift(const QString& localId)
{
    return staged([&](SqlitePosStore& s) { return s.shift(localId); });
}

std::optional<LocalShift> StoreTransaction::openShift()
{
    return staged([&](SqlitePosStore& s) { return s.openShift(); });
}

std::optional<LocalDoc> StoreTransaction::doc(const QString& localNumber)
{
    return staged([&](SqlitePosStore& s) { return s.doc(localNumber); });
}

std::vector<LocalDoc> StoreTransaction::docs(int limit, const DocQuery& query)
{
    return staged([&](SqlitePosStore& s) { return s.docs(limit, query); });
}

std::vector<LocalDoc> StoreTransaction::refundsOf(const QString& originalNumber)
{
    return staged([&](SqlitePosStore& s) { return s.refundsOf(originalNumber); });
}

std::vector<HeldCart> StoreTransaction::held()
{
    return staged([&](SqlitePosStore& s) { return s.held(); });
}

std::vector<Json> StoreTransaction::catalog(const QString& scope)
{
    return staged([&](SqlitePosStore& s) { return s.catalog(scope); });
}

std::optional<OutboxItem> StoreTransaction::outboxItem(const QString& idem)
{
    return staged([&](SqlitePosStore& s) { return s.outboxItem(idem); });
}

std::vector<OutboxItem> StoreTransaction::outbox(std::optional<OutboxStatus> status, int limit)
{
    return staged([&](SqlitePosStore& s) { return s.outbox(status, limit); });
}

std::map<OutboxStatus, int> StoreTransaction::outboxCounts()
{
    return staged([&](SqlitePosStore& s) { return s.outboxCounts(); });
}

std::vector<OutboxItem> StoreTransaction::outboxOfShift(const QString& kind, const QString& shiftLocalId)
{
    return staged([&](SqlitePosStore& s) { return s.outboxOfShift(kind, shiftLocalId); });
}

// --- writes ------------------------------------------------------------------------

void StoreTransaction::setKv(const QString& key, const std::optional<QString>& value)
{
    stage([key, value](SqlitePosStore& s) { s.setKv(key, value); });
}

qint64 StoreTransaction::nextSeq(const QString& name)
{
    const qint64 next = currentSeq(name) + 1;
    raiseSeq(name, next);
    return next;
}

void StoreTransaction::raiseSeq(const QString& name, qint64 value)
{
    if (currentSeq(name) >= value)
        return;
    stage([name, value](SqlitePosStore& s) { s.raiseSeq(name, value); });
    qint64& held = m_seqs[name];
    held = std::max(held, value);
}

void StoreTransaction::putShift(const LocalShift& shift)
{
    stage([shift](SqlitePosStore& s) { s.putShift(shift); });
}

void StoreTransaction::putDoc(const LocalDoc& doc)
{
    // Written out once: the stage keeps the text, not a copy of the tree.
    stage([row = SqlitePosStore::DocRow::of(doc)](SqlitePosStore& s) { s.insertDoc(row); });
}

void StoreTransaction::updateDoc(const LocalDoc& doc)
{
    stage([doc](SqlitePosStore& s) { s.updateDoc(doc); });
}

void StoreTransaction::setDocumentId(const QString& localNumber, const std::optional<QString>& documentId)
{
    stage([localNumber, documentId](SqlitePosStore& s) { s.setDocumentId(localNumber, documentId); });
}

void StoreTransaction::putHeld(const QString& id, const Json& cart)
{
    stage([id, cart](SqlitePosStore& s) { s.putHeld(id, cart); });
}

void StoreTransaction::deleteHeld(const QString& id)
{
    stage([id](SqlitePosStore& s) { s.deleteHeld(id); });
}

void StoreTransaction::upsertCatalog(const QString& scope, const std::vector<Json>& rows)
{
    if (rows.empty())
        return;
    stage([scope, rows](SqlitePosStore& s) { s.upsertCatalog(scope, rows); });
}

void StoreTransaction::replaceCatalog(const QString& scope, const std::vector<Json>& rows)
{
    stage([scope, rows](SqlitePosStore& s) { s.replaceCatalog(scope, rows); });
}

void StoreTransaction::writeCatalogRows(const QString& scope, const std::vector<CatalogRowText>& rows, bool replace)
{
    if (rows.empty() && !replace)
        return;
    stage([scope, rows, replace](SqlitePosStore& s) { s.writeCatalogRows(scope, rows, replace); });
}

int StoreTransaction::removeCatalogRows(const QString& scope, int limit)
{
    int removed = 0;
    stage([scope, limit](SqlitePosStore& s) { s.removeCatalogRows(scope, limit); },
          [scope, limit, &removed](SqlitePosStore& s) { removed = s.removeCatalogRows(scope, limit); });
    return removed;
}

void StoreTransaction::clearCatalog()
{
    stage([](SqlitePosStore& s) { s.clearCatalog(); });
}

OutboxItem StoreTransaction::enqueue(const NewOutboxItem& item)
{
    // The first try makes the item; a replay only inserts. Both use the
    // payload as written out once.
    const auto row = std::make_shared<const SqlitePosStore::OutboxRow>(SqlitePosStore::OutboxRow::of(item));
    std::optional<OutboxItem> stored;
    stage([row](SqlitePosStore& s) { s.insertOutbox(*row); },
          [&item, &row, &stored](SqlitePosStore& s) { stored = s.enqueueRow(*row, item.payload); });
    return std::move(*stored);
}

void StoreTransaction::putDocQueued(const LocalDoc& doc, const NewOutboxItem& item)
{
    // Both rows keep their text; the payload is written out once.
    auto queued = std::make_shared<const SqlitePosStore::OutboxRow>(
        SqlitePosStore::OutboxRow::of(item, SqlitePosStore::queuedPayloadOf(doc)));
    SqlitePosStore::DocRow row = SqlitePosStore::DocRow::of(doc, queued->payload);
    stage([queued](SqlitePosStore& s) { s.insertOutbox(*queued); });
    stage([row = std::move(row)](SqlitePosStore& s) { s.insertDoc(row); });
}

void StoreTransaction::updateOutbox(const OutboxItem& item)
{
    stage([item](SqlitePosStore& s) { s.updateOutbox(item); });
}

void StoreTransaction::storeVerdict(const OutboxItem& item)
{
    // The payload stays out of the stage: the verdict does not write it.
    OutboxItem verdict;
    verdict.idem = item.idem;
    verdict.status = item.status;
    verdict.attempts = item.attempts;
    verdict.error = item.error;
    verdict.entityId = item.entityId;
    stage([verdict = std::move(verdict)](SqlitePosStore& s) { s.storeVerdict(verdict); });
}

} // namespace pos
