/*
 * Keeps the kitchen state in a key-value store as one head row plus one row for each element, and
 * rebuilds the state from those rows. Loading turns the rows into one JSON object that the state
 * reads in, then notes at which numbered place each element is stored. Saving runs the other way:
 * a plan for each part collects its writes and deletions, a single store call applies them, and
 * the noted places change only after that call returns. When it is not known what is stored, a
 * save first reads the rows again to learn their places. Both load paths start by forgetting what
 * was known, so a failed load leads to that reread.
 */
#include "restaurant/lan/kitchen_store.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/json_read.h"

#include <QFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace pos {

namespace {

const QString kHubKey = QStringLiteral("rest.hub");
constexpr int kPlaceDigits = 12;

using Part = KitchenState::Part;
// Arrays of rows, ids, records and plans are indexed by position in this list, so a new part needs
// its entry here, its own prefix and a larger size in each of those arrays.
constexpr std::array<Part, 5> kParts = {Part::tickets, Part::fires, Part::orders, Part::serverOrders, Part::cloudStatus};

// A part without a case of its own would end up with the cloudStatus prefix and mix its rows with
// that part's.
QString prefixOf(Part part)
{
    switch (part) {
    case Part::tickets: return QStringLiteral("rest.hub.ticket#");
    case Part::fires: return QStringLiteral("rest.hub.fire#");
    case Part::orders: return QStringLiteral("rest.hub.order#");
    case Part::serverOrders: return QStringLiteral("rest.hub.serverOrder#");
    case Part::cloudStatus: break;
    }
    return QStringLiteral("rest.hub.cloudStatus#");
}

// The element's own key inside a record: a ticket's "key", else "id".
const char* keyField(Part part)
{
    return part == Part::tickets ? "key" : "id";
}

using Rows = std::vector<std::pair<QString, QString>>;
using PartRows = std::array<Rows, 5>;
using PartRecords = std::array<std::vector<Json>, 5>;

// The rows stay in the order the store gives them. Everything built from them counts on that being
// key order, which is the part's own order.
PartRows readRows(PosStore& store)
{
    PartRows rows;
    for (std::size_t i = 0; i < kParts.size(); ++i)
        rows[i] = store.kvWithPrefix(prefixOf(kParts[i]));
    return rows;
}

bool anyRows(const PartRows& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const Rows& r) { return !r.empty(); });
}

// Adds a member without the ordered object's search for an equal key; a
// later equal key replaces the earlier one when the state reads it.
void appendMember(Json& object, const QString& key, Json value)
{
    // The ordered object is a vector of pairs underneath, and its own emplace scans the members
    // before adding. Appending through the vector base keeps thousands of records linear instead
    // of quadratic. The pointer is null for anything but an object, so callers must pass one.
    Json::object_t& members = *object.get_ptr<Json::object_t*>();
    members.Container::emplace_back(utf8(key), std::move(value));
}

// The head's member to add records to: its own value, or an empty one.
Json startOf(const Json& head, const char* key, bool list)
{
    const auto found = head.find(key);
    // A missing member and a null one both start empty, while one of the wrong kind throws:
    // "orders": null gives {}, but "orders": [] is a TypeError.
    if (found == head.end() || found->is_null())
        return list ? Json::array() : Json::object();
    if (list ? !found->is_array() : !found->is_object())
        throw TypeError(QStringLiteral("stored kitchen hub state: \"%1\" must be %2")
                            .arg(QString::fromUtf8(key), list ? QStringLiteral("a list") : QStringLiteral("an object")));
    return *found;
}

// One record of a part: a JSON object with its key as text.
Json recordOf(Part part, const std::pair<QString, QString>& row)
{
    std::optional<Json> record = tryParseJson(utf8(row.second));
    if (!record || !record->is_object())
        throw FormatError(QStringLiteral("stored kitchen record %1 is not a JSON object").arg(row.first));
    // The other parts are filed under their id in assemble(), which takes it as a string
    // reference, so a missing or non-text id has to stop here. Tickets go into a list as they are
    // and need no key for that.
    if (part != Part::tickets) {
        const auto id = record->find("id");
        if (id == record->end() || !id->is_string())
            throw FormatError(QStringLiteral("stored kitchen record %1 has no id").arg(row.first));
    }
    return std::move(*record);
}

