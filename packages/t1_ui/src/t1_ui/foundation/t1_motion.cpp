/*
 * Eases colours and numbers towards their targets from within paint code, under one process-wide
 * switch. color() and number() notice a changed target, restart the slot and return the blend for
 * this moment. progress() starts a timer shared by the slots, whose ticks ask the widget to
 * repaint, and that paint asks for the next value.
 */
#include "t1_ui/foundation/t1_motion.h"

#include "t1_ui/foundation/t1_status.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QTimer>
#include <QWidget>

namespace t1ui {

T1Motion* T1Motion::instance()
{
    static QPointer<T1Motion> motion;
    // The QPointer turns null when the application object deletes its child; a later call then
    // makes a new object, with motion enabled again.
    if (!motion)
        motion = new T1Motion(QCoreApplication::instance());
    return motion;
}

bool T1Motion::enabled()
{
    return instance()->m_enabled;
}

void T1Motion::setEnabled(bool enabled)
{
    T1Motion* m = instance();
    if (m->m_enabled == enabled)
        return;
    m->m_enabled = enabled;
    emit m->enabledChanged(enabled);
}

T1Fade::T1Fade(QWidget* widget, int durationMs)
    : QObject(widget)
    , m_widget(widget)
    , m_duration(durationMs)
{
    m_clock.start();
}

qreal T1Fade::progress(Slot& s)
{
    if (s.start < 0)
        return 1;
    // Also keeps a zero duration out of the division below.
    if (!T1Motion::enabled() || m_duration <= 0) {
        s.start = -1;
        return 1;
    }
    // At 50 of 200 ms t is 0.25, which OutCubic turns into 1 - 0.75^3, about 0.58.
    const qreal t = qreal(m_clock.elapsed() - s.start) / m_duration;
    if (t >= 1) {
        s.start = -1;
        return 1;
    }
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(16);
        connect(m_timer, &QTimer::timeout, this, &T1Fade::tick);
    }
    if (!m_timer->isActive())
        m_timer->start();
    static const QEasingCurve ease(QEasingCurve::OutCubic);
    return ease.valueForProgress(std::max<qreal>(0, t));
}

QColor T1Fade::color(int slot, const QColor& target)
{
    // The index must lie in 0 to kSlots - 1. Colours and numbers share used and start, so give
    // each index to one kind only.
    Slot& s = m_slots[size_t(slot)];
    if (!s.used) {
        s.used = true;
        s.fromC = s.toC = target;
        return target;
    }
    if (target == s.toC && s.start < 0)
        return target; // at rest: the common case on every paint
    if (target != s.toC) {
        // Start from what is on screen now, so a reversal mid-way does not jump.
        const QColor shown = lerpColor(s.fromC, s.toC, progress(s));
        s.fromC = shown;
        s.toC = target;
        s.start = m_clock.elapsed();
    }
    return lerpColor(s.fromC, s.toC, progress(s));
}

qreal T1Fade::number(int slot, qreal target)
{
    Slot& s = m_slots[size_t(slot)];
    if (!s.used) {
        s.used = true;
        s.fromN = s.toN = target;
        return target;
    }
    if (target == s.toN && s.start < 0)
        return target;
    if (target != s.toN) {
        // Taken before toN and start change, because it measures the old transition; at rest it is
        // 1 and the new one starts from the old target.
        const qreal p = progress(s);
        s.fromN = s.fromN + (s.toN - s.fromN) * p;
        s.toN = target;
        s.start = m_clock.elapsed();
    }
    const qreal p = progress(s);
    return s.fromN + (s.toN - s.fromN) * p;
}

bool T1Fade::running() const
{
    for (const Slot& s : m_slots) {
        if (s.start >= 0)
            return true;
    }
    return false;
}

void T1Fade::finish()
{
    for (Slot& s : m_slots) {
        s.start = -1;
        s.fromC = s.toC;
        s.fromN = s.toN;
    }
    if (m_timer)
        m_timer->stop();
}

void T1Fade::tick()
{
    if (m_widget)
        m_widget->update();
    // A slot comes to rest only in progress() or finish(), so without paints the timer keeps
    // ticking until finish() is called.
    if (!running() && m_timer)
        m_timer->stop();
}

} // namespace t1ui
