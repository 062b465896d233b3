#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <type_traits>
#include <optional>
#include <stdexcept>

namespace pos::test {

// Thrown when an awaited task does not finish before its deadline.
struct AwaitTimeout : std::runtime_error {
    AwaitTimeout() : std::runtime_error("task did not finish before the deadline") {}
};

namespace detail {
// Lives on the heap so a task that outlives a timed-out wait writes into
// memory that still exists.
template <typename T>
struct AwaitState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            state->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
}

template <>
struct AwaitState<void> {
    std::optional<bool> value;
    std::exception_ptr error;
    bool done = false;
};

inline void spinUntil(const bool& done, std::chrono::milliseconds deadline)
{
    QElapsedTimer timer;
    timer.start();
    while (!done) {
        if (timer.elapsed() > deadline.count())
            throw AwaitTimeout();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}
} // namespace detail

// Runs the event loop until the task finishes, then returns its value or
// rethrows its exception. Throws AwaitTimeout past the deadline.
template <typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(30))
{
    auto state = std::make_shared<detail::AwaitState<T>>();
    (void)detail::capture<T>(std::move(task), state);
    detail::spinUntil(state->done, deadline);
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

} // namespace pos::test
