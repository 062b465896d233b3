/*
 * Covers setting up a till through its screens: pairing with a six-digit code, pairing through a
 * signed-in account, and choosing a cashier PIN. Each test arranges the fake office's codes,
 * branches, devices or accounts first, then shows a screen, acts on its widgets and waits for the
 * controller to move from unpaired to locked, or for a refusal to appear. The account session is
 * only a means here: it is signed out once the account pairing or the PIN setup is finished. The
 * last test repeats the code screen over languages, window sizes and error states to check that it
 * fits.
 */
#include "screens/account_pair_screen.h"
#include "screens/pair_screen.h"
#include "screens/set_pin_screen.h"

#include "fit_check.h"
#include "screen_fixture.h"
#include "ui/widgets/auth_layout.h"
#include "ui/widgets/error_notice.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace pos;
using namespace pos::test;

namespace {

class PairTest : public ScreenFixture {
protected:
    // Registers a code that pairs the till as "Till 7" in branch b-main. A test can read that name
    // back from the controller to prove that this very code was used.
    void addCode(const QString& code)
    {
        office.state().pairingCodes.append({code, QStringLiteral("b-main"), QStringLiteral("T07"),
                                            QStringLiteral("Till 7"), QStringLiteral("cashier"), false});
    }
    // Adds a branch to tenant t-demo, with the id in capitals as its third value: b-two gives
    // B-TWO. The English name may be empty.
    void addBranch(const QString& id, const QString& nameAr, const QString& nameEn)
    {
        office.state().branches.append({id, QStringLiteral("t-demo"), id.toUpper(), nameAr, nameEn, QString(), QString()});
    }
    // Reads the message without checking that the notice exists or is visible. The key must belong
    // to the current screen, and where the refusal comes with a reply the caller has to wait for
    // it first.
    QString errorOf(const QString& key) { return find<ErrorNotice>(key)->message(); }
};

} // namespace

TEST_F(PairTest, PairsWithASixDigitCode)
{
    addCode(QStringLiteral("123456"));
    show<PairScreen>();
    picture(QStringLiteral("pair_ar"));
    // Eight characters go in and six digits remain. The blank and the letter must not use up room
    // in the field, or the last digits would be lost.
    type(QStringLiteral("pair-code"), QStringLiteral("12 34a56"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("pair-code"))->text(), QStringLiteral("123456"));
    ASSERT_TRUE(tap(QStringLiteral("pair-submit")));
    // Pairing alone leads to locked; it takes a PIN login to reach selling.
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::locked; }));
    EXPECT_EQ(controller->device()->name, QStringLiteral("Till 7"));
}

TEST_F(PairTest, ShortCodeIsRefusedWithoutARequest)
{
    setLanguage(QStringLiteral("en"));
    show<PairScreen>();
    type(QStringLiteral("pair-code"), QStringLiteral("12345"));
    ASSERT_TRUE(tap(QStringLiteral("pair-submit")));
    // Read straight after the tap, with no wait, because the length is checked on the till itself.
    // The empty request log confirms it.
    EXPECT_EQ(errorOf(QStringLiteral("pair-error")), QStringLiteral("The pairing code has 6 digits."));
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/devices/pair")).isEmpty());
}

TEST_F(PairTest, DemoCodeOfTheSeedPairsFromTheScreen)
{
    show<PairScreen>();
    // This test does not register the code; it is already among the office's starting data and
    // belongs to "Till 2".
    type(QStringLiteral("pair-code"), QStringLiteral("246810"));
    ASSERT_TRUE(tap(QStringLiteral("pair-submit")));
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::locked; }));
    EXPECT_EQ(controller->device()->name, QStringLiteral("Till 2"));
}

TEST_F(PairTest, UnknownCodeShowsTheControllersRefusal)
{
    setLanguage(QStringLiteral("en"));
    show<PairScreen>();
    type(QStringLiteral("pair-code"), QStringLiteral("999999"));
    ASSERT_TRUE(tap(QStringLiteral("pair-submit")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("pair-error"))->isVisible(); }));
    EXPECT_EQ(errorOf(QStringLiteral("pair-error")), QStringLiteral("The pairing code is wrong. Check it in the back office."));
    // A refused code leaves the till unpaired.
    EXPECT_EQ(controller->phase(), PosPhase::unpaired);
    picture(QStringLiteral("pair_error_en"));
}

