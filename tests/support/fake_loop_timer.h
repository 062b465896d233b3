#pragma once

#include "pos_controller/loop_timer.h"

namespace pos::test {

// A loop timer that fires only when the test says so.
class FakeLoopTimer final : public LoopTimer {
public:
    void start(int intervalMs, std::function<void()> onFire) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    // Fires once, as the interval passing would; nothing while stopped.
    void fire();
    int intervalMs() const { return m_intervalMs; }
    int starts() const { return m_starts; }

private:
    std::function<void()> m_onFire;
    int m_intervalMs = 0;
    int m_starts = 0;
    bool m_active = false;
};

} // namespace pos::test
