// The product grid of the sale screen: one screenful of a 2,000-card grid
// painted with the software rasteriser, as each scroll step repaints it.
// Target: under 8 ms a frame. The yardstick beside it paints the same
// number of plain rounded boxes with one line of text each.
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/pos/t1_product_card.h"
#include "t1_ui/pos/t1_product_grid.h"
#include "t1_ui/t1_scope.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCards = 2000;

// Counts the cards painted, so the figure is known to cover a full screen.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<t1ui::T1ProductCard*>(o))
            ++count;
        return false;
    }
};
constexpr int kColumns = 6;
constexpr QSize kScreen(1280, 800);

struct Grid {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QScrollArea* scroll = nullptr;

    Grid()
    {
        t1ui::registerFonts();
        window->setLocale(QLocale(QStringLiteral("ar")));
        window->setLayoutDirection(Qt::RightToLeft);
        t1ui::T1Theme::installOn(window.get(), t1ui::T1Mode::light);
        t1ui::T1Scope::installOn(window.get(), t1ui::T1Digits::latin);
        scroll = new QScrollArea(window.get());
        scroll->setWidgetResizable(true);
        auto* inner = new QWidget;
        auto* grid = new QGridLayout(inner);
        grid->setSpacing(8);
        for (int i = 0; i < kCards; ++i) {
            t1ui::T1ProductCardArgs a;
            a.name = i % 3 ? QStringLiteral("قهوة عربية %1").arg(i) : QStringLiteral("Iced Spanish Latte %1").arg(i);
            a.price = QStringLiteral("%1.50").arg(5 + i % 40);
            a.quantityInCart = i % 11 == 0 ? 2 : 0;
            a.hasOptions = i % 4 == 0;
            if (i % 17 == 0)
                a.stock = t1ui::T1StockStatus::out;
            a.onTap = [] {};
            auto* card = new t1ui::T1ProductCard(a);
            card->setFixedSize(196, 192);
            grid->addWidget(card, i / kColumns, i % kColumns);
        }
        scroll->setWidget(inner);
        scroll->resize(kScreen);
        window->resize(kScreen);
        window->show();
        QApplication::processEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        QApplication::processEvents();
    }
};

Grid& grid()
{
    // Never destroyed: its widgets must not outlive the application object.
    static Grid* g = new Grid;
    return *g;
}

t1ui::T1ProductCardArgs cardArgs(int i)
{
    t1ui::T1ProductCardArgs a;
    a.name = i % 3 ? QStringLiteral("قهوة عربية %1").arg(i) : QStringLiteral("Iced Spanish Latte %1").arg(i);
    a.price = QStringLiteral("%1.50").arg(5 + i % 40);
    a.quantityInCart = i % 11 == 0 ? 2 : 0;
    a.hasOptions = i % 4 == 0;
    if (i % 17 == 0)
        a.stock = t1ui::T1StockStatus::out;
    a.onTap = [] {};
    return a;
}

