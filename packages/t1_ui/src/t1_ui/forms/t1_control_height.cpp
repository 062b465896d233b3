/*
 * Takes the control height from the theme in effect at the widget.
 */
#include "t1_ui/forms/t1_control_height.h"

#include "t1_ui/t1_context.h"

namespace t1ui {

int t1ControlHeight(const QWidget* widget)
{
    return t1(widget).controlHeight();
}

} // namespace t1ui