// The stored state as one object, KitchenState::toJson's form: the head
// with each part's records (read by recordOf, taken here) after what the
// head holds of it (an earlier version's head holds all of it; `headHeld`
// tells whether it held any). Throws FormatError or TypeError for a form
// that does not read.
Json assemble(const QString& headText, PartRecords& records, bool* headHeld)
{
    const std::optional<Json> head = tryParseJson(utf8(headText));
    if (!head || !head->is_object())
        throw FormatError(QStringLiteral("stored kitchen hub state is not a JSON object"));
    *headHeld = false;
    // An empty list or object counts as held too; only a missing or null member does not. The
    // answer decides in taken() whether the state may be marked as stored right after loading.
    for (const char* key : {"tickets", "fires", "fireOrders", "orders", "serverOrders", "cloudStatus"}) {
        const auto found = head->find(key);
        *headHeld = *headHeld || (found != head->end() && !found->is_null());
    }
    Json tickets = startOf(*head, "tickets", true);
    Json fires = startOf(*head, "fires", true);
    Json fireOrders = startOf(*head, "fireOrders", false);
    Json fireDevices = startOf(*head, "fireDevices", false);
    Json orders = startOf(*head, "orders", false);
    Json serverOrders = startOf(*head, "serverOrders", false);
    Json cloudStatus = startOf(*head, "cloudStatus", false);
    // Records go in after whatever the head already held, in row order, so the order of the
    // resulting lists is the stored order.
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        const Part part = kParts[i];
        for (Json& record : records[i]) {
            if (part == Part::tickets) {
                tickets.push_back(std::move(record));
                continue;
            }
            const QString id = qstr(record["id"].get_ref<const std::string&>());
            switch (part) {
            // One fire record spreads over up to three members. {"id":"f1","order":"o1"} adds "f1"
            // to fires and "f1":"o1" to fireOrders, and leaves fireDevices alone because it has no
            // "device". A record without "order" gets null there.
            case Part::fires:
                fires.push_back(utf8(id));
                appendMember(fireOrders, id, record.value("order", Json()));
                if (record.contains("device"))
                    appendMember(fireDevices, id, record["device"]);
                break;
            case Part::orders: {
                // Built from named fields instead of moving the record, so the id serves only as
                // the member's key and an absent field becomes null.
                Json entry = Json::object();
                entry["number"] = record.value("number", Json());
                entry["type"] = record.value("type", Json());
                entry["tableName"] = record.value("tableName", Json());
                entry["done"] = record.value("done", Json());
                appendMember(orders, id, std::move(entry));
                break;
            }
            case Part::serverOrders: appendMember(serverOrders, id, record.value("local", Json())); break;
            case Part::cloudStatus: appendMember(cloudStatus, id, record.value("status", Json())); break;
            case Part::tickets: break;
            }
        }
    }
    Json json = Json::object();
    json["tickets"] = std::move(tickets);
    json["fires"] = std::move(fires);
    json["orders"] = std::move(orders);
    json["serverOrders"] = std::move(serverOrders);
    json["cloudStatus"] = std::move(cloudStatus);
    // The check comes first because reading an absent key from a const JSON object is undefined
    // behaviour; a key the head lacks stays out of the result.
    for (const char* key : {"seq", "seqDay"}) {
        if (head->contains(key))
            json[key] = (*head)[key];
    }
    json["fireOrders"] = std::move(fireOrders);
    if (!fireDevices.empty())
        json["fireDevices"] = std::move(fireDevices);
    return json;
}

} // namespace

// The zero padding makes text order agree with number order: place 7 ends in 000000000007 and
// sorts before place 10 in 000000000010, whereas a bare "10" would sort before "7".
QString KitchenStore::Records::keyOf(quint64 place) const
{
    return prefix + QStringLiteral("%1").arg(place, kPlaceDigits, 10, QLatin1Char('0'));
}

// The prefixes are set once and stay for the store's life; forget() clears places, texts and
// numbering but leaves them alone.
KitchenStore::KitchenStore()
{
    for (std::size_t i = 0; i < kParts.size(); ++i)
        m_parts[i].prefix = prefixOf(kParts[i]);
}

// loadInTurns() holds its own share of this flag, so a task that resumes after the store is gone
// can still read it.
KitchenStore::~KitchenStore() { *m_alive = false; }

