/*
 * Builds the account sign-in form and runs one sign-in at a time. The submit button and Enter in
 * the password field both call submit(), which validates the fields, marks the screen busy and
 * starts a coroutine on the session controller. When that ends, a failure goes to the error notice
 * and the form is unlocked again. m_busy and m_hidden hold the changing state, and sync() copies
 * them to the widgets, so code that changes either flag has to call it afterwards.
 */
#include "screens/login_screen.h"

#include "account/session.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/api_error_text.h"
#include "ui/widgets/auth_layout.h"
#include "ui/widgets/error_notice.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_box.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

LoginScreen::LoginScreen(QWidget* parent)
    : QWidget(parent)
{
    // Takes UTF-8 literals and hides QObject::tr() inside the constructor, so the calls below pick
    // between the two given texts instead of looking up a Qt translation.
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    const PosScope* posScope = PosScope::maybeOf(this);
    // Read once, here: the note and the pairing button do not follow a later change of phase.
    // Without a PosScope the screen takes the wording for a paired device.
    const bool unpaired = posScope && posScope->controller().phase() == PosPhase::unpaired;

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    m_identifier = new TextInput(QStringLiteral("login-identifier"),
                                 QStringLiteral("name@example.com · 05XXXXXXXX"), body);
    m_identifier->setLeftToRight();
    m_identifier->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    // m_password is not created yet at this point. The lambda captures this and reads the member
    // when Enter is pressed, by which time it is set.
    m_identifier->setOnSubmit([this] { m_password->input()->setFocus(); });
    m_identifierField = new LabeledField(tr("البريد أو الجوال", "Email or mobile"), m_identifier, body);
    layout->addWidget(m_identifierField);

    m_password = new TextInput(QStringLiteral("login-password"), QString(), body);
    m_password->input()->setEchoMode(QLineEdit::Password);
    m_password->input()->setAccessibleName(tr("كلمة المرور", "Password"));
    m_password->setOnSubmit([this] { submit(); });
    // The button starts without label or icon; the sync() at the end of the constructor supplies
    // both.
    m_reveal = new t1ui::T1Button(QString(), [this] {
        m_hidden = !m_hidden;
        sync();
    }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::sm);
    m_reveal->setObjectName(QStringLiteral("login-password-reveal"));
    m_reveal->setIconOnly(true);
    m_password->box()->setTrailing(m_reveal);
    m_passwordField = new LabeledField(tr("كلمة المرور", "Password"), m_password, body);
    layout->addWidget(m_passwordField);

    m_error = new ErrorNotice(QString(), body);
    m_error->setObjectName(QStringLiteral("login-error"));
    m_error->hide();
    layout->addWidget(m_error);

    m_submit = new t1ui::T1Button(tr("دخول", "Sign in"), [this] { submit(); }, t1ui::T1ButtonVariant::primary,
                                  t1ui::T1ButtonSize::pos, body);
    m_submit->setObjectName(QStringLiteral("login-submit"));
    m_submit->setExpand(true);
    layout->addWidget(m_submit);

    auto* note = posText(unpaired ? tr("ادخل بحساب المالك أو المدير، واختر الفرع، ونربط هذا الجهاز.",
                                       "Sign in as the owner or a manager, choose the branch, and this device is paired.")
                                  : tr("ادخل بحسابك لتعيين رمزك السري للكاشير، ثم ارجع لشاشة الدخول السريع.",
                                       "Sign in with your account to set your cashier PIN, then go back to the quick "
                                       "sign-in pad."),
                         &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, body, 4);
    note->setObjectName(QStringLiteral("login-note"));
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(note);

    if (unpaired) {
        // Created without an action, because sync() sets or removes it according to m_busy. On a
        // paired device the pointer stays null, which sync() checks.
        m_backToCode = new t1ui::T1Button(tr("الربط برمز بدلاً من الحساب", "Pair with a code instead"), {},
                                          t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::pos, body);
        m_backToCode->setObjectName(QStringLiteral("login-back-to-code"));
        m_backToCode->setExpand(true);
        layout->addWidget(m_backToCode);
    }

    auto* frame = new AuthLayout(tr("تسجيل الدخول", "Sign in"),
                                 tr("ادخل بالبريد الإلكتروني أو رقم الجوال وكلمة المرور.",
                                    "Use your email or mobile number and password."),
                                 body, [this] { AppScope::of(this).push(QString::fromUtf16(routes::settings)); }, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // Has to come after the widgets are created, since sync() uses the inputs, the reveal button
    // and the submit button without null checks.
    sync();
}

// Checks both fields even when the first one fails, so both messages can show together. A field
// that passes has its old message cleared.
bool LoginScreen::validate()
{
    bool ok = true;
    // Surrounding spaces do not count: " ab " trims to 2 characters and is refused, while "abc"
    // passes.
    if (m_identifier->text().trimmed().size() < 3) {
        m_identifierField->setMessage(
            t1ui::t1Tr(this, QStringLiteral("اكتب بريدك أو رقم جوالك."), QStringLiteral("Enter your email or mobile number.")));
        ok = false;
    } else {
        m_identifierField->setMessage(QString());
    }
    // Not trimmed, unlike the identifier, since a space can be part of a password.
    if (m_password->text().isEmpty()) {
        m_passwordField->setMessage(
            t1ui::t1Tr(this, QStringLiteral("اكتب كلمة المرور."), QStringLiteral("Enter your password.")));
        ok = false;
    } else {
        m_passwordField->setMessage(QString());
    }
    return ok;
}

void LoginScreen::submit()
{
    // The busy test comes first, so pressing Enter again during a sign-in neither starts another
    // nor touches the field messages.
    if (m_busy || !validate())
        return;
    m_busy = true;
    m_error->hide();
    sync();
    // The lambda captures nothing on purpose: its closure is destroyed when submit() returns,
    // while the coroutine may still be suspended. Parameters are copied into the coroutine's frame
    // and stay valid until it ends.
    auto run = [](QPointer<LoginScreen> self, SessionController* session, QString identifier,
                  QString password) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await session->login(identifier, password);
        } catch (...) {
            // The exception is stored rather than shown here, so that the check of self below
            // comes before any use of the screen on both outcomes.
            failure = std::current_exception();
        }
        // The screen may have been destroyed during the wait, for instance when a successful
        // sign-in makes the router leave it.
        if (!self)
            co_return;
        if (failure) {
            self->m_error->setMessage(apiErrorText(self, failure));
            self->m_error->show();
        }
        // Reached after success as well as failure, so the form does not stay locked if the screen
        // remains.
        self->m_busy = false;
        self->sync();
    };
    spawn(run(QPointer<LoginScreen>(this), &AppScope::of(this).session(), m_identifier->text(), m_password->text()),
          QStringLiteral("account sign-in"));
}

void LoginScreen::sync()
{
    m_identifier->setInputEnabled(!m_busy);
    m_password->setInputEnabled(!m_busy);
    m_password->input()->setEchoMode(m_hidden ? QLineEdit::Password : QLineEdit::Normal);
    const QString tip = m_hidden ? t1ui::t1Tr(this, QStringLiteral("إظهار كلمة المرور"), QStringLiteral("Show password"))
                                 : t1ui::t1Tr(this, QStringLiteral("إخفاء كلمة المرور"), QStringLiteral("Hide password"));
    m_reveal->setIcon(m_hidden ? 0xE8F4 : 0xE8F5);
    m_reveal->setLabel(tip);
    m_reveal->setTooltip(tip);
    m_submit->setLoading(m_busy);
    if (m_backToCode) {
        // The action is taken away during a sign-in, so a tap cannot move to the pairing route
        // while the answer is pending.
        if (m_busy)
            m_backToCode->setOnPressed({});
        else
            m_backToCode->setOnPressed([this] { AppScope::of(this).go(QString::fromUtf16(routes::pair)); });
    }
}

} // namespace pos
