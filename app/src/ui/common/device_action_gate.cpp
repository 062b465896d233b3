#include "ui/common/device_action_gate.h"

#include "pos_controller/pos_controller.h"
#include "ui/common/device_action_dialog.h"
#include "ui/common/pos_scope.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace pos {

QCoro::Task<bool> authorizeDeviceAction(QWidget* context, QString permission)
{
    PosController& controller = PosScope::read(context);
    const std::optional<CashierSession>& session = controller.session();
    if (session && session->can(permission))
        co_return true;
    QPointer<DeviceActionDialog> dialog = new DeviceActionDialog(controller, permission, context->window());
    dialog->open();
    // The dialog is deleted only after the wait: the awaiter resumes through
    // it, and a dialog deleted on close would never resume it.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace pos
