// The restaurant's menu picker over a menu of 10,000 products: what one
// keystroke in its search field costs, from the key to the painted frame
// (the catalog search, at most 200 cards' arguments with their prices,
// marks and nutrition lines, the cells in view refilled and painted). The
// cashier's grid with side categories and the waiter's list are timed; a
// third of the products carry nutrition data, some have options and some
// are sold out. The yardstick beside them is the catalog search alone, the
// part no picker can avoid. Target: a frame (16 ms) at most.

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
#include "invoicing/einvoice_signer.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/menu_picker.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_keys.h"
#include "sell/catalog.h"
#include "store/sqlite_pos_store.h"
#include "support/big_catalog.h"
#include "t1_api/t1_api_client.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/t1_scope.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

constexpr int kProducts = 10'000;

using t1bench::runVoid;

// Never signs: the benchmark sells nothing.
class NoSigner : public pos::EInvoiceSigner {
public:
    pos::EgsState state() override { return pos::EgsState::notOnboarded; }
    QCoro::Task<std::optional<pos::SignedEInvoice>> sign(pos::EInvoiceDraft, qint64, QString, QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<pos::EgsCredentials> onboard(pos::PosApi&, pos::OnboardRequest) override
    {
        throw std::logic_error("the benchmark does not onboard");
        co_return pos::EgsCredentials{};
    }
};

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
struct Till {
    QTemporaryDir dir;
    pos::test::FakeBackOffice office;
    t1api::T1ApiClient client{office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(20), false};
    pos::PosApi api{client};
    pos::InMemorySecretStore secrets;
    NoSigner signer;
    pos::SystemClock clock;
    std::unique_ptr<pos::SqlitePosStore> store;
    std::unique_ptr<pos::PosController> controller;
    std::unique_ptr<pos::RestaurantController> rest;
    pos::Catalog catalog = menu();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    Till()
    {
        t1ui::registerFonts();
        office.state().seedDemo();
        store = pos::SqlitePosStore::open(dir.filePath(QStringLiteral("tavlo_one_pos.db")));
        pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        deps.catalogSource = [this](std::optional<QString>) -> QCoro::Task<pos::Catalog> { co_return catalog; };
        controller = std::make_unique<pos::PosController>(std::move(deps));
        runVoid(controller->init());
        runVoid(controller->pair(QStringLiteral("DEMO-1234")));
        runVoid(controller->settle());
        office.state().restaurant.setup = restaurantSetup();
        rest = std::make_unique<pos::RestaurantController>(*controller);
        runVoid(rest->start());
        runVoid(rest->refreshSetup());
        window->resize(1280, 800);
        window->setLocale(QLocale(QStringLiteral("ar")));
        window->setLayoutDirection(Qt::RightToLeft);
        t1ui::T1Theme::installOn(window.get(), t1ui::T1Mode::light);
        t1ui::T1Scope::installOn(window.get(), t1ui::T1Digits::latin);
        pos::PosScope::installOn(window.get(), *controller);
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

Till& till()
{
    static Till instance;
    return instance;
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
