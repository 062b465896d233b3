#pragma once

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace t1ui {

// The loading pulse: 900 ms up and 900 ms down, repeating, while motion is
// allowed (T1Motion); value() is the ease-in-out of that position, 0 while
// stopped. Repaints the widget it serves on every step.
class T1Pulse : public QObject {
    Q_OBJECT
public:
    explicit T1Pulse(QWidget* widget);

    qreal value() const;
    bool isRunning() const;
    // Starts unless running; stops at 0 while motion is off.
    void sync();

private:
    QWidget* m_widget;
    QVariantAnimation* m_anim;
};

} // namespace t1ui
