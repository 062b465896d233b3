/*
 * Leaves the drawing to a caller's builder and narrows the base class's press state to hover and
 * focus, both when painting and when asked through tapState.
 */
#include "t1_ui/navigation/t1_pressable.h"

namespace t1ui {

T1Pressable::T1Pressable(Builder builder, std::function<void()> onPressed, QWidget* parent)
    : T1PosPressable(parent)
    , m_builder(std::move(builder))
{
    setFocusable(true);
    setOnTap(std::move(onPressed));
}

void T1Pressable::setBuilder(Builder builder)
{
    m_builder = std::move(builder);
    update();
}

T1TapState T1Pressable::tapState() const
{
    const T1PressState s = pressState();
    return {s.hovered, s.focused};
}

void T1Pressable::setPreferredSize(const QSize& size)
{
    m_size = size;
    updateGeometry();
}

void T1Pressable::paintContent(QPainter& p, const T1PressState& state)
{
    // Without a builder nothing is drawn here, but the tap action still works.
    if (m_builder)
        m_builder(p, *this, {state.hovered, state.focused});
}

} // namespace t1ui
