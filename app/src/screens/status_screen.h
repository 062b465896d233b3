#pragma once

#include "screens/printer_lists.h"

#include <QWidget>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace pos {

class PosMenu;
class PosTopBar;
class PrintService;
class StatusDevices;

// The till's device page ("/status"): the device rows beside (900 wide and
// more, 3 : 2) or above the cards column (sync card, settings card), under
// a top bar with a back button. Reachable in every phase of the till, with
// or without a cashier: the side menu is there only while a cashier is
// signed in.
class StatusScreen : public QWidget {
    Q_OBJECT
public:
    StatusScreen(PrintService& printer, PrinterLists lists, QWidget* parent);

    // The width from which the page has two columns.
    static constexpr int kTwoColumnsFrom = 900;
    bool twoColumns() const { return m_twoColumns; }

    // Back: the page under this one when it was pushed, else the PIN screen
    // without a cashier, else the sale screen.
    void back();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTopBar();
    void syncMenu();
    void arrange();

    QVBoxLayout* m_page;
    PosTopBar* m_topBar = nullptr;
    PosMenu* m_menu = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QGridLayout* m_grid;
    StatusDevices* m_devices;
    QWidget* m_cards;
    bool m_twoColumns = false;
    bool m_arranged = false;
    QString m_barLanguage;
};

} // namespace pos
