/*
 * Drives the supervisor approval dialog online and offline, and in one test the controller's
 * approve() without it. A PIN is tried at four, five and six digits, so the tests wait for
 * answered() between tries before typing on. Offline, wrong entries are counted in the store under
 * "pinfail." and the user id, and enough of them lock the PIN for a time. Offline cases first sign
 * the supervisor in while the till is online, then call start() and only then offline().
 */
#include "sale/supervisor_dialog.h"

#include "prompts_fixture.h"

#include "ui/common/pin_dots.h"
#include "ui/common/pin_pad.h"

#include "t1_ui/foundation/t1_text.h"

using namespace pos;
using namespace pos::test;

namespace {

const QString kDiscount = QStringLiteral("pos.discount.approve");

class SupervisorDialogTest : public PromptsFixture {
protected:
    // The permission can vary but the reason is fixed; the first test looks for that same sentence
    // in the request the office receives.
    QCoro::Task<std::optional<SupervisorApproval>> ask(const QString& permission = kDiscount)
    {
        return askSupervisor(screen, permission, QStringLiteral("A discount needs supervisor approval."));
    }

    // Searched by type below the root and null when nothing there holds a pad, so answered() looks
    // for the dialog before it uses this.
    PinPad* pad() { return root->findChild<PinPad*>(); }
    PinDots* dots() { return root->findChild<PinDots*>(); }
    QString error()
    {
        auto* line = find<t1ui::T1Text>(QStringLiteral("sup-error"));
        // A hidden line counts as no error, whatever text it still holds.
        return line && !line->isHidden() ? line->text() : QString();
    }
    // An attempt has come back: the pad takes digits again, or the error
    // says why it does not.
    bool answered() { return !dialog(QStringLiteral("supervisor-dialog")) || pad()->padEnabled() || !error().isEmpty(); }
    // Counts requests, refused ones included: a six-digit PIN tried at all three lengths adds 3.
    // Approvals checked offline do not show up here, so those tests look at the store or at
    // lastApproval().
    int approvals() { return int(office.requestsTo(QStringLiteral("/v1/pos/approve")).size()); }

    // Runs the same case both ways: the till expects six digits, the PIN now has four, and the
    // confirm button has to send it.
    void approvesWithAShorterPin(bool online)
    {
        staffOf(QStringLiteral("u-super")).pin = QStringLiteral("2222");
        // The supervisor signs in once while the office can still be reached, so the till can
        // check the PIN later by itself. Pairing is needed for that; start() then finds the device
        // paired, skips that step and signs the cashier in.
        if (!online) {
            pairDemo();
            knownOffline(QStringLiteral("u-super"), QStringLiteral("2222"));
        }
        start();
        if (!online)
            offline();
        // This till last saw the supervisor's PIN with six digits.
        PinLengths::remember(QStringLiteral("u-super"), 6);
        // Taken just before the dialog opens, so the checks below count this dialog's requests
        // alone.
        const int before = approvals();
        auto task = ask();
        ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
        ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
        pressPin(QStringLiteral("2222"));
        // The start of a PIN known to be longer is not sent by itself (it
        // could only fail); the confirm button sends it.
        EXPECT_EQ(approvals(), before);
        ASSERT_TRUE(tap(QStringLiteral("sup-confirm")));
        // Waits for the dialog to go before awaiting the task, so a PIN that was never sent fails
        // here with its own message.
        ASSERT_TRUE(waitFor([&] {
            QDialog* shown = dialog(QStringLiteral("supervisor-dialog"));
            return !shown || !shown->isVisible();
        })) << "the four-digit PIN was never tried";
        const std::optional<SupervisorApproval> approval = await(std::move(task));
        ASSERT_TRUE(approval);
        EXPECT_EQ(approval->pin, QStringLiteral("2222"));
        // The proof differs by path: online the office has received exactly one request, offline
        // the approval itself is marked as made offline.
        if (online)
            EXPECT_EQ(approvals() - before, 1);
        else
            EXPECT_EQ(controller->lastApproval()->value("offline", false), true);
        // No failure record may remain, so the four digits held back were not counted as a wrong
        // entry. The remembered length also moves from 6 to 4, the length that worked.
        EXPECT_FALSE(store->kvJson(QStringLiteral("pinfail.u-super")).has_value());
        EXPECT_EQ(PinLengths::known(QStringLiteral("u-super")), 4);
    }
};

} // namespace