TEST_F(PairTest, AccountPairingCreatesANewCashierDevice)
{
    // The account must be signed in before the screen is shown, since its branches are requested
    // on the account's behalf.
    signInAccount();
    setLanguage(QStringLiteral("en"));
    auto* screen = show<AccountPairScreen>();
    // One branch: no list, chosen at once.
    ASSERT_TRUE(waitFor([&] { return screen->chosenBranch().has_value(); }));
    EXPECT_EQ(find(QStringLiteral("pair-branch-b-main")), nullptr);
    EXPECT_NE(find(QStringLiteral("pair-device-new")), nullptr);
    picture(QStringLiteral("account_pair_en"));
    // No device was tapped, so submitting like this relies on the new device being the preselected
    // choice.
    ASSERT_TRUE(tap(QStringLiteral("account-pair-submit")));
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::locked; }));
    // The move to the PIN screen may come later than the locked phase, so it gets a wait of its
    // own.
    ASSERT_TRUE(waitFor([&] { return !navigations.isEmpty(); }));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /pin")});
    ASSERT_EQ(office.state().accountPair.createdDevices.size(), 1);
    const Json body = office.state().accountPair.createdDevices.first();
    // A missing field reads as an empty string here, so it shows up as a failed comparison.
    EXPECT_EQ(body.value("name", std::string()), "Cashier Acme T2");
    EXPECT_EQ(body.value("branchId", std::string()), "b-main");
    EXPECT_EQ(body.value("mode", std::string()), "cashier");
    // The account leaves the till once it is paired.
    EXPECT_EQ(session.status(), SessionStatus::signedOut);
    // The branch list has to be asked for with the account's tenant in the header. If the header
    // is missing, the comparison is made with an empty string and fails.
    EXPECT_EQ(QString::fromUtf8(office.requestsTo(QStringLiteral("/v1/branches")).first().header("x-t1-tenant").value_or("")),
              QStringLiteral("t-demo"));
}

TEST_F(PairTest, SeveralBranchesWithoutMainStartUnchosen)
{
    addBranch(QStringLiteral("b-two"), QStringLiteral("فرع العليا"), QStringLiteral("Olaya"));
    addBranch(QStringLiteral("b-old"), QStringLiteral("فرع قديم"), QString());
    // With the branch already in the office there are now three, but the archived one is not
    // offered. Two remain, and neither is chosen for the user.
    office.state().accountPair.archivedBranches.insert(QStringLiteral("b-old"));
    signInAccount();
    auto* screen = show<AccountPairScreen>();
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("pair-branch-b-two")) != nullptr; }));
    // An absence proves something only once the list has loaded, which is why this follows the
    // wait for b-two.
    EXPECT_EQ(find(QStringLiteral("pair-branch-b-old")), nullptr);
    EXPECT_FALSE(screen->chosenBranch());
    // Submitting stays disabled until a branch is picked, so a device cannot be paired to a branch
    // nobody chose.
    EXPECT_FALSE(enabled(QStringLiteral("account-pair-submit")));
    picture(QStringLiteral("account_pair_branches_ar"));
    ASSERT_TRUE(tap(QStringLiteral("pair-branch-b-two")));
    EXPECT_EQ(screen->chosenBranch(), QStringLiteral("b-two"));
    EXPECT_TRUE(enabled(QStringLiteral("account-pair-submit")));
}

TEST_F(PairTest, TakesOverAnExistingDeviceAndDropsDisabledOnes)
{
    office.state().devices.append({QStringLiteral("d-1"), QStringLiteral("t-demo"), QStringLiteral("b-main"),
                                   QStringLiteral("T01"), QStringLiteral("Till 1"), QStringLiteral("cashier"),
                                   QStringLiteral("tok-1"), true});
    office.state().devices.append({QStringLiteral("d-2"), QStringLiteral("t-demo"), QStringLiteral("b-main"),
                                   QStringLiteral("T02"), QStringLiteral("Till 2"), QStringLiteral("cashier"),
                                   QStringLiteral("tok-2"), true});
    // The status is kept apart from the device's own entry. Both devices are otherwise set up
    // alike, so "lost" is what removes d-2 from the list.
    office.state().accountPair.deviceStatus.insert(QStringLiteral("d-2"), QStringLiteral("lost"));
    signInAccount();
    auto* screen = show<AccountPairScreen>();
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("pair-device-d-1")) != nullptr; }));
    EXPECT_EQ(find(QStringLiteral("pair-device-d-2")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("pair-device-d-1")));
    EXPECT_EQ(screen->deviceChoice(), QStringLiteral("d-1"));
    ASSERT_TRUE(tap(QStringLiteral("account-pair-submit")));
    ASSERT_TRUE(waitFor([&] { return controller->phase() == PosPhase::locked; }));
    // Taking over a device asks for a pairing code for that device and must not create another one
    // beside it.
    EXPECT_EQ(office.state().accountPair.pairingCodeFor, QStringList{QStringLiteral("d-1")});
    EXPECT_TRUE(office.state().accountPair.createdDevices.isEmpty());
}

