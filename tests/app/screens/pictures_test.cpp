/*
 * Walks one till session forward through the sign-in screens and takes a picture of each, first in
 * Arabic and then in English. The session starts unpaired, then waits on a second factor, is
 * signed in to an account, is paired, and last has a member signed in by PIN. Each step between
 * the loops leaves the state the next loop's screens need, so the loops can't change places.
 */
#include "screens/account_pair_screen.h"
#include "screens/login_screen.h"
#include "screens/mfa_screen.h"
#include "screens/pair_screen.h"
#include "screens/pin_screen.h"
#include "screens/set_pin_screen.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"

#include "screen_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

// A till screen's frame: the bar over an empty page, the menu open.
class MenuPage : public QWidget {
public:
    explicit MenuPage(QWidget* parent)
        : QWidget(parent)
    {
        // The menu comes first because the bar is handed its pointer. Both get the page as parent.
        menu = new PosMenu(PosMenuActions{}, this);
        bar = new PosTopBar(QStringLiteral("البيع"), std::nullopt, {}, nullptr, menu, this);
    }
    // The page has no layout, so the bar's width follows the page only through this.
    void resizeEvent(QResizeEvent*) override { bar->setGeometry(0, 0, width(), PosTopBar::kHeight); }
    PosMenu* menu;
    PosTopBar* bar;
};

class PicturesTest : public ScreenFixture {};

} // namespace

// Every screen of the sign-in road in both languages, for a person to look
// at (build folder, pictures/). Each must at least build and show.
TEST_F(PicturesTest, EveryScreenInArabicAndEnglish)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        setLanguage(language);
        show<PairScreen>();
        // The language ends the name, as in all_pair_ar and all_pair_en, so the second pass
        // doesn't reuse the first one's name.
        picture(QStringLiteral("all_pair_") + language);
        show<LoginScreen>();
        picture(QStringLiteral("all_login_") + language);
    }
    signInAccount(QStringLiteral("mfa@demo.test"));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        show<MfaScreen>();
        picture(QStringLiteral("all_mfa_") + language);
    }
    // Drops the half-finished sign-in before the plain account signs in.
    session.cancelMfa();
    signInAccount();
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        auto* screen = show<AccountPairScreen>();
        // The branch may be chosen only after the screen shows; waiting keeps the picture from
        // being taken too early.
        ASSERT_TRUE(waitFor([&] { return screen->chosenBranch().has_value(); }));
        picture(QStringLiteral("all_account_pair_") + language);
    }
    pairDemo();
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        show<SetPinScreen>();
        picture(QStringLiteral("all_setpin_") + language);
        show<PinScreen>();
        // A member must be picked for the picture to show PIN entry.
        ASSERT_TRUE(tap(QStringLiteral("staff-u-super")));
        picture(QStringLiteral("all_pin_") + language);
    }
    // Signed in with no shift open, the same PinScreen now shows its open-shift card.
    await(controller->pinLogin(member(QStringLiteral("u-super")), QStringLiteral("2222")));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        show<PinScreen>();
        picture(QStringLiteral("all_open_shift_") + language);
        auto* page = show<MenuPage>();
        page->menu->open();
        picture(QStringLiteral("all_menu_") + language);
    }
}
