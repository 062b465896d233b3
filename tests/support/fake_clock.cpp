/*
 * Moves the wall time and stopwatch together, or restarts the stopwatch alone under a new boot id.
 */
#include "fake_clock.h"

namespace pos::test {

FakeClock::FakeClock(qint64 wallMs, qint64 elapsedMs)
    : m_wallMs(wallMs)
    , m_elapsedMs(elapsedMs)
{
}

void FakeClock::advance(qint64 ms)
{
    m_wallMs += ms;
    m_elapsedMs += ms;
}

void FakeClock::reboot(qint64 elapsedMs)
{
    m_elapsedMs = elapsedMs;
    // The count starts at 1, so the first reboot yields "boot-2".
    m_bootId = QStringLiteral("boot-%1").arg(++m_boots);
}

} // namespace pos::test
