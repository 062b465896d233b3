#pragma once

#include "core/clock.h"

#include <QString>

namespace pos::test {

// A clock the test moves by hand. advance() moves both the wall time and the
// stopwatch, as real time passing does; setWallMs() moves only the wall time,
// as a user changing the system clock does; reboot() starts a new boot.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 wallMs = 1'767'225'600'000 /* 2026-01-01T00:00:00Z */, qint64 elapsedMs = 1'000'000);

    qint64 wallMs() const override { return m_wallMs; }
    qint64 elapsedMs() const override { return m_elapsedMs; }
    QString bootId() const override { return m_bootId; }

    void advance(qint64 ms);
    void setWallMs(qint64 ms) { m_wallMs = ms; }
    void setElapsedMs(qint64 ms) { m_elapsedMs = ms; }
    // The machine starts again: a new boot whose stopwatch reads elapsedMs.
    void reboot(qint64 elapsedMs);

private:
    qint64 m_wallMs;
    qint64 m_elapsedMs;
    int m_boots = 1;
    QString m_bootId = QStringLiteral("boot-1");
};

} // namespace pos::test
