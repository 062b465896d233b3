#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

namespace pos::test {

// Whether a control is wholly shown in its window: visible, and its whole
// rectangle inside every widget it sits in up to the window (a scroll
// area's viewport that cuts it off, or a window too small for it, fails).
inline ::testing::AssertionResult whollyShown(const QWidget* control)
{
    if (!control)
        return ::testing::AssertionFailure() << "no control";
    const QString name = control->objectName();
    if (!control->isVisible())
        return ::testing::AssertionFailure() << name.toStdString() << " is hidden";
    const QWidget* window = control->window();
    QRect shown(QPoint(0, 0), control->size());
    for (const QWidget* w = control; w != window; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        shown.translate(w->pos());
        shown = shown.intersected(parent->rect());
    }
    const QRect whole(control->mapTo(window, QPoint(0, 0)), control->size());
    if (shown != whole) {
        return ::testing::AssertionFailure()
               << name.toStdString() << " shows " << shown.width() << "x" << shown.height() << " of "
               << whole.width() << "x" << whole.height() << " at " << whole.x() << "," << whole.y() << " in a window of "
               << window->width() << "x" << window->height();
    }
    return ::testing::AssertionSuccess();
}

// The controls of `window` with these keys, each wholly shown; a key with no
// control fails too.
inline ::testing::AssertionResult allWhollyShown(const QWidget* window, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QWidget* control = window->objectName() == key ? window : window->findChild<QWidget*>(key);
        if (!control)
            return ::testing::AssertionFailure() << "no control " << key.toStdString();
        if (::testing::AssertionResult fits = whollyShown(control); !fits)
            return fits;
    }
    return ::testing::AssertionSuccess();
}

// The till's own window sizes a dialog must fit without scrolling its
// keys and its main action.
inline const QList<QSize>& tillWindowSizes()
{
    static const QList<QSize> sizes{QSize(1280, 720), QSize(1024, 768)};
    return sizes;
}

} // namespace pos::test
