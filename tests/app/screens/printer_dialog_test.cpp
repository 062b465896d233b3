/*
 * Drives the receipt printer dialog through its own controls, opened from the status page, and
 * checks which settings reach the till. The fixture puts a real print service over the till's
 * controller, signs in the owner and replaces the system printer lists with scripted ones, which
 * the page picks up from two file-level variables. A typical test puts a starting configuration
 * straight into the controller, opens the dialog, presses controls by object name and reads the
 * controller's printer again. Saving, listing and deleting a closed dialog all finish later on the
 * event loop, so the tests wait for a condition before they go on.
 */
#include "screens/printer_dialog.h"
#include "screens/status_chip.h"
#include "screens/status_screen.h"

#include "choice_roles.h"
#include "screen_fixture.h"

#include "hardware/print_channel.h"
#include "pos_controller/controller_print_host.h"
#include "ui/printing/print_service.h"

#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/forms/t1_switch.h"
#include "t1_ui/t1_keys.h"

#include <QComboBox>
#include <QDialog>

using namespace pos;
using namespace pos::test;

namespace {

// The system printers and serial ports of this machine, or a failure of both.
class ListingChannel : public PrintChannel {
public:
    // This is a coroutine, so the error thrown here surfaces where the caller awaits the task, not
    // at the call itself. A method other than the two below answers with an empty list.
    QCoro::Task<QVariant> invoke(QString method, QVariant) override
    {
        // Checked before the method name, so printers and serial ports fail together.
        if (fail)
            throw ChannelError(QStringLiteral("win_list"), QStringLiteral("spooler down"));
        QVariantList out;
        // The dialog joins the three values into one line: this entry reads as "Receipt 80 ·
        // USB001 · default".
        if (method == u"list")
            out.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Receipt 80")},
                                   {QStringLiteral("port"), QStringLiteral("USB001")},
                                   {QStringLiteral("isDefault"), true}});
        else if (method == u"com.list")
            out.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("COM3")}, {QStringLiteral("port"), QStringLiteral("COM3")}});
        co_return out;
    }
    // Read on every call, so a test can clear it while the dialog is open and the next refresh
    // succeeds.
    bool fail = false;
};

// A handheld's Bluetooth: one unpaired printer nearby that will not pair.
class NearbyPrinter : public NativeHardware {
public:
    // Only the scan is replaced; pairing still runs the base class. The address given here also
    // ends the object name of the row the dialog shows for this device.
    QCoro::Task<QList<BluetoothDevice>> bluetoothScan() const override
    {
        co_return QList<BluetoothDevice>{{QStringLiteral("AA:BB:CC:00:11:22"), QStringLiteral("MTP-II"), false, true}};
    }
};

// A page made by show<PrinterPage>() gets nothing but its parent, so the constructor takes the
// rest from here. It points at the fixture's service without owning it and must be set before a
// page is built, because the constructor dereferences it.
PrintService* g_service = nullptr;
// Tests may swap a member to change the hardware, then show a new page so that its constructor
// receives the changed lists.
PrinterLists g_lists;

// Makes the status page constructible from a parent alone, as show<>() needs.
class PrinterPage : public StatusScreen {
public:
    explicit PrinterPage(QWidget* parent)
        : StatusScreen(*g_service, g_lists, parent)
    {
    }
};

