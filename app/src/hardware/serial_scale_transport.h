#pragma once

#include "hardware/scale_config.h"
#include "hardware/scale_transport.h"
#include "hardware/serial_port_io.h"

#include <memory>

class QSerialPort;

namespace pos {

// A scale on a serial line (also USB and Bluetooth scales, which the system
// presents as serial ports): 8 data bits, no parity, one stop bit, the
// configured speed. The port comes from pushed settings, so only a port the
// system lists as a serial port is opened ("ttyUSB0" or "/dev/ttyUSB0" for a
// listed "ttyUSB0"), never any other device or file.
class SerialScaleTransport : public ScaleTransport {
    Q_OBJECT
public:
    explicit SerialScaleTransport(ScaleConfig config, SerialPortLister serialPorts = machineSerialPorts,
                                  QObject* parent = nullptr);
    ~SerialScaleTransport() override;

    // "scale.no_data" when the port is missing, not listed or cannot be opened.
    QCoro::Task<void> open() override;
    QCoro::Task<void> write(QByteArray bytes) override;
    QCoro::Task<void> close() override;

private:
    ScaleConfig m_config;
    SerialPortLister m_serialPorts;
    std::unique_ptr<QSerialPort> m_port;
};

} // namespace pos
