// The kitchen side of the restaurant controller: the LAN hub or client.

#include "restaurant/restaurant_controller.h"

namespace pos {

void RestaurantController::lan(const Json&)
{
}

void RestaurantController::fireLan(const QString&, const QStringList&)
{
}

void RestaurantController::notice(const QString&, const std::optional<QString>&, const std::optional<QString>&)
{
}

void RestaurantController::applyKitchenSetup()
{
}

bool RestaurantController::lanConnected() const
{
    return false;
}

} // namespace pos
