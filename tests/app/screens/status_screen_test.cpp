/*
 * These tests drive the till's device status page through its widgets and compare what it shows
 * with the state of the controller, the test printer and the display hub. The fixture pairs a demo
 * till, builds a print service over the controller and publishes it through two globals, from
 * which the page takes its collaborators when show() makes it. A test then changes settings, signs
 * someone in or taps a control, lets the event loop run, and finds rows, badges and dialogs again
 * by object name. SetUp must therefore have run before a page is made, and the page must have
 * caught up before its text is read.
 */
#include "screens/printer_dialog.h"
#include "screens/status_chip.h"
#include "screens/status_devices.h"
#include "screens/status_screen.h"

#include "screen_fixture.h"

#include "hardware/display_hub_server.h"
#include "hardware/print_channel.h"
#include "pos_shell.h"
#include "pos_controller/controller_print_host.h"
#include "ui/printing/print_service.h"

#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/forms/t1_switch.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "warning_log.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QTcpServer>
#include <QDialog>

using namespace pos;
using namespace pos::test;

namespace {

// The printing channel of this machine: the system printers and serial
// ports it lists, or a failure of both lists.
class ListingChannel : public PrintChannel {
public:
    // As this is a coroutine, the ChannelError reaches the caller when it awaits the task, not as
    // a throw from the call itself. A method other than the two list names yields an empty list
    // rather than an error.
    QCoro::Task<QVariant> invoke(QString method, QVariant) override
    {
        if (fail)
            throw ChannelError(QStringLiteral("win_list"), QStringLiteral("spooler down"));
        QVariantList out;
        if (method == u"list") {
            for (const QString& name : printers)
                out.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("port"), QStringLiteral("USB001")}});
        } else if (method == u"com.list") {
            // A serial port has no separate display name, so COM3 is given as both name and port.
            for (const QString& port : ports)
                out.append(QVariantMap{{QStringLiteral("name"), port}, {QStringLiteral("port"), port}});
        }
        co_return out;
    }

    QStringList printers{QStringLiteral("Receipt 80")};
    QStringList ports{QStringLiteral("COM3")};
    bool fail = false;
};

// Bluetooth as a handheld's native side reports it: one unpaired printer
// nearby that will not pair.
class NearbyPrinter : public NativeHardware {
public:
    QCoro::Task<QList<BluetoothDevice>> bluetoothScan() const override
    {
        co_return QList<BluetoothDevice>{{QStringLiteral("AA:BB:CC:00:11:22"), QStringLiteral("MTP-II"), false, true}};
    }
};

// These are globals because the page is built from a parent widget alone and has no other way to
// get the fixture's objects. The pointer does not own the service; the fixture's unique_ptr does.
PrintService* g_service = nullptr;
PrinterLists g_lists;

// The page as the router builds it, over the fixture's print service.
class StatusPage : public StatusScreen {
public:
    // Dereferences g_service, so a page can be made only between SetUp and TearDown.
    explicit StatusPage(QWidget* parent)
        : StatusScreen(*g_service, g_lists, parent)
    {
    }
};

