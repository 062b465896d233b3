#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

namespace t1ui {

// One text style of the type scale. Sizes and letter spacing are logical
// pixels; lineHeight is a multiple of the size, with the extra leading split
// evenly above and below (components that lay out text apply it; QFont has
// no line height).
struct T1TextStyle {
    QStringList families; // first choice, then fallbacks
    qreal size = 14;
    int weight = 400; // 100 .. 900
    qreal lineHeight = 1.5;
    qreal letterSpacing = 0;
    QColor color;
    // Tabular figures. Qt 6.4 cannot switch OpenType features, so this picks
    // IBM Plex Sans, whose default Latin figures are already of one width.
    bool tabular = false;

    QFont font() const;
    // Height of one line: size x lineHeight.
    qreal lineHeightPx() const { return size * lineHeight; }
    T1TextStyle withColor(const QColor& c) const;
    T1TextStyle withWeight(int w) const;
    bool operator==(const T1TextStyle&) const = default;

    // Sizes, weights, spacing and colours interpolated; fonts switch half-way.
    static T1TextStyle lerp(const T1TextStyle& a, const T1TextStyle& b, qreal t);
};

// The 15 styles of the type scale.
struct T1Typography {
    T1TextStyle display1;
    T1TextStyle display2;
    T1TextStyle display3;
    T1TextStyle heading1;
    T1TextStyle heading2;
    T1TextStyle heading3;
    T1TextStyle body;
    T1TextStyle bodySm;
    T1TextStyle label;
    T1TextStyle caption;
    T1TextStyle numberXl;
    T1TextStyle title;
    T1TextStyle titleLg;
    T1TextStyle number;
    T1TextStyle mono;

    // The text font is IBM Plex Sans Arabic with IBM Plex Sans as fallback,
    // or the other way round when latinFirst.
    static T1Typography build(const QColor& textColor, bool latinFirst = false);
    // The same style in the tabular font (IBM Plex Sans, fallback IBM Plex
    // Sans Arabic) whatever the order.
    static T1TextStyle numeric(const T1TextStyle& style);

    bool operator==(const T1Typography&) const = default;
    static T1Typography lerp(const T1Typography& a, const T1Typography& b, qreal t);
};

} // namespace t1ui
