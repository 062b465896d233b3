/*
 * Defines the type scale and turns its styles into QFont objects. build() fills the styles from a
 * font order and one colour, sending the number styles through numeric(), and font() converts a
 * single style when a widget needs it. Line height and colour stay in the style, because QFont
 * carries neither.
 */
#include "t1_ui/foundation/t1_typography.h"

#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_status.h"

#include <cmath>

namespace t1ui {

QFont T1TextStyle::font() const
{
    QFont f;
    f.setFamilies(families);
    // Whole sizes as pixels; fractional ones (receipt sizes such as 10.5) as
    // points at the 96 dpi that logical pixels stand for.
    if (std::floor(size) == size)
        f.setPixelSize(int(size));
    else
        f.setPointSizeF(size * 72.0 / 96.0);
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setKerning(true);
    return f;
}

T1TextStyle T1TextStyle::withColor(const QColor& c) const
{
    T1TextStyle s = *this;
    s.color = c;
    return s;
}

T1TextStyle T1TextStyle::withWeight(int w) const
{
    T1TextStyle s = *this;
    s.weight = w;
    return s;
}

T1TextStyle T1TextStyle::lerp(const T1TextStyle& a, const T1TextStyle& b, qreal t)
{
    // Decides the families and the tabular flag, which cannot be blended; the other fields are
    // overwritten below.
    T1TextStyle s = t < 0.5 ? a : b;
    s.size = a.size + (b.size - a.size) * t;
    // Weights are rounded to a whole number: 400 to 500 at t = 0.25 gives 425.
    s.weight = int(std::lround(a.weight + (b.weight - a.weight) * t));
    s.lineHeight = a.lineHeight + (b.lineHeight - a.lineHeight) * t;
    s.letterSpacing = a.letterSpacing + (b.letterSpacing - a.letterSpacing) * t;
    s.color = lerpColor(a.color, b.color, t);
    return s;
}

T1Typography T1Typography::build(const QColor& color, bool latinFirst)
{
    const QStringList text = latinFirst ? QStringList{T1Fonts::plexSans, T1Fonts::plexSansArabic}
                                        : QStringList{T1Fonts::plexSansArabic, T1Fonts::plexSans};
    // Display styles keep this order whatever latinFirst says.
    const QStringList display{T1Fonts::alexandria, T1Fonts::plexSansArabic};
    auto style = [&](const QStringList& families, qreal size, int weight, qreal lineHeight, qreal spacing) {
        return T1TextStyle{families, size, weight, lineHeight, spacing, color, false};
    };
    T1Typography t;
    // Display letter spacing is -1% of the size, as in 56 x -0.01 = -0.56, so a changed size needs
    // its spacing changed too.
    t.display1 = style(display, 56, 300, 1.15, -0.56);
    t.display2 = style(display, 40, 300, 1.2, -0.4);
    t.display3 = style(display, 28, 400, 1.3, -0.28);
    t.heading1 = style(text, 24, 500, 1.4, 0);
    t.heading2 = style(text, 18, 500, 1.5, 0);
    t.heading3 = style(text, 15, 500, 1.6, 0);
    t.body = style(text, 14, 400, 1.7, 0);
    t.bodySm = style(text, 13, 400, 1.6, 0);
    t.label = style(text, 13, 500, 1.5, 0);
    t.caption = style(text, 12, 400, 1.5, 0);
    // numeric() replaces the families chosen by latinFirst, so figures look the same in both
    // orders.
    t.numberXl = numeric(style(text, 40, 600, 1.1, 0));
    t.title = style(text, 17, 500, 1.4, 0);
    t.titleLg = style(text, 24, 600, 1.3, 0);
    t.number = numeric(style(text, 14, 400, 1.5, 0));
    t.mono = style({T1Fonts::plexMono}, 13, 400, 1.5, 0);
    return t;
}

T1TextStyle T1Typography::numeric(const T1TextStyle& style)
{
    T1TextStyle s = style;
    // This is what changes the figures; font() does not read the tabular flag.
    s.families = {T1Fonts::plexSans, T1Fonts::plexSansArabic};
    s.tabular = true;
    return s;
}

T1Typography T1Typography::lerp(const T1Typography& a, const T1Typography& b, qreal t)
{
    auto l = [t](const T1TextStyle& x, const T1TextStyle& y) { return T1TextStyle::lerp(x, y, t); };
    // Filled by position and of one type throughout, so the order must follow the declaration of
    // T1Typography; a swapped pair would still compile.
    return {l(a.display1, b.display1), l(a.display2, b.display2), l(a.display3, b.display3),
            l(a.heading1, b.heading1), l(a.heading2, b.heading2), l(a.heading3, b.heading3),
            l(a.body, b.body),         l(a.bodySm, b.bodySm),     l(a.label, b.label),
            l(a.caption, b.caption),   l(a.numberXl, b.numberXl), l(a.title, b.title),
            l(a.titleLg, b.titleLg),   l(a.number, b.number),     l(a.mono, b.mono)};
}

} // namespace t1ui
