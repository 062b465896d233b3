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

} // namespace pos::test
