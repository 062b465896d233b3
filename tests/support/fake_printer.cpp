/*
 * Transports from factory() share one FakePrinter by reference, so a failure or health set later
 * also reaches transports made earlier, and the FakePrinter must outlive them and the factory.
 */
#include "fake_printer.h"

namespace pos::test {

PrinterTransportFactory FakePrinter::factory()
{
    return [this](const PrinterConfig& config) -> std::unique_ptr<PrinterTransport> {
        m_configs.append(config);
        return std::make_unique<FakePrinterTransport>(*this, config);
    };
}

QCoro::Task<void> FakePrinterTransport::send(QByteArray job)
{
    // Checked before the set failure, so with no printer configured this error wins and no job is
    // recorded.
    if (m_config.kind == PrinterKind::none)
        throw PrinterException(QStringLiteral("ما فيه طابعة إيصالات مضبوطة. اضبطها من حالة الجهاز."),
                               QStringLiteral("No receipt printer is set up. Set it up in Device status."));
    if (m_printer.m_failure)
        throw *m_printer.m_failure;
    m_printer.m_jobs.append(job);
    co_return;
}

QCoro::Task<PrinterProbe> FakePrinterTransport::probe()
{
    ++m_printer.m_probes;
    if (m_config.kind == PrinterKind::none)
        co_return PrinterProbe{PrinterHealth::notConfigured, std::nullopt};
    const PrinterProbe health = m_printer.m_health; // a copy: co_return moves from lvalues
    co_return health;
}

} // namespace pos::test
