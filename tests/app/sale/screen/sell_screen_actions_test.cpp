/*
 * Drives the sale screen's actions by key press, by direct calls on the screen and by taps on
 * dialog controls, then reads back the cart, the held orders, the notice text and which keyed
 * widgets show. open() has to run before any action, since it builds the screen that sell points
 * to. A dialog left open takes the keys, because press() and scanKeys() send them to the modal
 * window in front. Tests that compare notice wording switch to English before the comparison.
 */
#include "sell_screen_fixture.h"

#include "print/printer_config.h"
#include "store/local_doc.h"

#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_keys.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

class SellScreenActionsTest : public SellScreenFixture {
protected:
    // A missing widget and a hidden one both count as not showing, so this holds whether a closed
    // dialog is already deleted or merely hidden.
    bool showing(const QString& key)
    {
        QWidget* w = find(key);
        return w && w->isVisible();
    }
};

TEST_F(SellScreenActionsTest, HoldOnEmptyCartOpensHeldOrdersElseHoldsWithANotice)
{
    setLanguage(QStringLiteral("en"));
    open();
    press(Qt::Key_F9);
    QDialog* sheet = waitForDialog(QStringLiteral("held-sheet"));
    ASSERT_NE(sheet, nullptr);
    // The first F9 had nothing to hold, so it must not leave an empty order behind.
    EXPECT_TRUE(controller->held().empty());
    // The sheet must be gone before the next F9, or the key would go to the sheet instead of the
    // screen.
    sheet->reject();
    settle();

    add(QStringLiteral("water"));
    add(QStringLiteral("juice-01"));
    press(Qt::Key_F9);
    EXPECT_TRUE(controller->cart().isEmpty());
    // Both products travel in one held order, so the count is 1 and not 2.
    ASSERT_EQ(controller->held().size(), 1u);
    EXPECT_FALSE(showing(QStringLiteral("held-sheet")));
}

// The notice points at where the held orders are in the layout on screen:
// only the classic layout has a Recall action.
TEST_F(SellScreenActionsTest, HoldNoticeNamesWhereTheHeldOrdersAreInTheLayout)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* setting;
        int width;
        const char* notice;
    };
    // The last case stores "classic" but is 500 wide, where the compact layout takes over, so its
    // notice points at the menu just as photo's does.
    const Case cases[] = {
        {"classic", 1280, "Order held. Recall it from \"Recall order\"."},
        {"photo", 1280, "Order held. Recall it from the menu → \"Held orders\"."},
        {"classic", 500, "Order held. Recall it from the menu → \"Held orders\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.width));
        controller->setLayout(QString::fromLatin1(c.setting));
        open(c.width);
        add(QStringLiteral("water"));
        sell->hold();
        settle();
        // The notices hold an arrow outside Latin-1, hence fromUtf8 here while the settings use
        // fromLatin1.
        EXPECT_EQ(noticeText(), QString::fromUtf8(c.notice));
        // The std::string makes this compare the text; two plain const char pointers would be
        // compared by address.
        if (c.setting == std::string("classic") && c.width >= 600) {
            EXPECT_NE(find(QStringLiteral("act-recall")), nullptr) << "the action the notice names";
        }
    }
}

TEST_F(SellScreenActionsTest, SearchKeysFocusTheSearchField)
{
    // Both pairs spell out Qt::KeyboardModifiers so that they have one type, which the braced list
    // needs for its deduction.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F1, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_F, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        open();
        // A wide screen opens with the search field already focused, so the focus is moved away
        // first; otherwise the check would pass without the key doing anything.
        sell->setFocus();
        ASSERT_FALSE(searchInput()->hasFocus());
        press(key, modifiers);
        EXPECT_TRUE(searchInput()->hasFocus());
    }
}

