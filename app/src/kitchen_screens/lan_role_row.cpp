/*
 * Draws one selectable role card by hand and keeps its chosen state. LanScreen calls setChosen(),
 * which stores the state in the pressable base and asks for a repaint; paintContent() then reads
 * it back together with hover, press and focus to pick colours, border and radio mark. The card
 * mirrors itself for right-to-left layouts with explicit rectangles.
 */
#include "kitchen_screens/lan_role_row.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace pos {

namespace {

constexpr char16_t kRadioOn = 0xE837;  // radio_button_checked
constexpr char16_t kRadioOff = 0xE836; // radio_button_unchecked

} // namespace

LanRoleRow::LanRoleRow(const QString& key, char16_t icon, const QString& title, QWidget* parent)
    : t1ui::T1PosPressable(parent)
    , m_icon(icon)
    , m_title(title)
{
    // The key is more than a label for lookups: LanScreen::rebuild() compares it with the current
    // role's key to decide which row is chosen.
    setObjectName(key);
    setFocusable(true);
    // The width may grow with the column, while the height stays at the 64 of sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    t1ui::T1A11y::set(this, QAccessible::RadioButton, title);
}

void LanRoleRow::setChosen(bool chosen)
{
    // The painted state and the announced one are stored separately, so both must be set here or a
    // screen reader would disagree with the picture.
    setSelected(chosen);
    t1ui::T1A11y::setSelected(this, chosen);
    update();
}

QSize LanRoleRow::sizeHint() const
{
    return {360, 64};
}

QSize LanRoleRow::minimumSizeHint() const
{
    return {160, 64};
}

void LanRoleRow::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    const bool chosen = isSelected();
    // The inset is half of the widest border, 1.5, so a stroke centred on the edge is not clipped
    // by the widget.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // Chosen wins over hover and press, so a chosen card keeps its fill under the pointer.
    const QColor fill = chosen ? c.selected : (state.hovered || state.pressed ? c.surfaceHover : c.surface);
    t1ui::T1Paint::box(p, r, 14, fill, chosen || state.focused ? c.accent : c.border, chosen ? 1.5 : 1);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The icon at the reading start, the radio mark at the end.
    const QRectF icon = rtl ? QRectF(r.right() - 56, r.top(), 48, r.height()) : QRectF(r.left() + 8, r.top(), 48, r.height());
    // Both marks and the text share one set of offsets. Left to right, the icon ends 56 from the
    // left edge and the text starts at 60; the radio starts 48 from the right edge and the text
    // stops at 52, which leaves a gap of 4 on either side. Right to left swaps the sides, so a
    // changed width must be changed in both branches.
    const QRectF radio = rtl ? QRectF(r.left() + 8, r.top(), 40, r.height()) : QRectF(r.right() - 48, r.top(), 40, r.height());
    t1ui::T1Paint::icon(p, icon, m_icon, 24, chosen ? c.accent : c.textSecondary);
    t1ui::T1Paint::icon(p, radio, chosen ? kRadioOn : kRadioOff, 22, chosen ? c.accent : c.borderStrong);
    // Qt takes AlignLeft as the leading edge when the painter runs right to left, so the title
    // needs this direction to start beside the icon.
    p.setLayoutDirection(layoutDirection());
    const QRectF text = rtl ? r.adjusted(52, 0, -60, 0) : r.adjusted(60, 0, -52, 0);
    const t1ui::T1Typography type = t1ui::t1Type(this);
    t1ui::T1Paint::line(p, text, m_title, t1ui::T1Paint::font(type.body, 0, chosen ? QFont::DemiBold : 0), c.text,
                        Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace pos
