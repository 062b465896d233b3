// The live link to the back office: which topics, and what each event does.

#include "restaurant/restaurant_controller.h"

#include "core/cashier_session.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "device/pos_api.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/cloud_live.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pos {
namespace {

const QString kHubRole = QStringLiteral("main");
const QString kKitchen = QStringLiteral("kitchen");
const QString kBoard = QStringLiteral("ready_board");
const QString kCashier = QStringLiteral("cashier");
const QString kWaiter = QStringLiteral("waiter");

// The data's `orderId`, else its `id`, as text.
QString orderIdOf(const Json& data)
{
    if (const std::optional<QString> id = rows::optionalTextAt(data, "orderId"))
        return *id;
    return rows::textAt(data, "id");
}

} // namespace

bool RestaurantController::liveUp() const
{
    return m_live && m_live->connected();
}

std::vector<KitchenStation> RestaurantController::myStations() const
{
    const auto pick = [this](const auto& ids) {
        std::vector<KitchenStation> out;
        for (const KitchenStation& station : m_stations) {
            if (ids.contains(station.id))
                out.push_back(station);
        }
        return out;
    };
    std::vector<KitchenStation> mine = m_kdsFilter.isEmpty() ? std::vector<KitchenStation>{} : pick(m_kdsFilter);
    if (mine.empty())
        mine = pick(m_stationIds);
    if (mine.empty())
        mine = m_stations;
    return mine;
}

QStringList RestaurantController::liveTopics() const
{
    const QString deviceId = m_pos.device() ? m_pos.device()->deviceId : QString();
    const QString mode = deviceMode();
    QStringList topics;
    if (m_lanRole == kHubRole) {
        for (const KitchenStation& station : m_stations)
            topics.append(QStringLiteral("kds:") + station.id);
        if (!deviceId.isEmpty())
            topics.append(QStringLiteral("orders:") + deviceId);
        return topics;
    }
    if (mode == kKitchen) {
        for (const KitchenStation& station : myStations())
            topics.append(QStringLiteral("kds:") + station.id);
        return topics;
    }
    if (deviceId.isEmpty())
        return {};
    if (mode == kBoard || mode == kWaiter || (mode == kCashier && cashierRestaurant()))
        return {QStringLiteral("orders:") + deviceId};
    // A kiosk, or a cashier without the restaurant screens.
    return {};
}

void RestaurantController::ensureLive()
{
    if (m_live || !m_pos.device())
        return;
    const std::optional<QString> token = m_pos.api().deviceToken();
    if (!token || token->isEmpty())
        return;
    const QString mode = deviceMode();
    // The hub feeds a kitchen display or board while their LAN link holds.
    if ((mode == kKitchen || mode == kBoard) && lanConnected())
        return;
    const QStringList topics = liveTopics();
    if (topics.isEmpty())
        return;
    m_live = std::make_unique<CloudLive>(api().liveUrl(topics));
    m_liveEventSub = connect(m_live.get(), &CloudLive::events, this, &RestaurantController::onCloudEvent);
    m_liveStatusSub = connect(m_live.get(), &CloudLive::status, this, &RestaurantController::onLiveStatus);
    m_live->connect();
}

void RestaurantController::restartLive()
{
    m_pos.spawn(reopenLive(), QStringLiteral("restaurant: live link restart"));
}

QCoro::Task<void> RestaurantController::reopenLive()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await closeLive();
    if (*alive)
        ensureLive();
}

QCoro::Task<void> RestaurantController::closeLive()
{
    disconnect(m_liveEventSub);
    disconnect(m_liveStatusSub);
    m_liveEventSub = {};
    m_liveStatusSub = {};
    if (m_live) {
        // Deleted later: this may run from one of the link's own signals.
        CloudLive* live = m_live.release();
        live->close();
        live->deleteLater();
    }
    co_return;
}

void RestaurantController::onLiveStatus(bool up)
{
    if (up) {
        const QString mode = deviceMode();
        if (m_lanRole == kHubRole) {
            m_pos.spawn(hubCatchUp(), QStringLiteral("restaurant: kitchen feeds after the live link came up"));
        } else if (mode == kKitchen) {
            m_pos.spawn(refreshTickets(true), QStringLiteral("restaurant: kitchen tickets after the live link came up"));
        } else if (mode == kBoard) {
            m_pos.spawn(refreshBoard(true), QStringLiteral("restaurant: ready board after the live link came up"));
        }
        if ((mode == kCashier || mode == kWaiter) && m_pos.session()) {
            m_pos.spawn(refreshOrders(), QStringLiteral("restaurant: open orders after the live link came up"));
            if (mode == kCashier)
                m_pos.spawn(refreshPending(true), QStringLiteral("restaurant: delivery-app orders after the live link came up"));
        }
    }
    notify();
}

