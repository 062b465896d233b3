/*
 * Draws PIN progress as a row of dots and keeps an accessible "entered of total" text in step with
 * it. Any change through set renews the layout, the text and the picture together. The position
 * count drives all three, so entering more digits than expected widens the row.
 */
#include "ui/common/pin_dots.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QPainter>

namespace pos {

namespace {
constexpr int kDot = 22;
constexpr int kGap = 14;
} // namespace

PinDots::PinDots(int entered, int dots, bool error, QWidget* parent)
    : QWidget(parent)
    , m_entered(entered)
    , m_dots(dots)
    , m_error(error)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    announce();
}

void PinDots::set(int entered, int dots, bool error)
{
    // An unchanged state returns early and is not announced again.
    if (entered == m_entered && dots == m_dots && error == m_error)
        return;
    m_entered = entered;
    m_dots = dots;
    m_error = error;
    updateGeometry();
    announce();
    update();
}

QSize PinDots::sizeHint() const
{
    const int n = positions();
    // Four positions take 4 * 22 + 3 * 14 = 130; qMax keeps the gap count from going negative at
    // zero positions.
    return {n * kDot + qMax(0, n - 1) * kGap, kDot};
}

void PinDots::announce()
{
    const int n = positions();
    t1ui::T1A11y::set(this, QAccessible::StaticText,
                      t1ui::t1Tr(this, QStringLiteral("أُدخل %1 من %2").arg(m_entered).arg(n),
                                 QStringLiteral("%1 of %2 entered").arg(m_entered).arg(n)));
}

void PinDots::changeEvent(QEvent* event)
{
    // The text was built in the earlier language, so it has to be built again.
    if (event->type() == QEvent::LocaleChange)
        announce();
    QWidget::changeEvent(event);
}

void PinDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette c = t1ui::t1c(this);
    const int n = positions();
    const int total = n * kDot + qMax(0, n - 1) * kGap;
    const qreal x0 = (width() - total) / 2.0;
    // Positions fill from the reading start, as the digits are typed.
    for (int i = 0; i < n; ++i) {
        // Right to left the index is mirrored: of four positions, the first digit fills slot 3,
        // the rightmost.
        const int slot = layoutDirection() == Qt::RightToLeft ? n - 1 - i : i;
        const QRectF dot(x0 + slot * (kDot + kGap), (height() - kDot) / 2.0, kDot, kDot);
        if (i < m_entered)
            t1ui::T1Paint::pill(p, dot, m_error ? c.badSolid : c.primary);
        else
            t1ui::T1Paint::pill(p, dot, Qt::transparent, m_error ? c.badBorder : c.borderStrong, 2);
    }
}

} // namespace pos
