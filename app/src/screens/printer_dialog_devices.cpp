// The Bluetooth and USB sections of the printer settings: the devices of a
// handheld's native side, the scan, the pairing and the link of the saved
// Bluetooth printer.
#include "screens/printer_dialog.h"

#include "core/spawn.h"
#include "hardware/print_channel.h"
#include "hardware/printer_errors.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/t1_context.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace pos {

// Everything here is drawn from the dialog's state: m_paired, m_link, m_scanning, m_pairing,
// m_error and m_found. The coroutines below change those members and call rebuild(), so no widget
// made here is updated in place.
void PrinterDialog::addBluetooth(QWidget* body, QVBoxLayout* column)
{
    if (m_paired.isEmpty()) {
        auto* none = muted(t1ui::t1Tr(this, QStringLiteral("ما فيه طابعات مقترنة. اضغط «بحث عن طابعات» وشغّل الطابعة."),
                                      QStringLiteral("No paired printers. Tap «Search for printers» with the printer on.")),
                           body);
        none->setObjectName(QStringLiteral("bt-none"));
        column->addWidget(none);
    } else {
        QComboBox* list = dropDown(QStringLiteral("bt-printer"),
                                   t1ui::t1Tr(this, QStringLiteral("اختر الطابعة"), QStringLiteral("Choose the printer")));
        // The address travels as item data because the visible text joins name and address. The
        // entry whose address equals the working copy's is preselected; without a match no index
        // is set here.
        for (const BluetoothDevice& device : std::as_const(m_paired)) {
            list->addItem(device.name + QStringLiteral(" · ") + device.address, device.address);
            if (device.address == m_cfg.address)
                list->setCurrentIndex(list->count() - 1);
        }
        // QComboBox emits activated only for a choice made by the user, so setting the index from
        // code does not change the working copy.
        connect(list, &QComboBox::activated, this, [this, list](int) {
            PrinterConfig::Changes changes;
            changes.address = list->currentData().toString();
            change(changes);
        });
        column->addWidget(list);
    }
    // m_link has three states: empty means there is no answer to show and draws no line, while
    // true and false pick the text and colour. This condition tests for presence, not for a live
    // link.
    if (m_link) {
        auto* link = posText(*m_link ? t1ui::t1Tr(this, QStringLiteral("متصلة — الاتصال يبقى مفتوح ويرجع لحاله لو انقطع."),
                                                  QStringLiteral("Connected — the link stays open and comes back by itself if it drops."))
                                     : t1ui::t1Tr(this, QStringLiteral("غير متصلة الحين — التطبيق يعيد الاتصال تلقائيًا. تأكد إن الطابعة شغالة وقريبة."),
                                                  QStringLiteral("Not connected right now — the app keeps reconnecting. Check the printer is on and near.")),
                             &t1ui::T1Typography::body, *m_link ? &t1ui::T1Palette::okInk : &t1ui::T1Palette::warnInk,
                             body, 3);
        link->setObjectName(QStringLiteral("bt-link"));
        column->addWidget(link);
    }
    // The function stays empty during a scan or a pairing, which leaves the button without an
    // action. Both operations write m_error and m_found, so a scan started in between would mix
    // their results.
    std::function<void()> startScan;
    if (!m_scanning && !m_pairing)
        startScan = [this] { spawn(scan(), QStringLiteral("bluetooth scan")); };
    auto* scanButton = new t1ui::T1Button(
        m_scanning ? t1ui::t1Tr(this, QStringLiteral("نبحث… (12 ثانية)"), QStringLiteral("Searching… (12 s)"))
                   : t1ui::t1Tr(this, QStringLiteral("بحث عن طابعات"), QStringLiteral("Search for printers")),
        std::move(startScan), t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, body);
    scanButton->setObjectName(QStringLiteral("bt-scan"));
    scanButton->setIcon(0xE1A7);
    scanButton->setLoading(m_scanning);
    column->addWidget(scanButton, 0, Qt::AlignLeading);
    if (m_error) {
        auto* error = posText(*m_error, &t1ui::T1Typography::body, &t1ui::T1Palette::badInk, body, 4);
        error->setObjectName(QStringLiteral("bt-error"));
        column->addWidget(error);
    }
    // An empty optional means there is no scan result to show and ends the section here. A present
    // but empty list means the scan ended without finding a device, which gets its own text below.
    if (!m_found)
        return;
    if (m_found->isEmpty()) {
        auto* none = muted(t1ui::t1Tr(this, QStringLiteral("ما لقينا أجهزة. شغّل الطابعة وقرّبها من الجهاز، ثم ابحث مرة ثانية."),
                                      QStringLiteral("No devices found. Turn the printer on, bring it close, and search again.")),
                           body);
        none->setObjectName(QStringLiteral("bt-found-none"));
        column->addWidget(none);
        return;
    }
    for (const BluetoothDevice& device : std::as_const(*m_found)) {
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("bt-found-") + device.address);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->addWidget(posText(device.name, &t1ui::T1Typography::label, &t1ui::T1Palette::text, row));
        auto* address = posText(device.address, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, row);
        // Keeps the parts of the address in their written order when the page runs right to left.
        address->setForceLeftToRight(true);
        texts->addWidget(address);
        line->addLayout(texts, 1);
        t1ui::T1Button* action = nullptr;
        if (device.bonded) {
            // The handler needs its own copy: it resets m_found, which destroys the list that the
            // loop variable refers to.
            const QString chosen = device.address;
            action = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("اختيار"), QStringLiteral("Choose")),
                                        [this, chosen] {
                                            m_found.reset();
                                            PrinterConfig::Changes changes;
                                            changes.address = chosen;
                                            change(changes);
                                        },
                                        t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::sm, row);
        } else {
            std::function<void()> start;
            // m_pairing holds a single address, so while it is set no row gets a pairing action.
            if (!m_pairing) {
                const QString address = device.address;
                start = [this, address] { spawn(pair(address), QStringLiteral("bluetooth pairing")); };
            }
            action = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("اقتران"), QStringLiteral("Pair")), std::move(start),
                                        t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::sm, row);
            // The comparison is true only when m_pairing holds a value equal to this address. With
            // three unpaired rows and the second one pairing, only the second shows the loading
            // state.
            action->setLoading(m_pairing == device.address);
        }
        // The printer flag affects the icon alone; a device without it is still listed and can be
        // chosen or paired.
        action->setIcon(device.printer ? 0xE8AD : 0xE1A7);
        line->addWidget(action);
        column->addWidget(row);
    }
}

