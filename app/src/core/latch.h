#pragma once

#include <QObject>

namespace pos {

// A one-time signal for a coroutine to await: `co_await qCoro(&latch,
// &Latch::released);`. release() fires it on the next turn of the event
// loop, so the waiting coroutine never resumes inside the caller's own
// signal handler. (Awaiting QTimer::timeout instead trips the undefined-
// behaviour checker: its private signal tag is bound as a null reference.)
class Latch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void release();
    bool isReleased() const { return m_released; }

signals:
    void released();

private:
    bool m_released = false;
};

} // namespace pos
