/*
 * Opens the customer, held-orders and receipts sheets in Arabic and English, once to take pictures
 * and once to check that their main controls fit the till's window sizes. Each test first fills
 * the till with a held cart and a cash sale so that the lists have rows. Every sheet then goes
 * through the same cycle: open, inspect or photograph, close, and wait for its task to end. That
 * last wait matters because the fixture keeps one running task at a time, and the next open
 * replaces it.
 */
#include "sale/customer_sheet.h"
#include "sale/held_sheet.h"
#include "sale/receipts_sheet.h"
#include "sale/sheets.h"

#include "pos_controller/controller_print_host.h"
#include "ui/printing/print_service.h"

#include "sheets_fixture.h"
#include "fit_check.h"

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
    // One cart is held with a label and, further down, another without, so the held sheet is
    // pictured with both kinds. The sale in between gives the receipts sheet its row.
    controller->holdCart(QStringLiteral("طاولة 4"));
    controller->cart().add(*controller->catalog().productById(QStringLiteral("p2")));
    controller->cartChanged();
    await(controller->issueSale({Tender{QStringLiteral("cash"), Dec::parse("2.50")}}));
    controller->cart().add(*controller->catalog().productById(QStringLiteral("p2")));
    controller->holdCart();
    // Both live outside the loop, so they outlast every receipts sheet that is handed the print
    // service.
    ControllerPrintHost host(*controller);
    PrintService printService(host);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        setLanguage(language);
        // A new page is made after the language is set, so each pass starts its sheets from a page
        // of its own.
        page = show<QWidget>();
        CustomerSheet* customers = open<CustomerSheet>(customerSheet(page), QStringLiteral("customer-sheet"));
        ASSERT_NE(customers, nullptr);
        pictureOf(customers, QStringLiteral("sheet_customer_") + language);
        ASSERT_TRUE(tap(QStringLiteral("customer-c1")));
        // Picking a customer closes the sheet by itself, so no reject() is needed here; the sheet
        // is opened again for the add form.
        EXPECT_TRUE(closed());
        customers = open<CustomerSheet>(customerSheet(page), QStringLiteral("customer-sheet"));
        // The permission counts from the next sign-in, so the grant needs the signIn() after it.
        // Both happen while the sheet is open, and the sheet must then offer the add button.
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

// At the till's own window sizes, in both languages, each sheet shows its
// search, its first rows and their actions without scrolling.
TEST_F(SheetsPicturesTest, EverySheetFitsTheTillsWindows)
{
    controller->cart().add(*controller->catalog().productById(QStringLiteral("p1")));
    controller->cartChanged();
    controller->holdCart(QStringLiteral("طاولة 4"));
    controller->cart().add(*controller->catalog().productById(QStringLiteral("p2")));
    controller->cartChanged();
    const QString receipt =
        await(controller->issueSale({Tender{QStringLiteral("cash"), Dec::parse("2.50")}})).doc.localNumber;
    await(controller->settle());
    // The order held above is the one whose id builds the row key and the delete key checked
    // below.
    const QString held = controller->held().front().id;
    ControllerPrintHost host(*controller);
    PrintService printService(host);
    // Granted and signed in before the loop, so the add button is there from the first window size
    // on.
    grantCustomers();
    signIn(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    // A list shown for the first time settles its scroll bar on a later
    // turn of the event loop: wait for the layout, then say what is cut.
    const auto fits = [&](QWidget* sheet, const QStringList& keys) {
        // The outcome of the wait is not used: the second call decides, and its fuller result says
        // what is cut if the layout never fits.
        waitFor([&] { return bool(allWhollyShown(sheet, keys)); });
        return allWhollyShown(sheet, keys);
    };
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            root->resize(size);
            page = show<QWidget>();
            // The page is given the root's new rectangle by hand, so sheets opened from it are
            // measured at this window size.
            page->setGeometry(root->rect());

            CustomerSheet* customers = open<CustomerSheet>(customerSheet(page), QStringLiteral("customer-sheet"));
            ASSERT_NE(customers, nullptr);
            EXPECT_TRUE(fits(customers, {QStringLiteral("customer-search"), QStringLiteral("customer-add"),
                                         QStringLiteral("customer-c1")}));
            // The check above looks at the named widgets alone; this one holds the sheet as a
            // whole to the window's height.
            EXPECT_LE(customers->height(), size.height());
            // The name carries the language and the width but not the height, so two sizes of
            // equal width would share one picture.
            pictureOf(customers, QStringLiteral("sheet_customer_fit_%1_%2").arg(language).arg(size.width()));
            ASSERT_TRUE(tap(QStringLiteral("customer-add")));
            // Gives the form that the tap brings up a turn of the event loop before it is
            // measured.
            QCoreApplication::processEvents();
            EXPECT_TRUE(fits(customers, {QStringLiteral("new-customer-name"), QStringLiteral("new-customer-back"),
                                         QStringLiteral("new-customer-save")}));
            customers->reject();
            EXPECT_TRUE(closed());

            HeldSheet* heldOrders = open<HeldSheet>(heldSheet(page), QStringLiteral("held-sheet"));
            ASSERT_NE(heldOrders, nullptr);
            EXPECT_TRUE(fits(heldOrders, {QStringLiteral("held-") + held, QStringLiteral("held-delete-") + held}));
            EXPECT_LE(heldOrders->height(), size.height());
            heldOrders->reject();
            EXPECT_TRUE(closed());

            ReceiptsSheet* receipts = open<ReceiptsSheet>(receiptsSheet(page, printService), QStringLiteral("receipts-sheet"));
            ASSERT_NE(receipts, nullptr);
            EXPECT_TRUE(fits(receipts, {QStringLiteral("doc-") + receipt}));
            EXPECT_LE(receipts->height(), size.height());
            receipts->reject();
            EXPECT_TRUE(closed());
        }
    }
}
