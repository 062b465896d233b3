#pragma once

#include "ui/common/bottom_sheet.h"

class QScrollArea;

namespace pos {

// The frame of a sheet that lists things: its title as a heading (also the
// sheet's accessible name) over a list that scrolls. The list is built anew
// on every refresh and handed to showList.
class ListSheet : public BottomSheet {
    Q_OBJECT
public:
    ListSheet(QWidget* context, const QString& title, double heightFraction = 0);

protected:
    // Puts a freshly built list in place of the one shown. The old one leaves
    // the sheet at once and is deleted later: its row may be the one whose
    // tap led here.
    void showList(QWidget* list);
    QScrollArea* listArea() const { return m_list; }

private:
    QScrollArea* m_list;
};

} // namespace pos
