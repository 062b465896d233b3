#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// The dialog that makes this device an e-invoicing unit (key
// "egs-onboard-dialog"): the environment ("simulation" at first), the
// one-time code from the authority's portal (key "egs-otp", digits only, at
// most 6) and "Onboard" (key "egs-submit"), busy while the till onboards.
// A refusal stays on the dialog's error line (key "egs-error") for another
// try; success closes it. Completes when the dialog closes; the code typed
// is gone with it.
QCoro::Task<void> egsOnboardDialog(QWidget* context);

} // namespace pos
