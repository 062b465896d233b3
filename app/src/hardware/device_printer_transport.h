#pragma once

#include "hardware/native_hardware.h"
#include "hardware/printer_transport.h"
#include "hardware/win_print.h"

#include <memory>

namespace pos {

// Delivers jobs by the printer kind: raw TCP to network printers, the
// printing channel (WinPrint) to system printers and serial ports, the
// hardware channel for the handheld kinds. Holds no state besides its
// settings; make one per job or check.
class DevicePrinterTransport : public PrinterTransport {
public:
    DevicePrinterTransport(PrinterConfig config, std::shared_ptr<const WinPrint> windows,
                           std::shared_ptr<const NativeHardware> hardware);

    // Fails only with PrinterException. A system printer in "driver" mode
    // gets the picture through its driver and the drawer pulse raw; a kind
    // that cannot pulse the drawer says so instead of succeeding.
    QCoro::Task<void> send(QByteArray job) override;
    QCoro::Task<PrinterProbe> probe() override;

    const PrinterConfig& config() const { return m_config; }

private:
    QCoro::Task<void> deliver(QByteArray job);

    PrinterConfig m_config;
    std::shared_ptr<const WinPrint> m_windows;
    std::shared_ptr<const NativeHardware> m_hardware;
};

// Makes DevicePrinterTransports over one printing channel client and the
// hardware client (the till controller's printer transport factory).
PrinterTransportFactory devicePrinterTransportFactory(std::shared_ptr<const WinPrint> windows,
                                                      std::shared_ptr<const NativeHardware> hardware);

} // namespace pos
