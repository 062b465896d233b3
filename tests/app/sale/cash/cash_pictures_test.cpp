// Pictures of the drawer and prepaid dialogs in both languages, for a person
// to look at, and the check that the English interface shows no Arabic.
#include "sale/drawer_dialog.h"
#include "sale/prepaid_dialog.h"

#include "cash_fixture.h"

#include "pos_controller/pos_controller.h"

#include "fit_check.h"
#include "screen_walk.h"

using namespace pos;
using namespace pos::test;

namespace {

// The drawer dialog's task answers nothing and the prepaid dialog's an optional result, so each
// has a slot of its own. A test fills a slot with emplace(), drives the dialog by its keys, awaits
// the task and resets the slot before it opens the next dialog.
class CashPicturesTest : public CashFixture {
protected:
    // A failed ASSERT leaves a test early with its dialog still open. The dialog is deleted first,
    // because its task ends only once the dialog has gone; then the task is awaited, while the
    // till below it still stands; the base fixture goes last.
    void TearDown() override
    {
        for (const char* key : {"drawer-dialog", "prepaid-dialog"}) {
            if (QDialog* d = dialog(QLatin1String(key)))
                delete d;
        }
        // A slot still filled here belongs to a test that stopped between emplace() and reset().
        if (drawerTask)
            await(std::move(*drawerTask));
        if (prepaidTask)
            await(std::move(*prepaidTask));
        CashFixture::TearDown();
    }

    std::optional<QCoro::Task<void>> drawerTask;
    std::optional<QCoro::Task<std::optional<PrepaidResult>>> prepaidTask;
};

// People's names, account and reason names come from the back office as
// they are; everything else the English interface shows is English.
const QStringList kNamed{QStringLiteral("drawer-reason-"), QStringLiteral("drawer-account"),
                         QStringLiteral("prepaid-customer-name"), QStringLiteral("prepaid-receipt"),
                         QStringLiteral("prepaid-preview"), QStringLiteral("prepaid-recipient")};

// In each language one dialog is taken through two states, a filled-in pay-out and "no sale", with
// a picture and an accessibility check in both. The joined lists are compared with an empty text,
// so a failure prints what was found.
TEST_F(CashPicturesTest, DrawerDialog)
{
    addReasons();
    addAccounts();
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        // start() pairs the till, so it runs in the first pass only; the second language reuses
        // the same till, shift and page.
        if (!controller->device())
            start();
        setLanguage(QLatin1String(language));
        drawerTask.emplace(drawerDialog(page));
        ASSERT_TRUE(opened(QStringLiteral("drawer-dialog")));
        QDialog* shown = dialog(QStringLiteral("drawer-dialog"));
        ASSERT_TRUE(tap(QStringLiteral("drawer-pay_out")));
        key(QStringLiteral("35"));
        ASSERT_TRUE(tap(QStringLiteral("drawer-reason-r-change")));
        pictureOf(shown, QStringLiteral("drawer_pay_out_") + QLatin1String(language));
        EXPECT_EQ(accessibilityFaults(shown).join(u'\n').toStdString(), "");
        ASSERT_TRUE(tap(QStringLiteral("drawer-no_sale")));
        pictureOf(shown, QStringLiteral("drawer_no_sale_") + QLatin1String(language));
        EXPECT_EQ(accessibilityFaults(shown).join(u'\n').toStdString(), "");
        // The check runs in the "no sale" state. The reason "r-safe" has no English name and keeps
        // its Arabic label in the English interface, which is why kNamed lists the reason keys.
        if (QLatin1String(language) == QLatin1String("en")) {
            EXPECT_EQ(arabicTexts(shown, kNamed).join(QStringLiteral(" | ")).toStdString(), "");
        }
        ASSERT_TRUE(tap(QStringLiteral("drawer-cancel")));
        ASSERT_TRUE(closed(QStringLiteral("drawer-dialog")));
        // The task is awaited before its slot is emptied, and flush() then carries out pending
        // deletions. dialog() searches by key, so an old dialog left under the root could be found
        // in place of the next one.
        await(std::move(*drawerTask));
        drawerTask.reset();
        flush();
    }
}

