#pragma once

#include "store/async_mutex.h"
#include "store/pos_store.h"
#include "store/sqlite_database.h"

#include <QHash>

#include <chrono>
#include <memory>
#include <string>

namespace pos {

class StoreTransaction;

// The store over one SQLite connection (WAL, synchronous FULL, foreign keys
// on), opened once at start and kept for the life of the process. Outside a
// transaction every write is its own committed statement or batch.
class SqlitePosStore final : public PosStore {
public:
    // How long an open or a write waits for a lock held by another process.
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};

    // Opens the database at path (creating it when missing), sets the
    // pragmas and brings the schema to the newest version, one step at a
    // time. Throws StoreError naming the file when it cannot be opened, is
    // read-only, locked, not a database, was written by a newer version of
    // the program (then left exactly as it was), or a schema step fails
    // (that step rolled back; the file keeps the version before it).
    static std::unique_ptr<SqlitePosStore> open(const QString& path,
                                                std::chrono::milliseconds busyTimeout = kBusyTimeout);

    ~SqlitePosStore() override;

    std::optional<QString> kv(const QString& key) override;
    void setKv(const QString& key, const std::optional<QString>& value) override;
    std::vector<std::pair<QString, QString>> kvWithPrefix(const QString& prefix) override;
    // In one database transaction.
    void setKvs(const KvWrites& writes) override;

    // Outside a transaction; a number held by a suspended transaction body is
    // never handed out again here.
    qint64 nextSeq(const QString& name) override;
    void raiseSeq(const QString& name, qint64 value) override;

    void putShift(const LocalShift& shift) override;
    std::optional<LocalShift> shift(const QString& localId) override;
    std::optional<LocalShift> openShift() override;

    void putDoc(const LocalDoc& doc) override;
    void updateDoc(const LocalDoc& doc) override;
    std::optional<LocalDoc> doc(const QString& localNumber) override;
    std::vector<LocalDoc> docs(int limit, const DocQuery& query = {}) override;
    std::vector<LocalDoc> refundsOf(const QString& originalNumber) override;
    void setDocumentId(const QString& localNumber, const std::optional<QString>& documentId) override;

    void putHeld(const QString& id, const Json& cart) override;
    std::vector<HeldCart> held() override;
    void deleteHeld(const QString& id) override;

    std::vector<Json> catalog(const QString& scope) override;
    void upsertCatalog(const QString& scope, const std::vector<Json>& rows) override;
    void replaceCatalog(const QString& scope, const std::vector<Json>& rows) override;
    void writeCatalogRows(const QString& scope, const std::vector<CatalogRowText>& rows, bool replace) override;
    // In one transaction with synchronous NORMAL and no checkpoint: the
    // commit writes the log without waiting for the disk (the next commit
    // at FULL, or a checkpoint, makes it durable; the log keeps commits in
    // order, so a power cut undoes the last slices, never part of one), and
    // folding the log into the file is left to checkpointAside().
    void writeCatalogSlice(const QString& scope, const std::vector<CatalogRowText>& rows, bool replace,
                           const KvWrites& writes) override;
    int removeCatalogRows(const QString& scope, int limit) override;
    // Folds the write-ahead log into the file on a worker thread with a
    // connection of its own (a passive checkpoint: readers and writers go
    // on meanwhile), so the syncs it takes never hold the event loop.
    static QCoro::Task<void> checkpointAside(QString path);
    // While held (calls with true and false in pairs), no commit of this
    // connection folds the log into the file: its owner does that with
    // checkpointAside(), so a long run of writes (a big pull, and the sales
    // made meanwhile) never syncs the file on the event loop.
    void foldLogAside(bool aside);
    void clearCatalog() override;

    OutboxItem enqueue(const NewOutboxItem& item) override;
    void putDocQueued(const LocalDoc& doc, const NewOutboxItem& item) override;
    std::optional<OutboxItem> outboxItem(const QString& idem) override;
    std::vector<OutboxItem> outbox(std::optional<OutboxStatus> status = std::nullopt, int limit = 1000) override;
    void updateOutbox(const OutboxItem& item) override;
    void storeVerdict(const OutboxItem& item) override;
    std::map<OutboxStatus, int> outboxCounts() override;
    std::vector<OutboxItem> outboxOfShift(const QString& kind, const QString& shiftLocalId) override;

    // True while a transaction body is open (it may be suspended).
    bool inTransactionBody() const { return m_open != nullptr; }

    // The connection itself, for diagnostics, tests and benchmarks. Writes
    // made through it bypass the store's rules. Like any use from outside a
    // transaction body, it sees committed data only.
    SqliteDatabase& database();

protected:
    QCoro::Task<void> runTransaction(TransactionBody body) override;

private:
    friend class StoreTransaction;

    SqlitePosStore(const QString& path, std::chrono::milliseconds busyTimeout);
    void migrate();
    // Before a statement: when it is not the open body's own, the body's
    // stage comes off the connection first.
    void beforeStatement() noexcept;
    // Runs a synchronous batch in one database transaction; joins the one
    // already open on the connection (a stage being applied) instead.
    void inTx(const std::function<void()>& batch);
    // A new document as its row: the JSON is written out once, so a staged
    // write applied again reuses the text instead of a copy of the tree.
    struct DocRow {
        LocalDoc header; // every field but json
        std::string json;
        static DocRow of(const LocalDoc& doc);
        // The same row, with the document's "payload" written as payloadText
        // (that payload written out before).
        static DocRow of(const LocalDoc& doc, const std::string& payloadText);
    };
    void insertDoc(const DocRow& row);
    // The document's "payload", which putDocQueued queues; ArgumentError
    // when it has none.
    static const Json& queuedPayloadOf(const LocalDoc& doc);

    // A new outbox item as its row, the payload written out once.
    struct OutboxRow {
        NewOutboxItem header; // every field but payload
        std::string payload;
        std::optional<QString> shiftLocalId;
        static OutboxRow of(const NewOutboxItem& item);
        // The row of item with payload in place of item.payload.
        static OutboxRow of(const NewOutboxItem& item, const Json& payload);
    };
    // The insert of enqueue; false when an item with that key was queued
    // before (it is left as it was).
    bool insertOutbox(const OutboxRow& row);
    // enqueue of a row made from item; payload is the item's payload.
    OutboxItem enqueueRow(const OutboxRow& row, const Json& payload);

    // A read from outside a transaction body while the body's stage is
    // applied: the connection holds the write lock, so nothing commits
    // meanwhile.
    bool stageHeld() const;
    // Empties the memory of key-value reads unless it belongs to the file's
    // current version.
    void syncKvCache();

    SqliteDatabase m_db;
    // Key-value records as read outside transactions, while the file's data
    // version stays m_kvVersion (any commit, of this connection or another,
    // changes it). They answer the reads made while a body's stage is
    // applied (the signer's credentials, the clock's memory), which would
    // otherwise take the stage off and have the body's next operation apply
    // it again.
    QHash<QString, std::optional<QString>> m_kvCache;
    unsigned m_kvVersion = 0;
    AsyncMutex m_mutex;
    // The transaction body currently open, if any (the mutex admits one).
    StoreTransaction* m_open = nullptr;
    // True while a body runs from its start to its first suspension: a
    // transaction asked for then comes from the body itself.
    bool m_bodyStarting = false;
    // Holds of foldLogAside().
    int m_foldingAside = 0;
};

} // namespace pos
