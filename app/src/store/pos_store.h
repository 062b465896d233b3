#pragma once

#include "core/json.h"
#include "store/held_cart.h"
#include "store/local_doc.h"
#include "store/local_shift.h"
#include "store/outbox_item.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace pos {

// A catalog row as it is stored: its id (the row's "id" text, the JSON text
// of any other id, "null" without one) and its compact JSON text. Made from
// a JSON object by catalogRowText, which throws TypeError for anything else;
// it touches nothing shared, so a page can be prepared off the event loop.
struct CatalogRowText {
    std::string id;
    std::string json;
};
CatalogRowText catalogRowText(const Json& row);

namespace detail {
template <typename>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
} // namespace detail

// The till's local store: key-value records, number sequences, shifts,
// documents, held carts, catalog rows and the outbox. Every operation is
// synchronous and runs to completion on the event loop; failures of the
// database are thrown as StoreError, unreadable stored values as FormatError
// or TypeError.
//
// Writes that must stand or fall together go through transaction(): the body
// gets a PosStore of its own and does all of its reads and writes through it.
class PosStore {
public:
    virtual ~PosStore() = default;

    // --- key-value records -------------------------------------------------
    // The value under key, none when absent.
    virtual std::optional<QString> kv(const QString& key) = 0;
    // Replaces the value as a whole; none removes the key (a missing key is
    // no error).
    virtual void setKv(const QString& key, const std::optional<QString>& value) = 0;
    // The value decoded as a JSON object; none when absent. FormatError when
    // it is not JSON, TypeError when it is not an object.
    std::optional<Json> kvJson(const QString& key);
    // Stores the object as JSON text. ArgumentError for anything but an object.
    void setKvJson(const QString& key, const Json& value);
    // Every record whose key begins with prefix, in key order (byte order of
    // the keys' UTF-8). A store that cannot list its keys throws StateError.
    virtual std::vector<std::pair<QString, QString>> kvWithPrefix(const QString& prefix);
    // Writes (none: removes) several records at once: all of them are
    // stored, or on failure none. The store here writes them one by one; the
    // database and a transaction body's store write them together.
    using KvWrites = std::vector<std::pair<QString, std::optional<QString>>>;
    virtual void setKvs(const KvWrites& writes);

    // --- sequences under "seq." + name -------------------------------------
    // The current number; 0 when missing or not an integer.
    qint64 currentSeq(const QString& name);
    // Takes the next number (current + 1) and stores it.
    virtual qint64 nextSeq(const QString& name) = 0;
    // Raises the sequence to value; never lowers it.
    virtual void raiseSeq(const QString& name, qint64 value) = 0;

    // --- shifts --------------------------------------------------------------
    // Inserts, or on a known local id replaces its status and JSON.
    virtual void putShift(const LocalShift& shift) = 0;
    virtual std::optional<LocalShift> shift(const QString& localId) = 0;
    // The most recently opened shift that is not closed.
    virtual std::optional<LocalShift> openShift() = 0;

    // --- documents -------------------------------------------------------------
    // Stores a new document. A number already stored is refused with
    // StoreError (naming both documents), never overwritten.
    virtual void putDoc(const LocalDoc& doc) = 0;
    // Replaces the JSON of the stored document of that number (and its
    // document id when one is given: none never erases a known one); kind,
    // shift and creation time stay. StoreError for a number not stored.
    virtual void updateDoc(const LocalDoc& doc) = 0;
    virtual std::optional<LocalDoc> doc(const QString& localNumber) = 0;
    // At most limit documents, newest first (ties: higher local number).
    virtual std::vector<LocalDoc> docs(int limit, const DocQuery& query = {}) = 0;
    // Every refund stored for the sale of that local number, oldest first.
    virtual std::vector<LocalDoc> refundsOf(const QString& originalNumber) = 0;
    virtual void setDocumentId(const QString& localNumber, const std::optional<QString>& documentId) = 0;

    // --- held carts ---------------------------------------------------------------
    // Holding an id again replaces the cart and keeps its place.
    virtual void putHeld(const QString& id, const Json& cart) = 0;
    // Oldest first.
    virtual std::vector<HeldCart> held() = 0;
    virtual void deleteHeld(const QString& id) = 0;

