#pragma once

#include <QWidget>

class QVBoxLayout;

namespace pos {

// The kitchen display's side drawer ("kds-drawer"), sliding in from the end
// side: the device's and branch's names, "Refresh tickets" (only while
// online), the branch network screen and the device status. A tap outside
// the panel closes it; a tap on a row closes it, then runs the row.
class KitchenMenu : public QWidget {
    Q_OBJECT
public:
    explicit KitchenMenu(QWidget* screen);

    void open();
    void close();
    bool isOpen() const { return isVisible(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void place();

    QWidget* m_panel;
    QVBoxLayout* m_list;
};

} // namespace pos
