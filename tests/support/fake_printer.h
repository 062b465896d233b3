#pragma once

#include "hardware/printer_transport.h"

#include <QList>

#include <optional>

namespace pos::test {

// A receipt printer on the bench: records every job and the settings it was
// sent with, and fails or reports a health when told to. factory() gives the
// till transports that all print here.
class FakePrinter {
public:
    PrinterTransportFactory factory();

    // Jobs delivered, in order.
    const QList<QByteArray>& jobs() const { return m_jobs; }
    // Settings of every transport made, in order.
    const QList<PrinterConfig>& configs() const { return m_configs; }
    int probes() const { return m_probes; }

    // The next sends fail with this error until cleared.
    void setFailure(std::optional<PrinterException> failure) { m_failure = std::move(failure); }
    void setHealth(PrinterProbe probe) { m_health = std::move(probe); }

private:
    friend class FakePrinterTransport;

    QList<QByteArray> m_jobs;
    QList<PrinterConfig> m_configs;
    std::optional<PrinterException> m_failure;
    PrinterProbe m_health{PrinterHealth::ready, std::nullopt};
    int m_probes = 0;
};

// One transport of a FakePrinter. Like a real one, it refuses jobs and
// reports notConfigured when the settings name no printer.
class FakePrinterTransport final : public PrinterTransport {
public:
    FakePrinterTransport(FakePrinter& printer, PrinterConfig config) : m_printer(printer), m_config(std::move(config)) {}

    QCoro::Task<void> send(QByteArray job) override;
    QCoro::Task<PrinterProbe> probe() override;

private:
    FakePrinter& m_printer;
    PrinterConfig m_config;
};

} // namespace pos::test
