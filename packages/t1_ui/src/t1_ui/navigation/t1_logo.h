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

// The square app icon: the brand square with the dot and "ون". An image for
// assistive tools, labelled "تافلو ون — نقاط البيع" / "Tavlo One POS".
enum class T1AppIconVariant { mark, pos };

class T1AppIcon : public QWidget {
    Q_OBJECT
public:
    explicit T1AppIcon(qreal side = 48, T1AppIconVariant variant = T1AppIconVariant::pos, QWidget* parent = nullptr);

    // Dot diameter (at least 3) and gap (at least 2) at a side.
    static int dotFor(qreal side);
    static int gapFor(qreal side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal m_side;
    T1AppIconVariant m_variant;
};

} // namespace t1ui
