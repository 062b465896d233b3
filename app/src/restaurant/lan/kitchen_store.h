#pragma once

#include "restaurant/lan/kitchen_state.h"
#include "restaurant/stored_rows.h"

#include <QString>

#include <optional>
#include <string>

namespace pos {

class PosStore;

// The kitchen state in the store: the state without its tickets under
// "rest.hub", each ticket a record of its own under "rest.hub.ticket#…"
// (StoredRows), so that a change writes the tickets it changed and the
// small rest, in one database transaction. A "rest.hub" of an earlier
// version holds the tickets too; it is read as it stands and the next save
// moves its tickets to their records in the same transaction.
class KitchenStore {
public:
    KitchenStore();

    // Reads the stored state into `state` (KitchenState::loadJson); false
    // when none is stored. A form that does not read throws as loadJson
    // does and leaves `state` as it was; `kept` then holds the stored text
    // (the state and its tickets as one JSON text) to keep aside, and the
    // next save replaces it.
    bool load(PosStore& store, KitchenState& state, QString* kept = nullptr);
    // Writes what changed since the last save or load.
    void save(PosStore& store, const KitchenState& state);
    // Deletes the stored state and forgets it.
    void remove(PosStore& store);

    // The whole stored state as KitchenState::toJson gives it, none when
    // nothing is stored. For tests and tools.
    static std::optional<Json> stored(PosStore& store);

private:
    StoredRows m_tickets;
    std::string m_rest;
    bool m_restKnown = false;
};

} // namespace pos
