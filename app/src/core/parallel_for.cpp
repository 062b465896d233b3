/*
 * Splits an index range over a few threads and waits for them. The calling thread runs range 0
 * while workers take the others; the first exception caught is kept under a mutex and rethrown
 * after the joins.
 */
#include "core/parallel_for.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace pos {

// hardware_concurrency() may return 0 when the count is unknown; the max makes that one worker.
int parallelWorkers()
{
    // A few threads take most of the gain; the till shares its machine with
    // the rest of the desktop.
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    return int(std::min(hardware, 6u));
}

void parallelFor(std::size_t count, std::size_t minRange, const std::function<void(std::size_t, std::size_t, std::size_t)>& body)
{
    if (count == 0)
        return;
    // The division rounds down: 2500 items with a minRange of 1000 give 2 ranges of 1250. The
    // inner max avoids dividing by zero.
    const std::size_t byLength = std::max<std::size_t>(1, count / std::max<std::size_t>(1, minRange));
    const std::size_t ranges = std::min<std::size_t>(std::size_t(parallelWorkers()), byLength);
    if (ranges <= 1) {
        body(0, 0, count);
        return;
    }

    std::exception_ptr failure;
    std::mutex failureLock;
    // An exception that leaves a std::thread ends the program, so each range catches its own.
    auto run = [&](std::size_t range, std::size_t begin, std::size_t end) {
        try {
            body(range, begin, end);
        } catch (...) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };

    // Rounding up covers the whole count: 10 items over 4 ranges give 3, 3, 3 and 1. With 9 the
    // last range is empty and gets no thread.
    const std::size_t step = (count + ranges - 1) / ranges;
    std::vector<std::thread> workers;
    workers.reserve(ranges - 1);
    for (std::size_t r = 1; r < ranges; ++r) {
        const std::size_t begin = std::min(count, r * step);
        const std::size_t end = std::min(count, begin + step);
        if (begin < end)
            workers.emplace_back(run, r, begin, end);
    }
    run(0, 0, std::min(count, step));
    // Workers use body and failure by reference, so they must be joined before failure is read or
    // this call returns.
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace pos
