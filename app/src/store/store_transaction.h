#pragma once

#include "store/pos_store.h"

#include <QObject>

#include <functional>
#include <map>
#include <vector>

namespace pos {

class SqlitePosStore;

// The store as a transaction body sees it: a unit of work. Writes are
// staged in order and kept in memory; the body sees them because the stage
// is applied to the connection inside a transaction that is never
// committed ("begin" … "rollback"), and its reads and writes run on top of
// it. The stage stays applied from one of the body's operations to the
// next, so each costs the same at the 1,000th write as at the first. It is
// rolled back before anything else uses the connection (other code's reads
// see committed data only, and its writes commit on their own) and at the
// next turn of the event loop (no lock is held while the body waits); the
// body's next operation then applies it again. commit() applies the stage
// in one "begin immediate … commit" with nothing awaited inside.
//
// A write is tried on top of the stage before it is kept, so it fails at
// the call (as a plain write would) and a failed write leaves the stage as
// it was.
class StoreTransaction final : public PosStore {
public:
    explicit StoreTransaction(SqlitePosStore& store);

    std::optional<QString> kv(const QString& key) override;
    void setKv(const QString& key, const std::optional<QString>& value) override;
    std::vector<std::pair<QString, QString>> kvWithPrefix(const QString& prefix) override;

    // The number is staged as a raise of the sequence: on commit the
    // sequence becomes at least this number, so a raise made elsewhere in
    // the meantime is never lowered.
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
    int removeCatalogRows(const QString& scope, int limit) override;
    void clearCatalog() override;

    // The item's seq is provisional until the commit.
    OutboxItem enqueue(const NewOutboxItem& item) override;
    void putDocQueued(const LocalDoc& doc, const NewOutboxItem& item) override;
    std::optional<OutboxItem> outboxItem(const QString& idem) override;
    std::vector<OutboxItem> outbox(std::optional<OutboxStatus> status = std::nullopt, int limit = 1000) override;
    void updateOutbox(const OutboxItem& item) override;
    void storeVerdict(const OutboxItem& item) override;
    std::map<OutboxStatus, int> outboxCounts() override;
    std::vector<OutboxItem> outboxOfShift(const QString& kind, const QString& shiftLocalId) override;

    ~StoreTransaction() override;

    // Applies the stage in one database transaction; on any failure rolls
    // it back completely and throws.
    void commit();

    // Takes the stage off the connection (rolls back the transaction that
    // holds it), if it is applied. The next operation applies it again.
    void takeOff() noexcept;
    // True while one of this body's operations is using the connection.
    bool inOperation() const { return m_operations > 0; }
    // True while the stage is applied on the connection.
    bool applied() const { return m_on; }

    // The highest number this stage took or raised for the sequence; 0 when none.
    qint64 heldSeq(const QString& name) const;
    bool empty() const { return m_writes.empty(); }

protected:
    // A body must not start another transaction: it would wait for itself.
    QCoro::Task<void> runTransaction(TransactionBody body) override;

private:
    using Write = std::function<void(SqlitePosStore&)>;

    class Operation;

    // firstTry, when given, is run for the try in place of write (the same
    // write, with more to tell its caller); the stage keeps write.
    void stage(Write write, const Write& firstTry = {});
    void replay();
    // Applies the stage to the connection unless it is applied already.
    void putOn();
    // Runs read on the database with the stage applied.
    template <typename Read>
    auto staged(Read read) -> decltype(read(std::declval<SqlitePosStore&>()));

    SqlitePosStore& m_store;
    std::vector<Write> m_writes;
    std::map<QString, qint64> m_seqs;
    // The stage is applied inside an open transaction on the connection.
    bool m_on = false;
    int m_operations = 0;
    bool m_takeOffQueued = false;
    // Context of the queued take-off: it is dropped with the transaction.
    QObject m_context;
};

} // namespace pos