    // --- catalog rows ---------------------------------------------------------------
    virtual std::vector<Json> catalog(const QString& scope) = 0;
    // Inserts or replaces the rows (by id) in one batch; nothing for no rows.
    virtual void upsertCatalog(const QString& scope, const std::vector<Json>& rows) = 0;
    // Replaces the whole scope in one batch; on failure the scope keeps its rows.
    // Of rows with the same id, the last one is kept.
    virtual void replaceCatalog(const QString& scope, const std::vector<Json>& rows) = 0;
    // Writes prepared rows in one batch, emptying the scope first when
    // `replace`; of rows with the same id the last one is kept.
    virtual void writeCatalogRows(const QString& scope, const std::vector<CatalogRowText>& rows, bool replace) = 0;
    // A slice of a pulled page: its rows (the scope emptied first when
    // `replace`) and the key-value records that go with them (its cursor) in
    // one batch, all or nothing. A store may commit it without waiting for
    // the disk: a power cut may then undo the last slices written, each
    // whole with its cursor, and the pull asks for them again.
    virtual void writeCatalogSlice(const QString& scope, const std::vector<CatalogRowText>& rows, bool replace,
                                   const KvWrites& writes);
    // Deletes up to `limit` rows of the scope in one batch; the number
    // deleted (fewer than limit: the scope is empty now).
    virtual int removeCatalogRows(const QString& scope, int limit) = 0;
    virtual void clearCatalog() = 0;

    // --- outbox -------------------------------------------------------------------------
    // Queues the operation as pending; a key already queued changes nothing.
    // Returns the stored item.
    virtual OutboxItem enqueue(const NewOutboxItem& item) = 0;
    // Stores a new document and queues the item that sends it, whose
    // payload is the document's "payload" (item.payload is not read): the
    // payload is written out once for both rows. Refuses and fails as
    // putDoc and enqueue do; the item is queued first.
    virtual void putDocQueued(const LocalDoc& doc, const NewOutboxItem& item) = 0;
    virtual std::optional<OutboxItem> outboxItem(const QString& idem) = 0;
    // In queue order, all or those of one status.
    virtual std::vector<OutboxItem> outbox(std::optional<OutboxStatus> status = std::nullopt, int limit = 1000) = 0;
    // Writes status, attempts, error, entity id and payload of the item with
    // the same key (nothing when unknown).
    virtual void updateOutbox(const OutboxItem& item) = 0;
    // The back office's verdict on an item: writes status, attempts, error
    // and entity id of the item with the same key (nothing when unknown) and
    // leaves its payload as stored, which a verdict never changes.
    virtual void storeVerdict(const OutboxItem& item) = 0;
    // Every status, 0 when it has no items.
    virtual std::map<OutboxStatus, int> outboxCounts() = 0;
    // Every item of that kind queued for the shift (its payload's
    // "shiftLocalId"), whatever its status, in queue order: all of them,
    // however long the queue.
    virtual std::vector<OutboxItem> outboxOfShift(const QString& kind, const QString& shiftLocalId) = 0;

    // --- transactions --------------------------------------------------------------------
    // Runs body(tx) and stores every write it made through tx together, or
    // none of them when it fails; its error reaches the caller unchanged.
    // Transactions run one at a time in call order. The body may await: its
    // writes are staged (reads through tx see them) and applied in one short
    // database transaction after it returns, so writes made elsewhere
    // meanwhile are never caught in its rollback. A body must not start
    // another transaction: through tx, or through the store before its
    // first await, that is a StateError; after an await the store cannot
    // tell and the call waits forever. So a body hands tx, never the store,
    // to the helpers it calls. Numbers taken with tx.nextSeq are only used
    // up when the body succeeds.
    //
    //     int n = co_await store.transaction([&](PosStore& tx) -> QCoro::Task<int> {
    //         const qint64 n = tx.nextSeq("sale");
    //         tx.putDoc(...);
    //         co_return n;
    //     });
    template <typename Body>
    auto transaction(Body body) -> std::invoke_result_t<Body&, PosStore&>;

protected:
    using TransactionBody = std::function<QCoro::Task<void>(PosStore& tx)>;
    virtual QCoro::Task<void> runTransaction(TransactionBody body) = 0;
};

template <typename Body>
auto PosStore::transaction(Body body) -> std::invoke_result_t<Body&, PosStore&>
{
    using Value = typename detail::TaskValue<std::invoke_result_t<Body&, PosStore&>>::type;
    // The wrapped bodies are locals, not temporaries of the co_await
    // expression (GCC 12 may destroy those twice).
    if constexpr (std::is_void_v<Value>) {
        TransactionBody wrapped = [&body](PosStore& tx) -> QCoro::Task<void> { co_await body(tx); };
        co_await runTransaction(std::move(wrapped));
    } else {
        std::optional<Value> result;
        TransactionBody wrapped = [&body, &result](PosStore& tx) -> QCoro::Task<void> {
            result.emplace(co_await body(tx));
        };
        co_await runTransaction(std::move(wrapped));
        co_return std::move(*result);
    }
}

} // namespace pos
