// The sale screen walked as a person on the English interface and a screen
// reader meet it: each layout with a line, then the line menu, the held
// orders, the supervisor's approval, payment and the done view.
#include "sell_screen_fixture.h"

#include "sale/line_menu.h"
#include "sale/supervisor_dialog.h"

#include "core/spawn.h"
#include "l10n/pos_l10n.h"

#include "t1_ui/core/t1_translations.h"

#include "screen_walk.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace pos::test {
namespace {

class SaleWalkTest : public SellScreenFixture {
protected:
    // What the shop wrote in Arabic only is shown as written.
    QStringList shopData()
    {
        QStringList data;
        // The top bar's chip shows a cashier's first name.
        for (const StaffMember& m : controller->staff())
            data << m.name << m.name.section(u' ', 0, 0);
        if (controller->device()) {
            data << controller->device()->name;
            if (!controller->device()->branchNameEn)
                data << controller->device()->branchNameAr;
        }
        for (const Product& p : controller->catalog().products()) {
            if (p.nameEn.value_or(QString()).isEmpty())
                data << p.nameAr;
        }
        return data;
    }

    void expectClean(const char* where)
    {
        SCOPED_TRACE(where);
        settle();
        QStringList arabic = arabicTextsShown(shopData());
        // The receipt preview shows the page as it prints, in the receipt's language.
        arabic.removeIf([](const QString& text) { return text.contains(QLatin1String("/done-receipt/")); });
        EXPECT_TRUE(arabic.isEmpty()) << arabic.join(u'\n').toStdString();
        const QStringList faults = accessibilityFaultsShown();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }

    // The names of the texts a screen reader finds in the main window.
    QStringList spokenTexts()
    {
        QStringList names;
        walkAccessible(QAccessible::queryAccessibleInterface(root.get()), [&](QAccessibleInterface* iface) {
            if (iface->role() == QAccessible::StaticText)
                names << iface->text(QAccessible::Name);
        });
        return names;
    }

    void closeFront()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            static_cast<QDialog*>(modal)->reject();
        settle();
    }
};

TEST_F(SaleWalkTest, EveryLayoutWithALineAndItsDialogsInEnglish)
{
    setLanguage(QStringLiteral("en"));
    struct LayoutCase {
        const char* setting;
        int width;
    };
    for (const LayoutCase& c : {LayoutCase{"photo", 1280}, LayoutCase{"classic", 1280}, LayoutCase{"compact", 500}}) {
        SCOPED_TRACE(c.setting);
        controller->setLayout(QString::fromLatin1(c.setting));
        open(c.width);
        expectClean("empty");
        add(QStringLiteral("water"));
        controller->cartChanged();
        expectClean("with a line");
        if (c.width >= 600) {
            // The figures of the order are texts on the bus: their captions
            // and their amounts (one text in the order panel, caption and
            // amount side by side in the classic totals).
            const QStringList spoken = spokenTexts();
            const QRegularExpression amount(QStringLiteral("\\d\\.\\d\\d"));
            for (const char* figure : {"Subtotal", "Total", "VAT"}) {
                EXPECT_TRUE(std::any_of(spoken.begin(), spoken.end(), [&](const QString& name) {
                    return name.contains(QLatin1String(figure));
                })) << figure << " in " << spoken.join(u'|').toStdString();
            }
            EXPECT_GE(spoken.filter(amount).size(), 3) << spoken.join(u'|').toStdString();
        }
        controller->cart().clear();
        controller->cartChanged();
    }

    controller->setLayout(QStringLiteral("photo"));
    open();
    const CartLine line = add(QStringLiteral("water"));
    controller->cartChanged();
    sell->lineMenu(line);
    ASSERT_NE(waitForDialog(QStringLiteral("line-menu")), nullptr);
    expectClean("line menu");
    closeFront();

    sell->hold();
    settle();
    sell->hold(); // an empty cart: the held orders
    ASSERT_NE(waitForDialog(QStringLiteral("held-sheet")), nullptr);
    expectClean("held orders");
    closeFront();

    spawn([](QWidget* screen) -> QCoro::Task<void> {
        co_await askSupervisor(screen, QStringLiteral("pos.discount"), QStringLiteral("A discount needs approval."));
    }(sell), QStringLiteral("approval"));
    ASSERT_NE(waitForDialog(QStringLiteral("supervisor-dialog")), nullptr);
    expectClean("supervisor approval");
    closeFront();

    add(QStringLiteral("water"));
    controller->cartChanged();
    sell->pay();
    ASSERT_NE(waitForDialog(QStringLiteral("payment-dialog")), nullptr);
    expectClean("payment");
    ASSERT_TRUE(tap(QStringLiteral("pay-add")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));
    expectClean("done");
    closeFront();
}

// In Urdu (as in Hindi, Bengali and Filipino) every text the screens look up
// has its row: a text built by joining words and values would reach the
// lookup whole and come out in English.
TEST_F(SaleWalkTest, EveryTextLookedUpHasItsRowInUrdu)
{
    registerPosTranslations();
    const QString urdu = QStringLiteral("ur");
    root->setLocale(QLocale(QLocale::Urdu, QLocale::Pakistan));
    root->setLayoutDirection(Qt::RightToLeft);
    auto paintAll = [] {
        for (QWidget* window : shownWindows())
            window->grab();
        for (QWidget* window : shownWindows())
            accessibilityFaults(window); // asks every accessible name
    };
    for (const char* setting : {"photo", "classic", "compact"}) {
        controller->setLayout(QString::fromLatin1(setting));
        open(setting == std::string("compact") ? 500 : 1280);
        const CartLine line = add(QStringLiteral("water"));
        add(QStringLiteral("water"));
        controller->cartChanged();
        settle();
        paintAll();
        if (setting == std::string("photo")) {
            sell->lineMenu(line);
            ASSERT_NE(waitForDialog(QStringLiteral("line-menu")), nullptr);
            paintAll();
            closeFront();
            sell->hold();
            settle();
            paintAll();
            sell->hold();
            ASSERT_NE(waitForDialog(QStringLiteral("held-sheet")), nullptr);
            paintAll();
            closeFront();
        }
        controller->cart().clear();
        controller->cartChanged();
    }
    const QStringList misses = t1ui::T1Translations::shared().cachedMisses(urdu);
    EXPECT_TRUE(misses.isEmpty()) << misses.join(u'\n').toStdString();
}

} // namespace
} // namespace pos::test
