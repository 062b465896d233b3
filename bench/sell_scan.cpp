// The sale screen over a catalog of 100,000 products: the time from a
// scanned barcode to its line in the photo layout's order panel (lookup,
// add, the screen's own bookkeeping and the layout updating its lists and
// panel), and the same until the window has painted it. The add is a plain
// cart add, as the add-to-cart pipeline does for a stocked product that
// needs no prompt. Beside them: the same lookup and add with no screen, and
// one paint of the whole window. Goals: the painted scan at most a frame
// (16 ms), and a small part of a whole-window paint in the same run (a cart
// change repaints the row it changed, the totals and the scanned product's
// card, never the product grid).

#include "core/spawn.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "sale/sell_screen.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "ui/common/notice_host.h"
#include "ui/printing/print_service.h"

#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/pos/t1_order_panel.h"

#include "support/bench_till.h"
#include "support/big_catalog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

constexpr int kProducts = 100'000;

void runVoid(QCoro::Task<void> task)
{
    bool done = false;
    std::exception_ptr failure;
    auto wrapper = [](QCoro::Task<void> t, bool& flag, std::exception_ptr& error) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
        flag = true;
    };
    pos::spawn(wrapper(std::move(task), done, failure), QStringLiteral("bench"));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (failure)
        std::rethrow_exception(failure);
}

using pos::bench::barcodeOf;

QByteArray demangled(const char* name)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QByteArray out = status == 0 && plain ? QByteArray(plain) : QByteArray(name);
    std::free(plain);
    return out;
}

QCoro::Task<std::optional<pos::CartLine>> plainAdd(pos::PosController& controller, pos::Product product)
{
    const pos::CartLine line = controller.cart().add(product);
    controller.cartChanged();
    co_return line;
}

// A paired till whose catalog holds the big one, under a window-sized root
// with the scopes the app gives its screens, and the sale screen on it.
struct Till : t1bench::BenchTill {
    std::unique_ptr<pos::ControllerPrintHost> printHost;
    std::unique_ptr<pos::PrintService> printService;
    std::unique_ptr<QWidget> root;
    pos::SellScreen* screen = nullptr;
    QPointer<t1ui::T1OrderPanel> panel;

    Till()
        : BenchTill({.signIn = false, .catalog = pos::bench::bigCatalog(kProducts)})
    {
        t1ui::registerFonts();
        printHost = std::make_unique<pos::ControllerPrintHost>(*controller);
        printService = std::make_unique<pos::PrintService>(*printHost);

        root = t1bench::tillWindow(*controller);
        pos::NoticeHost::installOn(root.get());
        screen = new pos::SellScreen(*printService, root.get());
        screen->setGeometry(root->rect());
        pos::PosController* c = controller.get();
        screen->setAddStep([c](QWidget*, pos::Product product, std::optional<pos::ScanHit>) {
            return plainAdd(*c, std::move(product));
        });
        root->show();
        QCoreApplication::processEvents();
        panel = root->findChild<t1ui::T1OrderPanel*>(QStringLiteral("sell-order"));
        if (!panel)
            throw std::logic_error("the photo layout shows no order panel");
    }
};

Till& till()
{
    static Till* instance = [] {
        auto* made = new Till;
        qAddPostRoutine([] { delete instance; });
        return made;
    }();
    return *instance;
}

// One turn of the event loop as the running till makes it. processEvents
// alone never frees what was deleted later (no loop runs above it), so
// without the second step the benchmark's own leftovers would pile up and
// slow every later iteration, which the till never sees.
void turnLoop()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What a scan makes the window do: the paint events it causes (each
// widget painted counts, with the area of its event, so nested widgets
// count the same pixels again) and the layouts it sets going. Installed on
// the application, it sees every widget's events.
class PaintCounter : public QObject {
public:
    PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    long paints = 0;
    double area = 0;
    long layouts = 0;
    // Paint events by widget: its class, and its name when it has one.
    std::map<QString, std::pair<long, double>> byWidget;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            area += double(r.width()) * r.height();
            // Classes without a meta object of their own go by their C++
            // name, so the panel's parts are told apart.
            QString name = QString::fromLatin1(object->metaObject()->className());
            if (object->metaObject() == &QWidget::staticMetaObject)
                name = QString::fromLatin1(demangled(typeid(*object).name()));
            if (!object->objectName().isEmpty())
                name += QLatin1Char(' ') + object->objectName();
            auto& [count, pixels] = byWidget[name];
            ++count;
            pixels += double(r.width()) * r.height();
        } else if (event->type() == QEvent::LayoutRequest) {
            ++layouts;
        }
        return false;
    }

    // The widgets painted, most often first, per scan of `scans`.
    void print(int scans) const
    {
        std::vector<std::pair<std::pair<long, double>, QString>> rows;
        for (const auto& [name, figures] : byWidget)
            rows.emplace_back(figures, name);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first.second > b.first.second; });
        std::fprintf(stderr, "paint events per scan by widget, and their area in kilopixels (%d scans):\n", scans);
        for (const auto& [figures, name] : rows)
            std::fprintf(stderr, "  %7.2f %9.1f  %s\n", double(figures.first) / scans, figures.second / scans / 1000,
                         qPrintable(name));
    }
};

