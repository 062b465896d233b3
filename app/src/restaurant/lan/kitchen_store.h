#pragma once

#include "restaurant/lan/kitchen_state.h"
#include "store/pos_store.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pos {

// The kitchen state in the store, every element a record of its own, so
// that a change writes what it changed and nothing else, in one database
// transaction: the tickets under "rest.hub.ticket#…", the handled fires
// under "rest.hub.fire#…", the orders under "rest.hub.order#…", the
// back-office orders under "rest.hub.serverOrder#…" and statuses under
// "rest.hub.cloudStatus#…" (each record's key ends in its place, twelve
// digits, so that the records read back in key order are the part in its
// order; the element's own key is inside the record), and what is left,
// the day's numbering, under "rest.hub".
//
// The state tells which elements it changed (KitchenState::changes); only
// those are made into text and written. Earlier versions kept the whole
// state under "rest.hub", or all of it but the tickets: either is read as
// it stands and the next save moves it to the records, in the same
// transaction.
class KitchenStore {
public:
    KitchenStore();
    ~KitchenStore();
    KitchenStore(const KitchenStore&) = delete;
    KitchenStore& operator=(const KitchenStore&) = delete;

    // Reads the stored state into `state` (KitchenState::loadJson); false
    // when none is stored. A form that does not read throws as loadJson
    // does and leaves `state` as it was; `kept` then holds the stored text
    // (the head and every record, one a line) to keep aside, and the next
    // save replaces it.
    bool load(PosStore& store, KitchenState& state, QString* kept = nullptr);
    // As load(), with the records parsed and read into a state of their own
    // on a worker thread, the loop turning meanwhile: thousands of held
    // tickets do not hold it. `state` is not touched until they are read.
    // A store destroyed meanwhile (its device stopped) loads nothing: the
    // task then gives false and touches neither the store nor `state`.
    QCoro::Task<bool> loadInTurns(PosStore& store, KitchenState& state, QString* kept = nullptr);
    // Writes what changed since the last save or load, then tells the state
    // it is stored. On a failed write nothing is taken as written.
    void save(PosStore& store, KitchenState& state);
    // Deletes the stored state and forgets it.
    void remove(PosStore& store);

    // The whole stored state as KitchenState::toJson gives it, none when
    // nothing is stored. For tests and tools.
    static std::optional<Json> stored(PosStore& store);

private:
    using Part = KitchenState::Part;

    // The records of one part: where each element is stored.
    struct Records {
        QString prefix;
        QHash<QString, quint64> places;
        // The texts as read, until the first save has compared them.
        QHash<QString, std::string> texts;
        quint64 next = 1;
        QString keyOf(quint64 place) const;
    };
    // What one save changes in the records, taken once the write went
    // through.
    struct Plan {
        std::vector<std::pair<QString, quint64>> placed;
        std::vector<QString> gone;
        quint64 next = 1;
    };

    using PartRows = std::array<std::vector<std::pair<QString, QString>>, 5>;
    using PartRecords = std::array<std::vector<Json>, 5>;
    // The element key of each row, empty where the row does not read.
    using PartIds = std::array<std::vector<QString>, 5>;
    void readRecords(PosStore& store);
    // Knows nothing of what is stored.
    void forget();
    void adopt(const PartRows& read, const PartIds& ids);
    static void keepAside(const std::optional<QString>& head, const PartRows& rows, QString* kept);
    static PartIds idsOf(const PartRecords& records);
    // Loads the records read into the state and takes them as stored.
    void take(const std::optional<QString>& head, const PartRows& rows, PartRecords& records, KitchenState& state,
              QString* kept);
    // The records read are in the state: they are what is stored.
    void taken(const QString& head, const PartRows& rows, const PartIds& ids, bool headHeld, KitchenState& state);
    void planWhole(const KitchenState& state, Part part, Records& records, Plan& plan, PosStore::KvWrites& writes) const;
    static void planChanges(const KitchenState& state, Part part, const std::vector<KitchenState::PartChange>& changes,
                            const Records& records, Plan& plan, PosStore::KvWrites& writes);

    std::array<Records, 5> m_parts;
    // Record keys to delete with the next save (records that did not read).
    std::vector<QString> m_dropped;
    std::string m_head;
    bool m_headKnown = false;
    // The records in the store are known (read or written by this store).
    bool m_known = false;
    // False once this store is destroyed: a read on the worker comes back
    // to it only while it stands.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pos
