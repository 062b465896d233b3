/*
 * Opens the sale prompts over an empty screen and checks them through their widget keys: the price
 * check's texts and its two ways out, then the price check, discount and supervisor prompts in
 * turn for pictures and for their fit in the till's windows. A prompt is a task that stays pending
 * while its dialog is open, so the tests start the task, wait for the dialog, act on it and only
 * then await the result. start() has to run before the first prompt, because it puts up the screen
 * the prompts are given.
 */
#include "sale/discount_flow.h"
#include "sale/supervisor_dialog.h"
#include "ui/common/prompts.h"

#include "prompts_fixture.h"
#include "fit_check.h"

#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/t1_keys.h"

using namespace pos;
using namespace pos::test;

namespace {

// The price has a single decimal and is compared as a parsed Dec, so the test does not prescribe
// how the amount is written. The two names differ, which lets a test tell from the text which
// language the dialog used.
Product coffee()
{
    Product p;
    p.id = QStringLiteral("p-coffee");
    p.sku = QStringLiteral("COF-250");
    p.nameAr = QStringLiteral("قهوة عربية 250 غ");
    p.nameEn = QStringLiteral("Arabic coffee 250 g");
    p.salePrice = QStringLiteral("34.5");
    return p;
}

class PriceCheckTest : public PromptsFixture {};

} // namespace

TEST_F(PriceCheckTest, OtherBranchesRunsOnlyAfterTheDialogClosed)
{
    setLanguage(QStringLiteral("en"));
    start();
    int runs = 0;
    // Starts as true so that a callback that never runs fails the last check too, not only the
    // count.
    bool openDuringRun = true;
    auto task = priceCheckDialog(screen, coffee(), [&] {
        ++runs;
        QDialog* d = dialog(QStringLiteral("price-check-dialog"));
        // A dialog that is already destroyed and one that is merely hidden both count as closed.
        openDuringRun = d && d->isVisible();
    });
    ASSERT_TRUE(opened(QStringLiteral("price-check-dialog")));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("price-name"))->text(), QStringLiteral("Arabic coffee 250 g"));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("price-sku"))->text(), QStringLiteral("COF-250"));
    EXPECT_EQ(Dec::parse(find<t1ui::T1Amount>(QStringLiteral("price-amount"))->amount()), Dec::parse("34.5"));
    ASSERT_TRUE(tap(QStringLiteral("price-branches")));
    // The task is finished before the counters are read, since the callback may run only after the
    // tap has returned.
    await(std::move(task));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(openDuringRun);
}

// No callback is passed, so the dialog has no branches button and Done is the way out. The
// language is left as the fixture sets it, which is why the Arabic name is expected.
TEST_F(PriceCheckTest, WithoutTheLookupOnlyDone)
{
    start();
    auto task = priceCheckDialog(screen, coffee());
    ASSERT_TRUE(opened(QStringLiteral("price-check-dialog")));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("price-name"))->text(), QStringLiteral("قهوة عربية 250 غ"));
    EXPECT_FALSE(find(QStringLiteral("price-branches")));
    ASSERT_TRUE(tap(QStringLiteral("price-done")));
    await(std::move(task));
    // The closed dialog may still exist as a hidden child of the root, so its presence alone is no
    // failure.
    EXPECT_FALSE(dialog(QStringLiteral("price-check-dialog")) && dialog(QStringLiteral("price-check-dialog"))->isVisible());
}

