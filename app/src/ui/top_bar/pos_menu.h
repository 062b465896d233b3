#pragma once

#include "ui/top_bar/side_drawer.h"

#include <QList>
#include <QString>

#include <functional>

class QVBoxLayout;

namespace pos {

// What the screen that holds the menu can do; a missing action dims (or, for
// the items that depend on it, hides) its item.
struct PosMenuActions {
    std::function<void()> onOpenOrders;
    std::function<void()> onSalesperson;
    std::function<void()> onQuote;
    std::function<void()> onB2b;
    std::function<void()> onGiftCard;
    std::function<void()> onWalletTopup;
    std::function<void()> onDrawer;
    std::function<void()> onReprint;
    std::function<void()> onHeld;
    std::function<void()> onXReport;
    // The clock-in/out dialog of the signed-in cashier.
    std::function<void()> onPunch;
};

// One entry of the side menu as it stands now.
struct PosMenuItem {
    QString id; // the key is "menu-" + id
    QString title;
    QString hint; // empty: none
    char16_t icon = 0;
    std::function<void()> action; // empty: dimmed
    bool divider = false;
};

// The till's side menu: slides in over its screen from the end side, headed
// by the signed-in cashier's name; lists every till function with its
// availability (no shift, offline, no permission) and the reason. A tap on
// an enabled item closes the menu, then runs the item. Rebuilt from the
// controller on every change while open.
class PosMenu : public SideDrawer {
    Q_OBJECT
public:
    PosMenu(PosMenuActions actions, QWidget* screen);

    // The items for the controller's state now (also while closed).
    QList<PosMenuItem> items() const;

protected:
    void rebuild() override;

private:
    PosMenuActions m_actions;
    QVBoxLayout* m_list;
};

} // namespace pos
