/*
 * Supplies default tokens and derives focus ring, shadow and control height from the current
 * values.
 */
#include "t1_ui/foundation/t1_tokens.h"

namespace t1ui {

T1Tokens T1Tokens::defaults()
{
    return T1Tokens{T1Palette::light(), T1Mode::light, T1Density::comfortable, false};
}

std::array<T1BoxShadow, 2> T1Tokens::focusRing() const
{
    return {T1BoxShadow{palette.focus, {0, 0}, 0, 4}, T1BoxShadow{palette.bg, {0, 0}, 0, 2}};
}

std::array<T1BoxShadow, 2> T1Tokens::shadow() const
{
    if (mode == T1Mode::light) {
        // Alpha is a fraction scaled to 0..255: 0.14 gives 36 and 0.06 gives 15. The wide, faint
        // layer comes first, the tight one second.
        return {T1BoxShadow{QColor(0x2B, 0x23, 0x20, qRound(0.14 * 255)), {0, 12}, 32, 0},
                T1BoxShadow{QColor(0x2B, 0x23, 0x20, qRound(0.06 * 255)), {0, 2}, 6, 0}};
    }
    return {T1BoxShadow{QColor(0, 0, 0, qRound(0.5 * 255)), {0, 16}, 40, 0},
            T1BoxShadow{QColor(0, 0, 0, qRound(0.3 * 255)), {0, 2}, 8, 0}};
}

int T1Tokens::controlHeight() const
{
    // Touch is tested first and so overrides density.
    if (touch)
        return 56;
    return density == T1Density::comfortable ? 40 : 32;
}

T1Tokens T1Tokens::lerp(const T1Tokens& a, const T1Tokens& b, qreal t)
{
    return t < 0.5 ? a : b;
}

} // namespace t1ui