// Base for the tests of this page. The tests start on a paired till with nobody signed in and with
// English chosen, which is why they can compare English labels straight away.
class StatusScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the lines below dereference the controller.
        ScreenFixture::SetUp();
        pairDemo();
        host = std::make_unique<ControllerPrintHost>(*controller);
        service = std::make_unique<PrintService>(*host);
        channel = std::make_shared<ListingChannel>();
        g_service = service.get();
        // The Windows list runs over the test channel and the Bluetooth list over NearbyPrinter,
        // so neither depends on the hardware of the machine running the tests.
        g_lists = PrinterLists{std::make_shared<WinPrint>(channel), std::make_shared<NearbyPrinter>()};
        setLanguage(QStringLiteral("en"));
    }

    void TearDown() override
    {
        // The base is torn down while g_service still points to a live service. The service is not
        // reset here and lives until the fixture object itself is destroyed.
        ScreenFixture::TearDown();
        g_service = nullptr;
        g_lists = {};
    }

    // The cast is unchecked, so this holds only while the screen last shown is a StatusPage.
    StatusPage* page() { return static_cast<StatusPage*>(screen); }

    // Waits for the login and then for the controller to settle, so that a test goes on with the
    // session in place rather than with work still under way.
    void signIn(const QString& id, const QString& pin)
    {
        await(controller->pinLogin(member(id), pin));
        await(controller->settle());
    }

    // Sets the printer through the controller, as a settings change would, then runs pending
    // events so that the page already on screen can react before a test reads it.
    void usePrinter(PrinterConfig config)
    {
        await(controller->setPrinter(std::move(config)));
        QCoreApplication::processEvents();
    }

    // The row's subtitle and badge as shown once the page caught up.
    QString subtitle(const QString& id)
    {
        QCoreApplication::processEvents();
        auto* row = find(QStringLiteral("device-") + id);
        auto* text = row ? row->findChild<t1ui::T1Text*>(QStringLiteral("device-subtitle")) : nullptr;
        // A missing row or a missing subtitle gives a marker text instead of a crash, and the
        // failed comparison then prints it.
        return text ? text->text() : QStringLiteral("<no row>");
    }
    // Looks the badge up afresh on each call, because a row can be made again when what it shows
    // changes and an old pointer would dangle. Returns null without a row or badge, so callers
    // assert on it before reading the tone.
    t1ui::T1StatusBadge* badge(const QString& id)
    {
        QCoreApplication::processEvents();
        auto* row = find(QStringLiteral("device-") + id);
        return row ? row->findChild<t1ui::T1StatusBadge*>(QStringLiteral("device-badge")) : nullptr;
    }
    QString badgeText(const QString& id)
    {
        auto* shown = badge(id);
        return shown ? shown->label() : QStringLiteral("<no badge>");
    }

    // Counts a dialog only while it is visible: a closed one may still be a child of the root and
    // would otherwise read as an open question.
    QDialog* authDialog()
    {
        auto* dialog = root->findChild<QDialog*>(QStringLiteral("device-auth-dialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    PrinterDialog* printerDialog()
    {
        auto* dialog = root->findChild<PrinterDialog*>(QStringLiteral("printer-dialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // The service is built on the host, so the host is declared first: members are destroyed in
    // reverse order and the service goes before the object it refers to.
    std::unique_ptr<ControllerPrintHost> host;
    std::unique_ptr<PrintService> service;
    std::shared_ptr<ListingChannel> channel;
};

// Sets only these three fields and leaves the rest of the configuration at its defaults, so the 80
// mm in the expected lines is not chosen here.
PrinterConfig printerOf(PrinterKind kind, const QString& address = QString(), bool openDrawer = true)
{
    PrinterConfig config;
    config.kind = kind;
    config.address = address;
    config.openDrawer = openDrawer;
    return config;
}

} // namespace

// Nobody signs in, so this also shows that the buttons depend on the printer settings and not on a
// session. The last case separates two things: with openDrawer off the drawer badge reads "Not
// used", yet the button to open it by hand stays enabled.
TEST_F(StatusScreenTest, PrinterAndDrawerRowsFollowThePrinterSettings)
{
    struct Case {
        const char* name;
        PrinterConfig config;
        QString printerLine;
        QString printerBadge;
        bool testPrint;
        bool drawerOpen;
        QString drawerBadge;
    };
    const Case cases[] = {
        {"none", printerOf(PrinterKind::none), QStringLiteral("Set it up to print receipts automatically"),
         QStringLiteral("Not set up"), false, false, QStringLiteral("Not used")},
        {"browser", printerOf(PrinterKind::browser), QStringLiteral("Browser print dialog · 80 mm"),
         QStringLiteral("Ready"), true, false, QStringLiteral("Not used")},
        {"network_without_address", printerOf(PrinterKind::network), QStringLiteral("Network · 80 mm"),
         QStringLiteral("Ready"), true, true, QStringLiteral("Connected")},
        {"network", printerOf(PrinterKind::network, QStringLiteral("10.0.0.7:9100")),
         QStringLiteral("Network · 80 mm · 10.0.0.7:9100"), QStringLiteral("Ready"), true, true,
         QStringLiteral("Connected")},
        {"drawer_switched_off", printerOf(PrinterKind::windows, QStringLiteral("Receipt 80"), false),
         QStringLiteral("Windows printers · 80 mm · Receipt 80"), QStringLiteral("Ready"), true, true,
         QStringLiteral("Not used")},
    };
    // The page is made once and each case changes the settings beneath it, so a page that read the
    // printer only when built would fail from the second case on.
    show<StatusPage>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        usePrinter(c.config);
        EXPECT_EQ(subtitle(QStringLiteral("printer")).toStdString(), c.printerLine.toStdString());
        EXPECT_EQ(badgeText(QStringLiteral("printer")), c.printerBadge);
        EXPECT_EQ(enabled(QStringLiteral("printer-test")), c.testPrint);
        // Setup is enabled in each case, also with no printer, since it is the way out of that
        // state.
        EXPECT_TRUE(enabled(QStringLiteral("printer-setup")));
        EXPECT_EQ(enabled(QStringLiteral("drawer-open")), c.drawerOpen);
        EXPECT_EQ(badgeText(QStringLiteral("drawer")), c.drawerBadge);
    }
}

// Health decides both the words and the tone of the badge. A printer not yet tested gets the
// warning tone, apart from the bad tone of one that is offline or out of paper.
TEST_F(StatusScreenTest, PrinterBadgeByHealth)
{
    struct Case {
        PrinterHealth health;
        QString label;
        t1ui::T1ToneName tone;
    };
    const Case cases[] = {
        {PrinterHealth::ready, QStringLiteral("Ready"), t1ui::T1ToneName::ok},
        {PrinterHealth::paperOut, QStringLiteral("Out of paper"), t1ui::T1ToneName::bad},
        {PrinterHealth::offline, QStringLiteral("Offline"), t1ui::T1ToneName::bad},
        {PrinterHealth::unknown, QStringLiteral("Not tested"), t1ui::T1ToneName::warn},
    };
    show<StatusPage>();
    for (const Case& c : cases) {
        SCOPED_TRACE(printerHealthName(c.health).toStdString());
        // The health is set before the configuration is applied, so the page that reacts to
        // usePrinter finds the new value. The configuration is the same in each round; only the
        // health differs.
        printer.setHealth(PrinterProbe{c.health, std::nullopt});
        usePrinter(printerOf(PrinterKind::network, QStringLiteral("10.0.0.7")));
        ASSERT_TRUE(badge(QStringLiteral("printer")));
        EXPECT_EQ(badge(QStringLiteral("printer"))->label(), c.label);
        EXPECT_EQ(badge(QStringLiteral("printer"))->tone(), c.tone);
    }
}

// Checks both rows before and after a printer is set, to show that they do not take over another
// device's state.
TEST_F(StatusScreenTest, ScannerIsAlwaysReadyAndTheScaleNeverUsed)
{
    show<StatusPage>();
    EXPECT_EQ(badgeText(QStringLiteral("scanner")), "Ready");
    EXPECT_EQ(badgeText(QStringLiteral("scale")), "Not used");
    EXPECT_EQ(badge(QStringLiteral("scale"))->tone(), t1ui::T1ToneName::mute);
    // Whatever the till's other devices do.
    usePrinter(printerOf(PrinterKind::network, QStringLiteral("10.0.0.7")));
    EXPECT_EQ(badgeText(QStringLiteral("scale")), "Not used");
    EXPECT_EQ(badgeText(QStringLiteral("scanner")), "Ready");
}

TEST_F(StatusScreenTest, TwoColumnsFrom900Wide)
{
    for (const int width : {1280, 900, 899, 600}) {
        SCOPED_TRACE(width);
        // Resized before the page is made, so the first layout already happens at this width; 900
        // and 899 are the two sides of the limit.
        root->resize(width, 820);
        show<StatusPage>();
        QCoreApplication::processEvents();
        // The expectation here follows the constant, while the resizing at the end uses 899 and
        // 900 outright, so a changed limit still fails the test.
        const bool two = width >= StatusScreen::kTwoColumnsFrom;
        EXPECT_EQ(page()->twoColumns(), two);
        QWidget* devices = find(QStringLiteral("status-devices"));
        QWidget* cards = find(QStringLiteral("status-cards"));
        ASSERT_TRUE(devices && cards);
        // Side by side the tops line up and the widths stand at 3 to 2, for example 720 and 480,
        // which gives 1.5; the tolerance leaves room for gaps and rounding. Stacked, the cards
        // share the left edge and start 16 pixels below the devices.
        if (two) {
            EXPECT_EQ(cards->y(), devices->y());
            EXPECT_GT(cards->width(), 0);
            // Shared 3 : 2.
            EXPECT_NEAR(double(devices->width()) / cards->width(), 1.5, 0.05);
        } else {
            EXPECT_EQ(cards->x(), devices->x());
            EXPECT_EQ(cards->y(), devices->y() + devices->height() + 16);
        }
        picture(QStringLiteral("status_") + QString::number(width) + QStringLiteral("_en"));
    }
    // The page changes with its width, not only when it is made.
    root->resize(1280, 820);
    show<StatusPage>();
    page()->resize(899, 820);
    EXPECT_FALSE(page()->twoColumns());
    page()->resize(900, 820);
    EXPECT_TRUE(page()->twoColumns());
}

// The same back button has three targets: the PIN screen on a locked till, the sale screen once
// someone is signed in, and the page beneath when the scope can pop. Comparing the joined list
// also shows that one tap causes exactly one navigation.
TEST_F(StatusScreenTest, BackAndMenuFollowTheSession)
{
    show<StatusPage>();
    // Locked: no side menu, and back goes to the PIN screen.
    EXPECT_EQ(page()->findChild<QWidget*>(QStringLiteral("pos-menu")), nullptr);
    EXPECT_FALSE(find(QStringLiteral("open-menu"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("status-back")));
    EXPECT_EQ(navigations.join(u'|'), "go /pin");

    // A cashier signs in while the page is shown: the menu comes, and back
    // leads to the sale screen.
    navigations.clear();
    signIn(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    // The menu is waited for rather than read at once, because the page adds it in reaction to the
    // login.
    ASSERT_TRUE(waitFor([&] { return page()->findChild<QWidget*>(QStringLiteral("pos-menu")) != nullptr; }));
    EXPECT_TRUE(find(QStringLiteral("open-menu"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("status-back")));
    EXPECT_EQ(navigations.join(u'|'), "go /sell");

    // Opened over another page: back returns to it.
    navigations.clear();
    int pops = 0;
    AppScope& scope = AppScope::of(page());
    QObject::connect(&scope, &AppScope::popRequested, [&] { ++pops; });
    // With something to pop, the page must ask the scope to pop and leave the navigation list
    // empty; doing both would move twice for one tap.
    scope.setCanPop(true);
    ASSERT_TRUE(tap(QStringLiteral("status-back")));
    EXPECT_EQ(pops, 1);
    EXPECT_TRUE(navigations.isEmpty());
    scope.setCanPop(false);
}

// Follows the row through a full cycle: off, running with two displays, running with three, and
// off again. The pairing code must be absent until the hub runs.
TEST_F(StatusScreenTest, DisplayRowShowsTheHubAndItsPairingCode)
{
    hub->setPairingCode(QStringLiteral("482913"));
    show<StatusPage>();
    EXPECT_EQ(subtitle(QStringLiteral("display")).toStdString(), "A second device on the same network in customer display mode");
    EXPECT_EQ(badgeText(QStringLiteral("display")), "Not used");
    EXPECT_EQ(find(QStringLiteral("display-code")), nullptr);
    auto* chip = find<StatusChip>(QStringLiteral("display-hub"));
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->isSelected());
    EXPECT_TRUE(t1ui::T1A11y::state(chip).checkable);

    // The owner holds the device permission: the hub starts at once.
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    // Set before the hub starts, so the first text of the running row already has to show 2.
    hub->setClients(2);
    ASSERT_TRUE(tap(QStringLiteral("display-hub")));
    // Waits for both sides, because the controller's setting and the hub actually running are
    // separate facts that the row depends on.
    ASSERT_TRUE(waitFor([&] { return controller->displayHub() && hub->running(); }));
    EXPECT_EQ(subtitle(QStringLiteral("display")).toStdString(), "Network · port 8765 · 2 connected");
    EXPECT_EQ(badgeText(QStringLiteral("display")), "Running");
    auto* code = find<t1ui::T1Text>(QStringLiteral("display-code"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text().toStdString(), "Display pairing code: 482913");
    // Only the beginning is compared, as the addresses are those of the machine running the test.
    EXPECT_TRUE(find<t1ui::T1Text>(QStringLiteral("display-addresses"))->text().startsWith(u"This device: "));
    EXPECT_TRUE(find<StatusChip>(QStringLiteral("display-hub"))->isSelected());
    picture(QStringLiteral("status_hub_en"));

    // A display that connects shows at the next rebuild.
    hub->setClients(3);
    emit controller->changed();
    EXPECT_EQ(subtitle(QStringLiteral("display")).toStdString(), "Network · port 8765 · 3 connected");

    // The chip must be enabled again before the second tap, or the tap would come while the first
    // switch is still being handled.
    ASSERT_TRUE(waitFor([&] { return enabled(QStringLiteral("display-hub")); }));
    ASSERT_TRUE(tap(QStringLiteral("display-hub")));
    ASSERT_TRUE(waitFor([&] { return !controller->displayHub() && !hub->running(); }));
    EXPECT_EQ(badgeText(QStringLiteral("display")), "Not used");
}

// The port shown is the one the hub is given, from T1_DISPLAY_PORT when the
// shop's IT person set it (another program holds 8765), not the usual one.
TEST_F(StatusScreenTest, TheDisplayRowShowsThePortTheEnvironmentNames)
{
    // The variable belongs to the whole process. The guard also runs when an ASSERT leaves the
    // test early, so the port does not carry over into later tests.
    const auto unset = qScopeGuard([] { qunsetenv("T1_DISPLAY_PORT"); });
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    for (const char* port : {"47123", "9001"}) {
        SCOPED_TRACE(port);
        // Two ports are tried in one process so that a value read once and kept would fail: the
        // second round must show 9001 and not 47123.
        qputenv("T1_DISPLAY_PORT", port);
        show<StatusPage>();
        // The chip toggles. In the second round the hub is already switched on, and another tap
        // would turn it off.
        if (!controller->displayHub()) {
            ASSERT_TRUE(tap(QStringLiteral("display-hub")));
        }
        ASSERT_TRUE(waitFor([&] { return hub->running(); }));
        // Prompts the page to refresh its rows now that the hub is running, before the text is
        // compared.
        emit controller->changed();
        EXPECT_EQ(subtitle(QStringLiteral("display")).toStdString(), "Network · port " + std::string(port) + " · 0 connected");
    }
}

// The till's real display hub, its port taken by another program before the
// till starts: T1_DISPLAY_PORT names a port a socket of the test holds.
class StatusScreenTakenPortTest : public StatusScreenTest {
protected:
    // gtest constructs the fixture before it calls SetUp, so the variable and makeHub are in place
    // before the till is set up. The result of listen is kept in a member because ASSERT macros
    // cannot be used in a constructor; the test checks it first.
    StatusScreenTakenPortTest()
    {
        // The system picks the port; the test holds it all along.
        held = taken.listen(QHostAddress::AnyIPv4, 0);
        qputenv("T1_DISPLAY_PORT", QByteArray::number(taken.serverPort()));
        makeHub = [] { return std::make_unique<DisplayHubServer>(tillDisplayHubOptions(QStringLiteral("123456"))); };
    }
    ~StatusScreenTakenPortTest() override { qunsetenv("T1_DISPLAY_PORT"); }

    // A member rather than a local, so the port stays occupied for the whole test and the hub
    // cannot win it.
    QTcpServer taken;
    bool held = false;
};

TEST_F(StatusScreenTakenPortTest, AHubThatCannotListenSaysWhyAndWhichSettingNamesThePort)
{
    ASSERT_TRUE(held);
    const QString port = QString::number(taken.serverPort());
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    show<StatusPage>();
    EXPECT_EQ(find(QStringLiteral("display-hub-error")), nullptr);
    // Starts recording before the tap, so the warning of the failed start falls inside it.
    test::WarningLog warnings;
    ASSERT_TRUE(tap(QStringLiteral("display-hub")));
    ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("display-hub-error")) != nullptr; }));
    // The log says it in one line that scripts starting the till look for
    // (scripts/run, the end-to-end passes), to start it on another port.
    const QString logged = QStringLiteral("display hub server: port %1 is taken by another program (").arg(port);
    // Exactly one line may match. The pattern stops at the opening parenthesis, leaving out the
    // detail that follows it.
    EXPECT_EQ(warnings.lines().filter(logged).size(), 1) << warnings.lines().join(u'\n').toStdString();
    // The switch stays off and the badge as it was; the line says why.
    EXPECT_FALSE(controller->displayHub());
    EXPECT_FALSE(find<StatusChip>(QStringLiteral("display-hub"))->isSelected());
    EXPECT_EQ(badgeText(QStringLiteral("display")), "Not used");
    // Gives an empty text both for a missing alert and for a hidden one, so the last check holds
    // whichever way the page removes it.
    const auto shown = [&] {
        QCoreApplication::processEvents();
        auto* alert = find<t1ui::T1InlineAlert>(QStringLiteral("display-hub-error"));
        return alert && alert->isVisibleTo(root.get()) ? alert->message() : QString();
    };
    EXPECT_EQ(shown(), QStringLiteral("The display hub could not start: port %1 is taken by another program. Close that "
                                      "program, or set T1_DISPLAY_PORT to a free port on this till and on the display, "
                                      "then turn streaming on again.")
                           .arg(port));
    // The error report hears of it as it does of the kitchen hub.
    EXPECT_TRUE(reports.contains(QStringLiteral("display hub server"))) << reports.join(u',').toStdString();
    picture(QStringLiteral("status_hub_port_taken_en"));

    setLanguage(QStringLiteral("ar"));
    // A newly made page still shows the failure, now in Arabic, so the reason must outlive the
    // page and be worded when it is shown, not when the start failed.
    show<StatusPage>();
    const QString ar = shown();
    EXPECT_TRUE(ar.startsWith(QStringLiteral("ما اشتغل بث شاشة العميل"))) << ar.toStdString();
    EXPECT_TRUE(ar.contains(port) && ar.contains(QStringLiteral("T1_DISPLAY_PORT"))) << ar.toStdString();
    picture(QStringLiteral("status_hub_port_taken_ar"));

    // Turned off, the line goes.
    setLanguage(QStringLiteral("en"));
    await(controller->setDisplayHub(false));
    show<StatusPage>();
    EXPECT_EQ(shown(), QString());
}

// A notification of the till leaves the rows alone unless what they show
// changed: the open vendor list and its focus stay. This machine's addresses
// are looked up once while the hub runs, on a later turn of the loop.
TEST_F(StatusScreenTest, NotificationsKeepTheRowsAndTheAddressesAreLookedUpOnce)
{
    int lookups = 0;
    // Replaces the machine's own lookup with a fixed address, which makes the whole line
    // comparable, and counts the calls. It is set before the page is made so that an early lookup
    // would be counted too.
    StatusDevices::setAddressLookup([&] {
        ++lookups;
        return QStringList{QStringLiteral("10.1.2.3")};
    });
    show<StatusPage>();
    QCoreApplication::processEvents();
    // A QPointer turns null when its object is deleted. A raw pointer could compare equal by
    // chance if a rebuilt list landed at the same address.
    QPointer<QComboBox> list = find<QComboBox>(QStringLiteral("terminal-vendor"));
    ASSERT_TRUE(list);
    QPointer<QWidget> printerRow = find(QStringLiteral("device-printer"));
    list->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        emit controller->changed();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(find<QComboBox>(QStringLiteral("terminal-vendor")), list.data());
    EXPECT_EQ(find(QStringLiteral("device-printer")), printerRow.data());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hasFocus());
    // With the hub off the addresses are not shown, so the notifications above must not have
    // caused a lookup.
    EXPECT_EQ(lookups, 0);

    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    ASSERT_TRUE(tap(QStringLiteral("display-hub")));
    ASSERT_TRUE(waitFor([&] { return hub->running(); }));
    // The line is waited for, since the running hub alone does not mean that the lookup has been
    // done.
    ASSERT_TRUE(waitFor([&] {
        auto* line = find<t1ui::T1Text>(QStringLiteral("display-addresses"));
        return line && line->text() == u"This device: 10.1.2.3";
    }));
    for (int i = 0; i < 3; ++i) {
        emit controller->changed();
        QCoreApplication::processEvents();
    }
    // Three more notifications after the first result must reuse it: the count stays at 1, not 4.
    EXPECT_EQ(lookups, 1);
    // Only the display row was made again for the hub; the list stayed.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("terminal-vendor")), list.data());
    StatusDevices::setAddressLookup({});
}

TEST_F(StatusScreenTest, PreviewOpensTheCustomerDisplayOverThePage)
{
    show<StatusPage>();
    auto* row = find(QStringLiteral("device-display"));
    t1ui::T1Button* preview = nullptr;
    // The button is found by its English label, which works because SetUp chose that language.
    for (auto* button : row->findChildren<t1ui::T1Button*>()) {
        if (button->label() == u"Preview customer display")
            preview = button;
    }
    ASSERT_TRUE(preview);
    QTest::mouseClick(preview, Qt::LeftButton, {}, preview->rect().center());
    EXPECT_EQ(navigations.join(u'|'), "push /display?preview=1");
}

// The page opens on a locked till: the device actions need someone who may
// take them, and the signed-in cashier's own permission is enough.
TEST_F(StatusScreenTest, DeviceActionsPassTheGate)
{
    struct Case {
        const char* name;
        const char* signedIn; // none: locked
        std::function<void()> act;
        bool asks;
    };
    // Setting the index from code does not emit activated, which QComboBox keeps for a choice by
    // the user, so the signal is sent by hand. The ASSERT leaves only the lambda, and the test
    // itself goes on.
    const auto chooseGeidea = [this] {
        auto* list = find<QComboBox>(QStringLiteral("terminal-vendor"));
        ASSERT_TRUE(list);
        list->setCurrentIndex(1);
        emit list->activated(1);
    };
    const auto toggleHub = [this] { ASSERT_TRUE(tap(QStringLiteral("display-hub"))); };
    const auto openDrawer = [this] { ASSERT_TRUE(tap(QStringLiteral("drawer-open"))); };
    const Case cases[] = {
        {"terminal_locked", nullptr, chooseGeidea, true},
        {"terminal_cashier", "u-cashier", chooseGeidea, true},
        {"hub_locked", nullptr, toggleHub, true},
        {"hub_cashier", "u-cashier", toggleHub, true},
        {"drawer_locked", nullptr, openDrawer, true},
        // The cashier may open the drawer, not change the device.
        {"drawer_cashier", "u-cashier", openDrawer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own session, since the one before may have left the cashier signed
        // in: "hub_locked" follows "terminal_cashier" and needs the lock. The PIN is fixed to the
        // cashier's, so a case for another member would need its own.
        if (c.signedIn)
            signIn(QString::fromLatin1(c.signedIn), QStringLiteral("1111"));
        else
            controller->lock();
        usePrinter(printerOf(PrinterKind::network, QStringLiteral("10.0.0.7")));
        // Counted after the printer is set and before the action, so a difference can only come
        // from the action or the page just shown.
        const qsizetype jobs = printer.jobs().size();
        show<StatusPage>();
        c.act();
        QCoreApplication::processEvents();
        // Events have run by now, so a question would have been visible. The proof that the action
        // went through is one more job at the printer, as opening the drawer counts as a job.
        if (!c.asks) {
            EXPECT_EQ(authDialog(), nullptr);
            ASSERT_TRUE(waitFor([&] { return printer.jobs().size() == jobs + 1; }));
            continue;
        }
        ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
        // Closing the question changes nothing.
        authDialog()->reject();
        QCoreApplication::processEvents();
        // All devices are checked in each refused case, not just the one acted on, so an action
        // that reached the wrong device would show as well.
        EXPECT_EQ(controller->terminal(), TerminalVendor::manual);
        EXPECT_FALSE(controller->displayHub());
        EXPECT_EQ(hub->starts(), 0);
        EXPECT_EQ(printer.jobs().size(), jobs);
        // The list shows the vendor in use again.
        EXPECT_TRUE(waitFor([&] { return find<QComboBox>(QStringLiteral("terminal-vendor"))->currentIndex() == 0; }));
    }
}

TEST_F(StatusScreenTest, ApprovedTerminalChangeShowsTheVendorsNeeds)
{
    controller->lock();
    show<StatusPage>();
    auto* list = find<QComboBox>(QStringLiteral("terminal-vendor"));
    ASSERT_TRUE(list);
    // Index 0 is the manual entry and index 1 is Geidea, which the tests here rely on when they
    // choose by index.
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(list->width(), 420);
    EXPECT_EQ(list->accessibleName(), "Payment terminal");
    EXPECT_EQ(badgeText(QStringLiteral("terminal")), "Manual");
    list->setCurrentIndex(1);
    emit list->activated(1);
    ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
    // A staff member with the device permission confirms with their PIN.
    ASSERT_TRUE(tap(QStringLiteral("device-auth-staff-u-owner")));
    // The staff member is picked first, then the PIN is entered for them; the change takes effect
    // only after the confirmation.
    pressPin(QStringLiteral("1234"));
    ASSERT_TRUE(tap(QStringLiteral("device-auth-confirm")));
    ASSERT_TRUE(waitFor([&] { return controller->terminal() == TerminalVendor::geidea; }));
    EXPECT_EQ(subtitle(QStringLiteral("terminal")).toStdString(),
              "Geidea · Geidea POS SDK (Android) + a Geidea merchant account and registered device");
    // The choice is stored, but the badge keeps the warning tone because this vendor still needs
    // an account before it can be used.
    EXPECT_EQ(badgeText(QStringLiteral("terminal")), "Needs merchant account");
    EXPECT_EQ(badge(QStringLiteral("terminal"))->tone(), t1ui::T1ToneName::warn);
}

// A kiosk's guest has no terminal slip to read a code from: with the manual
// terminal the kiosk takes no card, and the row says so where it is chosen.
TEST_F(StatusScreenTest, OnAKioskTheManualTerminalSaysItTakesNoCard)
{
    const QString manual = QStringLiteral("Manual — approval code from the card terminal");
    show<StatusPage>();
    EXPECT_EQ(subtitle(QStringLiteral("terminal")), manual) << "a till takes cards with it";

    // The till is turned into a kiosk by pairing it again: the old pairing goes, a kiosk code is
    // added to the test office, and only then can the controller pair with it. The assertion on
    // the mode keeps the last check from passing judgement on a till.
    await(controller->unpair());
    office.state().pairingCodes.append({QStringLiteral("KIOSK-1"), QStringLiteral("b-main"), QStringLiteral("KS9"),
                                        QStringLiteral("Kiosk"), QStringLiteral("kiosk"), false});
    await(controller->pair(QStringLiteral("KIOSK-1")));
    await(controller->settle());
    ASSERT_TRUE(controller->device() && controller->device()->mode == u"kiosk");
    show<StatusPage>();
    EXPECT_EQ(subtitle(QStringLiteral("terminal")),
              manual + QStringLiteral(" · On this kiosk: no card payments, guests pay at the counter"));
}

TEST_F(StatusScreenTest, TestPrintAndDrawerReportTheirOutcome)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    usePrinter(printerOf(PrinterKind::network, QStringLiteral("10.0.0.7")));
    show<StatusPage>();
    const qsizetype jobs = printer.jobs().size();
    ASSERT_TRUE(tap(QStringLiteral("printer-test")));
    ASSERT_TRUE(waitFor([&] { return noticeText() == u"Test print sent."; }));
    EXPECT_EQ(printer.jobs().size(), jobs + 1);

    // The failure carries an Arabic and an English text; the page is in English, so the notice
    // must use the second.
    printer.setFailure(PrinterException(QStringLiteral("الطابعة لا ترد"), QStringLiteral("The printer does not answer")));
    for (const char* key : {"printer-test", "drawer-open"}) {
        SCOPED_TRACE(key);
        // Notices left from the round before are deleted first. Otherwise the wait for
        // "drawer-open" would be met by the message of "printer-test". findChildren returns its
        // own list, so deleting while going through it is fine.
        for (QLabel* old : root->findChildren<QLabel*>(QStringLiteral("printer-error")))
            delete old;
        ASSERT_TRUE(tap(QString::fromLatin1(key)));
        ASSERT_TRUE(waitFor([&] {
            auto* notice = root->findChild<QLabel*>(QStringLiteral("printer-error"));
            return notice && notice->text() == u"The printer does not answer";
        }));
    }
}

TEST_F(StatusScreenTest, SpeaksTheInterfaceLanguage)
{
    hub->setPairingCode(QStringLiteral("482913"));
    // The hub runs and a network printer is set so that the pairing code, the addresses and the
    // longer subtitles are on the page and get checked as well.
    await(controller->setDisplayHub(true));
    usePrinter(printerOf(PrinterKind::network, QStringLiteral("10.0.0.7")));
    // One width on each side of the two-column limit, so both layouts are searched and pictured in
    // both languages.
    for (const int width : {900, 899}) {
        root->resize(width, 1400);
        setLanguage(QStringLiteral("en"));
        show<StatusPage>();
        // The language and digit choices name themselves in their own script.
        EXPECT_EQ(arabicTexts(page(), {QStringLiteral("setting-lang"), QStringLiteral("setting-digits")})
                      .join(u'|')
                      .toStdString(),
                  "");
        picture(QStringLiteral("status_full_") + QString::number(width) + QStringLiteral("_en"));
        setLanguage(QStringLiteral("ar"));
        show<StatusPage>();
        EXPECT_EQ(subtitle(QStringLiteral("printer")).toStdString(), "الشبكة · 80 مم · 10.0.0.7");
        EXPECT_EQ(subtitle(QStringLiteral("display")).toStdString(), "على الشبكة · منفذ 8765 · 0 متصلة");
        EXPECT_TRUE(find<t1ui::T1Text>(QStringLiteral("display-addresses"))->text().startsWith(u"عنوان هذا الجهاز: "));
        picture(QStringLiteral("status_full_") + QString::number(width) + QStringLiteral("_ar"));
    }
    // Every row is reported with its title.
    for (const char* id : {"printer", "drawer", "display", "terminal", "scanner", "scale"}) {
        auto* row = find(QStringLiteral("device-") + QString::fromLatin1(id));
        ASSERT_TRUE(row) << id;
        EXPECT_FALSE(row->accessibleName().isEmpty()) << id;
    }
}

// The page is not shown again after the change, unlike in the test above, so it must reword itself
// while on screen.
TEST_F(StatusScreenTest, FollowsALanguageChangeWhileShown)
{
    show<StatusPage>();
    EXPECT_EQ(subtitle(QStringLiteral("scanner")).toStdString(), "USB/Bluetooth scanner in keyboard mode");
    setLanguage(QStringLiteral("ar"));
    ASSERT_TRUE(waitFor([&] { return subtitle(QStringLiteral("scanner")) == u"قارئ USB أو بلوتوث بوضع لوحة المفاتيح"; }));
    ASSERT_TRUE(waitFor([&] {
        // Looked up again on each try, because the page may replace the button when it changes
        // language.
        auto* back = find<t1ui::T1Button>(QStringLiteral("status-back"));
        return back && back->isVisible() && back->label() == u"رجوع";
    }));
}