// USB printers use the same address field of the working copy as Bluetooth ones, but fill it with
// deviceName. The section depends on m_usb alone and has no search of its own.
void PrinterDialog::addUsb(QWidget* body, QVBoxLayout* column)
{
    if (m_usb.isEmpty()) {
        auto* none = muted(t1ui::t1Tr(this, QStringLiteral("ما فيه طابعة USB موصّلة."), QStringLiteral("No USB printer connected.")),
                           body);
        none->setObjectName(QStringLiteral("usb-none"));
        column->addWidget(none);
        return;
    }
    QComboBox* list =
        dropDown(QString(), t1ui::t1Tr(this, QStringLiteral("اختر الطابعة"), QStringLiteral("Choose the printer")));
    for (const UsbDevice& device : std::as_const(m_usb)) {
        // deviceName is both shown and stored as item data, since it is the value compared with
        // the working copy and written back on a choice.
        list->addItem(device.name + QStringLiteral(" · ") + device.deviceName, device.deviceName);
        if (device.deviceName == m_cfg.address)
            list->setCurrentIndex(list->count() - 1);
    }
    connect(list, &QComboBox::activated, this, [this, list](int) {
        PrinterConfig::Changes changes;
        changes.address = list->currentData().toString();
        change(changes);
    });
    column->addWidget(list);
}

