#include "sale/customer_sheet.h"
#include "sale/held_sheet.h"
#include "sale/receipts_sheet.h"
#include "sale/sheets.h"

#include "pos_controller/controller_print_host.h"
#include "ui/printing/print_service.h"

#include "sheets_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

class SheetsPicturesTest : public SheetsFixture {};

} // namespace

// The three sheets in both languages, for a person to look at (build
// folder, pictures/).
TEST_F(SheetsPicturesTest, EverySheetInArabicAndEnglish)
{
    controller->cart().add(*controller->catalog().productById(QStringLiteral("p1")));
    controller->cartChanged();
    controller->holdCart(QStringLiteral("طاولة 4"));
    controller->cart().add(*controller->catalog().productById(QStringLiteral("p2")));
    controller->cartChanged();
    await(controller->issueSale({Tender{QStringLiteral("cash"), Dec::parse("2.50")}}));
    controller->cart().add(*controller->catalog().productById(QStringLiteral("p2")));
    controller->holdCart();
    ControllerPrintHost host(*controller);
    PrintService printService(host);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        setLanguage(language);
        page = show<QWidget>();
        CustomerSheet* customers = open<CustomerSheet>(customerSheet(page), QStringLiteral("customer-sheet"));
        ASSERT_NE(customers, nullptr);
        pictureOf(customers, QStringLiteral("sheet_customer_") + language);
        ASSERT_TRUE(tap(QStringLiteral("customer-c1")));
        EXPECT_TRUE(closed());
        customers = open<CustomerSheet>(customerSheet(page), QStringLiteral("customer-sheet"));
        grantCustomers();
        signIn(QStringLiteral("u-cashier"), QStringLiteral("1111"));
        ASSERT_TRUE(tap(QStringLiteral("customer-add")));
        enter(QStringLiteral("new-customer-name"), QStringLiteral("س"));
        pictureOf(customers, QStringLiteral("sheet_customer_add_") + language);
        customers->reject();
        EXPECT_TRUE(closed());

        HeldSheet* held = open<HeldSheet>(heldSheet(page), QStringLiteral("held-sheet"));
        ASSERT_NE(held, nullptr);
        pictureOf(held, QStringLiteral("sheet_held_") + language);
        held->reject();
        EXPECT_TRUE(closed());

        ReceiptsSheet* receipts = open<ReceiptsSheet>(receiptsSheet(page, printService), QStringLiteral("receipts-sheet"));
        ASSERT_NE(receipts, nullptr);
        pictureOf(receipts, QStringLiteral("sheet_receipts_") + language);
        receipts->reject();
        EXPECT_TRUE(closed());
    }
}
