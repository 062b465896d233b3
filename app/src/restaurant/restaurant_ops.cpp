// Building an order: open it, add and change items, send and fire courses,
// void and cancel.

#include "restaurant/restaurant_controller.h"

#include "pos_controller/pos_controller.h"

namespace pos {

RestOrder RestaurantController::newOrder(OrderType, const std::optional<QString>&, const std::optional<int>&)
{
    return {};
}

RestItem RestaurantController::addItem(const QString&, const Product&, int, std::optional<int>,
                                       const std::vector<ModifierPick>&, const std::vector<ComboPick>&,
                                       const std::optional<Dec>&, const std::optional<QString>&)
{
    return {};
}

void RestaurantController::setNewQty(const QString&, const QString&, const Dec&)
{
}

void RestaurantController::setItemSeatCourse(const QString&, const QString&, int)
{
}

QCoro::Task<void> RestaurantController::voidItem(QString, QString, QString)
{
    co_return;
}

QCoro::Task<void> RestaurantController::cancelOrder(QString, QString)
{
    co_return;
}

void RestaurantController::setOrderInfo(const QString&, const std::optional<QString>&,
                                        const std::optional<OrderType>&)
{
}

QCoro::Task<void> RestaurantController::send(QString, std::optional<int>, bool)
{
    co_return;
}

QCoro::Task<void> RestaurantController::fireCourse(QString, int)
{
    co_return;
}

std::vector<RestOrder> RestaurantController::openOrders() const
{
    return {};
}

bool RestaurantController::isWaiter() const
{
    return deviceMode() == u"waiter";
}

bool RestaurantController::isKiosk() const
{
    return deviceMode() == u"kiosk";
}

} // namespace pos
