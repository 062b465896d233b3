/*
 * Checks how the scale dialog comes to a weight, either read from the scale or typed on its
 * keypad. A timer sends frames through a fake transport into a real driver, and the dialog shows
 * the readings or ends its task with a stable one. The typed path ends the same task, so the tests
 * also cover which of the two wins. The fixture keeps a plain pointer to the transport, which the
 * driver owns, so that pointer is good only while the driver lives.
 */
#include "retail/scale_dialog.h"

#include "hardware/scale_driver.h"
#include "hardware/scale_reading.h"
#include "hardware/scale_transport.h"

#include "retail_fixture.h"

#include <QTimer>

#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/navigation/t1_pressable.h"
#include "t1_ui/t1_keys.h"

using namespace pos;
using namespace pos::test;
using namespace std::chrono_literals;

namespace {

// A scale on a byte link the test controls: it opens or fails to, and sends
// what the test gives it.
class FakeScaleTransport : public ScaleTransport {
public:
    // Looked at on each open, so a test can let the scale fail first and answer later.
    bool unavailable = false;
    int opens = 0;

    QCoro::Task<void> open() override
    {
        // Counted before the failure is thrown, so opens includes the attempts that failed.
        ++opens;
        if (unavailable)
            throw ScaleException::of(QStringLiteral("scale.unavailable"));
        co_return;
    }
    QCoro::Task<void> write(QByteArray) override { co_return; }
    QCoro::Task<void> close() override { co_return; }
    void send(const QByteArray& bytes) { emit bytesReceived(bytes); }
};

class ScaleDialogTest : public RetailFixture {
protected:
    void SetUp() override
    {
        RetailFixture::SetUp();
        auto made = std::make_unique<FakeScaleTransport>();
        // Taken before the move below, since ownership goes to the driver and the test still has
        // to steer the transport.
        transport = made.get();
        driver = std::make_shared<ScaleDriver>(std::move(made), ScaleProtocol::continuous,
                                               ScaleDriver::Limits{20ms, 2000ms, 4000ms});
    }

    void TearDown() override
    {
        // Gives up the fixture's hold on the driver before the base class takes the till and the
        // screen down.
        driver.reset();
        RetailFixture::TearDown();
    }

    // The scale sends the frame again and again, as a continuous scale does
    // (listeners join the link a moment after they start).
    void keepSending(const char* frame)
    {
        if (!repeater) {
            repeater = new QTimer(screen);
            repeater->setInterval(20);
            repeater->start();
        }
        // Drops the frame sent until now, so that a second call replaces it. Otherwise 0.640 and
        // 1.250 would take turns on the link.
        QObject::disconnect(repeater, &QTimer::timeout, nullptr, nullptr);
        const QByteArray bytes(frame);
        // The transport is the context of the connection, so Qt removes the connection when the
        // transport is destroyed and the timer cannot reach a dead pointer.
        QObject::connect(repeater, &QTimer::timeout, transport, [t = transport, bytes] { t->send(bytes); });
    }

    QTimer* repeater = nullptr;

    FakeScaleTransport* transport = nullptr;
    std::shared_ptr<ScaleDriver> driver;
};

} // namespace

// The two frames differ in their first field as well as in weight: US is shown as moving and
// leaves the dialog open, ST ends the task without a tap. The result 1.250 equals 1.25, as Dec
// compares by value.
TEST_F(ScaleDialogTest, LiveWeightThenTheFirstStableOneCloses)
{
    setLanguage(QStringLiteral("en"));
    auto task = scaleDialog(screen, productOf(QStringLiteral("apples")), driver);
    ASSERT_TRUE(opened(QStringLiteral("scale-dialog")));
    EXPECT_EQ(textOf(QStringLiteral("scale-live")), QStringLiteral("— kg"));
    EXPECT_EQ(textOf(QStringLiteral("scale-status")), QStringLiteral("Waiting for the scale…"));
    EXPECT_FALSE(enabled(QStringLiteral("scale-typed")));

    keepSending("\x02US,GS,0.640kg\x03");
    EXPECT_TRUE(waitFor([&] { return textOf(QStringLiteral("scale-live")) == QStringLiteral("0.640 kg"); }));
    EXPECT_EQ(textOf(QStringLiteral("scale-status")), QStringLiteral("Moving…"));
    EXPECT_TRUE(isOpen(QStringLiteral("scale-dialog")));

    keepSending("\x02ST,GS,1.250kg\x03");
    EXPECT_EQ(finish(std::move(task)), std::optional(Dec::parse("1.25")));
}

