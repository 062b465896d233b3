#pragma once

#include <QObject>

#include <coroutine>
#include <vector>

namespace pos {

// Marks one run of an operation as in progress and lets other callers wait
// for it to end instead of starting a second run or leaving empty-handed.
// Waiters are resumed through the event loop after end(), never inline, so
// the finishing code completes its own work first.
//
//     if (m_push.running()) { co_await m_push.wait(); co_return; }
//     m_push.begin(); ... m_push.end();
//
// Waiters still queued when the object dies are dropped, not resumed.
class SingleFlight {
public:
    class Awaiter {
    public:
        explicit Awaiter(SingleFlight& flight) : m_flight(flight) {}
        bool await_ready() const noexcept { return !m_flight.m_running; }
        void await_suspend(std::coroutine_handle<> waiter) { m_flight.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}

    private:
        SingleFlight& m_flight;
    };

    SingleFlight() = default;
    SingleFlight(const SingleFlight&) = delete;
    SingleFlight& operator=(const SingleFlight&) = delete;

    bool running() const { return m_running; }
    void begin() { m_running = true; }
    // Ends the run and wakes every waiter.
    void end();
    // Completes at once when nothing runs, else when the current run ends.
    Awaiter wait() { return Awaiter(*this); }

private:
    bool m_running = false;
    std::vector<std::coroutine_handle<>> m_waiters;
    // Context of the queued wake-ups: they are dropped with this object.
    QObject m_context;
};

} // namespace pos
