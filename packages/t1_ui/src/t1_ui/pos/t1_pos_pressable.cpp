/*
 * Turns an abstract button into a tap and hold control whose look comes from a painter function or
 * an override. Mouse and key activation both end in the base class's clicked signal, whose handler
 * in the constructor runs the tap action. Whether that action is set drives the rest:
 * updateEnabled() derives the enabled state, focus policy and cursor from it, and pressState()
 * reports no flags while the control is disabled. A hold is timed from mouse press and stopped at
 * release.
 */
#include "t1_ui/pos/t1_pos_pressable.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_motion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QColor>
#include <QTimer>

namespace t1ui {

T1PosPressable::T1PosPressable(QWidget* parent)
    : QAbstractButton(parent)
{
    T1A11y::set(this, QAccessible::Button, QString());
    // WA_Hover makes Qt send the HoverEnter and HoverLeave events that event() turns into
    // repaints.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_onTap || !isEnabled())
            return;
        // A copy: the action may rebuild the screen and replace ours.
        auto action = m_onTap;
        emit tapped();
        action();
    });
    // m_applied is still empty here, so this first call always goes through and leaves the new
    // control disabled until it gets a tap action.
    updateEnabled();
}

void T1PosPressable::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    updateEnabled();
}

void T1PosPressable::setOnLongPress(std::function<void()> onLongPress)
{
    // The hold timer may be running when the action is taken away; fireLongPress() checks again,
    // so nothing is called then.
    m_onLongPress = std::move(onLongPress);
    setProperty("t1LongPress", bool(m_onLongPress));
}

void T1PosPressable::setLabel(const QString& label)
{
    T1A11y::setName(this, label);
}

void T1PosPressable::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    T1A11y::setSelected(this, selected);
    update();
}

void T1PosPressable::setFocusable(bool focusable)
{
    m_focusable = focusable;
    updateEnabled();
}

void T1PosPressable::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
}

void T1PosPressable::setPainter(Painter painter)
{
    m_painter = std::move(painter);
    update();
}

bool T1PosPressable::highlights() const
{
    return isEnabled() && (m_focusable || m_highlightsAlways);
}

T1PressState T1PosPressable::pressState() const
{
    T1PressState s;
    s.enabled = isEnabled();
    if (!s.enabled)
        return s;
    s.pressed = isDown();
    s.hovered = m_hovered && highlights();
    s.focused = hasFocus() && highlights();
    return s;
}

void T1PosPressable::paintContent(QPainter& p, const T1PressState& state)
{
    if (m_painter)
        m_painter(p, *this, state);
}

// Made when the first colour is asked for, hence the mutable member and the const_cast.
// m_transitionMs is read only at that moment, so setTransitionMs() has to come before the first
// painting that uses a transition.
T1Fade* T1PosPressable::fade() const
{
    if (!m_fade)
        m_fade = new T1Fade(const_cast<T1PosPressable*>(this), m_transitionMs);
    return m_fade;
}

QColor T1PosPressable::transition(int slot, const QColor& target) const
{
    return fade()->color(slot, target);
}

void T1PosPressable::updateEnabled()
{
    const bool enabled = bool(m_onTap);
    // Lists refill their controls with new actions on every change (a cart
    // line added): the same state again is no repaint.
    const std::pair<bool, bool> state{enabled, m_focusable};
    if (m_applied == state)
        return;
    m_applied = state;
    if (!enabled) {
        // Cleared at once: a control whose action went away must not stay
        // drawn pressed or hovered until the pointer moves.
        m_hovered = false;
        if (m_longTimer)
            m_longTimer->stop();
        setDown(false);
    }
    setEnabled(enabled);
    setFocusPolicy(enabled && m_focusable ? Qt::TabFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void T1PosPressable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintContent(p, pressState());
}

void T1PosPressable::enterEvent(QEnterEvent* event)
{
    if (isEnabled() && !m_hovered) {
        m_hovered = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void T1PosPressable::leaveEvent(QEvent* event)
{
    if (m_hovered) {
        m_hovered = false;
        update();
    }
    QAbstractButton::leaveEvent(event);
}

void T1PosPressable::mousePressEvent(QMouseEvent* event)
{
    // Returning before the base class keeps a disabled control from going down or starting the
    // hold timer.
    if (!isEnabled())
        return;
    // A finger gives no hover: drop what a synthesised enter set.
    if (event->source() != Qt::MouseEventNotSynthesized)
        m_hovered = false;
    m_longFired = false;
    if (m_onLongPress && event->button() == Qt::LeftButton) {
        if (!m_longTimer) {
            m_longTimer = new QTimer(this);
            m_longTimer->setSingleShot(true);
            connect(m_longTimer, &QTimer::timeout, this, &T1PosPressable::fireLongPress);
        }
        m_longTimer->start(longPressMs());
    }
    QAbstractButton::mousePressEvent(event);
    update();
}

void T1PosPressable::mouseReleaseEvent(QMouseEvent* event)
{
    // Stopped before the base class handles the release, because that may run the tap action, and
    // a hold must not fire during or after it.
    if (m_longTimer)
        m_longTimer->stop();
    QAbstractButton::mouseReleaseEvent(event);
    m_longFired = false;
    update();
}

void T1PosPressable::fireLongPress()
{
    // The base class lifts the button when the pointer is dragged off it, so a hold that has left
    // the control by the timeout does nothing.
    if (!isEnabled() || !isDown() || !m_onLongPress)
        return;
    m_longFired = true;
    setDown(false); // the release that follows runs no tap
    update();
    auto action = m_onLongPress;
    emit longPressed();
    action();
}

void T1PosPressable::runLongPress()
{
    if (!isEnabled() || !m_onLongPress)
        return;
    // There is no isDown() check as in fireLongPress(), since no pointer is held. The copy keeps
    // the running function alive if the action calls setOnLongPress().
    auto action = m_onLongPress;
    emit longPressed();
    action();
}

void T1PosPressable::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    const bool activates = k == Qt::Key_Space || k == Qt::Key_Return || (k == Qt::Key_Enter && m_keypadEnter);
    if (!activates) {
        QWidget::keyPressEvent(event); // not the button's own Space handling
        return;
    }
    // click() emits clicked, so keys reach the tap action through the same handler as the mouse.
    if (isEnabled())
        click();
    event->accept();
}

void T1PosPressable::keyReleaseEvent(QKeyEvent* event)
{
    const int k = event->key();
    // The base class clicks when Space is released while the button is down. Here the tap has
    // already run on the key press, so these releases are swallowed.
    if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void T1PosPressable::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void T1PosPressable::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void T1PosPressable::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange
        || event->type() == QEvent::LocaleChange)
        update();
}

bool T1PosPressable::event(QEvent* event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

} // namespace t1ui
