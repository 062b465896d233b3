/*
 * Runs the print service against a fake till and judges the bytes it would send. The fixture fills
 * the host's source with sample data, and a test changes the printer settings there before it
 * prints. Jobs land in host.jobs, where they are decoded back to a picture and a count of drawer
 * pulses; a transport takes part only when a test sets host.transports. Service calls are awaited
 * to their end, so the checks that follow see the finished job. The preview dialog and the error
 * notice are tested as widgets.
 */
#include "fake_print_host.h"
#include "receipt_pictures.h"
#include "sample_docs.h"
#include "symbol_reader.h"

#include "async_wait.h"
#include "fake_printer/escpos_picture.h"
#include "fake_printer/fake_printer.h"
#include "hardware/device_printer_transport.h"
#include "print/esc_pos.h"
#include "print/z_report_builder.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "print/image_rgba.h"
#include "print/paper_width.h"
#include "print/receipt_builders.h"
#include "ui/printing/print_service.h"
#include "ui/printing/receipt_view.h"
#include "ui/printing/render_widget_image.h"
#include "ui/printing/printer_error_notice.h"

#include <QElapsedTimer>
#include <QLabel>

#include <gtest/gtest.h>

using namespace pos;

namespace {

const QString kNoPrinter = QStringLiteral("No receipt printer is set up. Set it up in Device status.");

class PrintServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t1ui::registerFonts();
        host.source = test::sampleSource();
    }

    // Runs the task to its end and returns the print error it threw, or nullopt if it finished
    // normally. An exception of another type is not caught here and fails the test, so callers
    // also prove that the error arrived as a PrinterException.
    std::optional<PrinterException> failure(QCoro::Task<void> task)
    {
        try {
            test::await(std::move(task));
        } catch (const PrinterException& e) {
            return e;
        }
        return std::nullopt;
    }

    ZReportData report() const
    {
        return zReportFrom(host.source, test::sampleShift(), test::sampleFigures(), false);
    }

    // Order matters: service takes a reference to host, so host must be built first and destroyed
    // last.
    test::FakePrintHost host;
    PrintService service{host};
};

TEST_F(PrintServiceTest, NoPrinterRefusesBeforeRendering)
{
    host.source.printer.kind = PrinterKind::none;
    EXPECT_EQ(failure(service.printDoc(test::sampleSale()))->messageEn(), kNoPrinter);
    EXPECT_EQ(failure(service.printZ(report()))->messageEn(), kNoPrinter);
    EXPECT_EQ(failure(service.printPreBill(test::samplePreBill()))->messageEn(), kNoPrinter);
    // Checked before testPrint, because the fake host records a job before it hands it to the
    // transport, so the refused test page ends up in the list.
    EXPECT_TRUE(host.jobs.isEmpty());
    // The test page has no check of its own: the transport refuses it.
    host.transports = devicePrinterTransportFactory(std::make_shared<WinPrint>(nullptr), std::make_shared<NativeHardware>());
    EXPECT_EQ(failure(service.testPrint())->messageEn(), kNoPrinter);
}

TEST_F(PrintServiceTest, BrowserKindIsBlocked)
{
    host.source.printer.kind = PrinterKind::browser;
    EXPECT_EQ(failure(service.printDoc(test::sampleSale()))->messageEn(),
              "The browser blocked the print window. Allow pop-ups for this site.");
    EXPECT_TRUE(host.jobs.isEmpty());
}

// A cash sale printed by the hook ends with the drawer pulse after the cut;
// its reprint does not pulse; the printer setting can refuse the pulse.
TEST_F(PrintServiceTest, DrawerPulseOnlyForTheSaleItself)
{
    // The hook and printDoc take the same flags. The first is set for the reprint, which adds the
    // copy mark; the third asks for the drawer pulse, which still needs openDrawer in the printer
    // settings.
    PrintReceiptHook hook = service.receiptHook();
    test::await(hook(test::sampleSale(), PrintFlags{false, false, true}));
    test::await(service.printDoc(test::sampleSale(), PrintFlags{true, false, false}));
    host.source.printer.openDrawer = false;
    test::await(hook(test::sampleSale(), PrintFlags{false, false, true}));
    ASSERT_EQ(host.jobs.size(), 3);
    // Four bytes of cut, then five of drawer pulse. The length 9 is given because the bytes
    // contain a zero, at which a plain C string would end after six.
    EXPECT_TRUE(host.jobs[0].endsWith(QByteArray("\x1D\x56\x42\x30\x1B\x70\x00\x19\xFA", 9)));
    EXPECT_EQ(test::readEscPos(host.jobs[0]).drawerPulses, 1);
    EXPECT_EQ(test::readEscPos(host.jobs[1]).drawerPulses, 0);
    EXPECT_EQ(test::readEscPos(host.jobs[2]).drawerPulses, 0);
    EXPECT_GT(test::readEscPos(host.jobs[1]).picture.height(), test::readEscPos(host.jobs[0]).picture.height()); // "نسخة"
}