TEST_F(SupervisorDialogTest, FourDigitPinClosesRightAfterTheFourthDigit)
{
    start();
    auto task = ask();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    // The signed-in cashier is no candidate; the pad waits for a choice.
    EXPECT_TRUE(find(QStringLiteral("sup-u-owner")));
    EXPECT_TRUE(find(QStringLiteral("sup-u-super")));
    EXPECT_FALSE(find(QStringLiteral("sup-u-cashier")));
    EXPECT_FALSE(pad()->padEnabled());
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    EXPECT_TRUE(pad()->padEnabled());
    // Three digits send nothing, and the fourth sends the PIN without the confirm button. No
    // length is remembered for this supervisor, because the fixture forgets them all in SetUp().
    pressPin(QStringLiteral("222"));
    EXPECT_EQ(approvals(), 0);
    pressPin(QStringLiteral("2"));
    const std::optional<SupervisorApproval> approval = await(std::move(task));
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->pin, QStringLiteral("2222"));
    EXPECT_EQ(approval->userId, QStringLiteral("u-super"));
    EXPECT_EQ(approvals(), 1);
    // The office must receive the reason and permission exactly as they were given to
    // askSupervisor().
    const Json sent = office.requestsTo(QStringLiteral("/v1/pos/approve")).first().json();
    EXPECT_EQ(sent.value("reason", ""), "A discount needs supervisor approval.");
    EXPECT_EQ(sent.value("permission", ""), "pos.discount.approve");
}

