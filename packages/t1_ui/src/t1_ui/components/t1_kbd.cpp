/*
 * Paints a key-name chip whose fixed size comes from its text. sizeHint and paintEvent share
 * font(), so the text is measured in the font it is drawn with.
 */
#include "t1_ui/components/t1_kbd.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

#include <cmath>

namespace t1ui {

T1Kbd::T1Kbd(const QString& keyText, QWidget* parent)
    : QWidget(parent)
    , m_key(keyText)
{
    // An explicit direction is not replaced by a right-to-left parent's.
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    T1A11y::set(this, QAccessible::StaticText, keyText);
}

QFont T1Kbd::font() const
{
    return T1Paint::font(T1Typography::numeric(t1Type(this).caption), 11);
}

QSize T1Kbd::sizeHint() const
{
    // The 12 covers the 6 pixel insets at both sides; the height is 17 + 2 = 19.
    return QSize(int(std::ceil(T1Paint::width(m_key, font()))) + 12, int(std::ceil(11 * 1.5)) + 2);
}

void T1Kbd::paintEvent(QPaintEvent*)
{
    const T1Palette c = t1c(this);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    T1Paint::box(p, rect(), 4, c.surfaceSunken, c.border, 1);
    p.setLayoutDirection(Qt::LeftToRight);
    T1Paint::line(p, QRectF(rect()).adjusted(6, 1, -6, -1), m_key, font(), c.textMuted, int(Qt::AlignCenter));
}

} // namespace t1ui
