/*
 * Checks the small helpers that the screens share: clock, money, role and error texts, the PIN
 * widgets, the coroutine wrappers guard and busyStep, the scopes and the device permission dialog.
 * The text helpers take a widget and read the language from it, so plain widgets with a locale are
 * enough for them. The others run under the fixture's root, where the scopes and the notice host
 * are found through the parents. The wrapper tests feed in three small coroutines, one that
 * answers, one that is refused and one that fails, and also delete the screen while a task is
 * still waiting.
 */
#include "ui/common/device_action_gate.h"
#include "ui/common/guard.h"
#include "ui/common/mode_screen.h"
#include "ui/common/money.h"
#include "ui/common/pin_dots.h"
#include "ui/common/pin_pad.h"
#include "ui/common/pos_labels.h"

#include "screen_fixture.h"
#include "ui/widgets/api_error_text.h"
#include "ui/widgets/auth_layout.h"

#include "t1_api/t1_api_exception.h"

#include <QDialog>

#include <qcoro/qcorotimer.h>

using namespace pos;
using namespace pos::test;

namespace {

// Sets only the locale and leaves the layout direction alone; whatever is not "en" becomes Arabic.
// The caller keeps the widget, and the pointer is returned so the call can stand as an argument.
QWidget* languageRoot(QWidget& w, const char* language)
{
    w.setLocale(QLocale(QString::fromLatin1(language) == QLatin1String("en") ? QLocale::English : QLocale::Arabic));
    return &w;
}

// The code is taken by value because the coroutine uses it after a suspension, when a reference to
// the caller's temporary would no longer be valid. The short sleep leaves a test time to delete
// the screen before the refusal arrives.
QCoro::Task<int> refuse(QString code)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw PosError::fromCode(code);
}

// Throws something other than a PosError, which guard and busyStep must pass on to the caller
// instead of showing it as a refusal.
QCoro::Task<int> fail()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("boom");
}

// Finishes without suspending, so the wrappers are also tried with a task that is already done.
QCoro::Task<int> answer()
{
    co_return 42;
}

} // namespace

TEST(ClockLabel, TwelveHourRiyadhTime)
{
    struct Case {
        const char* utc;
        const char* language;
        QString expected;
    };
    // Riyadh is three hours ahead of UTC. 21:05Z becomes 00:05 on the next day, shown as 12:05 AM,
    // and 09:00Z becomes noon, shown as 12:00 PM; these are the two hours where a plain remainder
    // by 12 would give 0. 10:07Z becomes 13:07, so 1:07 PM.
    const Case cases[] = {
        {"2026-03-01T21:05:00Z", "en", QStringLiteral("12:05 AM")},
        {"2026-03-01T09:00:00Z", "en", QStringLiteral("12:00 PM")},
        {"2026-03-01T10:07:00Z", "en", QStringLiteral("1:07 PM")},
        {"2026-03-01T21:30:00Z", "en", QStringLiteral("12:30 AM")},
        {"2026-03-01T10:07:00Z", "ar", QStringLiteral("1:07 م")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        QWidget w;
        EXPECT_EQ(clockLabel(languageRoot(w, c.language), QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate)),
                  c.expected);
    }
}

TEST(MoneyText, NegativeFlagNeverDoublesOrSignsZero)
{
    // The flag adds a minus only where one is due: zero stays unsigned, 5 becomes -5.00, and -5
    // keeps its single sign.
    EXPECT_EQ(Money::textFor(Dec::zero(), true), QStringLiteral("0.00"));
    EXPECT_EQ(Money::textFor(Dec::fromInt(5), true), QStringLiteral("-5.00"));
    EXPECT_EQ(Money::textFor(Dec::fromInt(-5), true), QStringLiteral("-5.00"));
    // The half is rounded up: 12.345 gives 12.35, where rounding to the even digit would give
    // 12.34.
    EXPECT_EQ(Money::textFor(Dec::parse("12.345"), false), QStringLiteral("12.35"));
    EXPECT_EQ(Money::textFor(QStringLiteral("0.00"), true), QStringLiteral("0.00"));
}

