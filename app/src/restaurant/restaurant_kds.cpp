// The kitchen display's tickets and the ready board's lists: what the
// screens read, the ticket and item actions, and the loads from the back
// office's kitchen endpoints.

#include "restaurant/restaurant_controller.h"

#include "restaurant/lan/lan_frames.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "pos_controller/pos_controller.h"

#include "t1_api/t1_api_exception.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace pos {
namespace {

const QString kHubRole = QStringLiteral("main");
const QString kClientRole = QStringLiteral("client");
const QString kOffRole = QStringLiteral("off");
const QString kBumped = QStringLiteral("bumped");
const QString kReady = QStringLiteral("ready");
const QString kTickets = QStringLiteral("rest.tickets");
const QString kCloudActions = QStringLiteral("rest.cloudActions");
constexpr int kDefaultTargetMinutes = 12;
constexpr std::size_t kBumpedShown = 30;
// About how long a slice of a feed's tickets read, or of the tickets saved,
// holds the loop; a save goes by so many tickets at a time.
constexpr qint64 kTicketSliceMs = 5;
constexpr std::size_t kTicketSaveStep = 200;
// Large enough that glibc takes it from its large blocks, below the size it
// maps apart.
constexpr std::size_t kMergeBlock = 64 * 1024;

// Urgent first, then the oldest; the key keeps tickets fired at the same
// instant in one order.
bool listedBefore(const std::shared_ptr<const KdsTicket>& a, const std::shared_ptr<const KdsTicket>& b)
{
    if (a->priority != b->priority)
        return a->priority;
    if (a->firedAt != b->firedAt)
        return a->firedAt < b->firedAt;
    return a->key < b->key;
}

// The list made before, less the tickets under these keys, merged with those
// tickets read again: the list sorted afresh.
std::shared_ptr<RestaurantController::KdsTicketRefs> mergedList(const RestaurantController::KdsTicketRefs& was,
                                                                const std::set<QString>& keys,
                                                                RestaurantController::KdsTicketRefs changed)
{
    std::sort(changed.begin(), changed.end(), listedBefore);
    RestaurantController::KdsTicketRefs kept;
    kept.reserve(was.size());
    for (const std::shared_ptr<const KdsTicket>& ticket : was) {
        if (!keys.contains(ticket->key))
            kept.push_back(ticket);
    }
    auto out = std::make_shared<RestaurantController::KdsTicketRefs>();
    out->reserve(kept.size() + changed.size());
    std::merge(kept.begin(), kept.end(), changed.begin(), changed.end(), std::back_inserter(*out), listedBefore);
    return out;
}

// Thousands of tickets handled a slice of about kTicketSliceMs at a time,
// the loop turning between the slices.
class Slices {
public:
    Slices() { m_clock.start(); }
    bool due() const { return m_clock.elapsed() >= kTicketSliceMs; }
    // The turn between two slices. glibc keeps the small blocks freed
    // meanwhile (the tickets' old texts) aside and merges all of them when a
    // large block is next asked for, which with tens of thousands freed
    // holds that turn for tens of milliseconds; a large block asked for and
    // given back at each slice merges each slice's own.
    QCoro::Task<void> next()
    {
        void* volatile block = std::malloc(kMergeBlock);
        std::free(block);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        m_clock.restart();
    }

private:
    QElapsedTimer m_clock;
};

bool unreachable(const t1api::T1ApiException& e)
{
    return e.code() == u"network.unreachable";
}

} // namespace

// --- reading -------------------------------------------------------------------

std::optional<KdsTicket> RestaurantController::ticketAt(const QString& key) const
{
    const auto it = m_tickets.find(key);
    if (it == m_tickets.end())
        return std::nullopt;
    // The screens read every ticket on each build: a ticket not written
    // since it was last read is not read again. One without its own fire
    // time takes now, so it is read each time.
    if (const std::shared_ptr<const KdsTicket> read = m_tickets.read(key))
        return *read;
    try {
        const QDateTime now = m_pos.now();
        KdsTicket ticket = KdsTicket::fromJson(it->second, now);
        if (ticket.firedAt != now)
            m_tickets.keepRead(key, std::make_shared<const KdsTicket>(ticket));
        return ticket;
    } catch (const T1Error&) {
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: a kept kitchen ticket cannot be read"));
        return std::nullopt;
    }
}

