// The restaurant cashier screen over a menu of 5,000 products with a
// 50-line order on screen: what a change notice of the restaurant side
// costs the screen (title, type bar and the order panel with its 50 lines),
// and what a tap on a product without options costs until its line stands
// in the panel (the order's new line, the rebuild it causes). The yardstick
// beside them is the restaurant side's own work for the same tap
// (addItem alone). Target: a frame (16 ms) at most.

#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/cashier_keys.h"
#include "restaurant_screens/cashier_screen.h"
#include "restaurant_screens/rest_common.h"
#include "sell/catalog.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/pos/t1_order_panel.h"
#include "ui/common/app_scope.h"
#include "ui/common/notice_host.h"
#include "ui/printing/print_service.h"

#include "support/bench_exit.h"
#include "support/bench_till.h"
#include "support/big_catalog.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kProducts = 5'000;
constexpr int kLines = 50;

using t1bench::run;
using t1bench::runVoid;

// A paired till with the owner signed in, its restaurant side, the big menu
// and the cashier screen on a 50-line order, in a screen-sized window.
struct Till : t1bench::BenchTill {
    std::unique_ptr<pos::RestaurantController> rest;
    std::unique_ptr<pos::ControllerPrintHost> printHost;
    std::unique_ptr<pos::PrintService> printService;
    std::unique_ptr<QWidget> window;
    pos::RestaurantCashierScreen* screen = nullptr;
    QString orderId;

    Till()
        : BenchTill({.catalog = pos::bench::bigCatalog(kProducts)})
    {
        t1ui::registerFonts();
        rest = std::make_unique<pos::RestaurantController>(*controller);
        runVoid(rest->start());
        // The lines stay on this device: nothing is sent while measuring.
        const pos::RestOrder order = rest->newOrder(pos::OrderType::dineIn);
        orderId = order.localId;
        for (int i = 0; i < kLines; ++i)
            rest->addItem(orderId, product(i), 1 + i % 3, std::nullopt);

        printHost = std::make_unique<pos::ControllerPrintHost>(*controller);
        printService = std::make_unique<pos::PrintService>(*printHost);
        window = t1bench::tillWindow(*controller);
        pos::NoticeHost::installOn(window.get());
        pos::RestaurantScope::installOn(window.get(), *rest);
        screen = new pos::RestaurantCashierScreen(*printService, orderId, window.get());
        screen->setGeometry(window->rect());
        window->show();
        t1bench::settle();
    }

    // The till's loaded copy: the source's own copy is handed over at the load.
    const pos::Product& product(int i) const { return controller->catalog().products().at(i); }

    int lines() const
    {
        auto* panel = screen->findChild<t1ui::T1OrderPanel*>();
        return panel ? int(panel->args().lines.size()) : 0;
    }
};

// Kept for the whole run and dropped before the application: its windows
// cannot outlive it.
Till& till()
{
    return t1bench::forTheRun<Till>();
}

// A change notice of the restaurant side (as any order change sends one):
// the screen rebuilds its title, type bar and the panel's 50 lines.
void BM_CashierRebuildAfterNotice(benchmark::State& state)
{
    Till& t = till();
    for (auto _ : state) {
        t.rest->notify();
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = t.lines();
}
BENCHMARK(BM_CashierRebuildAfterNotice)->Unit(benchmark::kMillisecond);

// A tap on a product without options, through the screen's add road, until
// its line stands in the panel; the line is taken away again untimed.
void BM_CashierTapBecomesALine(benchmark::State& state)
{
    Till& t = till();
    const pos::Product& water = t.product(kLines + 1);
    for (auto _ : state) {
        runVoid(t.screen->pick(water));
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (t.lines() != kLines + 1) {
            state.SkipWithError("the tap made no line");
            break;
        }
        const pos::RestOrder order = *t.rest->byLocal(t.orderId);
        t.rest->setNewQty(t.orderId, order.items.back().key, pos::Dec::zero());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CashierTapBecomesALine)->Unit(benchmark::kMillisecond);

// The yardstick: the restaurant side adding and removing the same line,
// without any screen.
void BM_AddItemAlone(benchmark::State& state)
{
    Till& t = till();
    const pos::Product& water = t.product(kLines + 1);
    t.screen->hide();
    for (auto _ : state) {
        const pos::RestItem item = t.rest->addItem(t.orderId, water, 1, std::nullopt);
        state.PauseTiming();
        t.rest->setNewQty(t.orderId, item.key, pos::Dec::zero());
        state.ResumeTiming();
    }
    t.screen->show();
}
BENCHMARK(BM_AddItemAlone)->Unit(benchmark::kMillisecond);

} // namespace
