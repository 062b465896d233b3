#pragma once

#include <cstddef>
#include <functional>

namespace pos {

// Runs body over [0, count) cut into consecutive ranges, on worker threads
// besides the calling one, and returns when every range is done. Ranges are
// at least minRange long, so small inputs run on the calling thread alone.
// body gets the range's number (from 0, below parallelWorkers(), in the
// order of the ranges) with its bounds.
// The first exception of any range is rethrown after all have finished.
//
// Only for pure work on data that no other thread touches meanwhile (the
// catalog build at start and after a pull); everything else stays on the
// event loop.
void parallelFor(std::size_t count, std::size_t minRange, const std::function<void(std::size_t range, std::size_t begin, std::size_t end)>& body);

// How many threads parallelFor uses at most.
int parallelWorkers();

} // namespace pos
