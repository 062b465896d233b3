/*
 * Drives the sign-in screen and the second-step code screen through their widgets, against a fake
 * back office, and checks the session status, the shown messages and the requests sent. Session,
 * office, navigations and the current screen are shared fixture state, so whatever a screen
 * depends on, such as language, pairing or a half-finished sign-in, is arranged before it is
 * shown. Fields and buttons are found by key, and results that need a reply are waited for instead
 * of read at once.
 */
#include "screens/login_screen.h"
#include "screens/mfa_screen.h"

#include "screen_fixture.h"
#include "ui/widgets/error_notice.h"
#include "ui/widgets/labeled_field.h"

using namespace pos;
using namespace pos::test;

namespace {

class LoginTest : public ScreenFixture {
protected:
    // Climbs from the input to the LabeledField around it, because the message belongs to that
    // frame and not to the input. If the key is unknown or no such frame is found, the result is
    // "<no field>", which matches neither an expected sentence nor the empty "no message", so a
    // broken key fails the test.
    QString fieldMessage(const QString& inputKey)
    {
        QWidget* w = find<QWidget>(inputKey);
        while (w && !qobject_cast<LabeledField*>(w))
            w = w->parentWidget();
        return w ? static_cast<LabeledField*>(w)->message() : QStringLiteral("<no field>");
    }
};

} // namespace

TEST_F(LoginTest, SignsInWithoutSecondStep)
{
    await(session.restore());
    show<LoginScreen>();
    // The blanks around the address are deliberate: the sign-in below succeeds only if they do not
    // count as part of the identifier.
    type(QStringLiteral("login-identifier"), QStringLiteral("  owner@demo.test "));
    type(QStringLiteral("login-password"), QStringLiteral("demo-password"));
    picture(QStringLiteral("login_ar"));
    ASSERT_TRUE(tap(QStringLiteral("login-submit")));
    ASSERT_TRUE(waitFor([&] { return session.status() == SessionStatus::signedIn; }));
    // The screen only signs in; the router moves on.
    EXPECT_TRUE(navigations.isEmpty());
}

