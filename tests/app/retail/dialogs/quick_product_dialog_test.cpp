/*
 * Tests the dialog that sells something the catalog lacks, either as a new catalog product or as a
 * custom cart line. Tests open it with openQuick, with or without a scanned barcode, enter a
 * description and price with fill, and press Add. They then compare the products created at the
 * fake back office with the lines in the controller's cart. The dialog's coroutine is kept in
 * running, and finishDialog has to end it after the dialog closes and before another is opened.
 */
#include "retail/quick_product_dialog.h"

#include "fit_check.h"
#include "payment_fixture.h"

#include "t1_ui/forms/t1_switch.h"
#include "t1_ui/t1_keys.h"

using namespace pos;
using namespace pos::test;

namespace {

class QuickProductTest : public PaymentFixture {
protected:
    // Closes a dialog that a failed assertion left open, then awaits its task while the page and
    // controller still exist. In the other order the await would wait on a dialog nobody closes.
    void TearDown() override
    {
        if (QDialog* d = find<QDialog>(QStringLiteral("quick-dialog")))
            d->reject();
        finishDialog();
        PaymentFixture::TearDown();
    }

    void signInAs(const QString& userId, const QString& pin)
    {
        await(controller->pinLogin(member(userId), pin));
        // Lets the work begun by the login finish before a test goes on to open the dialog.
        await(controller->settle());
    }

    // Leaving the barcode out opens the dialog as if nothing had been scanned, which differs from
    // passing a code: the save switch and the barcode field start differently.
    bool openQuick(std::optional<QString> barcode = std::nullopt)
    {
        running.emplace(quickProductDialog(page, std::move(barcode)));
        return waitFor([&] { return isOpen(); });
    }

    bool isOpen()
    {
        auto* d = find<QDialog>(QStringLiteral("quick-dialog"));
        return d && d->isVisible();
    }

    // Does nothing when no task is held, so TearDown can call it after a test has already finished
    // its dialog.
    void finishDialog()
    {
        if (running) {
            await(std::move(*running));
            running.reset();
        }
    }

    // The description replaces what was there, but the price is pressed key by key onto what the
    // pad already holds, so call this once per opened dialog. "23.5" presses 2, 3, the point and
    // 5; an empty price presses nothing.
    void fill(const QString& description, const QString& price)
    {
        auto* name = find<QLineEdit>(QStringLiteral("quick-name"));
        name->clear();
        type(QStringLiteral("quick-name"), description);
        auto* pad = find<t1ui::T1Numpad>(QStringLiteral("quick-price"));
        for (const QChar c : price) {
            pad->press(c == QLatin1Char('.') ? QStringLiteral(".") : QString(c));
            QCoreApplication::processEvents();
        }
    }

    void setBarcode(const QString& code)
    {
        find<QLineEdit>(QStringLiteral("quick-barcode"))->clear();
        type(QStringLiteral("quick-barcode"), code);
    }

    t1ui::T1Switch* saveSwitch() { return find<t1ui::T1Switch>(QStringLiteral("quick-save")); }
    // Asks whether the field is shown relative to its dialog, so the answer depends on the field
    // and the parents between them, not on whether the dialog itself is on screen.
    bool barcodeShown() { return find(QStringLiteral("quick-barcode"))->isVisibleTo(find(QStringLiteral("quick-dialog"))); }

    // Empty when the line is missing or hidden, so a text left in a hidden line does not count as
    // an error.
    QString errorLine()
    {
        auto* line = find<t1ui::T1Text>(QStringLiteral("quick-error"));
        return line && line->isVisible() ? line->text() : QString();
    }

    // Presses Add and waits for the dialog to close.
    void addAndClose()
    {
        ASSERT_TRUE(tap(QStringLiteral("quick-add")));
        ASSERT_TRUE(waitFor([&] { return !isOpen(); }));
        finishDialog();
    }

    // Set from openQuick until finishDialog has awaited it.
    std::optional<QCoro::Task<void>> running;
};

} // namespace

