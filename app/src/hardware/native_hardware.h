#pragma once

#include "print/mono_bitmap.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

// The client of the hardware channel that handheld devices serve (Bluetooth,
// USB and the device print service). This till has no native side for it:
// the sends fail with ChannelMissingError and the device lists are empty.
struct UsbDevice {
    QString deviceName;
    QString name;
    int vendorId = 0;
};

struct BluetoothDevice {
    QString address;
    QString name;
    bool bonded = false;
    bool printer = false;
};

class NativeHardware {
public:
    virtual ~NativeHardware() = default;

    virtual QCoro::Task<void> systemPrint(MonoBitmap bitmap, int paperMm, QString printer) const;
    virtual QCoro::Task<void> usbSend(QString deviceName, QByteArray bytes) const;
    virtual QCoro::Task<void> bluetoothSend(QString address, QByteArray bytes) const;
    virtual QCoro::Task<bool> bluetoothConnected(QString address) const;
    // The first USB device with vendor id 1305; none here.
    virtual QCoro::Task<std::optional<QString>> usbByVendor() const;
    // Device lists for the printer settings; empty here.
    virtual QCoro::Task<QList<UsbDevice>> usbDevices() const;
    virtual QCoro::Task<QList<BluetoothDevice>> bluetoothDevices() const; // paired ones
    virtual QCoro::Task<QList<BluetoothDevice>> bluetoothScan() const;
    virtual QCoro::Task<QMap<QString, QString>> deviceInfo() const;
};

} // namespace pos
