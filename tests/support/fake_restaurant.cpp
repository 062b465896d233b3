/*
 * Each coroutine records its call and finishes without suspending, so awaiting one does not need
 * the event loop.
 */
#include "fake_restaurant.h"

namespace pos::test {

QCoro::Task<void> FakeRestaurant::start()
{
    ++starts;
    co_return;
}

QCoro::Task<void> FakeRestaurant::onOnline()
{
    ++catchUps;
    co_return;
}

QCoro::Task<void> FakeRestaurant::tick(bool full)
{
    ticks.append(full);
    co_return;
}

QCoro::Task<void> FakeRestaurant::stop()
{
    ++stops;
    co_return;
}

} // namespace pos::test