std::vector<KdsTicket> RestaurantController::activeTickets() const
{
    std::vector<KdsTicket> out;
    const std::shared_ptr<const KdsTicketRefs> list = activeTicketList();
    out.reserve(list->size());
    for (const std::shared_ptr<const KdsTicket>& ticket : *list)
        out.push_back(*ticket);
    return out;
}

std::shared_ptr<const RestaurantController::KdsTicketRefs> RestaurantController::activeTicketList() const
{
    QStringList stations;
    QSet<QString> shown;
    for (const KitchenStation& station : myStations()) {
        stations.append(station.id);
        shown.insert(station.id);
    }
    if (m_active && m_active->revision == m_tickets.revision() && m_active->stations == stations)
        return m_active->tickets;
    // The ticket under this key as last read, when it is to be listed; a
    // ticket read afresh on each call (no fire time of its own), or one
    // whose key is not the one it is held under, keeps the list from being
    // kept.
    bool keep = true;
    const auto listed = [&](const QString& key) -> std::shared_ptr<const KdsTicket> {
        std::shared_ptr<const KdsTicket> read = m_tickets.read(key);
        if (!read) {
            std::optional<KdsTicket> fresh = ticketAt(key);
            if (!fresh)
                return nullptr;
            read = m_tickets.read(key);
            if (!read) {
                keep = false;
                read = std::make_shared<const KdsTicket>(std::move(*fresh));
            }
        }
        if (read->key != key)
            keep = false;
        if (read->status == kBumped)
            return nullptr;
        if (!shown.isEmpty() && !shown.contains(read->stationId))
            return nullptr;
        return read;
    };
    const KdsTicketMap::Written written = m_tickets.takeWritten();
    auto out = std::make_shared<KdsTicketRefs>();
    if (m_active && m_active->stations == stations && !written.all) {
        // A burst of events changes a few tickets a turn among thousands:
        // the list made before, less the tickets written since, merged with
        // those tickets read again, is the list sorted afresh.
        KdsTicketRefs changed;
        changed.reserve(written.keys.size());
        for (const QString& key : written.keys) {
            if (std::shared_ptr<const KdsTicket> read = listed(key))
                changed.push_back(std::move(read));
        }
        out = mergedList(*m_active->tickets, written.keys, std::move(changed));
    } else {
        out->reserve(m_tickets.size());
        for (const auto& entry : m_tickets) {
            if (std::shared_ptr<const KdsTicket> read = listed(entry.first))
                out->push_back(std::move(read));
        }
        std::sort(out->begin(), out->end(), listedBefore);
    }
    std::shared_ptr<const KdsTicketRefs> list = std::move(out);
    if (keep)
        m_active = ActiveTickets{m_tickets.revision(), stations, list};
    else
        m_active.reset();
    return list;
}

