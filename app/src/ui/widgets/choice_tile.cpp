/*
 * Paints a selectable tile whose state lives in the pressable base class. setChosen() changes that
 * state and repaints, and paintContent() reads it back to pick fill, border and radio mark. Tiles
 * don't know each other, so the owner of the list must clear the old choice.
 */
#include "ui/widgets/choice_tile.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace pos {

ChoiceTile::ChoiceTile(const QString& key, const QString& title, const QString& subtitle, QWidget* parent)
    : t1ui::T1PosPressable(parent)
    , m_title(title)
    , m_subtitle(subtitle)
{
    setObjectName(key);
    setFocusable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    t1ui::T1A11y::set(this, QAccessible::RadioButton, title);
}

void ChoiceTile::setChosen(bool chosen)
{
    setSelected(chosen);
    // Screen readers get the state separately from the painted one, so both must change together.
    t1ui::T1A11y::setSelected(this, chosen);
    update();
}

QSize ChoiceTile::sizeHint() const
{
    return {320, m_subtitle.isEmpty() ? 56 : 72};
}

void ChoiceTile::paintContent(QPainter& p, const t1ui::T1PressState&)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    const bool chosen = isSelected();
    // Inset by half of the 1.5 border, so that the thicker stroke isn't cut off at the widget's
    // edge.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    t1ui::T1Paint::box(p, r, 12, chosen ? c.selected : c.surface, chosen ? c.accent : c.border, chosen ? 1.5 : 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Left to right and 320 wide, the mark spans x 275.25 to 311.25 and the text ends at 271.25.
    const QRectF radio = rtl ? QRectF(r.left() + 8, r.top(), 36, r.height()) : QRectF(r.right() - 44, r.top(), 36, r.height());
    t1ui::T1Paint::icon(p, radio, chosen ? 0xE837 : 0xE836, 22, chosen ? c.accent : c.borderStrong);
    p.setLayoutDirection(layoutDirection());
    const QRectF text = rtl ? r.adjusted(48, 0, -16, 0) : r.adjusted(16, 0, -48, 0);
    const t1ui::T1Typography type = t1ui::t1Type(this);
    if (m_subtitle.isEmpty()) {
        t1ui::T1Paint::line(p, text, m_title, t1ui::T1Paint::font(type.body), c.text, Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    // At 72 high, the title gets y 10.75 to 36 and the subtitle 36 to 63.25.
    t1ui::T1Paint::line(p, text.adjusted(0, 10, 0, -text.height() / 2), m_title, t1ui::T1Paint::font(type.body), c.text,
                        Qt::AlignLeft | Qt::AlignVCenter);
    t1ui::T1Paint::line(p, text.adjusted(0, text.height() / 2, 0, -8), m_subtitle, t1ui::T1Paint::font(type.bodySm),
                        c.textMuted, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace pos