TEST(StaffRoleText, FallsBackByLanguage)
{
    QWidget ar;
    QWidget en;
    languageRoot(ar, "ar");
    languageRoot(en, "en");
    StaffMember onlyAr{QStringLiteral("u1"), QStringLiteral("x"), true, false, QStringLiteral("مشرف"), std::nullopt};
    StaffMember onlyEn{QStringLiteral("u2"), QStringLiteral("x"), true, false, std::nullopt, QStringLiteral("Lead")};
    StaffMember owner{QStringLiteral("u3"), QStringLiteral("x"), true, true, std::nullopt, std::nullopt};
    // The fallback is not symmetrical. An English screen shows the Arabic role name when there is
    // no English one, but an Arabic screen shows the general word for staff rather than "Lead".
    // With no names at all, the owner is still told apart from other staff.
    EXPECT_EQ(staffRole(&en, onlyAr), QStringLiteral("مشرف"));
    EXPECT_EQ(staffRole(&ar, onlyEn), QStringLiteral("موظف"));
    EXPECT_EQ(staffRole(&en, owner), QStringLiteral("Owner"));
    EXPECT_EQ(staffRole(&en, StaffMember{}), QStringLiteral("Staff"));
}

TEST(ApiErrorText, ServerTextThenCodeThenGeneric)
{
    QWidget ar;
    QWidget en;
    languageRoot(ar, "ar");
    languageRoot(en, "en");
    const t1api::T1ApiException withTexts(401, QStringLiteral("auth.x"),
                                          {.messageAr = QStringLiteral("نص"), .messageEn = QStringLiteral("Text")});
    // The Arabic text is empty while the English one is present. The Arabic screen must then show
    // the general sentence with the code in brackets, not the English "Boom".
    const t1api::T1ApiException emptyArabic(500, QStringLiteral("server.boom"),
                                            {.messageAr = QString(), .messageEn = QStringLiteral("Boom")});
    EXPECT_EQ(apiErrorText(&en, std::make_exception_ptr(withTexts)), QStringLiteral("Text"));
    EXPECT_EQ(apiErrorText(&ar, std::make_exception_ptr(withTexts)), QStringLiteral("نص"));
    EXPECT_EQ(apiErrorText(&ar, std::make_exception_ptr(emptyArabic)),
              QStringLiteral("حدث خطأ غير متوقع (server.boom). حاول مرة أخرى."));
    // Errors that are not a T1ApiException give the general sentence without any code, even a
    // PosError that has one.
    EXPECT_EQ(apiErrorText(&en, std::make_exception_ptr(PosError::fromCode(QStringLiteral("pos.x")))),
              QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(apiErrorText(&en, std::make_exception_ptr(std::runtime_error("x"))),
              QStringLiteral("Something went wrong. Please try again."));
}

TEST(PinDotsLook, PositionsFollowEnteredAndDots)
{
    PinDots dots(0, 4, false);
    // The number of positions is the larger of the digits entered and the dots asked for: 0 and 4
    // give 4, 6 and 6 give 6, 2 and 4 give 4 again.
    EXPECT_EQ(dots.positions(), 4);
    dots.set(6, 6, true);
    EXPECT_EQ(dots.positions(), 6);
    EXPECT_TRUE(dots.error());
    dots.set(2, 4, false);
    EXPECT_EQ(dots.positions(), 4);
    // The spoken name counts the entered digits against the dots, here 2 of 4, and never names the
    // digits themselves.
    EXPECT_EQ(dots.accessibleName(), QStringLiteral("أُدخل 2 من 4"));
}

TEST(PinPadKeys, DisabledPadIgnoresTaps)
{
    QStringList got;
    // The list is declared before the pad because both callbacks write to it by reference. Digits
    // go to the first callback with their text, the delete key to the second.
    PinPad pad([&](const QString& d) { got << d; }, [&] { got << QStringLiteral("del"); }, QSize(84, 64), false);
    pad.show();
    QTest::mouseClick(pad.key(QStringLiteral("7")), Qt::LeftButton);
    EXPECT_TRUE(got.isEmpty());
    pad.setPadEnabled(true);
    QTest::mouseClick(pad.key(QStringLiteral("7")), Qt::LeftButton);
    QTest::mouseClick(pad.key(QStringLiteral("⌫")), Qt::LeftButton);
    // Comparing the whole list also shows that the tap on the disabled pad was dropped, not kept
    // for later.
    EXPECT_EQ(got, (QStringList{QStringLiteral("7"), QStringLiteral("del")}));
    // Left to right whatever the UI: 1 sits left of 3.
    pad.setLayoutDirection(Qt::RightToLeft);
    EXPECT_LT(pad.key(QStringLiteral("1"))->x(), pad.key(QStringLiteral("3"))->x());
}

class HelpersTest : public ScreenFixture {};

TEST_F(HelpersTest, GuardShowsRefusalsOnlyWhileTheScreenLives)
{
    setLanguage(QStringLiteral("en"));
    auto* page = show<QWidget>();
    // guard gives the result as an optional: 42 on success, and nothing after a refusal, which is
    // shown as a notice instead.
    EXPECT_EQ(await(guard(page, answer())), 42);
    EXPECT_EQ(await(guard(page, refuse(QStringLiteral("pos.no_shift")))), std::nullopt);
    EXPECT_FALSE(noticeText().isEmpty());
    EXPECT_EQ(NoticeHost::maybeOf(page)->current()->objectName(), QStringLiteral("pos-error"));
    EXPECT_THROW(await(guard(page, fail())), std::runtime_error);

    // The earlier notice is hidden first; otherwise the empty text expected at the end would prove
    // nothing.
    NoticeHost::maybeOf(page)->hide();
    // The task has started and waits in its short sleep when the page is deleted, so the refusal
    // arrives after the screen is gone. It must still end with no value, and without a notice.
    auto task = guard(page, refuse(QStringLiteral("pos.no_shift")));
    delete screen;
    // Cleared by hand because show() deletes whatever this pointer holds, and the page is already
    // deleted.
    screen = nullptr;
    EXPECT_EQ(await(std::move(task)), std::nullopt);
    EXPECT_TRUE(noticeText().isEmpty());
}

TEST_F(HelpersTest, BusyStepEndsBusyAndPutsRefusalsOnTheErrorLineOnlyWhileTheDialogLives)
{
    setLanguage(QStringLiteral("en"));
    auto* page = show<QWidget>();
    int idled = 0;
    QString errorLine;
    // Kept as named objects because the last task is awaited some statements after it is created;
    // the callbacks must still exist when it resumes.
    const std::function<void()> idle = [&] { ++idled; };
    const std::function<void(const PosError&)> refused = [&](const PosError& e) { errorLine = posErrorText(page, e); };

    EXPECT_EQ(await(busyStep(page, answer(), idle, refused)), 42);
    // The count rises by one after a success, a refusal and an unexpected error alike, so a dialog
    // is not left busy. It stays at 3 only once the page has been deleted.
    EXPECT_EQ(idled, 1);
    EXPECT_TRUE(errorLine.isEmpty());

    EXPECT_EQ(await(busyStep(page, refuse(QStringLiteral("pos.no_shift")), idle, refused)), std::nullopt);
    EXPECT_EQ(idled, 2);
    // The refusal reaches the callback as a PosError, and the page's inherited English picks the
    // message.
    EXPECT_EQ(errorLine, PosError::fromCode(QStringLiteral("pos.no_shift")).messageEn());
    EXPECT_TRUE(noticeText().isEmpty()) << "the dialog's own line, not a notice";

    EXPECT_THROW(await(busyStep(page, fail(), idle, refused)), std::runtime_error);
    EXPECT_EQ(idled, 3) << "not left busy by an unexpected error";

    errorLine.clear();
    auto task = busyStep(page, refuse(QStringLiteral("pos.no_shift")), idle, refused);
    delete screen;
    screen = nullptr;
    EXPECT_EQ(await(std::move(task)), std::nullopt);
    EXPECT_EQ(idled, 3) << "nothing of a deleted dialog is touched";
    EXPECT_TRUE(errorLine.isEmpty());
}

TEST_F(HelpersTest, ScopesAreFoundFromAnyWidgetBelowTheRoot)
{
    auto* page = show<QWidget>();
    // Two levels below the page, so the scope has to be found through several parents. The widget
    // declared below has no parent at all: of() throws there, while maybeOf() returns null.
    auto* deep = new QWidget(new QWidget(page));
    EXPECT_EQ(&PosScope::of(deep), controller.get());
    EXPECT_EQ(&AppScope::of(deep).session(), &session);
    QWidget outside;
    EXPECT_THROW(PosScope::of(&outside), StateError);
    EXPECT_THROW(AppScope::of(&outside), StateError);
    EXPECT_EQ(AppScope::maybeOf(&outside), nullptr);
}

TEST_F(HelpersTest, ModeScreenNamesTheModeAndAsksBeforeUnpairing)
{
    // The code must be known to the fake back office before pair() uses it. Its mode "scale" is
    // what the screen's title names.
    office.state().pairingCodes.append({QStringLiteral("SCALE-1"), QStringLiteral("b-main"), QStringLiteral("S01"),
                                        QStringLiteral("Scale"), QStringLiteral("scale"), false});
    await(controller->pair(QStringLiteral("SCALE-1")));
    await(controller->settle());
    setLanguage(QStringLiteral("en"));
    show<ModeScreen>();
    EXPECT_EQ(root->findChild<AuthLayout*>()->title(), QStringLiteral("Device mode: scale"));
    picture(QStringLiteral("mode_en"));
    // Nobody is signed in: a staff member with the device permission confirms.
    ASSERT_TRUE(tap(QStringLiteral("mode-unpair")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("device-auth-dialog")) != nullptr; }));
    pictureOf(find(QStringLiteral("device-auth-dialog")), QStringLiteral("device_auth_en"));
    // The cashier lacks it: the back office refuses the approval.
    ASSERT_TRUE(tap(QStringLiteral("device-auth-staff-u-cashier")));
    pressPin(QStringLiteral("1111"));
    ASSERT_TRUE(tap(QStringLiteral("device-auth-confirm")));
    // The error line exists before it has a text, so the wait is for a text rather than for the
    // widget.
    ASSERT_TRUE(waitFor([&] { return !find<t1ui::T1Text>(QStringLiteral("device-auth-error"))->text().isEmpty(); }));
    // The refused approval leaves the device paired and the phase unchanged. The dialog also stays
    // open, so the owner can be chosen in it next.
    EXPECT_EQ(controller->phase(), PosPhase::locked);
    // The owner has it.
    ASSERT_TRUE(tap(QStringLiteral("device-auth-staff-u-owner")));
    pressPin(QStringLiteral("1234"));
    ASSERT_TRUE(tap(QStringLiteral("device-auth-confirm")));
    // Keeps the last notice seen while polling, so that a failed wait reports what the screen
    // said.
    QString seen;
    ASSERT_TRUE(waitFor([&] {
        if (!noticeText().isEmpty())
            seen = noticeText();
        return controller->phase() == PosPhase::unpaired;
    })) << seen.toStdString();
}

