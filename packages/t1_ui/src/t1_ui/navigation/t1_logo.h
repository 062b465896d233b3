#pragma once

#include <QWidget>

namespace t1ui {

// The product word-mark: "tavlo • one" (Latin) or "تافلو • ون" (Arabic,
// right to left) in Alexandria at the logo size, bottom aligned, scaled down
// (never up) to fit its box. Read as "Tavlo One" / "تافلو ون".
class T1Logo : public QWidget {
    Q_OBJECT
public:
    explicit T1Logo(qreal size = 24, QWidget* parent = nullptr);

    // Lengths of the mark at a size, whole pixels: dot diameter (at least 3),
    // how far the dot is raised above the bottom, the gap on each side.
    struct Dot {
        int diameter;
        int raise;
        int gap;
    };
    static Dot dotFor(qreal size, bool arabic);
    bool isArabic() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal naturalWidth() const;
    qreal m_size;
};

} // namespace t1ui