void RestaurantController::onCloudEvent(const Json& message)
{
    const QString type = rows::textAt(message, "type");
    const Json& field = rows::field(message, "data");
    const Json data = field.is_object() ? field : Json::object();
    const QString mode = deviceMode();

    // The hub's kitchen state, a kitchen display's tickets and a ready
    // board's columns follow these events on the kitchen side.
    if (m_kitchen) {
        onHubCloudEvent(type, data);
        // The hub is a cashier too: an order paid or cancelled elsewhere
        // leaves its own open orders as well as its kitchen.
        if (type == u"order.paid" || type == u"order.cancelled")
            closedElsewhere(type, data);
        return;
    }
    if (mode == kKitchen) {
        onKitchenEvent(type, data);
        return;
    }
    if (mode == kBoard) {
        if (type.startsWith(QStringLiteral("order.")))
            m_pos.spawn(refreshBoard(true), QStringLiteral("restaurant: ready board after a live event"));
        return;
    }

    // Cashier, waiter and kiosk devices.
    if (mode == kCashier) {
        const bool newOnline = type == u"order.created" && rows::textAt(data, "type") == u"aggregator";
        bool cancelledWaiting = false;
        if (type == u"order.cancelled") {
            const QString orderId = orderIdOf(data);
            cancelledWaiting = std::any_of(m_pending.begin(), m_pending.end(),
                                           [&](const PendingOnline& p) { return p.orderId == orderId; });
        }
        if (newOnline || cancelledWaiting) {
            refreshPendingSoon();
            return;
        }
    }
    if (type == u"order.paid" || type == u"order.cancelled") {
        closedElsewhere(type, data);
        return;
    }
    if (type != u"order.ready")
        return;
    const QString serverId = rows::textAt(data, "id");
    for (const QString& localId : m_orderIds) {
        const RestOrder& order = m_orders.at(localId);
        if (serverId.isEmpty() || order.id != serverId)
            continue;
        // A ready kitchen never moves an order back from served, billed,
        // paid or cancelled.
        if (order.status != u"open" && order.status != u"fired")
            break;
        RestOrder ready = order;
        ready.status = QStringLiteral("ready");
        put(ready);
        notice(ready.localId, ready.number ? ready.number : rows::optionalTextAt(data, "number"),
               tableName(ready.tableId));
        break;
    }
    notify();
}

// Another device took the payment or cancelled the order: it leaves this
// till's open orders and cannot be paid here.
void RestaurantController::closedElsewhere(const QString& type, const Json& data)
{
    const QString serverId = orderIdOf(data);
    if (serverId.isEmpty())
        return;
    for (const QString& localId : m_orderIds) {
        const RestOrder& order = m_orders.at(localId);
        if (order.id != serverId)
            continue;
        if (order.isActive())
            put(order.copyWith({.status = type == u"order.paid" ? QStringLiteral("paid") : QStringLiteral("cancelled")}));
        return;
    }
}

void RestaurantController::onKitchenEvent(const QString& type, const Json& data)
{
    // A display fed by its hub takes its tickets from the hub alone: a
    // back-office ticket stored beside the hub's copy of it (under the back
    // office's id, the hub's under its own key) would show the items twice.
    // The live link may stay open; it serves again when the hub is lost.
    if (lanConnected())
        return;
    if (type == u"ticket.new") {
        KdsTicket ticket;
        try {
            ticket = KdsTicket::fromServer(data, m_pos.now());
        } catch (const T1Error&) {
            m_pos.report(std::current_exception(), QStringLiteral("restaurant: a live kitchen ticket cannot be read"));
            return;
        }
        if (ticket.key.isEmpty())
            return;
        const bool arrived = !m_tickets.contains(ticket.key);
        if (arrived && qsizetype(m_tickets.size()) >= displayTicketCap) {
            // Memory stays bounded whatever the back office sends: the
            // ticket stays in its feed, read again at the next refresh.
            refuseLiveTicket();
            return;
        }
        m_tickets[ticket.key] = ticket.toJson();
        // A burst of events is stored, announced and shown once per turn of
        // the loop, not once per event; the turn stores the tickets it
        // changed, not every held one.
        m_liveTicketArrived = m_liveTicketArrived || arrived;
        m_liveTicketKeys.insert(ticket.key);
        if (!m_liveTicketsQueued) {
            m_liveTicketsQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_liveTicketsQueued = false;
                saveLiveTickets();
                const bool arrived = std::exchange(m_liveTicketArrived, false);
                if (arrived && onEvent)
                    onEvent(QStringLiteral("ticket"));
                notify();
            });
        }
        return;
    }
    if (type.startsWith(QStringLiteral("ticket.")) || type == u"item.void" || type == u"order.cancelled")
        m_pos.spawn(refreshTickets(true), QStringLiteral("restaurant: kitchen tickets after a live event"));
}

