#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// A supervisor's approval: the PIN typed and the approving user's id as the
// till controller answered it.
struct SupervisorApproval {
    QString pin;
    QString userId;
};

// Asks another staff member with a PIN on this device to approve
// `permission` for `reason` ("supervisor-dialog"); nothing when cancelled.
QCoro::Task<std::optional<SupervisorApproval>> askSupervisor(QWidget* context, QString permission, QString reason);

} // namespace pos
