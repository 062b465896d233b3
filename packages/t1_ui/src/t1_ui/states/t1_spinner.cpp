/*
 * Drives a looping animation from 0 to 1 and paints its value as the rotation of an arc. Showing
 * the widget and a change of the motion setting both go through sync, which decides between
 * running and standing still; hiding pauses directly. The animation object holds the only rotation
 * state, so pausing it keeps the arc's angle and resuming carries on from there.
 */
#include "t1_ui/states/t1_spinner.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace t1ui {

T1Spinner::T1Spinner(int size, qreal strokeWidth, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(strokeWidth)
    , m_anim(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    T1A11y::set(this, QAccessible::Animation, t1Tr(this, QStringLiteral("جاري التحميل…"), QStringLiteral("Loading…")));
    T1A11y::setLive(this, true);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(900);
    // -1 loops until paused; the end value 1 draws the same angle as 0, so the wrap shows no jump.
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(T1Motion::instance(), &T1Motion::enabledChanged, this, &T1Spinner::sync);
}

bool T1Spinner::isSpinning() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

qreal T1Spinner::position() const
{
    return m_anim->currentValue().toReal();
}

void T1Spinner::sync()
{
    if (!T1Motion::enabled() || !isVisible()) {
        m_anim->pause(); // stands where it is
        return;
    }
    // Resuming keeps the angle reached before the pause; start() is for the first run, when the
    // animation is still stopped.
    if (m_anim->state() == QAbstractAnimation::Paused)
        m_anim->resume();
    else if (m_anim->state() == QAbstractAnimation::Stopped)
        m_anim->start();
}

void T1Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}

void T1Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_anim->state() == QAbstractAnimation::Running)
        m_anim->pause();
}

void T1Spinner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The text is looked up through the ancestors' locale, so a new parent can change it as much
    // as a new locale can.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        T1A11y::setName(this, t1Tr(this, QStringLiteral("جاري التحميل…"), QStringLiteral("Loading…")));
}

void T1Spinner::paintEvent(QPaintEvent*)
{
    const QColor c = t1c(this).accent;
    QColor track = c;
    track.setAlphaF(0.18);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so half of it falls outside. At size 20 and stroke 2 the
    // path is 18 wide and the ink just reaches the edges.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(track, m_stroke));
    p.drawEllipse(r);
    p.setPen(QPen(c, m_stroke, Qt::SolidLine, Qt::RoundCap));
    // Start at 12 o'clock turned by the position, sweep 270° clockwise
    // (Qt counts angles anticlockwise from 3 o'clock, in 1/16 degree).
    const qreal start = 90 - position() * 360;
    // A negative span runs clockwise. At position 0.25 the start is 90 - 90 = 0, which is 3
    // o'clock.
    p.drawArc(r, int(start * 16), -270 * 16);
}

} // namespace t1ui
