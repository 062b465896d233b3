#pragma once

#include "t1_ui/t1_enums.h"

#include <QColor>
#include <QHashFunctions>

namespace t1ui {

struct T1Palette;

// One semantic tone: text/icon colour, soft background, border, solid fill.
struct T1Tone {
    QColor ink;
    QColor soft;
    QColor border;
    QColor solid;

    bool operator==(const T1Tone&) const = default;
    // Each colour interpolated in RGBA; t = 0 gives a, 1 gives b.
    static T1Tone lerp(const T1Tone& a, const T1Tone& b, qreal t);
};

size_t qHash(const T1Tone& tone, size_t seed = 0);

// The six tones, taken from the palette's tone slots.
struct T1Status {
    T1Tone ok;
    T1Tone warn;
    T1Tone bad;
    T1Tone info;
    T1Tone plum;
    T1Tone mute;

    static T1Status fromPalette(const T1Palette& palette);
    const T1Tone& tone(T1ToneName name) const;
    bool operator==(const T1Status&) const = default;
    static T1Status lerp(const T1Status& a, const T1Status& b, qreal t);
};

// Linear interpolation of two colours in RGBA.
QColor lerpColor(const QColor& a, const QColor& b, qreal t);

} // namespace t1ui