// Adds the print service and the scripted lists to the screen fixture, with helpers that act on
// what the dialog shows at the moment. The helpers look each control up again by key, since
// choosing another printer kind replaces parts of the dialog.
class PrinterDialogTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // The base goes first: pairing, the print host and the sign-in below all use the
        // controller it provides.
        ScreenFixture::SetUp();
        pairDemo();
        // The service is built on this host by reference, so the host has to exist first and be
        // destroyed last.
        host = std::make_unique<ControllerPrintHost>(*controller);
        service = std::make_unique<PrintService>(*host);
        channel = std::make_shared<ListingChannel>();
        g_service = service.get();
        g_lists = PrinterLists{std::make_shared<WinPrint>(channel), std::make_shared<NativeHardware>()};
        // The tests compare English labels, so the language is fixed before any page is shown.
        setLanguage(QStringLiteral("en"));
        // The owner holds the device permission: Save asks nobody.
        await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
        // Lets the work started by the sign-in finish, so that it does not run on into the test
        // body.
        await(controller->settle());
    }

    void TearDown() override
    {
        // The base is torn down while the service is still alive, as members die only with the
        // fixture object. Clearing the globals afterwards keeps a pointer to this test's service
        // from reaching the next test.
        ScreenFixture::TearDown();
        g_service = nullptr;
        g_lists = {};
    }

    // Stores a configuration directly in the controller, past the dialog and its permission check,
    // and returns once that has finished.
    void saved(PrinterConfig config)
    {
        await(controller->setPrinter(std::move(config)));
    }

    // Opens the dialog from the status page, with its lists loaded.
    PrinterDialog* open()
    {
        // The page is shown once and then reused, so a second open() taps the same page. A test
        // that needs a fresh one calls show<PrinterPage>() itself beforehand.
        if (!screen)
            show<PrinterPage>();
        EXPECT_TRUE(tap(QStringLiteral("printer-setup")));
        PrinterDialog* dialog = nullptr;
        // Visibility is part of the condition because a dialog closed earlier can stay in the
        // tree, hidden, until it is deleted. If the wait runs out, the failure is recorded but the
        // function still returns, possibly with null, which is why callers check the pointer.
        EXPECT_TRUE(waitFor([&] {
            dialog = root->findChild<PrinterDialog*>(QStringLiteral("printer-dialog"));
            return dialog && dialog->isVisible();
        }));
        return dialog;
    }

    // The control of that key the dialog shows now (the bodies it replaced
    // go on the next turn of the loop).
    template <typename T = QWidget>
    T* shown(const QString& key)
    {
        // Replaced bodies leave hidden controls with the same key behind for a while, so a plain
        // findChild could return a stale one.
        for (T* w : root->findChildren<T*>(key)) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }

    ::testing::AssertionResult press(const QString& key)
    {
        // Runs what the previous action left pending, so that the lookup sees the controls that
        // action brought up.
        QCoreApplication::processEvents();
        auto* control = shown<QAbstractButton>(key);
        if (!control || !control->isEnabled())
            return ::testing::AssertionFailure() << "no enabled " << key.toStdString();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        return ::testing::AssertionSuccess();
    }

    void choose(const QString& key, int index)
    {
        // A failed assertion below ends only this helper, not the test that called it.
        QCoreApplication::processEvents();
        auto* list = shown<QComboBox>(key);
        ASSERT_TRUE(list) << key.toStdString();
        list->setCurrentIndex(index);
        // Setting the index from code does not emit activated; Qt sends that only for a user's
        // choice. It is emitted by hand so that the pick counts as one made by the cashier.
        emit list->activated(index);
    }

    void typeAddress(const QString& text)
    {
        QCoreApplication::processEvents();
        auto* input = shown<QLineEdit>(QStringLiteral("printer-address"));
        ASSERT_TRUE(input);
        input->setText(text);
    }

    // Does not ask for visibility, unlike shown(), because a test also reads the field while
    // another kind than network is chosen. The dialog must be open, as a missing field is not
    // checked for.
    QString addressField() { return root->findChild<QLineEdit*>(QStringLiteral("printer-address"))->text(); }

    // A line that is absent or hidden counts as not matching, so this can be polled in waitFor()
    // before the line appears.
    bool hasText(const QString& key, const QString& text)
    {
        QCoreApplication::processEvents();
        auto* line = shown<t1ui::T1Text>(key);
        return line && line->text() == text;
    }

    // A dialog that was closed but not yet deleted counts as none, so null means nobody is being
    // asked.
    QDialog* authDialog()
    {
        auto* dialog = root->findChild<QDialog*>(QStringLiteral("device-auth-dialog"));
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // Members are destroyed in reverse order, so the service goes before the host it refers to.
    // Keep the host declared first.
    std::unique_ptr<ControllerPrintHost> host;
    std::unique_ptr<PrintService> service;
    std::shared_ptr<ListingChannel> channel;
};

// The address means whatever the kind needs: a host, a Windows printer's name, a COM port or a
// Bluetooth address. All other fields keep their defaults.
PrinterConfig configOf(PrinterKind kind, const QString& address)
{
    PrinterConfig config;
    config.kind = kind;
    config.address = address;
    return config;
}

} // namespace

