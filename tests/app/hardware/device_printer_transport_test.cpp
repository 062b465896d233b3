/*
 * Sends print jobs through DevicePrinterTransport and checks where they end up and how failures
 * are worded. Network printers are played by a fake printer on a real socket, system and serial
 * printers by a fake channel that records its calls, and the iMin printer by fake USB hardware. A
 * failed send ends in a PrinterException with a text for the cashier, whereas a failed probe
 * returns a health value and a detail. The last tests cover when a job holds a drawer pulse.
 */
#include "fake_print_channel.h"

#include "async_wait.h"
#include "refusing_port.h"
#include "fake_printer/fake_printer.h"
#include "hardware/device_printer_transport.h"
#include "hardware/job_for.h"
#include "print/esc_pos.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace pos;
using pos::test::FakePrintChannel;
using pos::test::FakePrinter;

namespace {

const QString kUnreachable = QStringLiteral("Could not reach the printer. Check it is on and on the same network.");
const QString kUnavailable = QStringLiteral("This printer type is not available on this device.");

// Draws full-width black lines on the even rows and leaves the odd rows blank, so pictures of
// different sizes can be made without image files.
MonoBitmap stripes(int width, int height)
{
    // Rows are padded to whole bytes: 576 dots need (576 + 7) / 8 = 72 bytes, so 300 rows take
    // 21,600.
    MonoBitmap b{width, height, QByteArray(qsizetype((width + 7) / 8) * height, '\0')};
    for (int y = 0; y < height; y += 2)
        std::fill_n(b.bits.data() + qsizetype(y) * b.bytesPerRow(), b.bytesPerRow(), char(0xFF));
    return b;
}

class TransportTest : public ::testing::Test {
protected:
    // Each call builds a new transport on the fixture's one channel, so a test can script the
    // channel and read its calls afterwards. The mode is raw ESC/POS unless a test asks for the
    // driver.
    DevicePrinterTransport transport(PrinterKind kind, const QString& address, const QString& mode = QStringLiteral("escpos"))
    {
        PrinterConfig config;
        config.kind = kind;
        config.address = address;
        config.mode = mode;
        return DevicePrinterTransport(config, std::make_shared<WinPrint>(channel), std::make_shared<NativeHardware>());
    }

    // The PrinterException a send ends with, or nothing.
    std::optional<PrinterException> sendError(DevicePrinterTransport t, const QByteArray& job = drawerJob())
    {
        // The transport was taken by value and lives in this method until the send has ended.
        // Exceptions other than PrinterException aren't caught, so a failure that was not
        // translated breaks the test.
        try {
            test::await(t.send(job));
        } catch (const PrinterException& e) {
            return e;
        }
        return std::nullopt;
    }

    std::shared_ptr<FakePrintChannel> channel = std::make_shared<FakePrintChannel>();
};

TEST_F(TransportTest, NetworkJobArrivesWhole)
{
    FakePrinter printer;
    ASSERT_TRUE(printer.listening());
    const QByteArray job = receiptJob(stripes(576, 300), true);
    test::await(transport(PrinterKind::network, printer.address()).send(job));
    // The sender can be done before the fake printer has taken in the last bytes, so the job is
    // waited for and not read at once.
    ASSERT_TRUE(test::waitUntil([&] { return !printer.jobs().isEmpty(); }));
    ASSERT_EQ(printer.jobs().size(), 1);
    EXPECT_EQ(printer.jobs().first(), job);
    // The fake also decodes the picture from the job, which shows that the bytes make sense to a
    // printer and not only that they arrived.
    EXPECT_EQ(printer.pictures().first().size(), QSize(576, 300));
}

TEST_F(TransportTest, RefusalsBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        PrinterKind kind;
        const char* address;
        const char* english;
    };
    // The type alone doesn't decide the text. An iMin printer without an address is searched for
    // on USB and not found, while the same type with an address is unavailable; a browser printer
    // counts as none even though it has an address.
    const Case cases[] = {
        {"none", PrinterKind::none, "", "No receipt printer is set up. Set it up in Device status."},
        {"browser", PrinterKind::browser, "x", "No receipt printer is set up. Set it up in Device status."},
        {"windows_unset", PrinterKind::windows, "", "Choose the printer in «Receipt printer»."},
        {"serial_unset", PrinterKind::serial, "", "Choose the COM port in «Receipt printer»."},
        {"imin_not_found", PrinterKind::imin, "", "The iMin built-in printer was not found on USB."},
        {"bluetooth", PrinterKind::bluetooth, "AA:BB", "This printer type is not available on this device."},
        {"usb", PrinterKind::usb, "dev", "This printer type is not available on this device."},
        {"imin_named", PrinterKind::imin, "dev", "This printer type is not available on this device."},
        {"sunmi", PrinterKind::sunmi, "", "This printer type is not available on this device."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = sendError(transport(c.kind, QString::fromLatin1(c.address)));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->messageEn(), QString::fromUtf8(c.english));
    }
    // Covers all rows at once: the Windows and serial ones must be refused for their empty address
    // before the channel is called.
    EXPECT_TRUE(channel->calls.isEmpty());
}

