#include "sell_screen_fixture.h"

#include "ui/top_bar/pos_menu.h"

#include <gtest/gtest.h>

namespace pos::test {
namespace {

class SellScreenScanTest : public SellScreenFixture {};

const QString kWater = QStringLiteral("6281000000011");

TEST_F(SellScreenScanTest, ScannedBarcodeAddsItsProductAndClearsTheSearch)
{
    open();
    searchInput()->clearFocus();
    sell->setFocus();
    scanKeys(kWater);
    EXPECT_EQ(added, QStringList{QStringLiteral("water")});
    EXPECT_EQ(cartProducts(), QStringList{QStringLiteral("water")});
    EXPECT_EQ(sell->selectedKey(), controller->cart().lines().first().key);
    EXPECT_TRUE(sell->query().isEmpty());
    EXPECT_TRUE(searchInput()->text().isEmpty());
}

TEST_F(SellScreenScanTest, ScanOfAProductSkuAddsIt)
{
    open();
    await(sell->scan(QStringLiteral("juice-07")));
    EXPECT_EQ(added, QStringList{QStringLiteral("juice-07")});
}

TEST_F(SellScreenScanTest, PartialMatchFillsTheSearchWithoutANotice)
{
    open();
    await(sell->scan(QStringLiteral("628100")));
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(sell->query(), QStringLiteral("628100"));
    EXPECT_EQ(searchInput()->text(), QStringLiteral("628100"));
    EXPECT_TRUE(noticeText().isEmpty());
}

// A code nothing matches: only a cashier who may manage products, while
// online, is offered to make the product; everyone else is told.
struct MissCase {
    const char* name;
    const char* user;
    const char* pin;
    bool online;
    bool told;
};

const MissCase kMissCases[] = {
    {"cashier_online", "u-cashier", "1111", true, true},
    {"owner_online", "u-owner", "1234", true, false},
    {"owner_offline", "u-owner", "1234", false, true},
};

TEST_F(SellScreenScanTest, CodeMatchingNothingIsToldOrOfferedAsNewProduct)
{
    const QString code = QStringLiteral("99887766");
    const QString missEn = QStringLiteral("No product with barcode ") + code;
    setLanguage(QStringLiteral("en"));
    for (const MissCase& c : kMissCases) {
        SCOPED_TRACE(c.name);
        signIn(QString::fromLatin1(c.user), QString::fromLatin1(c.pin));
        ASSERT_EQ(controller->session()->can(QStringLiteral("products.manage")), QLatin1String(c.user) == u"u-owner");
        if (!c.online)
            controller->networkDown();
        open();
        NoticeHost::maybeOf(root.get())->hide();
        QCoro::Task<void> scanning = sell->scan(code);
        if (!c.told) {
            // The quick product dialog opens with the code as its barcode.
            ASSERT_TRUE(waitFor([&] {
                auto* quick = root->findChild<QDialog*>(QStringLiteral("quick-dialog"));
                return quick && quick->isVisible();
            }));
            EXPECT_EQ(root->findChild<QLineEdit*>(QStringLiteral("quick-barcode"))->text(), code);
            root->findChild<QDialog*>(QStringLiteral("quick-dialog"))->reject();
        }
        await(std::move(scanning));
        // Told or cancelled, the code leaves the search field.
        EXPECT_TRUE(searchInput()->text().isEmpty());
        EXPECT_TRUE(sell->query().isEmpty());
        EXPECT_TRUE(added.isEmpty());
        if (c.told)
            EXPECT_EQ(noticeText(), missEn);
        else
            EXPECT_NE(noticeText(), missEn);
        online();
        await(controller->tick());
    }
}

// The same code typed into the search field and entered says the same;
// words that match nothing only leave their empty list.
TEST_F(SellScreenScanTest, TypedCodeMatchingNothingIsToldAsAScan)
{
    setLanguage(QStringLiteral("en"));
    open();
    NoticeHost::maybeOf(root.get())->hide();
    type(QStringLiteral("sell-search"), QStringLiteral("99887766"));
    QTest::keyClick(searchInput(), Qt::Key_Return);
    settle();
    EXPECT_EQ(noticeText(), QStringLiteral("No product with barcode 99887766"));
    EXPECT_TRUE(added.isEmpty());
    EXPECT_TRUE(searchInput()->text().isEmpty());

    // Words, with or without a space, and a code with a word run on after
    // it, are a search: no notice, no new product, their empty list stays.
    for (const QString& words : {QStringLiteral("green tea"), QStringLiteral("pepsi"),
                                 QStringLiteral("6299999999998pepsi")}) {
        SCOPED_TRACE(words.toStdString());
        NoticeHost::maybeOf(root.get())->hide();
        searchInput()->clear();
        type(QStringLiteral("sell-search"), words);
        QTest::keyClick(searchInput(), Qt::Key_Return);
        settle();
        EXPECT_FALSE(noticeText().startsWith(QStringLiteral("No product with barcode")));
        EXPECT_EQ(sell->query(), words);
    }
}

// An owner online: Enter on words that match nothing never opens the quick
// product dialog with the words as its barcode.
TEST_F(SellScreenScanTest, SearchWordsAreNeverOfferedAsANewProductsBarcode)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    open();
    type(QStringLiteral("sell-search"), QStringLiteral("pepsi"));
    QTest::keyClick(searchInput(), Qt::Key_Return);
    settle();
    EXPECT_EQ(root->findChild<QDialog*>(QStringLiteral("quick-dialog")), nullptr);
    EXPECT_EQ(sell->query(), QStringLiteral("pepsi"));

