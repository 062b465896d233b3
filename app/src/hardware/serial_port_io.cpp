/*
 * Lists the machine's serial ports and writes a block of bytes to one of them. sendSerial opens,
 * configures, writes and closes the port within one call and reports failure as a short code
 * instead of throwing. It blocks its thread meanwhile, so it belongs on a worker thread.
 */
#include "hardware/serial_port_io.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

namespace pos {

namespace {

constexpr qsizetype kPiece = 4096;
constexpr int kWriteConstantMs = 5000;

} // namespace

QStringList machineSerialPorts()
{
    QStringList out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out << info.portName();
    out.sort();
    // Removes repeated port names.
    out.removeDuplicates();
    return out;
}

QVariantList listSerialPortsReply()
{
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(),
              [](const QSerialPortInfo& a, const QSerialPortInfo& b) { return a.portName() < b.portName(); });
    QVariantList out;
    for (const QSerialPortInfo& info : ports) {
        // A port with a description reads like "USB Serial (ttyUSB0)"; without one the port name
        // stands alone.
        const QString name = info.description().isEmpty() ? info.portName()
                                                          : QStringLiteral("%1 (%2)").arg(info.description(), info.portName());
        out.append(QVariantMap{{QStringLiteral("port"), info.portName()}, {QStringLiteral("name"), name}});
    }
    return out;
}

QString sendSerial(const QString& port, int baud, const QByteArray& bytes)
{
    if (baud <= 0)
        baud = 9600;
    QSerialPort serial(port);
    if (!serial.open(QIODevice::ReadWrite))
        return QStringLiteral("com_open");
    serial.setBaudRate(baud);
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    serial.setDataTerminalReady(true);
    serial.setRequestToSend(true);

    // Ten bits per byte on the line (start, 8 data, stop), rounded up. At 9600 baud this is 10000
    // / 9600 + 1 = 2 ms, so a full piece may wait 4096 * 2 + 5000 = 13192 ms.
    const int perByteMs = 10000 / baud + 1;
    QString code;
    for (qsizetype at = 0; at < bytes.size() && code.isEmpty(); at += kPiece) {
        const qsizetype n = std::min(kPiece, bytes.size() - at);
        if (serial.write(bytes.constData() + at, n) != n) {
            code = QStringLiteral("com_write");
            break;
        }
        const int limit = static_cast<int>(std::min<qint64>(qint64(perByteMs) * n + kWriteConstantMs, INT_MAX));
        while (serial.bytesToWrite() > 0) {
            if (!serial.waitForBytesWritten(limit)) {
                code = QStringLiteral("com_write");
                // Leaves only the inner loop; the code set above then ends the outer one.
                break;
            }
        }
    }
    if (code.isEmpty())
        serial.flush();
    serial.close();
    return code;
}

} // namespace pos