TEST_F(SellScreenActionsTest, PayIsRefusedWhileTheClockIsNotTrusted)
{
    open();
    add(QStringLiteral("water"));
    // The scripted offset is 600,000 ms, ten minutes. It has to be in place before checkClock()
    // asks for it.
    office.script(QStringLiteral("/v1/pos/clock"), FakeReply::json(Json{{"offsetMs", 600'000}}));
    await(controller->checkClock());
    ASSERT_NE(controller->clockVerdict().problem(), ClockProblem::none);
    setLanguage(QStringLiteral("en"));

    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F12, Qt::KeyboardModifiers()},
                                         std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        // Clears the notice of the round before, so the wait below can only be met by one that
        // this key raised.
        NoticeHost::maybeOf(root.get())->hide();
        press(key, modifiers);
        ASSERT_TRUE(waitFor([&] { return showing(QStringLiteral("pos-error")); }));
        EXPECT_EQ(noticeText(), controller->clockVerdict().messageEn());
        EXPECT_FALSE(showing(QStringLiteral("payment-dialog")));
    }
    // Two refused attempts leave the sale intact: the one line is still there to be paid later.
    EXPECT_EQ(controller->cart().lines().size(), 1);
}

// Back and the close control leave the cart as it was; only the
// confirmation empties it, header fields too.
TEST_F(SellScreenActionsTest, VoidEmptiesTheCartOnlyWhenConfirmed)
{
    open();
    add(QStringLiteral("water"));
    Customer customer;
    customer.id = QStringLiteral("c1");
    customer.nameAr = QStringLiteral("خالد");
    // The customer is a header field, set so that the last check can tell a full reset from one
    // that only removes the lines.
    controller->cart().setCustomer(customer);

    for (const QString& leave : {QStringLiteral("void-back"), QString::fromLatin1(t1ui::keys::DialogClose)}) {
        SCOPED_TRACE(leave.toStdString());
        sell->voidCart();
        QDialog* dialog = waitForDialog(QStringLiteral("void-dialog"));
        ASSERT_NE(dialog, nullptr);
        // Looked up inside this dialog because the close key is a shared component key, not one of
        // the void dialog's own.
        auto* control = dialog->findChild<QAbstractButton*>(leave);
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        settle();
        EXPECT_FALSE(showing(QStringLiteral("void-dialog")));
        EXPECT_EQ(controller->cart().lines().size(), 1);
    }

    // The confirming round comes last, since it empties the cart that both cancelling rounds need.
    sell->voidCart();
    ASSERT_NE(waitForDialog(QStringLiteral("void-dialog")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("void-confirm")));
    settle();
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_FALSE(controller->cart().customer().has_value());
}

TEST_F(SellScreenActionsTest, VoidOnAnEmptyCartOpensNothing)
{
    open();
    sell->voidCart();
    // Gives a dialog the chance to appear, so that finding none means something.
    settle();
    EXPECT_EQ(find(QStringLiteral("void-dialog")), nullptr);
}

// One code entered in the price check and the product name it should show; a null name selects the
// branch that expects the notice and no result dialog.
struct PriceCase {
    const char* name;
    const char* code;
    const char* shownName; // none: the miss notice
};

// "628100" is only the start of Water's barcode 6281000000011, so it matches no code exactly and
// falls to the first search result. The empty and the blank code end in the same notice as an
// unknown one.
const PriceCase kPriceCases[] = {
    {"exact_barcode", "6281000000011", "Water"},
    {"barcode_prefix_takes_first_result", "628100", "Water"},
    {"sku", "juice-03", "Juice 03"},
    {"nothing", "55554444", nullptr},
    {"empty", "", nullptr},
    {"blank", "   ", nullptr},
};

TEST_F(SellScreenActionsTest, PriceCheckFindsByCodeOrFirstResult)
{
    setLanguage(QStringLiteral("en"));
    open();
    for (const PriceCase& c : kPriceCases) {
        SCOPED_TRACE(c.name);
        // The last three cases expect the same notice text, so an old one left showing would let a
        // later case pass by itself.
        NoticeHost::maybeOf(root.get())->hide();
        sell->priceCheck();
        QDialog* ask = waitForDialog(QStringLiteral("price-check-ask"));
        ASSERT_NE(ask, nullptr);
        // The code field has the keys: a scanner fills it and its Enter looks up.
        ASSERT_TRUE(waitFor([&] { return find<QLineEdit>(QStringLiteral("price-check-code"))->hasFocus(); }));
        // The ask dialog is the active modal, so the keys land there. For the empty code only
        // Enter is sent.
        scanKeys(QString::fromLatin1(c.code));
        if (!c.shownName) {
            EXPECT_EQ(noticeText(), QStringLiteral("No product with this code"));
            EXPECT_FALSE(showing(QStringLiteral("price-check-dialog")));
            continue;
        }
        QDialog* shown = waitForDialog(QStringLiteral("price-check-dialog"));
        ASSERT_NE(shown, nullptr);
        auto* name = shown->findChild<t1ui::T1Text*>(QStringLiteral("price-name"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QString::fromLatin1(c.shownName));
        EXPECT_NE(shown->findChild<QWidget*>(QStringLiteral("price-branches")), nullptr) << "online: other branches";
        shown->reject();
        settle();
    }
}

TEST_F(SellScreenActionsTest, PriceCheckClosedWithoutACodeShowsNothing)
{
    open();
    sell->priceCheck();
    QDialog* ask = waitForDialog(QStringLiteral("price-check-ask"));
    ASSERT_NE(ask, nullptr);
    // This code does find Water in the cases above, so the missing result comes from closing the
    // dialog and not from a failed search.
    type(QStringLiteral("price-check-code"), QStringLiteral("6281000000011"));
    ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::DialogClose)));
    settle();
    EXPECT_FALSE(showing(QStringLiteral("price-check-dialog")));
}

