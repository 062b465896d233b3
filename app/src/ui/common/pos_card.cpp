/*
 * Wraps one child in a rounded, bordered box. The colours are held as pointers to palette members
 * and read from the current palette at each paint, so no colour value is stored.
 */
#include "ui/common/pos_card.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>
#include <QVBoxLayout>

namespace pos {

PosCard::PosCard(QWidget* child, std::optional<int> padding, std::optional<QColor t1ui::T1Palette::*> background,
                 std::optional<QColor t1ui::T1Palette::*> border, QWidget* parent)
    : QWidget(parent)
    , m_child(child)
    , m_background(background.value_or(&t1ui::T1Palette::surface))
    , m_border(border.value_or(&t1ui::T1Palette::border))
{
    auto* layout = new QVBoxLayout(this);
    // No padding counts as 0, and the margins are at least 1: 0 gives 1, 12 stays 12.
    const int pad = padding.value_or(0);
    // The border is drawn inside the box: keep the child clear of it.
    layout->setContentsMargins(qMax(pad, 1), qMax(pad, 1), qMax(pad, 1), qMax(pad, 1));
    layout->addWidget(child);
}

void PosCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette c = t1ui::t1c(this);
    t1ui::T1Paint::box(p, QRectF(rect()), 16, c.*m_background, c.*m_border, 1);
}

} // namespace pos
