#pragma once

#include "core/cash_count.h"
#include "core/staff_member.h"
#include "pos_controller/till_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

class PosController;

// The shift and attendance operations of the till controller, as the PIN
// screen calls them. A controller built without them refuses with a PosError
// ("pos.unavailable") instead of failing the build of the screens.
QCoro::Task<void> openShiftOn(PosController& controller, CashCount counts);
QCoro::Task<PunchResult> punchOn(PosController& controller, StaffMember member, QString pin, QString kind);
std::optional<QString> nextPunchKindOn(PosController& controller, const QString& userId);

} // namespace pos
