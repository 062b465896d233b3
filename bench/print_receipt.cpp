// A 30-line Arabic receipt from the stored document to the bytes on a
// printer's socket (127.0.0.1), the way the print service does it, with the
// time of each step reported beside the total: layout (receipt data and the
// page's widgets), render (the page painted at 576 dots), raster (pixels read
// back, 1-bit, trimmed, wrapped as one ESC/POS job) and send (raw TCP to a
// local listener that reads and drops the bytes). Target: under 20 ms.
#include "sample_docs.h"

#include "hardware/job_for.h"
#include "hardware/net_io.h"
#include "print/image_rgba.h"
#include "print/receipt_builders.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "ui/printing/receipt_view.h"
#include "ui/printing/render_widget_image.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace pos;

// A printer that takes every byte and says nothing.
class Sink : public QObject {
public:
    Sink()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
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

void BM_ArabicReceiptToSocket(benchmark::State& state)
{
    t1ui::registerFonts();
    const ReceiptSource source = test::sampleSource(true);
    const LocalDoc doc = test::sampleSale(true, int(state.range(0)));
    const PaperMetrics& paper = paperMetrics(PaperWidth::mm80);
    Sink sink;
    qint64 layoutNs = 0, renderNs = 0, rasterNs = 0, sendNs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        t.start();
        const ReceiptData data = receiptFromDoc(source, doc);
        auto page = std::make_unique<ReceiptView>(data, PaperWidth::mm80, false);
        layoutNs += t.nsecsElapsed();

        t.start();
        QImage image = renderWidgetImage(*page, paper.layoutWidth, qreal(paper.dots) / paper.layoutWidth);
        renderNs += t.nsecsElapsed();

        t.start();
        const MonoBitmap bitmap = rgbaToMono(imageRgba(image), image.width(), image.height(), paper.dots);
        image = QImage();
        const QByteArray job = jobFor(bitmap, source.printer, true);
        rasterNs += t.nsecsElapsed();

        t.start();
        runOnLoop(tcpSend(QStringLiteral("127.0.0.1"), sink.port(), job));
        sendNs += t.nsecsElapsed();
        page.reset();
    }
    const double n = double(state.iterations());
    const double total = double(layoutNs + renderNs + rasterNs + sendNs);
    state.counters["layout_ms"] = layoutNs / n / 1e6;
    state.counters["render_ms"] = renderNs / n / 1e6;
    state.counters["raster_ms"] = rasterNs / n / 1e6;
    state.counters["send_ms"] = sendNs / n / 1e6;
    state.counters["layout_%"] = 100.0 * layoutNs / total;
    state.counters["render_%"] = 100.0 * renderNs / total;
    state.counters["raster_%"] = 100.0 * rasterNs / total;
    state.counters["send_%"] = 100.0 * sendNs / total;
}
BENCHMARK(BM_ArabicReceiptToSocket)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