TEST_F(PrinterDialogTest, SaveHandsOnTheTrimmedNetworkAddressAndClosesAtOnce)
{
    saved(configOf(PrinterKind::network, QStringLiteral("10.0.0.5")));
    PrinterDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(addressField(), "10.0.0.5");
    typeAddress(QStringLiteral("  10.0.0.9:9100  "));
    auto* paper = shown<t1ui::T1Segmented>(QStringLiteral("printer-paper"));
    ASSERT_TRUE(paper);
    // The second segment is the "58" expected in the saved paper width.
    QTest::mouseClick(paper->segmentAt(1), Qt::LeftButton, {}, paper->segmentAt(1)->rect().center());
    // Counted just before the save, since earlier steps may have probed already. Only a rise above
    // this number shows that the new settings were taken up.
    const int probes = printer.probes();
    ASSERT_TRUE(press(QStringLiteral("printer-save")));
    // Closed at once, without waiting for the till.
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(waitFor([&] { return printer.probes() > probes; }));
    EXPECT_EQ(controller->printer().address, "10.0.0.9:9100");
    EXPECT_EQ(controller->printer().paper, "58");
    EXPECT_EQ(controller->printer().kind, PrinterKind::network);
}

TEST_F(PrinterDialogTest, OnlyTheNetworkKindSavesTheAddressField)
{
    // The working address is the saved host; what is typed into the field is
    // not part of it, and choosing another kind keeps it.
    saved(configOf(PrinterKind::network, QStringLiteral("10.0.0.5")));
    ASSERT_TRUE(open());
    typeAddress(QStringLiteral("10.0.0.9"));
    ASSERT_TRUE(press(QStringLiteral("pk-windows")));
    // The printer list is loaded asynchronously, so the box appears some time after the chip is
    // pressed.
    ASSERT_TRUE(waitFor([&] { return shown<QComboBox>(QStringLiteral("win-printer")) != nullptr; }));
    auto* list = shown<QComboBox>(QStringLiteral("win-printer"));
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->placeholderText(), "Choose the printer");
    EXPECT_EQ(list->itemText(0), "Receipt 80 · USB001 · default");
    ASSERT_TRUE(press(QStringLiteral("printer-save")));
    // Waits on the kind because the address is expected to stay the same and could not signal that
    // the save is done.
    ASSERT_TRUE(waitFor([&] { return controller->printer().kind == PrinterKind::windows; }));
    EXPECT_EQ(controller->printer().address, "10.0.0.5");

    // The field took its text once: a printer or port chosen later does not
    // change it, and back on network only the field is saved.
    PrinterDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(addressField(), "10.0.0.5");
    ASSERT_TRUE(press(QStringLiteral("pk-serial")));
    ASSERT_TRUE(waitFor([&] { return shown<QComboBox>(QStringLiteral("com-port")) != nullptr; }));
    choose(QStringLiteral("com-port"), 0);
    // The working address now differs from the network field, which still holds the host. The
    // checks below rely on that difference.
    EXPECT_EQ(dialog->working().address, "COM3");
    ASSERT_TRUE(press(QStringLiteral("pk-network")));
    EXPECT_EQ(addressField(), "10.0.0.5");
    // For the network kind toSave() reads the field, so the "COM3" picked a moment ago does not
    // end up as a host.
    EXPECT_EQ(dialog->toSave().address, "10.0.0.5");
    EXPECT_EQ(dialog->toSave().kind, PrinterKind::network);
}

TEST_F(PrinterDialogTest, PortSpeedOutsideTheListShowsAs9600AndIsKept)
{
    PrinterConfig slow = configOf(PrinterKind::serial, QStringLiteral("COM3"));
    // 4800 is not among the speeds offered, so the box falls back to showing 9600. Saving without
    // touching the box must still keep 4800.
    slow.baud = 4800;
    saved(slow);
    ASSERT_TRUE(open());
    ASSERT_TRUE(waitFor([&] { return shown<QComboBox>(QStringLiteral("com-baud")) != nullptr; }));
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("com-baud"))->currentText(), "9600");
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("com-port"))->currentText(), "COM3");
    ASSERT_TRUE(press(QStringLiteral("printer-save")));
    // Also waits for the dialog to go, so that the next open() cannot find the old one.
    ASSERT_TRUE(waitFor([&] { return printer.probes() > 0 && !shown<QDialog>(QStringLiteral("printer-dialog")); }));
    EXPECT_EQ(controller->printer().baud, 4800);

    ASSERT_TRUE(open());
    ASSERT_TRUE(waitFor([&] { return shown<QComboBox>(QStringLiteral("com-baud")) != nullptr; }));
    // An explicit choice does replace the kept speed: the second entry is 19200.
    choose(QStringLiteral("com-baud"), 1);
    ASSERT_TRUE(press(QStringLiteral("printer-save")));
    ASSERT_TRUE(waitFor([&] { return controller->printer().baud == 19200; }));
}

