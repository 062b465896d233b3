// The Z report of a closed shift printed through the print service to the
// printer's bitmap: the report data, the page laid out with its views,
// painted at 576 dots, reduced to 1 bit and wrapped as one ESC/POS job (the
// delivery itself is left out: the host keeps the job). Target: under 100 ms.
//
// The yardstick beside it: the same page laid out and painted only, without
// the 1-bit job, so the share of the raster step shows.

#include "core/shift_figures.h"
#include "print/print_host.h"
#include "print/z_report_builder.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "ui/printing/print_service.h"
#include "ui/printing/render_widget_image.h"
#include "ui/printing/z_report_view.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pos;

// A till with an 80 mm network printer whose jobs stay in memory.
class KeepingHost : public PrintHost {
public:
    ReceiptSource receiptSource() const override
    {
        ReceiptSource source;
        source.printer.kind = PrinterKind::network;
        source.printer.address = QStringLiteral("10.0.0.9");
        DeviceInfo device;
        device.name = QStringLiteral("Till 1");
        device.branchNameAr = QStringLiteral("الفرع الرئيسي");
        source.device = device;
        source.cashierName = QStringLiteral("سارة القحطاني");
        return source;
    }
    QDateTime now() const override { return QDateTime::fromString(QStringLiteral("2026-03-01T22:00:00.000+03:00"), Qt::ISODateWithMs); }
    QCoro::Task<void> sendToPrinter(QByteArray job) override
    {
        bytes = job.size();
        co_return;
    }

    qsizetype bytes = 0;
};

void runOnLoop(QCoro::Task<void> task)
{
    bool done = false;
    std::exception_ptr error;
    auto wrapper = [&](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = wrapper(std::move(task));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (error)
        std::rethrow_exception(error);
}

// A busy day: five tender methods, refunds, prepaid and every drawer movement.
ZReportData closedDay(const ReceiptSource& source)
{
    LocalShift shift;
    shift.localId = QStringLiteral("S-1");
    shift.userId = QStringLiteral("u-super");
    shift.userName = QStringLiteral("سارة القحطاني");
    shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
    shift.closedAt = QStringLiteral("2026-03-01T22:00:00.000+03:00");
    shift.openingFloat = QStringLiteral("500.00");
    shift.status = QStringLiteral("closed");
    ShiftFigures f;
    f.openingFloat = Dec::of(500);
    f.salesCount = 5000;
    f.salesTotal = Dec::of("575000");
    f.salesVat = Dec::of("75000");
    f.discounts = Dec::of("2500");
    f.refundsTotal = Dec::of("1150");
    f.refundsVat = Dec::of("150");
    for (const char* method : {"cash", "mada", "card", "wallet", "gift_card"})
        f.methods.append(MethodTotal{QString::fromLatin1(method), Dec::of("115000"), Dec::of("230"), Dec::of("100")});
    f.cashIn = Dec::of(50);
    f.cashOut = Dec::of(20);
    f.payOut = Dec::of(30);
    f.drops = Dec::of("100000");
    f.expectedCash = Dec::of("15270");
    f.giftCards = PrepaidTotal{4, Dec::of(400)};
    f.walletTopups = PrepaidTotal{2, Dec::of(100)};
    return zReportFrom(source, shift, f, /*fromServer=*/false, /*closed=*/true, Dec::of("15268.75"));
}

void BM_ZReportToPrinterBitmap(benchmark::State& state)
{
    t1ui::registerFonts();
    KeepingHost host;
    PrintService service(host);
    const ZReportData report = closedDay(host.receiptSource());
    for (auto _ : state)
        runOnLoop(service.printZ(report));
    state.counters["job_kB"] = double(host.bytes) / 1024.0;
}
BENCHMARK(BM_ZReportToPrinterBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_YardstickZReportLaidOutAndPainted(benchmark::State& state)
{
    t1ui::registerFonts();
    KeepingHost host;
    const ZReportData report = closedDay(host.receiptSource());
    for (auto _ : state) {
        auto page = std::make_unique<ZReportView>(report, false);
        const QImage image = renderWidgetImage(*page, ZReportView::kLayoutWidth, 576.0 / ZReportView::kLayoutWidth);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_YardstickZReportLaidOutAndPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
