#pragma once

#include "core/cash_count.h"
#include "core/staff_member.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pos {

class PosController;

// One recorded attendance punch, as the PIN screen reports it.
struct PunchOutcome {
    QString name;
    QString kind; // "in" or "out"
    QDateTime at;
    bool queued = false; // kept on the device until the connection returns
};

// The shift and attendance operations of the till controller, as the PIN
// screen calls them. A controller built without them refuses with a PosError
// ("pos.unavailable") instead of failing the build of the screens.
QCoro::Task<void> openShiftOn(PosController& controller, CashCount counts);
QCoro::Task<PunchOutcome> punchOn(PosController& controller, StaffMember member, QString pin, QString kind);
std::optional<QString> nextPunchKindOn(PosController& controller, const QString& userId);

// The confirmation of a punch: who punched in or out at which time, or that
// the punch is kept on the device and sent when the connection returns.
QString punchMessage(const QWidget* context, const PunchOutcome& punch);

} // namespace pos