TEST_F(PrinterDialogTest, DriverModeHidesTheDrawerSwitchButKeepsItsValue)
{
    PrinterConfig config = configOf(PrinterKind::windows, QStringLiteral("Receipt 80"));
    // The switch disappears and comes back during this test, so the value has to survive in the
    // working settings.
    config.openDrawer = false;
    saved(config);
    PrinterDialog* dialog = open();
    ASSERT_TRUE(waitFor([&] { return shown<QComboBox>(QStringLiteral("win-printer")) != nullptr; }));
    EXPECT_EQ(shown<QComboBox>(QStringLiteral("win-printer"))->currentIndex(), 0);
    ASSERT_TRUE(shown<t1ui::T1Switch>(QStringLiteral("printer-drawer")));
    EXPECT_FALSE(shown<t1ui::T1Switch>(QStringLiteral("printer-drawer"))->value());
    // A segment's key is a prefix plus its position and names no control, so press() takes the
    // first visible segment with that number. Here 1 has to reach the driver mode and 0 the
    // ESC/POS mode.
    const QString driver = QString::fromLatin1(t1ui::keys::SegmentPrefix) + QStringLiteral("1");
    const QString escpos = QString::fromLatin1(t1ui::keys::SegmentPrefix) + QStringLiteral("0");
    ASSERT_TRUE(press(driver));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->working().mode, "driver");
    EXPECT_EQ(shown<t1ui::T1Switch>(QStringLiteral("printer-drawer")), nullptr);
    EXPECT_TRUE(hasText(QStringLiteral("win-mode-help"),
                        QStringLiteral("For regular printers (laser, inkjet, label) or if the print comes out as odd "
                                       "symbols: the receipt picture goes to the printer driver. Cutting and the "
                                       "drawer follow the driver settings.")));
    ASSERT_TRUE(press(escpos));
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown<t1ui::T1Switch>(QStringLiteral("printer-drawer")));
    EXPECT_FALSE(shown<t1ui::T1Switch>(QStringLiteral("printer-drawer"))->value());
    EXPECT_FALSE(dialog->working().openDrawer);
}

// How the till prints and on which paper: one choice each.
TEST_F(PrinterDialogTest, ModeAndPaperAreOneChoiceEachReadAsRadioButtons)
{
    saved(configOf(PrinterKind::windows, QStringLiteral("Receipt 80")));
    ASSERT_TRUE(open());
    ASSERT_TRUE(waitFor([&] { return shown<QComboBox>(QStringLiteral("win-printer")) != nullptr; }));
    for (const char* key : {"win-mode", "printer-paper"}) {
        SCOPED_TRACE(key);
        // The control is fetched through a callback instead of a pointer, as a tap may replace it.
        // Faults are joined into one string so that a failure prints them all.
        EXPECT_EQ(singleChoiceFaultsAsTapped([&] { return shown<t1ui::T1Segmented>(QString::fromLatin1(key)); }).join(QLatin1Char('\n')).toStdString(),
                  "");
    }
}

