#include "screens/pin_screen.h"

#include "sale/supervisor_dialog.h"

#include "choice_roles.h"
#include "screen_fixture.h"
#include "ui/common/pin_dots.h"
#include "ui/common/pin_pad.h"
#include "ui/common/pin_lengths.h"

#include "core/shift_math.h"

#include <QDialog>
#include <QKeyEvent>

#include <functional>

#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_text.h"

using namespace pos;
using namespace pos::test;

namespace {

class PinTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        PinLengths::forgetAll();
        // A member whose PIN has six digits.
        office.state().staff.append({QStringLiteral("u-long"), QStringLiteral("t-demo"), QStringLiteral("b-main"),
                                     QStringLiteral("ليلى الحربي"), QStringLiteral("246813"), QStringLiteral("كاشير"),
                                     QStringLiteral("Cashier"), {QStringLiteral("pos.sell")}, false});
        pairDemo();
    }

    PinScreen* pinScreen() { return static_cast<PinScreen*>(screen); }
    QString error()
    {
        auto* line = find<t1ui::T1Text>(QStringLiteral("pin-error"));
        return line && line->isVisible() ? line->text() : QString();
    }
    bool idle() { return !pinScreen()->busy(); }
};

} // namespace

TEST_F(PinTest, FourDigitsSignInWithoutAButton)
{
    setLanguage(QStringLiteral("en"));
    show<PinScreen>();
    picture(QStringLiteral("pin_staff_en"));
    EXPECT_FALSE(pinScreen()->selected());
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    picture(QStringLiteral("pin_selected_en"));
    pressPin(QStringLiteral("1111"));
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::selling; }));
    EXPECT_EQ(controller->session()->userId, QStringLiteral("u-cashier"));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_TRUE(pinScreen()->pin().isEmpty());
}

TEST_F(PinTest, SixDigitPinAfterTheFailedAutomaticTry)
{
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-long")));
    pressPin(QStringLiteral("2468"));
    ASSERT_TRUE(waitFor([&] { return idle() && !error().isEmpty(); }));
    // The digits stay and the dots turn to the error colours.
    EXPECT_EQ(pinScreen()->pin(), QStringLiteral("2468"));
    EXPECT_TRUE(root->findChild<PinDots*>()->error());
    picture(QStringLiteral("pin_auto_try_failed_ar"));
    // The fifth digit clears the error and is not tried by itself; nor is
    // the sixth: "pin-enter" sends them.
    office.clearRequests();
    pressPin(QStringLiteral("1"));
    EXPECT_TRUE(error().isEmpty());
    EXPECT_EQ(pinScreen()->pin(), QStringLiteral("24681"));
    EXPECT_EQ(root->findChild<PinDots*>()->positions(), 5);
    EXPECT_TRUE(enabled(QStringLiteral("pin-enter")));
    pressPin(QStringLiteral("3"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(pinScreen()->busy());
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/pos/pin-login")).isEmpty());
    ASSERT_TRUE(tap(QStringLiteral("pin-enter")));
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::selling; }));
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/pin-login")).size(), 1);
    EXPECT_EQ(PinLengths::known(QStringLiteral("u-long")), 6);
}

