/*
 * Runs a looping rise and fall that its user reads through value(). Construction only sets it up;
 * sync(), called by the owner and on each change of the motion setting, starts or stops it.
 */
#include "t1_ui/states/t1_pulse.h"

#include "t1_ui/foundation/t1_motion.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace t1ui {

T1Pulse::T1Pulse(QWidget* widget)
    : QObject(widget)
    , m_widget(widget)
    , m_anim(new QVariantAnimation(this))
{
    m_anim->setStartValue(0.0);
    m_anim->setKeyValueAt(0.5, 1.0);
    m_anim->setEndValue(0.0);
    m_anim->setDuration(1800);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, m_widget, [this] { m_widget->update(); });
    connect(T1Motion::instance(), &T1Motion::enabledChanged, this, &T1Pulse::sync);
}

qreal T1Pulse::value() const
{
    if (!isRunning())
        return 0;
    static const QEasingCurve ease(QEasingCurve::InOutCubic);
    // The position moves linearly, so at 225 ms it is 0.25 and the eased value is 4 × 0.25³ =
    // 0.0625.
    return ease.valueForProgress(m_anim->currentValue().toReal());
}

bool T1Pulse::isRunning() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

void T1Pulse::sync()
{
    if (!T1Motion::enabled()) {
        m_anim->stop();
        m_anim->setCurrentTime(0);
        // Asks for a repaint at rest, as a stopped animation sends no more steps.
        m_widget->update();
        return;
    }
    if (!isRunning())
        m_anim->start();
}

} // namespace t1ui
