// The sale screen opens the drawer and prepaid dialogs from its side menu
// and from the classic layout's action grid.
#include "sell_screen_fixture.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace pos::test {
namespace {

class SellScreenCashTest : public SellScreenFixture {
protected:
    void menu(const QString& item)
    {
        ASSERT_TRUE(tap(QStringLiteral("open-menu")));
        settle();
        ASSERT_TRUE(tap(QStringLiteral("menu-") + item));
        settle();
    }

    void closeDialog(const QString& key)
    {
        // Closing deletes the dialog: watched through a guarded pointer.
        QPointer<QDialog> shown = waitForDialog(key);
        ASSERT_NE(shown, nullptr) << key.toStdString();
        shown->reject();
        settle();
        EXPECT_TRUE(waitFor([&] { return !shown || !shown->isVisible(); }));
    }
};

TEST_F(SellScreenCashTest, SideMenuOpensTheDrawerAndPrepaidDialogs)
{
    open();
    menu(QStringLiteral("drawer"));
    closeDialog(QStringLiteral("drawer-dialog"));
    menu(QStringLiteral("gift-card"));
    closeDialog(QStringLiteral("prepaid-dialog"));
    menu(QStringLiteral("wallet-topup"));
    closeDialog(QStringLiteral("prepaid-dialog"));
    EXPECT_TRUE(noticeText().isEmpty()) << noticeText().toStdString();
}

TEST_F(SellScreenCashTest, ClassicActionGridOpensTheDrawerDialog)
{
    controller->setLayout(QStringLiteral("classic"));
    open();
    ASSERT_TRUE(tap(QStringLiteral("act-drawer")));
    closeDialog(QStringLiteral("drawer-dialog"));
}

} // namespace
} // namespace pos::test
