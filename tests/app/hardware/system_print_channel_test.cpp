/*
 * Exercises the system print channel along its two outlets: serial ports, with a pseudo-terminal
 * as the printer, and CUPS queues, with a loopback listener as the device. Argument checks go
 * through call(), which turns the channel's exceptions into codes. The whole-job tests start
 * higher up, at DevicePrinterTransport and WinPrint, and compare the bytes that arrive at the far
 * end. The CUPS tests take their queue and port from the environment and are skipped without them.
 */
#include "fake_print_channel.h"

#include "async_wait.h"
#include "fake_printer/fake_printer.h"
#include "hardware/cups_printers.h"
#include "hardware/device_printer_transport.h"
#include "hardware/system_print_channel.h"
#include "print/esc_pos.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace pos;

namespace {

// The channel's reply, or the error code it failed with.
struct Outcome {
    QVariant value;
    // Empty on success; "<missing>" marks a method that the channel does not handle.
    QString code;
    QString message;
};

Outcome call(SystemPrintChannel& channel, const QString& method, const QVariant& args)
{
    try {
        return Outcome{test::await(channel.invoke(method, args)), {}, {}};
    } catch (const ChannelError& e) {
        return Outcome{{}, e.code(), e.message()};
    } catch (const ChannelMissingError&) {
        return Outcome{{}, QStringLiteral("<missing>"), {}};
    }
}

TEST(SystemPrintChannelTest, MissingTargetsAndUnknownMethods)
{
    SystemPrintChannel channel({}, [] { return QStringList(); });
    struct Case {
        const char* method;
        QVariant args;
        const char* code;
    };
    // Arguments of the wrong type end like absent ones: a string instead of the map, or 5 as the
    // printer name, gives win_not_found. An unknown method is reported as missing even when a
    // printer is named.
    const Case cases[] = {
        {"raw", QVariantMap{{"bytes", QByteArray("x")}}, "win_not_found"},
        {"raw", QVariantMap{{"printer", ""}}, "win_not_found"},
        {"status", QVariant(QStringLiteral("not a map")), "win_not_found"},
        {"image", QVariantMap{{"printer", 5}}, "win_not_found"},
        {"com.send", QVariantMap{{"bytes", QByteArray("x")}}, "com_open"},
        {"print", QVariantMap{{"printer", "P"}}, "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const Outcome out = call(channel, QString::fromLatin1(c.method), c.args);
        EXPECT_EQ(out.code, QString::fromLatin1(c.code));
        if (out.code != "<missing>") {
            EXPECT_EQ(out.message, "no printer");
        }
    }
}

TEST(SystemPrintChannelTest, PictureArgumentsAreChecked)
{
    int printed = 0;
    // The callback only counts its calls; the empty string it returns leads to a reply without an
    // error code.
    SystemPrintChannel channel([&](const QString&, int, int, const QByteArray&, int) {
        ++printed;
        return QString();
    });
    // 577 dots need 73 bytes a row; 72 a row is too short.
    const QVariantMap shortRows{{"printer", "P"}, {"width", 577}, {"height", 2}, {"bits", QByteArray(144, '\0')}};
    EXPECT_EQ(call(channel, "image", shortRows).code, "win_dc");
    const QVariantMap noHeight{{"printer", "P"}, {"width", 8}, {"bits", QByteArray(1, '\0')}};
    EXPECT_EQ(call(channel, "image", noHeight).code, "win_dc");
    const QVariantMap good{{"printer", "P"}, {"width", qlonglong(8)}, {"height", 1}, {"bits", QByteArray(1, '\0')}};
    EXPECT_EQ(call(channel, "image", good).code, "");
    // A count of one shows that the two refused pictures never got as far as the callback.
    EXPECT_EQ(printed, 1);
}

// A serial printer stands in as a pseudo-terminal: the job is written to the
// slave side and read back from the master side.
class SerialChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[256] = {};
        // The test keeps the slave open itself, so the master does not see a hang-up when the
        // channel closes its side.
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_port = QString::fromLocal8Bit(name);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override
    {
        ::close(m_master);
        ::close(m_slave);
    }

    // Stops once the expected size is reached or the rounds run out. Each round waits up to 50 ms,
    // so 200 rounds allow about 10 s, and the 4 used for a refused port about 200 ms.
    QByteArray readMaster(qsizetype expected, int polls = 200)
    {
        QByteArray out;
        for (int i = 0; i < polls && out.size() < expected; ++i) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buffer[8192];
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n > 0)
                    out.append(buffer, n);
            }
        }
        return out;
    }

    int m_master = -1;
    int m_slave = -1;
    QString m_port;
};

TEST_F(SerialChannelTest, WritesTheJobToAListedPort)
{
    auto channel = std::make_shared<SystemPrintChannel>(ImagePrinter{}, [this] { return QStringList{m_port}; });
    // 384 dots at 8 per byte make 48 bytes a row, hence 48 * 40 bytes for 40 rows.
    QByteArray job = receiptJob(MonoBitmap{384, 40, QByteArray(48 * 40, '\x55')}, true);
    PrinterConfig config;
    config.kind = PrinterKind::serial;
    config.address = m_port;
    config.baud = 115200;
    DevicePrinterTransport transport(config, std::make_shared<WinPrint>(channel), std::make_shared<NativeHardware>());
    // Reading starts only after the send has finished, so the job must fit in the
    // pseudo-terminal's buffer; a much larger picture could stall the write.
    test::await(transport.send(job));
    EXPECT_EQ(readMaster(job.size()), job);
}

