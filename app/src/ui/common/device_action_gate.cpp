#include "ui/common/device_action_gate.h"

#include "pos_controller/pos_controller.h"
#include "ui/common/device_action_dialog.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_scope.h"

#include <QPointer>

namespace pos {

QCoro::Task<bool> authorizeDeviceAction(QWidget* context, QString permission)
{
    PosController& controller = PosScope::read(context);
    const std::optional<CashierSession>& session = controller.session();
    if (session && session->can(permission))
        co_return true;
    // Parented to the screen that asks, so the dialog speaks its language
    // and goes with it.
    QPointer<DeviceActionDialog> dialog = new DeviceActionDialog(controller, permission, context);
    const int result = co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace pos
