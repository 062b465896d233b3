#pragma once

#include "core/staff_member.h"

#include "t1_ui/overlay/t1_dialog.h"

#include <QList>
#include <QString>

#include <optional>

namespace t1ui {
class T1Button;
class T1Text;
}

namespace pos {

class PinDots;
class PinPad;
class PosController;

// Asks a staff member who holds a permission to confirm a device action
// with their PIN: staff choice ("device-auth-staff-" + id), dots, pad, error
// line ("device-auth-error") and confirm ("device-auth-confirm"). Accepted
// once the controller's approval holds.
class DeviceActionDialog : public t1ui::T1Dialog {
    Q_OBJECT
public:
    DeviceActionDialog(PosController& controller, QString permission, QWidget* parent);

private:
    void select(const StaffMember& member);
    void sync();
    void confirm();

    PosController& m_controller;
    QString m_permission;
    QList<StaffMember> m_staff;
    std::optional<StaffMember> m_selected;
    QString m_pin;
    QString m_error;
    bool m_busy = false;
    QList<t1ui::T1Button*> m_staffButtons;
    PinDots* m_dots;
    PinPad* m_pad;
    t1ui::T1Text* m_errorLine;
    t1ui::T1Button* m_confirm;
};

} // namespace pos
