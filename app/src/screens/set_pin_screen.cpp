/*
 * Lets a cashier choose a PIN by typing it twice, then posts it to the server with the signed-in
 * session. The pad changes m_pin, next() moves from the first entry to the second and on to the
 * request, and sync() redraws the whole page from the members after each change. m_first marks the
 * stage: empty during the first entry, set during the second. Once m_saved is true the entry part
 * is hidden and the button back to the cashier remains, which signs out and goes to the PIN page.
 */
#include "screens/set_pin_screen.h"

#include "account/session.h"
#include "core/spawn.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pin_dots.h"
#include "ui/common/pin_pad.h"
#include "ui/widgets/api_error_text.h"
#include "ui/widgets/auth_layout.h"
#include "ui/widgets/error_notice.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

SetPinScreen::SetPinScreen(QWidget* parent)
    : QWidget(parent)
{
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    // Made with its parent: the pad words its keys when it is made.
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_entry = new QWidget(body);
    auto* entry = new QVBoxLayout(m_entry);
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(14);
    m_dots = new PinDots(0, 4, false, m_entry);
    entry->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_pad = new PinPad([this](const QString& d) { digit(d); },
                       [this] {
                           // Chopping an empty string leaves it empty, so the delete key needs no
                           // check of its own.
                           m_pin.chop(1);
                           sync();
                       },
                       QSize(84, 64), true, m_entry);
    entry->addWidget(m_pad, 0, Qt::AlignHCenter);
    m_errorNotice = new ErrorNotice(QString(), m_entry);
    m_errorNotice->setObjectName(QStringLiteral("setpin-error"));
    entry->addWidget(m_errorNotice);
    // Label and action are left empty because sync() sets both according to the stage.
    m_next = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, m_entry);
    m_next->setObjectName(QStringLiteral("setpin-next"));
    m_next->setExpand(true);
    entry->addWidget(m_next);
    layout->addWidget(m_entry);

    auto* done = new t1ui::T1Button(tr("رجوع لشاشة الكاشير", "Back to the cashier"), {}, t1ui::T1ButtonVariant::outline,
                                    t1ui::T1ButtonSize::md, body);
    done->setObjectName(QStringLiteral("setpin-done"));
    done->setExpand(true);
    done->setOnPressed([this] {
        // The coroutine lambda captures nothing and takes what it needs as parameters. Parameters
        // are kept in the coroutine frame, while captures would vanish with the lambda object when
        // the handler returns, before logout() completes.
        auto run = [](QPointer<SetPinScreen> self, SessionController* session) -> QCoro::Task<void> {
            co_await session->logout();
            if (self)
                AppScope::of(self).go(QString::fromUtf16(routes::pin));
        };
        spawn(run(QPointer<SetPinScreen>(this), &AppScope::of(this).session()), QStringLiteral("leave the PIN setting"));
    });
    layout->addWidget(done);

    m_frame = new AuthLayout(QString(), QString(), body, {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    // Has to come last: sync() writes to the frame, the dots, the notice and the button, so all of
    // them must exist.
    sync();
}

// Adds a digit unless a save is running or six are already entered. A digit that is accepted also
// clears the error left by the previous attempt.
void SetPinScreen::digit(const QString& d)
{
    if (m_busy || m_pin.size() >= 6)
        return;
    m_pin += d;
    m_error.reset();
    sync();
}

void SetPinScreen::next()
{
    if (m_pin.size() < 4 || m_busy)
        return;
    // The first entry is moved to m_first and the field is emptied for the second. Typing 4826 and
    // pressing the button gives m_first 4826 and an empty m_pin.
    if (!m_first) {
        m_first = m_pin;
        m_pin.clear();
        sync();
        return;
    }
    // On a mismatch both entries are dropped, since it is unknown which one was mistyped; the user
    // starts over with the first.
    if (*m_first != m_pin) {
        m_error = t1ui::t1Tr(this, QStringLiteral("الرمزان غير متطابقين. أعد المحاولة."),
                             QStringLiteral("The PINs do not match. Try again."));
        m_first.reset();
        m_pin.clear();
        sync();
        return;
    }
    // Set before the request starts, so further digits and a second press are refused until the
    // answer arrives.
    m_busy = true;
    sync();
    auto run = [](QPointer<SetPinScreen> self, SessionController* session, QString pin) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            t1api::T1RequestOptions options;
            options.body = Json{{"pin", pin.toStdString()}};
            options.hasBody = true;
            co_await session->client().request(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/pin"), options);
        } catch (...) {
            failure = std::current_exception();
        }
        // The page may be gone by the time the server answers; the members are touched only after
        // this check.
        if (!self)
            co_return;
        if (failure) {
            // A refused PIN also sends the user back to the first entry, because repeating the
            // same one would not help if the server's rules reject it.
            self->m_error = apiErrorText(self, failure);
            self->m_first.reset();
            self->m_pin.clear();
        } else {
            self->m_saved = true;
            self->m_pin.clear();
        }
        self->m_busy = false;
        self->sync();
    };
    spawn(run(QPointer<SetPinScreen>(this), &AppScope::of(this).session(), m_pin), QStringLiteral("save the PIN"));
}

// Sets every part that depends on the state, so callers change members first and call this
// afterwards.
void SetPinScreen::sync()
{
    if (m_saved) {
        m_frame->setTitle(t1ui::t1Tr(this, QStringLiteral("تم حفظ رمزك"), QStringLiteral("Your PIN is saved")));
        m_frame->setSubtitle(t1ui::t1Tr(this, QStringLiteral("ارجع لشاشة الدخول واختر اسمك ثم أدخل الرمز."),
                                        QStringLiteral("Go back to the sign-in pad, pick your name and enter the PIN.")));
    } else {
        m_frame->setTitle(m_first ? t1ui::t1Tr(this, QStringLiteral("أعد كتابة الرمز"), QStringLiteral("Type the PIN again"))
                                  : t1ui::t1Tr(this, QStringLiteral("اختر رمزك السري للكاشير"),
                                               QStringLiteral("Choose your cashier PIN")));
        const auto& profile = AppScope::of(this).session().profile();
        const QString name = profile ? profile->name() : QString();
        m_frame->setSubtitle(t1ui::t1Tr(this, name + QStringLiteral(" · من 4 إلى 6 أرقام، غير متسلسل وغير مكرر."),
                                        name + QStringLiteral(" · 4–6 digits, not sequential or repeated.")));
    }
    m_entry->setVisible(!m_saved);
    // Shows four places for up to four digits and then one for each digit typed: two digits give 2
    // of 4, five give 5 of 5.
    m_dots->set(m_pin.size(), m_pin.size() <= 4 ? 4 : m_pin.size(), m_error.has_value());
    m_errorNotice->setVisible(m_error.has_value());
    if (m_error)
        m_errorNotice->setMessage(*m_error);
    m_next->setLabel(m_first ? t1ui::t1Tr(this, QStringLiteral("حفظ الرمز"), QStringLiteral("Save PIN"))
                             : t1ui::t1Tr(this, QStringLiteral("التالي"), QStringLiteral("Next")));
    m_next->setLoading(m_busy);
    // The same condition as in next(): without four digits, or during a save, the button has no
    // action.
    if (m_pin.size() >= 4 && !m_busy)
        m_next->setOnPressed([this] { next(); });
    else
        m_next->setOnPressed({});
}

} // namespace pos