TEST_F(PairTest, ReplyWithoutCodeEndsWithTheGenericSentence)
{
    // Replaces the reply to creating a device with one that is valid JSON but carries no pairing
    // code. The screen has nothing to pair with, so it must report an error and leave the till
    // unpaired.
    office.route("POST", QStringLiteral("/v1/pos/devices"), [](FakeRequest&) { return FakeReply::json(Json{{"ok", true}}); });
    signInAccount();
    setLanguage(QStringLiteral("en"));
    auto* screen = show<AccountPairScreen>();
    ASSERT_TRUE(waitFor([&] { return screen->chosenBranch().has_value(); }));
    ASSERT_TRUE(tap(QStringLiteral("account-pair-submit")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("account-pair-error"))->isVisible(); }));
    EXPECT_EQ(errorOf(QStringLiteral("account-pair-error")), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(controller->phase(), PosPhase::unpaired);
}

// These helpers are static and need no office or session, so this is a plain test without the
// fixture. The widget only supplies the locale that selects the English word "Cashier".
TEST(AccountPairNames, NewDeviceNameKeepsSixtyUnits)
{
    QWidget english;
    english.setLocale(QLocale(QLocale::English));
    EXPECT_EQ(AccountPairScreen::newDeviceName(&english, std::nullopt, QStringLiteral("windows")),
              QStringLiteral("Cashier windows"));
    // A name made of blanks counts as no name, so the platform is used just as it is for a missing
    // one.
    EXPECT_EQ(AccountPairScreen::newDeviceName(&english, QStringLiteral("   "), QStringLiteral("linux")),
              QStringLiteral("Cashier linux"));
    // Eighty letters plus the word in front run well past the limit, so the result is cut to
    // exactly 60. QString counts UTF-16 units, not visible characters.
    const QString name = AccountPairScreen::newDeviceName(&english, QString(80, QLatin1Char('x')), QStringLiteral("linux"));
    EXPECT_EQ(name.size(), 60);
    // Of the bare number 1 and the object with id 2, one entry survives. Without an "items" key
    // the list is empty instead of an error.
    EXPECT_EQ(AccountPairScreen::listOf(Json{{"items", Json::array({1, Json{{"id", 2}}})}}).size(), 1);
    EXPECT_TRUE(AccountPairScreen::listOf(Json{{"rows", Json::array()}}).isEmpty());
}

