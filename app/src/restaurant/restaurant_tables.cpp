// The dining room: tables and their state, moves, merges and the pre-bill mark.

#include "restaurant/restaurant_controller.h"

#include "core/cashier_session.h"
#include "core/ids.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/rest_json.h"

#include "t1_api/t1_api_exception.h"

#include <algorithm>

namespace pos {

std::optional<DiningTable> RestaurantController::table(const QString& tableId) const
{
    for (const Floor& floor : m_floors) {
        for (const DiningTable& t : floor.tables) {
            if (t.id == tableId)
                return t;
        }
    }
    return std::nullopt;
}

std::optional<QString> RestaurantController::tableName(const std::optional<QString>& tableId) const
{
    if (!tableId)
        return std::nullopt;
    const std::optional<DiningTable> t = table(*tableId);
    return t ? std::optional<QString>(t->name) : std::nullopt;
}

std::optional<RestOrder> RestaurantController::orderForTable(const QString& tableId) const
{
    // A split order stays billed while its parts are paid: the table holds
    // the parts, the first one not paid yet, never the order they came from.
    for (const QString& id : m_orderIds) {
        const RestOrder& order = m_orders.at(id);
        if (order.isActive() && order.tableId == tableId && !splitParent(order))
            return order;
    }
    return std::nullopt;
}

QString RestaurantController::tableState(const DiningTable& table) const
{
    if (const std::optional<RestOrder> order = orderForTable(table.id)) {
        const bool billed = order->billPrinted || order->status == u"billed" || table.status == u"bill";
        return billed ? QStringLiteral("billed") : QStringLiteral("occupied");
    }
    if (table.status == u"cleaning" || table.status == u"paid_open")
        return QStringLiteral("paid");
    if (table.currentOrderId) {
        // The back office's claim is stale once the till knows that order
        // as paid, closed or cancelled.
        const bool stale = std::any_of(m_orders.begin(), m_orders.end(), [&](const auto& entry) {
            return entry.second.id == table.currentOrderId && !entry.second.isActive();
        });
        if (!stale)
            return QStringLiteral("occupied");
    }
    return table.status == u"reserved" ? QStringLiteral("reserved") : QStringLiteral("free");
}

QCoro::Task<std::optional<RestOrder>> RestaurantController::orderOnTable(DiningTable table)
{
    if (const std::optional<RestOrder> local = orderForTable(table.id))
        co_return co_await loadOrder(local->localId);
    if (!table.currentOrderId || !m_pos.session() || !m_pos.online())
        co_return std::nullopt;
    const QString token = m_pos.session()->token;
    const std::shared_ptr<bool> alive = m_alive;
    Json reply;
    try {
        reply = co_await api().order(*table.currentOrderId, token);
    } catch (const t1api::T1ApiException& e) {
        if (*alive && e.code() == u"network.unreachable")
            m_pos.networkDown(&e);
        co_return std::nullopt;
    }
    if (!*alive)
        co_return std::nullopt;
    Json copy = reply;
    const QString localId = restjson::s(restjson::at(reply, "localId"));
    copy["localId"] = utf8(localId.isEmpty() ? uuidV4() : localId);
    // An order this till knew under that local id keeps its keys, the
    // lines it has not sent yet and the changes still queued.
    const std::optional<RestOrder> known = byLocal(restjson::s(copy["localId"]));
    RestOrder order = RestOrder::fromServer(copy, known ? &*known : nullptr);
    if (!order.isActive())
        co_return std::nullopt;
    if (known)
        order = overServerCopy(std::move(order), *known);
    put(order);
    co_return order;
}

QCoro::Task<void> RestaurantController::moveTable(QString localId, QString tableId)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        co_return;
    if (orderForTable(tableId))
        throw PosError::fromCode(QStringLiteral("table.occupied"));
    staff();
    // An order the back office does not know yet moves here only; its
    // later "create" carries the new table.
    const bool created = std::any_of(m_queue.begin(), m_queue.end(), [&](const auto& queued) {
        return queued->orderLocalId == localId && queued->kind == u"create";
    });
    if (order->id || created) {
        Json payload = Json::object();
        payload["tableId"] = utf8(tableId);
        op(QStringLiteral("move"), localId, std::move(payload));
    }
    put(order->copyWith({.tableId = tableId}));
    if (m_pos.online())
        co_await flush();
}

QCoro::Task<void> RestaurantController::merge(QString localId, QString otherLocalId)
{
    if (localId == otherLocalId || !byLocal(localId) || !byLocal(otherLocalId))
        throw PosError::fromCode(QStringLiteral("order.merge_invalid"));
    staff();
    const std::shared_ptr<bool> alive = m_alive;
    QStringList both;
    both << localId << otherLocalId;
    co_await ready(both);
    if (!*alive)
        co_return;
    const std::optional<RestOrder> first = byLocal(localId);
    const std::optional<RestOrder> other = byLocal(otherLocalId);
    if (!first || !other)
        throw PosError::fromCode(QStringLiteral("order.merge_invalid"));
    // Lines not sent yet would be lost in the back office's merge: they go
    // out first.
    if (!first->id || !other->id || first->hasNew() || other->hasNew())
        throw onlineRequired();
    const CashierSession user = staff();
    Json reply;
    try {
        reply = co_await api().merge(*first->id, *other->id, user.token);
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return;
        throw fail(e);
    }
    if (!*alive)
        co_return;
    // Merge over the orders as they are now; the prior carries both
    // orders' lines so their local keys survive.
    const RestOrder firstNow = byLocal(localId).value_or(*first);
    const RestOrder otherNow = byLocal(otherLocalId).value_or(*other);
    RestOrder prior = firstNow;
    prior.items.insert(prior.items.end(), otherNow.items.begin(), otherNow.items.end());
    RestOrder merged = RestOrder::fromServer(reply, &prior);
    merged.items = withUnsent(merged.items, prior.items);
    putOrder(merged);
    // The folded order stays known here as cancelled, without lines.
    RestOrder folded = otherNow;
    folded.items.clear();
    folded.status = QStringLiteral("cancelled");
    putOrder(folded);
    saveOrders();
    updateDisplay(merged);
    notify();
}

void RestaurantController::markBillPrinted(const QString& localId)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        return;
    put(order->copyWith({.billPrinted = true}));
    if (!order->id || !m_pos.session() || !m_pos.online())
        return;
    const QString orderId = *order->id;
    const QString token = m_pos.session()->token;
    const std::shared_ptr<bool> alive = m_alive;
    m_pos.spawn(
        [](RestaurantController* self, std::shared_ptr<bool> alive, QString orderId, QString token) -> QCoro::Task<void> {
            try {
                co_await self->api().billPrinted(orderId, token);
            } catch (const t1api::T1ApiException& e) {
                // The mark is a courtesy to the back office: a failure only
                // tells the till that it is offline.
                if (*alive && e.code() == u"network.unreachable")
                    self->m_pos.networkDown(&e);
            }
        }(this, alive, orderId, token),
        QStringLiteral("restaurant bill mark"));
}

std::vector<RestItem> RestaurantController::withUnsent(std::vector<RestItem> server, const std::vector<RestItem>& local)
{
    QSet<QString> keys;
    for (const RestItem& item : server)
        keys.insert(item.key);
    for (const RestItem& item : local) {
        if (!item.id && !keys.contains(item.key))
            server.push_back(item);
    }
    return server;
}

} // namespace pos
