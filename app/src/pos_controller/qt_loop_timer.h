#pragma once

#include "pos_controller/loop_timer.h"

#include <QTimer>

namespace pos {

// The production loop timer: a QTimer on the event loop.
class QtLoopTimer final : public LoopTimer {
public:
    QtLoopTimer();

    void start(int intervalMs, std::function<void()> onFire) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
    std::function<void()> m_onFire;
};

} // namespace pos
