#pragma once

#include "pos_controller/till_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// The signed-in cashier's own clock in or out ("punch-dialog"): the kind is
// preset from the cashier's last punch on this device and may be changed;
// the punch runs once "Record" is pressed, and its outcome (or refusal) is
// shown as a notice on the calling screen. Without a signed-in cashier
// nothing happens.
QCoro::Task<void> punchSelfDialog(QWidget* context);

// The confirmation of a punch: who clocked in or out at which time, or that
// the punch is kept on the device and sent when the connection returns.
QString punchMessage(const QWidget* context, const PunchResult& result);

} // namespace pos
