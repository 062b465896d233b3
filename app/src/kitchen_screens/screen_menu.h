#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace pos {

// A small pop-up menu of a kitchen device's screen, opened under a button:
// a card of items 48 high over a transparent backdrop that covers the
// screen. A tap on an item closes the menu, then runs the item's action; a
// tap beside the card or Escape closes it. Lives inside the screen, so it
// goes with it.
class ScreenMenu : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString key;
        QString label;
        char16_t icon = 0;
        std::function<void()> action;
    };

    // Opens the menu over screen, its end edge aligned with anchor's.
    static ScreenMenu* open(QWidget* screen, QWidget* anchor, const QString& key, const QString& name,
                            const QList<Item>& items);

    void close();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ScreenMenu(QWidget* screen, QWidget* anchor);
    void place();

    QPointer<QWidget> m_anchor;
    QWidget* m_card = nullptr;
};

} // namespace pos
