/*
 * Assembles a working till around the fake back office and gives benchmarks a dressed window to
 * measure in. The constructor seeds the office, opens the store, picks a signer, hands references
 * to these to the controller, then initialises, pairs and, if asked, signs in. The controller uses
 * the other members throughout, so it is made last and goes first.
 */
#include "support/bench_till.h"

#include "invoicing/zatca_device.h"
#include "support/run_task.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/t1_scope.h"
#include "ui/common/pos_scope.h"

#include <QCoreApplication>
#include <QLocale>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace t1bench {

pos::EgsState NoSigner::state()
{
    return pos::EgsState::notOnboarded;
}

QCoro::Task<std::optional<pos::SignedEInvoice>> NoSigner::sign(pos::EInvoiceDraft, qint64, QString, QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<pos::EgsCredentials> NoSigner::onboard(pos::PosApi&, pos::OnboardRequest)
{
    // Thrown inside a coroutine, which the co_return below makes this, so the exception travels in
    // the returned task instead of leaving the call itself.
    throw std::logic_error("the benchmark does not onboard");
    co_return pos::EgsCredentials{};
}

BenchTill::BenchTill(BenchTillOptions options)
    : client(options.backOffice.value_or(office.baseUrl()), QStringLiteral("ar"), std::chrono::seconds(20), false)
    , api(client)
    , vault(secrets)
    , m_catalog(std::move(options.catalog))
{
    office.state().seedDemo();
    // Runs over the demo data, so it can replace parts of it, and before pairing.
    if (options.seed)
        options.seed(office);
    store = pos::SqlitePosStore::open(dir.filePath(QStringLiteral("tavlo_one_pos.db")));
    if (options.deviceSigner)
        signer = std::make_unique<pos::ZatcaDeviceSigner>(*store, vault, clock);
    else
        signer = std::make_unique<NoSigner>();
    pos::PosControllerDeps deps{.api = api, .store = *store, .secrets = secrets, .signer = *signer, .clock = clock};
    deps.reportError = [](std::exception_ptr, const QString&) {};
    // Tests m_catalog because options.catalog has already been moved from.
    if (m_catalog) {
        // A copy each load: the till keeps what it loads.
        deps.catalogSource = [this](std::optional<QString>) -> QCoro::Task<pos::Catalog> {
            pos::Catalog copy = *m_catalog;
            co_return copy;
        };
    }
    // Comes after the defaults, so it can override any of them, the catalog source included; deps
    // is moved away next.
    if (options.withDeps)
        options.withDeps(deps);
    controller = std::make_unique<pos::PosController>(std::move(deps));
    runVoid(controller->init());
    runVoid(controller->pair(QStringLiteral("DEMO-1234")));
    runVoid(controller->settle());
    if (options.signIn) {
        pos::StaffMember owner;
        owner.id = QStringLiteral("u-owner");
        owner.name = QStringLiteral("نورة");
        run(controller->pinLogin(owner, QStringLiteral("1234")));
        runVoid(controller->settle());
    }
}

// The controller goes before the store and signer it holds references to.
BenchTill::~BenchTill()
{
    // m_catalog is declared after the controller and would otherwise be destroyed before it,
    // though catalogSource reads it through `this`.
    controller.reset();
}

QString BenchTill::token() const
{
    // For a till built with signIn on: the session is dereferenced directly.
    return controller->session()->token;
}

std::unique_ptr<QWidget> tillWindow(pos::PosController& controller)
{
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    // Qt passes locale and direction down to child widgets that set none of their own.
    window->setLocale(QLocale(QStringLiteral("ar")));
    window->setLayoutDirection(Qt::RightToLeft);
    t1ui::T1Theme::installOn(window.get(), t1ui::T1Mode::light);
    t1ui::T1Scope::installOn(window.get(), t1ui::T1Digits::latin);
    pos::PosScope::installOn(window.get(), controller);
    return window;
}

void settle(int turns)
{
    // A turn handles what is pending and returns; it does not wait for timers that are not yet
    // due.
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents();
}

} // namespace t1bench