TEST_F(PinTest, KnownLongerPinGetsNoAutomaticTry)
{
    PinLengths::remember(QStringLiteral("u-long"), 6);
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-long")));
    office.clearRequests();
    pressPin(QStringLiteral("2468"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(pinScreen()->busy());
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/pos/pin-login")).isEmpty());
    // A PIN changed to four digits can still be sent by the button.
    EXPECT_TRUE(enabled(QStringLiteral("pin-enter")));
    // Nor is the sixth, the length the till knows: the button sends it.
    pressPin(QStringLiteral("13"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/pos/pin-login")).isEmpty());
    ASSERT_TRUE(tap(QStringLiteral("pin-enter")));
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::selling; }));
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/pin-login")).size(), 1);
}

TEST_F(PinTest, WrongFourDigitsKeepTheDigitsUntilDeleted)
{
    setLanguage(QStringLiteral("en"));
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    pressPin(QStringLiteral("9999"));
    ASSERT_TRUE(waitFor([&] { return idle() && !error().isEmpty(); }));
    EXPECT_TRUE(error().startsWith(QStringLiteral("Wrong PIN")));
    EXPECT_EQ(pinScreen()->pin(), QStringLiteral("9999"));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(tap(QStringLiteral("pin-key-⌫")));
    EXPECT_TRUE(pinScreen()->pin().isEmpty());
    EXPECT_EQ(controller->phase(), PosPhase::locked);
}

// A member whose PIN the till knows to have four digits: a wrong one clears
// the entry. The keyboard reaches the pad: digits, Backspace, Escape (and
// the clear key) and Enter, and the pad is one Tab stop.
TEST_F(PinTest, AWrongKnownLengthPinClearsAndTheKeyboardSignsIn)
{
    PinLengths::remember(QStringLiteral("u-cashier"), 4);
    setLanguage(QStringLiteral("en"));
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    QWidget* pad = root->findChild<PinPad*>();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_TRUE(pad->hasFocus());
    QTest::keyClicks(pad, QStringLiteral("9999"));
    ASSERT_TRUE(waitFor([&] { return idle() && !error().isEmpty(); }));
    EXPECT_TRUE(pinScreen()->pin().isEmpty());

    QTest::keyClicks(pad, QStringLiteral("12"));
    QTest::keyClick(pad, Qt::Key_Backspace);
    EXPECT_EQ(pinScreen()->pin(), QStringLiteral("1"));
    QTest::keyClick(pad, Qt::Key_Escape);
    EXPECT_TRUE(pinScreen()->pin().isEmpty());
    pressPin(QStringLiteral("77"));
    ASSERT_TRUE(tap(QStringLiteral("pin-key-C")));
    EXPECT_TRUE(pinScreen()->pin().isEmpty());
    EXPECT_EQ(find(QStringLiteral("pin-key-C"))->accessibleName(), QStringLiteral("Clear"));

    // Arabic-Indic digits count as their digits.
    for (int i = 0; i < 4; ++i) {
        QKeyEvent one(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0661)));
        QCoreApplication::sendEvent(pad, &one);
    }
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::selling; }));
}

TEST_F(PinTest, OfflineLockOutClearsTheDigits)
{
    // One online sign-in leaves the verifier for offline checks.
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
    controller->lock();
    offline();
    setLanguage(QStringLiteral("en"));
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    QString last;
    for (int attempt = 0; attempt < 8 && !last.contains(QStringLiteral("locked"), Qt::CaseInsensitive); ++attempt) {
        pressPin(QStringLiteral("0000"));
        ASSERT_TRUE(waitFor([&] { return idle() && !error().isEmpty(); }));
        last = error();
        if (!pinScreen()->pin().isEmpty()) {
            for (int i = 0; i < 4; ++i)
                ASSERT_TRUE(tap(QStringLiteral("pin-key-⌫")));
        }
    }
    EXPECT_TRUE(last.contains(QStringLiteral("locked"), Qt::CaseInsensitive)) << last.toStdString();
    // The lock-out message clears the digits; the automatic try kept them
    // only for a wrong PIN.
    EXPECT_TRUE(pinScreen()->pin().isEmpty());
    picture(QStringLiteral("pin_locked_en"));
    // The right PIN is refused while locked.
    pressPin(QStringLiteral("1111"));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    EXPECT_EQ(controller->phase(), PosPhase::locked);
}

TEST_F(PinTest, SeventhDigitIsIgnoredAndNoPinMemberCannotBeChosen)
{
    office.state().staff.append({QStringLiteral("u-nopin"), QStringLiteral("t-demo"), QStringLiteral("b-main"),
                                 QStringLiteral("بدون رمز"), QString(), QString(), QString(), {}, false});
    await(controller->refreshStaff());
    show<PinScreen>();
    EXPECT_FALSE(enabled(QStringLiteral("staff-u-nopin")));
    PinLengths::remember(QStringLiteral("u-long"), 6);
    ASSERT_TRUE(tap(QStringLiteral("staff-u-long")));
    office.clearRequests();
    // A seventh digit is not taken; six sent and, wrong, cleared: the next
    // digit starts a new entry.
    pressPin(QStringLiteral("1234567"));
    EXPECT_EQ(pinScreen()->pin(), QStringLiteral("123456"));
    ASSERT_TRUE(tap(QStringLiteral("pin-enter")));
    ASSERT_TRUE(waitFor([&] { return idle() && !error().isEmpty(); }));
    EXPECT_TRUE(pinScreen()->pin().isEmpty());
    pressPin(QStringLiteral("7"));
    EXPECT_EQ(pinScreen()->pin(), QStringLiteral("7"));
    ASSERT_EQ(office.requestsTo(QStringLiteral("/v1/pos/pin-login")).size(), 1);
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/pin-login")).first().json().value("pin", std::string()), "123456");
}