TEST_F(QuickProductTest, IncompleteInputKeepsTheDialogOpenAndTheCartAsItWas)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        QString description;
        QString price;
    };
    // Each row breaks one rule and keeps the other. The spaces around "a" do not count towards the
    // two characters, and "0.00" is refused as zero although three digits were pressed.
    const Case cases[] = {
        {"one_letter", QStringLiteral("a"), QStringLiteral("5")},
        {"one_letter_in_spaces", QStringLiteral("  a  "), QStringLiteral("5")},
        {"empty_price", QStringLiteral("Gift wrap"), QString()},
        {"price_zero", QStringLiteral("Gift wrap"), QStringLiteral("0")},
        {"price_zero_cents", QStringLiteral("Gift wrap"), QStringLiteral("0.00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openQuick());
        fill(c.description, c.price);
        ASSERT_TRUE(tap(QStringLiteral("quick-add")));
        EXPECT_EQ(errorLine(), QStringLiteral("Type a description (2+ characters) and a price above zero."));
        EXPECT_TRUE(isOpen());
        EXPECT_TRUE(controller->cart().isEmpty());
        find<QDialog>(QStringLiteral("quick-dialog"))->reject();
        finishDialog();
        flush();
    }
}

TEST_F(QuickProductTest, AScannedBarcodeBecomesACatalogProductForAManagerOnline)
{
    setLanguage(QStringLiteral("en"));
    signInAs(QStringLiteral("u-owner"), QStringLiteral("1234"));
    ASSERT_TRUE(openQuick(QStringLiteral("6291041500213")));
    // With a scanned code, a manager and a connection, saving starts switched on and no note
    // explains a restriction.
    EXPECT_TRUE(saveSwitch()->value());
    EXPECT_TRUE(saveSwitch()->isEnabled());
    EXPECT_TRUE(saveSwitch()->description().isEmpty());
    ASSERT_TRUE(barcodeShown());
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("quick-barcode"))->text(), QStringLiteral("6291041500213"));
    // The outer spaces and the single decimal are deliberate input: the product must arrive as
    // "Olive oil 1L" at "23.50".
    fill(QStringLiteral(" Olive oil 1L "), QStringLiteral("23.5"));
    pictureOf(find<QDialog>(QStringLiteral("quick-dialog")), QStringLiteral("quick-dialog-en"));
    addAndClose();

    ASSERT_EQ(office.state().tillOps.productsCreated.size(), 1);
    const Json made = office.state().tillOps.productsCreated.last();
    EXPECT_EQ(made["nameAr"], "Olive oil 1L");
    EXPECT_EQ(made["salePrice"], "23.50");
    EXPECT_EQ(made["barcodes"], Json::array({"6291041500213"}));
    ASSERT_EQ(controller->cart().lines().size(), 1);
    const CartLine line = controller->cart().lines().first();
    // The product id ties the cart line to the product just created, where a custom line has none.
    EXPECT_EQ(line.productId, QStringLiteral("P-1"));
    EXPECT_EQ(line.barcode, QStringLiteral("6291041500213"));
    EXPECT_EQ(line.unitPrice, Dec::parse(QStringLiteral("23.50")));
}

TEST_F(QuickProductTest, ACustomLineWheneverNoProductIsMade)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        const char* user;
        const char* pin;
        bool offline;
        bool switchOff;
        QString note;
    };
    const Case cases[] = {
        {"manager_turns_saving_off", "u-owner", "1234", false, true, QString()},
        {"manager_offline", "u-owner", "1234", true, false, QStringLiteral("Needs a connection")},
        {"cashier_without_permission", "u-cashier", "1111", false, false, QStringLiteral("Needs the products permission")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the offline row before signing in again, as the rows share one till. The cart is
        // emptied for the same reason, so that each row can expect exactly one line.
        online();
        await(controller->tick());
        signInAs(QString::fromLatin1(c.user), QString::fromLatin1(c.pin));
        controller->cart().clear();
        ASSERT_TRUE(openQuick(QStringLiteral("6291041500213")));
        // The connection drops after the dialog has opened online, so the switch has to turn off,
        // lock and show its note while already on screen.
        if (c.offline) {
            offline();
            await(controller->tick());
            ASSERT_FALSE(controller->online());
            flush();
        }
        if (c.switchOff) {
            // The switch starts on for this user and barcode, so one tap turns it off.
            ASSERT_TRUE(tap(QStringLiteral("quick-save")));
        }
        EXPECT_FALSE(saveSwitch()->value());
        // True only for the first row: a manager who turned saving off may turn it on again, while
        // the offline manager and the cashier may not.
        EXPECT_EQ(saveSwitch()->isEnabled(), !c.offline && QLatin1String(c.user) == QLatin1String("u-owner"));
        EXPECT_EQ(saveSwitch()->description(), c.note);
        // The field goes away with saving, even though the dialog was opened with a barcode.
        EXPECT_FALSE(barcodeShown());
        fill(QStringLiteral("Gift wrap"), QStringLiteral("7"));
        addAndClose();
        ASSERT_EQ(controller->cart().lines().size(), 1);
        const CartLine line = controller->cart().lines().first();
        EXPECT_FALSE(line.productId.has_value());
        EXPECT_EQ(line.nameAr, QStringLiteral("Gift wrap"));
        EXPECT_EQ(line.unitPrice, Dec::fromInt(7));
        // The count runs over the whole test, so a product made in an earlier row would fail here
        // too.
        EXPECT_TRUE(office.state().tillOps.productsCreated.isEmpty());
        flush();
    }
}