std::size_t RestaurantController::readAhead(std::size_t most) const
{
    const QDateTime now = m_pos.now();
    for (std::size_t done = 0; done < most && !m_tickets.unread().empty(); ++done) {
        const QString key = *m_tickets.unread().begin();
        m_tickets.takeUnread(key);
        const auto it = m_tickets.find(key);
        if (it == m_tickets.end())
            continue;
        // What cannot be read is left to the list's own read, which says so.
        try {
            KdsTicket ticket = KdsTicket::fromJson(it->second, now);
            if (ticket.firedAt != now)
                m_tickets.keepRead(key, std::make_shared<const KdsTicket>(std::move(ticket)));
        } catch (const T1Error&) {
        }
    }
    // What is read is merged into the list made before, a turn's worth at a
    // time too, so that the next list merges only what is left. A ticket
    // that cannot be kept read, or one held under another key, leaves the
    // next list to be made whole.
    if (!m_active)
        return m_tickets.unread().size();
    QStringList stations;
    QSet<QString> shown;
    for (const KitchenStation& station : myStations()) {
        stations.append(station.id);
        shown.insert(station.id);
    }
    if (m_active->stations != stations)
        return m_tickets.unread().size();
    const KdsTicketMap::Written taken = m_tickets.takeWritten(most);
    if (taken.all || taken.keys.empty())
        return m_tickets.unread().size();
    KdsTicketRefs changed;
    changed.reserve(taken.keys.size());
    for (const QString& key : taken.keys) {
        if (!m_tickets.contains(key))
            continue;
        std::shared_ptr<const KdsTicket> read = m_tickets.read(key);
        if (!read) {
            (void)ticketAt(key);
            read = m_tickets.read(key);
        }
        if (!read || read->key != key) {
            m_active.reset();
            return m_tickets.unread().size();
        }
        if (read->status == kBumped || (!shown.isEmpty() && !shown.contains(read->stationId)))
            continue;
        changed.push_back(std::move(read));
    }
    m_active->tickets = mergedList(*m_active->tickets, taken.keys, std::move(changed));
    return m_tickets.unread().size() + m_tickets.writtenListed();
}

std::vector<KdsTicket> RestaurantController::bumpedTickets() const
{
    std::vector<KdsTicket> out;
    for (const auto& [key, json] : m_tickets) {
        if (const std::shared_ptr<const KdsTicket> read = m_tickets.read(key)) {
            if (read->status == kBumped)
                out.push_back(*read);
            continue;
        }
        const std::optional<KdsTicket> ticket = ticketAt(key);
        if (ticket && ticket->status == kBumped)
            out.push_back(*ticket);
    }
    const auto finished = [](const KdsTicket& t) { return t.readyAt.value_or(t.firedAt); };
    std::stable_sort(out.begin(), out.end(),
                     [&](const KdsTicket& a, const KdsTicket& b) { return finished(a) > finished(b); });
    if (out.size() > kBumpedShown)
        out.resize(kBumpedShown);
    return out;
}

std::vector<std::pair<QString, Dec>> RestaurantController::itemTotals() const
{
    return itemTotals(*activeTicketList());
}

