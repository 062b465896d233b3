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
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kOtpDigits = 6;

// What the open dialog keeps: the environment chosen and its controls.
struct OnboardForm {
    QPointer<t1ui::T1Dialog> dialog;
    QString environment = QStringLiteral("simulation");
    TextInput* otp = nullptr;
    t1ui::T1Text* error = nullptr;
    t1ui::T1Button* submit = nullptr;
    bool busy = false;
};

QCoro::Task<void> submit(std::shared_ptr<OnboardForm> form)
{
    if (form->busy || !form->dialog)
        co_return;
    t1ui::T1Dialog* dialog = form->dialog;
    PosController& till = PosScope::of(dialog);
    form->busy = true;
    form->submit->setLoading(true);
    form->error->setText(QString());
    form->error->hide();
    // No length check here: the till and the authority judge the code.
    const QString environment = form->environment;
    const QString otp = form->otp->text();
    const bool done = co_await busyStep(
        dialog, till.onboardEgs(environment, otp),
        [form] {
            form->busy = false;
            form->submit->setLoading(false);
        },
        [form](const PosError& e) {
            form->error->setText(e.message(t1ui::t1IsAr(form->dialog)));
            form->error->show();
        });
    if (done && form->dialog)
        form->dialog->accept();
}

} // namespace

QCoro::Task<void> egsOnboardDialog(QWidget* context)
{
    auto form = std::make_shared<OnboardForm>();
    form->dialog = new t1ui::T1Dialog(t1ui::t1Tr(context, QStringLiteral("ربط الوحدة بالهيئة"), QStringLiteral("Onboard with ZATCA")),
                                      context);
    t1ui::T1Dialog* dialog = form->dialog;
    dialog->setObjectName(QStringLiteral("egs-onboard-dialog"));
    // A window of its own: it takes the screen's language and direction.
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setDescription(t1ui::t1Tr(
        context, QStringLiteral("ولّد رمز OTP من بوابة «فاتورة» ثم اكتبه هنا. يُولَّد مفتاح الجهاز ويبقى مشفّرًا على الجهاز فقط."),
        QStringLiteral("Generate an OTP in the Fatoora portal and type it here. The device key is generated and stays encrypted on this device only.")));
    dialog->setDialogSize(t1ui::T1DialogSize::md);
    dialog->setShowClose(true);
    dialog->setIcon(0xE32A); // verified_user

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QList<t1ui::T1Segment> environments{
        {QStringLiteral("developer_portal"), t1ui::t1Tr(context, QStringLiteral("تجريبي"), QStringLiteral("Developer"))},
        {QStringLiteral("simulation"), t1ui::t1Tr(context, QStringLiteral("محاكاة"), QStringLiteral("Simulation"))},
        {QStringLiteral("core"), t1ui::t1Tr(context, QStringLiteral("الإنتاج"), QStringLiteral("Production"))},
    };
    std::weak_ptr<OnboardForm> weak = form;
    auto chosen = std::make_shared<QPointer<t1ui::T1Segmented>>();
    auto* environment = new t1ui::T1Segmented(
        form->environment, environments,
        [weak, chosen](const QVariant& value) {
            if (auto f = weak.lock())
                f->environment = value.toString();
            // Shown as chosen on the next turn of the loop: not while the
            // segment that was tapped is still reacting.
            if (t1ui::T1Segmented* control = *chosen)
                QMetaObject::invokeMethod(control, [control, value] { control->setValue(value); }, Qt::QueuedConnection);
        },
        44, true, body);
    *chosen = environment;
    environment->setObjectName(QStringLiteral("egs-environment"));
    environment->setAccessibleName(t1ui::t1Tr(context, QStringLiteral("البيئة"), QStringLiteral("Environment")));
    column->addWidget(environment);
    form->otp = new TextInput(QStringLiteral("egs-otp"), QString(), body);
    form->otp->setDigitsOnly(kOtpDigits, false);
    form->otp->input()->setAccessibleName(QStringLiteral("OTP"));
    column->addWidget(new LabeledField(QStringLiteral("OTP"), form->otp, body));
    form->error = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 4);
    form->error->setObjectName(QStringLiteral("egs-error"));
    t1ui::T1A11y::setLive(form->error, true);
    form->error->hide();
    column->addWidget(form->error);
    dialog->setBody(body);

    auto* cancel = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                      [dialog] { dialog->reject(); }, t1ui::T1ButtonVariant::outline);
    cancel->setObjectName(QStringLiteral("egs-cancel"));
    form->submit = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("اربط"), QStringLiteral("Onboard")),
                                      [weak] {
                                          if (auto f = weak.lock())
                                              spawn(submit(f), QStringLiteral("onboard unit"));
                                      },
                                      t1ui::T1ButtonVariant::primary);
    form->submit->setObjectName(QStringLiteral("egs-submit"));
    dialog->setActions({cancel, form->submit});
    form->otp->setOnSubmit([weak] {
        if (auto f = weak.lock())
            spawn(submit(f), QStringLiteral("onboard unit"));
    });

    QCoro::Task<int> closing = openAndWait(dialog);
    form->otp->input()->setFocus(Qt::PopupFocusReason);
    co_await std::move(closing);
    if (form->dialog)
        form->dialog->deleteLater();
}

} // namespace pos
