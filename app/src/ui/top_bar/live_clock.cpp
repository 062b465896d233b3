/*
 * Keeps a text label on the current time, using a timer that runs only between the show and hide
 * events. A hidden clock causes no wake-ups, and its text may be old until it is shown again.
 */
#include "ui/top_bar/live_clock.h"

#include "pos_controller/pos_controller.h"
#include "ui/common/pos_labels.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/t1_context.h"

#include <QTimer>

namespace pos {

LiveClock::LiveClock(QWidget* parent)
    : t1ui::T1Text(QString(), [](const QWidget* w) { return t1ui::t1Type(w).label; },
                   [](const QWidget* w) { return t1ui::t1c(w).textSecondary; }, parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("live-clock"));
    m_timer->setInterval(20000);
    connect(m_timer, &QTimer::timeout, this, &LiveClock::refresh);
    refresh();
}

bool LiveClock::ticking() const
{
    return m_timer->isActive();
}

void LiveClock::refresh()
{
    // The till's clock, so tests and a corrected offset agree with documents.
    const PosScope* scope = PosScope::maybeOf(this);
    // With no scope above the widget, the system's UTC time is used instead.
    setText(clockLabel(this, scope ? scope->controller().now() : QDateTime::currentDateTimeUtc()));
}

void LiveClock::showEvent(QShowEvent* event)
{
    // Refreshed at once, because the first tick is still 20 seconds away.
    refresh();
    m_timer->start();
    t1ui::T1Text::showEvent(event);
}

void LiveClock::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    t1ui::T1Text::hideEvent(event);
}

} // namespace pos