// Whatever fails while the hook lays out or sends comes back as the print
// error; a transport's own error keeps its texts.
TEST_F(PrintServiceTest, HookReportsEveryFailureAsAPrintError)
{
    PrintReceiptHook hook = service.receiptHook();
    LocalDoc broken = test::sampleSale();
    // Text where a number belongs makes the layout throw before anything is sent. The hook must
    // wrap that in the general message and keep the original as cause().
    broken.json["lines"][0]["quantity"] = "two";
    const auto layout = failure(hook(broken, {}));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->messageEn(), "The receipt could not be printed. The sale is saved; reprint it from Receipts.");
    EXPECT_TRUE(layout->cause().has_value());
    EXPECT_TRUE(host.jobs.isEmpty());

    host.source.printer.kind = PrinterKind::windows; // no printer name
    host.transports = devicePrinterTransportFactory(std::make_shared<WinPrint>(nullptr), std::make_shared<NativeHardware>());
    // This time the error starts in the transport as a PrinterException, so its own text has to
    // come through unchanged.
    EXPECT_EQ(failure(hook(test::sampleSale(), {}))->messageEn(), "Choose the printer in «Receipt printer».");
}

TEST_F(PrintServiceTest, ZReportKeepsItsLineBreaksOn58mm)
{
    test::await(service.printZ(report()));
    host.source.printer.paper = QStringLiteral("58");
    test::await(service.printZ(report()));
    // The check treats 8 rows of trim margin as not shrinking with the paper: it takes them off,
    // scales the rest by 2 / 3 and adds them back. 1208 rows on 80 mm should give 1200 x 384 / 576
    // + 8 = 808 on 58 mm, within 3. An extra or missing text line would miss that by more.
    const QImage wide = test::readEscPos(host.jobs[0]).picture;
    const QImage narrow = test::readEscPos(host.jobs[1]).picture;
    EXPECT_EQ(wide.width(), 576);
    EXPECT_EQ(narrow.width(), 384);
    // The same layout reduced by 384 / 576 (give or take the trim margin).
    EXPECT_NEAR(narrow.height(), (wide.height() - 8) * 384 / 576 + 8, 3);
}

// A receipt sent to the network printer comes back as a picture whose QR is
// the invoice's QR text.
TEST_F(PrintServiceTest, NetworkReceiptCarriesTheInvoiceQr)
{
    test::FakePrinter printer;
    ASSERT_TRUE(printer.listening());
    host.source.printer.kind = PrinterKind::network;
    host.source.printer.address = printer.address();
    host.transports = devicePrinterTransportFactory(std::make_shared<WinPrint>(nullptr), std::make_shared<NativeHardware>());
    test::await(service.printDoc(test::sampleSale()));
    // The send can end before the fake printer has turned the bytes into a picture, so the event
    // loop runs on for up to 10 s. On a timeout the size check below fails instead of the test
    // hanging.
    QElapsedTimer timer;
    timer.start();
    while (printer.pictures().isEmpty() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    ASSERT_EQ(printer.pictures().size(), 1);
    const QStringList read = test::zbarRead(test::bitmapOf(printer.pictures().first()), QStringLiteral("network"));
    EXPECT_TRUE(read.contains(test::sampleInvoiceQr()));
    EXPECT_EQ(printer.jobs().first(), host.jobs.first());
}

// A receipt taller than one picture may be (hundreds of lines) prints
// whole: its totals and QR reach the paper.
TEST_F(PrintServiceTest, LongReceiptPrintsWhole)
{
    test::await(service.printDoc(test::sampleSale(true, 900)));
    ASSERT_EQ(host.jobs.size(), 1);
    const QImage picture = test::readEscPos(host.jobs[0]).picture;
    // The limit is 20000 layout pixels in dots: 20000 x 576 / 302 = 38145 rows.
    EXPECT_GT(picture.height(), 20000 * 576 / 302) << "longer than one picture of the page";
    // The QR stands near the end, so the last 4000 rows are enough for zbar; min keeps the copy
    // from starting above row 0.
    const int tail = std::min(picture.height(), 4000);
    const QImage bottom = picture.copy(0, picture.height() - tail, picture.width(), tail);
    const QStringList read = test::zbarRead(test::bitmapOf(bottom), QStringLiteral("long_receipt"));
    EXPECT_TRUE(read.contains(test::sampleInvoiceQr()));
}

// Painted in bands, the page is the bitmap of one picture of it, with no
// seam where the bands meet.
TEST_F(PrintServiceTest, BandsJoinWithoutASeam)
{
    for (const PaperWidth paper : {PaperWidth::mm80, PaperWidth::mm58}) {
        SCOPED_TRACE(paper == PaperWidth::mm80 ? "80" : "58");
        const PaperMetrics& metrics = paperMetrics(paper);
        ReceiptView whole(receiptFromDoc(host.source, test::sampleSale(true, 6), false, false), paper, false);
        const QImage image = renderWidgetImage(whole, metrics.layoutWidth, qreal(metrics.dots) / metrics.layoutWidth);
        const MonoBitmap expected = rgbaToMono(imageRgba(image), image.width(), image.height(), metrics.dots);
        // A second view of the same data, so the first rendering cannot influence the banded one.
        ReceiptView banded(receiptFromDoc(host.source, test::sampleSale(true, 6), false, false), paper, false);
        const MonoBitmap bands = renderWidgetMono(banded, metrics.layoutWidth, metrics.dots, 37);
        ASSERT_EQ(bands.width, expected.width);
        ASSERT_EQ(bands.height, expected.height);
        // A band painted with its offset may round an edge the other way
        // (a dot here and there); a seam would lose or repeat whole rows.
        int differing = 0;
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x)
                differing += bands.black(x, y) != expected.black(x, y);
        }
        // One dot in 2000 may differ: a picture of 576 x 2000 dots allows 576, a single row's
        // worth. A lost or repeated row shifts what lies below it, which in text changes many
        // more.
        EXPECT_LE(differing, expected.width * expected.height / 2000);
    }
}

