/*
 * Provides a white sheet of fixed width whose height follows from the blocks in its column layout.
 */
#include "ui/printing/paper_page.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace pos {

PaperPage::PaperPage(int width, const QMargins& padding, bool preview, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
    , m_column(new QVBoxLayout(this))
{
    setLayoutDirection(Qt::RightToLeft);
    m_column->setContentsMargins(padding);
    m_column->setSpacing(0);
    setFixedWidth(width);
    if (preview) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 0x2E));
        shadow->setOffset(0, 8);
        shadow->setBlurRadius(24);
        setGraphicsEffect(shadow);
    }
}

int PaperPage::contentWidth() const
{
    // A width of 300 with 20 of padding on the left and right leaves 260 for the content.
    const QMargins m = m_column->contentsMargins();
    return m_width - m.left() - m.right();
}

int PaperPage::heightForWidth(int) const
{
    // The width passed in is ignored because the sheet's width is fixed. The layout gets the full
    // m_width, since it takes its own margins off.
    return m_column->totalHeightForWidth(m_width);
}

QSize PaperPage::sizeHint() const
{
    return QSize(m_width, heightForWidth(m_width));
}

void PaperPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 2, 2);
    painter.fillPath(path, Qt::white);
}

} // namespace pos