// Empties the cart (not timed) so the panel holds 1 to 20 lines, as at a
// real counter.
void emptyCart(Till& t)
{
    t.controller->cart().clear();
    t.controller->cartChanged();
    turnLoop();
}

// A barcode scanned on the sale screen until its line is in the order
// panel (the layout updated, not yet painted).
void BM_ScanToLineInPanel(benchmark::State& state)
{
    Till& t = till();
    emptyCart(t);
    int n = 0;
    for (auto _ : state) {
        const int index = (n * 4999) % kProducts;
        runVoid(t.screen->scan(barcodeOf(index)));
        ++n;
        state.PauseTiming();
        const bool shown = t.panel && t.panel->args().lines.size() == qsizetype((n - 1) % 20 + 1);
        turnLoop();
        if (n % 20 == 0)
            emptyCart(t);
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the scanned line is not in the order panel");
            break;
        }
    }
    state.counters["products"] = double(t.controller->catalog().products().size());
}
BENCHMARK(BM_ScanToLineInPanel)->Unit(benchmark::kMillisecond);

// The same until the window has painted the change.
void BM_ScanToLinePainted(benchmark::State& state)
{
    Till& t = till();
    emptyCart(t);
    int n = 0;
    long paints = 0;
    double area = 0;
    long layouts = 0;
    for (auto _ : state) {
        const int index = (n * 4999) % kProducts;
        runVoid(t.screen->scan(barcodeOf(index)));
        turnLoop();
        ++n;
        if (n % 20 == 0) {
            state.PauseTiming();
            emptyCart(t);
            state.ResumeTiming();
        }
    }
    // Counted apart from the timing: the same scans again, with the counter
    // watching every event.
    emptyCart(t);
    {
        PaintCounter counter;
        for (int i = 0; i < 20; ++i) {
            runVoid(t.screen->scan(barcodeOf((i * 4999) % kProducts)));
            turnLoop();
        }
        paints = counter.paints;
        area = counter.area;
        layouts = counter.layouts;
        // Listed once a run, with T1_BENCH_PAINTS set.
        static bool listed = false;
        if (!listed && qEnvironmentVariableIsSet("T1_BENCH_PAINTS")) {
            listed = true;
            counter.print(20);
        }
    }
    // With T1_BENCH_PICTURES set to a folder: the window after those scans,
    // in Arabic and in English, for a person to compare across changes.
    static bool pictured = false;
    if (const QString folder = qEnvironmentVariable("T1_BENCH_PICTURES"); !pictured && !folder.isEmpty()) {
        pictured = true;
        t.root->grab().save(folder + QStringLiteral("/scan-ar.png"));
        t.root->setLocale(QLocale(QStringLiteral("en")));
        t.root->setLayoutDirection(Qt::LeftToRight);
        turnLoop();
        t.root->grab().save(folder + QStringLiteral("/scan-en.png"));
        t.root->setLocale(QLocale(QStringLiteral("ar")));
        t.root->setLayoutDirection(Qt::RightToLeft);
        turnLoop();
    }
    emptyCart(t);
    // Per scan: the paint events, their area against the window's, and the
    // layouts set going.
    state.counters["painted"] = benchmark::Counter(double(paints) / 20);
    state.counters["area%"] = benchmark::Counter(100.0 * area / 20 / (t.root->width() * t.root->height()));
    state.counters["layouts"] = benchmark::Counter(double(layouts) / 20);
}
BENCHMARK(BM_ScanToLinePainted)->Unit(benchmark::kMillisecond);

// Yardstick for the painted figure: one paint of the whole window as it
// stands (product grid, order panel, top bar) on this machine.
void BM_WholeWindowPaint(benchmark::State& state)
{
    Till& t = till();
    for (auto _ : state)
        t.root->repaint();
}
BENCHMARK(BM_WholeWindowPaint)->Unit(benchmark::kMillisecond);

// The yardstick: the same lookup and add with no screen listening.
void BM_LookupAndAddAlone(benchmark::State& state)
{
    Till& t = till();
    pos::Cart cart;
    int n = 0;
    for (auto _ : state) {
        const int index = (n * 4999) % kProducts;
        const std::optional<pos::ScanHit> hit = t.controller->catalog().lookup(barcodeOf(index));
        benchmark::DoNotOptimize(cart.add(hit->product));
        if (++n % 20 == 0) {
            state.PauseTiming();
            cart.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_LookupAndAddAlone)->Unit(benchmark::kMillisecond);

} // namespace