// The product grid as screens build it: only the rows in view are widgets.
void BM_ProductGridScreenful(benchmark::State& state)
{
    t1ui::registerFonts();
    QWidget window;
    window.setLocale(QLocale(QStringLiteral("ar")));
    window.setLayoutDirection(Qt::RightToLeft);
    t1ui::T1Theme::installOn(&window, t1ui::T1Mode::light);
    t1ui::T1Scope::installOn(&window, t1ui::T1Digits::latin);
    auto* grid = new t1ui::T1ProductGrid(&window);
    grid->setCardSize(QSize(196, 192));
    QList<t1ui::T1ProductGridItem> items;
    for (int i = 0; i < kCards; ++i)
        items.append({QStringLiteral("product-%1").arg(i), cardArgs(i)});
    grid->setItems(items);
    grid->resize(kScreen);
    window.resize(kScreen);
    window.show();
    QApplication::processEvents();
    QImage frame(kScreen, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = grid->verticalScrollBar();
    const int mid = bar->maximum() / 2;
    int step = 0;
    const bool cold = state.range(0) == 1;
    for (auto _ : state) {
        // Each frame scrolls on a little, as a finger drag does, then the
        // whole viewport is painted by the software rasteriser. Cold: no
        // card painting kept from the frame before (the first frame).
        if (cold)
            QPixmapCache::clear();
        bar->setValue(mid + (step++ % 50) * 12);
        QPainter p(&frame);
        grid->viewport()->render(&p);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    PaintCounter counter;
    for (auto* card : grid->viewport()->findChildren<t1ui::T1ProductCard*>())
        card->installEventFilter(&counter);
    {
        QPainter p(&frame);
        grid->viewport()->render(&p);
    }
    state.counters["cards_per_frame"] = counter.count;
}
BENCHMARK(BM_ProductGridScreenful)->Arg(0)->Arg(1)->ArgName("cold")->Unit(benchmark::kMillisecond);

// For comparison: every one of the 2,000 cards a widget in a grid layout.
// Qt walks all siblings on every paint, whatever is in view.
void BM_WidgetPerCardScreenful(benchmark::State& state)
{
    Grid& g = grid();
    QImage frame(kScreen, QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = g.scroll->verticalScrollBar();
    const int mid = bar->maximum() / 2;
    int step = 0;
    for (auto _ : state) {
        // Each frame scrolls on a little, as a finger drag does.
        bar->setValue(mid + (step++ % 50) * 12);
        // The whole viewport painted by the software rasteriser.
        QPainter p(&frame);
        g.scroll->viewport()->render(&p);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_WidgetPerCardScreenful)->Unit(benchmark::kMillisecond);

// The same screenful when only the visible cards exist as widgets.
void BM_VisibleCardsOnly(benchmark::State& state)
{
    t1ui::registerFonts();
    QWidget window;
    window.setLocale(QLocale(QStringLiteral("ar")));
    window.setLayoutDirection(Qt::RightToLeft);
    t1ui::T1Theme::installOn(&window, t1ui::T1Mode::light);
    auto* grid = new QGridLayout(&window);
    grid->setSpacing(8);
    for (int i = 0; i < 24; ++i) {
        t1ui::T1ProductCardArgs a;
        a.name = i % 3 ? QStringLiteral("قهوة عربية %1").arg(i) : QStringLiteral("Iced Spanish Latte %1").arg(i);
        a.price = QStringLiteral("%1.50").arg(5 + i % 40);
        a.quantityInCart = i % 11 == 0 ? 2 : 0;
        a.hasOptions = i % 4 == 0;
        a.onTap = [] {};
        auto* card = new t1ui::T1ProductCard(a);
        card->setFixedSize(196, 192);
        grid->addWidget(card, i / kColumns, i % kColumns);
    }
    window.resize(kScreen);
    window.show();
    QApplication::processEvents();
    QImage frame(kScreen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&frame);
        window.render(&p);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_VisibleCardsOnly)->Unit(benchmark::kMillisecond);

// Yardstick: the same screenful (about 30 cards) as bare boxes and one text line.
void BM_PlainBoxesScreenful(benchmark::State& state)
{
    t1ui::registerFonts();
    QImage frame(kScreen, QImage::Format_ARGB32_Premultiplied);
    QFont f(QStringLiteral("IBM Plex Sans Arabic"));
    f.setPixelSize(14);
    for (auto _ : state) {
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(frame.rect(), QColor(0xF7F5F2));
        p.setFont(f);
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const QRectF box(8 + c * 204, 8 + r * 200, 196, 192);
                p.setPen(QColor(0xE6E0D7));
                p.setBrush(Qt::white);
                p.drawRoundedRect(box, 14, 14);
                p.setPen(QColor(0x2B2320));
                p.drawText(box.adjusted(10, 100, -10, -60), Qt::AlignRight, QStringLiteral("قهوة عربية"));
            }
        }
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PlainBoxesScreenful)->Unit(benchmark::kMillisecond);

} // namespace