TEST_F(PinTest, OpenShiftCardAfterSignIn)
{
    setLanguage(QStringLiteral("en"));
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    pressPin(QStringLiteral("1111"));
    ASSERT_TRUE(waitFor([&] { return controller->session().has_value() && idle(); }));
    ASSERT_NE(find(QStringLiteral("open-shift-card")), nullptr);
    EXPECT_TRUE(find(QStringLiteral("open-shift-card"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("count-plus-100")));
    ASSERT_TRUE(tap(QStringLiteral("count-plus-0.50")));
    type(QStringLiteral("count-5"), QStringLiteral("3"));
    const CashCount counts = pinScreen()->counts();
    EXPECT_EQ(countTotal(counts), Dec::parse("115.50"));
    EXPECT_EQ(find<t1ui::T1Amount>(QStringLiteral("open-shift-total"))->amount(), QStringLiteral("115.50"));
    picture(QStringLiteral("pin_open_shift_en"));

    ASSERT_TRUE(tap(QStringLiteral("open-shift")));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    if (controller->shift()) {
        EXPECT_TRUE(navigations.contains(QStringLiteral("go /sell")));
    } else {
        // This controller has no shift operations yet: the refusal shows as
        // a notice and the count stays.
        EXPECT_EQ(noticeText(), QStringLiteral("This operation is not available in this version of the app."));
        EXPECT_EQ(pinScreen()->counts(), counts);
    }
    // Switch user signs the cashier out; the pad returns.
    ASSERT_TRUE(tap(QStringLiteral("open-shift-switch")));
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    EXPECT_FALSE(find(QStringLiteral("open-shift-card"))->isVisible());
}

TEST_F(PinTest, NarrowScreenShowsOnePaneAtATime)
{
    root->resize(600, 820);
    show<PinScreen>();
    EXPECT_FALSE(find(QStringLiteral("pin-mode"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    EXPECT_TRUE(find(QStringLiteral("pin-mode"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("staff-u-cashier"))->isVisible());
    picture(QStringLiteral("pin_narrow_ar"));
    ASSERT_TRUE(tap(QStringLiteral("pin-back")));
    EXPECT_FALSE(pinScreen()->selected());
}

TEST_F(PinTest, OfflineDisablesSetMyPinAndEmptyListSaysWhy)
{
    office.state().staff.clear();
    await(controller->refreshStaff());
    offline();
    await(controller->tick());
    setLanguage(QStringLiteral("en"));
    show<PinScreen>();
    EXPECT_FALSE(enabled(QStringLiteral("set-my-pin")));
    EXPECT_TRUE(find(QStringLiteral("connection-pill"))->isVisible());
    auto* empty = find(QStringLiteral("pin-no-staff"));
    ASSERT_NE(empty, nullptr);
    picture(QStringLiteral("pin_no_staff_offline_en"));
}

TEST_F(PinTest, PunchModeRecordsOrSaysWhatTheTillLacks)
{
    setLanguage(QStringLiteral("en"));
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    ASSERT_TRUE(tap(QStringLiteral("t1-segment-1")));
    EXPECT_TRUE(find(QStringLiteral("pin-punch-kind"))->isVisible());
    pressPin(QStringLiteral("1111"));
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    // A punch signs nobody in.
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    if (find(QStringLiteral("pin-punch-result"))->isVisible()) {
        EXPECT_FALSE(pinScreen()->selected());
    } else {
        // This controller has no attendance operations yet.
        EXPECT_EQ(error(), QStringLiteral("This operation is not available in this version of the app."));
        EXPECT_TRUE(pinScreen()->pin().isEmpty());
    }
    picture(QStringLiteral("pin_punch_en"));
}

// Sign in or clock in / out, and clock in or out: one choice each.
TEST_F(PinTest, ModeAndPunchKindAreOneChoiceEachReadAsRadioButtons)
{
    setLanguage(QStringLiteral("en"));
    show<PinScreen>();
    ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
    EXPECT_EQ(singleChoiceFaultsAsTapped([&] { return find<t1ui::T1Segmented>(QStringLiteral("pin-mode")); })
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
    // The kind shows in punch mode.
    find<t1ui::T1Segmented>(QStringLiteral("pin-mode"))->segmentAt(1)->click();
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("pin-punch-kind"))->isVisible(); }));
    EXPECT_EQ(singleChoiceFaultsAsTapped([&] { return find<t1ui::T1Segmented>(QStringLiteral("pin-punch-kind")); })
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
}

struct SubmitCase {
    const char* name;
    const char* member;       // whose PIN is typed
    std::optional<int> known; // its length as this till saw it
    const char* typed;        // digits; "E" presses Enter
    QStringList signIn;       // the entries the sign-in pad sent, in order
    QStringList supervisor;   // those the supervisor's pad sent
};

// The same digits on the sign-in pad and on the supervisor's approval pad.
// The sign-in pad tries by itself only at the 4th digit (not when the till
// knows the PIN to be longer); the supervisor's after the 4th, 5th and 6th
// digit of a PIN of a length the till does not know, at its length when it
// does. Enter sends what neither tried, and a wrong PIN clears the entry
// once it cannot be the start of a longer one.
TEST_F(PinTest, BothPadsSendTheirEntriesForTheSameDigits)
{
    // u-long's PIN is 246813, u-super's 2222.
    const SubmitCase cases[] = {
        {"six_digits_length_unknown", "u-long", std::nullopt, "246813", {"2468"}, {"2468", "24681", "246813"}},
        {"six_digits_length_unknown_enter", "u-long", std::nullopt, "246813E", {"2468", "246813"},
         {"2468", "24681", "246813"}},
        {"six_digits_length_known", "u-long", 6, "246813", {}, {"246813"}},
        {"six_digits_length_known_enter", "u-long", 6, "246813E", {"246813"}, {"246813"}},
        {"wrong_start_goes_on_to_six_then_clears", "u-super", std::nullopt, "99992222", {"9999"},
         {"9999", "99992", "999922"}},
        {"wrong_known_length_clears_for_the_next_try", "u-super", 4, "99992222", {"9999", "2222"}, {"9999", "2222"}},
        {"pin_changed_to_shorter_sent_by_enter", "u-super", 6, "2222E", {"2222"}, {"2222"}},
        {"enter_sends_nothing_twice", "u-super", std::nullopt, "9999EE", {"9999"}, {"9999"}},
    };
    auto sentTo = [this](const QString& path) {
        QStringList pins;
        for (const FakeRequest& request : office.requestsTo(path))
            pins << QString::fromStdString(request.json().value("pin", std::string()));
        return pins;
    };
    // Types the digits on the pad, each after the pad has taken the last.
    auto typeOn = [this](const char* typed, const std::function<bool()>& done) {
        for (const char* c = typed; *c; ++c) {
            auto* pad = root->findChild<PinPad*>();
            if (!pad || done())
                return;
            if (*c == 'E') {
                QTest::keyClick(pad, Qt::Key_Return);
            } else {
                ASSERT_TRUE(waitFor([&] { return done() || pad->padEnabled(); }));
                if (done())
                    return;
                ASSERT_TRUE(tap(QStringLiteral("pin-key-") + QLatin1Char(*c)));
            }
            ASSERT_TRUE(waitFor([&] {
                auto* p = root->findChild<PinPad*>();
                return done() || (p && p->padEnabled());
            }));
        }
    };
    for (const SubmitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString who = QString::fromLatin1(c.member);
        auto know = [&] {
            PinLengths::forgetAll();
            if (c.known)
                PinLengths::remember(who, *c.known);
        };

        // The sign-in pad.
        controller->lock();
        know();
        show<PinScreen>();
        ASSERT_TRUE(tap(QStringLiteral("staff-") + who));
        office.clearRequests();
        typeOn(c.typed, [&] { return controller->phase() == PosPhase::selling; });
        EXPECT_EQ(sentTo(QStringLiteral("/v1/pos/pin-login")).join(QLatin1Char(',')).toStdString(),
                  c.signIn.join(QLatin1Char(',')).toStdString())
            << "sign-in pad";

        // The supervisor's pad, for the owner signed in.
        controller->lock();
        delete screen;
        screen = nullptr;
        await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
        know();
        auto asked = askSupervisor(root.get(), QStringLiteral("pos.discount.approve"), QStringLiteral("A discount"));
        ASSERT_TRUE(waitFor([&] {
            auto* d = root->findChild<QDialog*>(QStringLiteral("supervisor-dialog"));
            return d && d->isVisible();
        }));
        ASSERT_TRUE(tap(QStringLiteral("sup-") + who));
        office.clearRequests();
        auto closed = [&] {
            auto* d = root->findChild<QDialog*>(QStringLiteral("supervisor-dialog"));
            return !d || !d->isVisible();
        };
        typeOn(c.typed, closed);
        EXPECT_EQ(sentTo(QStringLiteral("/v1/pos/approve")).join(QLatin1Char(',')).toStdString(),
                  c.supervisor.join(QLatin1Char(',')).toStdString())
            << "supervisor pad";
        if (auto* d = root->findChild<QDialog*>(QStringLiteral("supervisor-dialog")); d && d->isVisible())
            d->reject();
        await(std::move(asked));
    }
}

// Offline the till counts each wrong entry against the lock-out: the try
// the pad makes by itself at the start of a longer PIN is one entry with
// the digits typed on and sent by the button, so the right PIN typed whole
// costs nothing and a wrong one counts once.
TEST_F(PinTest, OfflineTheStartsOfALongPinCountOnceWithTheEntry)
{
    await(controller->pinLogin(member(QStringLiteral("u-long")), QStringLiteral("246813")));
    controller->lock();
    offline();
    const QString key = QStringLiteral("pinfail.u-long");
    struct Case {
        const char* name;
        const char* typed;
        bool signsIn;
        int counted;
    };
    const Case cases[] = {
        {"wrong_entry_of_six", "135791", false, 1},
        {"a_second_wrong_entry", "135792", false, 2},
        {"the_right_pin_after_its_wrong_starts", "246813", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A till just started does not know the length.
        PinLengths::forgetAll();
        controller->lock();
        show<PinScreen>();
        ASSERT_TRUE(tap(QStringLiteral("staff-u-long")));
        for (const char* d = c.typed; *d; ++d) {
            ASSERT_TRUE(waitFor([&] { return idle(); }));
            pressPin(QString(QLatin1Char(*d)));
        }
        ASSERT_TRUE(waitFor([&] { return idle(); }));
        ASSERT_TRUE(tap(QStringLiteral("pin-enter")));
        ASSERT_TRUE(waitFor([&] { return idle(); }));
        EXPECT_EQ(controller->phase() == PosPhase::selling, c.signsIn);
        const std::optional<Json> record = store->kvJson(key);
        EXPECT_EQ(record ? record->value("n", 0) : 0, c.counted) << (record ? record->dump() : std::string("none"));
    }
}

// One slip costs one failed try, in sign-in and in punch mode, whether the
// till has seen the member's PIN length or not (a till just started has
// not): a wrong start of four digits is tried once by itself; the right PIN
// typed on after it makes a fifth and sixth digit, which wait for
// "pin-enter", so the pad sends nothing more until the member clears it and
// types the PIN again.
TEST_F(PinTest, OneSlipCostsOneFailedTry)
{
    struct Case {
        const char* name;
        bool punch;
        bool lengthKnown;
        QString leftOnThePad; // after the right PIN typed on the slip
    };
    const Case cases[] = {
        {"sign_in_after_a_restart", false, false, QStringLiteral("999911")},
        {"sign_in_length_known", false, true, QString()},
        {"punch_after_a_restart", true, false, QStringLiteral("999911")},
        {"punch_length_known", true, true, QString()},
    };
    auto sent = [this] {
        QStringList pins;
        for (const FakeRequest& request : office.requestsTo(QStringLiteral("/v1/pos/pin-login")))
            pins << QString::fromStdString(request.json().value("pin", std::string()));
        return pins.join(QLatin1Char(',')).toStdString();
    };
    auto typeOn = [this](const QString& digits) {
        for (const QChar d : digits) {
            ASSERT_TRUE(waitFor([&] { return idle(); }));
            pressPin(QString(d));
        }
        ASSERT_TRUE(waitFor([&] { return idle(); }));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PinLengths::forgetAll();
        if (c.lengthKnown)
            PinLengths::remember(QStringLiteral("u-cashier"), 4);
        controller->lock();
        show<PinScreen>();
        ASSERT_TRUE(tap(QStringLiteral("staff-u-cashier")));
        if (c.punch) {
            ASSERT_TRUE(tap(QStringLiteral("t1-segment-1")));
        }
        office.clearRequests();

        typeOn(QStringLiteral("9999"));
        EXPECT_FALSE(error().isEmpty());
        typeOn(QStringLiteral("1111"));
        EXPECT_EQ(pinScreen()->pin().toStdString(), c.leftOnThePad.toStdString());
        if (!c.leftOnThePad.isEmpty()) {
            // Nothing was sent by the digits typed on; the button would
            // send them, and the member clears them instead.
            EXPECT_EQ(sent(), "9999");
            EXPECT_TRUE(enabled(QStringLiteral("pin-enter")));
            ASSERT_TRUE(tap(QStringLiteral("pin-key-C")));
            typeOn(QStringLiteral("1111"));
        }
        EXPECT_EQ(sent(), "9999,1111");
        if (!c.punch) {
            EXPECT_EQ(controller->phase(), PosPhase::selling);
        }
    }
}
