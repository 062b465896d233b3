#pragma once

#include "hardware/native_hardware.h"
#include "hardware/win_print.h"
#include "print/printer_config.h"
#include "screens/printer_lists.h"

#include "t1_ui/overlay/t1_dialog.h"

#include <QList>

#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QTimer;
class QVBoxLayout;

namespace t1ui {
class T1Button;
class T1Text;
}

namespace pos {

class PosController;
class TextInput;

// The receipt printer's settings (key "printer-dialog"): edits a working
// copy of the till's printer settings (kind, address, printing mode, port
// speed, paper, the three switches) and hands it to the till on Save, after
// the device gate, then closes at once without waiting for the till. Lists
// the system printers, serial ports and Bluetooth and USB devices of this
// machine; none of its listing failures closes it. While open it checks the
// Bluetooth link of the saved printer every 3 seconds.
class PrinterDialog : public t1ui::T1Dialog {
    Q_OBJECT
public:
    PrinterDialog(PrinterLists lists, QWidget* parent);
    ~PrinterDialog() override;

    static constexpr int kLinkCheckMs = 3000;
    // The port speeds offered, slowest first.
    static const QList<int>& bauds();

    const PrinterConfig& working() const { return m_cfg; }
    // What Save hands to the till: for the network kind the working copy
    // with the address field's trimmed text, else the working copy.
    PrinterConfig toSave() const;
    bool checkingLink() const;

private:
    // A drop-down named by its hint, and a muted help text.
    static QComboBox* dropDown(const QString& key, const QString& hint);
    static t1ui::T1Text* muted(const QString& text, QWidget* parent);

    PosController& controller() const;
    void change(const PrinterConfig::Changes& changes);
    void rebuild();
    QWidget* kindChips(QWidget* body);
    void addKindSection(QWidget* body, QVBoxLayout* column);
    void addBluetooth(QWidget* body, QVBoxLayout* column);
    void addUsb(QWidget* body, QVBoxLayout* column);
    void addWindows(QWidget* body, QVBoxLayout* column);
    void addSerial(QWidget* body, QVBoxLayout* column);
    void addCommon(QWidget* body, QVBoxLayout* column);
    void stopLinkChecks();

    QCoro::Task<void> save();
    QCoro::Task<void> load();
    QCoro::Task<void> loadWindows();
    QCoro::Task<void> refreshLink();
    QCoro::Task<void> scan();
    QCoro::Task<void> pair(QString address);
    QString errorText(std::exception_ptr error) const;

    PrinterLists m_lists;
    PrinterConfig m_cfg;
    TextInput* m_address;
    QList<BluetoothDevice> m_paired;
    QList<UsbDevice> m_usb;
    std::optional<QList<WinPrinter>> m_printers;
    std::optional<QList<SerialPortEntry>> m_ports;
    bool m_loading = false;
    std::optional<QList<BluetoothDevice>> m_found;
    bool m_scanning = false;
    std::optional<QString> m_pairing;
    std::optional<QString> m_error;
    std::optional<bool> m_link;
    QTimer* m_linkTimer;
    t1ui::T1Button* m_save;
    bool m_saving = false;
};

// Opens the printer settings over the screen; completes when they close.
QCoro::Task<void> printerDialog(QWidget* screen, PrinterLists lists);

} // namespace pos
