#pragma once

#include <qcoro/qcorotask.h>

class QDialog;

namespace pos {

// Opens a dialog (modal to its window, without a nested event loop) and
// waits until it closes. Gives its result code, or QDialog::Rejected when
// the dialog was destroyed first (its screen went away). The dialog is not
// deleted here: the caller reads its answer through a QPointer and then
// calls deleteLater().
QCoro::Task<int> openAndWait(QDialog* dialog);

} // namespace pos
