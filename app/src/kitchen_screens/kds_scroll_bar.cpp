/*
 * Narrows a scroll bar to 10 pixels and paints its handle as a pill, leaving range, dragging and
 * events to QScrollBar.
 */
#include "kitchen_screens/kds_scroll_bar.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace pos {

namespace {

constexpr int kThickness = 10;

} // namespace

KdsScrollBar::KdsScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

QSize KdsScrollBar::sizeHint() const
{
    const QSize base = QScrollBar::sizeHint();
    return orientation() == Qt::Horizontal ? QSize(base.width(), kThickness) : QSize(kThickness, base.height());
}

void KdsScrollBar::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The handle's place comes from the style, so the pill is drawn where the style puts the
    // slider.
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette c = t1ui::t1c(this);
    // Two pixels off each side leave a pill 6 thick in a bar of 10.
    const QRectF inset = QRectF(handle).adjusted(2, 2, -2, -2);
    t1ui::T1Paint::pill(p, inset, isSliderDown() ? c.textMuted : c.borderStrong);
}

} // namespace pos
