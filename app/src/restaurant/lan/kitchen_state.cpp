/*
 * Holds the kitchen's live state: tickets, their orders, the fires already taken and the links to
 * back-office ids. Fires from devices and tickets from the back office meet here and are joined by
 * order, station and course, so that the same items do not stand on two tickets. Changes go into
 * keyed maps that remember what was touched. That record feeds the board and the load counts,
 * which updateBoardView refreshes on demand, and the piecewise store, which reads changes and
 * recordText and ends with markStored.
 */
#include "restaurant/lan/kitchen_state.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "core/riyadh_time.h"
#include "restaurant/rest_json.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace pos {

namespace rj = restjson;

namespace {

const QString kStoredWhat = QStringLiteral("stored kitchen state");

const QString kNew = QStringLiteral("new");
const QString kPreparing = QStringLiteral("preparing");
const QString kReady = QStringLiteral("ready");
const QString kBumped = QStringLiteral("bumped");
const QString kRecalled = QStringLiteral("recalled");

// Ready and bumped both count as finished. Recalled does not, so recalling one ticket makes its
// whole order unready again.
bool isDone(const QString& status)
{
    return status == kReady || status == kBumped;
}

// The status an action word leads to; none for "priority" and unknown words.
std::optional<QString> statusOf(const QString& word)
{
    if (word == QLatin1String("start"))
        return kPreparing;
    if (word == QLatin1String("ready"))
        return kReady;
    if (word == QLatin1String("bump"))
        return kBumped;
    if (word == QLatin1String("recall"))
        return kRecalled;
    return std::nullopt;
}

bool isActionWord(const QString& word)
{
    return statusOf(word) || word == QLatin1String("priority");
}

// How far along a status is, so that replayFor can compare two sides. New, recalled and unknown
// words rank 0: a recalled ticket counts as not begun.
int rank(const QString& status)
{
    if (status == kPreparing)
        return 1;
    if (status == kReady)
        return 2;
    if (status == kBumped)
        return 3;
    return 0;
}

// Folds an empty text into none, so that callers need a single test before they use an id as a key
// or keep a number.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The course a ticket of the hub stands under: the kitchen's last course
// takes every later one. A back-office ticket keeps the course it came with
// and is joined by this.
int heldCourse(int course)
{
    return std::clamp(course, 1, LanFireItem::kMaxCourse);
}

// Order "A", station "S1", course 2 and fire "F9" give "A|S1|2|F9". The fire id has to stay last,
// because fireIdOfKey cuts at the last bar. It also keeps apart the tickets of two fires for the
// same order, station and course.
QString ticketKey(const QString& orderLocalId, const QString& stationId, int course, const QString& fireId)
{
    return QStringList{orderLocalId, stationId, QString::number(course), fireId}.join(QLatin1Char('|'));
}

// The fire id a ticket made here carries (the last part of its key).
QString fireIdOfKey(const QString& key)
{
    const qsizetype bar = key.lastIndexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : key.mid(bar + 1);
}

// The member under key: an object, or an empty one when missing or null.
const Json& objectAt(const Json& json, const char* key)
{
    // Static because a reference is returned: a local object would be gone before the caller reads
    // it.
    static const Json empty = Json::object();
    const Json& value = rj::at(json, key);
    if (value.is_null())
        return empty;
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1: \"%2\" must be an object").arg(kStoredWhat, QString::fromUtf8(key)));
    return value;
}

// The list counterpart of objectAt: missing or null reads as an empty list, another kind refuses
// the stored form.
const Json& arrayAt(const Json& json, const char* key)
{
    static const Json empty = Json::array();
    const Json& value = rj::at(json, key);
    if (value.is_null())
        return empty;
    if (!value.is_array())
        throw TypeError(QStringLiteral("%1: \"%2\" must be a list").arg(kStoredWhat, QString::fromUtf8(key)));
    return value;
}

// Keeps an empty text as an empty text, unlike the reader of a fire, which turns it into none.
std::optional<QString> textOrNullIn(const Json& json, const char* key, const QString& what)
{
    const Json& value = rj::at(json, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw TypeError(QStringLiteral("%1: \"%2\" must be a text or null").arg(what, QString::fromUtf8(key)));
    return qstr(value.get_ref<const std::string&>());
}

} // namespace

KitchenState::KitchenState(ClockFn clock, std::vector<StationRoute> routes, std::vector<KitchenStation> stations)
    : m_clock(std::move(clock))
    , m_routes(std::move(routes))
    , m_stations(std::move(stations))
{
}

// Works for later fires only. Routes are looked up while a fire is split into tickets, and tickets
// already held keep their station.
void KitchenState::setSetup(std::vector<StationRoute> routes, std::vector<KitchenStation> stations)
{
    m_routes = std::move(routes);
    m_stations = std::move(stations);
}

// New tickets and changed ones both come through here. Putting a new Held with an empty text also
// discards the cached JSON, so ticketText renders the ticket again. A held ticket edited in place
// would go on being sent and stored with its old text.
void KitchenState::store(const KdsTicket& ticket)
{
    m_tickets.put(ticket.key, Held{ticket, {}});
    if (ticket.serverId && !ticket.serverId->isEmpty())
        m_keyByServerId.insert(*ticket.serverId, ticket.key);
}

// The pointer leads into the map, so it must not be kept across a change of the tickets.
const KdsTicket* KitchenState::ticket(const QString& key) const
{
    const Held* held = m_tickets.find(key);
    return held ? &held->ticket : nullptr;
}

const KdsTicket* KitchenState::findByServerId(const QString& serverId) const
{
    // Every ticket is stored through store(), so the index names the ticket
    // that took the id last; one that went since is no longer held.
    const auto it = m_keyByServerId.constFind(serverId);
    if (it == m_keyByServerId.cend())
        return nullptr;
    const Held* held = m_tickets.find(*it);
    return held && held->ticket.serverId == serverId ? &held->ticket : nullptr;
}

const KdsTicket* KitchenState::ticketByServerId(const QString& serverId) const
{
    return findByServerId(serverId);
}

// An unknown order and one with an empty number both give none, so that callers do not replace a
// ticket's number with an empty one.
std::optional<QString> KitchenState::entryNumber(const QString& orderLocalId) const
{
    const KitchenOrderEntry* entry = m_orders.find(orderLocalId);
    if (!entry || entry->number.isEmpty())
        return std::nullopt;
    return entry->number;
}

