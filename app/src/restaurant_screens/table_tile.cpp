/*
 * Paints one table of the floor plan and keeps its accessible texts in step with what it shows.
 * The content arrives as one value: apply passes the key, label, selection and description on to
 * the base class, and paintContent reads the rest from the stored copy. Colours are looked up on
 * each paint, not stored.
 */
#include "restaurant_screens/table_tile.h"

#include "restaurant_screens/table_states.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/t1_context.h"

#include <QAccessible>
#include <QPainter>

namespace pos {

namespace {

constexpr char16_t kGuestsIcon = 0xE7EF; // group
constexpr char16_t kSeatsIcon = 0xEA10;  // chair
constexpr qreal kRadius = 16;
constexpr int kPad = 14;

} // namespace

TableTile::TableTile(Shows shows, QWidget* parent)
    : T1PosPressable(parent)
    , m_shows(std::move(shows))
{
    setFocusable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMaximumWidth(kMaxWidth);
    setFixedHeight(kHeight);
    apply();
}

void TableTile::setShows(Shows shows)
{
    // Compares every field, so a pass over the whole plan costs nothing for tiles whose content is
    // the same.
    if (shows == m_shows)
        return;
    m_shows = std::move(shows);
    apply();
    update();
}

void TableTile::apply()
{
    setObjectName(m_shows.key);
    setSelected(m_shows.selected);
    setLabel(m_shows.label);
    // Joins the bottom row for a screen reader: "3 · Sami" and "12m" give "3 · Sami · 12m", and an
    // empty info leaves no leading dot.
    QString description = m_shows.info;
    if (!m_shows.minutes.isEmpty())
        description += (description.isEmpty() ? QString() : QStringLiteral(" · ")) + m_shows.minutes;
    setAccessibleDescription(description);
}

void TableTile::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setLayoutDirection(layoutDirection());
    const t1ui::T1Palette pal = t1ui::t1c(this);
    const TableColors colors = tableColors(this, m_shows.state);
    QColor fill = colors.fill;
    if (state.pressed)
        fill = fill.darker(106);
    const QRectF box = QRectF(rect());
    if (m_shows.selected)
        t1ui::T1Paint::box(p, box, kRadius, fill, pal.text, 3);
    else
        t1ui::T1Paint::box(p, box, kRadius, fill, colors.border, 1);
    if (state.focused)
        t1ui::T1Paint::focusRing(p, box, kRadius, t1ui::t1(this));

    const t1ui::T1Typography type = t1ui::t1Type(this);
    // The inset is 14 at the sides and 12 above and below, so a tile 132 high has 108 left for its
    // two rows.
    const QRectF inner = box.adjusted(kPad, kPad - 2, -kPad, -kPad + 2);
    const QFont nameFont = t1ui::T1Paint::font(type.heading3, 0, QFont::Bold);
    const qreal nameHeight = type.heading3.lineHeightPx();
    t1ui::T1Paint::line(p, QRectF(inner.left(), inner.top(), inner.width(), nameHeight), m_shows.name, nameFont,
                        colors.text, Qt::AlignRight | Qt::AlignVCenter);

    const QFont small = t1ui::T1Paint::font(type.caption);
    const qreal rowHeight = std::max<qreal>(type.caption.lineHeightPx(), 18);
    const QRectF row(inner.left(), inner.bottom() - rowHeight, inner.width(), rowHeight);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QColor ink = m_shows.hasOrder ? colors.text : pal.textMuted;
    const qreal icon = 16;
    const QRectF iconBox(rtl ? row.right() - icon : row.left(), row.center().y() - icon / 2, icon, icon);
    t1ui::T1Paint::icon(p, iconBox, m_shows.hasOrder ? kGuestsIcon : kSeatsIcon, icon, ink);
    qreal minutesWidth = 0;
    if (!m_shows.minutes.isEmpty()) {
        const QFont bold = t1ui::T1Paint::font(type.caption, 0, QFont::DemiBold);
        minutesWidth = t1ui::T1Paint::width(m_shows.minutes, bold) + 2;
        t1ui::T1Paint::line(p, row, m_shows.minutes, bold, ink, Qt::AlignRight | Qt::AlignVCenter);
    }
    const qreal gap = 6;
    // The info text gets what the icon and the minutes leave. In a left-to-right tile 200 wide the
    // row runs from 14 to 186; the icon and gap move its left to 36, and minutes 30 wide plus the
    // gap move its right to 150. Right-to-left swaps the two sides, otherwise the texts would
    // overlap.
    QRectF infoBox = row.adjusted(icon + gap, 0, 0, 0);
    if (rtl)
        infoBox = row.adjusted(0, 0, -(icon + gap), 0);
    if (minutesWidth > 0) {
        if (rtl)
            infoBox.setLeft(infoBox.left() + minutesWidth + gap);
        else
            infoBox.setRight(infoBox.right() - minutesWidth - gap);
    }
    t1ui::T1Paint::line(p, infoBox, m_shows.info, small, ink, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace pos
