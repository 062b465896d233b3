/*
 * Takes a pairing code, checks its form on the spot and hands it to the controller. The button and
 * the field's submit event both lead to pair(), which sets m_busy, lets sync() take the button
 * handlers away and awaits the controller in a coroutine. A refusal is shown under the field, and
 * the form becomes usable again whatever the outcome. Moving on after a successful pairing is not
 * done here.
 */
#include "screens/pair_screen.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "settings/app_settings.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/auth_layout.h"
#include "ui/widgets/error_notice.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace pos {

PairScreen::PairScreen(QWidget* parent)
    : QWidget(parent)
{
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    m_code = new TextInput(QStringLiteral("pair-code"), QStringLiteral("••••••"), body);
    m_code->setDigitsOnly(6);
    QFont big = m_code->input()->font();
    // A Qt font has its size in pixels or in points, and the other getter gives -1. Scaling
    // whichever is set enlarges the digits by half: 16 pixels become 24, 11 points become 16.5.
    if (big.pixelSize() > 0)
        big.setPixelSize(qRound(big.pixelSize() * 1.5));
    else if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 1.5);
    m_code->input()->setFont(big);
    m_code->input()->setAccessibleName(tr("رمز الربط", "Pairing code"));
    // sync() does not remove this handler while a request runs, so pair() has to check m_busy
    // itself.
    m_code->setOnSubmit([this] { pair(); });
    layout->addWidget(new LabeledField(tr("رمز الربط", "Pairing code"), m_code, body));

    m_error = new ErrorNotice(QString(), body);
    m_error->setObjectName(QStringLiteral("pair-error"));
    m_error->hide();
    layout->addWidget(m_error);

    m_submit = new t1ui::T1Button(tr("ربط الجهاز", "Pair device"), {}, t1ui::T1ButtonVariant::primary,
                                  t1ui::T1ButtonSize::pos, body);
    m_submit->setObjectName(QStringLiteral("pair-submit"));
    m_submit->setExpand(true);
    layout->addWidget(m_submit);

    m_withAccount = new t1ui::T1Button(tr("الدخول بحساب المنشأة", "Sign in with your business account"), {},
                                       t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::pos, body);
    m_withAccount->setObjectName(QStringLiteral("pair-with-account"));
    m_withAccount->setExpand(true);
    layout->addWidget(m_withAccount);

    const QString server = AppSettings::resolveApiUrl().toString();
    auto* serverLine = posText(tr("الخادم: ", "Server: ") + server, &t1ui::T1Typography::caption,
                               &t1ui::T1Palette::textMuted, body);
    serverLine->setObjectName(QStringLiteral("pair-server"));
    serverLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(serverLine);

    auto* frame = new AuthLayout(
        tr("اربط هذا الجهاز بالفرع", "Pair this device with a branch"),
        tr("من لوحة التحكم: الإعدادات ← الأجهزة ← إضافة جهاز. اكتب الرمز المكوّن من 6 أرقام (صالح 15 دقيقة).",
           "In the dashboard: Settings → Devices → Add device. Type the 6-digit code (valid for 15 minutes)."),
        body, [this] { AppScope::of(this).push(QString::fromUtf16(routes::settings)); }, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    m_code->input()->setFocus();
    // Both buttons were made with empty handlers, and this call attaches the real ones.
    sync();
}

// Must follow each change of m_busy; it is the one place that sets the button handlers.
void PairScreen::sync()
{
    m_submit->setLoading(m_busy);
    if (m_busy) {
        m_submit->setOnPressed({});
        m_withAccount->setOnPressed({});
    } else {
        m_submit->setOnPressed([this] { pair(); });
        m_withAccount->setOnPressed([this] { AppScope::of(this).go(QString::fromUtf16(routes::account)); });
    }
}

void PairScreen::pair()
{
    if (m_busy)
        return;
    const QString code = m_code->text().trimmed();
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    // A code such as "12345" is turned down here with a message, before m_busy is set and without
    // asking the controller.
    if (!sixDigits.match(code).hasMatch()) {
        m_error->setMessage(t1ui::t1Tr(this, QStringLiteral("رمز الربط 6 أرقام."), QStringLiteral("The pairing code has 6 digits.")));
        m_error->show();
        return;
    }
    // Set before sync(), which reads it to block both buttons for the time of the request.
    m_busy = true;
    m_error->hide();
    sync();
    // Everything the coroutine needs comes in as parameters, which live in its frame. Captures
    // would be gone once pair() returns and destroys the lambda.
    auto run = [](QPointer<PairScreen> self, PosController* controller, QString code) -> QCoro::Task<void> {
        // Holds a copy of the error, because the caught reference ends with its handler and the
        // message is shown only after the check of self.
        std::optional<PosError> refusal;
        try {
            co_await controller->pair(code);
        } catch (const PosError& e) {
            refusal = e;
        } catch (...) {
            // An unexpected error gets no message on the form. The form is freed first, if it
            // still exists, and then the error goes on to the caller of the task.
            if (self) {
                self->m_busy = false;
                self->sync();
            }
            throw;
        }
        // Null when the screen was destroyed during the await, so this check must stay ahead of
        // the member accesses below.
        if (!self)
            co_return;
        if (refusal) {
            self->m_error->setMessage(t1ui::t1Tr(self, refusal->messageAr(), refusal->messageEn()));
            self->m_error->show();
        }
        self->m_busy = false;
        self->sync();
    };
    spawn(run(QPointer<PairScreen>(this), &PosScope::read(this), code), QStringLiteral("pairing by code"));
}

} // namespace pos
