#pragma once

#include "t1_ui/t1_enums.h"

#include <QAccessible>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace t1ui::test {

// A window holding one control under a design-system theme, in a UI
// language (Arabic: right to left) and with the digits chosen. Motion is off
// so every state change shows its end look at once.
class Host {
public:
    explicit Host(T1Mode mode = T1Mode::light, bool arabic = true, T1Digits digits = T1Digits::latin);
    ~Host();

    QWidget* window() const { return m_window.get(); }
    // Puts the control in the window (a layout with a margin) and shows it.
    template <class T>
    T* add(T* control)
    {
        place(control);
        return control;
    }
    void place(QWidget* control, QSize size = QSize());
    void resize(QSize size);

private:
    std::unique_ptr<QWidget> m_window;
};

// The child named key under root, or a test failure.
template <class T>
T* find(const QWidget* root, const QString& key)
{
    T* w = root->findChild<T*>(key);
    EXPECT_NE(w, nullptr) << "no control named " << key.toStdString();
    return w;
}

// Holds the left button down until the long press fires (waits on the
// signal with a deadline), then releases.
::testing::AssertionResult longPress(QWidget* pressable);

// Sends a key press (and release) to a widget.
void key(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier);
// Sends a key press only and returns whether the widget accepted it.
bool keyAccepted(QWidget* w, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier);
// Pointer enters / leaves the widget (hover).
void hover(QWidget* w, bool inside);

QAccessible::Role role(QWidget* w);
QAccessible::State state(QWidget* w);

// Colour of a pixel of the widget as rendered now (logical coordinates).
QColor pixel(QWidget* w, QPoint at);

// Renders the window to <render dir>/<name>.png and compares it with the
// golden image of that name (at half size, per-pixel tolerance, at most a
// small share of differing pixels). Without a golden the comparison is
// skipped and the render says where the new golden would go.
::testing::AssertionResult matchesGolden(QWidget* window, const QString& name);

} // namespace t1ui::test
