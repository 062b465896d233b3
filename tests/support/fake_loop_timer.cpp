/*
 * Keeps the latest callback and interval without a clock; fire() leaves the timer active, so it
 * can fire again.
 */
#include "fake_loop_timer.h"

namespace pos::test {

void FakeLoopTimer::start(int intervalMs, std::function<void()> onFire)
{
    m_onFire = std::move(onFire);
    m_intervalMs = intervalMs;
    m_active = true;
    ++m_starts;
}

void FakeLoopTimer::fire()
{
    if (m_active && m_onFire)
        m_onFire();
}

} // namespace pos::test