TEST_F(ScaleDialogTest, AFailingScaleLeavesTypingAndReadingAgain)
{
    setLanguage(QStringLiteral("en"));
    // Set before the dialog starts, because the task may try to open the link right away.
    transport->unavailable = true;
    auto task = scaleDialog(screen, productOf(QStringLiteral("apples")), driver);
    ASSERT_TRUE(opened(QStringLiteral("scale-dialog")));
    auto* alert = find<t1ui::T1InlineAlert>(QStringLiteral("scale-error"));
    ASSERT_TRUE(waitFor([&] { return alert->isVisible(); }));
    // Compared with the message of the same exception, so a change of wording does not break this
    // test.
    EXPECT_EQ(alert->message(), ScaleException::of(QStringLiteral("scale.unavailable")).messageEn());

    // Typed: only a weight above zero may be used.
    keys(QStringLiteral("scale-pad"), QStringLiteral("0"));
    EXPECT_FALSE(enabled(QStringLiteral("scale-typed")));
    // Adds to the 0 already typed, which makes 0.4.
    keys(QStringLiteral("scale-pad"), QStringLiteral(".4"));
    EXPECT_TRUE(enabled(QStringLiteral("scale-typed")));

    // Read again, now that the scale answers.
    transport->unavailable = false;
    // Remembered before the click. The count growing past it proves that the link was opened anew
    // and not just that the alert went away.
    const int opensBefore = transport->opens;
    QTest::mouseClick(alert->link(), Qt::LeftButton, {}, alert->link()->rect().center());
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(waitFor([&] { return transport->opens > opensBefore; }));
    keepSending("\x02ST,GS,2.005kg\x03");
    EXPECT_EQ(finish(std::move(task)), std::optional(Dec::parse("2.005")));
}

// A typed weight past what a scale weighs stays on the keypad with the reason.
TEST_F(ScaleDialogTest, ATypedWeightPastAScalesIsRefused)
{
    setLanguage(QStringLiteral("en"));
    auto task = scaleDialog(screen, productOf(QStringLiteral("apples")), driver);
    ASSERT_TRUE(opened(QStringLiteral("scale-dialog")));
    keys(QStringLiteral("scale-pad"), QStringLiteral("6281007"));
    ASSERT_TRUE(tap(QStringLiteral("scale-typed")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(isOpen(QStringLiteral("scale-dialog")));
    auto* alert = find<t1ui::T1InlineAlert>(QStringLiteral("scale-error"));
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->message().toStdString(), "6281007 kg is more than a scale weighs (at most 300 kg). Check the weight.");
    // Seven erasures remove the seven digits of 6281007, then 2.5 is typed into an empty field.
    keys(QStringLiteral("scale-pad"), QStringLiteral("⌫⌫⌫⌫⌫⌫⌫2.5"));
    ASSERT_TRUE(tap(QStringLiteral("scale-typed")));
    EXPECT_EQ(finish(std::move(task)), std::optional(Dec::parse("2.5")));
}

// No frame is sent before the typed weight is accepted, so the task can end with nothing but the
// 1.5 from the keypad.
TEST_F(ScaleDialogTest, TheTypedWeightWinsOverAReadStillRunning)
{
    auto task = scaleDialog(screen, productOf(QStringLiteral("apples")), driver);
    ASSERT_TRUE(opened(QStringLiteral("scale-dialog")));
    keys(QStringLiteral("scale-pad"), QStringLiteral("1.5"));
    ASSERT_TRUE(tap(QStringLiteral("scale-typed")));
    EXPECT_EQ(finish(std::move(task)), std::optional(Dec::parse("1.5")));
    // A stable weight that comes after changes nothing.
    keepSending("\x02ST,GS,9.000kg\x03");
    QCoreApplication::processEvents();
}