TEST_F(PrinterDialogTest, ClosingWithoutSaveLeavesTheTillAndStopsTheLinkChecks)
{
    saved(configOf(PrinterKind::network, QStringLiteral("10.0.0.5")));
    const PrinterConfig before = controller->printer();
    struct Case {
        const char* name;
        std::function<void(PrinterDialog*)> close;
    };
    // Each way of closing runs as its own round. A failed assertion inside one of these functions
    // leaves only that function, and the round goes on to the checks after it.
    const Case cases[] = {
        {"cancel", [this](PrinterDialog*) { ASSERT_TRUE(press(QStringLiteral("printer-cancel"))); }},
        {"close_button", [this](PrinterDialog*) { ASSERT_TRUE(press(QString::fromLatin1(t1ui::keys::DialogClose))); }},
        {"escape", [](PrinterDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A guarded pointer, because the test has to tell a hidden dialog from a deleted one.
        QPointer<PrinterDialog> dialog = open();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->checkingLink());
        // Leaves two unsaved changes behind, an emptied address and another kind, and neither may
        // reach the till.
        typeAddress(QString());
        ASSERT_TRUE(press(QStringLiteral("pk-none")));
        c.close(dialog);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(dialog->isVisible());
        // The checks must stop on closing already, while the dialog object still exists.
        EXPECT_FALSE(dialog->checkingLink());
        // The next round's open() looks the dialog up by name, so this one has to be gone first.
        ASSERT_TRUE(waitFor([&] { return !dialog; }));
        EXPECT_EQ(controller->printer(), before);
    }
}

TEST_F(PrinterDialogTest, KindChipsOfferWhatThisTillCanSet)
{
    struct Case {
        PrinterKind kind;
        QStringList chips;
        QString selected; // empty: none
    };
    // The browser chip appears only when that kind is already saved. A saved Bluetooth printer has
    // no chip here, so the same four are offered and none is selected.
    const Case cases[] = {
        {PrinterKind::network, {"pk-none", "pk-windows", "pk-network", "pk-serial"}, QStringLiteral("pk-network")},
        {PrinterKind::browser, {"pk-none", "pk-windows", "pk-network", "pk-serial", "pk-browser"}, QStringLiteral("pk-browser")},
        {PrinterKind::bluetooth, {"pk-none", "pk-windows", "pk-network", "pk-serial"}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printerKindName(c.kind).toStdString());
        saved(configOf(c.kind, QStringLiteral("AA:BB:CC:00:11:22")));
        QPointer<PrinterDialog> dialog = open();
        ASSERT_TRUE(dialog);
        QCoreApplication::processEvents();
        QStringList chips;
        QString selected;
        // The names are compared as an ordered list, so the order in which the chips sit in the
        // dialog matters too.
        for (StatusChip* chip : dialog->findChildren<StatusChip*>()) {
            if (!chip->isVisible())
                continue;
            chips << chip->objectName();
            if (chip->isSelected())
                selected = chip->objectName();
        }
        EXPECT_EQ(chips, c.chips);
        EXPECT_EQ(selected, c.selected);
        dialog->reject();
        ASSERT_TRUE(waitFor([&] { return !dialog; }));
    }
}

TEST_F(PrinterDialogTest, BluetoothAndUsbWithoutANativeSide)
{
    PrinterConfig config = configOf(PrinterKind::bluetooth, QStringLiteral("AA:BB:CC:00:11:22"));
    saved(config);
    QPointer<PrinterDialog> dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(hasText(QStringLiteral("bt-none"),
                        QStringLiteral("No paired printers. Tap «Search for printers» with the printer on.")));
    // The working and the saved settings name the same printer: its link.
    ASSERT_TRUE(waitFor([&] {
        return hasText(QStringLiteral("bt-link"), QStringLiteral("Not connected right now — the app keeps "
                                                                 "reconnecting. Check the printer is on and near."));
    }));
    ASSERT_TRUE(press(QStringLiteral("bt-scan")));
    ASSERT_TRUE(waitFor([&] {
        return hasText(QStringLiteral("bt-found-none"),
                       QStringLiteral("No devices found. Turn the printer on, bring it close, and search again."));
    }));
    dialog->reject();
    ASSERT_TRUE(waitFor([&] { return !dialog; }));

    // A printer found nearby that does not pair.
    g_lists.native = std::make_shared<NearbyPrinter>();
    // open() would reuse the page built with the former hardware, so a new page is shown to take
    // the changed lists.
    show<PrinterPage>();
    dialog = open();
    ASSERT_TRUE(press(QStringLiteral("bt-scan")));
    ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("bt-found-AA:BB:CC:00:11:22")) != nullptr; }));
    // The button is found by its type inside the device's row, which is the part that carries a
    // key.
    auto* pairButton = shown(QStringLiteral("bt-found-AA:BB:CC:00:11:22"))->findChild<t1ui::T1Button*>();
    ASSERT_TRUE(pairButton);
    EXPECT_EQ(pairButton->label(), "Pair");
    QTest::mouseClick(pairButton, Qt::LeftButton, {}, pairButton->rect().center());
    ASSERT_TRUE(waitFor([&] {
        auto* error = shown<t1ui::T1Text>(QStringLiteral("bt-error"));
        // Only the first sentence is compared; the rest of the message may vary.
        return error && error->text().startsWith(u"Pairing did not succeed.");
    }));
    dialog->reject();
    ASSERT_TRUE(waitFor([&] { return !dialog; }));

    saved(configOf(PrinterKind::usb, QString()));
    dialog = open();
    EXPECT_TRUE(hasText(QStringLiteral("usb-none"), QStringLiteral("No USB printer connected.")));
    // Nothing of Bluetooth is checked for another kind.
    EXPECT_EQ(shown(QStringLiteral("bt-link")), nullptr);
}