    // A code that matches nothing does offer it; cancelled, the field is
    // empty for the next search.
    searchInput()->clear();
    type(QStringLiteral("sell-search"), QStringLiteral("6299999999998"));
    QTest::keyClick(searchInput(), Qt::Key_Return);
    QDialog* quick = nullptr;
    ASSERT_TRUE(waitFor([&] {
        quick = root->findChild<QDialog*>(QStringLiteral("quick-dialog"));
        return quick && quick->isVisible();
    }));
    EXPECT_EQ(root->findChild<QLineEdit*>(QStringLiteral("quick-barcode"))->text(), QStringLiteral("6299999999998"));
    quick->reject();
    ASSERT_TRUE(waitFor([&] { return searchInput()->text().isEmpty(); }));
    type(QStringLiteral("sell-search"), QStringLiteral("pepsi"));
    EXPECT_EQ(sell->query(), QStringLiteral("pepsi"));
}

// The cart may refuse a scanned line (too many of it, a sale being issued):
// the cashier reads why; the scan is not lost in the background.
TEST_F(SellScreenScanTest, RefusedAddIsToldToTheCashier)
{
    setLanguage(QStringLiteral("en"));
    open();
    sell->setAddStep([](QWidget*, Product, std::optional<ScanHit>) -> QCoro::Task<std::optional<CartLine>> {
        throw PosError(QStringLiteral("pos.qty_too_large"), QStringLiteral("الكمية كبيرة جدًا"),
                       QStringLiteral("The quantity is too large"));
        co_return std::nullopt;
    });
    await(sell->scan(kWater));
    EXPECT_TRUE(controller->cart().lines().isEmpty());
    EXPECT_EQ(noticeText(), QStringLiteral("The quantity is too large"));
    EXPECT_TRUE(sell->query().isEmpty());
}

TEST_F(SellScreenScanTest, ClearButtonShowsOnlyWithTextAndEmptiesTheQuery)
{
    open();
    EXPECT_EQ(find(QStringLiteral("sell-search-clear")), nullptr);
    type(QStringLiteral("sell-search"), QStringLiteral("Juice"));
    EXPECT_EQ(sell->query(), QStringLiteral("Juice"));
    ASSERT_TRUE(tap(QStringLiteral("sell-search-clear")));
    settle();
    EXPECT_TRUE(sell->query().isEmpty());
    EXPECT_TRUE(searchInput()->text().isEmpty());
    EXPECT_FALSE(enabled(QStringLiteral("sell-search-clear")));
}

TEST_F(SellScreenScanTest, EnterInTheSearchAddsOnlyASingleMatch)
{
    open();
    type(QStringLiteral("sell-search"), QStringLiteral("Juice 0"));
    QTest::keyClick(searchInput(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(added.isEmpty()) << "nine juices match";
    EXPECT_EQ(sell->query(), QStringLiteral("Juice 0"));

    searchInput()->clear();
    type(QStringLiteral("sell-search"), QStringLiteral("Juice 07"));
    QTest::keyClick(searchInput(), Qt::Key_Return);
    settle();
    EXPECT_EQ(added, QStringList{QStringLiteral("juice-07")});
    EXPECT_TRUE(searchInput()->text().isEmpty());
    EXPECT_TRUE(searchInput()->hasFocus()) << "focus returns to the field for the next scan";
}

TEST_F(SellScreenScanTest, ScannerTypingIntoTheFocusedSearchEndsInTheSameScan)
{
    open();
    ASSERT_TRUE(searchInput()->hasFocus());
    scanKeys(kWater);
    EXPECT_EQ(added, QStringList{QStringLiteral("water")});
    EXPECT_TRUE(searchInput()->text().isEmpty());
}

// A scan that arrives while a dialog or sheet covers the screen never
// reaches the cart or the search, whichever window the keys go to.
TEST_F(SellScreenScanTest, ScanWhileADialogIsOpenChangesNothing)
{
    open();
    add(QStringLiteral("apples"));
    searchInput()->clearFocus();
    sell->setFocus();

    sell->voidCart();
    QDialog* dialog = waitForDialog(QStringLiteral("void-dialog"));
    ASSERT_NE(dialog, nullptr);
    // Focus where a scanner's keys would not land in a text field.
    dialog->setFocus();
    scanKeys(kWater);
    scanKeys(QStringLiteral("99887766"));
    nowUs += 1'000'000;
    for (QChar c : kWater) {
        nowUs += 10'000;
        QTest::keyClick(root->windowHandle(), c.toLatin1());
    }
    QTest::keyClick(root->windowHandle(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(cartProducts(), QStringList{QStringLiteral("apples")});
    EXPECT_TRUE(sell->query().isEmpty());
    EXPECT_TRUE(searchInput()->text().isEmpty());
    ASSERT_TRUE(tap(QStringLiteral("void-back")));
    settle();

    // The same scan with the dialog gone is taken.
    sell->setFocus();
    scanKeys(kWater);
    EXPECT_EQ(added, QStringList{QStringLiteral("water")});
}

TEST_F(SellScreenScanTest, ScanWhileASheetIsOpenChangesNothing)
{
    open();
    searchInput()->clearFocus();
    sell->setFocus();
    press(Qt::Key_F9); // empty cart: the held orders
    QDialog* sheet = waitForDialog(QStringLiteral("held-sheet"));
    ASSERT_NE(sheet, nullptr);
    sheet->setFocus();
    scanKeys(kWater);
    EXPECT_TRUE(added.isEmpty());
    EXPECT_TRUE(controller->cart().isEmpty());
    sheet->reject();
}

TEST_F(SellScreenScanTest, OpenSideMenuTakesNoScansOrKeys)
{
    open();
    add(QStringLiteral("apples"));
    ASSERT_TRUE(tap(QStringLiteral("open-menu")));
    settle();
    ASSERT_TRUE(find(QStringLiteral("menu-status")) && find(QStringLiteral("menu-status"))->isVisible());
    sell->setFocus();
    scanKeys(kWater);
    press(Qt::Key_F9);
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(cartProducts(), QStringList{QStringLiteral("apples")});
    EXPECT_TRUE(controller->held().empty());

    // A tap on the scrim beside the panel (the panel is on the left in Arabic).
    QWidget* menu = find(QStringLiteral("menu-status"))->window() == root.get()
                        ? root->findChild<PosMenu*>()
                        : nullptr;
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() - 20, menu->height() / 2));
    settle();
    ASSERT_FALSE(find(QStringLiteral("menu-status"))->isVisible());
    sell->setFocus();
    scanKeys(kWater);
    EXPECT_EQ(added, QStringList{QStringLiteral("water")});
}

TEST_F(SellScreenScanTest, HiddenScreenTakesNoScans)
{
    open();
    searchInput()->clearFocus();
    sell->setFocus();
    sell->hide();
    scanKeys(kWater);
    EXPECT_TRUE(added.isEmpty());
}

} // namespace
} // namespace pos::test
