/*
 * Names the mode of the paired device and offers a single button that unpairs it. The constructor
 * reads the mode from the controller that PosScope finds for this widget and builds both language
 * versions of the text around its name. A press runs unpair, which spawns a coroutine:
 * authorization comes first, then the controller's own unpair under guard. m_busy spans the whole
 * run.
 */
#include "ui/common/mode_screen.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/device_action_gate.h"
#include "ui/common/guard.h"
#include "ui/common/pos_scope.h"
#include "ui/widgets/auth_layout.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

QString ModeScreen::modeName(const QWidget* context, const QString& mode)
{
    if (mode == QLatin1String("waiter"))
        return t1ui::t1Tr(context, QStringLiteral("الويتر"), QStringLiteral("Waiter"));
    if (mode == QLatin1String("kitchen"))
        return t1ui::t1Tr(context, QStringLiteral("شاشة المطبخ"), QStringLiteral("Kitchen display"));
    if (mode == QLatin1String("kiosk"))
        return t1ui::t1Tr(context, QStringLiteral("الكشك"), QStringLiteral("Kiosk"));
    if (mode == QLatin1String("ready_board"))
        return t1ui::t1Tr(context, QStringLiteral("لوحة الطلبات الجاهزة"), QStringLiteral("Ready board"));
    // A mode not listed above shows its raw identifier; with no device the constructor passes an
    // empty string, which stays empty.
    return mode;
}

ModeScreen::ModeScreen(QWidget* parent)
    : QWidget(parent)
{
    const PosController& controller = PosScope::of(this);
    const QString name = modeName(this, controller.device() ? controller.device()->mode : QString());
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* unpairButton = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("فك الربط"), QStringLiteral("Unpair")),
                                            [this] { unpair(); }, t1ui::T1ButtonVariant::outline,
                                            t1ui::T1ButtonSize::pos);
    unpairButton->setObjectName(QStringLiteral("mode-unpair"));
    unpairButton->setExpand(true);
    layout->addWidget(unpairButton);
    auto* frame = new AuthLayout(
        t1ui::t1Tr(this, QStringLiteral("وضع الجهاز: ") + name, QStringLiteral("Device mode: ") + name),
        t1ui::t1Tr(this,
                   QStringLiteral("هذا الجهاز مربوط بوضع ") + name
                       + QStringLiteral("، وهذا الوضع يصل في تحديث المرحلة 6 من التطبيق. غيّر وضع الجهاز إلى «الكاشير» أو "
                                        "«شاشة العميل» من لوحة التحكم ثم أعد ربطه."),
                   QStringLiteral("This device is paired in ") + name
                       + QStringLiteral(" mode, which arrives with the phase 6 update. Change the device mode to "
                                        "Cashier or Customer display in the dashboard, then pair again.")),
        body, {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
}

void ModeScreen::unpair()
{
    if (m_busy)
        return;
    // Set before the coroutine starts, so another press while authorization is pending does
    // nothing.
    m_busy = true;
    // The lambda captures nothing on purpose: captures would live in the lambda object, which is
    // gone once unpair returns, while a parameter is kept in the coroutine's frame. The QPointer
    // turns null if the screen is destroyed during a wait, hence the test of self after each one.
    auto run = [](QPointer<ModeScreen> self) -> QCoro::Task<void> {
        const bool allowed = co_await authorizeDeviceAction(self, QString::fromLatin1(kDeviceManagePermission));
        // guard reports a PosError itself and returns false, so a refused unpairing still reaches
        // the reset of m_busy.
        if (self && allowed)
            co_await guard(self, PosScope::read(self).unpair());
        if (self)
            self->m_busy = false;
    };
    spawn(run(QPointer<ModeScreen>(this)), QStringLiteral("unpair from the device-mode screen"));
}

} // namespace pos
