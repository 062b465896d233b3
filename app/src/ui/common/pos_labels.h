#pragma once

#include "core/staff_member.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace pos {

// The Riyadh wall-clock time of an instant as "h:mm" and the 12-hour marker
// ("ص"/"AM", "م"/"PM"), in the UI's digit shapes: 00:05 reads 12:05 AM.
QString clockLabel(const QWidget* context, const QDateTime& at);

// The role line under a staff member's name: "Owner" for the owner, else the
// role in the UI language (the fixed "موظف"/"Staff" when the back office
// gave none).
QString staffRole(const QWidget* context, const StaffMember& member);

} // namespace pos