// Refreshes m_link for the saved Bluetooth printer and rebuilds only when the shown state changes.
// This matters because the check repeats while the dialog is open, and a rebuild on each round
// would replace controls in use.
QCoro::Task<void> PrinterDialog::refreshLink()
{
    QPointer<PrinterDialog> self(this);
    const PrinterConfig& saved = controller().printer();
    // The link line describes the saved printer, so the working copy must still name it. If A is
    // saved and the user picks B, this turns false and the line about A is removed below. An
    // unsaved kind or an empty address counts as different too.
    const bool same = m_cfg.kind == PrinterKind::bluetooth && saved.kind == PrinterKind::bluetooth
                      && !m_cfg.address.isEmpty() && m_cfg.address == saved.address;
    if (!same || !m_lists.native) {
        if (m_link) {
            m_link.reset();
            rebuild();
        }
        co_return;
    }
    // The local shared pointer lives in the coroutine frame and keeps the native object alive if
    // the dialog is destroyed during the wait.
    std::shared_ptr<const NativeHardware> native = m_lists.native;
    try {
        const bool up = co_await native->bluetoothConnected(m_cfg.address);
        // self is tested first because m_link may not be read once the dialog is gone. An empty
        // optional differs from both true and false, so the first answer is drawn even when it is
        // false; a second false in a row changes nothing.
        if (self && m_link != up) {
            m_link = up;
            rebuild();
        }
    } catch (...) {
        // Asked again at the next check.
    }
}

// Runs one search: marks it as running and redraws, waits for the devices, then stores either the
// list or an error text and redraws. If the search fails, m_found keeps the result of the previous
// one.
QCoro::Task<void> PrinterDialog::scan()
{
    QPointer<PrinterDialog> self(this);
    m_scanning = true;
    m_error.reset();
    rebuild();
    std::exception_ptr failure;
    if (m_lists.native) {
        std::shared_ptr<const NativeHardware> native = m_lists.native;
        // A failure is only stored here. Its text is made after the check of self, because
        // errorText() reads the language from the dialog.
        try {
            QList<BluetoothDevice> found = co_await native->bluetoothScan();
            if (self)
                m_found = std::move(found);
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        // Without a native client the search ends at once as one that found nothing, not as an
        // error.
        m_found = QList<BluetoothDevice>();
    }
    // The dialog can be closed during the wait; from here on members are used, so this check has
    // to come first.
    if (!self)
        co_return;
    if (failure)
        m_error = errorText(failure);
    m_scanning = false;
    rebuild();
}

// Takes the address by value, so the coroutine owns its copy while the rows and m_found that
// supplied it are replaced.
QCoro::Task<void> PrinterDialog::pair(QString address)
{
    QPointer<PrinterDialog> self(this);
    m_pairing = address;
    m_error.reset();
    rebuild();
    std::exception_ptr failure;
    bool paired = false;
    if (m_lists.native) {
        std::shared_ptr<const NativeHardware> native = m_lists.native;
        try {
            paired = co_await native->bluetoothConnected(address);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = errorText(failure);
    } else if (paired) {
        // This is a second wait in which the dialog can close, hence the second check of self.
        // m_pairing stays set meanwhile, so neither a new scan nor another pairing can be started
        // from the section.
        co_await load();
        if (!self)
            co_return;
        m_found.reset();
        PrinterConfig::Changes changes;
        changes.address = address;
        // The working copy is set directly; the rebuild() at the end draws the new address
        // together with the cleared m_pairing.
        m_cfg = m_cfg.copyWith(changes);
    } else {
        m_error = t1ui::t1Tr(this,
                             QStringLiteral("ما تم الاقتران. شغّل الطابعة وخلّها في وضع الاقتران، ثم حاول مرة ثانية. "
                                            "رمز الاقتران غالبًا 0000 أو 1234."),
                             QStringLiteral("Pairing did not succeed. Turn the printer on and put it in pairing mode, "
                                            "then try again. Its PIN is usually 0000 or 1234."));
    }
    m_pairing.reset();
    rebuild();
}

// Rethrows the stored exception to get its type back: a ChannelError is worded by its code, and
// anything else gets the general text. The pointer must not be null, which the callers ensure by
// testing failure first.
QString PrinterDialog::errorText(std::exception_ptr error) const
{
    try {
        std::rethrow_exception(error);
    } catch (const ChannelError& e) {
        const auto [arabic, english] = platformPrinterMessage(e.code());
        return t1ui::t1IsAr(this) ? arabic : english;
    } catch (...) {
    }
    return t1ui::t1Tr(this, QStringLiteral("حصل خطأ غير متوقع."), QStringLiteral("Something went wrong."));
}

} // namespace pos