// Checks the fire, settles its order and number, groups the items by station and course and stores
// one ticket for each group. Whether the hub has room for the device is not asked here:
// applyHubFrame does that through fullFor before it calls.
KitchenChange KitchenState::fire(const LanFire& fire, const QString& device)
{
    // Checked whole before anything is remembered.
    if (fire.fireId.isEmpty())
        throw ArgumentError(QStringLiteral("kitchen fire: the fire id is missing"));
    if (fire.orderLocalId.isEmpty())
        throw ArgumentError(QStringLiteral("kitchen fire %1: the order's local id is missing").arg(fire.fireId));
    // The quantities are parsed before the fire id is recorded. If a bad one threw after that, a
    // corrected resend under the same id would be taken as known and make no ticket.
    std::vector<Dec> quantities;
    quantities.reserve(fire.items.size());
    for (const LanFireItem& item : fire.items) {
        const std::optional<Dec> qty = Dec::tryParse(item.qty);
        if (!qty)
            throw FormatError(
                QStringLiteral("kitchen fire %1: the quantity of item %2 is not a decimal").arg(fire.fireId, item.key),
                item.qty);
        quantities.push_back(*qty);
    }

    KitchenChange change;
    // A resend gets its order's number back for the answer and nothing else, so that no ticket is
    // made or sent twice.
    if (knowsFire(fire.fireId)) {
        change.number = entryNumber(fire.orderLocalId);
        return change;
    }

    // The order as the hub knows it: by its local id, else by the stand-in
    // of its back-office order.
    const std::optional<QString> orderId = nonEmpty(fire.orderId);
    const KitchenOrderEntry* existing = m_orders.find(fire.orderLocalId);
    if (!existing && orderId)
        existing = m_orders.find(QStringLiteral("srv:") + *orderId);

    // The device is kept by fire, not by ticket; countActive and deviceOf find it again through
    // the fire id in the ticket's key. A fire of the hub device itself has no device and leaves no
    // entry.
    if (!device.isEmpty())
        m_fireDevices.insert(fire.fireId, device);
    // Recorded before the return for finished orders below, so that a resend of such a fire is
    // recognised too.
    m_fires.put(fire.fireId, fire.orderLocalId);
    // A finished order (paid, cancelled or done) stays finished: a fire
    // that reaches the hub after that, such as one a device kept for
    // hours, is acknowledged and makes nothing.
    if (existing && existing->done) {
        if (!existing->number.isEmpty())
            change.number = existing->number;
        return change;
    }
    // Lets a later back-office ticket that carries only its own order id find this local order.
    if (orderId)
        m_serverOrders.put(*orderId, fire.orderLocalId);

    // An order keeps the number it was given (by this hub, an earlier one
    // or the back office): the tickets, the board and the ordering device
    // (through the ack) show that one.
    QString number;
    if (existing && !existing->number.isEmpty())
        number = existing->number;
    else
        number = numberFor(nonEmpty(fire.number), fire.orderLocalId);
    // Read from `existing` before the put below, which may replace or move the entry it points to.
    // A fire without a table name keeps the one known so far.
    const std::optional<QString> tableName = fire.tableName ? fire.tableName : (existing ? existing->tableName : std::nullopt);
    // Replaces the whole entry, so the order type is that of the latest fire. Writing false for
    // done reopens nothing, because a finished order has already returned.
    m_orders.put(fire.orderLocalId, KitchenOrderEntry{false, number, tableName, fire.type});

    // Items grouped by station and course, groups in the order of their
    // first item.
    struct Group {
        QString stationId;
        int course;
        std::vector<KdsItem> items;
    };
    std::vector<Group> groups;
    // Walked by index because `quantities` runs parallel to the items.
    for (std::size_t i = 0; i < fire.items.size(); ++i) {
        const LanFireItem& item = fire.items[i];
        const std::optional<QString> station = routeStation(item.categoryId, fire.type, item.productId, m_routes, m_stations);
        // Happens when the setup has no stations: the item gets no ticket, yet the fire stays
        // recorded and is answered with a number.
        if (!station)
            continue;
        // Grouped by the course the ticket will stand under, so items of courses 3 and 5 share one
        // ticket.
        const int course = heldCourse(item.course);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.stationId == *station && g.course == course;
        });
        // The insertion may move the vector's elements, so the iterator it returns replaces the
        // old one.
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{*station, course, {}});
        KdsItem kds;
        kds.id = item.key;
        kds.nameAr = item.nameAr;
        kds.nameEn = item.nameEn;
        kds.qty = quantities[i];
        kds.modifiers = item.modifiers;
        kds.notes = item.notes;
        kds.seat = item.seat;
        kds.status = QStringLiteral("fired");
        kds.modifiersEn = item.modifiersEn;
        kds.combo = item.combo;
        group->items.push_back(std::move(kds));
    }

    // A hub that holds as many tickets as it keeps makes room from the
    // finished ones, well ahead, so that this is seldom done.
    if (ticketCount() + qsizetype(groups.size()) > kMaxHeldTickets)
        dropFinished(kMaxHeldTickets - kMaxHeldTickets / 10 - qsizetype(groups.size()));
    for (Group& group : groups) {
        // The back office's ticket for these items may have come first: it
        // becomes this group's ticket rather than a second one.
        const std::optional<KdsTicket> claimed = claimCloudTicket(fire, group.stationId, group.course);
        KdsTicket ticket;
        ticket.key = ticketKey(fire.orderLocalId, group.stationId, group.course, fire.fireId);
        ticket.stationId = group.stationId;
        ticket.course = group.course;
        ticket.orderId = fire.orderId;
        ticket.orderLocalId = fire.orderLocalId;
        ticket.type = fire.type;
        ticket.tableName = fire.tableName;
        ticket.notes = fire.notes;
        ticket.source = fire.source;
        ticket.sourceEn = fire.sourceEn;
        ticket.number = number;
        ticket.status = kNew;
        // A fire without a valid time takes the hub's clock: joining tickets, pruning and the
        // board all compare this time.
        ticket.firedAt = fire.at.isValid() ? fire.at : m_clock();
        ticket.items = std::move(group.items);
        if (claimed) {
            // It keeps what the kitchen did to it in the back office.
            ticket.serverId = claimed->serverId;
            // From here the claimed ticket's values replace the fresh ones, so a ticket already
            // being prepared in the back office does not start again as new.
            ticket.orderId = claimed->orderId ? claimed->orderId : fire.orderId;
            ticket.status = claimed->status;
            ticket.priority = claimed->priority;
            ticket.readyAt = claimed->readyAt;
            // The earlier of the two times stays, so that joining does not make the ticket look
            // younger than it is.
            if (claimed->firedAt < ticket.firedAt)
                ticket.firedAt = claimed->firedAt;
        }
        // Stored as a copy first, because the ticket is moved into the change right after.
        store(ticket);
        change.tickets.push_back(std::move(ticket));
    }
    if (orderId)
        dropStandIn(*orderId);
    change.boardChanged = true;
    change.number = number;
    return change;
}

// Takes the matching ticket out of the map and returns a copy, which fire stores again under its
// own key. In between, the index of back-office ids still names the old key, so the caller has to
// store the ticket with its id at once.
std::optional<KdsTicket> KitchenState::claimCloudTicket(const LanFire& fire, const QString& stationId, int course)
{
    // The mirror of cloudTicket's match: the earliest back-office ticket of
    // the order, station and course that no fire has taken yet (one a fire
    // took is held under the fire's key, not its back-office id).
    const std::optional<QString> orderId = nonEmpty(fire.orderId);
    const KdsTicket* match = nullptr;
    for (const auto& [key, held] : m_tickets) {
        const KdsTicket& candidate = held.ticket;
        if (!candidate.serverId || key != *candidate.serverId || candidate.stationId != stationId
            || heldCourse(candidate.course) != course)
            continue;
        const bool sameOrder = candidate.orderLocalId == fire.orderLocalId || (orderId && candidate.orderId == orderId);
        if (!sameOrder)
            continue;
        if (!match || candidate.firedAt < match->firedAt)
            match = &candidate;
    }
    if (!match)
        return std::nullopt;
    // Copied before the erase, since `match` points at the element that goes. The key is copied as
    // well for the comparison while erasing.
    KdsTicket taken = *match;
    const QString key = taken.key;
    m_tickets.eraseIf([&](const QString& k, const Held&) { return k == key; });
    return taken;
}

void KitchenState::dropStandIn(const QString& orderId)
{
    // The stand-in entry of a back-office order goes once nothing is left
    // under it.
    const QString standIn = QStringLiteral("srv:") + orderId;
    if (!m_orders.find(standIn))
        return;
    const bool used = std::any_of(m_tickets.begin(), m_tickets.end(),
                                  [&](const auto& item) { return item.second.ticket.orderLocalId == standIn; });
    if (!used)
        m_orders.eraseIf([&](const QString& id, const KitchenOrderEntry&) { return id == standIn; });
}

