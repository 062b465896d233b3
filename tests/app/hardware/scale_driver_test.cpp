/*
 * Runs the scale driver over its serial transport against a pseudo-terminal that plays the scale.
 * A test queues poll answers or sends frames from a timer, then waits on the event loop until
 * readStable or a watch gives a reading or an error code. Each scale is declared before its
 * driver, so the pseudo-terminal stays open until the driver is gone.
 */
#include "hardware/scale_driver.h"
#include "hardware/serial_scale_transport.h"

#include "async_wait.h"
#include "scripted_scale.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace pos {
namespace {

using namespace std::chrono_literals;

// Short enough for a quick suite, far above the few milliseconds the
// scripted frames take to arrive: on a loaded machine the frames sent 30 ms
// after the start can reach the driver a few hundred milliseconds late, and
// a "no data" limit of 300 ms then decided before they came.
ScaleDriver::Limits quick()
{
    return {20ms, 1500ms, 3000ms};
}

// The lister holds its own copy of the path, so it does not depend on the scale object. The
// protocol goes to the driver as well as into the config.
std::unique_ptr<ScaleDriver> driverFor(const test::ScriptedScale& scale, ScaleProtocol protocol,
                                       ScaleDriver::Limits limits = quick())
{
    ScaleConfig config;
    config.kind = QStringLiteral("serial");
    config.port = scale.slavePath();
    config.protocol = protocol;
    // A pseudo-terminal is no serial port the system lists: the test lists it.
    const SerialPortLister listed = [path = scale.slavePath()] { return QStringList{path}; };
    return std::make_unique<ScaleDriver>(std::make_unique<SerialScaleTransport>(config, listed), protocol, limits);
}

// Sends the bytes once the driver has had a moment to open the port.
void sendSoon(test::ScriptedScale& scale, QByteArray bytes, std::chrono::milliseconds after = 30ms)
{
    // The scale is the timer's context object, so destroying it cancels a pending send instead of
    // leaving a dangling reference. The bytes are copied because this call returns before the
    // timer fires.
    QTimer::singleShot(after, &scale, [&scale, bytes] { scale.send(bytes); });
}

// Folds both endings into one string, so a table row can expect a reading's text or an error code.
// The limits in quick() stay below the 10 s given to await, so the driver's own verdict comes
// first.
std::string readStable(ScaleDriver& driver)
{
    try {
        return test::await(driver.readStable(), 10s).toString().toStdString();
    } catch (const ScaleException& e) {
        return e.code().toStdString();
    }
}

TEST(ScaleDriverTest, StableReadingsOverASerialLinePerProtocol)
{
    // An NCI status frame is the letter S and two status characters; 0x30 in both marks a weight
    // at rest and within range.
    const QString nciStable = QStringLiteral("S") + QChar(0x30) + QChar(0x30);
    struct Case {
        const char* name;
        ScaleProtocol protocol;
        QList<QByteArray> answers;  // one per poll (polled protocols)
        QByteArray stream;          // sent unasked (continuous)
        QByteArray poll;
        std::string expected;
    };
    // The continuous and SICS cases start with an unstable weight (1.240 kg flagged US, 0.300 kg
    // flagged D) that must be passed over for the stable one after it. In the Dibal case 1250 has
    // no decimal point and counts as grams, so it gives 1.250 kg. That literal is split after \x02
    // because the hex escape would otherwise take in the 0 that follows.
    const Case cases[] = {
        {"continuous", ScaleProtocol::continuous, {}, "\x02US,GS,1.240kg\x03\x02ST,GS,1.250kg\x03", {},
         "ScaleReading(1.250 kg, stable: true)"},
        {"sics", ScaleProtocol::mtSics, {"S D 0.300 kg\r\n", "S S 0.305 kg\r\n"}, {}, "SI\r\n",
         "ScaleReading(0.305 kg, stable: true)"},
        {"nci", ScaleProtocol::nci, {"\n0.750kg\r\n" + nciStable.toLatin1() + "\r"}, {}, "W\r",
         "ScaleReading(0.750 kg, stable: true)"},
        {"dibal", ScaleProtocol::dibal, {"\x02" "0 1250\x03"}, {}, "\x05", "ScaleReading(1.250 kg, stable: true)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedScale scale;
        ASSERT_TRUE(scale.ok());
        scale.answerPollsWith(c.answers);
        if (!c.stream.isEmpty())
            sendSoon(scale, c.stream);
        auto driver = driverFor(scale, c.protocol);
        EXPECT_EQ(readStable(*driver), c.expected);
        // A polled driver may have asked more than once, so only the start of what it sent is
        // compared. The continuous protocol must write nothing to the line.
        if (!c.poll.isEmpty())
            EXPECT_TRUE(scale.received().startsWith(c.poll)) << scale.received().toStdString();
        else
            EXPECT_TRUE(scale.received().isEmpty());
    }
}

TEST(ScaleDriverTest, StabilityWithoutAFlagNeedsThreeCloseReadings)
{
    struct Case {
        const char* name;
        QByteArray frames;
        std::string expected;
    };
    // Frames without a flag settle once three in a row lie close together. In jump_restarts the 3
    // g step from 1.000 to 1.003 breaks the run, so the count restarts at 1.003 and ends at 1.005.
    // A zero or a moving flag clears the run, and -1kg does not settle although it is flagged
    // stable. An overload gives its own code even with weights after it, and unreadable lines do
    // not count as data.
    const Case cases[] = {
        {"within_band", "1.000 kg\r1.001 kg\r1.002 kg\r", "ScaleReading(1.002 kg, stable: true)"},
        {"jump_restarts", "1.000 kg\r1.003 kg\r1.004 kg\r1.005 kg\r", "ScaleReading(1.005 kg, stable: true)"},
        {"zero_forgets", "1.0 kg\r0 kg\r1.0 kg\r1.0 kg\r1.0 kg\r", "ScaleReading(1.000 kg, stable: true)"},
        {"zero_then_two_is_not_enough", "1.0 kg\r1.0 kg\r0 kg\r1.0 kg\r1.0 kg\r", "scale.unstable"},
        {"moving_flag_forgets", "ST,GS,-1kg\rUS,GS,2kg\r", "scale.unstable"},
        {"overload", "1.0 kg\rOL,GS,99kg\r1.0 kg\r1.0 kg\r", "scale.overload"},
        {"noise_only", "hello\rworld\r", "scale.no_data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedScale scale;
        ASSERT_TRUE(scale.ok());
        sendSoon(scale, c.frames);
        auto driver = driverFor(scale, ScaleProtocol::continuous);
        EXPECT_EQ(readStable(*driver), c.expected);
    }
}

TEST(ScaleDriverTest, SilentOrMissingScaleGivesNoData)
{
    test::ScriptedScale silent;
    ASSERT_TRUE(silent.ok());
    auto driver = driverFor(silent, ScaleProtocol::mtSics);
    EXPECT_EQ(readStable(*driver), "scale.no_data");
    // It kept asking while it waited.
    EXPECT_GE(silent.polls(), 2);

    ScaleConfig missing;
    missing.kind = QStringLiteral("serial");
    missing.port = QStringLiteral("/dev/does-not-exist-t1");
    // No lister is passed, so the transport's default applies. A port that is not there ends in
    // the same code as a silent scale.
    ScaleDriver absent(std::make_unique<SerialScaleTransport>(missing), ScaleProtocol::continuous, quick());
    EXPECT_EQ(readStable(absent), "scale.no_data");
}

// The port comes from pushed settings: a path the system does not list as a
// serial port is never opened, even when it is a working device.
TEST(ScaleDriverTest, OnlyListedSerialPortsOpen)
{
    struct Case {
        const char* name;
        std::function<QStringList(const QString& path)> listed;
        std::string expected;
    };
    // mid(5) cuts off "/dev/", so /dev/pts/3 would be listed as pts/3; a port must match in either
    // form.
    const Case cases[] = {
        {"listed_path", [](const QString& path) { return QStringList{QStringLiteral("ttyS0"), path}; },
         "ScaleReading(0.500 kg, stable: true)"},
        {"listed_name_under_dev", [](const QString& path) { return QStringList{path.mid(5)}; },
         "ScaleReading(0.500 kg, stable: true)"},
        {"not_listed", [](const QString&) { return QStringList{QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")}; },
         "scale.no_data"},
        {"nothing_listed", [](const QString&) { return QStringList(); }, "scale.no_data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedScale scale;
        ASSERT_TRUE(scale.ok());
        ASSERT_TRUE(scale.slavePath().startsWith(QStringLiteral("/dev/")));
        ScaleConfig config;
        config.kind = QStringLiteral("serial");
        config.port = scale.slavePath();
        const QStringList listed = c.listed(scale.slavePath());
        ScaleDriver driver(std::make_unique<SerialScaleTransport>(config, [listed] { return listed; }),
                           ScaleProtocol::continuous, quick());
        // Sent in the refused cases too: a good stable frame is waiting on the device, so
        // scale.no_data shows that the port was not read.
        sendSoon(scale, "ST,GS,0.500kg\r", 60ms);
        EXPECT_EQ(readStable(driver), c.expected);
    }
}

TEST(ScaleDriverTest, PartialFramesAcrossWritesAndOverlongJunk)
{
    test::ScriptedScale scale;
    ASSERT_TRUE(scale.ok());
    auto driver = driverFor(scale, ScaleProtocol::continuous);
    auto watch = driver->watch();
    QList<ScaleReading> readings;
    QObject::connect(watch.get(), &ScaleWatch::reading, [&](const ScaleReading& r) { readings.append(r); });
    // The first two writes must join into one frame of 1.250 kg. The 200 junk bytes exceed the
    // framer's limit of 120 and are dropped, and the 2 kg frame behind them must still be read.
    sendSoon(scale, "ST,GS,1.", 30ms);
    sendSoon(scale, "250kg\r" + QByteArray(200, 'x') + "\rST,GS,2kg\r", 60ms);
    QElapsedTimer timer;
    timer.start();
    while (readings.size() < 2 && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // An assert rather than an expect, because the indexing below would run past the end of the
    // list if a frame were lost.
    ASSERT_EQ(readings.size(), 2);
    EXPECT_EQ(readings[0].toString(), "ScaleReading(1.250 kg, stable: true)");
    EXPECT_EQ(readings[1].toString(), "ScaleReading(2.000 kg, stable: true)");
}

TEST(ScaleDriverTest, TwoListenersShareOneOpenPort)
{
    test::ScriptedScale scale;
    ASSERT_TRUE(scale.ok());
    auto driver = driverFor(scale, ScaleProtocol::continuous);
    auto live = driver->watch();
    int liveReadings = 0;
    QObject::connect(live.get(), &ScaleWatch::reading, [&](const ScaleReading&) { ++liveReadings; });
    // The frame is sent just once, so the watch and readStable can both get it only if they are
    // fed from the same open port.
    sendSoon(scale, "ST,GS,0.500kg\r", 60ms);
    EXPECT_EQ(readStable(*driver), "ScaleReading(0.500 kg, stable: true)");
    EXPECT_GE(liveReadings, 1);
}

} // namespace
} // namespace pos
