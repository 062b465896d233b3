#pragma once

namespace t1ui {
class T1Dialog;
}

namespace pos {

// Makes a dialog as tall as its content needs, up to what its window has
// room for; a PIN pad or keypad that has to be scrolled to is no use at the
// counter. Call when the dialog is about to show.
void fitDialogToContent(t1ui::T1Dialog* dialog);

} // namespace pos
