/*
 * Draws a checkbox as the control of a choice row and reports taps to a callback. A tap does not
 * change the stored value: the box keeps its look until setValue is called, which also updates the
 * accessible state and repaints. setValue does not call the callback, so it can be called from
 * inside it.
 */
#include "t1_ui/forms/t1_checkbox.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace t1ui {

T1Checkbox::T1Checkbox(bool value, std::function<void(bool)> onChanged, const QString& label,
                       const QString& description, QWidget* parent)
    : T1ChoiceRow(parent)
    , m_value(value)
    , m_onChanged(std::move(onChanged))
{
    T1A11y::set(this, QAccessible::CheckBox, QString());
    setTexts(label, description);
    setOnTap([this] {
        // Reads m_value at the time of the tap, so the callback gets the opposite of the latest
        // value set.
        if (m_onChanged)
            m_onChanged(!m_value);
    });
    setValue(value);
}

void T1Checkbox::setValue(bool value)
{
    m_value = value;
    T1A11y::setChecked(this, true, value);
    update();
}

void T1Checkbox::setError(bool error)
{
    m_error = error;
    update();
}

QSizeF T1Checkbox::controlSize() const
{
    const qreal s = t1(this).touch ? 22 : 18;
    return QSizeF(s, s);
}

void T1Checkbox::paintControl(QPainter& p, const QRectF& box, const T1PressState& state)
{
    const T1Palette c = t1c(this);
    QColor fill, border;
    if (m_value) {
        fill = state.pressed ? c.primaryPressed : state.hovered ? c.primaryHover : c.primary;
        border = fill;
    } else {
        fill = state.hovered ? c.surfaceHover : c.surface;
        // The error colour comes before the hover colour, and it shows only while unchecked, since
        // a checked box uses its fill as the border.
        border = m_error ? c.badSolid : state.hovered ? c.textMuted : c.borderStrong;
    }
    // Created on the first paint and kept, so later paints ease from earlier colours; channel 0 is
    // the fill and channel 1 the border.
    if (!m_fade)
        m_fade = new T1Fade(this, 100);
    T1Paint::box(p, box, 4, m_fade->color(0, fill), m_fade->color(1, border), 1.5);
    if (m_value)
        T1Paint::icon(p, box, 0xE668, box.width() * 0.78, c.onPrimary);
}

} // namespace t1ui
