// Delivery-app orders waiting for the restaurant to accept or reject them.

#include "restaurant/restaurant_controller.h"

#include "pos_controller/pos_controller.h"

namespace pos {

bool RestaurantController::pendingFlash() const
{
    return m_pendingFlashUntil && m_pos.now() < *m_pendingFlashUntil;
}

void RestaurantController::seenPending()
{
    m_pendingFlashUntil.reset();
    notify();
}

QCoro::Task<void> RestaurantController::refreshPending(bool)
{
    co_return;
}

QCoro::Task<void> RestaurantController::acceptPending(QString, int)
{
    co_return;
}

QCoro::Task<void> RestaurantController::rejectPending(QString, QString)
{
    co_return;
}

QCoro::Task<void> RestaurantController::decide(QString, std::function<QCoro::Task<Json>(QString)>)
{
    co_return;
}

} // namespace pos
