#pragma once

#include "core/clock.h"

namespace pos::test {

// A clock the test moves by hand. advance() moves both the wall time and the
// stopwatch, as real time passing does; setWallMs() moves only the wall time,
// as a user changing the system clock does.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 wallMs = 1'767'225'600'000 /* 2026-01-01T00:00:00Z */, qint64 elapsedMs = 1'000'000);

    qint64 wallMs() const override { return m_wallMs; }
    qint64 elapsedMs() const override { return m_elapsedMs; }

    void advance(qint64 ms);
    void setWallMs(qint64 ms) { m_wallMs = ms; }
    void setElapsedMs(qint64 ms) { m_elapsedMs = ms; }

private:
    qint64 m_wallMs;
    qint64 m_elapsedMs;
};

} // namespace pos::test
