/*
 * Builds the second sign-in step and drives its two requests, sending a code and verifying one.
 * What can be offered comes from the session's current challenge; the screen itself keeps only the
 * tapped method, whether a code went out and whether a request runs. Taps and edits change that
 * state and call sync(), which works out labels, visibility and handlers from it again. run()
 * marks the screen busy, awaits the session in a coroutine and, if the screen still exists,
 * records the outcome and calls sync() once more.
 */
#include "screens/mfa_screen.h"

#include "account/session.h"
#include "core/spawn.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/api_error_text.h"
#include "ui/widgets/auth_layout.h"
#include "ui/widgets/error_notice.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"

#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace pos {

namespace {

// The last value serves "sms" and also a method this screen does not know, so such a tile still
// gets an icon.
char16_t methodIcon(const QString& method)
{
    if (method == QLatin1String("totp"))
        return 0xE593;
    if (method == QLatin1String("whatsapp"))
        return 0xE0C9;
    return 0xE625;
}

// No method counts as not sending. For "totp" or an unfamiliar method the Send button stays
// hidden, yet a code can still be verified.
bool sendsCode(const std::optional<QString>& method)
{
    return method && (*method == QLatin1String("whatsapp") || *method == QLatin1String("sms"));
}

// One offered method: icon, label and a radio mark; the selected one in the
// accent colour on the selected fill.
void paintTile(QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState&, const QString& label,
               char16_t icon)
{
    const t1ui::T1Palette c = t1ui::t1c(&w);
    const bool selected = w.isSelected();
    // The inset is half of the 1.5 border of a selected tile, which leaves a stroke centred on the
    // edge room inside the widget.
    const QRectF r = QRectF(w.rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    t1ui::T1Paint::box(p, r, 12, selected ? c.selected : c.surface, selected ? c.accent : c.border,
                       selected ? 1.5 : 1);
    const bool rtl = w.layoutDirection() == Qt::RightToLeft;
    // Icon and radio mark swap sides with the reading direction. Each box is 40 wide and covers 8
    // to 48 from its edge.
    const QRectF iconBox = rtl ? QRectF(r.right() - 48, r.top(), 40, r.height()) : QRectF(r.left() + 8, r.top(), 40, r.height());
    const QRectF radioBox = rtl ? QRectF(r.left() + 8, r.top(), 40, r.height()) : QRectF(r.right() - 48, r.top(), 40, r.height());
    p.save();
    // This one icon is mirrored in right-to-left layouts by flipping around its own centre: with
    // the centre at x = 100, a point at 90 lands on 110. Without the save and restore around it,
    // the radio mark and label would be flipped too.
    if (icon == 0xE0C9 && rtl) {
        p.translate(iconBox.center());
        p.scale(-1, 1);
        p.translate(-iconBox.center());
    }
    t1ui::T1Paint::icon(p, iconBox, icon, 22, selected ? c.accent : c.textSecondary);
    p.restore();
    t1ui::T1Paint::icon(p, radioBox, selected ? 0xE837 : 0xE836, 22, selected ? c.accent : c.borderStrong);
    p.setLayoutDirection(w.layoutDirection());
    // 56 on both sides is the 48 where an icon box ends plus a gap of 8, so a label keeps clear of
    // both marks in either direction.
    const QRectF text = r.adjusted(56, 0, -56, 0);
    t1ui::T1Paint::line(p, text, label, t1ui::T1Paint::font(t1ui::t1Type(&w).body), c.text,
                        Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

// An unfamiliar method comes back as its raw name, so its tile is not left blank.
QString MfaScreen::methodLabel(const QWidget* context, const QString& method)
{
    if (method == QLatin1String("totp"))
        return t1ui::t1Tr(context, QStringLiteral("تطبيق المصادقة"), QStringLiteral("Authenticator app"));
    if (method == QLatin1String("whatsapp"))
        return t1ui::t1Tr(context, QStringLiteral("واتساب"), QStringLiteral("WhatsApp"));
    if (method == QLatin1String("sms"))
        return t1ui::t1Tr(context, QStringLiteral("رسالة نصية"), QStringLiteral("SMS"));
    return method;
}

// Read from the session on each call, so the list turns empty as soon as there is no challenge.
QStringList MfaScreen::offered() const
{
    const auto& challenge = AppScope::of(this).session().challenge();
    return challenge ? challenge->methods : QStringList();
}

// The default is worked out on each call and not stored in m_selected. With "totp" and "sms"
// offered and nothing tapped, the result is "totp", and its tile shows as selected from the start.
std::optional<QString> MfaScreen::chosenMethod() const
{
    if (m_selected)
        return m_selected;
    const QStringList methods = offered();
    if (methods.isEmpty())
        return std::nullopt;
    return methods.first();
}

MfaScreen::MfaScreen(QWidget* parent)
    : QWidget(parent)
{
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const QStringList methods = offered();
    // A single method leaves nothing to choose: no tiles are made, m_tiles stays empty and
    // chosenMethod() falls back to that method.
    if (methods.size() > 1) {
        for (const QString& method : methods) {
            auto* tile = new t1ui::T1PosPressable(body);
            tile->setObjectName(QStringLiteral("mfa-method-") + method);
            tile->setMinimumHeight(56);
            tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            tile->setFixedHeight(56);
            tile->setFocusable(true);
            const QString label = methodLabel(this, method);
            tile->setLabel(label);
            const char16_t icon = methodIcon(method);
            tile->setPainter([label, icon](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& s) {
                paintTile(p, w, s, label, icon);
            });
            t1ui::T1A11y::set(tile, QAccessible::RadioButton, label);
            layout->addWidget(tile);
            // Tiles are kept in the order of the offered methods, because sync() pairs the two
            // lists by index.
            m_tiles.append(tile);
        }
    }

    m_send = new t1ui::T1Button(QString(), {}, t1ui::T1ButtonVariant::secondary, t1ui::T1ButtonSize::pos, body);
    m_send->setObjectName(QStringLiteral("mfa-send"));
    m_send->setExpand(true);
    layout->addWidget(m_send);
    m_sentLine = posText(tr("أرسلنا الرمز. صالح لمدة قصيرة.", "Code sent. It expires shortly."),
                         &t1ui::T1Typography::bodySm, &t1ui::T1Palette::okInk, body);
    m_sentLine->setObjectName(QStringLiteral("mfa-sent"));
    layout->addWidget(m_sentLine);

    m_code = new TextInput(QStringLiteral("mfa-code"), QStringLiteral("••••••"), body);
    m_code->setDigitsOnly(6);
    m_code->input()->setAccessibleName(tr("رمز التحقق", "Verification code"));
    // Each edit runs sync(), so Verify gets its handler with the sixth digit and loses it when one
    // is deleted.
    connect(m_code, &TextInput::textChanged, this, [this] { sync(); });
    layout->addWidget(new LabeledField(tr("رمز التحقق", "Verification code"), m_code, body));

    m_error = new ErrorNotice(QString(), body);
    m_error->setObjectName(QStringLiteral("mfa-error"));
    m_error->hide();
    layout->addWidget(m_error);

    m_verify = new t1ui::T1Button(tr("تحقق ودخول", "Verify and sign in"), {}, t1ui::T1ButtonVariant::primary,
                                  t1ui::T1ButtonSize::pos, body);
    m_verify->setObjectName(QStringLiteral("mfa-verify"));
    m_verify->setExpand(true);
    layout->addWidget(m_verify);

    m_back = new t1ui::T1Button(tr("رجوع لتسجيل الدخول", "Back to sign in"), {}, t1ui::T1ButtonVariant::ghost,
                                t1ui::T1ButtonSize::lg, body);
    m_back->setObjectName(QStringLiteral("mfa-back"));
    layout->addWidget(m_back, 0, Qt::AlignHCenter);

    auto* frame = new AuthLayout(tr("التحقق بخطوتين", "Two-step verification"),
                                 tr("حسابك محمي بخطوة ثانية. اختر طريقة التحقق واكتب الرمز المكوّن من 6 أرقام.",
                                    "Your account has a second step. Choose a method and enter the 6-digit code."),
                                 body, {}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    m_code->input()->setFocus();
    // This has to come after the widgets are made: sync() uses their pointers, which have no
    // default value in the class.
    sync();
}

void MfaScreen::sync()
{
    const std::optional<QString> chosen = chosenMethod();
    const QStringList methods = offered();
    // The methods are read anew while the tiles date from construction, so both lengths bound the
    // loop. Once the challenge is gone it does nothing.
    for (int i = 0; i < m_tiles.size() && i < methods.size(); ++i) {
        const QString method = methods[i];
        m_tiles[i]->setSelected(chosen && *chosen == method);
        t1ui::T1A11y::setSelected(m_tiles[i], chosen && *chosen == method);
        m_tiles[i]->update();
        // Without a handler the method cannot be switched under a running request.
        if (m_busy) {
            m_tiles[i]->setOnTap({});
        } else {
            m_tiles[i]->setOnTap([this, method] {
                m_selected = method;
                // A sent code belongs to the method it was sent by. Going from "whatsapp" to "sms"
                // turns "Resend code" back into "Send code".
                m_sent = false;
                m_error->hide();
                sync();
            });
        }
    }
    m_send->setVisible(sendsCode(chosen));
    if (chosen)
        m_send->setIcon(methodIcon(*chosen));
    m_send->setLabel(m_sent ? t1ui::t1Tr(this, QStringLiteral("إعادة إرسال الرمز"), QStringLiteral("Resend code"))
                            : t1ui::t1Tr(this, QStringLiteral("أرسل الرمز"), QStringLiteral("Send code")));
    if (m_busy)
        m_send->setOnPressed({});
    else
        m_send->setOnPressed([this] { run(Action::send); });
    m_sentLine->setVisible(m_sent && sendsCode(chosen));
    m_code->setInputEnabled(!m_busy);
    // Compiled once and anchored at both ends, so "12345" leaves Verify without a handler.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    m_verify->setLoading(m_busy);
    if (!m_busy && chosen && sixDigits.match(m_code->text()).hasMatch())
        m_verify->setOnPressed([this] { run(Action::verify); });
    else
        m_verify->setOnPressed({});
    // Going back cancels the challenge, so it has to wait until the request that uses it has
    // ended.
    if (m_busy)
        m_back->setOnPressed({});
    else
        m_back->setOnPressed([this] { AppScope::of(this).session().cancelMfa(); });
}

void MfaScreen::run(Action action)
{
    const std::optional<QString> method = chosenMethod();
    if (m_busy || !method)
        return;
    // The flag must be set before sync(), which then takes the handlers away; the check above
    // stops a second request.
    m_busy = true;
    m_error->hide();
    sync();
    // The lambda captures nothing and takes its data as parameters, because those are copied into
    // the coroutine frame, while captures would vanish with the lambda object when run() returns.
    auto task = [](QPointer<MfaScreen> self, SessionController* session, Action action, QString method,
                   QString code) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            if (action == Action::verify)
                co_await session->verifyMfa(method, code);
            else
                co_await session->sendMfaCode(method);
        } catch (...) {
            failure = std::current_exception();
        }
        // The screen may have been destroyed during the await. The QPointer is then null, and no
        // member may be touched.
        if (!self)
            co_return;
        // A failed resend leaves m_sent as it was, so the button still says "Resend code". A
        // successful verify sets nothing here beyond ending the busy state.
        if (failure) {
            self->m_error->setMessage(apiErrorText(self, failure));
            self->m_error->show();
        } else if (action == Action::send) {
            self->m_sent = true;
        }
        self->m_busy = false;
        self->sync();
    };
    spawn(task(QPointer<MfaScreen>(this), &AppScope::of(this).session(), action, *method, m_code->text()),
          QStringLiteral("account second step"));
}

} // namespace pos
