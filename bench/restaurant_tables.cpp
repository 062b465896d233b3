// The tables screen of a big dining room: 200 tables on 5 floors, an open
// order on each of them, 40 tiles on the shown floor and a table selected.
// What a change notification costs the screen (the update, layout and paint
// of what changed), what the till's tick costs it when nothing shown
// changed, and what opening the whole screen costs. The yardstick beside
// them is the controller work alone: the state and order of every tile of
// the floor. Target: a frame (16 ms) at most.

#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/tables_screen.h"
#include "ui/printing/print_service.h"

#include "t1_ui/foundation/t1_fonts.h"

#include "support/bench_till.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kFloors = 5;
constexpr int kTablesPerFloor = 40;

using t1bench::runVoid;

pos::Json floorPlan()
{
    pos::Json floors = pos::Json::array();
    for (int f = 0; f < kFloors; ++f) {
        pos::Json tables = pos::Json::array();
        for (int t = 0; t < kTablesPerFloor; ++t) {
            const int n = f * kTablesPerFloor + t + 1;
            tables.push_back(pos::Json{{"id", "t" + std::to_string(n)}, {"name", std::to_string(n)}, {"seats", 4}});
        }
        floors.push_back(pos::Json{{"id", "f" + std::to_string(f)},
                                   {"nameAr", "الطابق " + std::to_string(f + 1)},
                                   {"nameEn", "Floor " + std::to_string(f + 1)},
                                   {"sort", f},
                                   {"tables", tables}});
    }
    return pos::Json{{"floors", floors}};
}

// A paired till with the big dining room, an open order on every table and
// the tables screen in a screen-sized window, a table of the first floor
// selected.
struct Room : t1bench::BenchTill {
    std::unique_ptr<pos::RestaurantController> rest;
    std::unique_ptr<pos::ControllerPrintHost> host;
    std::unique_ptr<pos::PrintService> print;
    std::unique_ptr<QWidget> window;
    pos::TablesScreen* screen = nullptr;

    Room()
        : BenchTill({.signIn = false,
                     .seed = [](pos::test::FakeBackOffice& office) { office.state().restaurant.setup = floorPlan(); }})
    {
        t1ui::registerFonts();
        rest = std::make_unique<pos::RestaurantController>(*controller);
        runVoid(rest->refreshSetup());
        int n = 0;
        for (const pos::Floor& floor : rest->floors()) {
            for (const pos::DiningTable& table : floor.tables) {
                pos::RestOrder order;
                order.localId = QStringLiteral("order-%1").arg(++n);
                order.type = pos::OrderType::dineIn;
                order.tableId = table.id;
                order.guests = 2 + n % 4;
                order.waiterName = QStringLiteral("Sara");
                order.createdAt = controller->now().addSecs(-60 * (n % 90));
                for (int i = 0; i < 3; ++i) {
                    pos::RestItem item;
                    item.key = order.localId + QStringLiteral("-%1").arg(i);
                    item.productId = QStringLiteral("p-%1").arg(i);
                    item.nameAr = QStringLiteral("صنف %1").arg(i);
                    item.nameEn = QStringLiteral("Item %1").arg(i);
                    item.unitPrice = pos::Dec::of(12);
                    item.lineTotal = pos::Dec::of(12);
                    order.items.push_back(item);
                }
                rest->put(order);
            }
        }
        host = std::make_unique<pos::ControllerPrintHost>(*controller);
        print = std::make_unique<pos::PrintService>(*host);
        window = t1bench::tillWindow(*controller);
        pos::RestaurantScope::installOn(window.get(), *rest);
        screen = new pos::TablesScreen(*print, false, window.get());
        screen->setGeometry(window->rect());
        window->show();
        QCoreApplication::processEvents();
        if (auto* tile = screen->findChild<QAbstractButton*>(QStringLiteral("table-2")))
            tile->click();
        QCoreApplication::processEvents();
    }
};

// Lives until the process ends: its widgets must not outlive the
// application object, which goes first at exit.
Room& room()
{
    static Room* instance = new Room;
    return *instance;
}

// Lets the loop run a turn: the scheduled update, layout and paint, and
// what was let go.
void turn()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A change of the selected table's order (its bill mark flips), notified as
// the controller does: its tile and the panel change, the rest stays.
void BM_TablesOrderChange(benchmark::State& state)
{
    Room& r = room();
    pos::RestOrder order = *r.rest->orderForTable(QStringLiteral("t2"));
    for (auto _ : state) {
        order.billPrinted = !order.billPrinted;
        r.rest->put(order);
        turn();
    }
    state.counters["tables"] = double(kFloors * kTablesPerFloor);
    state.counters["orders"] = double(r.rest->openOrders().size());
}
BENCHMARK(BM_TablesOrderChange)->Unit(benchmark::kMillisecond);

// The till's tick: a notification that changes nothing shown.
void BM_TablesTick(benchmark::State& state)
{
    Room& r = room();
    for (auto _ : state) {
        r.rest->notify();
        turn();
    }
}
BENCHMARK(BM_TablesTick)->Unit(benchmark::kMillisecond);

// The whole screen made, shown, painted and let go again: opening it.
void BM_TablesOpen(benchmark::State& state)
{
    Room& r = room();
    r.screen->hide();
    for (auto _ : state) {
        auto* screen = new pos::TablesScreen(*r.print, false, r.window.get());
        screen->setGeometry(r.window->rect());
        screen->show();
        turn();
        delete screen;
        turn();
    }
    r.screen->show();
}
BENCHMARK(BM_TablesOpen)->Unit(benchmark::kMillisecond);

// The yardstick: what the shown floor's tiles read of the controller.
void BM_TableStatesAlone(benchmark::State& state)
{
    Room& r = room();
    const pos::Floor& floor = r.rest->floors().front();
    for (auto _ : state) {
        for (const pos::DiningTable& table : floor.tables) {
            benchmark::DoNotOptimize(r.rest->tableState(table));
            benchmark::DoNotOptimize(r.rest->orderForTable(table.id));
        }
    }
}
BENCHMARK(BM_TableStatesAlone)->Unit(benchmark::kMillisecond);

} // namespace
