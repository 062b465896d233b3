#include "print/esc_pos.h"
#include "print/image_rgba.h"
#include "print/mono_bitmap.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// A receipt-sized page: white with rows of dark "text" blocks and grey rules.
QImage receiptImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 20; y < height - 40; y += 36) {
        p.fillRect(30, y, width / 2, 18, QColor(0x11, 0x11, 0x11));
        p.fillRect(width - 150, y, 120, 18, QColor(0x11, 0x11, 0x11, 200));
        p.fillRect(20, y + 28, width - 40, 1, QColor(0x8a, 0x8a, 0x8a));
    }
    return image;
}

// The whole path from the rendered page to the printer's bytes.
void BM_ImageToRasterJob(benchmark::State& state)
{
    const QImage image = receiptImage(576, int(state.range(0)));
    for (auto _ : state) {
        const QByteArray rgba = pos::imageRgba(image);
        const pos::MonoBitmap mono = pos::rgbaToMono(rgba, image.width(), image.height(), 576);
        benchmark::DoNotOptimize(pos::receiptJob(pos::trimBottom(mono), true));
    }
}
BENCHMARK(BM_ImageToRasterJob)->Arg(3000)->Unit(benchmark::kMillisecond);

// The conversion alone, from RGBA bytes already read back.
void BM_RgbaToMonoToJob(benchmark::State& state)
{
    const QImage image = receiptImage(576, 3000);
    const QByteArray rgba = pos::imageRgba(image);
    for (auto _ : state) {
        const pos::MonoBitmap mono = pos::rgbaToMono(rgba, image.width(), image.height(), 576);
        benchmark::DoNotOptimize(pos::receiptJob(pos::trimBottom(mono), true));
    }
}
BENCHMARK(BM_RgbaToMonoToJob)->Unit(benchmark::kMillisecond);

} // namespace
