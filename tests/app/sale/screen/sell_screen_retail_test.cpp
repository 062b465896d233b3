// The sale screen's side menu reaches the retail dialogs.
#include "sell_screen_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

class SellScreenRetailTest : public SellScreenFixture {};

} // namespace

TEST_F(SellScreenRetailTest, ClockInOutFromTheSideMenu)
{
    // The notice checked at the end is English text, so the language is set before the screen
    // opens.
    setLanguage(QStringLiteral("en"));
    open();
    ASSERT_TRUE(tap(QStringLiteral("open-menu")));
    settle();
    ASSERT_TRUE(enabled(QStringLiteral("menu-punch")));
    ASSERT_TRUE(tap(QStringLiteral("menu-punch")));
    ASSERT_NE(waitForDialog(QStringLiteral("punch-dialog")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("punch-go")));
    // The punch reaches the fake office only after a round trip, so the test waits for it. The
    // wait also guards the next line, since first() needs a list that is not empty.
    ASSERT_TRUE(waitFor([&] { return office.state().tillOps.punches.size() == 1; }));
    EXPECT_EQ(office.state().tillOps.punches.first()["kind"], "in");
    ASSERT_TRUE(waitFor([&] { return noticeText().contains(QStringLiteral("clocked in at")); }));
}

TEST_F(SellScreenRetailTest, QuoteAndSalespersonFromTheSideMenu)
{
    setLanguage(QStringLiteral("en"));
    open();
    struct Case {
        const char* item;
        const char* dialog;
    };
    const Case cases[] = {{"menu-quote", "quote-dialog"}, {"menu-salesperson", "salesperson-sheet"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(tap(QStringLiteral("open-menu")));
        settle();
        ASSERT_TRUE(tap(QString::fromLatin1(c.item)));
        QDialog* shown = waitForDialog(QString::fromLatin1(c.dialog));
        ASSERT_NE(shown, nullptr);
        // Each dialog is closed before the next case, because one left open would cover the screen
        // when open-menu is tapped again.
        shown->reject();
        settle();
    }
}
