/*
 * Ends a run by clearing the flag first, then queueing one event-loop wake-up per waiter, in
 * waiting order.
 */
#include "pos_controller/single_flight.h"

#include <QMetaObject>

namespace pos {

void SingleFlight::end()
{
    m_running = false;
    std::vector<std::coroutine_handle<>> waiters;
    waiters.swap(m_waiters);
    for (const std::coroutine_handle<> waiter : waiters)
        QMetaObject::invokeMethod(&m_context, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace pos
