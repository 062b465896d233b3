#pragma once

#include "pos_controller/refund_document.h"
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

// The same prompt for a refund ("pos.refund.approve"): the PIN goes to the
// controller's refund approval, and the answer is the approval it keeps for
// this cashier's next refund; nothing when cancelled.
QCoro::Task<std::optional<RefundApproval>> askRefundSupervisor(QWidget* context, QString reason);

} // namespace pos
