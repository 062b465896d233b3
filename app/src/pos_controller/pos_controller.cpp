// Construction, start-up, the main loop, going online and the small shared
// operations of the till controller.
#include "pos_controller/pos_controller.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "core/pos_error.h"
#include "core/riyadh_time.h"
#include "core/secret_store.h"
#include "core/spawn.h"
#include "device/pos_api.h"
#include "diagnostics/error_reporting.h"
#include "hardware/display_hub.h"
#include "pos_controller/loop_timer.h"
#include "pos_controller/qt_loop_timer.h"
#include "pos_controller/receipt_logo_fetcher.h"
#include "pos_controller/restaurant_link.h"
#include "store/pos_store.h"
#include "sync/sync_engine.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

#include <limits>

namespace pos {

namespace {

constexpr qint64 kIntMin = std::numeric_limits<int>::min();
constexpr qint64 kIntMax = std::numeric_limits<int>::max();
// A local number counts on from the back office's sequence; 2^53 - 1 is the
// largest integer every JSON reader keeps exactly.
constexpr qint64 kMaxSequence = (qint64(1) << 53) - 1;
const QString kSettingsWhat = QStringLiteral("POS settings");

// The numbers of the POS settings that become machine integers: the
// sequences, read here, and the device and sign-in settings, read when
// they are used. Throws "response.invalid" for a value that is not a whole
// number in its range.
struct SettingsNumbers {
    qint64 saleSeq = 0;
    qint64 refundSeq = 0;
};

SettingsNumbers checkSettingsNumbers(const Json& settings)
{
    SettingsNumbers out;
    const Json& sequences = rows::field(settings, "sequences");
    const QString what = kSettingsWhat + QStringLiteral(" sequences");
    out.saleSeq = replyWholeNumber(sequences, "sale", 0, kMaxSequence, what).value_or(0);
    out.refundSeq = replyWholeNumber(sequences, "refund", 0, kMaxSequence, what).value_or(0);
    const Json& device = rows::field(rows::field(settings, "device"), "settings");
    replyWholeNumber(device, "screenLockMinutes", kIntMin, kIntMax, kSettingsWhat);
    const Json& config = rows::field(settings, "config");
    replyWholeNumber(config, "pinMaxAttempts", kIntMin, kIntMax, kSettingsWhat);
    replyWholeNumber(config, "pinLockMinutes", kIntMin, kIntMax, kSettingsWhat);
    return out;
}

} // namespace

// Background tasks in flight. Shared with the tasks themselves, so a task
// that ends after the controller is gone still has somewhere to count down.
struct PosController::Background {
    int running = 0;
    SingleFlight idle;
};

namespace {

QCoro::Task<void> tracked(QCoro::Task<void> task, std::function<void()> done)
{
    struct Finish {
        std::function<void()> done;
        ~Finish() { done(); }
    } finish{std::move(done)};
    co_await std::move(task);
}

} // namespace

PosController::PosController(PosControllerDeps deps, QObject* parent)
    : QObject(parent)
    , m_api(deps.api)
    , m_store(deps.store)
    , m_secrets(deps.secrets)
    , m_signer(deps.signer)
    , m_clock(deps.clock)
    , m_model(std::move(deps.model))
    , m_platform(std::move(deps.platform))
    , m_printers(std::move(deps.printers))
    , m_hub(std::move(deps.hub))
    , m_restaurantFactory(std::move(deps.restaurant))
    , m_timer(deps.timer ? std::move(deps.timer) : std::make_unique<QtLoopTimer>())
    , m_cardTimer(deps.cardTimer ? std::move(deps.cardTimer) : std::make_unique<QtLoopTimer>())
    , m_lookupTimers(std::move(deps.lookupTimers))
    , m_reportError(std::move(deps.reportError))
    , m_catalogSource(std::move(deps.catalogSource))
    , m_logoFetcher(std::make_unique<ReceiptLogoFetcher>(deps.allowLoopbackHttpLogo))
    , m_clockMemory(deps.store)
    , m_clockGuard(m_clockMemory, deps.clock, ClockGuard::kDefaultToleranceMs, ClockGuard::kDefaultBackwardsSlackMs)
    , m_cart(std::make_unique<Cart>())
    , m_background(std::make_shared<Background>())
{
    SyncEngine::TokenFor tokenFor = [this](QString userId) { return this->tokenFor(std::move(userId)); };
    SyncEngine::ItemCallback onPushed = [this](PosStore& tx, const OutboxItem& item, const Json& result) {
        return this->onPushed(tx, item, result);
    };
    m_sync = std::make_unique<SyncEngine>(m_store, m_api, std::move(tokenFor), std::move(onPushed));
    if (deps.pullPageLimit)
        m_sync->setPageLimit(*deps.pullPageLimit);
    if (m_hub) {
        connect(m_hub.get(), &DisplayHub::pairingCodeReplaced, this, [this](const QString&) {
            ++m_displayCodeReplacements;
            m_displayCodeReplacedAt = now();
            emit changed();
        });
    }
}

PosController::~PosController()
{
    if (m_timer)
        m_timer->stop();
    if (m_cardTimer)
        m_cardTimer->stop();
}

int PosController::outboxCount(OutboxStatus status) const
{
    const auto it = m_outboxCounts.find(status);
    return it == m_outboxCounts.end() ? 0 : it->second;
}

RestaurantLink* PosController::restaurant()
{
    if (!m_restaurant && m_restaurantFactory)
        m_restaurant = m_restaurantFactory(*this);
    return m_restaurant.get();
}

bool PosController::timerActive() const
{
    return m_timer->isActive();
}

QDateTime PosController::now() const
{
    return m_clock.now();
}

void PosController::report(std::exception_ptr error, const QString& what) const
{
    if (m_reportError) {
        m_reportError(error, what);
        return;
    }
    errorReporter().captureException(error, std::nullopt, {{QStringLiteral("kind"), what}});
}

QCoro::Task<void> PosController::init()
{
    const std::optional<Json> stored = m_store.kvJson(QStringLiteral("device"));
    QPointer<PosController> alive(this);
    const std::optional<QString> token = co_await m_secrets.read(QStringLiteral("t1.pos.device"));
    if (!alive)
        co_return;
    loadPrefs();
    if (!stored || !token || token->isEmpty()) {
        m_phase = PosPhase::unpaired;
        notify();
        co_return;
    }
    m_device = DeviceInfo::fromPair(*stored);
    m_api.setDeviceToken(*token);
    m_posSettings = m_store.kvJson(QStringLiteral("posSettings")).value_or(Json::object());
    spawn(syncReceiptLogo(), QStringLiteral("receipt logo"));

    m_staff.clear();
    if (const std::optional<QString> staffText = m_store.kv(QStringLiteral("staff"))) {
        const Json list = Json::parse(utf8(*staffText), nullptr, /*allow_exceptions=*/false);
        if (list.is_array()) {
            for (const Json& entry : list)
                m_staff.append(StaffMember::fromJson(entry));
        }
    }
    m_shift = currentShiftFromStore();
    refreshCounts();
    m_clockVerdict = m_clockGuard.check();
    // The PIN screen comes first: a big shop's catalog takes a while to
    // build (off the event loop) and stands before a cashier has typed a PIN.
    m_phase = PosPhase::locked;
    notify();
    try {
        co_await reloadCatalog();
    } catch (...) {
        // A catalog that cannot be read fails the start as before.
        if (alive) {
            m_phase = PosPhase::loading;
            notify();
        }
        throw;
    }
    if (!alive)
        co_return;
    notify();

    startTimer();
    if (m_displayHub)
        spawn(startHub(), QStringLiteral("display hub"));
    if (RestaurantLink* link = restaurant())
        spawn(link->start(), QStringLiteral("restaurant start"));
    spawn(goOnline(), QStringLiteral("go online"));
}

void PosController::startTimer()
{
    m_timer->stop();
    QPointer<PosController> alive(this);
    m_timer->start(kTickIntervalMs, [alive] {
        if (alive)
            alive->spawn(alive->tick(), QStringLiteral("tick"));
    });
}

QCoro::Task<void> PosController::tick()
{
    // A slow tick (a push on a bad line) must not have the next one pile on
    // top of it: the firing that finds a tick running is skipped.
    if (!m_device || m_tickRun.running())
        co_return;
    m_tickRun.begin();
    QPointer<PosController> alive(this);
    std::exception_ptr failure;
    try {
        co_await runTick();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_tickRun.end();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> PosController::runTick()
{
    QPointer<PosController> alive(this);
    ++m_tickCount;
    const bool full = m_tickCount % kFullTickEvery == 0;
    m_clockVerdict = m_clockGuard.check();
    checkIdleLock();
    if (m_online) {
        try {
            co_await m_api.time();
            if (!alive)
                co_return;
            co_await loopStep(syncNow(full), QStringLiteral("sync reply unreadable"));
            if (!alive)
                co_return;
            co_await loopStep(flushPunches(), QStringLiteral("punch reply unreadable"));
            if (!alive)
                co_return;
            if (full) {
                co_await loopStep(refreshServerData(), QStringLiteral("server data reply unreadable"));
                if (!alive)
                    co_return;
            }
        } catch (const t1api::T1ApiException& e) {
            if (!alive)
                co_return;
            markOffline(&e);
        }
    } else {
        co_await goOnline();
        if (!alive)
            co_return;
    }
    if (RestaurantLink* link = restaurant()) {
        co_await link->tick(m_tickCount % kFullTickEvery == 0);
        if (!alive)
            co_return;
    }
    notify();
}

QCoro::Task<void> PosController::loopStep(QCoro::Task<void> step, QString what)
{
    QPointer<PosController> alive(this);
    try {
        co_await std::move(step);
    } catch (const t1api::T1ApiException& e) {
        // What the back office sends never stops the loop: the steps after
        // this one still run.
        if (e.code() != QLatin1String("response.invalid"))
            throw;
        if (alive)
            report(std::current_exception(), what);
    }
}

QCoro::Task<void> PosController::goOnline()
{
    // Ticks, pairing and the status screen may all ask at once; one attempt
    // runs and the others wait for its outcome.
    if (m_goOnlineRun.running()) {
        co_await m_goOnlineRun.wait();
        co_return;
    }
    m_goOnlineRun.begin();
    QPointer<PosController> alive(this);
    std::exception_ptr failure;
    try {
        co_await runGoOnline();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_goOnlineRun.end();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> PosController::runGoOnline()
{
    QPointer<PosController> alive(this);
    try {
        co_await m_api.time();
    } catch (const t1api::T1ApiException& e) {
        if (!alive)
            co_return;
        markOffline(&e);
        notify();
        co_return;
    }
    if (!alive)
        co_return;
    m_online = true;
    notify();
    co_await loopStep(checkClock(), QStringLiteral("clock reply unreadable"));
    if (!alive)
        co_return;
    co_await refreshServerData();
    if (!alive)
        co_return;
    co_await loopStep(syncNow(true), QStringLiteral("sync reply unreadable"));
    if (!alive)
        co_return;
    co_await loopStep(flushPunches(), QStringLiteral("punch reply unreadable"));
    if (!alive)
        co_return;
    if (RestaurantLink* link = restaurant())
        co_await link->onOnline();
}

QCoro::Task<void> PosController::checkClock()
{
    QPointer<PosController> alive(this);
    const QString deviceTime = now().toString(Qt::ISODateWithMs);
    try {
        const Json reply = co_await m_api.clock(deviceTime);
        if (!alive)
            co_return;
        const qint64 offset = replyWholeNumber(reply, "offsetMs", -ClockGuard::kMaxServerOffsetMs,
                                               ClockGuard::kMaxServerOffsetMs, QStringLiteral("clock reply"))
                                  .value_or(0);
        m_clockGuard.recordServerCheck(offset);
        m_serverOffsetMs = offset;
    } catch (const t1api::T1ApiException& e) {
        if (!alive)
            co_return;
        if (e.code() == QLatin1String("network.unreachable"))
            markOffline(&e);
        else if (e.code() != QLatin1String("device.invalid"))
            throw;
        // A revoked device stays paired; the listeners hear of it below.
    }
    m_clockVerdict = m_clockGuard.check();
    notify();
}

QCoro::Task<void> PosController::refreshServerData()
{
    QPointer<PosController> alive(this);
    try {
        Json settings = co_await m_api.settings();
        if (!alive)
            co_return;
        // Checked before anything is kept: settings with a number no
        // integer of the till holds are refused whole, and the ones before
        // them stay.
        const SettingsNumbers numbers = checkSettingsNumbers(settings);
        m_posSettings = std::move(settings);
        m_store.setKvJson(QStringLiteral("posSettings"), m_posSettings);
        applyDeviceSettings();
        spawn(syncReceiptLogo(), QStringLiteral("receipt logo"));
        m_store.raiseSeq(QStringLiteral("sale"), numbers.saleSeq);
        m_store.raiseSeq(QStringLiteral("refund"), numbers.refundSeq);
    } catch (const t1api::T1ApiException& e) {
        if (!alive)
            co_return;
        if (e.code() == QLatin1String("network.unreachable")) {
            markOffline(&e);
            co_return;
        }
        if (e.code() == QLatin1String("response.invalid"))
            report(std::current_exception(), QStringLiteral("POS settings refused"));
    }
    // Settings refused do not hold the staff list back: it is asked for all
    // the same.
    co_await refreshStaff();
}

void PosController::markOffline(const t1api::T1ApiException*)
{
    m_online = false;
}

void PosController::networkDown(const t1api::T1ApiException* error)
{
    markOffline(error);
    notify();
}

void PosController::lock()
{
    m_session.reset();
    // A supervisor's go-ahead was given to the cashier who just left.
    m_drawerApproval.reset();
    m_refundApprovals.clear();
    m_phase = m_device ? PosPhase::locked : PosPhase::unpaired;
    notify();
}

QDateTime PosController::touch()
{
    m_lastActivityMono = m_clock.elapsedMs();
    return now();
}

void PosController::beginPayment()
{
    ++m_paymentsOpen;
}

void PosController::endPayment()
{
    if (m_paymentsOpen > 0 && --m_paymentsOpen == 0)
        touch();
}

int PosController::screenLockMinutes() const
{
    // Checked when the settings arrived; a stored copy damaged since reads
    // as no idle lock.
    try {
        return int(wholeNumberAt(deviceSettings(), "screenLockMinutes", kIntMin, kIntMax, kSettingsWhat).value_or(0));
    } catch (const FormatError&) {
        return 0;
    }
}

bool PosController::checkIdleLock()
{
    const int minutes = screenLockMinutes();
    if (minutes <= 0 || !m_session || m_phase != PosPhase::selling)
        return false;
    // Locking now would delete the payment with the sale screen: a charge
    // approved after that would pay for no sale, and the cart would be
    // charged again.
    if (m_paymentsOpen > 0 || m_cardBusy)
        return false;
    // Measured on the boot-time stopwatch: setting the wall clock forward must
    // not lock the till, nor setting it back keep it open.
    if (!m_lastActivityMono)
        m_lastActivityMono = m_clock.elapsedMs();
    if (m_clock.elapsedMs() - *m_lastActivityMono < qint64(minutes) * 60'000)
        return false;
    lock();
    return true;
}

void PosController::spawn(QCoro::Task<void> task, const QString& what)
{
    if (m_shuttingDown)
        return;
    std::shared_ptr<Background> background = m_background;
    if (background->running++ == 0)
        background->idle.begin();
    std::function<void()> done = [background] {
        if (--background->running == 0)
            background->idle.end();
    };
    pos::spawn(tracked(std::move(task), std::move(done)), what);
}

QCoro::Task<void> PosController::settle()
{
    std::shared_ptr<Background> background = m_background;
    // Tasks spawned while waiting are waited for too.
    while (background->running > 0)
        co_await background->idle.wait();
}

QCoro::Task<void> PosController::shutdown()
{
    QPointer<PosController> alive(this);
    m_shuttingDown = true;
    m_timer->stop();
    co_await settle();
    if (!alive)
        co_return;
    if (m_hub && m_hub->running()) {
        try {
            co_await m_hub->stop();
        } catch (...) {
            // Closing sockets at exit: nothing left to tell anyone.
        }
    }
}

void PosController::afterWrite(std::optional<int> queued)
{
    // Counting reads the whole queue, which grows through a day offline.
    if (queued && !m_outboxCounts.empty())
        m_outboxCounts[OutboxStatus::pending] += *queued;
    else
        refreshCounts();
    notify();
    if (m_online)
        spawn(syncNow(false), QStringLiteral("push"));
}

void PosController::cartChanged()
{
    if (!m_cart->isEmpty())
        m_lastQr.reset();
    publishDisplay();
}

void PosController::ensureCanIssue(ClockGuard::Seen seen)
{
    if (!m_session)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    m_clockVerdict = m_clockGuard.check(seen);
    if (m_clockVerdict.problem() != ClockProblem::none)
        throw PosError(QStringLiteral("pos.clock_blocked"), m_clockVerdict.messageAr(), m_clockVerdict.messageEn());
}

PosController::Stamp PosController::stamp() const
{
    const QDateTime at = now();
    return {at, riyadhDate(at), riyadhIso(at), riyadhTime(at)};
}

} // namespace pos
