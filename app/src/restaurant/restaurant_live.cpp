// The live link to the back office: which topics, and what each event does.

#include "restaurant/restaurant_controller.h"

#include "pos_controller/pos_controller.h"

namespace pos {

bool RestaurantController::liveUp() const
{
    return false;
}

QStringList RestaurantController::liveTopics() const
{
    return {};
}

void RestaurantController::ensureLive()
{
}

void RestaurantController::restartLive()
{
}

QCoro::Task<void> RestaurantController::closeLive()
{
    co_return;
}

void RestaurantController::onLiveStatus(bool)
{
}

void RestaurantController::onCloudEvent(const Json&)
{
}

} // namespace pos
