#pragma once

#include <QWidget>

class QVariantAnimation;

namespace t1ui {

// A small circular spinner: a 270° arc in accent over a track of accent at
// 18 %, one turn every 900 ms while motion is allowed (it stands still
// otherwise). A live region announced "جاري التحميل…" / "Loading…".
class T1Spinner : public QWidget {
    Q_OBJECT
public:
    explicit T1Spinner(int size = 20, qreal strokeWidth = 2, QWidget* parent = nullptr);

    bool isSpinning() const;
    qreal position() const; // 0..1 of a turn
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    int m_size;
    qreal m_stroke;
    QVariantAnimation* m_anim;
};

} // namespace t1ui
