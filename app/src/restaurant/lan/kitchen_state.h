#pragma once

#include "core/json.h"
#include "restaurant/kds_ticket.h"
#include "restaurant/kitchen_station.h"
#include "restaurant/lan/kitchen_fire.h"
#include "restaurant/order_type.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pos {

// An order the hub knows.
struct KitchenOrderEntry {
    bool done = false;
    // The order's number of the day; empty while it has none.
    QString number = {};
    std::optional<QString> tableName = {};
    OrderType type = OrderType::takeaway;

    bool operator==(const KitchenOrderEntry&) const = default;
};

// The two columns of the ready board.
struct KitchenBoard {
    std::vector<BoardEntry> preparing = {};
    std::vector<BoardEntry> ready = {};
};

// The kitchen hub's authoritative tickets of the branch. Ordering devices
// fire items to it; it routes them to stations (one ticket per station and
// course of each sending), numbers orders per Riyadh day, applies the
// kitchen's ticket actions, tells when an order is ready, merges the tickets
// the back office reports and computes the ready board. It does no input or
// output: every change returns a KitchenChange for its owner to send on, and
// the owner stores what it changed after each one (KitchenStore, through
// changes() and recordText()).
//
// Ticket keys: order local id, station id, course and fire id joined by "|"
// for tickets made here; the back office's ticket id for its own tickets.
//
// What it remembers of fires, back-office orders and statuses lives as long
// as the tickets and orders it belongs to: prune() drops them together.
class KitchenState {
public:
    using ClockFn = std::function<QDateTime()>;

    // Only bumped tickets fired longer ago than this are pruned; clients give
    // up resending a fire after the same time.
    static constexpr qint64 kHorizonSecs = 18 * 3600;
    // How long an order whose tickets are all ready stays on the board.
    static constexpr qint64 kReadyLingerSecs = 900;

    KitchenState(ClockFn clock, std::vector<StationRoute> routes, std::vector<KitchenStation> stations);

    // Takes one sending of items. A fire id already handled, or a fire for
    // an order already finished (done), changes nothing and answers with
    // the order's number. An order keeps the number it has; a new one takes
    // the number the fire carries unless another order holds it, else the
    // next of the day. Items go by station and course, a course held to the
    // kitchen's courses (1 to LanFireItem::kMaxCourse). A hub holding
    // kMaxHeldTickets makes room first by dropping its oldest bumped
    // tickets. A back-office ticket of the order, station and
    // course that came first becomes the group's ticket. ArgumentError for a fire without
    // its fire id or order id, FormatError for an item quantity that is no
    // decimal: the fire is checked whole first, so a refused fire leaves the
    // state as it was and a corrected resend still fires.
    // `device` names the device that sent it (empty for the hub device's
    // own fires): the tickets it makes count in that device's share.
    KitchenChange fire(const LanFire& fire, const QString& device = {});
    // "start", "ready", "bump", "recall" or "priority" on one ticket; an
    // unknown key or word is an empty change.
    KitchenChange action(const QString& key, const QString& word);
    // Marks the item void on every ticket of the order that holds it.
    KitchenChange voidItem(const QString& orderLocalId, const QString& itemKey);
    // The order is finished: its tickets are bumped.
    KitchenChange done(const QString& orderLocalId);
    // Merges a ticket of the back office (KdsTicket::fromServer). The order
    // keeps the hub's number, and one new to the hub the back office's
    // (as a fire's, above); a ticket the back office shows bumped is bumped
    // here too, and so is a new one of an order the hub knows as finished.
    // ArgumentError for a ticket without its back-office id.
    // A ticket new to the hub is not taken while the back office's own
    // tickets are at their bound (cloudFull()) or the hub holds
    // kMaxHeldTickets: the change is then empty and marked refused (the
    // ticket stays in the back office's kitchen feed, read again later).
    KitchenChange cloudTicket(const KdsTicket& ticket);
    // A ticket action that happened in the back office; the back office is
    // not told about it again.
    KitchenChange cloudStatusEvent(const QString& serverId, const QString& word);
    // A back-office order is linked to its local id: the tickets that came
    // for it under another local id are taken out and merged again under
    // this one. One change per merged ticket, in ticket order.
    std::vector<KitchenChange> link(const QString& orderId, const QString& orderLocalId);

