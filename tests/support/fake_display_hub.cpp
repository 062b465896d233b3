/*
 * Tracks starts and stops without opening a socket; a refused start is still counted and leaves
 * the running flag alone.
 */
#include "fake_display_hub.h"

#include <stdexcept>

namespace pos::test {

QCoro::Task<void> FakeDisplayHub::start()
{
    ++m_starts;
    if (m_failStart)
        throw std::runtime_error("address in use: 0.0.0.0:8765");
    m_running = true;
    co_return;
}

QCoro::Task<void> FakeDisplayHub::stop()
{
    ++m_stops;
    m_running = false;
    co_return;
}

} // namespace pos::test