TEST_F(PrinterDialogTest, ListingFailuresNeverCloseTheDialog)
{
    // Set before the dialog opens, so that its very first listing already fails.
    channel->fail = true;
    saved(configOf(PrinterKind::windows, QStringLiteral("Receipt 80")));
    PrinterDialog* dialog = open();
    ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("win-none")) != nullptr; }));
    EXPECT_TRUE(dialog->isVisible());
    // The serial ports were never listed: they wait for a good Refresh.
    ASSERT_TRUE(press(QStringLiteral("pk-serial")));
    QCoreApplication::processEvents();
    // Neither the empty notice nor the box may show: ports that could not be listed are not the
    // same as a till without ports.
    EXPECT_EQ(shown(QStringLiteral("com-none")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("com-port")), nullptr);
    ASSERT_TRUE(press(QStringLiteral("pk-windows")));
    channel->fail = false;
    // Pressed on the Windows kind, yet the ports are there as well once the serial kind is chosen,
    // with no refresh of their own.
    ASSERT_TRUE(press(QStringLiteral("win-refresh")));
    ASSERT_TRUE(waitFor([&] { return shown<QComboBox>(QStringLiteral("win-printer")) != nullptr; }));
    ASSERT_TRUE(press(QStringLiteral("pk-serial")));
    ASSERT_TRUE(waitFor([&] { return shown<QComboBox>(QStringLiteral("com-port")) != nullptr; }));
}

// The page opens without a cashier: saving needs someone who holds the
// device permission, asked while the dialog stays open with its entries.
TEST_F(PrinterDialogTest, SaveOnALockedTillAsksForTheDevicePermission)
{
    // Undoes the owner's sign-in from the set-up. saved() still works afterwards because it goes
    // to the controller directly.
    controller->lock();
    saved(configOf(PrinterKind::network, QStringLiteral("10.0.0.5")));
    QPointer<PrinterDialog> dialog = open();
    ASSERT_TRUE(dialog);
    typeAddress(QStringLiteral("10.0.0.9"));
    ASSERT_TRUE(press(QStringLiteral("printer-save")));
    ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
    EXPECT_TRUE(dialog->isVisible());
    // Turning the request down must drop the save but not the typed address, so the field and the
    // till now differ.
    authDialog()->reject();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(addressField(), "10.0.0.9");
    EXPECT_EQ(controller->printer().address, "10.0.0.5");

    // The dialog needs some turns of the event loop to take the refusal in, and press() fails on a
    // disabled button.
    ASSERT_TRUE(waitFor([&] { return shown<QAbstractButton>(QStringLiteral("printer-save")) && shown<QAbstractButton>(QStringLiteral("printer-save"))->isEnabled(); }));
    ASSERT_TRUE(press(QStringLiteral("printer-save")));
    ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
    // The helpers search from the root, so they reach the permission dialog's controls as well.
    ASSERT_TRUE(press(QStringLiteral("device-auth-staff-u-owner")));
    pressPin(QStringLiteral("1234"));
    ASSERT_TRUE(press(QStringLiteral("device-auth-confirm")));
    ASSERT_TRUE(waitFor([&] { return controller->printer().address == u"10.0.0.9"; }));
    // The dialog may be deleted between two polls, so either hidden or gone counts as closed.
    ASSERT_TRUE(waitFor([&] { return !dialog || !dialog->isVisible(); }));
}

TEST_F(PrinterDialogTest, SpeaksTheScreensLanguage)
{
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        for (PrinterKind kind : {PrinterKind::network, PrinterKind::windows, PrinterKind::serial}) {
            saved(configOf(kind, QStringLiteral("Receipt 80")));
            // A new page for every round, built after the language and the printer kind are set.
            show<PrinterPage>();
            QPointer<PrinterDialog> dialog = open();
            ASSERT_TRUE(dialog);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // Converting to std::string compares the characters; two plain C strings would compare
            // by address.
            EXPECT_EQ(dialog->layoutDirection(), language == std::string("ar") ? Qt::RightToLeft : Qt::LeftToRight);
            if (language == std::string("en")) {
                EXPECT_EQ(dialog->title(), "Receipt printer");
                // The saved address is Latin text, so any Arabic found here comes from the
                // dialog's own wording.
                EXPECT_EQ(arabicTexts(dialog).join(u'|').toStdString(), "");
            } else {
                EXPECT_EQ(dialog->title(), "طابعة الإيصال");
            }
            // The name joins kind and language, so the six rounds write six separate pictures.
            pictureOf(dialog, QStringLiteral("printer_") + printerKindName(kind) + QStringLiteral("_")
                                  + QString::fromLatin1(language));
            dialog->reject();
            ASSERT_TRUE(waitFor([&] { return !dialog; }));
        }
    }
}