    // New stations and routes for the fires to come; what is held stays as
    // it is (none of it is in the stored form, so nothing is to store).
    void setSetup(std::vector<StationRoute> routes, std::vector<KitchenStation> stations);

    // The orders in preparation (by number as text) and the ready ones
    // (oldest first, each for kReadyLingerSecs after its last ready time).
    KitchenBoard board() const;
    // The next order number of the Riyadh day (which begins at 21:00 UTC).
    QString nextNumber();
    // A number of the day given elsewhere (by an earlier hub, or the back
    // office): the count goes on above it. A text that is no number counts
    // for nothing.
    void noteNumber(const QString& number);
    // Drops bumped tickets fired more than kHorizonSecs before `now`, then
    // the orders left without tickets that are done or whose last tickets
    // went now, and with them the fire ids, back-office order ids and
    // statuses nothing held refers to any more. The owner calls it when the
    // hub starts, hourly and when the Riyadh day changes (21:00 UTC).
    void prune(const QDateTime& now);

    // The back-office actions that bring a ticket's back-office copy from
    // `cloudStatus` up to the ticket's own status.
    std::vector<KitchenCloudAction> replayFor(const KdsTicket& ticket, const QString& cloudStatus) const;
    // The order's readiness: one record when every ticket of it is ready or
    // bumped, else none.
    std::vector<KitchenReadiness> readiness(const std::optional<QString>& orderLocalId) const;

    // The stored form: "tickets", "fires", "orders", "serverOrders",
    // "cloudStatus", "seq", "seqDay", "fireOrders", and "fireDevices" once a
    // device other than the hub's own has fired.
    Json toJson() const;
    // toJson's text, each ticket's text kept from its last change.
    QByteArray storedText() const;
    // The same in two parts, for a store that keeps each ticket on its own:
    // toJson's text without "tickets", and each held ticket's text (kept
    // from its last change; valid until the state next changes) by key, in
    // ticket order. loadJson reads the first with "tickets" added back.
    std::string storedTextWithoutTickets() const;
    std::vector<std::pair<QString, const std::string*>> ticketTexts() const;
    // The held tickets of the given stations (all with none given) as one
    // JSON array text in ticket order, from each ticket's kept text: what a
    // welcome carries, without making every ticket's JSON again.
    std::string ticketsText(const QStringList& stations) const;
    // The tickets a welcome for these stations carries, as ticketsText, kept
    // within maxBytes: every ticket not bumped, then as many bumped ones as
    // fit, the most recent first (all in ticket order). The tickets not
    // bumped fit as long as the hub refuses fires once it is full().
    std::string welcomeTicketsText(const QStringList& stations, std::size_t maxBytes) const;
    // The most tickets not yet bumped that the branch's fires made, and the
    // most bytes of their text: past either a new fire is refused (a
    // welcome must still reach a device in one frame, and a fire of a
    // runaway device must not grow the hub without end). The tickets the
    // back office reports count apart (kMaxCloudTickets), so that it can
    // never lock the branch's own fires out.
    static constexpr qsizetype kMaxActiveTickets = 4000;
    static constexpr std::size_t kMaxActiveBytes = 5u * 1024 * 1024;
    bool full() const;
    // One device of the branch (by its id) takes at most a quarter of those
    // bounds, and the devices other than the hub's own together at most
    // three quarters: a runaway device cannot lock the others out, nor all
    // of them the hub device's own cashier. The hub device's own fires
    // (an empty device) meet the whole bound only.
    static constexpr qsizetype kMaxDeviceTickets = kMaxActiveTickets / 4;
    static constexpr std::size_t kMaxDeviceBytes = kMaxActiveBytes / 4;
    static constexpr qsizetype kMaxOtherDevicesTickets = kMaxActiveTickets - kMaxDeviceTickets;
    static constexpr std::size_t kMaxOtherDevicesBytes = kMaxActiveBytes - kMaxDeviceBytes;
    // Whether a new fire of this device is refused; when it is, whether
    // because of the device's own share (deviceFull).
    bool fullFor(const QString& device) const;
    bool deviceFull(const QString& device) const;
    // The device whose fire made the ticket; empty for the hub device's
    // own, a back-office ticket, and one stored before devices were noted.
    QString deviceOf(const QString& ticketKey) const;
    // The same bounds for the tickets held as the back office reported them
    // (not joined to a fire): past either, one new to the hub is not taken.
    static constexpr qsizetype kMaxCloudTickets = kMaxActiveTickets;
    static constexpr std::size_t kMaxCloudBytes = kMaxActiveBytes;
    bool cloudFull() const;
    // The most tickets the hub holds, bumped ones too, past which a ticket
    // of the back office new to the hub is not taken either, and a fire
    // makes room by dropping the oldest bumped ones.
    static constexpr qsizetype kMaxHeldTickets = 5 * kMaxActiveTickets;
    // Replaces the whole state with a stored one. TypeError or FormatError
    // for a form it cannot read; the state is then left as it was.
    void loadJson(const Json& json);
    // The same with the time given: reads no clock, so a state of its own
    // can be read on a worker thread.
    void loadJson(const Json& json, const QDateTime& now);
    const ClockFn& clock() const { return m_clock; }
    // A state like this one (its clock, routes and stations) holding nothing.
    KitchenState emptyLike() const { return KitchenState(m_clock, m_routes, m_stations); }
    // Makes the board's view (and each ticket's text) now, so that the next
    // board() follows only what changed since: for a state read on a worker.
    void prepareBoard() const { updateBoardView(); }
    // Takes what `read` holds (read on a worker, say): its elements, what is
    // noted as changed and its board's view; the clock, routes and stations
    // stay this state's.
    void takeLoaded(KitchenState&& read);

