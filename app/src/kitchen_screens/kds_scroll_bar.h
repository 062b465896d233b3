#pragma once

#include <QScrollBar>

namespace pos {

// A thin scroll bar for the kitchen display's rows and lists: a rounded
// handle on a faint track, painted directly (the display repaints every
// second, and a styled bar costs more than the cards beside it).
class KdsScrollBar : public QScrollBar {
    Q_OBJECT
public:
    KdsScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pos