void RestaurantController::refuseLiveTicket()
{
    if (m_liveTicketsRefused++ > 0)
        return;
    QTimer::singleShot(0, this, [this] {
        const int refused = std::exchange(m_liveTicketsRefused, 0);
        m_pos.report(std::make_exception_ptr(std::runtime_error(
                         QStringLiteral("the kitchen display holds %1 tickets: %2 new ones of the back office were "
                                        "left in its kitchen feed")
                             .arg(m_tickets.size())
                             .arg(refused)
                             .toStdString())),
                     QStringLiteral("restaurant: kitchen display full"));
    });
}

KitchenChange RestaurantController::mergeCloudTicket(const KdsTicket& ticket)
{
    // The back office tells of tickets the hub holds already (a feed read
    // again, an event repeated): one that brings nothing new changes nothing.
    std::optional<KdsTicket> before;
    if (ticket.serverId)
        if (const KdsTicket* held = m_kitchen->ticketByServerId(*ticket.serverId))
            before = *held;
    // An order of this device keeps the number it has where the back office
    // does not tell it (it was created before the kitchen numbered it).
    KdsTicket told = ticket;
    if (!told.number || told.number->isEmpty()) {
        for (const auto& [id, order] : m_orders) {
            const bool same = (told.orderLocalId && id == *told.orderLocalId)
                              || (told.orderId && !told.orderId->isEmpty() && order.id == told.orderId);
            if (same && order.number && !order.number->isEmpty()) {
                told.number = order.number;
                break;
            }
        }
    }
    KitchenChange change = m_kitchen->cloudTicket(told);
    if (change.refused)
        cloudTicketRefused();
    if (before && change.tickets.size() == 1 && change.tickets.front() == *before && change.cloudActions.empty()
        && change.readies.empty() && !change.boardChanged)
        return {};
    return change;
}

void RestaurantController::cloudTicketRefused()
{
    // The tickets stay in the back office's kitchen feed, which the hub
    // reads again each time its live link comes up.
    if (m_cloudTicketsRefused++ > 0)
        return;
    QTimer::singleShot(0, this, [this] {
        const int refused = std::exchange(m_cloudTicketsRefused, 0);
        m_pos.report(std::make_exception_ptr(std::runtime_error(
                         QStringLiteral("the kitchen hub is full: %1 tickets of the back office were left in its "
                                        "kitchen feed until there is room")
                             .arg(refused)
                             .toStdString())),
                     QStringLiteral("restaurant: kitchen hub full"));
    });
}

void RestaurantController::publishCloudChange(KitchenChange change)
{
    if (change.empty())
        return;
    // Stored and sent once per turn of the loop with whatever else came in it.
    deferHub(std::move(change), {});
}

// The hub's kitchen state follows the back office's kitchen events; each
// change goes out to the branch as the hub's own changes do.
void RestaurantController::onHubCloudEvent(const QString& type, const Json& data)
{
    const QDateTime now = m_pos.now();
    try {
        if (type == u"ticket.new") {
            publishCloudChange(mergeCloudTicket(KdsTicket::fromServer(data, now)));
        } else if (type.startsWith(u"ticket.")) {
            const QString action = type.mid(7);
            const QString ticketId = rows::textAt(data, "ticketId");
            const QString echo = ticketId + u'|' + action;
            if (m_cloudEchoes.remove(echo))
                return;
            publishCloudChange(m_kitchen->cloudStatusEvent(ticketId, action));
        } else if (type == u"item.void") {
            const QString itemId = rows::textAt(data, "itemId");
            std::optional<QString> localId = m_kitchen->serverOrder(rows::textAt(data, "orderId"));
            if (!localId) {
                for (const KdsTicket& ticket : m_kitchen->tickets()) {
                    const bool holds = std::any_of(ticket.items.begin(), ticket.items.end(),
                                                   [&](const KdsItem& item) { return item.id == itemId; });
                    if (holds) {
                        localId = ticket.orderLocalId.value_or(QString());
                        break;
                    }
                }
            }
            if (!localId)
                return;
            publishCloudChange(m_kitchen->voidItem(*localId, itemId));
        } else if (type == u"order.cancelled" || type == u"order.paid") {
            QString serverId = rows::textAt(data, "orderId");
            if (serverId.isEmpty())
                serverId = rows::textAt(data, "id");
            const QString localId = m_kitchen->serverOrder(serverId).value_or(QStringLiteral("srv:") + serverId);
            publishCloudChange(m_kitchen->done(localId));
        } else if (type == u"order.ready") {
            const QString id = rows::textAt(data, "id");
            notice(m_kitchen->serverOrder(id).value_or(id), rows::optionalTextAt(data, "number"), std::nullopt);
            notify();
        }
    } catch (const std::exception&) {
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen event from the back office"));
    }
}

void RestaurantController::saveLiveTickets()
{
    const QSet<QString> keys = std::exchange(m_liveTicketKeys, {});
    try {
        saveTicketsOf(keys);
    } catch (const std::exception&) {
        // A full disk, say: the tickets stay shown, and the next turn's
        // save (or a save of them all) writes them.
        m_liveTicketKeys.unite(keys);
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: kitchen tickets save"));
    }
}

} // namespace pos