// Removes the oldest bumped tickets until `keep` are left. Tickets in any other status stay, so
// more than `keep` may remain. The call in fire aims a tenth below the limit: with a limit of 1000
// and 3 new groups it would keep 1000 - 100 - 3 = 897.
void KitchenState::dropFinished(qsizetype keep)
{
    qsizetype over = ticketCount() - std::max<qsizetype>(keep, 0);
    if (over <= 0)
        return;
    // Tickets stand in the order they came, so the first bumped ones are
    // the oldest.
    m_tickets.eraseIf([&](const QString&, const Held& held) {
        if (over <= 0 || held.ticket.status != kBumped)
            return false;
        --over;
        return true;
    });
    // Done after the erase, by looking up each key: ids of tickets that went would otherwise pile
    // up in the index.
    m_keyByServerId.removeIf([this](const QHash<QString, QString>::iterator it) { return !m_tickets.find(it.value()); });
}

// Keeps the number that came with the order unless another order holds it, and counts a new one
// otherwise. A kept number is noted, so that the counter does not give it out again later the same
// day.
QString KitchenState::numberFor(const std::optional<QString>& carried, const QString& orderLocalId)
{
    if (carried && !carried->isEmpty()) {
        const bool taken = std::any_of(m_orders.begin(), m_orders.end(), [&](const auto& item) {
            // The order's own entry is no clash, so asking again for the same order keeps its
            // number.
            return item.first != orderLocalId && item.second.number == *carried;
        });
        if (!taken) {
            noteNumber(*carried);
            return *carried;
        }
    }
    return nextNumber();
}

void KitchenState::noteNumber(const QString& number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    // Numbers that print back exactly as they came move the counter: "12" does, while "012", "+12"
    // and "A12" leave it alone.
    if (!ok || n <= 0 || number != QString::number(n))
        return;
    const QString day = riyadhDate(m_clock());
    // The counter belongs to one Riyadh day. It is reset before the carried number is applied, so
    // a first number 7 on a new day makes the next counted one 8.
    if (day != m_seqDay) {
        m_seqDay = day;
        m_seq = 0;
    }
    // Moves forward only: with the counter at 20, a carried 15 changes nothing and a carried 25
    // makes the next number 26.
    m_seq = std::max(m_seq, n);
}

// Counts from 1 again at the first number asked for on a new Riyadh day, whatever the counter had
// reached before.
QString KitchenState::nextNumber()
{
    const QString day = riyadhDate(m_clock());
    if (day != m_seqDay) {
        m_seqDay = day;
        m_seq = 0;
    }
    ++m_seq;
    return QString::number(m_seq);
}

KitchenChange KitchenState::action(const QString& key, const QString& word)
{
    return applyAction(key, word, true);
}

// Serves both the branch's own actions and events from the back office. For the latter tellCloud
// is false, so that an event is not sent back to where it came from.
KitchenChange KitchenState::applyAction(const QString& key, const QString& word, bool tellCloud)
{
    const Held* held = m_tickets.find(key);
    // An unknown ticket or word gives an empty change rather than an error.
    if (!held || !isActionWord(word))
        return {};
    const KdsTicket& current = held->ticket;
    // Worked on as a copy, because store replaces the held ticket that `current` refers to.
    KdsTicket next = current;
    if (word == QLatin1String("start")) {
        next.status = kPreparing;
    } else if (word == QLatin1String("ready")) {
        next.status = kReady;
        // Stamps a new time even if there was one. The bump below fills in only a missing time, so
        // a ticket bumped after it was ready keeps the moment it became ready.
        next.readyAt = m_clock();
    } else if (word == QLatin1String("bump")) {
        next.status = kBumped;
        if (!next.readyAt)
            next.readyAt = m_clock();
    } else if (word == QLatin1String("recall")) {
        next.status = kRecalled;
        // Cleared so that the next ready or bump stamps a new time.
        next.readyAt.reset();
    } else {
        // The one word left is "priority". It works as a switch: sending it twice brings back the
        // old value.
        next.priority = !next.priority;
    }
    store(next);

    KitchenChange change;
    // Asked after the store, because readiness looks at the held tickets and has to see the new
    // status.
    change.readies = readiness(next.orderLocalId);
    // A ticket without a back-office id has nobody to tell yet; replayFor makes up for its actions
    // once it is joined.
    if (tellCloud && next.serverId)
        change.cloudActions.push_back({word, *next.serverId});
    change.boardChanged = true;
    change.tickets.push_back(std::move(next));
    return change;
}

// Gives one record when the order has a ticket and every ticket of it is done, and none otherwise.
// Tickets in ready and bumped give the record; ready and preparing give nothing.
std::vector<KitchenReadiness> KitchenState::readiness(const std::optional<QString>& orderLocalId) const
{
    if (!orderLocalId)
        return {};
    bool any = false;
    for (const auto& [key, held] : m_tickets) {
        if (held.ticket.orderLocalId != orderLocalId)
            continue;
        if (!isDone(held.ticket.status))
            return {};
        any = true;
    }
    if (!any)
        return {};
    const KitchenOrderEntry* entry = m_orders.find(*orderLocalId);
    KitchenReadiness ready;
    ready.orderLocalId = *orderLocalId;
    if (entry) {
        ready.number = entry->number;
        ready.tableName = entry->tableName;
    }
    return {ready};
}

// Marks the item in each ticket of the order that holds it. The item stays in the ticket's list,
// and the ticket's own status does not change.
KitchenChange KitchenState::voidItem(const QString& orderLocalId, const QString& itemKey)
{
    KitchenChange change;
    // Collected first and stored after the loop, since storing would change the map while it is
    // being walked.
    std::vector<KdsTicket> changed;
    for (const auto& [key, held] : m_tickets) {
        if (held.ticket.orderLocalId != orderLocalId)
            continue;
        bool holds = false;
        KdsTicket next = held.ticket;
        for (KdsItem& item : next.items) {
            if (item.id == itemKey) {
                item.status = QStringLiteral("void");
                holds = true;
            }
        }
        if (holds)
            changed.push_back(std::move(next));
    }
    for (const KdsTicket& ticket : changed)
        store(ticket);
    change.tickets = std::move(changed);
    return change;
}

// Closes the whole order: its entry is flagged and its open tickets are bumped. The flag outlasts
// the call, so a late fire makes no ticket and a late back-office ticket is bumped on arrival. No
// actions for the back office are listed.
KitchenChange KitchenState::done(const QString& orderLocalId)
{
    if (KitchenOrderEntry* entry = m_orders.edit(orderLocalId))
        entry->done = true;
    std::vector<KdsTicket> changed;
    for (const auto& [key, held] : m_tickets) {
        // Tickets already bumped are left out, so they are not sent again for nothing.
        if (held.ticket.orderLocalId != orderLocalId || held.ticket.status == kBumped)
            continue;
        KdsTicket next = held.ticket;
        next.status = kBumped;
        if (!next.readyAt)
            next.readyAt = m_clock();
        changed.push_back(std::move(next));
    }
    for (const KdsTicket& ticket : changed)
        store(ticket);
    KitchenChange change;
    change.tickets = std::move(changed);
    // Set even when no ticket changed, because the flag alone takes the order off the board.
    change.boardChanged = true;
    return change;
}

// Keeps a ready time the ticket already has, as the bump action does.
void KitchenState::bumpTicket(KdsTicket& ticket) const
{
    ticket.status = kBumped;
    if (!ticket.readyAt)
        ticket.readyAt = m_clock();
}

KitchenChange KitchenState::cloudTicket(const KdsTicket& t)
{
    return mergeCloudTicket(t, true);
}

