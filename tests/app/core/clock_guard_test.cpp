/*
 * Checks the guard that decides from the device clock whether the till may sell. The guard
 * compares the wall time with three things: the latest time kept in memory, a stopwatch that
 * setting the clock doesn't move, and the offset last reported by the server. A clock set back or
 * a jump leaves a flag in memory, which holds through later checks until recordServerCheck()
 * removes it. The tests write to that memory directly to stage a past run, and move the fake
 * clock's wall time and stopwatch together or apart.
 */
#include "core/clock_guard.h"

#include "core/in_memory_clock_memory.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

class ClockGuardTest : public ::testing::Test {
protected:
    std::optional<QString> stored(const QString& key) { return memory.read(key); }
    void store(const QString& key, const QString& value) { memory.write(key, value); }

    InMemoryClockMemory memory;
    test::FakeClock clock;
    // Built from the two members above, so it has to stay declared after them.
    ClockGuard guard{memory, clock};
};

// With nothing stored there is nothing to compare with. The first check passes and stores the
// present time for later ones, but makes up no server offset.
TEST_F(ClockGuardTest, FreshStoreIsTrusted)
{
    EXPECT_EQ(guard.check(), ClockVerdict::ok());
    EXPECT_EQ(stored(ClockGuard::kLastWallKey), QString::number(clock.wallMs()));
    EXPECT_FALSE(stored(ClockGuard::kOfflineFlagKey).has_value());
    EXPECT_FALSE(guard.lastServerOffsetMs().has_value());
}

TEST_F(ClockGuardTest, SetBackWithinSlackIsAccepted)
{
    const QString ahead = QString::number(clock.wallMs() + 4000);
    store(ClockGuard::kLastWallKey, ahead);
    EXPECT_EQ(guard.check().problem(), ClockProblem::none);
    // Lowering the stored time to the present would let a clock be moved back in many small steps
    // without ever going beyond the slack.
    EXPECT_EQ(stored(ClockGuard::kLastWallKey), ahead); // never lowered
}

