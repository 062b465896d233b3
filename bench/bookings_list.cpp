// Rebuilding the bookings screen's list of 500 appointments with a booking
// selected, as every change notice of the controllers does: the rows, the
// detail panel and the layout of the window, headless.

#include "bookings_screen/bookings_screen.h"
#include "bookings/bookings_controller.h"
#include "core/clock.h"
#include "core/in_memory_secret_store.h"
#include "core/riyadh_time.h"
#include "core/spawn.h"
#include "device/pos_api.h"
#include "fake_back_office/fake_back_office.h"
#include "invoicing/key_vault.h"
#include "invoicing/zatca_device.h"
#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "store/sqlite_pos_store.h"
#include "t1_api/t1_api_client.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_theme.h"
#include "ui/common/pos_scope.h"
#include "ui/printing/print_service.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QAbstractButton>
#include <QLayout>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using pos::Json;

using t1bench::run;
using t1bench::runVoid;

// A paired till with a signed-in cashier and a busy day at the back office.
struct Till {
    QTemporaryDir dir;
    pos::test::FakeBackOffice office;
    t1api::T1ApiClient client{office.baseUrl(), QStringLiteral("ar"), std::chrono::seconds(20), false};
    pos::PosApi api{client};
    pos::InMemorySecretStore secrets;
    pos::KeyVault vault{secrets};
    pos::SystemClock clock;
    std::unique_ptr<pos::SqlitePosStore> store;
    std::unique_ptr<pos::ZatcaDeviceSigner> signer;
    std::unique_ptr<pos::PosController> controller;

    Till()
    {
        office.state().seedDemo();
        store = pos::SqlitePosStore::open(dir.filePath(QStringLiteral("tavlo_one_pos.db")));
        signer = std::make_unique<pos::ZatcaDeviceSigner>(*store, vault, clock);
        pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = *signer, .clock = clock};
        deps.reportError = [](std::exception_ptr, const QString&) {};
        controller = std::make_unique<pos::PosController>(std::move(deps));
        runVoid(controller->init());
        runVoid(controller->pair(QStringLiteral("DEMO-1234")));
        runVoid(controller->settle());
        pos::StaffMember owner;
        owner.id = QStringLiteral("u-owner");
        owner.name = QStringLiteral("نورة");
        run(controller->pinLogin(owner, QStringLiteral("1234")));
        runVoid(controller->settle());

        const QString day = pos::riyadhDate(clock.now());
        auto& bookings = office.state().bookings;
        bookings.bookings.clear();
        bookings.performers.clear();
        for (int i = 0; i < 50; ++i) {
            bookings.performers.append(Json{{"id", "perf-" + std::to_string(i)},
                                            {"nameAr", "مقدّمة خدمة " + std::to_string(i)},
                                            {"nameEn", "Performer " + std::to_string(i)},
                                            {"titleAr", "أخصائية"}});
        }
        for (int i = 0; i < 500; ++i) {
            const int minutes = (i * 7) % 720;
            const QString start = QStringLiteral("%1T%2:%3:00Z")
                                      .arg(day)
                                      .arg(6 + minutes / 60, 2, 10, QLatin1Char('0'))
                                      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
            bookings.bookings.append(Json{
                {"id", "bk-" + std::to_string(i)},
                {"number", "BK-" + std::to_string(10000 + i)},
                {"customerId", "c-" + std::to_string(i)},
                {"customerName", "عميلة " + std::to_string(i)},
                {"customerPhone", "05500" + std::to_string(10000 + i)},
                {"serviceId", "svc-" + std::to_string(i % 20)},
                {"serviceAr", "خدمة " + std::to_string(i % 20)},
                {"serviceEn", "Service " + std::to_string(i % 20)},
                {"staffId", "perf-" + std::to_string(i % 50)},
                {"staffAr", "مقدّمة خدمة " + std::to_string(i % 50)},
                {"staffEn", "Performer " + std::to_string(i % 50)},
                {"startAt", start.toStdString()},
                {"endAt", start.toStdString()},
                {"status", i % 3 == 0 ? "pending" : "confirmed"},
                {"price", "150.00"},
                {"depositAmount", nullptr},
                {"depositStatus", nullptr},
                {"documentId", nullptr},
                {"packages", Json::array({Json{{"subscriptionId", "sub-" + std::to_string(i)},
                                               {"planAr", "باقة ١٠ جلسات"},
                                               {"remaining", 4},
                                               {"endDate", "2027-06-30"}}})},
            });
        }
    }

    QString token() const { return controller->session()->token; }
};

void BM_BookingsListRebuild500(benchmark::State& state)
{
    t1ui::registerFonts();
    t1ui::T1Motion::setEnabled(false);
    Till t;
    pos::ControllerPrintHost host(*t.controller);
    pos::PrintService printer(host);
    QWidget root;
    root.resize(1280, 820);
    t1ui::T1Theme::installOn(&root, t1ui::T1Mode::light);
    pos::PosScope::installOn(&root, *t.controller);
    auto* screen = new pos::BookingsScreen(printer, &root);
    screen->setGeometry(root.rect());
    root.show();
    runVoid(screen->bookings().refresh());
    QCoreApplication::processEvents();
    if (auto* row = root.findChild<QAbstractButton*>(QStringLiteral("bk-bk-250")))
        row->click();
    QCoreApplication::processEvents();
    if (screen->bookings().bookings().size() != 500 || !screen->selected())
        state.SkipWithError("the day was not read or nothing is selected");
    for (auto _ : state) {
        emit screen->bookings().changed();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen->layout()->activate();
    }
}
BENCHMARK(BM_BookingsListRebuild500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
