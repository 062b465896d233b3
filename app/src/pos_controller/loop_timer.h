#pragma once

#include <functional>

namespace pos {

// The main loop's periodic timer, behind a seam so tests fire it by hand
// instead of waiting for real seconds.
class LoopTimer {
public:
    virtual ~LoopTimer() = default;

    // (Re)starts firing every intervalMs; each firing calls onFire.
    virtual void start(int intervalMs, std::function<void()> onFire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

} // namespace pos