TEST_F(ClockGuardTest, SetBackBeyondSlackIsFlaggedUntilAServerCheck)
{
    store(ClockGuard::kLastWallKey, QString::number(clock.wallMs() + 6000));
    const ClockVerdict verdict = guard.check();
    // The offset is the present time minus the latest time seen: 6 s behind gives -6000, beyond
    // the 5 s slack. The same number is kept in the flag.
    EXPECT_EQ(verdict, ClockVerdict(ClockProblem::wentBackwards, -6000));
    EXPECT_EQ(stored(ClockGuard::kOfflineFlagKey), QStringLiteral("back:-6000"));

    // Fixing the clock by hand does not lift the block; only the back office can.
    clock.advance(60'000);
    EXPECT_EQ(guard.check().problem(), ClockProblem::wentBackwards);

    // An offset of 1.5 s is well inside the 2-minute limit, so the check lifts the block. It also
    // resets the latest time seen to the present.
    guard.recordServerCheck(1500);
    EXPECT_FALSE(stored(ClockGuard::kOfflineFlagKey).has_value());
    EXPECT_EQ(stored(ClockGuard::kServerOffsetKey), QStringLiteral("1500"));
    EXPECT_EQ(stored(ClockGuard::kLastWallKey), QString::number(clock.wallMs()));
    EXPECT_EQ(guard.check(), ClockVerdict::ok());
}

TEST_F(ClockGuardTest, ASetBackClockIsNoticedAcrossRestarts)
{
    EXPECT_EQ(guard.check(), ClockVerdict::ok());
    clock.setWallMs(clock.wallMs() - 3'600'000);
    // A new guard on the same memory stands for a restart: the stopwatch baseline of the first
    // guard is lost, and only the stored time shows that the clock is an hour back.
    ClockGuard afterRestart(memory, clock);
    EXPECT_EQ(afterRestart.check(), ClockVerdict(ClockProblem::wentBackwards, -3'600'000));
}

TEST_F(ClockGuardTest, JumpWhileRunning)
{
    EXPECT_EQ(guard.check(), ClockVerdict::ok()); // sets the baseline
    clock.advance(10'000);
    clock.setWallMs(clock.wallMs() + 170'000); // wall +3 min, stopwatch +10 s
    // Since the baseline the wall clock moved 180 s and the stopwatch 10 s; the difference of 170
    // s is over the 120 s limit.
    EXPECT_EQ(guard.check(), ClockVerdict(ClockProblem::jumped, 170'000));
    EXPECT_EQ(stored(ClockGuard::kOfflineFlagKey), QStringLiteral("jump:170000"));
}

// A drift of exactly 120 s either way is still accepted; a jump starts beyond it.
TEST_F(ClockGuardTest, JumpBoundaryAndBackwardJump)
{
    struct Case {
        qint64 driftMs;
        ClockProblem expected;
    };
    const Case cases[] = {
        {120'000, ClockProblem::none},
        {120'001, ClockProblem::jumped},
        {-120'000, ClockProblem::none},
        // The wall clock fell 121 s behind the stopwatch but stays within the
        // 5 s slack of the latest time seen: a jump, not a set-back.
        {-121'000, ClockProblem::jumped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driftMs);
        // Each case has its own memory, because the flag left by a jump would otherwise decide the
        // cases after it.
        InMemoryClockMemory mem;
        test::FakeClock clk;
        ClockGuard g(mem, clk);
        g.check();
        // The stopwatch moves 300 s and the wall clock 300 s plus the drift, so the drift is all
        // that the guard sees as difference.
        clk.setElapsedMs(clk.elapsedMs() + 300'000);
        clk.setWallMs(clk.wallMs() + 300'000 + c.driftMs);
        // Keep the set-back rule out of the way for the backward cases.
        mem.write(ClockGuard::kLastWallKey, QString::number(clk.wallMs()));
        EXPECT_EQ(g.check().problem(), c.expected);
    }
}

// The stopwatch counts through suspend, so a closed lid is not a jump.
TEST_F(ClockGuardTest, SuspendIsNotAJump)
{
    guard.check();
    // Wall time and stopwatch both move eight hours, so there is no drift, however long the pause.
    clock.advance(8 * 3'600'000);
    EXPECT_EQ(guard.check(), ClockVerdict::ok());
}

TEST_F(ClockGuardTest, ServerOffset)
{
    struct Case {
        qint64 offset;
        ClockProblem expected;
        // Rounded from the size of the offset: 120,001 ms gives 2 and -150,000 ms, 2.5 minutes,
        // gives 3. Not compared in the cases without a problem.
        qint64 minutes;
    };
    const Case cases[] = {
        {120'000, ClockProblem::none, 0},
        {-120'000, ClockProblem::none, 0},
        {120'001, ClockProblem::skewed, 2},
        {-150'000, ClockProblem::skewed, 3},
        {3'600'000, ClockProblem::skewed, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Each call replaces the offset of the case before, so one guard serves all the cases and
        // ends with the last offset, 3,600,000.
        guard.recordServerCheck(c.offset);
        const ClockVerdict v = guard.check();
        EXPECT_EQ(v.problem(), c.expected);
        if (c.expected == ClockProblem::skewed) {
            EXPECT_EQ(v.offsetMs(), c.offset);
            EXPECT_EQ(v.minutes(), c.minutes);
        }
    }
    EXPECT_EQ(guard.lastServerOffsetMs(), 3'600'000);
}

// The server check settles the flagged jump, but its own offset of -200 s is over the limit. The
// till stays blocked, now for another reason and with the new offset.
TEST_F(ClockGuardTest, ServerCheckClearsAFlagButNotTheSkew)
{
    store(ClockGuard::kOfflineFlagKey, QStringLiteral("jump:400000"));
    EXPECT_EQ(guard.check(), ClockVerdict(ClockProblem::jumped, 400'000));
    guard.recordServerCheck(-200'000);
    EXPECT_EQ(guard.check(), ClockVerdict(ClockProblem::skewed, -200'000));
}

TEST_F(ClockGuardTest, BadMemoryContentsCountAsAbsent)
{
    store(ClockGuard::kLastWallKey, QStringLiteral("yesterday"));
    store(ClockGuard::kServerOffsetKey, QStringLiteral("12s"));
    // Neither text is a number, so the guard acts as on a fresh store and writes the present time
    // over the bad one.
    EXPECT_EQ(guard.check(), ClockVerdict::ok());
    EXPECT_EQ(stored(ClockGuard::kLastWallKey), QString::number(clock.wallMs()));
    EXPECT_FALSE(guard.lastServerOffsetMs().has_value());

    store(ClockGuard::kOfflineFlagKey, QStringLiteral("back:soon"));
    // A flag is different: unreadable contents still block. The prefix "back:" keeps the problem
    // and the offset falls to 0; a flag without a known prefix counts as a jump.
    EXPECT_EQ(guard.check(), ClockVerdict(ClockProblem::wentBackwards, 0));
    store(ClockGuard::kOfflineFlagKey, QStringLiteral("odd"));
    EXPECT_EQ(guard.check(), ClockVerdict(ClockProblem::jumped, 0));
}

TEST_F(ClockGuardTest, ExtremeStoredValuesDoNotOverflow)
{
    store(ClockGuard::kLastWallKey, QStringLiteral("9223372036854775807"));
    EXPECT_EQ(guard.check().problem(), ClockProblem::wentBackwards);
    // The smallest 64-bit number has no positive counterpart, so taking its size by plain negation
    // would overflow. This call also lifts the set-back flag, which lets the next check reach the
    // offset.
    guard.recordServerCheck(INT64_MIN);
    EXPECT_EQ(guard.check().problem(), ClockProblem::skewed);
    store(ClockGuard::kLastWallKey, QStringLiteral("-9223372036854775808"));
    guard.recordServerCheck(0);
    EXPECT_EQ(guard.check(), ClockVerdict::ok());
}

TEST(ClockVerdict, MinutesAndMessages)
{
    // Minutes are rounded to the nearest, but never below 1, so that a message can't speak of 0
    // minutes: 29,999 ms would round to 0 and gives 1, while 90,000 ms gives 2.
    EXPECT_EQ(ClockVerdict(ClockProblem::skewed, 29'999).minutes(), 1);
    EXPECT_EQ(ClockVerdict(ClockProblem::skewed, 0).minutes(), 1);
    EXPECT_EQ(ClockVerdict(ClockProblem::skewed, 90'000).minutes(), 2);
    EXPECT_EQ(ClockVerdict(ClockProblem::skewed, -89'999).minutes(), 1);

    EXPECT_EQ(ClockVerdict(ClockProblem::skewed, 60'000).messageEn(),
        "The device clock is 1 minute off the correct time. Fix the time in the device settings, then continue selling.");
    EXPECT_EQ(ClockVerdict(ClockProblem::skewed, 120'001).messageEn(),
        "The device clock is 2 minutes off the correct time. Fix the time in the device settings, then continue selling.");
    struct Case {
        qint64 minutes;
        QString unit;
    };
    // The Arabic unit follows the number: singular for 1, dual for 2, plural from 3 to 10, and
    // singular again from 11. The cases stand at the edges of these ranges.
    const Case units[] = {
        {1, QStringLiteral("دقيقة")},
        {2, QStringLiteral("دقيقتين")},
        {3, QStringLiteral("دقائق")},
        {10, QStringLiteral("دقائق")},
        {11, QStringLiteral("دقيقة")},
    };
    for (const Case& c : units) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(ClockVerdict(ClockProblem::skewed, c.minutes * 60'000).messageAr(),
            QStringLiteral("ساعة الجهاز مختلفة عن الوقت الصحيح بـ ") + QString::number(c.minutes) + QLatin1Char(' ') + c.unit
                + QStringLiteral(". صحّح الوقت من إعدادات الجهاز ثم أكمل البيع."));
    }
    // Without a problem there is nothing to tell the cashier, so both texts are empty.
    EXPECT_TRUE(ClockVerdict::ok().messageAr().isEmpty());
    EXPECT_TRUE(ClockVerdict::ok().messageEn().isEmpty());
    // The argument picks the language: false gives the English text, true the Arabic one. These
    // two messages name no number of minutes; they ask for a connection, since a server check is
    // what lifts the flag.
    EXPECT_EQ(ClockVerdict(ClockProblem::wentBackwards, -6000).message(false),
        "The device clock went backwards while offline. Connect to the internet so the time can be verified, then continue selling.");
    EXPECT_EQ(ClockVerdict(ClockProblem::jumped, 1).message(true),
        QStringLiteral("تغيّر وقت الجهاز أثناء العمل بدون إنترنت. اتصل بالإنترنت ليتم التحقق من الوقت ثم أكمل البيع."));
}

} // namespace
