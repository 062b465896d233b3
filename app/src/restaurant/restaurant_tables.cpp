// The dining room: tables and their state, moves, merges and the pre-bill mark.

#include "restaurant/restaurant_controller.h"

#include "pos_controller/pos_controller.h"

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
    for (const QString& id : m_orderIds) {
        const RestOrder& order = m_orders.at(id);
        if (order.isActive() && order.tableId == tableId)
            return order;
    }
    return std::nullopt;
}

QString RestaurantController::tableState(const DiningTable&) const
{
    return QStringLiteral("free");
}

QCoro::Task<std::optional<RestOrder>> RestaurantController::orderOnTable(DiningTable)
{
    co_return std::nullopt;
}

QCoro::Task<void> RestaurantController::moveTable(QString, QString)
{
    co_return;
}

QCoro::Task<void> RestaurantController::merge(QString, QString)
{
    co_return;
}

void RestaurantController::markBillPrinted(const QString&)
{
}

} // namespace pos
