/*
 * Completes a sale through the payment screen and checks what the done view then offers: print
 * buttons that follow the printer setting, failures put into words, a receipt preview that depends
 * on width, and an offline notice that follows the connection. Tests first fill the cart with
 * sell(), then call sold(), which opens payment, adds the payment and hands back the view, or null
 * if a step failed.
 */
#include "payment_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

// Settings of a receipt printer on the network (the fake printer takes its jobs).
PrinterConfig networkPrinter(const PrinterConfig& current)
{
    // Starts from the current settings, so fields not set below keep their values.
    PrinterConfig config = current;
    config.kind = PrinterKind::network;
    config.address = QStringLiteral("10.0.0.9");
    config.autoPrint = false;
    return config;
}

} // namespace

class DoneViewTest : public PaymentFixture {
protected:
    // Sells the cart for cash and waits for the done view.
    DoneView* sold()
    {
        if (!open())
            return nullptr;
        if (!tap(QStringLiteral("pay-add")))
            return nullptr;
        // If the wait runs out, the lookup below gives null and the caller's assertion fails.
        waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; });
        QCoreApplication::processEvents();
        return find<DoneView>(QStringLiteral("sale-done"));
    }
};

TEST_F(DoneViewTest, PrintButtonsNeedAReceiptPrinter)
{
    sell(QStringLiteral("p-100"));
    ASSERT_TRUE(sold());
    EXPECT_FALSE(enabled(QStringLiteral("done-print")));
    EXPECT_FALSE(enabled(QStringLiteral("done-gift")));
    EXPECT_TRUE(enabled(QStringLiteral("done-new")));

    // Set while the done view is already open, so the buttons must react to the change, not just
    // read the setting when built.
    await(controller->setPrinter(networkPrinter(controller->printer())));
    QCoreApplication::processEvents();
    EXPECT_TRUE(enabled(QStringLiteral("done-print")));
    EXPECT_TRUE(enabled(QStringLiteral("done-gift")));
}

TEST_F(DoneViewTest, ReprintsPrintAndTheirFailuresAreShown)
{
    setLanguage(QStringLiteral("en"));
    await(controller->setPrinter(networkPrinter(controller->printer())));
    sell(QStringLiteral("p-100"));
    ASSERT_TRUE(sold());
    // Counted after the sale, so only jobs from the two taps are measured.
    const qsizetype before = printer.jobs().size();

    ASSERT_TRUE(tap(QStringLiteral("done-print")));
    ASSERT_TRUE(waitFor([&] { return printer.jobs().size() == before + 1; }));
    ASSERT_TRUE(tap(QStringLiteral("done-gift")));
    ASSERT_TRUE(waitFor([&] { return printer.jobs().size() == before + 2; }));

    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {{"receipt", "done-print"}, {"gift", "done-gift"}};
    // A reprint's failure is a notice, a gift receipt's the printer notice.
    auto shown = [&] { return printerNotice().isEmpty() ? noticeText() : printerNotice(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer.setFailure(PrinterException(QStringLiteral("الورق خلص."), QStringLiteral("The paper ran out.")));
        ASSERT_TRUE(tap(QString::fromLatin1(c.key)));
        ASSERT_TRUE(waitFor([&] { return shown() == QLatin1String("The paper ran out."); }));
        printer.setFailure(std::nullopt);
        // Both cases expect the same words, so a notice left over from the receipt would satisfy
        // the gift receipt's wait before its own failure appeared.
        NoticeHost::maybeOf(root.get())->hide();
        // Deleting null does nothing, so this line also suits a case that raised no printer
        // notice.
        delete find(QStringLiteral("printer-error"));
        EXPECT_TRUE(find(QStringLiteral("sale-done"))->isVisible());
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DoneViewTest, TheReceiptPreviewNeedsAWideScreen)
{
    struct Case {
        const char* name;
        int width;
        bool preview;
    };
    const Case cases[] = {{"narrow_700", 700, false}, {"wide_1024", 1024, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->resize(c.width, 768);
        sell(QStringLiteral("p-100"));
        ASSERT_TRUE(sold());
        EXPECT_EQ(find(QStringLiteral("done-receipt")) != nullptr, c.preview);
        // Ends this sale and takes its result before the next width sells again.
        ASSERT_TRUE(tap(QStringLiteral("done-new")));
        ASSERT_TRUE(result().has_value());
        QCoreApplication::processEvents();
    }
}

TEST_F(DoneViewTest, TheOfflineNoticeFollowsTheConnection)
{
    sell(QStringLiteral("p-100"));
    ASSERT_TRUE(sold());
    // isHidden() reads the widget's own state, whatever the visibility of its parents.
    EXPECT_TRUE(find(QStringLiteral("done-offline"))->isHidden());
    controller->networkDown();
    QCoreApplication::processEvents();
    EXPECT_FALSE(find(QStringLiteral("done-offline"))->isHidden());
}
