#include "store/async_mutex.h"

#include <QMetaObject>

namespace pos {

AsyncMutex::Lock& AsyncMutex::Lock::operator=(Lock&& other) noexcept
{
    if (this != &other) {
        if (m_mutex)
            m_mutex->unlock();
        m_mutex = std::exchange(other.m_mutex, nullptr);
    }
    return *this;
}

AsyncMutex::Lock::~Lock()
{
    if (m_mutex)
        m_mutex->unlock();
}

bool AsyncMutex::LockAwaiter::await_ready() noexcept
{
    // Free and nobody queued: take it without suspending. While a hand-over
    // to a waiter is in flight the mutex stays locked, so newcomers queue.
    if (!m_mutex.m_locked) {
        m_mutex.m_locked = true;
        return true;
    }
    return false;
}

void AsyncMutex::LockAwaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_mutex.m_waiters.push_back(waiter);
}

void AsyncMutex::unlock()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // The lock passes straight to the next waiter (it stays locked), but the
    // waiter runs from the event loop, after the releasing code has finished.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(&m_context, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace pos
