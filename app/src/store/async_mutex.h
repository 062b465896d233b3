#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <utility>

namespace pos {

// A first-in-first-out mutex for coroutines on the event loop. Waiters get
// the lock in the order they asked for it. A released lock is handed to the
// next waiter through the event loop, never by resuming it inline, so the
// releasing coroutine finishes its own work first and stacks never nest.
//
//     auto held = co_await mutex.lock();   // released when `held` dies
//
// A mutex must outlive every coroutine waiting on it.
class AsyncMutex {
public:
    // Holding the lock; releases it when destroyed (move-only).
    class Lock {
    public:
        Lock() = default;
        explicit Lock(AsyncMutex* mutex) : m_mutex(mutex) {}
        Lock(Lock&& other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Lock& operator=(Lock&& other) noexcept;
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock();

    private:
        AsyncMutex* m_mutex = nullptr;
    };

    class LockAwaiter {
    public:
        explicit LockAwaiter(AsyncMutex& mutex) : m_mutex(mutex) {}
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        Lock await_resume() noexcept { return Lock(&m_mutex); }

    private:
        AsyncMutex& m_mutex;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    LockAwaiter lock() { return LockAwaiter(*this); }
    bool isLocked() const { return m_locked; }
    int waiting() const { return int(m_waiters.size()); }

    // Runs one asynchronous body at a time, in call order; the body's value
    // or error is passed on, and a failed body never blocks the next one.
    template <typename Body>
    auto run(Body body) -> decltype(body())
    {
        auto held = co_await lock();
        co_return co_await body();
    }

private:
    void unlock();

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
    // Context of the queued wake-ups: they are dropped with the mutex.
    QObject m_context;
};

} // namespace pos