TEST_F(LoginTest, ValidatesBeforeSending)
{
    struct Case {
        const char* name;
        QString identifier;
        QString password;
        bool identifierRefused;
        bool passwordRefused;
    };
    // The limits these rows pin down: "  ab " is five characters long but counts as two and is
    // refused, while "abc" with three passes. The password is not trimmed, so a single blank
    // counts as filled in and only an empty one is refused.
    const Case cases[] = {
        {"two_characters", QStringLiteral("  ab "), QStringLiteral("x"), true, false},
        {"empty_password", QStringLiteral("owner@demo.test"), QString(), false, true},
        {"one_blank_password_passes", QStringLiteral("abc"), QStringLiteral(" "), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The office outlives each round, so its request log is emptied to make the count at the
        // end belong to this case alone.
        office.clearRequests();
        show<LoginScreen>();
        type(QStringLiteral("login-identifier"), c.identifier);
        type(QStringLiteral("login-password"), c.password);
        ASSERT_TRUE(tap(QStringLiteral("login-submit")));
        // Both fields are compared in every round, so a message under the wrong field fails as
        // well as a missing one.
        EXPECT_EQ(fieldMessage(QStringLiteral("login-identifier")),
                  c.identifierRefused ? QStringLiteral("اكتب بريدك أو رقم جوالك.") : QString());
        EXPECT_EQ(fieldMessage(QStringLiteral("login-password")),
                  c.passwordRefused ? QStringLiteral("اكتب كلمة المرور.") : QString());
        const bool sent = !c.identifierRefused && !c.passwordRefused;
        // Only an accepted form has a reply to wait for. Whether that sign-in succeeds does not
        // matter here, just that exactly one request went out.
        if (sent)
            waitFor([&] { return !static_cast<LoginScreen*>(screen)->busy(); });
        EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/auth/login")).size(), sent ? 1 : 0);
    }
}

TEST_F(LoginTest, WrongPasswordShowsTheServerMessageInTheUiLanguage)
{
    setLanguage(QStringLiteral("en"));
    auto* login = show<LoginScreen>();
    type(QStringLiteral("login-identifier"), QStringLiteral("owner@demo.test"));
    type(QStringLiteral("login-password"), QStringLiteral("nope"));
    ASSERT_TRUE(tap(QStringLiteral("login-submit")));
    ASSERT_TRUE(waitFor([&] { return !login->busy(); }));
    auto* error = find<ErrorNotice>(QStringLiteral("login-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->message(), QStringLiteral("Wrong email or password."));
    // Nothing in this test restores the session, so restoring here shows that the failed attempt
    // left the status as it was.
    EXPECT_EQ(session.status(), SessionStatus::restoring);
    picture(QStringLiteral("login_error_en"));
}

TEST_F(LoginTest, NoteAndCodeButtonFollowThePairing)
{
    // Unpaired: the owner pairs through the account, or goes back to the code.
    show<LoginScreen>();
    EXPECT_NE(find(QStringLiteral("login-back-to-code")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("login-back-to-code")));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /pair")});

    pairDemo();
    show<LoginScreen>();
    // The button must be absent once the till is paired, not merely hidden, hence the check for
    // null instead of visibility.
    EXPECT_EQ(find(QStringLiteral("login-back-to-code")), nullptr);
    auto* note = find<t1ui::T1Text>(QStringLiteral("login-note"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QStringLiteral("رمزك السري")));
}

TEST_F(LoginTest, TwoStepWithSmsCode)
{
    signInAccount(QStringLiteral("mfa@demo.test"));
    // The password alone was accepted but does not sign in; the code screen is shown from this
    // halfway state.
    ASSERT_EQ(session.status(), SessionStatus::mfaRequired);
    setLanguage(QStringLiteral("en"));
    auto* mfa = show<MfaScreen>();
    picture(QStringLiteral("mfa_en"));
    // totp first: nothing to send.
    EXPECT_EQ(mfa->chosenMethod(), QStringLiteral("totp"));
    EXPECT_FALSE(find(QStringLiteral("mfa-send"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("mfa-method-sms")));
    ASSERT_TRUE(tap(QStringLiteral("mfa-send")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("mfa-sent"))->isVisible(); }));
    EXPECT_EQ((find<t1ui::T1Button>(QStringLiteral("mfa-send")))->label(),
              QStringLiteral("Resend code"));
    // Another method forgets the sending.
    ASSERT_TRUE(tap(QStringLiteral("mfa-method-totp")));
    // Going to totp and back resets both signs of the earlier sending: the notice is hidden and
    // the button reads "Send code" again instead of "Resend code".
    EXPECT_FALSE(find(QStringLiteral("mfa-sent"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("mfa-method-sms")));
    EXPECT_EQ((find<t1ui::T1Button>(QStringLiteral("mfa-send")))->label(),
              QStringLiteral("Send code"));

    // The letter is dropped, which leaves the five digits 12345, one too few for the verify
    // button.
    type(QStringLiteral("mfa-code"), QStringLiteral("12a345"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("mfa-code"))->text(), QStringLiteral("12345"));
    EXPECT_FALSE(enabled(QStringLiteral("mfa-verify")));
    // Typing adds to what the field holds, so this makes 123450: long enough to be sent, but
    // wrong. For the same reason the field is cleared before the right code is typed.
    type(QStringLiteral("mfa-code"), QStringLiteral("0"));
    ASSERT_TRUE(tap(QStringLiteral("mfa-verify")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("mfa-error"))->isVisible(); }));
    EXPECT_EQ(find<ErrorNotice>(QStringLiteral("mfa-error"))->message(), QStringLiteral("The verification code is wrong."));
    // A wrong code keeps the halfway state, so another code can be tried without entering the
    // password again.
    EXPECT_EQ(session.status(), SessionStatus::mfaRequired);

    find<QLineEdit>(QStringLiteral("mfa-code"))->clear();
    type(QStringLiteral("mfa-code"), QStringLiteral("123456"));
    ASSERT_TRUE(tap(QStringLiteral("mfa-verify")));
    ASSERT_TRUE(waitFor([&] { return session.status() == SessionStatus::signedIn; }));
}

TEST_F(LoginTest, SingleMethodShowsNoTilesAndBackCancels)
{
    // Changed before signing in, so that the sign-in already meets an account with a single
    // method.
    office.state().accountByIdentifier(QStringLiteral("mfa@demo.test"))->mfaMethods = {QStringLiteral("whatsapp")};
    signInAccount(QStringLiteral("mfa@demo.test"));
    show<MfaScreen>();
    EXPECT_EQ(find(QStringLiteral("mfa-method-whatsapp")), nullptr);
    // With no tile to tap, the only method must already be chosen, and as it needs a code sent,
    // the send button shows at once.
    EXPECT_TRUE(find(QStringLiteral("mfa-send"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("mfa-back")));
    EXPECT_EQ(session.status(), SessionStatus::signedOut);
}
