/*
 * Queues its signal once: isReleased() turns true at once, released() follows from the event loop,
 * and later calls do nothing.
 */
#include "core/latch.h"

#include <QMetaObject>

namespace pos {

void Latch::release()
{
    if (m_released)
        return;
    m_released = true;
    QMetaObject::invokeMethod(this, &Latch::released, Qt::QueuedConnection);
}

} // namespace pos
