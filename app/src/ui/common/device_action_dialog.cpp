/*
 * Collects a staff member and a PIN, then has the controller approve the stored permission for
 * them. Staff buttons and the pad change the member fields and then call sync(), which redraws
 * every control from those fields and decides whether confirm can be pressed. confirm() runs the
 * approval as a coroutine: a refusal returns to the dialog with an error line, and success accepts
 * it.
 */
#include "ui/common/device_action_dialog.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/pin_dots.h"
#include "ui/common/pin_pad.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

DeviceActionDialog::DeviceActionDialog(PosController& controller, QString permission, QWidget* parent)
    : t1ui::T1Dialog(t1ui::t1Tr(parent, QStringLiteral("تأكيد بصلاحية"), QStringLiteral("Confirm with permission")),
                     parent)
    , m_controller(controller)
    , m_permission(std::move(permission))
{
    setObjectName(QStringLiteral("device-auth-dialog"));
    // A window of its own: it takes the screen's language and direction.
    setLayoutDirection(parent->layoutDirection());
    setLocale(parent->locale());
    setIcon(0xE897);
    setShowClose(true);
    setDescription(t1ui::t1Tr(parent,
                              QStringLiteral("هذا الإجراء يغيّر إعدادات الجهاز. اختر موظفًا عنده الصلاحية وأدخل رمزه."),
                              QStringLiteral("This action changes the device. Choose a staff member who has the "
                                             "permission and enter their PIN.")));
    // Staff without a PIN are left out, as they could not answer. The list is not narrowed by
    // permission; the controller's approval decides that.
    for (const StaffMember& member : controller.staff()) {
        if (member.hasPin)
            m_staff.append(member);
    }

    // Made inside the dialog, so the pad's texts are looked up in its language.
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* staffBox = new QWidget(body);
    auto* staffLayout = new t1ui::T1WrapLayout(staffBox, 8);
    for (const StaffMember& member : m_staff) {
        // The member is captured by value because the loop variable is gone by the time the button
        // is pressed.
        auto* button = new t1ui::T1Button(member.name, [this, member] { select(member); },
                                          t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md);
        button->setObjectName(QStringLiteral("device-auth-staff-") + member.id);
        staffLayout->addWidget(button);
        // Appended in the order of m_staff, since sync() pairs the two lists by index.
        m_staffButtons.append(button);
    }
    layout->addWidget(staffBox);
    m_dots = new PinDots(0, 4, false, body);
    layout->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_pad = new PinPad(
        [this](const QString& digit) {
            // Six digits is the upper limit; sync() asks for at least four before it allows
            // confirming.
            if (m_busy || m_pin.size() >= 6)
                return;
            m_pin += digit;
            m_error.clear();
            sync();
        },
        [this] {
            // Chopping an empty PIN leaves it empty, so no length check is needed.
            m_pin.chop(1);
            sync();
        },
        QSize(80, 60), false, body);
    layout->addWidget(m_pad, 0, Qt::AlignHCenter);
    m_errorLine = posText(QString(), &t1ui::T1Typography::body, &t1ui::T1Palette::badInk, body, 3);
    m_errorLine->setObjectName(QStringLiteral("device-auth-error"));
    m_errorLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_errorLine);
    setBody(body);

    // Starts without a handler; sync() attaches one when the input is complete.
    m_confirm = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("تأكيد"), QStringLiteral("Confirm")), {},
                                   t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg);
    m_confirm->setObjectName(QStringLiteral("device-auth-confirm"));
    auto* cancel = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [this] { reject(); }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::lg);
    setActions({cancel, m_confirm});
    // Sets the first state: no one is selected, so the pad is off and confirm has no action.
    sync();
}

void DeviceActionDialog::select(const StaffMember& member)
{
    m_selected = member;
    // Digits typed for one person must not be sent as another's PIN.
    m_pin.clear();
    m_error.clear();
    sync();
}

// Call this after each change to the selection, PIN, error or busy flag; the controls do not
// follow those fields by themselves.
void DeviceActionDialog::sync()
{
    for (int i = 0; i < m_staff.size(); ++i) {
        const bool selected = m_selected && m_selected->id == m_staff[i].id;
        m_staffButtons[i]->setVariant(selected ? t1ui::T1ButtonVariant::primary : t1ui::T1ButtonVariant::outline);
        m_staffButtons[i]->setSelected(selected);
    }
    // Four dots show until a fifth digit comes: 2 digits give 2 of 4 filled, 5 give 5 of 5. The
    // last argument marks the error state.
    m_dots->set(m_pin.size(), m_pin.size() <= 4 ? 4 : m_pin.size(), !m_error.isEmpty());
    m_pad->setPadEnabled(m_selected.has_value() && !m_busy);
    m_errorLine->setText(m_error);
    m_confirm->setLoading(m_busy);
    if (m_selected && m_pin.size() >= 4 && !m_busy)
        m_confirm->setOnPressed([this] { confirm(); });
    else
        m_confirm->setOnPressed({});
}

void DeviceActionDialog::confirm()
{
    if (!m_selected || m_busy)
        return;
    // Set before the approval starts, so a second press returns early and sync() turns the pad off
    // meanwhile.
    m_busy = true;
    sync();
    // The dialog may be deleted while the approval is pending, so the coroutine holds a guarded
    // pointer rather than this.
    QPointer<DeviceActionDialog> self(this);
    const StaffMember member = *m_selected;
    const QString pin = m_pin;
    // The lambda captures nothing on purpose: parameters are copied into the coroutine's frame,
    // while captures would live in the lambda object, which is gone once confirm() returns. The
    // controller travels as a plain pointer and must outlive the approval.
    auto run = [](QPointer<DeviceActionDialog> self, PosController* controller, StaffMember member, QString pin,
                  QString permission) -> QCoro::Task<void> {
        std::optional<PosError> refusal;
        try {
            co_await controller->approve(member, pin, permission, QStringLiteral("device action"));
        } catch (const PosError& e) {
            // Kept for after the try block, so refusal and success both pass the check that the
            // dialog still exists.
            refusal = e;
        }
        if (!self)
            co_return;
        self->m_busy = false;
        // The PIN is dropped on either outcome, so a retry starts from an empty one.
        self->m_pin.clear();
        if (refusal) {
            self->m_error = t1ui::t1Tr(self, refusal->messageAr(), refusal->messageEn());
            self->sync();
            co_return;
        }
        self->accept();
    };
    spawn(run(self, &m_controller, member, pin, m_permission), QStringLiteral("device action approval"));
}

} // namespace pos
