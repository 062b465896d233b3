#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class QPainter;

namespace t1ui {

// The Saudi riyal sign, drawn from its vector outline: a box size x 916/1024
// wide and size high, filled with one colour. Read as "ريال سعودي" or
// "Saudi riyal" in the UI language.
class T1SarSymbol : public QWidget {
    Q_OBJECT
public:
    explicit T1SarSymbol(qreal size, const QColor& color, QWidget* parent = nullptr);

    qreal symbolSize() const { return m_size; }
    QColor color() const { return m_color; }
    void setSymbolSize(qreal size);
    // Repaints only when the colour changes.
    void setColor(const QColor& color);

    QSize sizeHint() const override;

    // The outline in its 916 x 1024 design box (y down), parsed once per process.
    static const QPainterPath& outline();
    // Width of the sign for a height.
    static qreal widthFor(qreal size) { return size * 916.0 / 1024.0; }
    // Fills the sign into box (scaled to box width / 916, box height / 1024).
    static void paint(QPainter& painter, const QRectF& box, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateAccessibleName();

    qreal m_size;
    QColor m_color;
};

} // namespace t1ui
