// The sign-in road walked as a person on the English interface and a screen
// reader meet it: no Arabic words but the shop's own data, every control and
// text reachable by a name, no icon glyph on the accessibility bus.
#include "screens/account_pair_screen.h"
#include "screens/login_screen.h"
#include "screens/pair_screen.h"
#include "screens/pin_screen.h"
#include "screens/set_pin_screen.h"

#include "core/device_info.h"
#include "pos_controller/pos_controller.h"

#include "screen_fixture.h"
#include "screen_walk.h"

using namespace pos;
using namespace pos::test;

namespace {

class ScreenWalkTest : public ScreenFixture {
protected:
    // Names the shop gave (staff, branch, device) are shown as written.
    QStringList shopData()
    {
        QStringList data;
        // Arabic-only names of a role or branch stay Arabic when the shop
        // gave no English one.
        for (const StaffMember& m : controller->staff()) {
            data << m.name;
            if (!m.roleEn)
                data << m.roleAr.value_or(QString());
        }
        if (const auto& device = controller->device()) {
            data << device->name;
            if (!device->branchNameEn)
                data << device->branchNameAr;
        }
        if (controller->session())
            data << controller->session()->name;
        return data;
    }

    void expectClean(const char* where)
    {
        SCOPED_TRACE(where);
        QCoreApplication::processEvents();
        const QStringList arabic = arabicTextsShown(shopData());
        EXPECT_TRUE(arabic.isEmpty()) << arabic.join(u'\n').toStdString();
        const QStringList faults = accessibilityFaultsShown();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
};

} // namespace

TEST_F(ScreenWalkTest, SignInRoadInEnglish)
{
    setLanguage(QStringLiteral("en"));
    show<PairScreen>();
    expectClean("pairing");
    show<LoginScreen>();
    expectClean("sign-in");
    signInAccount();
    auto* pairing = show<AccountPairScreen>();
    ASSERT_TRUE(waitFor([&] { return pairing->chosenBranch().has_value(); }));
    expectClean("account pairing");
    pairDemo();
    show<SetPinScreen>();
    expectClean("set PIN");
    show<PinScreen>();
    expectClean("staff list");
    ASSERT_TRUE(tap(QStringLiteral("staff-u-super")));
    expectClean("PIN pad");
    await(controller->pinLogin(member(QStringLiteral("u-super")), QStringLiteral("2222")));
    show<PinScreen>();
    ASSERT_NE(find(QStringLiteral("open-shift-card")), nullptr);
    expectClean("open shift");
}
