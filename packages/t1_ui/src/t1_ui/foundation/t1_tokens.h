#pragma once

#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/t1_enums.h"

#include <QColor>
#include <QPointF>

#include <array>

namespace t1ui {

struct T1BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;
    bool operator==(const T1BoxShadow&) const = default;
};

// Palette, mode, density and the touch-size flag of the theme in force.
struct T1Tokens {
    T1Palette palette;
    T1Mode mode = T1Mode::light;
    T1Density density = T1Density::comfortable;
    bool touch = false;

    // Light palette, light mode, comfortable, no touch: what a widget outside
    // the design-system theme gets.
    static T1Tokens defaults();

    // Focus colour spread 4, then page colour spread 2 (drawn in that order):
    // a 2 px ring of page colour next to the control, 2 px of focus outside.
    std::array<T1BoxShadow, 2> focusRing() const;
    // The raised-surface shadow.
    std::array<T1BoxShadow, 2> shadow() const;
    // 56 with touch on, 40 comfortable, 32 otherwise.
    int controlHeight() const;

    // Tokens do not blend: a below 0.5, b from 0.5 on.
    static T1Tokens lerp(const T1Tokens& a, const T1Tokens& b, qreal t);
    bool operator==(const T1Tokens&) const = default;
};

} // namespace t1ui
