/*
 * Paints a fixed-size pill with a centred letter, fetching colours and type style anew at each
 * paint.
 */
#include "ui/common/letter_avatar.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace pos {

LetterAvatar::LetterAvatar(const QString& letter, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_letter(letter)
    , m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    // The chip or card around it carries the person's name.
    t1ui::T1A11y::setDecorative(this);
}

void LetterAvatar::setLetter(const QString& letter)
{
    // The size depends on the diameter alone, so a new letter needs a repaint but no new layout.
    m_letter = letter;
    update();
}

void LetterAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette c = t1ui::t1c(this);
    t1ui::T1Paint::pill(p, QRectF(rect()), c.surfaceSunken, c.border, 1);
    // The letter scales with the avatar: a diameter of 50 gives a size of 21.
    p.setFont(t1ui::T1Paint::font(t1ui::t1Type(this).heading2, 0.42 * m_diameter));
    p.setPen(c.textSecondary);
    p.drawText(rect(), Qt::AlignCenter, m_letter);
}

} // namespace pos
