// The kitchen display with 200 tickets on hand, headless: its one-second
// repaint (clocks, tones and the average age) and its rebuild on a change
// notice (the header, the all-day count, the cards in view, the layout and
// the painting of the window).

#include "kitchen_screens/kitchen_screen.h"
#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
#include "fake_back_office/fake_live_link.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"
#include "store/sqlite_pos_store.h"
#include "t1_api/t1_api_client.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_theme.h"
#include "ui/common/pos_scope.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using pos::Json;

using t1bench::runVoid;

// The system's clock plus the seconds the benchmark moves it on, so each
// repaint shows new clocks as a real second does.
class SteppedClock final : public pos::Clock {
public:
    qint64 wallMs() const override { return m_system.wallMs() + m_extraMs; }
    qint64 elapsedMs() const override { return m_system.elapsedMs() + m_extraMs; }
    QString bootId() const override { return m_system.bootId(); }
    void step() { m_extraMs += 1000; }

private:
    pos::SystemClock m_system;
    qint64 m_extraMs = 0;
};

// A kitchen display paired with the fake back office, its two stations
// holding 200 tickets of three items each.
struct Kitchen {
    QTemporaryDir dir;
    pos::test::FakeBackOffice office;
    t1api::T1ApiClient client{office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(20), false};
    pos::PosApi api{client};
    pos::InMemorySecretStore secrets;
    pos::KeyVault vault{secrets};
    SteppedClock clock;
    std::unique_ptr<pos::SqlitePosStore> store;
    std::unique_ptr<pos::ZatcaDeviceSigner> signer;
    std::unique_ptr<pos::PosController> controller;
    std::unique_ptr<pos::RestaurantController> rest;

    Kitchen()
    {
        office.state().seedDemo();
        office.live().hello = false;
        office.state().restaurant.setup = Json::parse(
            R"({"stations":[{"id":"s-grill","nameAr":"الشواية","nameEn":"Grill","targetMinutes":8,"sort":1},
                            {"id":"s-cold","nameAr":"البارد","nameEn":"Cold","sort":2}]})");
        office.state().pairingCodes.append({QStringLiteral("KDS-BENCH"), QStringLiteral("b-main"), QStringLiteral("K01"),
                                            QStringLiteral("Kitchen"), QStringLiteral("kitchen"), false});
        for (int i = 0; i < 200; ++i) {
            const std::string id = "t" + std::to_string(i + 1);
            const char* station = i % 2 ? "s-cold" : "s-grill";
            Json items = Json::array();
            for (int k = 0; k < 3; ++k) {
                Json item = {{"id", id + "-" + std::to_string(k)},
                             {"nameAr", "صنف " + std::to_string((i + k) % 40)},
                             {"nameEn", "Dish " + std::to_string((i + k) % 40)},
                             {"qty", std::to_string(1 + k)},
                             {"status", k == 2 && i % 3 == 0 ? "ready" : "fired"}};
                if (k == 0)
                    item["modifiers"] = Json::array({"بدون بصل", "جبن إضافي"});
                items.push_back(item);
            }
            Json ticket = {{"ticket", {{"id", id}, {"stationId", station}, {"status", i % 4 ? "preparing" : "new"},
                                       {"course", 1 + i % 2}, {"priority", i % 17 == 0}}},
                           {"order", {{"id", "o-" + id}, {"number", std::to_string(i + 1)}, {"type", "dine_in"},
                                      {"tableName", std::to_string(1 + i % 30)}}},
                           {"ageSec", 30 + i * 7},
                           {"items", items}};
            office.state().restaurant.feeds[QString::fromLatin1(station)].push_back(ticket);
        }
        store = pos::SqlitePosStore::open(dir.filePath(QStringLiteral("tavlo_one_pos.db")));
        signer = std::make_unique<pos::ZatcaDeviceSigner>(*store, vault, clock);
        pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = *signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        controller = std::make_unique<pos::PosController>(std::move(deps));
        runVoid(controller->init());
        runVoid(controller->pair(QStringLiteral("KDS-BENCH")));
        runVoid(controller->settle());
        rest = std::make_unique<pos::RestaurantController>(*controller);
        runVoid(rest->start());
        runVoid(rest->refreshTickets());
    }
};

// The screen as the timer and a change notice find it: shown with 200
// tickets, the repaint timer held so each iteration fires it by hand.
struct Shown {
    Kitchen k;
    QWidget root;
    pos::KitchenScreen* screen = nullptr;

    explicit Shown(benchmark::State& state)
    {
        root.resize(1280, 820);
        t1ui::T1Theme::installOn(&root, t1ui::T1Mode::light);
        pos::PosScope::installOn(&root, *k.controller);
        pos::RestaurantScope::installOn(&root, *k.rest);
        screen = new pos::KitchenScreen(&root);
        screen->setGeometry(root.rect());
        root.show();
        QCoreApplication::processEvents();
        if (k.rest->activeTickets().size() != 200)
            state.SkipWithError("the tickets were not loaded");
        screen->repaintTimer()->stop();
    }
    // Lets what was asked run, and the window paint what changed.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// The second's repaint: clocks, tones and the average age move on.
void BM_KitchenDisplayRepaint200(benchmark::State& state)
{
    t1ui::registerFonts();
    t1ui::T1Motion::setEnabled(false);
    Shown shown(state);
    for (auto _ : state) {
        shown.k.clock.step();
        QMetaObject::invokeMethod(shown.screen->repaintTimer(), "timeout", Qt::DirectConnection);
        shown.settle();
    }
}
BENCHMARK(BM_KitchenDisplayRepaint200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A change notice of the controller: the whole screen is built anew, laid out
// and painted.
void BM_KitchenDisplayRebuild200(benchmark::State& state)
{
    t1ui::registerFonts();
    t1ui::T1Motion::setEnabled(false);
    Shown shown(state);
    for (auto _ : state) {
        shown.k.rest->notify();
        shown.settle();
    }
}
BENCHMARK(BM_KitchenDisplayRebuild200)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
