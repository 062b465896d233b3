/*
 * Raises the minimum height of a dialog's scroll area to what its content wants, capped by the
 * room in the parent's window, then lets the dialog resize around it. Text heights depend on the
 * width, so that is settled first. A dialog without a filled scroll area directly in its frame is
 * left alone.
 */
#include "ui/common/dialog_fit.h"

#include "t1_ui/overlay/t1_dialog.h"

#include <QLayout>
#include <QScrollArea>

#include <algorithm>

namespace pos {

void fitDialogToContent(t1ui::T1Dialog* dialog)
{
    auto* scroll = dialog->frame()->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    if (!scroll || !scroll->widget())
        return;
    QWidget* content = scroll->widget();
    // Before it is shown the viewport has no settled width, so one is estimated.
    const int width = scroll->isVisible() ? scroll->viewport()->width()
                                          : std::max(dialog->frame()->minimumWidth() - 2, content->minimumSizeHint().width());
    const int wanted = std::max(content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height(),
                                content->minimumSizeHint().height());
    // What is left of the window beside the dialog's margins and action bar.
    int chrome = 0;
    for (const QLayout* layout : {dialog->layout(), dialog->frame()->layout()}) {
        const QMargins margins = layout->contentsMargins();
        chrome += margins.top() + margins.bottom();
    }
    const QLayout* frameLayout = dialog->frame()->layout();
    for (int i = 0; i < frameLayout->count(); ++i) {
        const QWidget* part = frameLayout->itemAt(i)->widget();
        if (part && part != scroll && !part->isHidden())
            chrome += part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
    }
    const QWidget* over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const int room = over && over->height() > 0 ? over->height() - chrome : wanted;
    // In a window 800 high with chrome 200, content wanting 700 gets 600 and scrolls. The floor of
    // 120 holds even when the room is smaller.
    scroll->setMinimumHeight(std::max(120, std::min(wanted, room)));
    dialog->adjustSize();
}

} // namespace pos
