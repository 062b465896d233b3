#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace pos {

// The serial ports a job may write to: port names as QSerialPort opens them.
using SerialPortLister = std::function<QStringList()>;

// The machine's serial ports (QSerialPortInfo), ordered by port name.
QStringList machineSerialPorts();

// {"port", "name"} per port of the machine, ordered by port name.
QVariantList listSerialPortsReply();

// Writes bytes to a serial port at baud (<= 0: 9600), 8 data bits, no parity,
// one stop bit, no flow control, DTR and RTS on, in pieces of 4096 bytes,
// each within 10000 / baud + 1 ms per byte plus 5 s. Blocks. Returns "" on
// success, "com_open" when the port cannot be opened, "com_write" when a
// write fails or times out.
QString sendSerial(const QString& port, int baud, const QByteArray& bytes);

} // namespace pos
