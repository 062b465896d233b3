/*
 * Draws a barcode from the list of bar and space widths that code128Modules returns for the text.
 * The constructor fixes the module width once, and both sizeHint and paintEvent use it, so the
 * symbol matches the size asked for.
 */
#include "ui/printing/code128_view.h"

#include "t1_ui/foundation/t1_accessible.h"

#include "print/code128.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pos {

Code128View::Code128View(const QString& text, qreal barHeight, qreal maxWidth, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_barHeight(barHeight)
    , m_modules(code128Modules(text))
{
    // With 100 modules of bars and spaces the total is 120: a maxWidth of 180 gives modules 1.5
    // wide, and 360 would give 3 but is held at 2.
    m_totalModules = std::accumulate(m_modules.begin(), m_modules.end(), 0) + 20;
    m_moduleWidth = std::clamp(maxWidth / m_totalModules, 1.0, 2.0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // Read out as the number it carries.
    t1ui::T1A11y::set(this, QAccessible::Graphic, text);
}

qreal Code128View::symbolWidth() const
{
    return m_totalModules * m_moduleWidth;
}

QSize Code128View::sizeHint() const
{
    return QSize(int(std::ceil(symbolWidth())), int(std::ceil(m_barHeight)));
}

void Code128View::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    qreal x = 10 * m_moduleWidth;
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        const qreal right = x + m_modules[i] * m_moduleWidth;
        // Even entries are bars and odd ones spaces, which only move x along.
        if (i % 2 == 0)
            p.fillRect(QRectF(x, 0, right - x, m_barHeight), Qt::black);
        x = right;
    }
}

} // namespace pos