// Milder than recordOf(): a row that does not parse gets an empty id instead of an exception, and
// adopt() then marks it for deletion. A save can thus replace rows that a load has refused.
void KitchenStore::readRecords(PosStore& store)
{
    const PartRows read = readRows(store);
    PartIds ids;
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        ids[i].reserve(read[i].size());
        for (const auto& row : read[i]) {
            const std::optional<Json> record = tryParseJson(utf8(row.second));
            ids[i].push_back(record && record->is_object() ? rows::textAt(*record, keyField(kParts[i])) : QString());
        }
    }
    adopt(read, ids);
}

// Expects ids to run parallel to the rows. If places 3 and 5 both hold element "a", "a" ends at
// place 5, the key of place 3 is queued for deletion and the next free place is 6. The queue is
// only added to here; callers empty it beforehand.
void KitchenStore::adopt(const PartRows& read, const PartIds& ids)
{
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        Records& records = m_parts[i];
        records.places.clear();
        records.texts.clear();
        records.next = 1;
        for (std::size_t at = 0; at < read[i].size(); ++at) {
            const auto& [key, text] = read[i][at];
            bool ok = false;
            const quint64 place = key.mid(records.prefix.size()).toULongLong(&ok);
            // Raised even for a row that is dropped below, so that a new place does not land on a
            // key which the same save deletes.
            if (ok)
                records.next = std::max(records.next, place + 1);
            const QString& id = ids[i][at];
            // A record that does not read, or an element's earlier record,
            // goes with the next save.
            if (!ok || id.isEmpty()) {
                m_dropped.push_back(key);
                continue;
            }
            if (const auto it = records.places.constFind(id); it != records.places.cend())
                m_dropped.push_back(records.keyOf(*it));
            records.places.insert(id, place);
            records.texts.insert(id, text.toStdString());
        }
    }
}

void KitchenStore::forget()
{
    m_known = false;
    m_headKnown = false;
    m_head.clear();
    m_dropped.clear();
    for (Records& records : m_parts) {
        records.places.clear();
        records.texts.clear();
        records.next = 1;
    }
}

bool KitchenStore::load(PosStore& store, KitchenState& state, QString* kept)
{
    // Forgetting first means that each way out before taken(), be it nothing stored or an
    // exception, leaves m_known false, and the next save then plans every element.
    forget();
    const std::optional<QString> head = store.kv(kHubKey);
    const PartRows rows = readRows(store);
    if (!head && !anyRows(rows))
        return false;
    PartRecords records;
    // Parsing sits inside the try so that a single unreadable record still gets the whole stored
    // text kept aside before the exception goes on.
    try {
        for (std::size_t i = 0; i < kParts.size(); ++i) {
            records[i].reserve(rows[i].size());
            for (const auto& row : rows[i])
                records[i].push_back(recordOf(kParts[i], row));
        }
    } catch (...) {
        keepAside(head, rows, kept);
        throw;
    }
    take(head, rows, records, state, kept);
    return true;
}

// The caller must keep `state` and `kept` valid until the task ends, as both are used after the
// await. The store is read only before it.
QCoro::Task<bool> KitchenStore::loadInTurns(PosStore& store, KitchenState& state, QString* kept)
{
    forget();
    const std::optional<QString> head = store.kv(kHubKey);
    const PartRows rows = readRows(store);
    if (!head && !anyRows(rows))
        co_return false;
    // What the worker reads, shared with it: it owns nothing of the loop's.
    struct Read {
        KitchenState state;
        PartIds ids;
        bool headHeld = false;
        std::exception_ptr error;
    };
    auto read = std::make_shared<Read>(Read{state.emptyLike(), {}, false, {}});
    // The clock is asked and the empty state made on the loop's side, so the worker never reaches
    // into `state`.
    const QDateTime now = state.clock()();
    // Made before it is awaited: a temporary in the awaited expression
    // would be destroyed twice (GCC 12).
    QFuture<void> reading = QtConcurrent::run([read, head, rows, now] {
        try {
            PartRecords records;
            for (std::size_t i = 0; i < kParts.size(); ++i) {
                records[i].reserve(rows[i].size());
                for (const auto& row : rows[i])
                    records[i].push_back(recordOf(kParts[i], row));
            }
            // Must come before assemble(), which moves the ticket records out and would leave no
            // keys to read.
            read->ids = idsOf(records);
            if (!head)
                throw FormatError(QStringLiteral("stored kitchen records without their hub state"));
            read->state.loadJson(assemble(*head, records, &read->headHeld), now);
            read->state.prepareBoard();
        } catch (...) {
            // Carried in the shared result so that the original exception is rethrown on the loop,
            // after the text was kept aside. QtConcurrent passes on only QException types
            // unchanged.
            read->error = std::current_exception();
        }
    });
    // The task needs its own copy: after the await `this` may be destroyed, and m_alive with it.
    const std::shared_ptr<bool> alive = m_alive;
    co_await reading;
    if (!*alive)
        co_return false;
    if (read->error) {
        keepAside(head, rows, kept);
        std::rethrow_exception(read->error);
    }
    state.takeLoaded(std::move(read->state));
    // The head is present here, because the worker reports an error when it is missing and that
    // error was rethrown above.
    taken(*head, rows, read->ids, read->headHeld, state);
    co_return true;
}