// Tries three cases in turn: a ticket held under this back-office id is updated, one made by a
// fire and not yet joined takes the id, and anything else is stored as new. `bounded` is false
// when link merges tickets the hub held a moment ago, which must not be refused for want of room.
KitchenChange KitchenState::mergeCloudTicket(const KdsTicket& t, bool bounded)
{
    if (!t.serverId || t.serverId->isEmpty())
        throw ArgumentError(QStringLiteral("kitchen ticket from the back office without its id"));
    const QString serverId = *t.serverId;

    std::optional<QString> localId = nonEmpty(t.orderLocalId);
    const std::optional<QString> orderId = nonEmpty(t.orderId);
    if (!localId && orderId) {
        // The back office may know the order by its own id alone; an earlier fire or link has then
        // left the local id here.
        if (const QString* known = m_serverOrders.find(*orderId))
            localId = *known;
    }
    if (orderId && localId)
        m_serverOrders.put(*orderId, *localId);

    KitchenChange change;
    if (const KdsTicket* held = findByServerId(serverId)) {
        // Takes over the number, the order id and a bump. The items, the station and any other
        // status stay as the hub has them.
        KdsTicket next = *held;
        // The order keeps the hub's number once it has one.
        const std::optional<QString> own = next.orderLocalId ? entryNumber(*next.orderLocalId) : std::nullopt;
        if (own)
            next.number = own;
        else if (t.number)
            next.number = t.number;
        if (t.orderId)
            next.orderId = t.orderId;
        // A ticket bumped in the back office (while the hub was away, say)
        // stays bumped here.
        const bool bumped = t.status == kBumped && next.status != kBumped;
        if (bumped)
            bumpTicket(next);
        store(next);
        change.boardChanged = bumped;
        change.tickets.push_back(std::move(next));
        return change;
    }

    if (localId) {
        // Two fires of one order can leave two unjoined tickets for the same station and course.
        // The earliest takes the first id that arrives, and the next id goes to the other.
        const KdsTicket* match = nullptr;
        for (const auto& [key, held] : m_tickets) {
            const KdsTicket& candidate = held.ticket;
            // Tickets made here hold a capped course, so the incoming one is capped for the
            // comparison: course 5 from the back office meets the hub's 3.
            if (candidate.serverId || candidate.orderLocalId != localId || candidate.stationId != t.stationId
                || candidate.course != heldCourse(t.course))
                continue;
            if (!match || candidate.firedAt < match->firedAt)
                match = &candidate;
        }
        if (match) {
            KdsTicket next = *match;
            // The ticket takes the id but keeps its fire's key, so countActive goes on counting it
            // for the branch and its device.
            next.serverId = serverId;
            if (t.orderId)
                next.orderId = t.orderId;
            if (!next.number)
                next.number = entryNumber(*localId);
            // The board changes only with the ticket's status (the order
            // and its number stay): a board frame to every device for each
            // joined ticket would be wasted.
            const bool bumped = t.status == kBumped && next.status != kBumped;
            if (bumped)
                bumpTicket(next);
            store(next);
            // The status the back office reported is kept beside the kitchen's own, and the
            // actions returned bring it up to what the kitchen did before the two met.
            m_cloudStatus.put(serverId, t.status);
            change.cloudActions = replayFor(next, t.status);
            change.boardChanged = bumped;
            change.tickets.push_back(std::move(next));
            return change;
        }
    }

    // A ticket the hub does not hold yet: not past the bounds.
    if (bounded && (ticketCount() >= kMaxHeldTickets || cloudFull())) {
        change.refused = true;
        return change;
    }
    KdsTicket stored = t;
    // A key equal to the back-office id marks a ticket no fire has taken. claimCloudTicket,
    // deviceOf and countActive all tell it by that.
    stored.key = serverId;
    stored.orderLocalId = localId;
    // An order the hub first learns of from the back office keeps the
    // back office's number unless another order holds it; a ticket that
    // comes for an order the hub knows as finished is finished too.
    const auto addEntry = [&](const QString& id) {
        // An entry that is already there is not touched, so its number and its done flag hold.
        if (!m_orders.find(id))
            m_orders.put(id, KitchenOrderEntry{false, numberFor(nonEmpty(t.number), id), t.tableName, t.type});
        stored.number = entryNumber(id);
        if (m_orders.find(id)->done && stored.status != kBumped)
            bumpTicket(stored);
    };
    // A ticket with neither order id gets no entry. It is held under its key but has no place on
    // the board, which goes by orders.
    if (!localId && orderId) {
        // Back-office order 17 stands under "srv:17" until a fire or a link names its local id;
        // dropStandIn then removes the entry once no ticket uses it.
        const QString srv = QStringLiteral("srv:") + *orderId;
        addEntry(srv);
        stored.orderLocalId = srv;
    } else if (localId) {
        addEntry(*localId);
    }
    store(stored);
    // Records the status that was reported, not that of `stored`, which may have been bumped
    // above: the map tells what the back office holds.
    m_cloudStatus.put(serverId, t.status);
    change.boardChanged = true;
    change.tickets.push_back(std::move(stored));
    return change;
}

// Works out the steps the back office missed by comparing ranks. New there and bumped here (0 and
// 3) gives "ready" and "bump"; new there and preparing here (0 and 1) gives "start". A back office
// that is level or ahead gets no status action.
std::vector<KitchenCloudAction> KitchenState::replayFor(const KdsTicket& ticket, const QString& cloudStatus) const
{
    std::vector<KitchenCloudAction> out;
    if (!ticket.serverId)
        return out;
    const int a = rank(cloudStatus);
    const int b = rank(ticket.status);
    const QString& id = *ticket.serverId;
    if (a < 1 && b == 1)
        out.push_back({QStringLiteral("start"), id});
    if (a < 2 && b >= 2)
        out.push_back({QStringLiteral("ready"), id});
    if (a < 3 && b >= 3)
        out.push_back({QStringLiteral("bump"), id});
    if (ticket.priority)
        out.push_back({QStringLiteral("priority"), id});
    return out;
}

// Applies an event only when it changes the ticket's status, so a repeated one does nothing.
// "priority" has no target status and is ignored here; as a switch, it would undo itself if the
// hub's own action came back as an event.
KitchenChange KitchenState::cloudStatusEvent(const QString& serverId, const QString& word)
{
    if (serverId.isEmpty())
        return {};
    const KdsTicket* held = findByServerId(serverId);
    const std::optional<QString> target = statusOf(word);
    if (!held || !target || held->status == *target)
        return {};
    return applyAction(held->key, word, false);
}

// Joins a back-office order to its local one after tickets of both may have been made. Tickets
// without a back-office id just get the local order id, while those with one are taken out and
// merged again, so that they can find the ticket a fire made.
std::vector<KitchenChange> KitchenState::link(const QString& orderId, const QString& orderLocalId)
{
    std::vector<KitchenChange> changes;
    if (orderId.isEmpty() || orderLocalId.isEmpty())
        return changes;
    m_serverOrders.put(orderId, orderLocalId);
    // The order keeps the number (and the finish) it had under its stand-in.
    if (const KitchenOrderEntry* standIn = m_orders.find(QStringLiteral("srv:") + orderId)) {
        // A copy, because the put below may move the entry that `standIn` points to.
        const KitchenOrderEntry was = *standIn;
        if (const KitchenOrderEntry* own = m_orders.find(orderLocalId)) {
            // An order with an entry of its own keeps its number and table; only the finish is
            // carried over, and never taken back.
            if (was.done && !own->done)
                m_orders.edit(orderLocalId)->done = true;
        } else {
            m_orders.put(orderLocalId, was);
        }
    }
    // Sorted into two lists while walking, and stored or erased afterwards, so that the map does
    // not change under the loop.
    std::vector<KdsTicket> moved;
    std::vector<KdsTicket> renamed;
    for (const auto& [key, held] : m_tickets) {
        if (held.ticket.orderId != orderId || held.ticket.orderLocalId == orderLocalId)
            continue;
        KdsTicket t = held.ticket;
        t.orderLocalId = orderLocalId;
        (t.serverId ? moved : renamed).push_back(std::move(t));
    }
    // A ticket made here keeps its key and place under the linked order.
    for (const KdsTicket& t : renamed)
        store(t);
    if (moved.empty())
        return changes;
    QSet<QString> keys;
    for (const KdsTicket& t : moved)
        keys.insert(t.key);
    // All of them go before the first is merged. One still held would be found by its id in
    // mergeCloudTicket and merely updated under its old order.
    m_tickets.eraseIf([&](const QString& key, const Held&) { return keys.contains(key); });
    for (const KdsTicket& t : moved)
        changes.push_back(mergeCloudTicket(t, false));
    dropStandIn(orderId);
    return changes;
}

