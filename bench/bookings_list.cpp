// Rebuilding the bookings screen's list of 500 appointments with a booking
// selected, as every change notice of the controllers does: the rows, the
// detail panel and the layout of the window, headless.

#include "bookings_screen/bookings_screen.h"
#include "bookings/bookings_controller.h"
#include "pos_controller/controller_print_host.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_motion.h"
#include "t1_ui/foundation/t1_theme.h"
#include "ui/common/pos_scope.h"
#include "ui/printing/print_service.h"

#include "support/bench_till.h"
#include "support/busy_day.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

using t1bench::runVoid;

// The day is read once during setup, and each timed pass emits changed itself, so no refresh is
// requested inside the loop.
void BM_BookingsListRebuild500(benchmark::State& state)
{
    t1ui::registerFonts();
    t1ui::T1Motion::setEnabled(false);
    t1bench::BenchTill t({.seed = t1bench::seedBusyDay});
    pos::ControllerPrintHost host(*t.controller);
    pos::PrintService printer(host);
    // Declared after the till and the printer, so it is destroyed first and takes its child, the
    // screen, with it while they still exist.
    QWidget root;
    root.resize(1280, 820);
    t1ui::T1Theme::installOn(&root, t1ui::T1Mode::light);
    pos::PosScope::installOn(&root, *t.controller);
    auto* screen = new pos::BookingsScreen(printer, &root);
    screen->setGeometry(root.rect());
    root.show();
    runVoid(screen->bookings().refresh());
    QCoreApplication::processEvents();
    // A missing row is not clicked, which the check below then reports.
    if (auto* row = root.findChild<QAbstractButton*>(QStringLiteral("bk-bk-250")))
        row->click();
    QCoreApplication::processEvents();
    // SkipWithError before the loop keeps its body from running, so no figure appears for an
    // incomplete screen.
    if (screen->bookings().bookings().size() != 500 || !screen->selected())
        state.SkipWithError("the day was not read or nothing is selected");
    for (auto _ : state) {
        emit screen->bookings().changed();
        QCoreApplication::processEvents();
        // Outside a running event loop processEvents leaves deferred deletes pending; without this
        // line, widgets released through deleteLater would pile up from pass to pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen->layout()->activate();
    }
}
BENCHMARK(BM_BookingsListRebuild500)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