    // For a store that keeps every element of the state as a record of its
    // own and writes only what changed. The state notes the keys it puts
    // or removes in each part (and that a load replaced a part whole) until
    // the owner has stored them and calls markStored().
    enum class Part { tickets, fires, orders, serverOrders, cloudStatus };
    struct PartChange {
        QString key;
        // Still held; false when it went.
        bool held = false;
        // It went at some point meanwhile, so it now stands last in the
        // part's order; a held one that did not keeps its place.
        bool moved = false;
    };
    // The part's keys changed since markStored: the held ones in the part's
    // order, then the gone ones. `whole` is set, and nothing listed, when
    // the part is to be taken as changed whole (after a load).
    std::vector<PartChange> changes(Part part, bool& whole) const;
    // The part's keys, in its order.
    std::vector<QString> keys(Part part) const;
    // The record of one held element, its key inside: a ticket's kept text
    // (KdsTicket::toJson), {"id", "order"} of a fire, {"id", "number",
    // "type", "tableName", "done"} of an order, {"id", "local"} of a
    // back-office order, {"id", "status"} of a back-office status.
    std::string recordText(Part part, const QString& key) const;
    // What is left without the parts: {"seq", "seqDay"}.
    std::string headText() const;
    // What changed is stored: the notes start again.
    void markStored();

    // Held tickets in their order.
    std::vector<KdsTicket> tickets() const;
    const KdsTicket* ticket(const QString& key) const;
    // The held ticket of this back-office ticket id, found by its index.
    const KdsTicket* ticketByServerId(const QString& serverId) const;
    qsizetype ticketCount() const { return qsizetype(m_tickets.size()); }
    bool knowsFire(const QString& fireId) const { return m_fires.find(fireId) != nullptr; }
    qsizetype fireCount() const { return qsizetype(m_fires.size()); }
    const KitchenOrderEntry* order(const QString& orderLocalId) const;
    std::vector<QString> orderIds() const;
    std::optional<QString> serverOrder(const QString& orderId) const;
    qsizetype serverOrderCount() const { return qsizetype(m_serverOrders.size()); }
    std::optional<QString> cloudStatus(const QString& serverId) const;
    qsizetype cloudStatusCount() const { return qsizetype(m_cloudStatus.size()); }
    int seq() const { return m_seq; }
    QString seqDay() const { return m_seqDay; }
    const std::vector<KitchenStation>& stations() const { return m_stations; }
    const std::vector<StationRoute>& routes() const { return m_routes; }

private:
    // Moves the held elements (tickets, fires and their devices, orders,
    // numbers) of `from` into this state; loadJson and takeLoaded share it.
    void takeElements(KitchenState&& from);