// Reads the two columns that placeOnBoard keeps sorted by number and by ready time. Orders equal
// in that value form a run, and each run is then put in the orders' own order.
KitchenBoard KitchenState::board() const
{
    updateBoardView();
    const QDateTime now = m_clock();
    // Orders that tie in a column stand in the orders' own order.
    const auto byPlace = [this](std::vector<BoardEntry>& entries, std::size_t from) {
        if (entries.size() - from > 1)
            std::stable_sort(entries.begin() + qsizetype(from), entries.end(), [this](const BoardEntry& a, const BoardEntry& b) {
                return m_orders.indexOf(a.key) < m_orders.indexOf(b.key);
            });
    };
    KitchenBoard board;
    board.preparing.reserve(m_board.preparing.size());
    // Start of the current run. For numbers 5, 7, 7 the first 7 closes the run of 5 and moves the
    // start to 1; the call after the loop then orders the two 7s.
    std::size_t run = 0;
    for (const auto& [at, unused] : m_board.preparing) {
        if (!board.preparing.empty() && board.preparing.back().number != at.first) {
            byPlace(board.preparing, run);
            run = board.preparing.size();
        }
        board.preparing.push_back(BoardEntry{at.second, at.first, QStringLiteral("fired"), std::nullopt});
    }
    byPlace(board.preparing, run);
    run = 0;
    for (const auto& [at, unused] : m_board.ready) {
        // Judged against the clock on each reading, so a ready order leaves the board as time
        // passes even when nothing changes.
        if (at.first.msecsTo(now) > kReadyLingerSecs * 1000)
            continue;
        if (!board.ready.empty() && *board.ready.back().readyAt != at.first) {
            byPlace(board.ready, run);
            run = board.ready.size();
        }
        board.ready.push_back(BoardEntry{at.second, m_board.rows.value(at.second).number, kReady, at.first});
    }
    byPlace(board.ready, run);
    return board;
}

// Refreshes the derived view from the tickets and orders touched since the last call. The view is
// a cache, which is why const readers may update it; they have to call this before they read its
// columns or counts.
void KitchenState::updateBoardView() const
{
    bool allTickets = false;
    bool allOrders = false;
    const QSet<QString> tickets = m_tickets.takeTouched(allTickets);
    const QSet<QString> orders = m_orders.takeTouched(allOrders);
    BoardView& view = m_board;
    // Rebuilt from nothing when a map cannot name its changes one by one or the view was never
    // filled. The flag is cleared by hand after the reset, so that the next call can go step by
    // step.
    if (allTickets || allOrders || view.whole) {
        view = BoardView{};
        view.whole = false;
        for (const auto& [key, held] : m_tickets) {
            countActive(key);
            if (!held.ticket.orderLocalId)
                continue;
            view.orderOf.insert(key, *held.ticket.orderLocalId);
            view.ticketsOf[*held.ticket.orderLocalId].insert(key);
        }
        // After the tickets, because placeOnBoard reads the ticket sets gathered above.
        for (const auto& [localId, entry] : m_orders)
            placeOnBoard(localId);
        return;
    }
    QSet<QString> changed = orders;
    for (const QString& key : tickets) {
        countActive(key);
        // The ticket may have moved to another order or gone. Its former order is worked out again
        // too, or that order's row would still reflect a ticket it no longer has.
        if (const auto was = view.orderOf.constFind(key); was != view.orderOf.cend()) {
            const QString order = *was;
            changed.insert(order);
            auto it = view.ticketsOf.find(order);
            if (it != view.ticketsOf.end()) {
                it->remove(key);
                if (it->isEmpty())
                    view.ticketsOf.erase(it);
            }
            view.orderOf.remove(key);
        }
        const Held* held = m_tickets.find(key);
        if (!held || !held->ticket.orderLocalId)
            continue;
        const QString& order = *held->ticket.orderLocalId;
        view.orderOf.insert(key, order);
        view.ticketsOf[order].insert(key);
        changed.insert(order);
    }
    for (const QString& order : changed)
        placeOnBoard(order);
}

// Removes the order's old row and works out a new one: column 1 while any ticket is unfinished,
// column 2 once all are done. The ticket sets in the view have to be up to date before this runs.
void KitchenState::placeOnBoard(const QString& orderLocalId) const
{
    BoardView& view = m_board;
    // The order's row as it was goes first.
    if (const auto was = view.rows.constFind(orderLocalId); was != view.rows.cend()) {
        // The columns are sorted by number or time, so the old place is found with the values
        // saved in the row. The order's present values may already differ.
        if (was->column == 1)
            view.preparing.erase({was->number, orderLocalId});
        else if (was->column == 2)
            view.ready.erase({was->readyAt, orderLocalId});
        view.rows.erase(was);
    }
    const KitchenOrderEntry* entry = m_orders.find(orderLocalId);
    const auto held = view.ticketsOf.constFind(orderLocalId);
    // Finished orders, orders without a number and orders without tickets get no row.
    if (!entry || entry->done || entry->number.isEmpty() || held == view.ticketsOf.cend() || held->isEmpty())
        return;
    bool allDone = true;
    QDateTime readyAt;
    for (const QString& key : *held) {
        const Held* ticket = m_tickets.find(key);
        if (!ticket)
            continue;
        if (!isDone(ticket->ticket.status)) {
            allDone = false;
            break;
        }
        // A done ticket without a ready time counts from when it was fired.
        const QDateTime& when = ticket->ticket.readyAt ? *ticket->ticket.readyAt : ticket->ticket.firedAt;
        // The latest time wins: tickets ready at 12:01 and 12:06 make the order ready at 12:06,
        // and board() counts its stay from there.
        if (!readyAt.isValid() || when > readyAt)
            readyAt = when;
    }
    BoardView::Row row;
    row.number = entry->number;
    if (!allDone) {
        row.column = 1;
        view.preparing.emplace(std::pair{row.number, orderLocalId}, true);
    } else {
        row.column = 2;
        row.readyAt = readyAt;
        view.ready.emplace(std::pair{row.readyAt, orderLocalId}, true);
    }
    view.rows.insert(orderLocalId, row);
}

// Drops bumped tickets fired before the horizon, then the orders, fires and id links that nothing
// needs any more. The sequence matters: each step asks what the earlier ones left. Tickets that
// are not bumped stay, however old.
void KitchenState::prune(const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-kHorizonSecs);
    // Orders that lost a ticket in this pass. Without this set an order never reported as done
    // would outlive all its tickets; one that still has a ticket is kept by heldOrders.
    QSet<QString> emptied;
    m_tickets.eraseIf([&](const QString&, const Held& held) {
        const bool old = held.ticket.status == kBumped && held.ticket.firedAt < cutoff;
        if (old && held.ticket.orderLocalId)
            emptied.insert(*held.ticket.orderLocalId);
        return old;
    });
    m_keyByServerId.removeIf([this](const QHash<QString, QString>::iterator it) { return !m_tickets.find(it.value()); });

    QSet<QString> heldOrders;
    QSet<QString> heldServerOrders;
    QSet<QString> heldServerIds;
    QSet<QString> heldFires;
    for (const auto& [key, held] : m_tickets) {
        if (held.ticket.orderLocalId)
            heldOrders.insert(*held.ticket.orderLocalId);
        if (held.ticket.orderId)
            heldServerOrders.insert(*held.ticket.orderId);
        if (held.ticket.serverId)
            heldServerIds.insert(*held.ticket.serverId);
        heldFires.insert(fireIdOfKey(key));
    }
    // An order goes once it has no ticket left and is done, or its last
    // tickets were bumped more than the horizon ago.
    m_orders.eraseIf([&](const QString& id, const KitchenOrderEntry& entry) {
        return !heldOrders.contains(id) && (entry.done || emptied.contains(id));
    });
    // A fire id is kept as long as its order is known, so that a resend is
    // still recognised while the order's tickets are held.
    m_fires.eraseIf([&](const QString& fireId, const QString& orderLocalId) {
        // With no order on record, the fire is kept as long as a held ticket carries its id in the
        // key.
        if (orderLocalId.isEmpty())
            return !heldFires.contains(fireId);
        return !m_orders.find(orderLocalId);
    });
    // Follows the fires, so that a device is forgotten together with the last trace of its fire.
    m_fireDevices.removeIf([this](const QHash<QString, QString>::iterator it) { return !m_fires.find(it.key()); });
    m_serverOrders.eraseIf([&](const QString& orderId, const QString& orderLocalId) {
        // The link stays while either side is still known: a ticket with the back-office order id
        // or the local order's entry.
        return !heldServerOrders.contains(orderId) && !m_orders.find(orderLocalId);
    });
    m_cloudStatus.eraseIf([&](const QString& serverId, const QString&) { return !heldServerIds.contains(serverId); });
}

