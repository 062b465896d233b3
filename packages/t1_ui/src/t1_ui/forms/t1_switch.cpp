/*
 * Draws an on/off switch as the control of a T1ChoiceRow. A tap only calls the callback with the
 * opposite value; the switch turns when setValue() is called, which also updates the checked state
 * for screen readers. Painting sends colours and thumb position through one T1Fade.
 */
#include "t1_ui/forms/t1_switch.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace t1ui {

T1Switch::T1Switch(bool value, std::function<void(bool)> onChanged, const QString& label,
                   const QString& description, QWidget* parent)
    : T1ChoiceRow(parent)
    , m_value(value)
{
    T1A11y::set(this, QAccessible::CheckBox, QString());
    setTexts(label, description);
    setOnChanged(std::move(onChanged));
    setValue(value);
}

void T1Switch::setValue(bool value)
{
    m_value = value;
    T1A11y::setChecked(this, true, value);
    update();
}

void T1Switch::setOnChanged(std::function<void(bool)> onChanged)
{
    m_onChanged = std::move(onChanged);
    if (m_onChanged)
        setOnTap([this] {
            // Reads the value at tap time, so setValue() needs no new tap handler.
            if (m_onChanged)
                m_onChanged(!m_value);
        });
    else
        setOnTap({});
}

QSizeF T1Switch::controlSize() const
{
    return t1(this).touch ? QSizeF(44, 24) : QSizeF(36, 20);
}

QColor T1Switch::trackColor(bool hovered) const
{
    const T1Palette c = t1c(this);
    // Disabled is tested first, so hover has no effect on those colours.
    if (!isEnabled())
        return m_value ? c.textDisabled : c.border;
    if (m_value)
        return hovered ? c.primaryHover : c.primary;
    return hovered ? c.textMuted : c.borderStrong;
}

QColor T1Switch::thumbColor() const
{
    const T1Palette c = t1c(this);
    if (!m_value)
        return Qt::white;
    return isEnabled() ? c.onPrimary : c.surfaceSunken;
}

void T1Switch::paintControl(QPainter& p, const QRectF& box, const T1PressState& state)
{
    if (!m_slide)
        m_slide = new T1Fade(this, 150);
    // The fade's slots must stay distinct: 0 is the track colour, 1 the thumb position, 2 the
    // thumb colour.
    T1Paint::pill(p, box, m_slide->color(0, trackColor(state.hovered)));
    const qreal d = box.height() - 4;
    // 0 at the reading start, 1 at the reading end.
    const qreal t = m_slide->number(1, m_value ? 1 : 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The thumb keeps 2 from the track's edges. In a 44 x 24 track d is 20 and travel 20, so x
    // runs from 2 to 22, or from 22 to 2 right to left.
    const qreal travel = box.width() - 4 - d;
    const qreal x = rtl ? box.right() - 2 - d - travel * t : box.left() + 2 + travel * t;
    const QRectF thumb(x, box.top() + 2, d, d);
    QColor shade(0, 0, 0, 51); // black at 20 %
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    // The shadow goes down before the thumb, 1 lower and half a pixel larger all round, so only
    // its rim shows.
    p.drawEllipse(thumb.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(m_slide->color(2, thumbColor()));
    p.drawEllipse(thumb);
    p.restore();
}

} // namespace t1ui