    struct Held {
        KdsTicket ticket;
        // The ticket's JSON text, made when first stored.
        mutable std::string text;

        bool operator==(const Held& other) const { return ticket == other.ticket; }
    };

    // A map that keeps its insertion order; replacing a value keeps its place.
    // It notes the keys put or erased since the last forgetChanges().
    template <class V>
    class Ordered {
    public:
        const V* find(const QString& key) const
        {
            const auto it = m_index.constFind(key);
            return it == m_index.cend() ? nullptr : &m_items[*it].second;
        }
        // The held value to change in place; noted as changed.
        V* edit(const QString& key)
        {
            const auto it = m_index.constFind(key);
            if (it == m_index.cend())
                return nullptr;
            note(key, false);
            return &m_items[*it].second;
        }
        // An equal value changes nothing and is not noted.
        void put(const QString& key, V value)
        {
            if (const auto it = m_index.constFind(key); it != m_index.cend()) {
                V& held = m_items[*it].second;
                if (held == value)
                    return;
                note(key, false);
                held = std::move(value);
                return;
            }
            note(key, false);
            m_index.insert(key, m_items.size());
            m_items.emplace_back(key, std::move(value));
        }
        template <class Pred>
        void eraseIf(Pred pred)
        {
            const std::size_t before = m_items.size();
            std::erase_if(m_items, [&](const std::pair<QString, V>& item) {
                if (!pred(item.first, item.second))
                    return false;
                note(item.first, true);
                return true;
            });
            if (m_items.size() == before)
                return;
            m_index.clear();
            for (std::size_t i = 0; i < m_items.size(); ++i)
                m_index.insert(m_items[i].first, i);
        }
        void clear()
        {
            m_items.clear();
            m_index.clear();
            m_whole = true;
            m_changed.clear();
            m_touchedAll = true;
            m_touched.clear();
        }
        std::size_t size() const { return m_items.size(); }
        // The place of a held key in the order, -1 when not held.
        qsizetype indexOf(const QString& key) const
        {
            const auto it = m_index.constFind(key);
            return it == m_index.cend() ? -1 : qsizetype(*it);
        }
        auto begin() const { return m_items.cbegin(); }
        auto end() const { return m_items.cend(); }

        // Key -> whether it was erased at some point since forgetChanges().
        const QHash<QString, bool>& changed() const { return m_changed; }
        bool changedWhole() const { return m_whole; }
        void markWhole()
        {
            m_whole = true;
            m_changed.clear();
        }
        void forgetChanges()
        {
            m_whole = false;
            m_changed.clear();
        }

        // The keys put, edited or erased since the last call, for a view
        // kept up to date by what changed; `all` is set, and nothing given,
        // when every key is to be taken as changed. These notes are apart
        // from the ones for the store.
        QSet<QString> takeTouched(bool& all) const
        {
            all = m_touchedAll;
            m_touchedAll = false;
            QSet<QString> out = std::move(m_touched);
            m_touched.clear();
            return all ? QSet<QString>() : out;
        }

    private:
        void note(const QString& key, bool erased)
        {
            if (!m_touchedAll) {
                m_touched.insert(key);
                if (std::size_t(m_touched.size()) > 4096 + 2 * m_items.size()) {
                    m_touchedAll = true;
                    m_touched.clear();
                }
            }
            if (m_whole)
                return;
            bool& was = m_changed[key];
            was = was || erased;
            // A state nobody stores keeps no endless notes: past this it is
            // taken as changed whole.
            if (std::size_t(m_changed.size()) > 4096 + 2 * m_items.size())
                markWhole();
        }

