/*
 * Builds a bottom sheet with a heading that stays put above a scroll area. The constructor leaves
 * that area empty; showList fills it and swaps the list on later calls.
 */
#include "ui/common/list_sheet.h"

#include "ui/common/pos_text.h"

#include "t1_ui/foundation/t1_accessible.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

ListSheet::ListSheet(QWidget* context, const QString& title, double heightFraction)
    : BottomSheet(context, heightFraction, context)
{
    auto* heading = posText(title, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, content());
    heading->setHeading(true);
    t1ui::T1A11y::setName(this, title);
    contentLayout()->addWidget(heading);
    m_list = new QScrollArea(content());
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    contentLayout()->addWidget(m_list, 1);
}

void ListSheet::showList(QWidget* list)
{
    // takeWidget hands the old list back; setWidget alone would delete it on the spot.
    if (QWidget* old = m_list->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // setWidget turns on the list's background fill, so it has to come before the call that turns
    // it off.
    m_list->setWidget(list);
    // The sheet's surface shows through the list.
    list->setAutoFillBackground(false);
}

} // namespace pos