TEST_F(QuickProductTest, AShortBarcodeStaysOnTheLineButIsNotSent)
{
    signInAs(QStringLiteral("u-owner"), QStringLiteral("1234"));
    ASSERT_TRUE(openQuick(QStringLiteral("123")));
    fill(QStringLiteral("Coffee"), QStringLiteral("12"));
    pictureOf(find<QDialog>(QStringLiteral("quick-dialog")), QStringLiteral("quick-dialog-ar"));
    addAndClose();
    ASSERT_EQ(office.state().tillOps.productsCreated.size(), 1);
    // The product is still created, but the three-character code is left out of the request
    // altogether, not sent as an empty list. The cart line below keeps it.
    EXPECT_FALSE(office.state().tillOps.productsCreated.last().contains("barcodes"));
    ASSERT_EQ(controller->cart().lines().size(), 1);
    EXPECT_EQ(controller->cart().lines().first().barcode, QStringLiteral("123"));
}

TEST_F(QuickProductTest, OnePressMakesOneProductAndARefusalKeepsTheEntries)
{
    setLanguage(QStringLiteral("en"));
    signInAs(QStringLiteral("u-owner"), QStringLiteral("1234"));
    ASSERT_TRUE(openQuick());
    // Opened without a barcode, so saving has to be switched on by hand before the barcode field
    // can be filled.
    ASSERT_TRUE(tap(QStringLiteral("quick-save")));
    ASSERT_TRUE(barcodeShown());
    setBarcode(QStringLiteral("55501"));
    fill(QStringLiteral("Olive oil"), QStringLiteral("20"));

    // The back office refuses once: the message shows and nothing is added.
    office.scriptOnce(QStringLiteral("/v1/products"),
                      FakeReply::error(409, QStringLiteral("product.barcode_taken"), QStringLiteral("الباركود مستخدم."),
                                       QStringLiteral("The barcode is taken.")));
    ASSERT_TRUE(tap(QStringLiteral("quick-add")));
    ASSERT_TRUE(waitFor([&] { return !errorLine().isEmpty(); }));
    EXPECT_EQ(errorLine(), QStringLiteral("The barcode is taken."));
    EXPECT_TRUE(controller->cart().isEmpty());
    // The entries must survive the refusal, because the second press below sends them without
    // typing them again.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("quick-barcode"))->text(), QStringLiteral("55501"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("quick-name"))->text(), QStringLiteral("Olive oil"));

    // Pressed again, then Enter in the fields while it runs: one product.
    ASSERT_TRUE(tap(QStringLiteral("quick-add")));
    // Read straight after the tap, without waiting, since the button has to be disabled while the
    // request is still running.
    EXPECT_FALSE(enabled(QStringLiteral("quick-add")));
    // Enter in a field is another way to submit that a disabled button alone would not stop, so it
    // is tried in both fields during the request.
    QTest::keyClick(find<QLineEdit>(QStringLiteral("quick-name")), Qt::Key_Return);
    QTest::keyClick(find<QLineEdit>(QStringLiteral("quick-barcode")), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !isOpen(); }));
    finishDialog();
    // Two requests are the refused one and the accepted one. A third would mean that an Enter got
    // through.
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/products")).size(), 2);
    EXPECT_EQ(office.state().tillOps.productsCreated.size(), 1);
    EXPECT_EQ(controller->cart().lines().size(), 1);
}

// At the till's own window sizes, in both languages, the fields, the price
// keys and Add are in view without scrolling, with a scanned barcode and
// the error line shown (the tallest state).
TEST_F(QuickProductTest, TheFieldsKeysAndAddFitTheTillsWindows)
{
    signInAs(QStringLiteral("u-owner"), QStringLiteral("1234"));
    QStringList controls{QStringLiteral("quick-name"), QStringLiteral("quick-save"), QStringLiteral("quick-barcode"),
                         QStringLiteral("retail-cancel"), QStringLiteral("quick-add"), QStringLiteral("quick-error"),
                         QLatin1String(t1ui::keys::NumpadDecimal), QLatin1String(t1ui::keys::NumpadBackspace)};
    // Adds the ten digit keys, so that a cut-off row of the pad is noticed whichever row it is.
    for (int digit = 0; digit <= 9; ++digit)
        controls << QLatin1String(t1ui::keys::NumpadKeyPrefix) + QString::number(digit);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            // The window and page take their size before the dialog opens, so it is laid out for
            // that size from the start.
            root->resize(size);
            page->setGeometry(root->rect());
            ASSERT_TRUE(openQuick(QStringLiteral("6291041500213")));
            // Pressed with the description and price still empty, which brings up the error line
            // and creates nothing, so the dialog stays open for measuring.
            ASSERT_TRUE(tap(QStringLiteral("quick-add")));
            ASSERT_FALSE(errorLine().isEmpty());
            flush();
            auto* open = find<QDialog>(QStringLiteral("quick-dialog"));
            EXPECT_TRUE(allWhollyShown(open, controls));
            // Checked apart from the controls, as they could all be in view while the dialog
            // itself is taller than the window.
            EXPECT_LE(open->height(), size.height());
            pictureOf(open, QStringLiteral("quick_fit_%1_%2").arg(language).arg(size.width()));
            open->reject();
            finishDialog();
            flush();
        }
    }
}