        std::vector<std::pair<QString, V>> m_items;
        QHash<QString, std::size_t> m_index;
        QHash<QString, bool> m_changed;
        bool m_whole = false;
        mutable QSet<QString> m_touched;
        mutable bool m_touchedAll = true;
    };

    // The ready board kept up to date by the orders and tickets that changed
    // since it was last asked for, so that a turn of many changes does not
    // tally every held ticket again.
    struct BoardView {
        struct Row {
            // 0: not on the board, 1: preparing, 2: ready.
            int column = 0;
            QString number;
            QDateTime readyAt;
        };
        // Ticket key -> the order it is tallied under; order -> its tickets.
        QHash<QString, QString> orderOf;
        QHash<QString, QSet<QString>> ticketsOf;
        QHash<QString, Row> rows;
        // The orders of each column in the board's order (ties are put in
        // the orders' own order when the board is made).
        std::map<std::pair<QString, QString>, bool> preparing;
        std::map<std::pair<QDateTime, QString>, bool> ready;
        // The tickets not yet bumped, the bytes of their text and whether
        // the back office reported them (not joined to a fire), for full()
        // and cloudFull().
        struct Active {
            std::size_t bytes = 0;
            bool cloud = false;
            QString device;
        };
        struct Use {
            qsizetype count = 0;
            std::size_t bytes = 0;
        };
        QHash<QString, Active> active;
        // The not bumped tickets of each device but the hub's own, and of
        // all of them together.
        QHash<QString, Use> byDevice;
        Use otherDevices;
        qsizetype ownCount = 0;
        std::size_t ownBytes = 0;
        qsizetype cloudCount = 0;
        std::size_t cloudBytes = 0;
        bool whole = true;
    };
    void updateBoardView() const;
    void placeOnBoard(const QString& orderLocalId) const;
    void countActive(const QString& key) const;
    KitchenChange mergeCloudTicket(const KdsTicket& ticket, bool bounded);

    template <class F>
    decltype(auto) withPart(Part part, F f) const;
    void store(const KdsTicket& ticket);
    static const std::string& ticketText(const Held& held);
    // Every member of the stored form after "tickets", without braces.
    void appendRest(std::string& text) const;
    const KdsTicket* findByServerId(const QString& serverId) const;
    std::optional<QString> entryNumber(const QString& orderLocalId) const;
    KitchenChange applyAction(const QString& key, const QString& word, bool tellCloud);
    // Takes out the back-office ticket a fire's group of items stands for.
    std::optional<KdsTicket> claimCloudTicket(const LanFire& fire, const QString& stationId, int course);
    void dropStandIn(const QString& orderId);
    void bumpTicket(KdsTicket& ticket) const;
    // Drops the oldest bumped tickets until at most `keep` are held (or no
    // bumped one is left). The orders and fire ids stay for prune().
    void dropFinished(qsizetype keep);
    // The number an order new to the hub gets: the one it carries unless
    // another order holds it, else the next of the day.
    QString numberFor(const std::optional<QString>& carried, const QString& orderLocalId);

    ClockFn m_clock;
    std::vector<StationRoute> m_routes;
    std::vector<KitchenStation> m_stations;
    Ordered<Held> m_tickets;
    // Back-office ticket id -> the key of the ticket stored last with it.
    QHash<QString, QString> m_keyByServerId;
    // Fire id -> the order it was for (empty when a stored state did not
    // say), in the order fires came.
    Ordered<QString> m_fires;
    // Fire id -> the device that sent it, for the fires of devices other
    // than the hub's own; stored with the fire and forgotten with it.
    QHash<QString, QString> m_fireDevices;
    Ordered<KitchenOrderEntry> m_orders;
    Ordered<QString> m_serverOrders;
    Ordered<QString> m_cloudStatus;
    int m_seq = 0;
    QString m_seqDay;
    mutable BoardView m_board;
    // The length of the last stored text, to reserve the next one.
    mutable std::size_t m_textSize = 0;
    mutable std::size_t m_restSize = 0;
};

} // namespace pos
