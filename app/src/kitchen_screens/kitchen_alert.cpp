/*
 * Returns a callable that ignores which event came and plays the sound if the weakly held
 * controller still exists and has sound on.
 */
#include "kitchen_screens/kitchen_alert.h"

#include "restaurant/restaurant_controller.h"

#include <QApplication>
#include <QPointer>

namespace pos {

std::function<void(const QString&)> kitchenAlert(RestaurantController& rest, std::function<void()> play)
{
    if (!play)
        play = [] { QApplication::beep(); };
    QPointer<RestaurantController> side(&rest);
    return [side, play = std::move(play)](const QString&) {
        if (side && side->sound())
            play();
    };
}

} // namespace pos