std::vector<KdsTicket> KitchenState::tickets() const
{
    std::vector<KdsTicket> out;
    out.reserve(m_tickets.size());
    for (const auto& [key, held] : m_tickets)
        out.push_back(held.ticket);
    return out;
}

const KitchenOrderEntry* KitchenState::order(const QString& orderLocalId) const
{
    return m_orders.find(orderLocalId);
}

std::vector<QString> KitchenState::orderIds() const
{
    std::vector<QString> out;
    out.reserve(m_orders.size());
    for (const auto& [id, entry] : m_orders)
        out.push_back(id);
    return out;
}

std::optional<QString> KitchenState::serverOrder(const QString& orderId) const
{
    const QString* found = m_serverOrders.find(orderId);
    return found ? std::optional<QString>(*found) : std::nullopt;
}

// The status the back office reported when its ticket was stored or joined. Later actions and
// events do not change it, so it can differ from the ticket's own.
std::optional<QString> KitchenState::cloudStatus(const QString& serverId) const
{
    const QString* found = m_cloudStatus.find(serverId);
    return found ? std::optional<QString>(*found) : std::nullopt;
}

namespace {

// Adds a member the object cannot hold yet, without the linear search of
// the ordered object's own insertion.
void appendMember(Json& object, const QString& key, Json value)
{
    // Goes straight to the container underneath, which does not look for an existing key, so a key
    // passed twice would appear twice. The object must already be a JSON object, as get_ptr gives
    // null for another kind.
    Json::object_t& members = *object.get_ptr<Json::object_t*>();
    members.Container::emplace_back(utf8(key), std::move(value));
}

Json textMap(const auto& map)
{
    Json out = Json::object();
    for (const auto& [key, value] : map)
        appendMember(out, key, utf8(value));
    return out;
}

// Has to give the same members in the same order as appendOrderFields, which writes them as text.
Json orderJson(const KitchenOrderEntry& entry)
{
    Json e = Json::object();
    e["number"] = utf8(entry.number);
    e["type"] = utf8(orderTypeWire(entry.type));
    e["tableName"] = rj::textOrNull(entry.tableName);
    e["done"] = entry.done;
    return e;
}

// A JSON string, escaped as Json::dump escapes it.
void appendText(std::string& out, const QString& text)
{
    static const char* const kHex = "0123456789abcdef";
    // Works on UTF-8 bytes. Those of a letter outside ASCII are copied as they are, so Arabic
    // names stay readable in the text.
    const QByteArray bytes = text.toUtf8();
    out += '"';
    for (const char c : bytes) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: a UTF-8 byte such as 0xD8 would be negative,
            // fall below 0x20 and be escaped as a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += kHex[(c >> 4) & 0xf];
                out += kHex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// An order entry's members, as toJson gives them: "number", "type",
// "tableName", "done".
void appendOrderFields(std::string& out, const KitchenOrderEntry& entry)
{
    out += "\"number\":";
    appendText(out, entry.number);
    out += ",\"type\":";
    appendText(out, orderTypeWire(entry.type));
    out += ",\"tableName\":";
    if (entry.tableName)
        appendText(out, *entry.tableName);
    else
        out += "null";
    out += entry.done ? ",\"done\":true" : ",\"done\":false";
}

// Begins with a comma, so it can only follow another member of the object.
void appendTextMap(std::string& out, const char* name, const auto& map)
{
    out += ",\"";
    out += name;
    out += "\":{";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first)
            out += ',';
        first = false;
        appendText(out, key);
        out += ':';
        appendText(out, value);
    }
    out += '}';
}

} // namespace

// Gives the state as a JSON tree. storedText writes the same members in the same order by hand, so
// a member added here has to be added to appendRest too, and read in loadJson.
Json KitchenState::toJson() const
{
    Json out = Json::object();
    Json list = Json::array();
    for (const auto& [key, held] : m_tickets)
        list.push_back(held.ticket.toJson());
    out["tickets"] = std::move(list);
    Json fires = Json::array();
    for (const auto& [id, order] : m_fires)
        fires.push_back(utf8(id));
    out["fires"] = std::move(fires);
    Json orders = Json::object();
    for (const auto& [id, entry] : m_orders)
        appendMember(orders, id, orderJson(entry));
    out["orders"] = std::move(orders);
    out["serverOrders"] = textMap(m_serverOrders);
    out["cloudStatus"] = textMap(m_cloudStatus);
    out["seq"] = m_seq;
    out["seqDay"] = utf8(m_seqDay);
    // Which order each fire was for, so that its id is forgotten with it.
    out["fireOrders"] = textMap(m_fires);
    if (!m_fireDevices.isEmpty()) {
        Json devices = Json::object();
        // Walks the fires rather than the hash of devices, whose order is not fixed, so that the
        // same state gives the same text.
        for (const auto& [id, order] : m_fires) {
            if (const auto device = m_fireDevices.constFind(id); device != m_fireDevices.cend())
                appendMember(devices, id, utf8(*device));
        }
        out["fireDevices"] = std::move(devices);
    }
    return out;
}

QByteArray KitchenState::storedText() const
{
    // toJson's text, written directly: a ticket's text is made once per
    // change of the ticket, the rest are plain texts.
    std::string text;
    // The length of the last text is a good guess for the next one and spares repeated growing;
    // the extra covers what was added since.
    text.reserve(m_textSize + 1024);
    text += "{\"tickets\":[";
    bool first = true;
    for (const auto& [key, held] : m_tickets) {
        if (!first)
            text += ',';
        first = false;
        text += ticketText(held);
    }
    text += "],";
    appendRest(text);
    text += '}';
    m_textSize = text.size();
    return QByteArray::fromStdString(text);
}

// Everything storedText holds except the tickets, as an object of its own. With ticketTexts beside
// it, a caller has the full state without joining the parts.
std::string KitchenState::storedTextWithoutTickets() const
{
    std::string text;
    text.reserve(m_restSize + 1024);
    text += '{';
    appendRest(text);
    text += '}';
    m_restSize = text.size();
    return text;
}

// The pointers lead to the texts cached in the held tickets, so they must be used before the
// tickets change.
std::vector<std::pair<QString, const std::string*>> KitchenState::ticketTexts() const
{
    std::vector<std::pair<QString, const std::string*>> out;
    out.reserve(m_tickets.size());
    for (const auto& [key, held] : m_tickets)
        out.emplace_back(key, &ticketText(held));
    return out;
}

// An empty station list means every station. The tickets come in the order the map holds them.
std::string KitchenState::ticketsText(const QStringList& stations) const
{
    std::string out;
    out.reserve(m_textSize);
    out += '[';
    bool first = true;
    for (const auto& [key, held] : m_tickets) {
        if (!stations.isEmpty() && !stations.contains(held.ticket.stationId))
            continue;
        if (!first)
            out += ',';
        first = false;
        out += ticketText(held);
    }
    out += ']';
    return out;
}

