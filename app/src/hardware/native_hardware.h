#pragma once

#include "print/mono_bitmap.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

// The client of the hardware channel that handheld devices serve (Bluetooth,
// USB and the device print service). This till has no native side for it:
// the sends fail with ChannelMissingError and the device lists are empty.
class NativeHardware {
public:
    virtual ~NativeHardware() = default;

    virtual QCoro::Task<void> systemPrint(MonoBitmap bitmap, int paperMm, QString printer) const;
    virtual QCoro::Task<void> usbSend(QString deviceName, QByteArray bytes) const;
    virtual QCoro::Task<void> bluetoothSend(QString address, QByteArray bytes) const;
    virtual QCoro::Task<bool> bluetoothConnected(QString address) const;
    // The first USB device with vendor id 1305; none here.
    virtual QCoro::Task<std::optional<QString>> usbByVendor() const;
};

} // namespace pos