// The tries are 2223, 22233 and 222333, so the office sees three requests, of which only the last
// succeeds. That success also teaches the till the length 6.
TEST_F(SupervisorDialogTest, SixDigitPinIsTriedAtFourFiveAndSix)
{
    staffOf(QStringLiteral("u-super")).pin = QStringLiteral("222333");
    start();
    auto task = ask();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    pressPin(QStringLiteral("2223"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    // The failed early try keeps the digits, so the PIN can be typed on.
    EXPECT_EQ(dots()->entered(), 4);
    EXPECT_TRUE(dots()->error());
    EXPECT_FALSE(error().isEmpty());
    pictureOf(dialog(QStringLiteral("supervisor-dialog")), QStringLiteral("supervisor_early_try_ar"));
    // The last digits are typed one at a time, each after the previous try has been answered,
    // since the pad may be off while a try runs.
    pressPin(QStringLiteral("3"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    EXPECT_EQ(dots()->entered(), 5);
    pressPin(QStringLiteral("3"));
    const std::optional<SupervisorApproval> approval = await(std::move(task));
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->pin, QStringLiteral("222333"));
    EXPECT_EQ(approvals(), 3);
    EXPECT_EQ(PinLengths::known(QStringLiteral("u-super")), 6);
}

// The PIN a till last saw is no guide to the next one: a supervisor whose
// PIN was changed to a shorter one approves with it by the confirm button,
// without first having a wrong entry counted against them.
TEST_F(SupervisorDialogTest, PinChangedToAShorterOneApprovesAtItsLengthOnline)
{
    approvesWithAShorterPin(/*online=*/true);
}

TEST_F(SupervisorDialogTest, PinChangedToAShorterOneApprovesAtItsLengthOffline)
{
    approvesWithAShorterPin(/*online=*/false);
}

// 9999 and 99999 fail as possible starts of a longer PIN and keep their digits. 999999 has the
// full length, so its failure ends the entry: the dots go back to four empty positions, and three
// requests have been made.
TEST_F(SupervisorDialogTest, WrongSixDigitPinEmptiesTheDigitsAndNoSeventhIsTaken)
{
    staffOf(QStringLiteral("u-super")).pin = QStringLiteral("222333");
    start();
    auto task = ask();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    pressPin(QStringLiteral("9999"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    pressPin(QStringLiteral("9"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    pressPin(QStringLiteral("9"));
    // While the sixth digit is tried the pad takes nothing.
    EXPECT_FALSE(pad()->padEnabled());
    // The tap itself must fail here, which shows that a seventh digit cannot get in while the
    // sixth is being tried.
    EXPECT_FALSE(tap(QStringLiteral("pin-key-1")));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    EXPECT_EQ(dots()->entered(), 0);
    EXPECT_EQ(dots()->positions(), 4);
    EXPECT_FALSE(error().isEmpty());
    EXPECT_EQ(approvals(), 3);
    ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
    EXPECT_FALSE(await(std::move(task)));
}

TEST_F(SupervisorDialogTest, RefusalOtherThanAWrongPinEmptiesAfterFourDigits)
{
    start();
    // The supervisor's PIN is right but this permission is refused, so more digits could not help.
    // The entry is therefore emptied after the first try and not kept for typing on, and the pad
    // stays on for another choice.
    auto task = ask(QStringLiteral("einvoice.manage"));
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    pressPin(QStringLiteral("2222"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    EXPECT_EQ(dots()->entered(), 0);
    EXPECT_EQ(error(), QStringLiteral("ما عندك صلاحية لهذا الإجراء. اطلبها من مدير النظام."));
    EXPECT_TRUE(pad()->padEnabled());
    // Another member clears the digits and the message.
    pressPin(QStringLiteral("12"));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-owner")));
    EXPECT_EQ(dots()->entered(), 0);
    EXPECT_TRUE(error().isEmpty());
    EXPECT_TRUE(find<t1ui::T1Button>(QStringLiteral("sup-u-owner"))->isSelected());
    EXPECT_FALSE(find<t1ui::T1Button>(QStringLiteral("sup-u-super"))->isSelected());
    pressPin(QStringLiteral("1234"));
    const std::optional<SupervisorApproval> approval = await(std::move(task));
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->userId, QStringLiteral("u-owner"));
}

// Members without a PIN are not offered, so with these three cleared only the signed-in cashier is
// left, who cannot approve their own request. The PINs are cleared before start(), while the till
// has yet to learn of the staff.
TEST_F(SupervisorDialogTest, OnlyTheCashierHasAPinSoNobodyCanApprove)
{
    staffOf(QStringLiteral("u-owner")).pin.clear();
    staffOf(QStringLiteral("u-super")).pin.clear();
    staffOf(QStringLiteral("u-cashier-nd")).pin.clear();
    start();
    auto task = ask();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    auto* none = find<t1ui::T1Text>(QStringLiteral("sup-none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("ما فيه مشرف آخر برمز سري على هذا الجهاز."));
    EXPECT_FALSE(find(QStringLiteral("sup-u-cashier")));
    EXPECT_FALSE(pad()->padEnabled());
    // The language changes while the dialog is open, so the picture shows the open dialog in
    // English.
    setLanguage(QStringLiteral("en"));
    pictureOf(dialog(QStringLiteral("supervisor-dialog")), QStringLiteral("supervisor_nobody_en"));
    dialog(QStringLiteral("supervisor-dialog"))->reject();
    EXPECT_FALSE(await(std::move(task)));
}

// Starting from a count of 4, a failure counted for 2223 or 22233 would be the fifth and would
// lock the PIN before its sixth digit. The approval going through shows that neither was counted,
// and success removes the whole record.
TEST_F(SupervisorDialogTest, OfflineTheEarlyTriesOfALongPinDoNotLockTheSupervisorOut)
{
    staffOf(QStringLiteral("u-super")).pin = QStringLiteral("222333");
    pairDemo();
    knownOffline(QStringLiteral("u-super"), QStringLiteral("222333"));
    start();
    offline();
    // Four wrong tries already: one more counted failure locks the PIN.
    store->setKvJson(QStringLiteral("pinfail.u-super"), Json{{"n", 4}});
    auto task = ask();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    pressPin(QStringLiteral("2223"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    pressPin(QStringLiteral("3"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    pressPin(QStringLiteral("3"));
    const std::optional<SupervisorApproval> approval = await(std::move(task));
    ASSERT_TRUE(approval);
    EXPECT_EQ(controller->lastApproval()->value("offline", false), true);
    EXPECT_FALSE(store->kvJson(QStringLiteral("pinfail.u-super")).has_value());
}

TEST_F(SupervisorDialogTest, OfflineWrongEntriesLockOutAndThePadTakesNoDigits)
{
    staffOf(QStringLiteral("u-super")).pin = QStringLiteral("222333");
    pairDemo();
    knownOffline(QStringLiteral("u-super"), QStringLiteral("222333"));
    start();
    offline();
    auto task = ask();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    // Five wrong entries of six digits: each counts once, not once per try.
    for (int entry = 1; entry <= 5; ++entry) {
        SCOPED_TRACE(entry);
        // One entry is three tries: 9999, 99999 and 999999. Five rounds make fifteen failed tries,
        // yet the count must end at five.
        for (const char* d : {"9999", "9", "9"}) {
            pressPin(QString::fromLatin1(d));
            ASSERT_TRUE(waitFor([&] { return answered(); }));
        }
        EXPECT_EQ(dots()->entered(), 0);
        // The count is compared only up to the fourth entry; the fifth sets the lock, which is
        // checked by its "until" value after the loop.
        if (entry < 5) {
            EXPECT_EQ(store->kvJson(QStringLiteral("pinfail.u-super"))->value("n", -1), entry);
        }
    }
    EXPECT_TRUE(store->kvJson(QStringLiteral("pinfail.u-super"))->contains("until"));
    // Even the right PIN now meets the lock at its first try.
    pressPin(QStringLiteral("2223"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    EXPECT_TRUE(error().startsWith(QStringLiteral("الرمز مقفل بعد محاولات خاطئة متكررة."))) << error().toStdString();
    EXPECT_FALSE(pad()->padEnabled());
    EXPECT_EQ(dots()->entered(), 0);
    pictureOf(dialog(QStringLiteral("supervisor-dialog")), QStringLiteral("supervisor_locked_ar"));
    // Another member may approve; coming back shows the lock again.
    ASSERT_TRUE(tap(QStringLiteral("sup-u-owner")));
    // The lock belongs to one member, so choosing the owner turns the pad on and clears the
    // message, and going back brings both restrictions up again.
    EXPECT_TRUE(pad()->padEnabled());
    EXPECT_TRUE(error().isEmpty());
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    EXPECT_FALSE(pad()->padEnabled());
    EXPECT_FALSE(error().isEmpty());
    ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
    EXPECT_FALSE(await(std::move(task)));

    // The next approval knows of the lock before any digit; when it ends the
    // supervisor may type again.
    auto next = ask();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    EXPECT_FALSE(pad()->padEnabled());
    EXPECT_FALSE(error().isEmpty());
    // Moves the test clock on by 900,000 ms, 15 minutes, by which time the lock has ended.
    clock.advance(15 * 60'000);
    // Choosing another member and coming back makes the dialog look at the supervisor's lock
    // afresh, now that the clock has moved.
    ASSERT_TRUE(tap(QStringLiteral("sup-u-owner")));
    ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
    EXPECT_TRUE(pad()->padEnabled());
    pressPin(QStringLiteral("2223"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    pressPin(QStringLiteral("3"));
    ASSERT_TRUE(waitFor([&] { return answered(); }));
    pressPin(QStringLiteral("3"));
    ASSERT_TRUE(await(std::move(next)));
}

// Calls approve() directly to follow the stored count. A wrong PIN shorter than six digits is held
// as provisional, because it may be the start of a longer one. It is counted when six digits are
// reached or when something other than its continuation is typed.
TEST_F(SupervisorDialogTest, OfflineAWrongStartCountsOnceWhetherTypedOnOrLeft)
{
    pairDemo();
    knownOffline(QStringLiteral("u-super"), QStringLiteral("2222"));
    start();
    offline();
    const StaffMember super = member(QStringLiteral("u-super"));
    // Turns the outcome into text so each step fits on one line: "ok" for an approval, otherwise
    // the error's code. Exceptions other than PosError pass through and fail the test.
    auto attempt = [&](const char* pin) {
        try {
            await(controller->approve(super, QString::fromLatin1(pin), kDiscount, QStringLiteral("r")));
            return QStringLiteral("ok");
        } catch (const PosError& e) {
            return e.code();
        }
    };
    // A missing record reads as a count of 0, and in held() as nothing provisional.
    auto count = [&] { return store->kvJson(QStringLiteral("pinfail.u-super")).value_or(Json::object()).value("n", 0); };
    auto held = [&] {
        return store->kvJson(QStringLiteral("pinfail.u-super")).value_or(Json::object()).value("provisional", false);
    };
    EXPECT_EQ(attempt("1111"), QStringLiteral("pos.pin_invalid"));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(held());
    EXPECT_EQ(attempt("11112"), QStringLiteral("pos.pin_invalid")); // typed on: the same entry
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(attempt("111123"), QStringLiteral("pos.pin_invalid")); // six digits end the entry
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(held());
    // After the finished entry the count is 1. 3333 is held without being counted; 4444 does not
    // continue it, so 3333 is counted, which gives 2, and 4444 is held in its place.
    EXPECT_EQ(attempt("3333"), QStringLiteral("pos.pin_invalid"));
    EXPECT_EQ(attempt("4444"), QStringLiteral("pos.pin_invalid")); // a new entry: the first one counts
    EXPECT_EQ(count(), 2);
    // A restart forgets the digits but not the held failure.
    make();
    await(controller->init());
    await(controller->settle());
    // 44445 would continue 4444, but after the restart the earlier digits are gone and it cannot
    // be recognised as such. The held failure is therefore counted, which gives 3, and 44445 is
    // held as a new entry.
    EXPECT_EQ(attempt("44445"), QStringLiteral("pos.pin_invalid"));
    EXPECT_EQ(count(), 3);
    // The PIN screen's sign-in counts it as well before its own check.
    // (held "44445" makes the fourth, its own wrong PIN the fifth: locked).
    EXPECT_EQ(refusal(controller->pinLogin(super, QStringLiteral("0000"))).code(), QStringLiteral("pos.pin_invalid"));
    EXPECT_TRUE(store->kvJson(QStringLiteral("pinfail.u-super"))->contains("until"));
    // The correct PIN is refused as well, since the lock is looked at before the PIN.
    EXPECT_EQ(attempt("2222"), QStringLiteral("pos.pin_locked"));
}

TEST_F(SupervisorDialogTest, SpeaksTheLanguageOfItsScreen)
{
    // Set before start(), so that the screen and the dialog opened on it are built in English.
    setLanguage(QStringLiteral("en"));
    start();
    auto task = ask();
    ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
    QDialog* shown = dialog(QStringLiteral("supervisor-dialog"));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Supervisor approval"));
    EXPECT_EQ(shown->layoutDirection(), Qt::LeftToRight);
    // The texts are joined into one string so that a failure prints the ones left in Arabic.
    EXPECT_EQ(arabicTexts(shown, {QStringLiteral("sup-u-")}).join(QStringLiteral(" | ")).toStdString(), "");
    ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
    EXPECT_FALSE(await(std::move(task)));
}
