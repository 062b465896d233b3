/*
 * Draws a rounded tile with a label and an optional price line, and feeds the same two texts to
 * the pressable base as its spoken label. The setters store new state and schedule a repaint;
 * paintContent then picks colours and fonts from that state, the selection and the press state.
 * The size hints use the same body or label font choice as the painting, so a longer label also
 * needs a new layout pass.
 */
#include "restaurant_screens/rest_tile.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/t1_context.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace pos {

RestTile::RestTile(const QString& key, const QString& label, const QString& price, int minHeight, bool large,
                   QWidget* parent)
    : T1PosPressable(parent)
    , m_label(label)
    , m_price(price)
    , m_minHeight(minHeight)
    , m_large(large)
{
    setObjectName(key);
    setFocusable(true);
    setLabel(price.isEmpty() ? label : label + QStringLiteral(" ") + price);
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RestTile::setStruck(bool struck)
{
    m_struck = struck;
    update();
}

void RestTile::setText(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    setLabel(m_price.isEmpty() ? label : label + QStringLiteral(" ") + m_price);
    updateGeometry();
    update();
}

QSize RestTile::sizeHint() const
{
    const QFontMetrics fm((m_large ? t1ui::t1Type(this).body : t1ui::t1Type(this).label).font());
    // The 28 covers the 12-pixel insets that paintContent leaves on both sides, plus 4. A text 60
    // wide asks for 88, while one 30 wide gives 58 and is raised to 72.
    const int w = std::max(fm.horizontalAdvance(m_label), fm.horizontalAdvance(m_price)) + 28;
    return {std::max(w, 72), m_minHeight};
}

QSize RestTile::minimumSizeHint() const
{
    return {72, m_minHeight};
}

void RestTile::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette pal = t1ui::t1c(this);
    const bool on = isSelected();
    QColor bg = on ? pal.selected : pal.surface;
    // Pressed wins over selected, whereas hover only tints a tile that is not selected.
    if (state.pressed)
        bg = pal.surfaceSunken;
    else if (state.hovered && !on)
        bg = pal.surfaceHover;
    // The outline is centred on its path, so the box shrinks by half the pen width: 0.5 for the
    // 1-pixel border, 1 for the 2-pixel one.
    const QRectF box = QRectF(rect()).adjusted(on ? 1 : 0.5, on ? 1 : 0.5, on ? -1 : -0.5, on ? -1 : -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p.fillPath(path, bg);
    p.setPen(QPen(on ? pal.accent : pal.border, on ? 2 : 1));
    p.drawPath(path);

    QFont font = (m_large ? t1ui::t1Type(this).body : t1ui::t1Type(this).label).font();
    if (on)
        font.setWeight(QFont::DemiBold);
    font.setStrikeOut(m_struck);
    const QColor ink = m_struck || !state.enabled ? pal.textDisabled : pal.text;
    const QRectF inner = QRectF(rect()).adjusted(12, 6, -12, -6);
    // Measured after the weight is set, so the label is elided at its semi-bold width.
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(ink);
    if (m_price.isEmpty()) {
        p.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, m_label);
        return;
    }
    const qreal half = inner.height() / 2;
    p.drawText(QRectF(inner.left(), inner.top(), inner.width(), half), Qt::AlignHCenter | Qt::AlignBottom,
               fm.elidedText(m_label, Qt::ElideRight, int(inner.width())));
    QFont small = t1ui::t1Type(this).caption.font();
    small.setStrikeOut(m_struck);
    p.setFont(small);
    p.setPen(m_struck ? pal.textDisabled : pal.textSecondary);
    p.drawText(QRectF(inner.left(), inner.top() + half, inner.width(), half), Qt::AlignHCenter | Qt::AlignTop,
               m_price);
}

} // namespace pos
