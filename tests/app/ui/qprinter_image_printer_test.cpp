#include "async_wait.h"
#include "fake_print_host.h"
#include "fake_printer/fake_printer.h"
#include "hardware/device_printer_transport.h"
#include "hardware/system_print_channel.h"
#include "print/esc_pos.h"
#include "ui/printing/qprinter_image_printer.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

TEST(QPrinterImagePrinterTest, RefusesBadPicturesAndUnknownPrinters)
{
    EXPECT_EQ(printImageWithQPrinter(QStringLiteral("P"), 577, 2, QByteArray(144, '\0'), 80), "win_dc");
    EXPECT_EQ(printImageWithQPrinter(QStringLiteral("P"), 0, 2, QByteArray(), 80), "win_dc");
    EXPECT_EQ(printImageWithQPrinter(QStringLiteral("no-such-printer-here"), 8, 1, QByteArray(1, '\0'), 80), "win_not_found");
}

// Driver mode on a system printer through the private CUPS server (started by
// scripts/test.d/40-cups.sh): the picture goes through Qt's print support as
// a document, and the drawer pulse follows raw, both reaching the queue's
// loopback device.
TEST(CupsDriverModeTest, PictureThenRawDrawerPulse)
{
    const QString queue = qEnvironmentVariable("T1_CUPS_QUEUE");
    const int port = qEnvironmentVariableIntValue("T1_CUPS_LISTEN_PORT");
    if (queue.isEmpty() || port == 0)
        GTEST_SKIP() << "no private CUPS server here: scripts/test.d/40-cups.sh starts one and runs these tests";
    test::FakePrinter device(static_cast<quint16>(port));
    ASSERT_TRUE(device.listening());
    auto channel = std::make_shared<SystemPrintChannel>(qprinterImagePrinter());
    PrinterConfig config;
    config.kind = PrinterKind::windows;
    config.address = queue;
    config.mode = QStringLiteral("driver");
    DevicePrinterTransport transport(config, std::make_shared<WinPrint>(channel), std::make_shared<NativeHardware>());
    MonoBitmap picture{576, 200, QByteArray(72 * 200, '\x0F')};
    test::await(transport.send(receiptJob(picture, true)), std::chrono::seconds(60));
    ASSERT_TRUE(test::waitFor([&] { return device.jobs().size() >= 2; }));
    EXPECT_GT(device.jobs()[0].size(), 100); // the document the driver path made
    EXPECT_EQ(device.jobs()[1], drawerJob());
}

} // namespace