// A port that the machine does not list is refused before it is opened, so
// pushed settings cannot send a job to an arbitrary device file.
TEST_F(SerialChannelTest, RefusesPortsThatAreNotListed)
{
    SystemPrintChannel channel(ImagePrinter{}, [] { return QStringList{QStringLiteral("ttyS0")}; });
    const QVariantMap args{{"port", m_port}, {"baud", 9600}, {"bytes", drawerJob()}};
    EXPECT_EQ(call(channel, "com.send", args).code, "com_open");
    EXPECT_TRUE(readMaster(1, 4).isEmpty());
    // A device file that can be opened and written is refused as well when the list lacks it.
    const QVariantMap devNull{{"port", "/dev/null"}, {"bytes", drawerJob()}};
    EXPECT_EQ(call(channel, "com.send", devNull).code, "com_open");
}

// --- System printers through a private CUPS server (scripts/test.d/40-cups.sh
// starts it, with a raw queue whose device is a loopback listener). ---

class CupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_queue = qEnvironmentVariable("T1_CUPS_QUEUE");
        // An unset or non-numeric variable reads as 0, which the check below takes as not
        // configured.
        m_listenPort = qEnvironmentVariableIntValue("T1_CUPS_LISTEN_PORT");
        if (m_queue.isEmpty() || m_listenPort == 0)
            GTEST_SKIP() << "no private CUPS server here: scripts/test.d/40-cups.sh starts one and runs these tests";
    }

    int jobCount()
    {
        cups_job_t* jobs = nullptr;
        // Asks for the jobs of every queue and user, finished and cancelled ones included, so a
        // job that was started and then dropped still raises the count.
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(n, jobs);
        return n;
    }

    QString m_queue;
    int m_listenPort = 0;
};

TEST_F(CupsTest, RawJobReachesTheQueuesDevice)
{
    // Must be listening before the job is sent, because CUPS connects to this port when it works
    // through the queue.
    test::FakePrinter device(static_cast<quint16>(m_listenPort));
    ASSERT_TRUE(device.listening());
    auto channel = std::make_shared<SystemPrintChannel>();
    PrinterConfig config;
    config.kind = PrinterKind::windows;
    config.address = m_queue;
    DevicePrinterTransport transport(config, std::make_shared<WinPrint>(channel), std::make_shared<NativeHardware>());
    const QByteArray job = receiptJob(MonoBitmap{576, 64, QByteArray(72 * 64, '\x0F')}, true);
    test::await(transport.send(job));
    // CUPS delivers from its spool, so the job may arrive after send has returned; the wait keeps
    // the event loop running meanwhile.
    ASSERT_TRUE(test::waitUntil([&] { return !device.jobs().isEmpty(); }));
    EXPECT_EQ(device.jobs().first(), job);
}

TEST_F(CupsTest, MissingPrinterStartsNoJob)
{
    // Compared with a count taken afterwards, so jobs left by other tests do not matter.
    const int before = jobCount();
    EXPECT_EQ(cupsPrintRaw(QStringLiteral("no-such-queue"), drawerJob()), "win_not_found");
    QVariantMap status;
    EXPECT_EQ(cupsPrinterStatus(QStringLiteral("no-such-queue"), status), "win_not_found");
    EXPECT_EQ(jobCount(), before);
}

// A raw write that fails half-way cancels the job: nothing reaches the
// printer, no partial receipt. (The private server refuses documents over
// T1_CUPS_LIMIT_BYTES while they arrive.)
TEST_F(CupsTest, FailedWriteCancelsTheJob)
{
    const int limit = qEnvironmentVariableIntValue("T1_CUPS_LIMIT_BYTES");
    if (limit == 0)
        GTEST_SKIP() << "the private CUPS server sets no document size limit";
    test::FakePrinter device(static_cast<quint16>(m_listenPort));
    ASSERT_TRUE(device.listening());
    // Twice the limit, so the server turns the document down while it is still being sent.
    const QByteArray tooBig(2 * limit, '\x55');
    const QString code = cupsPrintRaw(m_queue, tooBig);
    // Two codes are accepted because the refusal can surface at different points of the transfer.
    EXPECT_TRUE(code == "win_write" || code == "win_doc") << code.toStdString();
    cups_job_t* jobs = nullptr;
    // Active covers pending and processing jobs, so a cancelled one no longer counts. The number
    // stays valid after the list is freed.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, m_queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    EXPECT_EQ(n, 0);
    // Give a wrongly started job time to reach the device before looking.
    test::waitUntil([&] { return !device.jobs().isEmpty(); }, 1000);
    // The wait above is expected to run out its 1 s, so its result is ignored and the list is
    // checked here.
    EXPECT_TRUE(device.jobs().isEmpty());
}

TEST_F(CupsTest, ListsAndReadsTheQueue)
{
    SystemPrintChannel channel;
    // The channel lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a local object. Declared first, the channel outlives the client.
    WinPrint client(std::shared_ptr<PrintChannel>(&channel, [](PrintChannel*) {}));
    const QList<WinPrinter> printers = test::await(client.printers());
    const auto it = std::find_if(printers.begin(), printers.end(), [&](const WinPrinter& p) { return p.name == m_queue; });
    // Must stop the test on failure, since the iterator is dereferenced next.
    ASSERT_NE(it, printers.end());
    // For a CUPS queue the port field holds the device URI, here the loopback listener.
    EXPECT_EQ(it->port, QStringLiteral("socket://127.0.0.1:%1").arg(m_listenPort));
    const WinPrinterStatus status = test::await(client.status(m_queue));
    EXPECT_FALSE(status.paperOut);
}

} // namespace
