#pragma once

#include "pos_controller/restaurant_link.h"

#include <QList>

#include <coroutine>

namespace pos::test {

// The restaurant side as the till controller sees it: counts what it was
// asked to do.
class FakeRestaurant final : public RestaurantLink {
public:
    QCoro::Task<void> start() override;
    QCoro::Task<void> onOnline() override;
    QCoro::Task<void> tick(bool full) override;
    QCoro::Task<void> stop() override;
    int queuedOps() const override { return queued; }
    bool cashierRestaurant() const override { return restaurantScreens; }

    int starts = 0;
    int catchUps = 0;
    int stops = 0;
    // The full flag of every tick, in order.
    QList<bool> ticks;
    int queued = 0;
    bool restaurantScreens = false;
};

} // namespace pos::test
