#pragma once

#include <QWidget>

namespace t1ui {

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
