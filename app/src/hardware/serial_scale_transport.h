#pragma once

#include "hardware/scale_config.h"
#include "hardware/scale_transport.h"

#include <memory>

class QSerialPort;

namespace pos {

// A scale on a serial line (also USB and Bluetooth scales, which the system
// presents as serial ports): 8 data bits, no parity, one stop bit, the
// configured speed.
class SerialScaleTransport : public ScaleTransport {
    Q_OBJECT
public:
    explicit SerialScaleTransport(ScaleConfig config, QObject* parent = nullptr);
    ~SerialScaleTransport() override;

    // "scale.no_data" when the port is missing or cannot be opened.
    QCoro::Task<void> open() override;
    QCoro::Task<void> write(QByteArray bytes) override;
    QCoro::Task<void> close() override;

private:
    ScaleConfig m_config;
    std::unique_ptr<QSerialPort> m_port;
};

} // namespace pos
