#pragma once

#include "print/printer_config.h"
#include "screens/printer_lists.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace pos {

class PosController;
class PrintService;

// The device rows of the status page, one card each (key "device-" + id):
// receipt printer, cash drawer, customer display, payment terminal, barcode
// scanner and scale, with their state and actions. Rebuilt from the till on
// every change; the rebuild waits for the next turn of the loop, so a
// control that changes the till is never deleted while it reacts.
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
    // The customer display hub's port.
    static constexpr int kHubPort = 8765;

protected:
    void changeEvent(QEvent* event) override;

private:
    PosController& controller() const;
    void scheduleRebuild();
    void rebuild();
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
};

} // namespace pos