// At the till's own window sizes, in both languages, the drawer dialog's
// kinds, keys, reasons and Confirm are in view without scrolling, with the
// reasons of a pay-out shown (its tallest state).
TEST_F(CashPicturesTest, TheDrawerDialogFitsTheTillsWindows)
{
    addReasons();
    addAccounts();
    start();
    // Eight named controls and the ten digit keys added below make 18, and each has to be wholly
    // in view at each size.
    QStringList controls{QStringLiteral("drawer-pay_out"), QStringLiteral("drawer-no_sale"),
                         QStringLiteral("drawer-reason-r-change"), QStringLiteral("drawer-account"),
                         QStringLiteral("drawer-cancel"), QStringLiteral("drawer-submit"),
                         QLatin1String(t1ui::keys::NumpadDecimal), QLatin1String(t1ui::keys::NumpadBackspace)};
    for (int digit = 0; digit <= 9; ++digit)
        controls << QLatin1String(t1ui::keys::NumpadKeyPrefix) + QString::number(digit);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            // The page is set by hand to the root's new size before the dialog opens over it, so
            // the dialog is laid out for the size under test.
            root->resize(size);
            page->setGeometry(root->rect());
            drawerTask.emplace(drawerDialog(page));
            ASSERT_TRUE(opened(QStringLiteral("drawer-dialog")));
            QDialog* shown = dialog(QStringLiteral("drawer-dialog"));
            ASSERT_TRUE(tap(QStringLiteral("drawer-pay_out")));
            key(QStringLiteral("35"));
            ASSERT_TRUE(tap(QStringLiteral("drawer-reason-r-change")));
            flush();
            EXPECT_TRUE(allWhollyShown(shown, controls));
            // The controls could all be in view in a dialog taller than the till's window, so its
            // own height is bounded too.
            EXPECT_LE(shown->height(), size.height());
            pictureOf(shown, QStringLiteral("drawer_fit_%1_%2").arg(language).arg(size.width()));
            ASSERT_TRUE(tap(QStringLiteral("drawer-cancel")));
            ASSERT_TRUE(closed(QStringLiteral("drawer-dialog")));
            await(std::move(*drawerTask));
            drawerTask.reset();
            flush();
        }
    }
}

// Four sales run one after another: a gift card and a top-up in Arabic, then both in English. Each
// gives a picture of the entry and one of the done view, such as "prepaid_gift_ar" and
// "prepaid_done_gift_ar".
TEST_F(CashPicturesTest, PrepaidDialogAndDoneView)
{
    office.state().sync.putRow(QStringLiteral("customers"),
                               Json{{"id", "c1"}, {"code", "C-0001"}, {"kind", "individual"}, {"name_ar", "خالد العمري"},
                                    {"name_en", "Khalid Al-Omari"}, {"phone", "+966501112233"}});
    start();
    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        setLanguage(QLatin1String(language));
        for (const PrepaidKind kind : {PrepaidKind::giftCard, PrepaidKind::walletTopup}) {
            const QString name = QLatin1String(kind == PrepaidKind::giftCard ? "gift_" : "wallet_") + QLatin1String(language);
            // A top-up is refused without a customer, and the dialog takes the customer from the
            // cart, so the cart is filled before the dialog opens.
            if (kind == PrepaidKind::walletTopup)
                controller->cart().setCustomer(controller->catalog().customers().value(0));
            prepaidTask.emplace(prepaidDialog(page, kind, *service));
            ASSERT_TRUE(opened(QStringLiteral("prepaid-dialog")));
            QDialog* shown = dialog(QStringLiteral("prepaid-dialog"));
            key(QStringLiteral("150"));
            pictureOf(shown, QStringLiteral("prepaid_") + name);
            EXPECT_EQ(accessibilityFaults(shown).join(u'\n').toStdString(), "");
            if (QLatin1String(language) == QLatin1String("en")) {
                EXPECT_EQ(arabicTexts(shown, kNamed).join(QStringLiteral(" | ")).toStdString(), "");
            }
            ASSERT_TRUE(tap(QStringLiteral("prepaid-submit")));
            // The done view appears inside the same dialog, so `shown` stays good for the second
            // picture.
            ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("prepaid-done")) != nullptr; }));
            pictureOf(shown, QStringLiteral("prepaid_done_") + name);
            EXPECT_EQ(accessibilityFaults(shown).join(u'\n').toStdString(), "");
            if (QLatin1String(language) == QLatin1String("en")) {
                EXPECT_EQ(arabicTexts(shown, kNamed).join(QStringLiteral(" | ")).toStdString(), "");
            }
            ASSERT_TRUE(tap(QStringLiteral("prepaid-close")));
            // Closing from the done view answers with the sale; an empty answer would mean that
            // the dialog was left without one.
            EXPECT_TRUE(await(std::move(*prepaidTask)).has_value());
            prepaidTask.reset();
            flush();
        }
    }
}

} // namespace
