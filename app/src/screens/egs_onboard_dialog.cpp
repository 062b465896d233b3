/*
 * Asks for an environment and a one-time code and has the till onboard this device with them.
 * egsOnboardDialog() opens the dialog, focuses the code field and waits for the close. The submit
 * button and Enter in the code field both lead to submit(), which starts the run() coroutine
 * unless one is under way. run() hands the two inputs to PosController, shows a failure in the
 * dialog and accepts it on success. m_busy links these steps: run() sets it before waiting and a
 * callback clears it.
 */
#include "screens/egs_onboard_dialog.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kOtpDigits = 6;

} // namespace

EgsOnboardDialog::EgsOnboardDialog(QWidget* context)
    : T1Dialog(t1ui::t1Tr(context, QStringLiteral("ربط الوحدة بالهيئة"), QStringLiteral("Onboard with ZATCA")), context)
{
    setObjectName(QStringLiteral("egs-onboard-dialog"));
    // A window of its own: it takes the screen's language and direction.
    setLayoutDirection(context->layoutDirection());
    setLocale(context->locale());
    setDescription(t1ui::t1Tr(
        context, QStringLiteral("ولّد رمز OTP من بوابة «فاتورة» ثم اكتبه هنا. يُولَّد مفتاح الجهاز ويبقى مشفّرًا على الجهاز فقط."),
        QStringLiteral("Generate an OTP in the Fatoora portal and type it here. The device key is generated and stays encrypted on this device only.")));
    setDialogSize(t1ui::T1DialogSize::md);
    setShowClose(true);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The first string of each entry is the value stored in m_environment and handed to
    // onboardEgs() unchanged; the second is the label.
    const QList<t1ui::T1Segment> environments{
        {QStringLiteral("developer_portal"), t1ui::t1Tr(context, QStringLiteral("تجريبي"), QStringLiteral("Developer"))},
        {QStringLiteral("simulation"), t1ui::t1Tr(context, QStringLiteral("محاكاة"), QStringLiteral("Simulation"))},
        {QStringLiteral("core"), t1ui::t1Tr(context, QStringLiteral("الإنتاج"), QStringLiteral("Production"))},
    };
    m_environments = new t1ui::T1Segmented(
        m_environment, environments,
        [this](const QVariant& value) {
            // The choice is stored at once, so a submit before the queued call already uses it.
            // That call has m_environments as its context object, so Qt drops it if the widget is
            // destroyed first.
            m_environment = value.toString();
            // Shown as chosen on the next turn of the loop: not while the
            // segment that was tapped is still reacting.
            QMetaObject::invokeMethod(
                m_environments, [this] { m_environments->setValue(m_environment); }, Qt::QueuedConnection);
        },
        44, true, body);
    m_environments->setObjectName(QStringLiteral("egs-environment"));
    m_environments->setAccessibleName(t1ui::t1Tr(context, QStringLiteral("البيئة"), QStringLiteral("Environment")));
    m_environments->setSingleChoice(true);
    column->addWidget(m_environments);
    m_otp = new TextInput(QStringLiteral("egs-otp"), QString(), body);
    m_otp->setDigitsOnly(kOtpDigits, false);
    m_otp->input()->setAccessibleName(QStringLiteral("OTP"));
    m_otp->setOnSubmit([this] { submit(); });
    column->addWidget(new LabeledField(QStringLiteral("OTP"), m_otp, body));
    m_error = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 4);
    m_error->setObjectName(QStringLiteral("egs-error"));
    t1ui::T1A11y::setLive(m_error, true);
    m_error->hide();
    column->addWidget(m_error);
    setBody(body);

    auto* cancel = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [this] { reject(); }, t1ui::T1ButtonVariant::outline);
    cancel->setObjectName(QStringLiteral("egs-cancel"));
    m_submit = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("اربط"), QStringLiteral("Onboard")),
                                  [this] { submit(); }, t1ui::T1ButtonVariant::primary);
    m_submit->setObjectName(QStringLiteral("egs-submit"));
    setActions({cancel, m_submit});
}

void EgsOnboardDialog::submit()
{
    // Enter in the code field gets here without the button, so this flag, not the button's loading
    // state, keeps a second onboarding from starting.
    if (m_busy)
        return;
    spawn(run(), QStringLiteral("onboard unit"));
}

QCoro::Task<void> EgsOnboardDialog::run()
{
    PosController& till = PosScope::of(this);
    m_busy = true;
    m_submit->setLoading(true);
    m_error->setText(QString());
    m_error->hide();
    // No length check here: the till and the authority judge the code.
    const QString environment = m_environment;
    // Both inputs are copied before the wait, so later edits do not change the request.
    const QString otp = m_otp->text();
    // The dialog can be destroyed during the wait, leaving this dangling, so self is tested before
    // accept().
    QPointer<EgsOnboardDialog> self(this);
    const bool done = co_await busyStep(
        this, till.onboardEgs(environment, otp),
        [this] {
            m_busy = false;
            m_submit->setLoading(false);
        },
        [this](const PosError& e) {
            m_error->setText(e.message(t1ui::t1IsAr(this)));
            m_error->show();
        });
    if (done && self)
        accept();
}

QCoro::Task<void> egsOnboardDialog(QWidget* context)
{
    QPointer<EgsOnboardDialog> dialog = new EgsOnboardDialog(context);
    // The task is kept and awaited further down; awaiting it here would hold back the focus step
    // until the dialog had closed.
    QCoro::Task<int> closing = openAndWait(dialog);
    if (auto* input = dialog->findChild<QWidget*>(QStringLiteral("egs-otp")))
        input->setFocus(Qt::PopupFocusReason);
    co_await std::move(closing);
    // The pointer is null if the dialog is already destroyed. deleteLater() leaves the deletion to
    // the event loop, so dialog code still on the stack can finish.
    if (dialog)
        dialog->deleteLater();
}

} // namespace pos