// Picks first and writes last. Every ticket not yet bumped is taken, even if that alone passes
// maxBytes; the limit decides only how many bumped ones are added.
std::string KitchenState::welcomeTicketsText(const QStringList& stations, std::size_t maxBytes) const
{
    std::vector<const Held*> shown;
    // Starts with the two brackets and adds one for a comma with each ticket, so the sum is never
    // below the real length.
    std::size_t bytes = 2;
    for (const auto& [key, held] : m_tickets) {
        if (!stations.isEmpty() && !stations.contains(held.ticket.stationId))
            continue;
        if (held.ticket.status != kBumped) {
            shown.push_back(&held);
            bytes += ticketText(held).size() + 1;
        }
    }
    // Bumped ones from the most recent back, while they fit.
    QSet<const Held*> bumped;
    for (auto it = m_tickets.end(); it != m_tickets.begin();) {
        --it;
        const Held& held = it->second;
        if (held.ticket.status != kBumped || (!stations.isEmpty() && !stations.contains(held.ticket.stationId)))
            continue;
        const std::size_t size = ticketText(held).size() + 1;
        // Stops at the first that does not fit instead of trying older, smaller ones, so the
        // bumped tickets sent are the latest without a gap. With 100 bytes left and sizes of 60,
        // 50 and 10 from the newest back, only the first goes.
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        bumped.insert(&held);
    }
    std::string out;
    out.reserve(bytes);
    out += '[';
    bool first = true;
    // Written in map order again, since the bumped ones were picked from the back.
    for (const auto& [key, held] : m_tickets) {
        if (held.ticket.status == kBumped ? !bumped.contains(&held)
                                          : (!stations.isEmpty() && !stations.contains(held.ticket.stationId)))
            continue;
        if (!first)
            out += ',';
        first = false;
        out += ticketText(held);
    }
    out += ']';
    return out;
}

// Looks at the branch's own tickets that are not bumped, by number and by size; either limit is
// enough. Tickets still held under a back-office id count in cloudFull instead.
bool KitchenState::full() const
{
    updateBoardView();
    return m_board.ownCount >= kMaxActiveTickets || m_board.ownBytes >= kMaxActiveBytes;
}

bool KitchenState::deviceFull(const QString& device) const
{
    // The hub device's own fires carry no device id and have no share to fill.
    if (device.isEmpty())
        return false;
    updateBoardView();
    const BoardView::Use use = m_board.byDevice.value(device);
    return use.count >= kMaxDeviceTickets || use.bytes >= kMaxDeviceBytes;
}

bool KitchenState::fullFor(const QString& device) const
{
    if (full())
        return true;
    if (device.isEmpty())
        return false;
    // Read without another refresh, because full() has just brought the view up to date. It sums
    // the open tickets of all sending devices, so together they can reach a limit that none of
    // them reaches alone.
    const BoardView::Use& others = m_board.otherDevices;
    return deviceFull(device) || others.count >= kMaxOtherDevicesTickets || others.bytes >= kMaxOtherDevicesBytes;
}

QString KitchenState::deviceOf(const QString& ticketKey) const
{
    const Held* held = m_tickets.find(ticketKey);
    // An unknown ticket has no device, nor has one held under its back-office id, whose key
    // carries no fire.
    if (!held || (held->ticket.serverId && ticketKey == *held->ticket.serverId))
        return {};
    return m_fireDevices.value(fireIdOfKey(ticketKey));
}

// Counted apart from the branch's own tickets, so that neither side uses up the room of the other.
bool KitchenState::cloudFull() const
{
    updateBoardView();
    return m_board.cloudCount >= kMaxCloudTickets || m_board.cloudBytes >= kMaxCloudBytes;
}

// Takes off what the ticket counted last time, then adds what it counts now. The totals therefore
// stay right for a ticket that is new, changed, bumped or gone, and for a key passed twice.
void KitchenState::countActive(const QString& key) const
{
    BoardView& view = m_board;
    if (const auto was = view.active.constFind(key); was != view.active.cend()) {
        (was->cloud ? view.cloudCount : view.ownCount) -= 1;
        (was->cloud ? view.cloudBytes : view.ownBytes) -= was->bytes;
        // Uses the device and size noted when the ticket was counted, since both may have changed
        // or gone by now.
        if (!was->device.isEmpty()) {
            const auto use = view.byDevice.find(was->device);
            // This test already lowers the count, so the branch after it has only the bytes left
            // to take off. A device without open tickets loses its entry.
            if (use != view.byDevice.end() && --use->count <= 0)
                view.byDevice.erase(use);
            else if (use != view.byDevice.end())
                use->bytes -= was->bytes;
            view.otherDevices.count -= 1;
            view.otherDevices.bytes -= was->bytes;
        }
        view.active.erase(was);
    }
    const Held* held = m_tickets.find(key);
    // A bumped ticket is no load for the kitchen, so it is left uncounted though still held.
    if (!held || held->ticket.status == kBumped)
        return;
    // Held under its back-office id: reported by the back office, not
    // joined to a fire of the branch.
    const bool cloud = held->ticket.serverId && key == *held->ticket.serverId;
    const std::size_t bytes = ticketText(*held).size();
    const QString device = cloud ? QString() : m_fireDevices.value(fireIdOfKey(key));
    view.active.insert(key, BoardView::Active{bytes, cloud, device});
    (cloud ? view.cloudCount : view.ownCount) += 1;
    (cloud ? view.cloudBytes : view.ownBytes) += bytes;
    if (!device.isEmpty()) {
        BoardView::Use& use = view.byDevice[device];
        use.count += 1;
        use.bytes += bytes;
        view.otherDevices.count += 1;
        view.otherDevices.bytes += bytes;
    }
}

// Renders the ticket on first use and keeps the text in its Held; store brings an empty one with
// each change. Empty can stand for "not rendered", since the dump of a ticket has at least its
// braces.
const std::string& KitchenState::ticketText(const Held& held)
{
    if (held.text.empty())
        held.text = held.ticket.toJson().dump();
    return held.text;
}

// Writes the members after "tickets" without a leading comma or braces, so that both callers can
// frame them.
void KitchenState::appendRest(std::string& text) const
{
    text += "\"fires\":[";
    bool first = true;
    for (const auto& [id, order] : m_fires) {
        if (!first)
            text += ',';
        first = false;
        appendText(text, id);
    }
    text += "],\"orders\":{";
    first = true;
    for (const auto& [id, entry] : m_orders) {
        if (!first)
            text += ',';
        first = false;
        appendText(text, id);
        text += ":{";
        appendOrderFields(text, entry);
        text += '}';
    }
    text += '}';
    appendTextMap(text, "serverOrders", m_serverOrders);
    appendTextMap(text, "cloudStatus", m_cloudStatus);
    text += ",\"seq\":";
    text += std::to_string(m_seq);
    text += ",\"seqDay\":";
    appendText(text, m_seqDay);
    appendTextMap(text, "fireOrders", m_fires);
    if (!m_fireDevices.isEmpty()) {
        text += ",\"fireDevices\":{";
        bool firstDevice = true;
        for (const auto& [id, order] : m_fires) {
            const auto device = m_fireDevices.constFind(id);
            if (device == m_fireDevices.cend())
                continue;
            if (!firstDevice)
                text += ',';
            firstDevice = false;
            appendText(text, id);
            text += ':';
            appendText(text, *device);
        }
        text += '}';
    }
}

void KitchenState::loadJson(const Json& json)
{
    loadJson(json, m_clock());
}

