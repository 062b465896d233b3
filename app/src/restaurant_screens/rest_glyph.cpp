/*
 * Draws a single glyph in a fixed square widget. The constructors store the glyph, size and ink
 * choice, and paintEvent turns that choice into a colour at each paint, so the widget keeps no
 * copy of a theme colour.
 */
#include "restaurant_screens/rest_glyph.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace pos {

RestGlyph::RestGlyph(char16_t glyph, int size, Ink ink, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_size(size)
    , m_ink(ink)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    t1ui::T1A11y::setDecorative(this);
}

RestGlyph::RestGlyph(char16_t glyph, int size, t1ui::T1ToneName tone, QWidget* parent)
    : RestGlyph(glyph, size, Ink::tone, parent)
{
    // Set in the body because a delegating constructor cannot also initialise members. The tone is
    // read only when the ink is Ink::tone; otherwise it has no effect.
    m_tone = tone;
}

void RestGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color;
    switch (m_ink) {
    case Ink::muted:
        color = t1ui::t1c(this).textMuted;
        break;
    case Ink::text:
        color = t1ui::t1c(this).text;
        break;
    case Ink::warn:
        color = t1ui::t1c(this).warnInk;
        break;
    case Ink::tone:
        color = t1ui::t1Status(this).tone(m_tone).ink;
        break;
    }
    t1ui::T1Paint::icon(p, QRectF(rect()), m_glyph, m_size, color);
}

} // namespace pos
