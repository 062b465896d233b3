/*
 * Paints a small icon button on top of the shared pressable, which receives the tap callback, the
 * spoken label and the tooltip. The fixed size makes the whole square the target, larger than the
 * glyph in it.
 */
#include "t1_ui/forms/t1_icon_hit.h"

#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace t1ui {

T1IconHit::T1IconHit(char16_t glyph, const QString& label, std::function<void()> onPressed, QWidget* parent)
    : T1PosPressable(parent)
    , m_glyph(glyph)
{
    setHighlightsAlways(true);
    setOnTap(std::move(onPressed));
    // Focus only by pointer or by code, never by Tab.
    setFocusPolicy(Qt::ClickFocus);
    setLabel(label);
    setTip(label);
    setFixedSize(24, 24);
}

void T1IconHit::paintContent(QPainter& p, const T1PressState& state)
{
    const T1Palette c = t1c(this);
    const bool focused = hasFocus() && isEnabled();
    // Fading to transparent rather than skipping the box lets the hover fill ease out as well.
    T1Paint::box(p, rect(), 4, fade()->color(0, state.hovered ? c.surfaceSunken : QColor(Qt::transparent)));
    T1Paint::icon(p, rect(), m_glyph, 16, c.textMuted);
    if (focused)
        T1Paint::focusRing(p, rect(), 4, t1(this));
}

} // namespace t1ui
