/*
 * Lays out a tappable list row as leading widget, text column and trailing controls, and paints
 * its background, glyph and divider itself. The texts and the leading widget ignore the mouse, so
 * taps on them reach the row, while trailing widgets keep their own. Texts forced left to right
 * are collected in m_ltrTexts and realigned together whenever the layout direction may have
 * changed.
 */
#include "ui/common/sale_sheet_row.h"

#include "ui/common/pos_text.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kLeadingSize = 36;

// Texts and decorations of a row let taps through to the row itself.
void passTaps(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace

SaleSheetRow::SaleSheetRow(const QString& key, const QString& title, QWidget* parent)
    : t1ui::T1PosPressable(parent)
{
    setObjectName(key);
    setFocusable(true);
    setLabel(title);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 8, 8, 8);
    m_row->setSpacing(12);
    m_texts = new QVBoxLayout;
    m_texts->setSpacing(2);
    m_title = posText(title, &t1ui::T1Typography::label, &t1ui::T1Palette::text, this);
    passTaps(m_title);
    m_texts->addWidget(m_title);
    // Stretch 1 gives the texts the spare width, which pushes trailing widgets to the far end.
    m_row->addLayout(m_texts, 1);
}

void SaleSheetRow::setLeading(QWidget* widget)
{
    passTaps(widget);
    widget->setParent(this);
    m_row->insertWidget(0, widget, 0, Qt::AlignVCenter);
}

// Reserves the space with an empty widget, over whose area paintContent draws the glyph. A later
// call reuses that slot and only changes the glyph.
void SaleSheetRow::setLeadingGlyph(char16_t glyph)
{
    m_glyph = glyph;
    if (!m_glyphSlot) {
        m_glyphSlot = new QWidget(this);
        m_glyphSlot->setFixedSize(kLeadingSize, kLeadingSize);
        setLeading(m_glyphSlot);
    }
    update();
}

t1ui::T1Text* SaleSheetRow::addSubtitle(const QString& text, bool ltr)
{
    auto* label = posText(text, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, this);
    if (ltr) {
        label->setForceLeftToRight(true);
        m_ltrTexts.append(label);
        alignLeftToRight();
    }
    addSubtitleWidget(label);
    return label;
}

void SaleSheetRow::addSubtitleWidget(QWidget* widget)
{
    passTaps(widget);
    // The subtitle line is created with its first widget, so a row without one has just the title
    // in its text column.
    if (!m_subtitle) {
        m_subtitle = new QHBoxLayout;
        m_subtitle->setSpacing(6);
        m_texts->addLayout(m_subtitle);
    }
    m_subtitle->addWidget(widget);
}

void SaleSheetRow::addTrailing(QWidget* widget)
{
    // No passTaps here: a trailing control must receive its own taps.
    widget->setParent(this);
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
}

void SaleSheetRow::setTitleLeftToRight()
{
    m_title->setForceLeftToRight(true);
    m_ltrTexts.append(m_title);
    alignLeftToRight();
}

void SaleSheetRow::alignLeftToRight()
{
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    for (t1ui::T1Text* text : m_ltrTexts)
        text->setAlignment(start | Qt::AlignVCenter);
}

void SaleSheetRow::changeEvent(QEvent* event)
{
    t1ui::T1PosPressable::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        alignLeftToRight();
}

// Aligns again on showing, since the row may have been given its texts before it stood in its
// final parent and direction.
void SaleSheetRow::showEvent(QShowEvent* event)
{
    t1ui::T1PosPressable::showEvent(event);
    alignLeftToRight();
}

void SaleSheetRow::setDivider(bool divider)
{
    m_divider = divider;
    update();
}

void SaleSheetRow::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hover and focus; in none of these states no background is drawn.
    if (state.pressed)
        t1ui::T1Paint::box(p, QRectF(rect()), 8, transition(0, c.surfaceSunken));
    else if (state.hovered || state.focused)
        t1ui::T1Paint::box(p, QRectF(rect()), 8, transition(0, c.surfaceHover));
    if (m_glyph && m_glyphSlot) {
        // The slot is a direct child of the row, so its geometry is already in the coordinates
        // painted here.
        const QRectF circle(m_glyphSlot->geometry());
        t1ui::T1Paint::pill(p, circle, c.surfaceSunken, c.border, 1);
        t1ui::T1Paint::icon(p, circle, m_glyph, 20, c.textSecondary);
    }
    if (m_divider) {
        p.setPen(QPen(c.border, 1));
        // Half a pixel up centres the line on the last pixel row: y = 55.5 in a row 56 high.
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

} // namespace pos