TEST_F(PrintServiceTest, PreBillAndTestPage)
{
    test::await(service.printPreBill(test::samplePreBill(), QStringLiteral("12")));
    host.source.device.reset();
    test::await(service.testPrint());
    ASSERT_EQ(host.jobs.size(), 2);
    EXPECT_EQ(test::readEscPos(host.jobs[0]).drawerPulses, 0);
    const QStringList read = test::zbarRead(test::bitmapOf(test::readEscPos(host.jobs[1]).picture), QStringLiteral("test_page"));
    EXPECT_TRUE(read.contains(PrintService::testPageUrl()));
    EXPECT_TRUE(read.contains(QStringLiteral("N00-D00-TEST")));
}

TEST(PrinterErrorNoticeTest, ShowsTheUiLanguage)
{
    QWidget window;
    window.resize(800, 600);
    // The child has no locale of its own, so setting the window's locale below reaches it as well.
    auto* child = new QWidget(&window);
    const PrinterException error(QStringLiteral("عربي"), QStringLiteral("English"));
    showPrinterError(child, error);
    auto* notice = window.findChild<QLabel*>(QStringLiteral("printer-error"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "عربي");
    window.setLocale(QLocale(QLocale::English));
    showPrinterError(child, error);
    QCoreApplication::processEvents();
    // processEvents does not carry out deleteLater here, so deferred deletes are sent by hand. A
    // replaced notice is then really gone, and the count of 1 shows that notices do not pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto notices = window.findChildren<QLabel*>(QStringLiteral("printer-error"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first()->text(), "English");
    showPrinterError(nullptr, error); // nothing to show it on
}

} // namespace

#include "ui/printing/receipt_preview_dialog.h"

#include "t1_ui/components/t1_button.h"

#include <QAccessible>
#include <QTest>

namespace {

TEST_F(PrintServiceTest, PreviewPrintsACopyAndSwitchesToGift)
{
    ReceiptPreviewDialog dialog(host, service, test::sampleSale(), false);
    EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("receipt-preview")), nullptr);
    auto* gift = dialog.findChild<t1ui::T1Button*>(QStringLiteral("preview-gift"));
    auto* print = dialog.findChild<t1ui::T1Button*>(QStringLiteral("preview-print"));
    ASSERT_NE(gift, nullptr);
    ASSERT_NE(print, nullptr);
    // The label names the receipt a click switches to, not the one on view.
    EXPECT_EQ(gift->label(), "إيصال هدية");
    QTest::mouseClick(gift, Qt::LeftButton, {}, gift->rect().center());
    EXPECT_TRUE(dialog.gift());
    EXPECT_EQ(gift->label(), "إيصال عادي");
    QTest::mouseClick(print, Qt::LeftButton, {}, print->rect().center());
    // Both conditions are needed: the fake records the job before the send coroutine ends, and the
    // dialog on the stack must not be destroyed while it is busy.
    ASSERT_TRUE(test::waitFor([&] { return !dialog.busy() && host.jobs.size() == 1; }));
    EXPECT_EQ(test::readEscPos(host.jobs[0]).drawerPulses, 0); // reprints never pulse

    ReceiptPreviewDialog refund(host, service, test::sampleRefund(), false);
    EXPECT_EQ(refund.findChild<t1ui::T1Button*>(QStringLiteral("preview-gift")), nullptr);
    host.source.printer.kind = PrinterKind::none;
    ReceiptPreviewDialog unset(host, service, test::sampleSale(), false);
    EXPECT_FALSE(unset.findChild<t1ui::T1Button*>(QStringLiteral("preview-print"))->isEnabled());
}

// The preview is closed from a button of its own, named for assistive
// tools, without a window manager's title bar.
TEST_F(PrintServiceTest, PreviewClosesFromItsOwnButton)
{
    ReceiptPreviewDialog dialog(host, service, test::sampleRefund(), false);
    EXPECT_TRUE(dialog.title().endsWith(test::sampleRefund().localNumber)) << dialog.title().toStdString();
    t1ui::T1Button* close = dialog.closeButton();
    ASSERT_NE(close, nullptr);
    // open() returns at once, unlike exec(), so the test can go on to click.
    dialog.open();
    ASSERT_TRUE(close->isVisible());
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(close);
    ASSERT_NE(named, nullptr);
    EXPECT_FALSE(named->text(QAccessible::Name).isEmpty());
    QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
