#include "sale/discount_flow.h"
#include "sale/supervisor_dialog.h"
#include "ui/common/prompts.h"

#include "prompts_fixture.h"

#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_numpad.h"

using namespace pos;
using namespace pos::test;

namespace {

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
    bool openDuringRun = true;
    auto task = priceCheckDialog(screen, coffee(), [&] {
        ++runs;
        QDialog* d = dialog(QStringLiteral("price-check-dialog"));
        openDuringRun = d && d->isVisible();
    });
    ASSERT_TRUE(opened(QStringLiteral("price-check-dialog")));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("price-name"))->text(), QStringLiteral("Arabic coffee 250 g"));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("price-sku"))->text(), QStringLiteral("COF-250"));
    EXPECT_EQ(Dec::parse(find<t1ui::T1Amount>(QStringLiteral("price-amount"))->amount()), Dec::parse("34.5"));
    ASSERT_TRUE(tap(QStringLiteral("price-branches")));
    await(std::move(task));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(openDuringRun);
}

TEST_F(PriceCheckTest, WithoutTheLookupOnlyDone)
{
    start();
    auto task = priceCheckDialog(screen, coffee());
    ASSERT_TRUE(opened(QStringLiteral("price-check-dialog")));
    EXPECT_EQ(find<t1ui::T1Text>(QStringLiteral("price-name"))->text(), QStringLiteral("قهوة عربية 250 غ"));
    EXPECT_FALSE(find(QStringLiteral("price-branches")));
    ASSERT_TRUE(tap(QStringLiteral("price-done")));
    await(std::move(task));
    EXPECT_FALSE(dialog(QStringLiteral("price-check-dialog")) && dialog(QStringLiteral("price-check-dialog"))->isVisible());
}

// Every prompt of this area as it opens, in both languages, for a person to
// look at (build folder, pictures/).
TEST_F(PriceCheckTest, PicturesInBothLanguages)
{
    start();
    controller->cart().addCustom(QStringLiteral("Item"), Dec::parse("80"));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        auto price = priceCheckDialog(screen, coffee(), [] {});
        ASSERT_TRUE(opened(QStringLiteral("price-check-dialog")));
        pictureOf(dialog(QStringLiteral("price-check-dialog")), QStringLiteral("price_check_") + language);
        ASSERT_TRUE(tap(QStringLiteral("price-done")));
        await(std::move(price));
        QCoreApplication::processEvents();

        auto discount = discountFlow(screen);
        ASSERT_TRUE(opened(QStringLiteral("discount-dialog")));
        ASSERT_TRUE(tap(QStringLiteral("t1-segment-1")));
        for (const char* key : {"1", "2", "0"})
            find<t1ui::T1Numpad>(QStringLiteral("discount-pad"))->press(QString::fromLatin1(key));
        pictureOf(dialog(QStringLiteral("discount-dialog")), QStringLiteral("discount_over_") + language);
        dialog(QStringLiteral("discount-dialog"))->reject();
        EXPECT_FALSE(await(std::move(discount)));
        QCoreApplication::processEvents();

        auto approval = askSupervisor(screen, QStringLiteral("pos.discount.approve"),
                                      language == QLatin1String("ar")
                                          ? QStringLiteral("خصم 8.00 (10%) يحتاج موافقة المشرف.")
                                          : QStringLiteral("A discount of 8.00 (10%) needs supervisor approval."));
        ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
        ASSERT_TRUE(tap(QStringLiteral("sup-u-super")));
        pressPin(QStringLiteral("12"));
        pictureOf(dialog(QStringLiteral("supervisor-dialog")), QStringLiteral("supervisor_") + language);
        ASSERT_TRUE(tap(QStringLiteral("sup-cancel")));
        EXPECT_FALSE(await(std::move(approval)));
        QCoreApplication::processEvents();
    }
}