// A printer that drops the connection part-way through a job printed only
// part of it: the job failed, whatever Qt did with the bytes it still held.
TEST_F(TransportTest, NetworkJobCutShortIsAnError)
{
    FakePrinter printer;
    ASSERT_TRUE(printer.listening());
    // The fake breaks the connection after 65,536 bytes, a small part of the 40 MiB job below.
    printer.setCutAfter(64 * 1024);
    // Larger than what the kernel buffers on both ends of a loopback link can
    // hold, so the reset arrives while bytes are still waiting to be sent.
    const QByteArray job(40 * 1024 * 1024, '\x1b');
    const auto error = sendError(transport(PrinterKind::network, printer.address()), job);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->messageEn(), kUnreachable);
    // The part that did arrive is recorded as a job as well. Its being shorter proves that the
    // connection was cut in the middle and not refused at the start.
    ASSERT_TRUE(test::waitUntil([&] { return !printer.jobs().isEmpty(); }));
    EXPECT_LT(printer.jobs().first().size(), job.size());
}

TEST_F(TransportTest, NetworkFailuresAreUnreachable)
{
    // Keeps hold of a port that refuses connections for as long as the object lives, so the test
    // doesn't have to guess a free number.
    const test::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    // A refused connection, an address without a host and no address at all share one text. Unlike
    // Windows and serial printers, a network printer has no separate text for a missing address.
    for (const QString& address : {dead, QStringLiteral(":9100"), QString()}) {
        SCOPED_TRACE(address.toStdString());
        const auto error = sendError(transport(PrinterKind::network, address));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->messageEn(), kUnreachable);
        // The cashier's text is the same for all three, so the cause is what still tells them
        // apart.
        EXPECT_TRUE(error->cause().has_value());
        EXPECT_TRUE(error->toString().startsWith(QStringLiteral("PrinterException(Could not reach the printer.")));
    }
}

TEST_F(TransportTest, NetworkProbeReadsThePaperSensor)
{
    FakePrinter printer;
    // An empty answer means that the fake printer stays silent when asked for its status.
    struct Case {
        std::optional<quint8> answer;
        PrinterHealth health;
        std::optional<QString> detail;
    };
    // In an ESC/POS status byte, bits 1 and 4 are set and bits 0 and 7 clear, so value & 0x93 must
    // be 0x12. That holds for the first five bytes and fails for the last five. Paper is out only
    // when both bits of 0x60 are set: 0x72 has both, 0x32 and 0x52 one each. An unusable answer
    // still counts as ready, with no-status as the detail, since the printer could be reached.
    const Case cases[] = {
        {0x12, PrinterHealth::ready, std::nullopt},
        {0x72, PrinterHealth::paperOut, std::nullopt},
        {0x32, PrinterHealth::ready, std::nullopt},  // one paper-end bit alone
        {0x52, PrinterHealth::ready, std::nullopt},
        {0x1E, PrinterHealth::ready, std::nullopt},  // paper near its end
        {std::nullopt, PrinterHealth::ready, QStringLiteral("no-status")},
        // A byte whose fixed bits are wrong is not a status at all.
        {0xFF, PrinterHealth::ready, QStringLiteral("no-status")},
        {0x00, PrinterHealth::ready, QStringLiteral("no-status")},
        {0x60, PrinterHealth::ready, QStringLiteral("no-status")},
        {0x20, PrinterHealth::ready, QStringLiteral("no-status")},
        {0xF3, PrinterHealth::ready, QStringLiteral("no-status")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.value_or(0));
        printer.setStatusByte(c.answer);
        const PrinterProbe probe = test::await(transport(PrinterKind::network, printer.address()).probe());
        EXPECT_EQ(probe.health, c.health);
        EXPECT_EQ(probe.detail, c.detail);
    }
    // Asking for the status must not count as a print job.
    EXPECT_TRUE(printer.jobs().isEmpty());

    const test::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    // The same dead address that makes a send throw gives an offline result here, with the reason
    // in the detail.
    const PrinterProbe offline = test::await(transport(PrinterKind::network, dead).probe());
    EXPECT_EQ(offline.health, PrinterHealth::offline);
    EXPECT_TRUE(offline.detail.has_value());
}

