/*
 * Sends a finished print job to the printer the settings name and checks that printer's health.
 * Both work by a switch over the printer kind, which picks TCP, the printing channel or the
 * hardware channel. Sending converts whatever failure comes up into one exception form, while the
 * check turns failures of its channel calls into a health value. A transport keeps only its
 * settings and the shared channel clients, and the factory at the end makes a new one per call.
 */
#include "hardware/device_printer_transport.h"

#include "hardware/host_port.h"
#include "hardware/job_for.h"
#include "hardware/net_io.h"
#include "hardware/printer_errors.h"
#include "print/esc_pos.h"

namespace pos {

namespace {

// Sending and probing both use this for the sunmi kind, which ignores the configured address.
const QString kSunmiAddress = QStringLiteral("00:11:22:33:44:55");

int paperMm(const PrinterConfig& config)
{
    // Any value other than "58", an empty one included, counts as 80 mm.
    return config.paper == QLatin1String("58") ? 58 : 80;
}

QString errorText(std::exception_ptr error)
{
    try {
        // An exception_ptr gives no access to its content, so it is rethrown to reach the text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

// deliver and probe call through these pointers directly, so the client that serves the configured
// kind must not be null.
DevicePrinterTransport::DevicePrinterTransport(PrinterConfig config, std::shared_ptr<const WinPrint> windows,
                                               std::shared_ptr<const NativeHardware> hardware)
    : m_config(std::move(config))
    , m_windows(std::move(windows))
    , m_hardware(std::move(hardware))
{
}

QCoro::Task<void> DevicePrinterTransport::send(QByteArray job)
{
    std::exception_ptr error;
    try {
        co_await deliver(std::move(job));
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        throw toPrinterException(error);
}

// Reads the settings and clients through this object across suspensions, so the transport must
// outlive the task.
QCoro::Task<void> DevicePrinterTransport::deliver(QByteArray job)
{
    const QString& address = m_config.address;
    switch (m_config.kind) {
    case PrinterKind::none:
    // A browser printer cannot be sent to from here, though probe reports it as ready.
    case PrinterKind::browser:
        throw noPrinterError();
    case PrinterKind::network: {
        const HostPort target = hostPort(address);
        co_await tcpSend(target.host, target.port, job);
        co_return;
    }
    case PrinterKind::bluetooth:
        co_await m_hardware->bluetoothSend(address, job);
        co_return;
    case PrinterKind::usb:
        co_await m_hardware->usbSend(address, job);
        co_return;
    case PrinterKind::sunmi:
        co_await m_hardware->bluetoothSend(kSunmiAddress, job);
        co_return;
    case PrinterKind::imin: {
        std::optional<QString> device;
        // A configured address wins; the search by vendor runs only without one.
        if (!address.isEmpty())
            device = address;
        else
            device = co_await m_hardware->usbByVendor();
        if (!device)
            throw noIminPrinterError();
        co_await m_hardware->usbSend(*device, job);
        co_return;
    }
    case PrinterKind::windows: {
        if (address.isEmpty())
            throw noWindowsPrinterError();
        // Every mode but "driver", an empty one included, passes the job's bytes on unchanged.
        if (m_config.mode != QLatin1String("driver")) {
            co_await m_windows->raw(address, job);
            co_return;
        }
        // The driver prints pictures only; the drawer hangs off the printer
        // and still needs its pulse, so that goes raw after the picture.
        if (const std::optional<MonoBitmap> picture = rasterOf(job))
            co_await m_windows->image(address, *picture, paperMm(m_config));
        // Reached only if the picture call did not throw, so a failed picture leaves the drawer
        // shut. A job without a picture comes straight here.
        if (jobKicksDrawer(job))
            co_await m_windows->raw(address, drawerJob());
        co_return;
    }
    case PrinterKind::serial:
        if (address.isEmpty())
            throw noSerialPortError();
        co_await m_windows->comSend(address, m_config.baud, job);
        co_return;
    case PrinterKind::system: {
        if (const std::optional<MonoBitmap> picture = rasterOf(job))
            co_await m_hardware->systemPrint(*picture, paperMm(m_config), address);
        // Tested after the picture was handed over, so the caller can get this error although the
        // print call itself succeeded.
        if (jobKicksDrawer(job))
            throw unavailablePrinterError(QStringLiteral("the device print service cannot pulse the cash drawer"));
        co_return;
    }
    }
}

QCoro::Task<PrinterProbe> DevicePrinterTransport::probe()
{
    switch (m_config.kind) {
    case PrinterKind::none:
        co_return PrinterProbe{PrinterHealth::notConfigured, std::nullopt};
    case PrinterKind::browser:
        co_return PrinterProbe{PrinterHealth::ready, std::nullopt};
    case PrinterKind::bluetooth:
    case PrinterKind::sunmi: {
        const QString address = m_config.kind == PrinterKind::sunmi ? kSunmiAddress : m_config.address;
        bool connected = false;
        try {
            connected = co_await m_hardware->bluetoothConnected(address);
        } catch (...) {
            co_return PrinterProbe{PrinterHealth::unknown, std::nullopt};
        }
        // A missing connection is reported as unknown, not offline, the same as a failed check.
        co_return PrinterProbe{connected ? PrinterHealth::ready : PrinterHealth::unknown, std::nullopt};
    }
    case PrinterKind::network: {
        const HostPort target = hostPort(m_config.address);
        std::optional<int> answer;
        std::exception_ptr error;
        try {
            answer = co_await tcpQuery(target.host, target.port);
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            co_return PrinterProbe{PrinterHealth::offline, errorText(error)};
        // The roll-paper status has four fixed bits (0 and 7 clear, 1 and 4
        // set); a byte without them is noise, not a sensor reading.
        if (!answer || (*answer & 0x93) != 0x12)
            co_return PrinterProbe{PrinterHealth::ready, QStringLiteral("no-status")};
        // Both paper bits must be set: 0x72 gives paperOut, while 0x12 and 0x32 give ready. 0xFF
        // does not get this far, because masking it with 0x93 leaves 0x93.
        co_return PrinterProbe{(*answer & 0x60) == 0x60 ? PrinterHealth::paperOut : PrinterHealth::ready, std::nullopt};
    }
    case PrinterKind::windows: {
        if (m_config.address.isEmpty())
            co_return PrinterProbe{PrinterHealth::notConfigured, std::nullopt};
        WinPrinterStatus status;
        std::exception_ptr error;
        try {
            status = co_await m_windows->status(m_config.address);
        } catch (...) {
            error = std::current_exception();
        }
        if (error)
            co_return PrinterProbe{PrinterHealth::offline, errorText(error)};
        // Paper is tested first, so a status with both paperOut and error set reads as paperOut.
        if (status.paperOut)
            co_return PrinterProbe{PrinterHealth::paperOut, std::nullopt};
        if (status.offline || status.error)
            co_return PrinterProbe{PrinterHealth::offline, std::nullopt};
        co_return PrinterProbe{PrinterHealth::ready, std::nullopt};
    }
    // These kinds are not queried, so their health stays unknown.
    case PrinterKind::usb:
    case PrinterKind::imin:
    case PrinterKind::serial:
    case PrinterKind::system:
        break;
    }
    co_return PrinterProbe{PrinterHealth::unknown, std::nullopt};
}

PrinterTransportFactory devicePrinterTransportFactory(std::shared_ptr<const WinPrint> windows,
                                                      std::shared_ptr<const NativeHardware> hardware)
{
    // The lambda shares ownership of both clients, and each transport takes its own copy of the
    // pointers and settings, so it stays usable after the factory is gone.
    return [windows = std::move(windows), hardware = std::move(hardware)](const PrinterConfig& config) {
        return std::make_unique<DevicePrinterTransport>(config, windows, hardware);
    };
}

} // namespace pos