void KitchenState::loadJson(const Json& json, const QDateTime& now)
{
    if (!json.is_object())
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(kStoredWhat));

    // Read whole into a fresh state first: a form that does not read leaves
    // this one as it was.
    KitchenState next(m_clock, m_routes, m_stations);
    for (const Json& element : arrayAt(json, "tickets")) {
        // A ticket that is not an object is passed over, whereas an order that is not one refuses
        // the whole form below.
        if (!element.is_object())
            continue;
        // Goes through store, so the index of back-office ids is filled along with the tickets.
        next.store(KdsTicket::fromJson(element, now));
    }
    const Json& fireOrders = objectAt(json, "fireOrders");
    const Json& fireDevices = objectAt(json, "fireDevices");
    for (const Json& element : arrayAt(json, "fires")) {
        const QString id = rj::s(element);
        next.m_fires.put(id, rj::s(rj::at(fireOrders, utf8(id).c_str())));
        if (const QString device = rj::s(rj::at(fireDevices, utf8(id).c_str())); !device.isEmpty())
            next.m_fireDevices.insert(id, device);
    }
    for (const auto& [id, value] : objectAt(json, "orders").items()) {
        if (!value.is_object())
            throw TypeError(QStringLiteral("%1: order %2 is not an object").arg(kStoredWhat, qstr(id)));
        const QString what = QStringLiteral("%1: order %2").arg(kStoredWhat, qstr(id));
        KitchenOrderEntry entry;
        entry.done = rj::isTrue(rj::at(value, "done"));
        entry.number = rj::s(rj::at(value, "number"));
        entry.type = parseOrderType(textOrNullIn(value, "type", what));
        entry.tableName = textOrNullIn(value, "tableName", what);
        next.m_orders.put(qstr(id), std::move(entry));
    }
    for (const auto& [id, value] : objectAt(json, "serverOrders").items())
        next.m_serverOrders.put(qstr(id), rj::s(value));
    for (const auto& [id, value] : objectAt(json, "cloudStatus").items())
        next.m_cloudStatus.put(qstr(id), rj::s(value));
    const Json& seq = rj::at(json, "seq");
    if (!seq.is_null() && !seq.is_number())
        throw TypeError(QStringLiteral("%1: \"seq\" must be a number").arg(kStoredWhat));
    // A null gets past the kind check above and becomes 0 here; a fraction is cut.
    next.m_seq = int(wholeNumber(seq, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), kStoredWhat + QStringLiteral(" \"seq\""),
                                 Fraction::truncate)
                         .value_or(0));
    next.m_seqDay = textOrNullIn(json, "seqDay", kStoredWhat).value_or(QString());

    // Reached once the whole form has been read, so an error above leaves the present state in
    // place.
    takeElements(std::move(next));
    // A store takes all of it as changed.
    m_tickets.markWhole();
    m_fires.markWhole();
    m_orders.markWhole();
    m_serverOrders.markWhole();
    m_cloudStatus.markWhole();
}

// Moves the stored elements alone. The clock, routes and stations stay this object's own, and the
// board view and text sizes are left to the caller.
void KitchenState::takeElements(KitchenState&& from)
{
    m_tickets = std::move(from.m_tickets);
    m_keyByServerId = std::move(from.m_keyByServerId);
    m_fires = std::move(from.m_fires);
    m_fireDevices = std::move(from.m_fireDevices);
    m_orders = std::move(from.m_orders);
    m_serverOrders = std::move(from.m_serverOrders);
    m_cloudStatus = std::move(from.m_cloudStatus);
    m_seq = from.m_seq;
    m_seqDay = std::move(from.m_seqDay);
}

// Takes over a state that was read into another object, with the board view and text sizes it has
// worked out. Unlike loadJson, it does not mark the maps as changed as a whole.
void KitchenState::takeLoaded(KitchenState&& read)
{
    takeElements(std::move(read));
    // Still intact after the call above, which moves other members only.
    m_board = std::move(read.m_board);
    m_textSize = read.m_textSize;
    m_restSize = read.m_restSize;
}

// Runs f on the map behind a part. The maps hold different types, so f has to be generic and
// return the same type for each of them.
template <class F>
decltype(auto) KitchenState::withPart(Part part, F f) const
{
    switch (part) {
    case Part::tickets: return f(m_tickets);
    case Part::fires: return f(m_fires);
    case Part::orders: return f(m_orders);
    case Part::serverOrders: return f(m_serverOrders);
    // Left to the return after the switch, so that every path gives a value without a default
    // case.
    case Part::cloudStatus: break;
    }
    return f(m_cloudStatus);
}

// Lists what changed since the last markStored: elements still held first, then those that went.
// With `whole` set the list is empty, and the caller has to take every key of the part instead.
std::vector<KitchenState::PartChange> KitchenState::changes(Part part, bool& whole) const
{
    return withPart(part, [&](const auto& map) {
        std::vector<PartChange> out;
        whole = map.changedWhole();
        if (whole)
            return out;
        std::vector<std::pair<qsizetype, PartChange>> held;
        std::vector<PartChange> gone;
        const QHash<QString, bool>& changed = map.changed();
        for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
            const qsizetype at = map.indexOf(it.key());
            if (at < 0)
                gone.push_back(PartChange{it.key(), false, true});
            else
                held.emplace_back(at, PartChange{it.key(), true, it.value()});
        }
        // The changes come from a hash without a fixed order. Sorting them by place hands new
        // elements over in the order the map holds them.
        std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        out.reserve(held.size() + gone.size());
        for (auto& [at, change] : held)
            out.push_back(std::move(change));
        for (PartChange& change : gone)
            out.push_back(std::move(change));
        return out;
    });
}

std::vector<QString> KitchenState::keys(Part part) const
{
    return withPart(part, [](const auto& map) {
        std::vector<QString> out;
        out.reserve(map.size());
        for (const auto& item : map)
            out.push_back(item.first);
        return out;
    });
}

// Gives one element as a JSON object of its own, or an empty text when the key is not held. A
// ticket's text is used as it is; the other parts carry their key as "id".
std::string KitchenState::recordText(Part part, const QString& key) const
{
    std::string text;
    // A record of an id and one text.
    const auto pair = [&](const QString* value, const char* name) {
        if (!value)
            return;
        text += "{\"id\":";
        appendText(text, key);
        text += ",\"";
        text += name;
        text += "\":";
        appendText(text, *value);
        text += '}';
    };
    switch (part) {
    case Part::tickets:
        if (const Held* held = m_tickets.find(key))
            text = ticketText(*held);
        break;
    case Part::fires:
        pair(m_fires.find(key), "order");
        if (const auto device = m_fireDevices.constFind(key); !text.empty() && device != m_fireDevices.cend()) {
            // Reopens the finished object: the closing brace comes off, the device is added and
            // the brace goes back on. The test for an empty text above keeps this from running for
            // an unknown fire.
            text.pop_back();
            text += ",\"device\":";
            appendText(text, *device);
            text += '}';
        }
        break;
    case Part::orders:
        if (const KitchenOrderEntry* entry = m_orders.find(key)) {
            text += "{\"id\":";
            appendText(text, key);
            text += ',';
            appendOrderFields(text, *entry);
            text += '}';
        }
        break;
    case Part::serverOrders: pair(m_serverOrders.find(key), "local"); break;
    case Part::cloudStatus: pair(m_cloudStatus.find(key), "status"); break;
    }
    return text;
}

// The counter and its day belong to no part, so changes does not report them. They have to be
// stored on their own, or a number already given could come again after loading.
std::string KitchenState::headText() const
{
    std::string text = "{\"seq\":";
    text += std::to_string(m_seq);
    text += ",\"seqDay\":";
    appendText(text, m_seqDay);
    text += '}';
    return text;
}

// To be called only after the changes have been written: it clears the record, and anything not
// written by then is not listed again until it changes once more.
void KitchenState::markStored()
{
    m_tickets.forgetChanges();
    m_fires.forgetChanges();
    m_orders.forgetChanges();
    m_serverOrders.forgetChanges();
    m_cloudStatus.forgetChanges();
}

} // namespace pos