TEST_F(PairTest, SetPinTwiceThenSignInWithIt)
{
    // The till has to be paired first, as the PIN login at the end runs on this device.
    pairDemo();
    // The cashier's own account; the back office sets the staff member's PIN.
    FakeAccount cashier;
    // The same id names the staff member: the PIN is stored under it and the final login looks the
    // member up by it.
    cashier.userId = QStringLiteral("u-cashier");
    cashier.tenantId = QStringLiteral("t-demo");
    cashier.identifier = QStringLiteral("cashier@demo.test");
    cashier.password = QStringLiteral("demo-password");
    cashier.name = QStringLiteral("أحمد الزهراني");
    office.state().accounts.append(cashier);
    signInAccount(QStringLiteral("cashier@demo.test"));
    setLanguage(QStringLiteral("en"));
    auto* screen = show<SetPinScreen>();
    auto* frame = screen->findChild<AuthLayout*>();
    EXPECT_EQ(frame->title(), QStringLiteral("Choose your cashier PIN"));
    // Presses add up: 123 is too short for the next step, and the 4 that follows makes 1234 and
    // enables it.
    pressPin(QStringLiteral("123"));
    EXPECT_FALSE(enabled(QStringLiteral("setpin-next")));
    pressPin(QStringLiteral("4"));
    ASSERT_TRUE(tap(QStringLiteral("setpin-next")));
    pressPin(QStringLiteral("1243"));
    ASSERT_TRUE(tap(QStringLiteral("setpin-next")));
    // 1234 and 1243 differ, which the screen finds out by itself, so no wait is needed. It then
    // goes back to the first entry, as the title shows, and both PINs must be entered again.
    EXPECT_EQ(errorOf(QStringLiteral("setpin-error")), QStringLiteral("The PINs do not match. Try again."));
    EXPECT_EQ(frame->title(), QStringLiteral("Choose your cashier PIN"));

    // A weak PIN is the server's refusal; the entry starts again.
    pressPin(QStringLiteral("1234"));
    ASSERT_TRUE(tap(QStringLiteral("setpin-next")));
    pressPin(QStringLiteral("1234"));
    ASSERT_TRUE(tap(QStringLiteral("setpin-next")));
    // Both entries match this time, so the PIN does go to the office and the refusal comes back
    // with its reply.
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("setpin-error"))->isVisible(); }));
    EXPECT_EQ(errorOf(QStringLiteral("setpin-error")), QStringLiteral("That PIN is weak: avoid sequential or repeated digits."));

    // Seven digits are pressed but only six are kept: 9071357 becomes 907135. The seventh is
    // ignored and does not push out the first.
    pressPin(QStringLiteral("9071357"));
    EXPECT_EQ(screen->pin(), QStringLiteral("907135"));
    ASSERT_TRUE(tap(QStringLiteral("setpin-next")));
    picture(QStringLiteral("setpin_again_en"));
    pressPin(QStringLiteral("907135"));
    ASSERT_TRUE(tap(QStringLiteral("setpin-next")));
    ASSERT_TRUE(waitFor([&] { return screen->saved(); }));
    EXPECT_EQ(frame->title(), QStringLiteral("Your PIN is saved"));
    // Checks the office's own record as well, so a screen that only claimed to have saved would
    // fail.
    EXPECT_EQ(office.state().accountPair.pins.value(QStringLiteral("u-cashier")), QStringLiteral("907135"));
    picture(QStringLiteral("setpin_saved_en"));

    ASSERT_TRUE(tap(QStringLiteral("setpin-done")));
    ASSERT_TRUE(waitFor([&] { return !navigations.isEmpty(); }));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /pin")});
    // Leaving the screen also ends the account's session. The PIN login below therefore works
    // without it.
    EXPECT_EQ(session.status(), SessionStatus::signedOut);
    // Closes the circle: the PIN chosen on the screen is the one that takes the till from locked
    // to selling.
    await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("907135")));
    EXPECT_EQ(controller->phase(), PosPhase::selling);
}

// The pairing screen is the first a new device shows: in either language, at
// either of the till's window sizes, and with a refusal shown under the code,
// it fits without scrolling.
TEST_F(PairTest, FitsTheTillsWindowWithoutScrollingInEitherLanguage)
{
    // Drops the connection for pairing requests and lets all others take their normal route. It
    // can stay in place for every round, since the rounds without a refusal never submit a code.
    office.setLever([](FakeRequest& request, const std::function<FakeReply()>& route) {
        return request.path.startsWith(QStringLiteral("/v1/devices/pair")) ? FakeReply::dropped() : route();
    });
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            for (const bool refused : {false, true}) {
                // Used both as the trace and as the picture's name, so each combination needs its
                // own. Arabic at 1024 by 768 with a refusal would give pair_ar_1024x768_refused.
                const QString name = QStringLiteral("pair_%1_%2x%3%4")
                                         .arg(language)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(refused ? QStringLiteral("_refused") : QString());
                SCOPED_TRACE(name.toStdString());
                setLanguage(language);
                // Language and size are set before the screen is shown, so it is laid out under
                // the conditions being checked.
                root->resize(size);
                show<PairScreen>();
                if (refused) {
                    type(QStringLiteral("pair-code"), QStringLiteral("999999"));
                    ASSERT_TRUE(tap(QStringLiteral("pair-submit")));
                    // The error alone is not enough: the button must be enabled again too, so that
                    // the finished state is measured and not one with the request still running.
                    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("pair-error"))->isVisible() && enabled(QStringLiteral("pair-submit")); }));
                }
                picture(name);
                auto* scroll = screen->findChild<QScrollArea*>();
                ASSERT_NE(scroll, nullptr);
                // A visible scroll bar would mean the content is taller than the window. The check
                // after it looks at the four named widgets one by one, as a widget can be cut off
                // without any scroll bar.
                EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
                EXPECT_TRUE(allWhollyShown(root.get(), {QStringLiteral("pair-code"), QStringLiteral("pair-submit"),
                                                        QStringLiteral("pair-with-account"), QStringLiteral("pair-server")}));
            }
        }
    }
}
