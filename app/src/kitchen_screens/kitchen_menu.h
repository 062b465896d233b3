#pragma once

#include "ui/top_bar/side_drawer.h"

class QVBoxLayout;

namespace pos {

// The kitchen display's side drawer ("kds-drawer"), sliding in from the end
// side: the device's and branch's names, "Refresh tickets" (only while
// online), the branch network screen and the device status. A tap outside
// the panel closes it; a tap on a row closes it, then runs the row.
class KitchenMenu : public SideDrawer {
    Q_OBJECT
public:
    explicit KitchenMenu(QWidget* screen);

protected:
    void rebuild() override;

private:
    QVBoxLayout* m_list;
};

} // namespace pos
