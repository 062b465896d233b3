#pragma once

#include <qcoro/qcorotask.h>

namespace pos {

// What the till controller needs of the restaurant side: it starts it once
// the device is paired, lets it catch up when the till comes online, ticks it
// from the main loop and stops it at unpairing. Failures are the restaurant's
// own business; the controller runs these in the background or swallows
// their errors.
class RestaurantLink {
public:
    virtual ~RestaurantLink() = default;

    // Loads the restaurant state and opens its links; nothing when unpaired.
    virtual QCoro::Task<void> start() = 0;
    // Catches up after the till came online.
    virtual QCoro::Task<void> onOnline() = 0;
    // One run of the main loop; full every 20th tick.
    virtual QCoro::Task<void> tick(bool full) = 0;
    // Closes the links and forgets the restaurant's stored state.
    virtual QCoro::Task<void> stop() = 0;
    // Order changes still waiting for the back office (failed ones too):
    // unpairing refuses while there are any, since stop() forgets them.
    virtual int queuedOps() const = 0;
    // Whether a cashier device shows the restaurant screens.
    virtual bool cashierRestaurant() const = 0;
};

} // namespace pos