// Without a head the text begins with an empty line: rows r1 and r2 give "", "r1" and "r2" on
// three lines. The first line therefore stands for the head in either case.
void KitchenStore::keepAside(const std::optional<QString>& head, const PartRows& rows, QString* kept)
{
    if (!kept)
        return;
    QString text = head.value_or(QString());
    for (const auto& part : rows) {
        for (const auto& row : part)
            text += QLatin1Char('\n') + row.second;
    }
    *kept = text;
}

KitchenStore::PartIds KitchenStore::idsOf(const PartRecords& records)
{
    PartIds ids;
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        ids[i].reserve(records[i].size());
        for (const Json& record : records[i])
            ids[i].push_back(rows::textAt(record, keyField(kParts[i])));
    }
    return ids;
}

void KitchenStore::take(const std::optional<QString>& head, const PartRows& rows, PartRecords& records,
                        KitchenState& state, QString* kept)
{
    // Each record's element key, read before the records go into the state.
    const PartIds ids = idsOf(records);
    bool headHeld = false;
    try {
        if (!head)
            throw FormatError(QStringLiteral("stored kitchen records without their hub state"));
        state.loadJson(assemble(*head, records, &headHeld));
    } catch (...) {
        keepAside(head, rows, kept);
        // Not known: the next save reads the records again and replaces
        // every one.
        throw;
    }
    taken(*head, rows, ids, headHeld, state);
}

void KitchenStore::taken(const QString& head, const PartRows& rows, const PartIds& ids, bool headHeld,
                         KitchenState& state)
{
    adopt(rows, ids);
    // Kept exactly as stored, since save() compares it with the state's head text and leaves the
    // row alone when the two are equal.
    m_head = utf8(head);
    m_headKnown = true;
    m_known = true;
    // Records this version wrote hold the state as read: the first save
    // writes only what changes after it. A head of an earlier version that
    // holds part of the state moves it to records with the first save,
    // which compares every element with what was read.
    if (!headHeld)
        state.markStored();
}

// Goes through all of a part's elements. With a, b, c at places 1, 2, 3, next at 4 and the state
// now ordered a, c, b: a stays at 1 and c at 3, but b's place 2 is not above 3, so its old row is
// deleted and b is written at 4. Reading by key then gives a, c, b.
void KitchenStore::planWhole(const KitchenState& state, Part part, Records& records, Plan& plan,
                             PosStore::KvWrites& writes) const
{
    const std::vector<QString> keys = state.keys(part);
    QSet<QString> held;
    held.reserve(qsizetype(keys.size()));
    quint64 next = records.next;
    // The places must rise along the part's order: an element found before
    // one it now follows moves to a new place last.
    quint64 last = 0;
    for (const QString& key : keys) {
        held.insert(key);
        std::string text = state.recordText(part, key);
        const auto it = records.places.constFind(key);
        const bool known = it != records.places.cend();
        const bool inOrder = known && *it > last;
        if (inOrder) {
            // Texts are there only between reading the rows and the next successful save. A whole
            // pass after that finds nothing to compare and writes each element again, at its old
            // place where the order allows.
            const auto stored = records.texts.constFind(key);
            if (stored != records.texts.cend() && *stored == text) {
                last = *it;
                continue;
            }
        }
        if (known && !inOrder)
            writes.emplace_back(records.keyOf(*it), std::nullopt);
        const quint64 place = inOrder ? *it : next++;
        last = place;
        writes.emplace_back(records.keyOf(place), QString::fromStdString(text));
        plan.placed.emplace_back(key, place);
    }
    // What is stored but no longer in the state is deleted; without this pass it would come back
    // with the next load.
    for (auto it = records.places.cbegin(); it != records.places.cend(); ++it) {
        if (!held.contains(it.key())) {
            writes.emplace_back(records.keyOf(*it), std::nullopt);
            plan.gone.push_back(it.key());
        }
    }
    plan.next = next;
}

