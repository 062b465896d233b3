#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

// Permissions of the device actions on the settings, status, network and
// device-mode screens. Those screens open without a signed-in cashier (a
// technician must reach them on a locked till); their actions do not.
inline constexpr char kDeviceManagePermission[] = "devices.manage";
inline constexpr char kDrawerPermission[] = "pos.drawer";

// Whether a device action (unpair, printer or terminal change, drawer,
// installing an update) may run now. True at once when the signed-in cashier
// holds the permission; otherwise a dialog (key "device-auth-dialog") asks a
// staff member who holds it to confirm with their PIN, checked by the till
// controller's approval (online, or offline against the stored verifier,
// with the same lock-out). False when the dialog is closed, or when the
// widget has gone meanwhile. Opens no nested event loop.
QCoro::Task<bool> authorizeDeviceAction(QWidget* context, QString permission);

} // namespace pos
