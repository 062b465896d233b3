/*
 * Judges the wall clock against a stored latest time, an in-memory baseline and a stored server
 * offset. A check first looks for a new offline problem, then updates the latest time and the
 * baseline, and last derives its verdict from what is stored, where an offline flag outranks the
 * server offset. Once set, the flag is not replaced by later checks; a server check resets all of
 * this state together.
 */
#include "core/clock_guard.h"

#include "core/clock.h"
#include "core/clock_memory.h"

#include <cstdint>

namespace pos {
namespace {

std::optional<qint64> readInt(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Stored values may be anything; arithmetic on them must not overflow.
qint64 saturate(__int128 v)
{
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return qint64(v);
}

qint64 magnitude(qint64 v)
{
    return saturate(v < 0 ? -__int128(v) : __int128(v));
}

} // namespace

const QString ClockGuard::kLastWallKey = QStringLiteral("clock.lastWallMs");
const QString ClockGuard::kOfflineFlagKey = QStringLiteral("clock.offlineFlag");
const QString ClockGuard::kServerOffsetKey = QStringLiteral("clock.serverOffsetMs");

ClockGuard::ClockGuard(ClockMemory& memory, const Clock& clock, qint64 toleranceMs, qint64 backwardsSlackMs)
    : m_memory(memory)
    , m_clock(clock)
    , m_toleranceMs(toleranceMs)
    , m_backwardsSlackMs(backwardsSlackMs)
{
}

ClockVerdict ClockGuard::check(Seen seen)
{
    const qint64 wall = m_clock.wallMs();
    const qint64 mono = m_clock.elapsedMs();

    if (!m_memory.read(kOfflineFlagKey)) {
        const std::optional<qint64> lastWall = readInt(m_memory.read(kLastWallKey));
        // With 100000 stored and a slack of 5000, a wall time of 95000 passes and 94999 stores
        // "back:-5001"; the 128-bit arithmetic keeps extreme stored values from overflowing.
        if (lastWall && __int128(wall) < __int128(*lastWall) - m_backwardsSlackMs) {
            m_memory.write(kOfflineFlagKey, QStringLiteral("back:") + QString::number(saturate(__int128(wall) - *lastWall)));
        } else if (m_baselineWall && m_baselineMono) {
            // If the wall clock advanced 200000 ms while the stopwatch advanced 60000, the drift
            // of 140000 exceeds the default tolerance and stores "jump:140000".
            const qint64 drift = (wall - *m_baselineWall) - (mono - *m_baselineMono);
            if (magnitude(drift) > m_toleranceMs)
                m_memory.write(kOfflineFlagKey, QStringLiteral("jump:") + QString::number(drift));
        }
    }

    if (seen == Seen::record) {
        const std::optional<qint64> lastWall = readInt(m_memory.read(kLastWallKey));
        if (!lastWall || *lastWall < wall)
            m_memory.write(kLastWallKey, QString::number(wall));
    }

    // Later checks leave the baseline where it is, so small drifts add up against it instead of
    // passing one by one.
    if (!m_baselineWall) {
        m_baselineWall = wall;
        m_baselineMono = mono;
    }

    const std::optional<QString> flag = m_memory.read(kOfflineFlagKey);
    if (!flag) {
        const std::optional<qint64> offset = lastServerOffsetMs();
        if (!offset || magnitude(*offset) <= m_toleranceMs)
            return ClockVerdict::ok();
        return ClockVerdict(ClockProblem::skewed, *offset);
    }
    const qsizetype colon = flag->lastIndexOf(QLatin1Char(':'));
    // An unreadable number gives offset 0, but the flag still counts as a problem.
    const qint64 offset = readInt(flag->mid(colon + 1)).value_or(0);
    const ClockProblem problem = flag->startsWith(QLatin1String("back")) ? ClockProblem::wentBackwards : ClockProblem::jumped;
    return ClockVerdict(problem, offset);
}

void ClockGuard::recordSeen(ClockMemory& memory) const
{
    const qint64 wall = m_clock.wallMs();
    const std::optional<qint64> lastWall = readInt(memory.read(kLastWallKey));
    if (!lastWall || *lastWall < wall)
        memory.write(kLastWallKey, QString::number(wall));
}

void ClockGuard::recordServerCheck(qint64 offsetMs)
{
    m_memory.write(kServerOffsetKey, QString::number(offsetMs));
    m_memory.write(kOfflineFlagKey, std::nullopt);
    const qint64 wall = m_clock.wallMs();
    // Written even when earlier than the stored time, unlike in recordSeen; otherwise a clock
    // corrected backwards would be flagged again at the next check.
    m_memory.write(kLastWallKey, QString::number(wall));
    m_baselineWall = wall;
    m_baselineMono = m_clock.elapsedMs();
}

std::optional<qint64> ClockGuard::lastServerOffsetMs() const
{
    return readInt(m_memory.read(kServerOffsetKey));
}

} // namespace pos
