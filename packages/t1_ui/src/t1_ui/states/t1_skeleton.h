#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace t1ui {

class T1Pulse;

// Pulsing placeholders shaped like the content that is loading.
//
// T1Skeleton holds the content (its layout's widgets) and one pulse that every
// shape below it follows, so they pulse in step. Reported as "جاري التحميل…" /
// "Loading…". colorOf gives a shape its colour: the palette's skeleton colour
// mixed by the pulse towards a highlight (70 % towards surface in light mode,
// 45 % towards borderStrong in the dark modes); the plain skeleton colour
// while motion is off or outside any pulse.
class T1Skeleton : public QWidget {
    Q_OBJECT
public:
    explicit T1Skeleton(QWidget* child = nullptr, QWidget* parent = nullptr);

    // The nearest skeleton above widget (itself excluded), or null.
    static T1Skeleton* of(const QWidget* widget);
    static QColor colorOf(const QWidget* widget);
    // The colour at pulse value t.
    static QColor colorAt(const QWidget* widget, qreal t);

    qreal pulse() const;
    T1Pulse* pulseDriver() const { return m_pulse; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    T1Pulse* m_pulse;
};

// A box of the given width (or the available width) and height with
// rounded corners. Without a skeleton above it, it pulses on its own and
// announces loading itself.
class T1SkeletonBox : public QWidget {
    Q_OBJECT
public:
    T1SkeletonBox(int width, int height, qreal radius, QWidget* parent = nullptr); // width < 0: available width

    bool pulsesAlone() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int m_width;
    int m_height;
    qreal m_radius;
    T1Pulse* m_own = nullptr;
};

// A line: a box of the given height, radius 6, as wide as widthFactor of the
// available width, at the start edge.
class T1SkeletonLine : public QWidget {
    Q_OBJECT
public:
    T1SkeletonLine(qreal widthFactor, int height, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();
    qreal m_factor;
    T1SkeletonBox* m_box;
};

// A 36 x 36 circle.
class T1SkeletonCircle : public T1SkeletonBox {
    Q_OBJECT
public:
    explicit T1SkeletonCircle(int size = 36, QWidget* parent = nullptr);
};

// A list of placeholder rows (circle, two lines, a short box) with bottom
// rules, inside one skeleton.
class T1SkeletonList : public T1Skeleton {
    Q_OBJECT
public:
    explicit T1SkeletonList(int rows = 6, QWidget* parent = nullptr);
};

} // namespace t1ui
