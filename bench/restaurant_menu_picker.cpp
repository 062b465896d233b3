// The restaurant's menu picker over a menu of 10,000 products: what one
// keystroke in its search field costs, from the key to the painted frame
// (the catalog search, at most 200 cards' arguments with their prices,
// marks and nutrition lines, the cells in view refilled and painted). The
// cashier's grid with side categories and the waiter's list are timed; a
// third of the products carry nutrition data, some have options and some
// are sold out. The yardstick beside them is the catalog search alone, the
// part no picker can avoid. Target: a frame (16 ms) at most.

#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/menu_picker.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_keys.h"
#include "sell/catalog.h"
#include "t1_ui/foundation/t1_fonts.h"

#include "support/bench_exit.h"
#include "support/bench_till.h"
#include "support/big_catalog.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kProducts = 10'000;

using t1bench::runVoid;

// The big catalog with nutrition data on every third product.
pos::Catalog menu()
{
    const pos::Catalog big = pos::bench::bigCatalog(kProducts);
    pos::CatalogParts parts;
    parts.categories = big.categories();
    parts.products = big.products();
    for (int i = 0; i < parts.products.size(); i += 3) {
        pos::Product& p = parts.products[i];
        p.calories = 300 + i % 500;
        p.prepTimeMin = 5 + i % 20;
        p.allergens = {QStringLiteral("gluten"), QStringLiteral("dairy")};
    }
    return pos::Catalog(std::move(parts));
}

// Options on every tenth product of the first thousand, every 25th sold out.
pos::Json restaurantSetup()
{
    pos::Json setup{{"groups", pos::Json::array({pos::Json{{"id", "size"},
                                                           {"nameAr", "الحجم"},
                                                           {"nameEn", "Size"},
                                                           {"minSelect", 1},
                                                           {"maxSelect", 1},
                                                           {"modifiers", pos::Json::array({pos::Json{{"id", "small"},
                                                                                                     {"groupId", "size"},
                                                                                                     {"nameAr", "صغير"},
                                                                                                     {"price", "0"}}})}}})},
                    {"productGroups", pos::Json::array()},
                    {"soldOut", pos::Json::array()}};
    for (int i = 0; i < 1000; i += 10)
        setup["productGroups"].push_back(pos::Json{{"groupId", "size"}, {"productId", "p" + std::to_string(i)}, {"sort", 1}});
    for (int i = 0; i < kProducts; i += 25)
        setup["soldOut"].push_back("p" + std::to_string(i));
    return setup;
}

// A paired till whose catalog is the big menu, its restaurant side, and a
// screen-sized window with the scopes the picker finds.
struct Till : t1bench::BenchTill {
    std::unique_ptr<pos::RestaurantController> rest;
    std::unique_ptr<QWidget> window;

    Till()
        : BenchTill({.signIn = false, .catalog = menu()})
    {
        t1ui::registerFonts();
        office.state().restaurant.setup = restaurantSetup();
        rest = std::make_unique<pos::RestaurantController>(*controller);
        runVoid(rest->start());
        runVoid(rest->refreshSetup());
        window = t1bench::tillWindow(*controller);
        pos::RestaurantScope::installOn(window.get(), *rest);
        window->show();
    }

    std::unique_ptr<pos::MenuPicker> picker(bool cashier)
    {
        pos::MenuPickerArgs args;
        args.onPick = [](pos::Product) -> QCoro::Task<void> { co_return; };
        if (cashier) {
            args.onLongPress = [](pos::Product) -> QCoro::Task<void> { co_return; };
            args.sideCategories = true;
            for (int i = 0; i < 50; ++i)
                args.inCart.insert(QStringLiteral("p%1").arg(i * 7), 1 + i % 3);
        } else {
            args.asList = true;
        }
        auto made = std::make_unique<pos::MenuPicker>(std::move(args), window.get());
        made->setGeometry(window->rect());
        made->show();
        QCoreApplication::processEvents();
        return made;
    }
};

// Kept for the whole run and dropped before the application: its windows
// cannot outlive it.
Till& till()
{
    return t1bench::forTheRun<Till>();
}

void press(QWidget* input, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(input, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(input, &up);
}

// One keystroke per iteration, alternately a digit ("Product 001": 100
// matches) and Backspace ("Product 00": 1,000 matches, 200 listed), each
// followed by the turn of the loop that paints the frame.
void keystrokes(benchmark::State& state, bool cashier, bool paint = true)
{
    Till& t = till();
    std::unique_ptr<pos::MenuPicker> picker = t.picker(cashier);
    auto* input = picker->findChild<QLineEdit*>(pos::rest_keys::menuSearch);
    input->setFocus();
    input->setText(QStringLiteral("Product 00"));
    QCoreApplication::processEvents();
    bool digit = true;
    for (auto _ : state) {
        if (digit)
            press(input, Qt::Key_1, QStringLiteral("1"));
        else
            press(input, Qt::Key_Backspace, QString());
        digit = !digit;
        if (paint)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    if (picker->results().isEmpty())
        state.SkipWithError("the search listed nothing");
    state.counters["products"] = double(t.controller->catalog().products().size());
    state.counters["listed"] = double(picker->results().size());
}

void BM_MenuPickerKeystrokeGrid(benchmark::State& state)
{
    keystrokes(state, true);
}
BENCHMARK(BM_MenuPickerKeystrokeGrid)->Unit(benchmark::kMillisecond);

// Where the time goes: the same keystrokes up to the refilled cells, without
// painting them.
void BM_MenuPickerKeystrokeGridUnpainted(benchmark::State& state)
{
    keystrokes(state, true, false);
}
BENCHMARK(BM_MenuPickerKeystrokeGridUnpainted)->Unit(benchmark::kMillisecond);

void BM_MenuPickerKeystrokeList(benchmark::State& state)
{
    keystrokes(state, false);
}
BENCHMARK(BM_MenuPickerKeystrokeList)->Unit(benchmark::kMillisecond);

// The yardstick: the same searches without any picker.
void BM_MenuSearchAlone(benchmark::State& state)
{
    Till& t = till();
    bool digit = true;
    for (auto _ : state) {
        const QString query = digit ? QStringLiteral("Product 001") : QStringLiteral("Product 00");
        digit = !digit;
        benchmark::DoNotOptimize(t.controller->catalog().search(query));
    }
}
BENCHMARK(BM_MenuSearchAlone)->Unit(benchmark::kMillisecond);

} // namespace
