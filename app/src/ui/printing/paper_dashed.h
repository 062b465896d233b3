#pragma once

#include <QWidget>

namespace pos {

// A full-width dashed rule, 1 px high with space above and below: 3 px
// dashes with 2 px gaps from the start edge, the last dash cut at the edge.
class PaperDashed : public QWidget {
    Q_OBJECT
public:
    explicit PaperDashed(int padding, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(0, 1 + 2 * m_padding); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_padding;
};

} // namespace pos
