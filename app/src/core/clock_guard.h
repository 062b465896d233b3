#pragma once

#include "core/clock_verdict.h"

#include <QString>

#include <optional>

namespace pos {

class Clock;
class ClockMemory;

// Watches the device clock so that an offline till cannot issue invoices
// with a wrong date. It notices a clock that differs from the back office
// by more than the tolerance (from the last server check), one set back
// while offline (against the latest time seen, kept in ClockMemory across
// restarts), and one that jumped while running (wall time against the
// boot-time stopwatch, which keeps counting through suspend). A problem
// found offline is remembered until a server check clears it.
//
// Bad memory contents count as absent; failures of the memory itself are
// thrown to the caller.
class ClockGuard {
public:
    static constexpr qint64 kDefaultToleranceMs = 120'000;
    static constexpr qint64 kDefaultBackwardsSlackMs = 5'000;
    // The largest offset from the back office's clock a check accepts (200
    // years either way: a till whose clock battery died starts in 1970).
    static constexpr qint64 kMaxServerOffsetMs = 200LL * 366 * 86'400'000;

    // Memory keys.
    static const QString kLastWallKey;     // "clock.lastWallMs"
    static const QString kOfflineFlagKey;  // "clock.offlineFlag"
    static const QString kServerOffsetKey; // "clock.serverOffsetMs"

    // memory and clock must outlive the guard.
    ClockGuard(ClockMemory& memory, const Clock& clock, qint64 toleranceMs = kDefaultToleranceMs,
        qint64 backwardsSlackMs = kDefaultBackwardsSlackMs);

    // Whether check() writes the latest time seen itself, or leaves it to
    // the caller's next write (recordSeen), so a document's transaction
    // carries it and issuing costs one durable write, not two.
    enum class Seen { record, later };

    // The current verdict; records what it sees (a problem at once, the
    // latest time seen as asked). The first check of a run sets the
    // baseline for jump detection.
    ClockVerdict check(Seen seen = Seen::record);

    // Records now as the latest time seen, through memory (a transaction's
    // view of the same keys), unless a later one is stored.
    void recordSeen(ClockMemory& memory) const;

    // Records a successful server time check: keeps the offset, clears any
    // offline flag and restarts jump detection from now.
    void recordServerCheck(qint64 offsetMs);

    // The offset of the last server check, if a valid one is stored.
    std::optional<qint64> lastServerOffsetMs() const;

private:
    ClockMemory& m_memory;
    const Clock& m_clock;
    qint64 m_toleranceMs;
    qint64 m_backwardsSlackMs;
    std::optional<qint64> m_baselineWall;
    std::optional<qint64> m_baselineMono;
};

} // namespace pos