TEST_F(SellScreenActionsTest, XReportPrintsOnlyWithAPrinter)
{
    open();
    sell->xReport();
    QDialog* report = waitForDialog(QStringLiteral("x-report"));
    ASSERT_NE(report, nullptr);
    pictureOf(report, QStringLiteral("x_report_ar"));
    // No printer is set up yet, so the report can be read but not printed.
    EXPECT_FALSE(enabled(QStringLiteral("x-report-print")));
    report->reject();
    settle();

    // Changes a copy of the current settings and stores it through setPrinter(), which is awaited
    // before the report is opened again.
    PrinterConfig config = controller->printer();
    config.kind = PrinterKind::network;
    config.address = QStringLiteral("192.168.1.50:9100");
    await(controller->setPrinter(config));
    sell->xReport();
    ASSERT_NE(waitForDialog(QStringLiteral("x-report")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("x-report-print")));
    // The job arrives after the tap has returned, so it is waited for.
    EXPECT_TRUE(waitFor([&] { return !printer.jobs().isEmpty(); }));
    EXPECT_TRUE(showing(QStringLiteral("x-report"))) << "stays open after printing";

    // A printer that fails: nothing is said, the report stays for a retry.
    printer.setFailure(PrinterException(QStringLiteral("الطابعة لا ترد"), QStringLiteral("The printer does not answer")));
    // Any notice from the first print must be gone, or the emptiness check below would read that
    // one.
    NoticeHost::maybeOf(root.get())->hide();
    ASSERT_TRUE(tap(QStringLiteral("x-report-print")));
    settle();
    // The first settle() lets the tap start the print, this waits for the controller's work to
    // finish, and the next settle() lets the screen react. A notice raised late would then be
    // seen.
    await(controller->settle());
    settle();
    EXPECT_TRUE(noticeText().isEmpty());
    EXPECT_TRUE(showing(QStringLiteral("x-report")));
}

class SellScreenNoShiftTest : public SellScreenActionsTest {
protected:
    // The flag is cleared in the constructor because SetUp(), which runs after it, reads it to
    // decide whether to store an open shift.
    SellScreenNoShiftTest() { withShift = false; }
};

TEST_F(SellScreenNoShiftTest, XReportWithoutAShiftShowsTheRefusal)
{
    open();
    ASSERT_FALSE(controller->shift().has_value());
    sell->xReport();
    EXPECT_TRUE(waitFor([&] { return showing(QStringLiteral("pos-error")); }));
    EXPECT_EQ(find(QStringLiteral("x-report")), nullptr);
}

TEST_F(SellScreenActionsTest, GiftReceiptNeedsAPreviousSale)
{
    setLanguage(QStringLiteral("en"));
    open();
    // Nothing has been sold in this test, so there is no receipt to repeat as a gift receipt.
    sell->giftLast();
    settle();
    EXPECT_EQ(noticeText(), QStringLiteral("No previous receipt on this device."));
}

} // namespace
} // namespace pos::test
