/*
 * Paints a thin dashed rule across the widget, mirrored in right-to-left layouts and hidden from
 * screen readers as decoration.
 */
#include "ui/printing/paper_dashed.h"

#include "t1_ui/foundation/t1_accessible.h"

#include "ui/printing/paper_styles.h"

#include <QPainter>

namespace pos {

PaperDashed::PaperDashed(int padding, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    t1ui::T1A11y::setDecorative(this);
}

void PaperDashed::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int x = 0; x < w; x += 5) {
        // For a width of 12 the dashes start at 0, 5 and 10, the last cut to 2; right to left they
        // start at 9, 4 and 0.
        const int len = std::min(3, w - x);
        const int left = rtl ? w - x - len : x;
        painter.fillRect(QRect(left, m_padding, len, 1), paper::kRuleInk);
    }
}

} // namespace pos