// Every prompt of this area as it opens, in both languages, for a person to
// look at (build folder, pictures/).
TEST_F(PriceCheckTest, PicturesInBothLanguages)
{
    start();
    // Gives the discount a base. The 120 keyed in below is over it read either way: as an amount
    // it exceeds 80, and 120% of 80 is 96. The 8.00 (10%) in the approval text is also taken from
    // this base.
    controller->cart().addCustom(QStringLiteral("Item"), Dec::parse("80"));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        // Even an empty callback brings up the branches button, so the picture shows the dialog
        // with both of its actions.
        auto price = priceCheckDialog(screen, coffee(), [] {});
        ASSERT_TRUE(opened(QStringLiteral("price-check-dialog")));
        pictureOf(dialog(QStringLiteral("price-check-dialog")), QStringLiteral("price_check_") + language);
        ASSERT_TRUE(tap(QStringLiteral("price-done")));
        await(std::move(price));
        // Lets the closed dialog's queued events run before the next prompt opens over the same
        // screen.
        QCoreApplication::processEvents();

        auto discount = discountFlow(screen);
        ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
        ASSERT_TRUE(tap(QStringLiteral("t1-segment-1")));
        for (const char* key : {"1", "2", "0"})
            find<t1ui::T1Numpad>(QStringLiteral("discount-pad"))->press(QString::fromLatin1(key));
        pictureOf(dialog(QStringLiteral("discount-dialog")), QStringLiteral("discount_over_") + language);
        // Rejecting the dialog ends the flow without a discount, so the cart stays the same for
        // the next language.
        dialog(QStringLiteral("discount-dialog"))->reject();
        EXPECT_FALSE(await(std::move(discount)));
        QCoreApplication::processEvents();

        auto approval = askSupervisor(screen, QStringLiteral("pos.discount.approve"),
                                      language == QLatin1String("ar")
                                          ? QStringLiteral("خصم 8.00 (10%) يحتاج موافقة المشرف.")
                                          : QStringLiteral("A discount of 8.00 (10%) needs supervisor approval."));
        ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
        ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
        // Two digits are fewer than the shortest PIN that is tried, so the picture shows a partly
        // filled entry and no attempt is sent.
        pressPin(QStringLiteral("12"));
        pictureOf(dialog(QStringLiteral("supervisor-dialog")), QStringLiteral("supervisor_") + language);
        ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
        EXPECT_FALSE(await(std::move(approval)));
        QCoreApplication::processEvents();
    }
}

// At the till's own window sizes, in both languages, every key and the main
// action of the price check, the discount and the supervisor's approval are
// in view without scrolling.
TEST_F(PriceCheckTest, ThePromptsKeysAndActionsFitTheTillsWindows)
{
    start();
    controller->cart().addCustom(QStringLiteral("Item"), Dec::parse("80"));
    // Both lists are built once, because widget keys do not change with the language or the window
    // size.
    QStringList numpad{QLatin1String(t1ui::keys::NumpadDecimal), QLatin1String(t1ui::keys::NumpadBackspace)};
    QStringList pin{QStringLiteral("sup-cancel"), QStringLiteral("sup-u-super")};
    for (int digit = 0; digit <= 9; ++digit) {
        numpad << QLatin1String(t1ui::keys::NumpadKeyPrefix) + QString::number(digit);
        pin << QStringLiteral("pin-key-") + QString::number(digit);
    }
    // Events are processed first so that the layout has settled before it is measured. The
    // controls must be wholly shown and the dialog no taller than the window; its width is not
    // compared. These are EXPECTs, so one bad size does not keep the others from being checked.
    const auto fits = [&](const QString& key, const QStringList& controls, const QSize size) {
        QDialog* open = dialog(key);
        QCoreApplication::processEvents();
        EXPECT_TRUE(allWhollyShown(open, controls)) << key.toStdString();
        EXPECT_LE(open->height(), size.height()) << key.toStdString();
    };
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            // Root and screen take the new size before a prompt opens, so each dialog is laid out
            // for this window from the start.
            root->resize(size);
            screen->setGeometry(root->rect());

            auto price = priceCheckDialog(screen, coffee(), [] {});
            ASSERT_TRUE(opened(QStringLiteral("price-check-dialog")));
            fits(QStringLiteral("price-check-dialog"), {QStringLiteral("price-done"), QStringLiteral("price-branches")},
                 size);
            ASSERT_TRUE(tap(QStringLiteral("price-done")));
            await(std::move(price));
            QCoreApplication::processEvents();

            auto discount = discountFlow(screen);
            ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
            ASSERT_TRUE(tap(QStringLiteral("t1-segment-1")));
            // Over the base: the tallest state, with the warning line.
            for (const char* key : {"1", "2", "0"})
                find<t1ui::T1Numpad>(QStringLiteral("discount-pad"))->press(QString::fromLatin1(key));
            fits(QStringLiteral("discount-dialog"),
                 QStringList(numpad) << QStringLiteral("discount-apply") << QStringLiteral("discount-mode"), size);
            dialog(QStringLiteral("discount-dialog"))->reject();
            EXPECT_FALSE(await(std::move(discount)));
            QCoreApplication::processEvents();

            auto approval = askSupervisor(screen, QStringLiteral("pos.discount.approve"),
                                          QStringLiteral("A discount of 8.00 (10%) needs supervisor approval."));
            ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
            // The fit is measured with a supervisor chosen, the state in which the PIN is typed.
            ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
            QCoreApplication::processEvents();
            fits(QStringLiteral("supervisor-dialog"), pin, size);
            ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
            EXPECT_FALSE(await(std::move(approval)));
            QCoreApplication::processEvents();
        }
    }
}
