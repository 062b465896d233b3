/*
 * Sizes and paints a pill chip whose label makes room for a check mark while a filter is on. The
 * label and filter flag kept by the constructor, with the current selection, drive both sizeHint()
 * and paintContent(), so the two must reserve the same space for the mark.
 */
#include "screens/status_chip.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/t1_context.h"

#include <QFontMetrics>
#include <QPainter>

namespace pos {

namespace {

constexpr int kHeight = 36;
constexpr int kPadding = 14;
constexpr int kCheckSize = 18;
constexpr char16_t kCheckGlyph = 0xE5CA;

} // namespace

StatusChip::StatusChip(const QString& label, bool selected, bool filter, std::function<void()> onTap, QWidget* parent)
    : t1ui::T1PosPressable(parent)
    , m_label(label)
    , m_filter(filter)
{
    setLabel(label);
    setSelected(selected);
    if (filter)
        t1ui::T1A11y::setChecked(this, true, selected);
    setFocusable(true);
    setOnTap(std::move(onTap));
    setFixedHeight(kHeight);
}

QSize StatusChip::sizeHint() const
{
    const QFontMetrics metrics(t1ui::t1Type(this).label.font());
    int width = metrics.horizontalAdvance(m_label) + 2 * kPadding;
    // A label 50 pixels wide needs 50 + 28 = 78, or 102 with the mark and its gap of 6. In
    // painting, the 102 leave exactly 50 for the label.
    if (m_filter && isSelected())
        width += kCheckSize + 6;
    return {width, kHeight};
}

void StatusChip::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    const bool on = isSelected();
    QColor fill = on ? c.accentSoft : c.surface;
    // Selection outranks hover and press: a selected chip keeps its accent fill.
    if (!on && (state.hovered || state.pressed))
        fill = c.surfaceHover;
    const QColor border = on ? c.accent : c.borderStrong;
    const QColor ink = state.enabled ? (on ? c.accentText : c.text) : c.textDisabled;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    t1ui::T1Paint::pill(p, box, transition(0, fill), transition(1, border), 1);
    QRectF content = QRectF(rect()).adjusted(kPadding, 0, -kPadding, 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (m_filter && on) {
        // The mark sits at the reading start, so the label's area shrinks from the right in
        // right-to-left layouts and from the left otherwise.
        const QRectF check(rtl ? content.right() - kCheckSize : content.left(), (height() - kCheckSize) / 2.0,
                           kCheckSize, kCheckSize);
        t1ui::T1Paint::icon(p, check, kCheckGlyph, kCheckSize, ink);
        if (rtl)
            content.setRight(content.right() - kCheckSize - 6);
        else
            content.setLeft(content.left() + kCheckSize + 6);
    }
    p.setFont(t1ui::t1Type(this).label.font());
    p.setPen(ink);
    p.drawText(content, Qt::AlignCenter, m_label);
}

} // namespace pos