// The device-action dialog is a window of its own: it speaks the language of
// the screen that asks, which the root view carries (the main window around
// the root view has none).
TEST_F(HelpersTest, DeviceActionDialogSpeaksTheLanguageOfItsScreen)
{
    pairDemo();
    // The root stays Arabic and right to left from the set-up, and only this view between it and
    // the asking widget is English. A dialog that took its language from the root would fail the
    // checks below.
    auto* view = new QWidget(root.get());
    view->setLocale(QLocale(QLocale::English));
    view->setLayoutDirection(Qt::LeftToRight);
    view->setGeometry(root->rect());
    auto* asking = new QWidget(view);
    root->show();
    // The task is held rather than awaited at once, because it ends only when the dialog is
    // answered, and the test has to do that itself.
    auto task = authorizeDeviceAction(asking, QString::fromLatin1(kDeviceManagePermission));
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] {
        dialog = root->findChild<QDialog*>(QStringLiteral("device-auth-dialog"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Confirm with permission"));
    EXPECT_EQ(dialog->layoutDirection(), Qt::LeftToRight);
    // The staff buttons are skipped by the start of their keys, since people's names stay as they
    // are written.
    EXPECT_EQ(arabicTexts(dialog, {QStringLiteral("device-auth-staff-")}).join(QStringLiteral(" | ")).toStdString(), "");
    dialog->reject();
    // Rejecting the dialog ends the waiting task with a false result, so the asking screen does
    // not go ahead.
    EXPECT_FALSE(await(std::move(task)));
}
