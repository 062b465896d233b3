#pragma once

#include "hardware/print_channel.h"
#include "hardware/serial_port_io.h"

#include <QThreadPool>

#include <functional>

namespace pos {

// Prints a 1-bit picture (rows of ceil(width / 8) bytes, MSB leftmost, 1 =
// black) on a system printer through its driver, paperMm wide. Returns "" or
// an error code ("win_not_found", "win_open", "win_doc", "win_dc",
// "win_write"). Runs on the job thread.
using ImagePrinter = std::function<QString(const QString& printer, int width, int height, const QByteArray& bits, int paperMm)>;

// This machine's side of the printing and serial channel: system printers
// through CUPS, pictures through an injected image printer (the UI library's,
// which draws with the platform's print support), serial ports through
// QSerialPort. "list" and "com.list" answer at once; "raw", "image",
// "status" and "com.send" run as jobs, one at a time on one job thread, so a
// slow spooler or port never stalls the event loop. Methods, arguments,
// replies and error codes are the channel's (see PrintChannel).
class SystemPrintChannel : public PrintChannel {
public:
    // Serial jobs may only write to a port the lister names, so a pushed
    // setting cannot point a job at an arbitrary device file.
    explicit SystemPrintChannel(ImagePrinter imagePrinter = {}, SerialPortLister serialPorts = machineSerialPorts);
    ~SystemPrintChannel() override;

    QCoro::Task<QVariant> invoke(QString method, QVariant arguments) override;

private:
    ImagePrinter m_imagePrinter;
    SerialPortLister m_serialPorts;
    QThreadPool m_jobs;
};

} // namespace pos
