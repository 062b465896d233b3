#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pos {

// A panel that slides in over its screen from the end side (right in a
// left-to-right screen, left in Arabic) above a scrim, as wide as the screen
// allows up to 340 px. A tap on the scrim closes it; it is rebuilt each time
// it opens, follows its screen's size, and rebuilds on every change of the
// till while open.
class SideDrawer : public QWidget {
    Q_OBJECT
public:
    void open();
    void close();
    bool isOpen() const { return isVisible(); }

protected:
    explicit SideDrawer(QWidget* screen);

    // Fills the panel anew (after clearList on its old rows).
    virtual void rebuild() = 0;
    QWidget* panel() const { return m_panel; }

    // Takes every row out of the list: hidden and without its key at once,
    // deleted once the loop is back (a row may be in its own tap).
    static void clearList(QVBoxLayout* list);

    // One row: an icon at the start side, its title and, when given, a hint
    // beneath. With an action a tap closes the drawer, then runs it once
    // the tap's own handling is done (the action may replace the screen
    // that holds the drawer; the screen is the timer's context, so a screen
    // deleted meanwhile runs nothing); without one the row is dimmed.
    t1ui::T1PosPressable* row(const QString& key, const QString& title, const QString& hint, char16_t icon,
                              int height, const std::function<void()>& action);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_panel;
};

} // namespace pos
