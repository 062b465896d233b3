// The restaurant cashier screen over a menu of 5,000 products with a
// 50-line order on screen: what a change notice of the restaurant side
// costs the screen (title, type bar and the order panel with its 50 lines),
// and what a tap on a product without options costs until its line stands
// in the panel (the order's new line, the rebuild it causes). The yardstick
// beside them is the restaurant side's own work for the same tap
// (addItem alone). Target: a frame (16 ms) at most.

#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
#include "invoicing/einvoice_signer.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/cashier_keys.h"
#include "restaurant_screens/cashier_screen.h"
#include "restaurant_screens/rest_common.h"
#include "sell/catalog.h"
#include "store/sqlite_pos_store.h"
#include "support/big_catalog.h"
#include "t1_api/t1_api_client.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/pos/t1_order_panel.h"
#include "t1_ui/t1_scope.h"
#include "ui/common/app_scope.h"
#include "ui/common/notice_host.h"
#include "ui/common/pos_scope.h"
#include "ui/printing/print_service.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

constexpr int kProducts = 5'000;
constexpr int kLines = 50;

using t1bench::run;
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

// A paired till with the owner signed in, its restaurant side, the big menu
// and the cashier screen on a 50-line order, in a screen-sized window.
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
    pos::Catalog catalog = pos::bench::bigCatalog(kProducts);
    std::unique_ptr<pos::ControllerPrintHost> printHost;
    std::unique_ptr<pos::PrintService> printService;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    pos::CashierScreen* screen = nullptr;
    QString orderId;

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
        pos::StaffMember owner;
        owner.id = QStringLiteral("u-owner");
        owner.name = QStringLiteral("نورة");
        run(controller->pinLogin(owner, QStringLiteral("1234")));
        runVoid(controller->settle());
        rest = std::make_unique<pos::RestaurantController>(*controller);
        runVoid(rest->start());
        // The lines stay on this device: nothing is sent while measuring.
        const pos::RestOrder order = rest->newOrder(pos::OrderType::dineIn);
        orderId = order.localId;
        for (int i = 0; i < kLines; ++i)
            rest->addItem(orderId, product(i), 1 + i % 3, std::nullopt);

        printHost = std::make_unique<pos::ControllerPrintHost>(*controller);
        printService = std::make_unique<pos::PrintService>(*printHost);
        window->resize(1280, 800);
        window->setLocale(QLocale(QStringLiteral("ar")));
        window->setLayoutDirection(Qt::RightToLeft);
        t1ui::T1Theme::installOn(window.get(), t1ui::T1Mode::light);
        t1ui::T1Scope::installOn(window.get(), t1ui::T1Digits::latin);
        pos::PosScope::installOn(window.get(), *controller);
        pos::NoticeHost::installOn(window.get());
        pos::RestaurantScope::installOn(window.get(), *rest);
        screen = new pos::CashierScreen(*printService, orderId, window.get());
        screen->setGeometry(window->rect());
        window->show();
        settle();
    }

    // The till's loaded copy: the source's own copy is handed over at the load.
    const pos::Product& product(int i) const { return controller->catalog().products().at(i); }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    int lines() const
    {
        auto* panel = screen->findChild<t1ui::T1OrderPanel*>();
        return panel ? int(panel->args().lines.size()) : 0;
    }
};

Till& till()
{
    static Till instance;
    return instance;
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
