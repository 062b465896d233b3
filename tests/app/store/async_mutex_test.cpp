/*
 * Checks a mutex for coroutines that hands out its lock in the order of the calls and resumes the
 * next waiter from the event loop. The helper coroutines take the lock and record when they got
 * it, while gates decide how long a holder keeps it. test::await then drives the event loop until
 * a task ends and passes on its result or exception.
 */
#include "store/async_mutex.h"

#include "async_wait.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace pos;

namespace {

// Holds the lock from its grant until the gate opens. The counters go up and down inside the
// locked part, so maxActive above 1 would mean two holders at once. The arguments are references
// and must outlive the task.
QCoro::Task<void> holdUntil(AsyncMutex& mutex, test::Gate& gate, std::vector<int>& log, int id, int& active,
                            int& maxActive)
{
    auto held = co_await mutex.lock();
    ++active;
    maxActive = std::max(maxActive, active);
    log.push_back(id);
    co_await gate.wait();
    --active;
}

QCoro::Task<AsyncMutex::Lock> lockOnce(AsyncMutex& mutex)
{
    co_return co_await mutex.lock();
}

QCoro::Task<void> markWhenLocked(AsyncMutex& mutex, bool& started)
{
    auto held = co_await mutex.lock();
    started = true;
}

} // namespace

TEST(AsyncMutexTest, RunsOneAtATimeInCallOrder)
{
    AsyncMutex mutex;
    test::Gate gates[3];
    std::vector<int> log;
    int active = 0;
    int maxActive = 0;
    // The tasks run as soon as they are called: id 0 gets the lock and stops at its gate, ids 1
    // and 2 queue up, hence one log entry and two waiting.
    std::vector<QCoro::Task<void>> tasks;
    for (int id : {0, 1, 2})
        tasks.push_back(holdUntil(mutex, gates[id], log, id, active, maxActive));
    EXPECT_EQ(log, std::vector<int>({0}));
    EXPECT_EQ(mutex.waiting(), 2);
    // Open the later ones first: they still run in the order they asked.
    gates[2].open();
    gates[1].open();
    gates[0].open();
    for (auto& task : tasks)
        test::await(std::move(task));
    EXPECT_EQ(log, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(maxActive, 1);
    EXPECT_FALSE(mutex.isLocked());
}

TEST(AsyncMutexTest, NextWaiterWakesFromTheEventLoopNotInline)
{
    AsyncMutex mutex;
    bool secondStarted = false;
    bool secondStartedWhenReleased = true;
    QCoro::Task<void> second;
    {
        // The lock lives in this block only; its destructor at the closing brace is the release
        // being tested.
        auto held = test::await(lockOnce(mutex));
        second = markWhenLocked(mutex, secondStarted);
        EXPECT_EQ(mutex.waiting(), 1);
    }
    // The lock was released just now; the waiter must not have run inline.
    secondStartedWhenReleased = secondStarted;
    test::await(std::move(second));
    EXPECT_FALSE(secondStartedWhenReleased);
    EXPECT_TRUE(secondStarted);
}

TEST(AsyncMutexTest, FailedBodyPassesItsErrorAndDoesNotBlockTheNext)
{
    AsyncMutex mutex;
    auto failing = mutex.run([]() -> QCoro::Task<int> {
        // The co_return below is never reached, but it makes the lambda a coroutine, so the
        // exception is kept in the task instead of leaving the call to run().
        throw std::runtime_error("body failed");
        co_return 0;
    });
    auto next = mutex.run([]() -> QCoro::Task<int> { co_return 7; });
    EXPECT_THROW(
        {
            try {
                test::await(std::move(failing));
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "body failed");
                throw;
            }
        },
        std::runtime_error);
    // The failed body must have released the lock, or this await would never end.
    EXPECT_EQ(test::await(std::move(next)), 7);
    EXPECT_FALSE(mutex.isLocked());
}
