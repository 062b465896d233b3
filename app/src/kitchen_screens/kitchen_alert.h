#pragma once

#include <QString>

#include <functional>

namespace pos {

class RestaurantController;

// The handler a kitchen device installs as the restaurant controller's
// onEvent: every event ("ticket", "ready", "online") plays the alert sound
// while the controller's sound switch is on. It holds the controller only
// weakly and no screen at all, so it may outlive the screen that installed
// it: alerts keep sounding, and nothing destroyed is ever called.
std::function<void(const QString&)> kitchenAlert(RestaurantController& rest,
                                                 std::function<void()> play = {});

} // namespace pos
