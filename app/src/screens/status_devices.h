#pragma once

#include "print/printer_config.h"
#include "screens/printer_lists.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace pos {

class PosController;
class PrintService;

// The device rows of the status page, one card each (key "device-" + id):
// receipt printer, cash drawer, customer display, payment terminal, barcode
// scanner and scale, with their state and actions. On every change of the
// till a row is made again only when what it shows changed (an open
// drop-down or the focus in another row stays); the refresh waits for the
// next turn of the loop, so a control that changes the till is never
// deleted while it reacts. This machine's addresses (for the display row)
// are looked up on a later turn of the loop once the hub runs, not at
// every refresh; the line is empty until then.
//
// The page opens without a cashier: saving the printer, changing the
// terminal and turning the display hub on or off first pass the device
// gate, and opening the drawer asks for the drawer permission.
class StatusDevices : public QWidget {
    Q_OBJECT
public:
    StatusDevices(PrintService& printer, PrinterLists lists, QWidget* parent);

    // "<kind> · <paper> mm[ · <address>]" in the widget's language.
    static QString printerLine(const QWidget* context, const PrinterConfig& config);
    // Where the display row's addresses come from (tests count the lookups).
    using AddressLookup = std::function<QStringList()>;
    static void setAddressLookup(AddressLookup lookup);

protected:
    void changeEvent(QEvent* event) override;

private:
    PosController& controller() const;
    void scheduleRebuild();
    void rebuild();
    // What row i shows, as one text: the row is made again when it changes.
    QString rowKey(int row) const;
    QWidget* makeRow(int row);
    void lookUpAddresses();
    QWidget* printerRow();
    QWidget* drawerRow();
    QWidget* displayRow();
    QWidget* terminalRow();
    QWidget* scannerRow();
    QWidget* scaleRow();

    QCoro::Task<void> testPrint();
    QCoro::Task<void> openDrawer();
    QCoro::Task<void> setHub(bool on);
    QCoro::Task<void> setVendor(int index);
    QCoro::Task<void> setUpPrinter();

    PrintService& m_printer;
    PrinterLists m_lists;
    QVBoxLayout* m_column;
    bool m_rebuildPending = false;
    static constexpr int kRows = 6;
    std::array<QWidget*, kRows> m_rows{};
    std::array<QString, kRows> m_rowKeys;
    // The addresses once looked up while the hub runs; none before.
    std::optional<QStringList> m_addresses;
    bool m_lookingUp = false;
};

} // namespace pos
