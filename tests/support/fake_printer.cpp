#include "fake_printer.h"

namespace pos::test {

PrinterTransportFactory FakePrinter::factory()
{
    return [this](const PrinterConfig& config) -> std::unique_ptr<PrinterTransport> {
        m_configs.append(config);
        return std::make_unique<FakePrinterTransport>(*this);
    };
}

QCoro::Task<void> FakePrinterTransport::send(QByteArray job)
{
    if (m_printer.m_failure)
        throw *m_printer.m_failure;
    m_printer.m_jobs.append(job);
    co_return;
}

QCoro::Task<PrinterProbe> FakePrinterTransport::probe()
{
    ++m_printer.m_probes;
    co_return m_printer.m_health;
}

} // namespace pos::test
