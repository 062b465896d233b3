#pragma once

// Runs a task to its end on the calling thread's event loop, for benchmark
// set-up and timed loops: the task's value, or its exception rethrown.

#include "core/spawn.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace t1bench {

template <typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    std::exception_ptr failure;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            out = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    pos::spawn(wrapper(), QStringLiteral("bench"));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*out);
}

inline void runVoid(QCoro::Task<void> task)
{
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
    };
    run(wrapped(std::move(task)));
}

} // namespace t1bench
