#pragma once

#include "hardware/printer_transport.h"
#include "print/receipt_source.h"
#include "print/print_host.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QElapsedTimer>

namespace pos::test {

// The till as the print service sees it: a receipt source the test sets, a
// fixed clock, and sendToPrinter that records each job and, with a factory,
// delivers it with a transport of the current printer settings.
class FakePrintHost : public PrintHost {
public:
    ReceiptSource receiptSource() const override { return source; }
    QDateTime now() const override { return clock; }
    QCoro::Task<void> sendToPrinter(QByteArray job) override
    {
        jobs.append(job);
        if (transports)
            co_await transports(source.printer)->send(job);
    }

    ReceiptSource source;
    QDateTime clock = QDateTime(QDate(2026, 3, 5), QTime(17, 15), Qt::UTC);
    PrinterTransportFactory transports;
    QByteArrayList jobs;
};

// Runs the event loop until the condition holds; false after 15 s.
template <typename Condition>
bool waitFor(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 15000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace pos::test
