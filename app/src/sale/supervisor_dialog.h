#pragma once

#include "pos_controller/till_records.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// The answer is a SupervisorApproval (pos_controller/till_records.h): the
// PIN typed and the approving user's id as the till controller answered it,
// which the controller's operations take as their supervisor argument.

// Asks another staff member with a PIN on this device to approve
// `permission` for `reason` ("supervisor-dialog"); nothing when cancelled.
QCoro::Task<std::optional<SupervisorApproval>> askSupervisor(QWidget* context, QString permission, QString reason);

} // namespace pos
