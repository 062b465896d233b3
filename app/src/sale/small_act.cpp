/*
 * Draws and updates one tile of the sale screen. The constructor and later refreshes both go
 * through setAct(), which keeps glyph, label and tap action together. paintContent() then draws
 * from those fields and from the press state it is handed.
 */
#include "sale/small_act.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace pos {

SmallAct::SmallAct(const QString& id, char16_t icon, const QString& label, std::function<void()> onTap,
                   QWidget* parent)
    : T1PosPressable(parent)
    , m_id(id)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("act-") + id);
    setFocusable(true);
    setAct(icon, label, std::move(onTap));
}

void SmallAct::setAct(char16_t icon, const QString& label, std::function<void()> onTap)
{
    // Refreshed on every change of the cart: only a new look repaints.
    const bool looksNew = icon != m_icon || label != m_text;
    m_icon = icon;
    m_text = label;
    setLabel(label);
    setTip(label);
    // Set even when the look is unchanged, since a new action can come under the same glyph and
    // label.
    setOnTap(std::move(onTap));
    if (looksNew)
        QWidget::update();
}

QSize SmallAct::sizeHint() const
{
    return {96, 64};
}

QSize SmallAct::minimumSizeHint() const
{
    return {48, 64};
}

void SmallAct::paintContent(QPainter& p, const t1ui::T1PressState& s)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    // Half a pixel in, so the 1-pixel border falls on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The ripple of a touch tile: the press darkens the whole tile.
    const QColor fill = s.pressed ? c.surfaceSunken : s.hovered ? c.surfaceHover : c.surface;
    t1ui::T1Paint::box(p, r, 12, transition(0, fill), c.border, 1);
    const QColor ink = s.enabled ? c.text : c.textDisabled;
    // Glyph, gap and label make 44; at a height of 64 the glyph starts at 10 and the label at 36.
    const qreal block = 22 + 4 + 18;
    const qreal top = (height() - block) / 2;
    t1ui::T1Paint::icon(p, QRectF(0, top, width(), 22), m_icon, 22, ink);
    t1ui::T1Paint::line(p, QRectF(6, top + 26, width() - 12, 18), m_text,
                        t1ui::T1Paint::font(t1ui::t1Type(this).label, 12, 500), ink, int(Qt::AlignCenter));
    if (s.focused)
        t1ui::T1Paint::focusRing(p, r, 12, t1ui::t1(this));
}

} // namespace pos
