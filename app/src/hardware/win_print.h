#pragma once

#include "hardware/print_channel.h"
#include "print/mono_bitmap.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace pos {

// One system printer of the "list" reply.
struct WinPrinter {
    QString name;
    QString port;
    QString driver;
    bool isDefault = false;
    bool offline = false;
};

struct WinPrinterStatus {
    bool offline = false;
    bool paperOut = false;
    bool error = false;
};

struct SerialPortEntry {
    QString name; // display name
    QString port; // the port to send to
};

// The app's client of the printing and serial channel: lists printers and
// serial ports, prints raw ESC/POS or a 1-bit picture on a system printer,
// reads a printer's status and writes a job to a serial port. Channel errors
// (ChannelError, ChannelMissingError) reach the caller unchanged; a reply of
// the wrong shape throws TypeError.
class WinPrint {
public:
    explicit WinPrint(std::shared_ptr<PrintChannel> channel);

    // Ordered by sortForReceipts.
    QCoro::Task<QList<WinPrinter>> printers() const;
    // In the reply's order.
    QCoro::Task<QList<SerialPortEntry>> comPorts() const;
    QCoro::Task<void> raw(QString printer, QByteArray bytes) const;
    // width must be a multiple of 8 (rasterOf's bitmaps are); paperMm 58 or 80.
    QCoro::Task<void> image(QString printer, MonoBitmap bitmap, int paperMm) const;
    QCoro::Task<WinPrinterStatus> status(QString printer) const;
    QCoro::Task<void> comSend(QString port, int baud, QByteArray bytes) const;

    // Likely receipt printers first (rank 0), then USB/COM/LPT ports (1),
    // other printers (2), virtual ones (PDF, XPS, OneNote, fax: 3); equal ranks
    // keep their order.
    static QList<WinPrinter> sortForReceipts(const QList<WinPrinter>& printers);
    static int receiptRank(const WinPrinter& printer);

private:
    std::shared_ptr<PrintChannel> m_channel;
};

} // namespace pos