TEST_F(TransportTest, SystemPrinterEscPosModeSendsRaw)
{
    // The transport must hand the job over unchanged, so the bytes are compared with the whole job
    // and not just with its picture.
    const QByteArray job = receiptJob(stripes(576, 20), false);
    test::await(transport(PrinterKind::windows, QStringLiteral("POS-80")).send(job));
    ASSERT_EQ(channel->calls.size(), 1);
    EXPECT_EQ(channel->calls[0].method, "raw");
    EXPECT_EQ(channel->calls[0].args.value("printer").toString(), "POS-80");
    EXPECT_EQ(channel->calls[0].args.value("bytes").toByteArray(), job);
}

// Driver mode prints the picture through the driver; a pulse in the job
// still reaches the drawer, raw, after it (never dropped in silence).
TEST_F(TransportTest, DriverModeSendsPictureThenDrawerPulse)
{
    struct Case {
        const char* name;
        QByteArray job;
        QStringList methods;
    };
    // The second argument of receiptJob adds the pulse. With it the job is split into a picture
    // for the driver and a raw send; a job with no picture must not cause an empty page.
    const Case cases[] = {
        {"receipt_with_pulse", receiptJob(stripes(576, 20), true), {"image", "raw"}},
        {"receipt", receiptJob(stripes(576, 20), false), {"image"}},
        {"drawer_only", drawerJob(), {"raw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The channel is shared by all rows, so the calls of the row before have to go first.
        channel->calls.clear();
        PrinterConfig config;
        test::await(transport(PrinterKind::windows, QStringLiteral("Office"), QStringLiteral("driver")).send(c.job));
        QStringList methods;
        for (const auto& call : channel->calls)
            methods << call.method;
        // Compares the order as well as the methods: the picture has to come before the pulse.
        EXPECT_EQ(methods, c.methods);
        for (const auto& call : channel->calls) {
            if (call.method == "image") {
                EXPECT_EQ(call.args.value("width").toInt(), 576);
                EXPECT_EQ(call.args.value("height").toInt(), 20);
                EXPECT_EQ(call.args.value("paperMm").toInt(), 80);
            } else {
                // Only the pulse is sent raw. Sending the whole job here would print the receipt a
                // second time.
                EXPECT_EQ(call.args.value("bytes").toByteArray(), drawerJob());
            }
        }
    }
}

TEST_F(TransportTest, ChannelErrorsBecomeTheCashiersTexts)
{
    struct Case {
        const char* code;
        const char* english;
    };
    // Known channel codes have a text of their own. An unknown one such as weird goes into a
    // general sentence that shows the code.
    const Case cases[] = {
        {"win_not_found", "The printer is no longer in Windows. Open «Receipt printer» and choose it again."},
        {"win_write", "Sending to the printer stopped. Check the cable and that the printer is on, then retry."},
        {"com_open", "Could not open the COM port. Check the printer is on (and paired in Windows for Bluetooth) and no other program uses the port."},
        {"weird", "Printing failed (weird)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The script captures the row by reference, so it is replaced on each turn and again after
        // the loop, before it could outlive the table.
        channel->script = [&](const FakePrintChannel::Call&) -> QVariant {
            throw ChannelError(QString::fromLatin1(c.code), QString::fromLatin1(c.code));
        };
        const auto error = sendError(transport(PrinterKind::serial, QStringLiteral("ttyUSB0")));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->messageEn(), QString::fromUtf8(c.english));
    }
    // A channel that doesn't know the method is different from one that fails: it means that the
    // printer type isn't available here.
    channel->script = [](const FakePrintChannel::Call& call) -> QVariant { throw ChannelMissingError(call.method); };
    EXPECT_EQ(sendError(transport(PrinterKind::windows, QStringLiteral("P")))->messageEn(), kUnavailable);
}

TEST_F(TransportTest, SerialSendsAtTheSetSpeed)
{
    // Built by hand because the fixture's helper has no way to set the speed.
    PrinterConfig config;
    config.kind = PrinterKind::serial;
    config.address = QStringLiteral("ttyUSB0");
    config.baud = 115200;
    DevicePrinterTransport t(config, std::make_shared<WinPrint>(channel), std::make_shared<NativeHardware>());
    test::await(t.send(drawerJob()));
    ASSERT_EQ(channel->calls.size(), 1);
    EXPECT_EQ(channel->calls[0].method, "com.send");
    EXPECT_EQ(channel->calls[0].args.value("port").toString(), "ttyUSB0");
    EXPECT_EQ(channel->calls[0].args.value("baud").toInt(), 115200);
}

TEST_F(TransportTest, SystemPrinterProbe)
{
    struct Case {
        const char* name;
        QVariant reply;
        PrinterHealth health;
    };
    // Out of paper wins over offline when both are reported, since it tells the cashier what to
    // do. Keys that are missing count as false, and an empty reply counts as ready.
    const Case cases[] = {
        {"ready", QVariantMap{{"offline", false}, {"paperOut", false}, {"error", false}, {"jobs", 0}}, PrinterHealth::ready},
        {"paper", QVariantMap{{"offline", true}, {"paperOut", true}}, PrinterHealth::paperOut},
        {"offline", QVariantMap{{"offline", true}}, PrinterHealth::offline},
        {"error", QVariantMap{{"error", true}}, PrinterHealth::offline},
        {"null", QVariant(), PrinterHealth::ready},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel->script = [&](const FakePrintChannel::Call&) { return c.reply; };
        EXPECT_EQ(test::await(transport(PrinterKind::windows, QStringLiteral("P")).probe()).health, c.health);
    }
    // A channel error during a probe is turned into offline with a detail; it doesn't reach the
    // caller as an exception.
    channel->script = [](const FakePrintChannel::Call&) -> QVariant { throw ChannelError("win_open", "win_open"); };
    const PrinterProbe failed = test::await(transport(PrinterKind::windows, QStringLiteral("P")).probe());
    EXPECT_EQ(failed.health, PrinterHealth::offline);
    EXPECT_TRUE(failed.detail.has_value());
    // The script that throws is still in place, so a call to the channel would give offline. The
    // expected result shows that the missing address is noticed first.
    EXPECT_EQ(test::await(transport(PrinterKind::windows, QString()).probe()).health, PrinterHealth::notConfigured);
    EXPECT_EQ(test::await(transport(PrinterKind::none, QString()).probe()).health, PrinterHealth::notConfigured);
    // Even with an address set, a serial printer's state is given as unknown, not guessed as ready
    // or offline.
    EXPECT_EQ(test::await(transport(PrinterKind::serial, QStringLiteral("x")).probe()).health, PrinterHealth::unknown);
}

TEST(JobForTest, DrawerPulseOnlyWhenAskedAndAllowed)
{
    const MonoBitmap page = stripes(576, 40);
    PrinterConfig allowed;
    PrinterConfig refused;
    // The setting is the shop's veto: it wins even when the job asks for the drawer. The other
    // config keeps the default, which allows it.
    refused.openDrawer = false;
    EXPECT_TRUE(jobKicksDrawer(jobFor(page, allowed, true)));
    EXPECT_FALSE(jobKicksDrawer(jobFor(page, allowed, false)));
    EXPECT_FALSE(jobKicksDrawer(jobFor(page, refused, true)));
    EXPECT_TRUE(jobKicksDrawer(drawerJob()));
    // ESC p inside the picture's data is not a pulse.
    MonoBitmap tricky{576, 1, QByteArray(72, '\0')};
    // These two bytes are ESC and p, the start of a pulse command, placed as the first sixteen
    // dots of the picture. A plain search for the pair would find them, so the check has to skip
    // picture data.
    tricky.bits[0] = 0x1B;
    tricky.bits[1] = 0x70;
    EXPECT_FALSE(jobKicksDrawer(receiptJob(tricky, false)));
}

} // namespace

namespace {

// A handheld's hardware side: one USB device list and a record of sends.
class FakeHardware : public NativeHardware {
public:
    QCoro::Task<QList<UsbDevice>> usbDevices() const override { co_return devices; }
    // Name and bytes are taken by value because a coroutine may run after the caller's arguments
    // are gone.
    QCoro::Task<void> usbSend(QString deviceName, QByteArray bytes) const override
    {
        sent.append({deviceName, bytes});
        co_return;
    }
    QList<UsbDevice> devices;
    // Has to be mutable, since usbSend is const in the base class and still needs to record what
    // it was given.
    mutable QList<std::pair<QString, QByteArray>> sent;
};

TEST(IminTransportTest, FindsTheBuiltInPrinterByVendor)
{
    auto hardware = std::make_shared<FakeHardware>();
    // The wanted printer is listed second, so simply taking the first USB device would fail the
    // test.
    hardware->devices = {UsbDevice{"/dev/bus/usb/001/002", "Other", 1208}, UsbDevice{"/dev/bus/usb/001/005", "iMin", 1305}};
    PrinterConfig config;
    // The address stays empty, which is what makes the transport look through the USB devices.
    config.kind = PrinterKind::imin;
    // The Windows side gets no channel at all, because this job has to go out through usbSend.
    DevicePrinterTransport transport(config, std::make_shared<WinPrint>(nullptr), hardware);
    test::await(transport.send(drawerJob()));
    ASSERT_EQ(hardware->sent.size(), 1);
    EXPECT_EQ(hardware->sent[0].first, "/dev/bus/usb/001/005");
    EXPECT_EQ(hardware->sent[0].second, drawerJob());
}

} // namespace