// Touches only the elements named in the changes. With a at 1, b at 2 and next at 3: a changed in
// place overwrites row 1, b moved deletes row 2 and is written at 3, and a new c goes to 4.
void KitchenStore::planChanges(const KitchenState& state, Part part, const std::vector<KitchenState::PartChange>& changes,
                               const Records& records, Plan& plan, PosStore::KvWrites& writes)
{
    quint64 next = records.next;
    // Held ones come first, in the part's order: new places rise with it.
    for (const KitchenState::PartChange& change : changes) {
        const auto it = records.places.constFind(change.key);
        const bool known = it != records.places.cend();
        if (!change.held) {
            // An element that came and went between two saves has no row, so there is nothing to
            // delete.
            if (known) {
                writes.emplace_back(records.keyOf(*it), std::nullopt);
                plan.gone.push_back(change.key);
            }
            continue;
        }
        const QString text = QString::fromStdString(state.recordText(part, change.key));
        if (known && !change.moved) {
            writes.emplace_back(records.keyOf(*it), text);
            continue;
        }
        if (known)
            writes.emplace_back(records.keyOf(*it), std::nullopt);
        const quint64 place = next++;
        writes.emplace_back(records.keyOf(place), text);
        plan.placed.emplace_back(change.key, place);
    }
    plan.next = next;
}

void KitchenStore::save(PosStore& store, KitchenState& state)
{
    // The rows are read again to learn which keys must be replaced or deleted. The queue is
    // emptied first because a failed save before this one may have filled it with the same keys.
    // An unknown head makes the head row part of the writes.
    if (!m_known) {
        m_dropped.clear();
        readRecords(store);
        m_headKnown = false;
    }
    PosStore::KvWrites writes;
    for (const QString& key : m_dropped)
        writes.emplace_back(key, std::nullopt);
    std::array<Plan, 5> plans;
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        bool whole = false;
        const std::vector<KitchenState::PartChange> changes = state.changes(kParts[i], whole);
        if (!m_known || whole)
            planWhole(state, kParts[i], m_parts[i], plans[i], writes);
        else
            planChanges(state, kParts[i], changes, m_parts[i], plans[i], writes);
    }
    std::string head = state.headText();
    const bool headChanged = !m_headKnown || head != m_head;
    if (headChanged)
        writes.emplace_back(kHubKey, QString::fromStdString(head));
    // If this throws, nothing below runs: places, head and the state's changes stay as they were,
    // and the next save plans the same work again.
    store.setKvs(writes);

    for (std::size_t i = 0; i < kParts.size(); ++i) {
        Records& records = m_parts[i];
        for (const auto& [key, place] : plans[i].placed)
            records.places.insert(key, place);
        for (const QString& key : plans[i].gone)
            records.places.remove(key);
        records.next = std::max(records.next, plans[i].next);
        // The rows may have just been rewritten, so the texts read earlier no longer tell what is
        // stored.
        records.texts.clear();
    }
    m_dropped.clear();
    if (headChanged)
        m_head = std::move(head);
    m_headKnown = true;
    m_known = true;
    state.markStored();
}

// Takes the keys from the store itself, not from the noted places, so rows this object never read
// are deleted too. Forgetting comes last: a failed write leaves the bookkeeping as it was.
void KitchenStore::remove(PosStore& store)
{
    PosStore::KvWrites writes;
    for (const Rows& part : readRows(store)) {
        for (const auto& row : part)
            writes.emplace_back(row.first, std::nullopt);
    }
    writes.emplace_back(kHubKey, std::nullopt);
    store.setKvs(writes);
    forget();
}

std::optional<Json> KitchenStore::stored(PosStore& store)
{
    const std::optional<QString> head = store.kv(kHubKey);
    const PartRows rows = readRows(store);
    if (!head && !anyRows(rows))
        return std::nullopt;
    PartRecords records;
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        for (const auto& row : rows[i])
            records[i].push_back(recordOf(kParts[i], row));
    }
    bool headHeld = false;
    // Unlike load(), records without a head are accepted here and the result then has no
    // numbering. A record that does not read still throws.
    return assemble(head.value_or(QStringLiteral("{}")), records, &headHeld);
}

} // namespace pos