std::vector<std::pair<QString, Dec>> RestaurantController::itemTotals(const KdsTicketRefs& active)
{
    std::vector<std::pair<QString, Dec>> out;
    // Where each name's row is: thousands of tickets are summed in one pass.
    // Each row counts how often each quantity came (most items come in a
    // few quantities, 1 above all), and the counts are multiplied out once:
    // thousands of exact additions would cost far more.
    QHash<QString, std::size_t> rowOf;
    std::vector<std::vector<std::pair<Dec, qint64>>> counts;
    for (const std::shared_ptr<const KdsTicket>& entry : active) {
        const KdsTicket& ticket = *entry;
        if (ticket.status == kReady)
            continue;
        for (const KdsItem& item : ticket.items) {
            if (item.isVoid())
                continue;
            auto it = rowOf.constFind(item.nameAr);
            if (it == rowOf.constEnd()) {
                it = rowOf.insert(item.nameAr, out.size());
                out.emplace_back(item.nameAr, Dec::of(0));
                counts.emplace_back();
            }
            std::vector<std::pair<Dec, qint64>>& row = counts[*it];
            const auto same = std::find_if(row.begin(), row.end(), [&](const auto& c) { return c.first == item.qty; });
            if (same != row.end())
                ++same->second;
            else
                row.emplace_back(item.qty, 1);
        }
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (const auto& [qty, times] : counts[i])
            out[i].second += qty * Dec::of(times);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

int RestaurantController::targetMinutes(const QString& stationId) const
{
    for (const KitchenStation& station : m_stations) {
        if (station.id == stationId)
            return station.targetMinutes;
    }
    return kDefaultTargetMinutes;
}

void RestaurantController::setKdsFilter(const QSet<QString>& stationIds)
{
    m_kdsFilter = stationIds;
    savePrefs();
    // The live link's topics follow the shown stations.
    restartLive();
    // So does the hub: a new hello on the link makes it send this device
    // the new stations' tickets (its welcome) and their changes from now
    // on. Not linked, the next connect's hello carries them.
    if (m_lanSocket && m_lanStatus == LanStatus::connected)
        m_lanSocket->send(helloFrame());
    // The hub device shows its own state's tickets of the new stations.
    syncFromHub();
    notify();
}

// --- loads -----------------------------------------------------------------------

QCoro::Task<void> RestaurantController::refreshTickets(bool silent)
{
    if (!m_pos.online())
        co_return;
    if (!silent && !m_ticketsLoading) {
        m_ticketsLoading = true;
        notify();
    }
    // One load at a time: a call during a run waits for it and makes it run
    // once more, so the caller sees an answer asked after its call.
    const std::shared_ptr<SingleFlight> flight = m_ticketsFlight;
    if (flight->running()) {
        m_ticketsAgain = true;
        co_await flight->wait();
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    flight->begin();
    std::exception_ptr error;
    try {
        do {
            m_ticketsAgain = false;
            co_await runRefreshTickets();
        } while (*alive && m_ticketsAgain && m_pos.online());
    } catch (...) {
        error = std::current_exception();
    }
    flight->end();
    if (!*alive)
        co_return;
    m_ticketsLoading = false;
    notify();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> RestaurantController::runRefreshTickets()
{
    const std::vector<KitchenStation> stations = myStations();
    // Before the setup names any station nothing was asked: the tickets stay.
    if (stations.empty())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const int generation = m_generation;
    // The tickets as they were when asked: one changed since (an action, a
    // live event) is newer than the answer and stays as it is. Their keys
    // and the map's revision tell which, without a copy of every ticket.
    const std::uint64_t askedAt = m_tickets.revision();
    QSet<QString> asked;
    asked.reserve(qsizetype(m_tickets.size()));
    for (const auto& entry : m_tickets)
        asked.insert(entry.first);
    // The answer's tickets as they will be stored, by key.
    std::vector<std::pair<QString, Json>> fresh;
    QHash<QString, std::size_t> at;
    try {
        for (const KitchenStation& station : stations) {
            QList<Json> rows;
            try {
                rows = co_await api().kitchenFeed(station.id);
            } catch (const ArgumentError&) {
                // A station id that cannot go into a path is not asked for;
                // the other stations' tickets still load.
                if (!*alive)
                    co_return;
                m_pos.report(std::current_exception(),
                             QStringLiteral("restaurant: the kitchen station id ") + station.id
                                 + QStringLiteral(" cannot be asked for"));
                continue;
            }
            if (!*alive)
                co_return;
            const QDateTime now = m_pos.now();
            // Thousands of tickets are read a slice at a time.
            Slices slices;
            for (Json& row : rows) {
                if (slices.due()) {
                    co_await slices.next();
                    if (!*alive)
                        co_return;
                }
                // A ticket that cannot be read is left out; the station's
                // other tickets still count.
                std::optional<KdsTicket> ticket;
                try {
                    if (row.is_object())
                        ticket = KdsTicket::fromServer(row, now);
                    // Freed as it is read, not thousands at once after.
                    row = nullptr;
                } catch (const T1Error&) {
                    m_pos.report(std::current_exception(),
                                 QStringLiteral("restaurant: a kitchen feed ticket of station ") + station.id
                                     + QStringLiteral(" cannot be read"));
                }
                if (ticket && ticket->key.isEmpty()) {
                    m_pos.report(std::make_exception_ptr(FormatError(QStringLiteral("kitchen ticket without an id"))),
                                 QStringLiteral("restaurant: a kitchen feed ticket of station ") + station.id
                                     + QStringLiteral(" has no id"));
                    ticket.reset();
                }
                if (!ticket)
                    continue;
                const auto found = at.constFind(ticket->key);
                if (found != at.cend()) {
                    fresh[*found].second = ticket->toJson();
                } else {
                    at.insert(ticket->key, fresh.size());
                    fresh.emplace_back(ticket->key, ticket->toJson());
                }
            }
        }
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return;
        // Every ticket stays as it was, even when only a later station failed.
        if (unreachable(e))
            m_pos.networkDown(&e);
        else
            m_ticketsError = PosError::fromApi(e);
        co_return;
    }
    // The hub feeds this display now: its tickets are newer than the back
    // office's answer.
    if (generation != m_generation || lanConnected())
        co_return;

    // The answer goes in ticket by ticket, a slice at a time: a ticket that
    // comes back unchanged keeps what was read of it, and the list the
    // screen shows is brought up to date from the tickets written.
    bool arrived = false;
    // The hub came to feed this display meanwhile: the rest of the answer
    // is older than its tickets.
    bool cut = false;
    Slices slices;
    for (auto& [key, json] : fresh) {
        if (slices.due()) {
            co_await slices.next();
            if (!*alive || generation != m_generation)
                co_return;
            if (lanConnected()) {
                cut = true;
                break;
            }
        }
        // Written or taken away since the answer was asked for: newer than it.
        const bool known = asked.contains(key);
        if (known ? m_tickets.writtenSince(key, askedAt) || !m_tickets.contains(key) : m_tickets.contains(key))
            continue;
        const auto held = m_tickets.find(key);
        if (held == m_tickets.end())
            arrived = true;
        else if (held->second == json)
            continue;
        m_tickets[key] = std::move(json);
    }
    // A ticket the answer does not list went, unless it is bumped (the
    // recall list) or was written since.
    if (!cut) {
        m_tickets.eraseIf([&](const std::pair<const QString, Json>& entry) {
            return !at.contains(entry.first) && asked.contains(entry.first)
                && !m_tickets.writtenSince(entry.first, askedAt) && rows::textAt(entry.second, "status") != kBumped;
        });
    }
    m_ticketsError.reset();
    if (arrived && onEvent)
        onEvent(QStringLiteral("ticket"));
    co_await saveTicketsInSlices();
}

QCoro::Task<void> RestaurantController::saveTicketsInSlices()
{
    // Every ticket held, and every stored one that went: each is made into
    // text and written only when it changed, thousands of them a slice at a
    // time with the loop turning between the slices. A slice stores the
    // tickets as they are when it runs, so a write meanwhile is stored too.
    std::vector<QString> keys;
    keys.reserve(m_tickets.size());
    for (const auto& entry : m_tickets)
        keys.push_back(entry.first);
    const QStringList stored = m_ticketRows.ids();
    const std::size_t all = keys.size() + std::size_t(stored.size());
    const std::shared_ptr<bool> alive = m_alive;
    Slices slices;
    QSet<QString> some;
    for (std::size_t i = 0; i < all; ++i) {
        if (i < keys.size()) {
            some.insert(keys[i]);
        } else {
            // A stored ticket no longer held goes from the store.
            const QString& id = stored[qsizetype(i - keys.size())];
            if (!m_tickets.contains(id))
                some.insert(id);
        }
        if (i + 1 < all && std::size_t(some.size()) < kTicketSaveStep && (i + 1) % kTicketSaveStep != 0)
            continue;
        if (!some.isEmpty()) {
            try {
                saveTicketsOf(some);
            } catch (const std::exception&) {
                m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen tickets save"));
                co_return;
            }
            some.clear();
        }
        if (i + 1 < all && slices.due()) {
            co_await slices.next();
            if (!*alive)
                co_return;
        }
    }
}

QCoro::Task<void> RestaurantController::refreshBoard(bool silent)
{
    if (!m_pos.online())
        co_return;
    if (!silent && !m_boardLoading) {
        m_boardLoading = true;
        notify();
    }
    const std::shared_ptr<SingleFlight> flight = m_boardFlight;
    if (flight->running()) {
        m_boardAgain = true;
        co_await flight->wait();
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    flight->begin();
    std::exception_ptr error;
    try {
        do {
            m_boardAgain = false;
            co_await runRefreshBoard();
        } while (*alive && m_boardAgain && m_pos.online());
    } catch (...) {
        error = std::current_exception();
    }
    flight->end();
    if (!*alive)
        co_return;
    m_boardLoading = false;
    notify();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<void> RestaurantController::runRefreshBoard()
{
    const std::shared_ptr<bool> alive = m_alive;
    const int generation = m_generation;
    const std::vector<BoardEntry> askedPreparing = m_boardPreparing;
    const std::vector<BoardEntry> askedReady = m_boardReady;
    QList<Json> rows;
    try {
        rows = co_await api().readyBoard();
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return;
        if (unreachable(e))
            m_pos.networkDown(&e);
        else
            m_boardError = PosError::fromApi(e);
        co_return;
    }
    if (!*alive || generation != m_generation || lanConnected())
        co_return;
    // The hub changed the board while this answer was on its way: the
    // hub's lists are newer, and an older answer must not bring back a
    // "ready" already announced.
    if (m_boardPreparing != askedPreparing || m_boardReady != askedReady)
        co_return;

    QSet<QString> noted;
    for (const BoardEntry& entry : m_boardReady)
        noted.insert(entry.key);
    std::vector<BoardEntry> preparing;
    std::vector<BoardEntry> ready;
    for (const Json& row : rows) {
        if (!row.is_object())
            continue;
        try {
            BoardEntry entry = BoardEntry::fromJson(row);
            (entry.status == kReady ? ready : preparing).push_back(std::move(entry));
        } catch (const T1Error&) {
            m_pos.report(std::current_exception(), QStringLiteral("restaurant: a ready-board entry cannot be read"));
        }
    }
    std::stable_sort(ready.begin(), ready.end(), [](const BoardEntry& a, const BoardEntry& b) {
        if (!a.readyAt || !b.readyAt)
            return !a.readyAt && b.readyAt;
        return *a.readyAt < *b.readyAt;
    });
    // Never on the first load; after it, any ready number the board did not
    // hold sounds, also the first one after the ready list was empty.
    const bool becameReady = m_boardLoaded && std::any_of(ready.begin(), ready.end(), [&](const BoardEntry& entry) {
        return !noted.contains(entry.key);
    });
    m_boardLoaded = true;
    m_boardPreparing = std::move(preparing);
    m_boardReady = std::move(ready);
    m_boardError.reset();
    if (becameReady && onEvent)
        onEvent(kReady);
}

// --- actions ---------------------------------------------------------------------

void RestaurantController::putTicket(const KdsTicket& ticket)
{
    // What the cook pressed holds and goes on to the hub or the back office
    // even when the store cannot write it (a full disk, say): the failure is
    // reported, and the next good save writes the ticket.
    m_tickets[ticket.key] = ticket.toJson();
    saveTicketsReported();
    notify();
}

void RestaurantController::applyLocal(const KdsTicket& ticket, const QString& action)
{
    const QDateTime now = m_pos.now();
    KdsTicketChanges changes;
    if (action == u"start") {
        changes.status = QStringLiteral("preparing");
    } else if (action == u"ready") {
        changes.status = kReady;
        changes.readyAt = now;
    } else if (action == u"bump") {
        changes.status = kBumped;
        changes.readyAt = ticket.readyAt.value_or(now);
    } else if (action == u"recall") {
        changes.status = QStringLiteral("recalled");
        changes.clearReady = true;
    } else if (action == u"priority") {
        changes.priority = !ticket.priority;
    }
    putTicket(ticket.copyWith(changes));
}

void RestaurantController::queueCloudAction(const QString& serverId, const QString& action)
{
    // Queued in memory whatever the store says: the till's ticks send it.
    m_cloudActions.push_back({{QStringLiteral("serverId"), serverId}, {QStringLiteral("action"), action}});
    try {
        saveCloudActions();
    } catch (const std::exception&) {
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen actions save"));
    }
}

QCoro::Task<void> RestaurantController::ticketAction(QString key, QString action)
{
    const std::optional<KdsTicket> ticket = ticketAt(key);
    if (!ticket)
        co_return;
    // The hub applies it in the same step and brings this device's tickets
    // up to date.
    if (m_lanRole == kHubRole) {
        lan(lanActionFrame(key, action));
        co_return;
    }
    if (m_lanRole == kClientRole && m_lanStatus == LanStatus::connected) {
        lan(lanActionFrame(key, action));
        applyLocal(*ticket, action);
        co_return;
    }
    applyLocal(*ticket, action);
    // A ticket the back office never saw gets no call.
    if (!ticket->serverId || ticket->serverId->isEmpty())
        co_return;
    const QString serverId = *ticket->serverId;
    if (!m_pos.online()) {
        queueCloudAction(serverId, action);
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    bool refused = false;
    try {
        co_await api().ticket(serverId, action);
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return;
        if (unreachable(e)) {
            m_pos.networkDown(&e);
            queueCloudAction(serverId, action);
        } else {
            m_ticketsError = PosError::fromApi(e);
            refused = true;
        }
    }
    if (!*alive)
        co_return;
    if (refused)
        co_await reloadAfterRefusal();
    if (*alive)
        notify();
}

QCoro::Task<void> RestaurantController::reloadAfterRefusal()
{
    // Back to the back office's view of the ticket. The reload's success
    // must not hide the refusal from the cook.
    const std::optional<PosError> refusal = m_ticketsError;
    const std::shared_ptr<bool> alive = m_alive;
    co_await refreshTickets(true);
    if (*alive && refusal) {
        m_ticketsError = refusal;
        notify();
    }
}

QCoro::Task<void> RestaurantController::itemAction(QString key, QString itemId)
{
    const std::optional<KdsTicket> ticket = ticketAt(key);
    if (!ticket)
        co_return;
    const auto item = std::find_if(ticket->items.begin(), ticket->items.end(),
                                   [&](const KdsItem& i) { return i.id == itemId; });
    if (item == ticket->items.end() || item->isVoid())
        co_return;
    const QString action = item->status == kReady ? QStringLiteral("recall") : kReady;
    std::vector<KdsItem> items = ticket->items;
    for (KdsItem& i : items) {
        if (i.id == itemId)
            i.status = action == kReady ? kReady : QStringLiteral("fired");
    }
    const bool allReady = std::all_of(items.begin(), items.end(), [](const KdsItem& i) { return i.isVoid() || i.status == kReady; });
    KdsTicketChanges changes;
    changes.items = items;
    if (allReady) {
        changes.status = kReady;
        changes.readyAt = m_pos.now();
    } else {
        if (ticket->status == kReady)
            changes.status = QStringLiteral("preparing");
        changes.clearReady = true;
    }
    putTicket(ticket->copyWith(changes));

    if (m_lanRole == kOffRole || m_lanStatus == LanStatus::off) {
        // Without a LAN link a toggle that cannot reach the back office stays local.
        if (!ticket->serverId || ticket->serverId->isEmpty() || !m_pos.online())
            co_return;
        const std::shared_ptr<bool> alive = m_alive;
        bool refused = false;
        try {
            co_await api().itemAction(*ticket->serverId, itemId, action);
        } catch (const t1api::T1ApiException& e) {
            if (!*alive)
                co_return;
            if (unreachable(e)) {
                m_pos.networkDown(&e);
            } else {
                m_ticketsError = PosError::fromApi(e);
                refused = true;
            }
        }
        if (*alive && refused)
            co_await reloadAfterRefusal();
        co_return;
    }
    // The hub keeps no item states: only a completed ticket is sent.
    if (allReady)
        lan(lanActionFrame(key, kReady));
}

} // namespace pos
