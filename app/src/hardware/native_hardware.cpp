/*
 * Default bodies for a till with no native hardware behind these calls. All of them are virtual
 * coroutines, so a subclass can replace them one by one, and the failing ones report through the
 * task that the caller awaits.
 */
#include "hardware/native_hardware.h"

#include "hardware/print_channel.h"

namespace pos {

QCoro::Task<void> NativeHardware::systemPrint(MonoBitmap, int, QString) const
{
    throw ChannelMissingError(QStringLiteral("print.system"));
    // Never reached, but a co_return is what makes this body a coroutine: without it the throw
    // would leave the call itself instead of being kept in the task and rethrown at co_await.
    co_return;
}

QCoro::Task<void> NativeHardware::usbSend(QString, QByteArray) const
{
    throw ChannelMissingError(QStringLiteral("usb.send"));
    co_return;
}

QCoro::Task<void> NativeHardware::bluetoothSend(QString, QByteArray) const
{
    throw ChannelMissingError(QStringLiteral("bt.send"));
    co_return;
}

QCoro::Task<bool> NativeHardware::bluetoothConnected(QString) const
{
    co_return false;
}

QCoro::Task<std::optional<QString>> NativeHardware::usbByVendor() const
{
    // Goes through the virtual call, so a subclass that overrides only usbDevices gets this lookup
    // too.
    const QList<UsbDevice> devices = co_await usbDevices();
    for (const UsbDevice& device : devices) {
        if (device.vendorId == 1305)
            co_return device.deviceName;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<UsbDevice>> NativeHardware::usbDevices() const
{
    co_return {};
}

QCoro::Task<QList<BluetoothDevice>> NativeHardware::bluetoothDevices() const
{
    co_return {};
}

QCoro::Task<QList<BluetoothDevice>> NativeHardware::bluetoothScan() const
{
    co_return {};
}

QCoro::Task<QMap<QString, QString>> NativeHardware::deviceInfo() const
{
    co_return {};
}

} // namespace pos
