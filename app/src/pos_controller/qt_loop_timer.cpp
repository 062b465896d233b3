/*
 * Forwards a QTimer's timeouts to one stored callback; each start() replaces both the callback and
 * the interval, and stop() keeps the callback.
 */
#include "pos_controller/qt_loop_timer.h"

namespace pos {

QtLoopTimer::QtLoopTimer()
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_onFire)
            m_onFire();
    });
}

void QtLoopTimer::start(int intervalMs, std::function<void()> onFire)
{
    m_onFire = std::move(onFire);
    m_timer.start(intervalMs);
}

void QtLoopTimer::stop()
{
    m_timer.stop();
}

bool QtLoopTimer::isActive() const
{
    return m_timer.isActive();
}

} // namespace pos
