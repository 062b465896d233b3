/*
 * Encodes the text once at construction and keeps the result, so painting only turns the stored
 * modules into one path. A failed encode leaves no code, which makes the module size 0 and ends
 * painting after the white square.
 */
#include "ui/printing/qr_matrix.h"

#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pos {

QrMatrix::QrMatrix(const QString& text, qreal size, const QColor& color, Label label, QWidget* parent)
    : QWidget(parent)
    , m_code(encode(text))
    , m_size(size)
    , m_color(color)
    , m_label(std::move(label))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(t1ui::t1Tr(this, m_label.first, m_label.second));
}

std::optional<QrCode> QrMatrix::encode(const QString& text)
{
    return QrCode::encode(text);
}

qreal QrMatrix::moduleSize() const
{
    // The 2 is the quiet zone, one module per side: a 21-module symbol at size 115 gets 115 / 23 =
    // 5 per module.
    return m_code ? m_size / (m_code->size() + 2) : 0;
}

QSize QrMatrix::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void QrMatrix::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(0, 0, m_size, m_size), Qt::white);
    if (!m_code)
        return;
    const qreal m = moduleSize();
    QPainterPath path;
    // With the default odd-even rule the overlaps between neighbouring modules would cancel out
    // and stay white.
    path.setFillRule(Qt::WindingFill);
    for (int r = 0; r < m_code->size(); ++r) {
        for (int c = 0; c < m_code->size(); ++c) {
            if (m_code->dark(r, c))
                path.addRect(QRectF((c + 1) * m, (r + 1) * m, m + 0.02, m + 0.02));
        }
    }
    p.fillPath(path, m_color);
}

bool QrMatrix::event(QEvent* event)
{
    // The translation is looked up through this widget, so a new parent or locale can change the
    // name.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        setAccessibleName(t1ui::t1Tr(this, m_label.first, m_label.second));
    return QWidget::event(event);
}

} // namespace pos
