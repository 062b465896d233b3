/*
 * Builds the text styles of the printed page; number and shopName start from body and replace only
 * what differs.
 */
#include "ui/printing/paper_styles.h"

#include "t1_ui/foundation/t1_fonts.h"

namespace pos::paper {

t1ui::T1TextStyle body(qreal size, int weight, const QColor& color)
{
    t1ui::T1TextStyle s;
    s.families = {t1ui::T1Fonts::plexSansArabic, t1ui::T1Fonts::plexSans};
    s.size = size;
    s.weight = weight;
    s.lineHeight = 1.6;
    s.color = color;
    return s;
}

t1ui::T1TextStyle number(qreal size, int weight, const QColor& color)
{
    t1ui::T1TextStyle s = body(size, weight, color);
    // The order of the families matters: the first supplies the digits, and the Arabic one is the
    // fallback for characters it lacks.
    s.families = {t1ui::T1Fonts::plexSans, t1ui::T1Fonts::plexSansArabic};
    s.tabular = true;
    return s;
}

t1ui::T1TextStyle shopName(qreal size)
{
    // Weight and ink come from body's defaults.
    t1ui::T1TextStyle s = body(size);
    s.families = {t1ui::T1Fonts::alexandria, t1ui::T1Fonts::plexSansArabic};
    s.lineHeight = 1.4;
    return s;
}

} // namespace pos::paper
