// The controller's side of synchronisation: when to push and pull, the
// counts and flags the screens show, tokens for queued work, server ids of
// accepted items, retries of refused items, the age warning and the
// e-invoice statuses of sent documents.
#include "pos_controller/pos_controller.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/pos_error.h"
#include "core/riyadh_time.h"
#include "invoicing/einvoice_signer.h"
#include "core/secret_store.h"
#include "device/pos_api.h"
#include "store/pos_store.h"
#include "sync/catalog_loader.h"
#include "sync/sync_engine.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

#include <utility>

namespace pos {
namespace {

// How many documents' e-invoice statuses the till remembers.
constexpr std::size_t kEinvoiceStatusLimit = 500;

bool isNetwork(const t1api::T1ApiException& e)
{
    return e.code() == QLatin1String("network.unreachable");
}

} // namespace

QCoro::Task<void> PosController::syncNow(bool pull)
{
    if (!m_device)
        co_return;
    if (m_pushRun.running()) {
        // The caller may have queued an item after the running push fetched
        // its batch: have it push once more, and wait for the whole run so
        // the caller sees its item's fate.
        m_pushAgain = true;
        m_pullAsked = m_pullAsked || pull;
        co_await m_pushRun.wait();
        co_return;
    }
    m_pushRun.begin();
    m_pullAsked = pull;
    m_syncing = true;
    notify();
    QPointer<PosController> alive(this);
    std::exception_ptr failure;
    try {
        // A caller may join during any phase, the pull included; the run
        // ends only after a push that started after the last join, so every
        // joined caller returns with its queued items sent.
        bool pulled = false;
        for (;;) {
            do {
                m_pushAgain = false;
                const PushReport report = co_await m_sync->push();
                if (!alive)
                    co_return;
                m_needsSignIn = report.needsSignIn;
                if (report.offline) {
                    markOffline(report.error ? &*report.error : nullptr);
                } else if (!report.error) {
                    m_lastSync = now();
                }
            } while (m_pushAgain && m_online);
            if (!pulled && m_pullAsked && m_online) {
                pulled = true;
                co_await pullCatalog(false);
                if (!alive)
                    co_return;
                if (m_online) {
                    co_await refreshEinvoiceStatus();
                    if (!alive)
                        co_return;
                }
            }
            if (!m_pushAgain || !m_online)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_syncing = false;
    m_pushAgain = false;
    m_pullAsked = false;
    refreshCounts();
    notify();
    m_pushRun.end();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> PosController::pullCatalog(bool full)
{
    if (m_pullRun.running()) {
        co_await m_pullRun.wait();
        co_return;
    }
    m_pullRun.begin();
    QPointer<PosController> alive(this);
    std::exception_ptr failure;
    try {
        co_await runPullCatalog(full);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_pullRun.end();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> PosController::runPullCatalog(bool full)
{
    QPointer<PosController> alive(this);
    m_pullingCatalog = true;
    notify();
    std::exception_ptr failure;
    try {
        // A pull reads at most its page limit of each scope: a catalog
        // larger than that goes on at once from the stored cursors, pull
        // after pull, while the till shows it still arriving; the catalog is
        // built once it is all there.
        // A scope the back office refuses does not hold the others back.
        m_catalogHeldUp.clear();
        for (int round = 1;; ++round) {
            std::optional<t1api::T1ApiException> refused;
            try {
                co_await m_sync->pull(full && round == 1);
            } catch (const t1api::T1ApiException& e) {
                if (isNetwork(e)) {
                    // The rows read before the network went are reported.
                    if (alive)
                        notePullProblems(full && round == 1);
                    throw;
                }
                refused = e;
            }
            if (!alive)
                co_return;
            // A row or a page the till cannot read is reported, never
            // passed over in silence, and the sync card shows it.
            notePullProblems(full && round == 1);
            if (!refused)
                m_lastSync = now();
            if (!m_sync->pullStoppedAtLimit() || round == kPullRoundsAtOnce) {
                if (refused)
                    throw *refused;
                break;
            }
        }
    } catch (const t1api::T1ApiException& e) {
        if (!alive)
            co_return;
        if (isNetwork(e))
            markOffline(&e);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // A big catalog's build holds a second catalog beside this one until it
    // stands: only a pull that stored something is worth one. A catalog
    // source of the owner's own is not the store's, so it is asked again.
    const bool stored = m_sync->takeCatalogChanged();
    // What it stored: a few changed rows patch the catalog in use instead
    // of building a second one beside it.
    CatalogChange change = m_sync->takeCatalogChange();
    if (stored && !change.any())
        change = CatalogChange::ofWhole();
    if (stored || m_catalogSource) {
        try {
            co_await reloadCatalog(std::move(change));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (!alive)
            co_return;
    }
    m_pullingCatalog = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

void PosController::notePullProblems(bool full)
{
    // A row refused is reported once, as the pull that brings it moves on;
    // past a few in one pull, the rest are counted in one report.
    constexpr std::size_t kRowReports = 20;
    const std::vector<SyncEngine::RefusedRow>& refused = m_sync->refusedRows();
    for (std::size_t i = 0; i < refused.size() && i < kRowReports; ++i) {
        const SyncEngine::RefusedRow& row = refused[i];
        report(std::make_exception_ptr(FormatError(
                   QStringLiteral("catalog pull: a row of %1 at %2 left out: %3").arg(row.scope, row.where, row.reason))),
               QStringLiteral("catalog row refused"));
    }
    if (refused.size() > kRowReports) {
        report(std::make_exception_ptr(FormatError(
                   QStringLiteral("catalog pull: %1 more rows left out").arg(refused.size() - kRowReports))),
               QStringLiteral("catalog row refused"));
    }
    // A full pull reads every row again, so it counts them afresh.
    if (full)
        m_catalogRowsRefused = 0;
    m_catalogRowsRefused += int(refused.size());
    // A page held up is asked for again at every pull and reported each
    // time, until the back office mends it.
    for (const SyncEngine::HeldScope& held : m_sync->heldScopes()) {
        if (m_catalogHeldUp.contains(held.scope))
            continue;
        m_catalogHeldUp.append(held.scope);
        report(std::make_exception_ptr(
                   FormatError(QStringLiteral("catalog pull: %1 held up: %2").arg(held.scope, held.reason))),
               QStringLiteral("catalog page unreadable"));
    }
}

QCoro::Task<void> PosController::reloadCatalog(CatalogChange change)
{
    QPointer<PosController> alive(this);
    const quint64 generation = ++m_catalogGeneration;
    const std::optional<QString> branchId =
        m_device ? std::optional<QString>(m_device->branchId) : std::nullopt;
    m_catalogBehind.add(change);
    // The build of a large catalog takes about a second: by default it runs
    // off the event loop, from the store file's own snapshot. A change of a
    // few products patches the catalog in use, sharing its other products,
    // so the till never holds two whole catalogs for it.
    Catalog catalog;
    if (m_catalogSource)
        catalog = co_await m_catalogSource(branchId);
    else if (CatalogLoader::worthPatching(m_catalog, m_catalogBehind, branchId))
        catalog = co_await CatalogLoader::patchInBackground(m_store, m_catalog, m_catalogBehind.productIds, branchId);
    else
        catalog = co_await CatalogLoader::loadInBackground(m_store, branchId);
    // Freeing a catalog takes about as long as building it: not on the loop,
    // neither the one replaced nor one built for nothing.
    if (!alive || generation != m_catalogGeneration) {
        CatalogLoader::release(std::move(catalog));
        co_return;
    }
    m_catalogBehind = {};
    CatalogLoader::release(std::exchange(m_catalog, std::move(catalog)));
    m_cart->setPromotions(m_catalog.promotions());
    const Clock* clock = &m_clock;
    m_cart->setPromoContext(PromoContext{branchId, [clock] { return clock->now(); }});
}

std::map<OutboxStatus, int> PosController::refreshCounts()
{
    m_outboxCounts = m_store.outboxCounts();
    return m_outboxCounts;
}

QCoro::Task<std::optional<QString>> PosController::tokenFor(QString userId)
{
    // A copy: co_return of a member would be moved from (QCoro's
    // return_value takes any lvalue by forwarding reference and moves it).
    if (m_session && m_session->userId == userId)
        co_return std::optional<QString>(m_session->token);
    co_return co_await m_secrets.read(QStringLiteral("t1.pos.token.") + userId);
}

std::function<void()> PosController::onPushed(PosStore& tx, const OutboxItem& item, const Json& result)
{
    const Json& payload = item.payload;
    if (item.kind == QLatin1String("sale") || item.kind == QLatin1String("refund")) {
        const auto number = payload.find("localNumber");
        if (number != payload.end() && number->is_string() && item.entityId)
            tx.setDocumentId(qstr(number->get<std::string>()), item.entityId);
        return {};
    }
    if (item.kind == QLatin1String("shift_open")) {
        const auto localId = payload.find("localId");
        if (localId == payload.end() || !item.entityId)
            return {};
        const QString id = localId->is_string() ? qstr(localId->get<std::string>()) : qstr(localId->dump());
        const std::optional<LocalShift> stored = tx.shift(id);
        if (!stored)
            return {};
        LocalShift::Changes changes;
        changes.serverId = item.entityId;
        if (result.is_object()) {
            const auto number = result.find("number");
            if (number != result.end() && number->is_string())
                changes.number = qstr(number->get<std::string>());
        }
        const LocalShift updated = stored->copyWith(changes);
        tx.putShift(updated);
        return [this, updated] {
            if (m_shift && m_shift->localId == updated.localId)
                m_shift = updated;
        };
    }
    if (item.kind == QLatin1String("shift_close")) {
        const auto localId = payload.find("shiftLocalId");
        if (localId == payload.end() || !localId->is_string() || !item.entityId)
            return {};
        const std::optional<LocalShift> stored = tx.shift(qstr(localId->get<std::string>()));
        if (!stored)
            return {};
        LocalShift::Changes changes;
        changes.serverId = item.entityId;
        const LocalShift closed = stored->copyWith(changes);
        return [this, closed] { spawn(confirmClosed(closed), QStringLiteral("shift close confirmation")); };
    }
    // Other kinds need nothing here.
    return {};
}

std::vector<OutboxItem> PosController::rejected()
{
    return m_store.outbox(OutboxStatus::rejected);
}

QCoro::Task<void> PosController::retryRejected(OutboxItem item)
{
    if (item.status != OutboxStatus::rejected)
        co_return;
    QPointer<PosController> alive(this);
    const bool totalMismatch = item.error && item.error->is_object()
                               && item.error->value("code", Json()) == Json("sync.total_mismatch");
    if (m_online && totalMismatch) {
        co_await pullCatalog(false);
        if (!alive)
            co_return;
    }
    // The caller's copy may be stale: a double press, or "retry all" run
    // twice, hands in the same item again after the first retry queued its
    // copy. Only the stored status decides, read where the change is made,
    // so one refused item is queued again once, under one new key.
    // The body is a local, not a temporary of the awaited expression (GCC 12
    // destroys those twice).
    bool queued = false;
    const QString idem = item.idem;
    auto body = [&idem, &queued](PosStore& tx) -> QCoro::Task<void> {
        const std::optional<OutboxItem> stored = tx.outboxItem(idem);
        if (!stored || stored->status != OutboxStatus::rejected)
            co_return;
        OutboxItem::Changes changes;
        changes.status = OutboxStatus::duplicate;
        tx.updateOutbox(stored->copyWith(changes));
        NewOutboxItem copy;
        copy.idem = uuidV4();
        copy.kind = stored->kind;
        copy.label = stored->label;
        copy.occurredAt = stored->occurredAt;
        copy.payload = stored->payload;
        copy.userId = stored->userId;
        tx.enqueue(copy);
        queued = true;
        co_return;
    };
    co_await m_store.transaction(body);
    if (!alive || !queued)
        co_return;
    refreshCounts();
    notify();
    if (m_online)
        co_await syncNow(false);
}

std::optional<qint64> PosController::oldestPendingAgeMs()
{
    const std::vector<OutboxItem> pending = m_store.outbox(OutboxStatus::pending, 1);
    if (pending.empty())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(pending.front().occurredAt, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at.msecsTo(now());
}

int PosController::offlineWarningLevel()
{
    const qint64 hours = oldestPendingAgeMs().value_or(0) / 3'600'000;
    if (hours >= 23)
        return 23;
    if (hours >= 20)
        return 20;
    if (hours >= 12)
        return 12;
    return 0;
}

QCoro::Task<void> PosController::refreshEinvoiceStatus()
{
    QPointer<PosController> alive(this);
    try {
        const std::optional<QString> since = m_store.kv(QStringLiteral("einv.since"));
        const Json reply = co_await m_api.einvoiceStatus(since);
        if (!alive)
            co_return;
        Json statuses = einvoiceStatus();
        const Json rows = reply.value("rows", Json::array());
        if (rows.is_array()) {
            for (const Json& row : rows) {
                if (!row.is_object())
                    continue;
                const auto number = row.find("localNumber");
                if (number == row.end() || !number->is_string())
                    continue;
                Json status = row.value("einvoiceStatus", Json());
                if (status.is_null()) {
                    const Json last = row.value("lastSubmission", Json());
                    if (last.is_object())
                        status = last.value("status", Json());
                }
                if (status.is_null())
                    status = "pending";
                statuses[number->get<std::string>()] = status.is_string() ? status.get<std::string>() : status.dump();
            }
        }
        if (statuses.size() > kEinvoiceStatusLimit) {
            Json kept = Json::object();
            std::size_t skip = statuses.size() - kEinvoiceStatusLimit;
            for (auto it = statuses.begin(); it != statuses.end(); ++it) {
                if (skip > 0) {
                    --skip;
                    continue;
                }
                kept[it.key()] = it.value();
            }
            statuses = std::move(kept);
        }
        m_store.setKvJson(QStringLiteral("einv.status"), statuses);
        const auto serverTime = reply.find("serverTime");
        if (serverTime != reply.end() && !serverTime->is_null())
            m_store.setKv(QStringLiteral("einv.since"),
                          serverTime->is_string() ? qstr(serverTime->get<std::string>()) : qstr(serverTime->dump()));
        notify();
    } catch (const t1api::T1ApiException& e) {
        if (!alive)
            co_return;
        if (isNetwork(e))
            markOffline(&e);
    }
}

Json PosController::einvoiceStatus()
{
    std::optional<Json> stored;
    try {
        stored = m_store.kvJson(QStringLiteral("einv.status"));
    } catch (const std::exception&) {
        // An unreadable record is as good as none; the next refresh rewrites it.
    }
    Json out = Json::object();
    if (!stored)
        return out;
    for (auto it = stored->begin(); it != stored->end(); ++it)
        out[it.key()] = it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
    return out;
}

QCoro::Task<void> PosController::onboardEgs(QString environment, QString otp)
{
    const std::optional<CashierSession> session = m_session;
    const std::optional<DeviceInfo> device = m_device;
    if (!session || !device || !session->can(QStringLiteral("einvoice.manage")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    if (!m_online) {
        throw PosError(QStringLiteral("pos.offline"), QStringLiteral("ربط الوحدة بالهيئة يحتاج اتصال بالإنترنت."),
                       QStringLiteral("Onboarding with ZATCA needs a connection."));
    }
    // Onboarding restarts the invoice counter and the hash chain: documents
    // still waiting to be sent must go out on the old chain first.
    if (outboxCount(OutboxStatus::pending) > 0) {
        throw PosError(QStringLiteral("pos.egs_pending"), QStringLiteral("زامن العمليات المعلقة أولًا ثم اربط الوحدة."),
                       QStringLiteral("Sync the pending operations first, then onboard the unit."));
    }
    QPointer<PosController> alive(this);
    const Clock* clock = &m_clock;
    OnboardRequest request;
    request.bearerToken = session->token;
    request.deviceCode = device->code;
    request.deviceId = device->deviceId;
    request.environment = environment;
    request.otp = otp;
    request.serverSettings = m_posSettings;
    request.signingTime = [clock] { return riyadhIso(clock->now()).left(19); };
    try {
        co_await m_signer.onboard(m_api, std::move(request));
    } catch (const t1api::T1ApiException& e) {
        if (alive && isNetwork(e))
            markOffline(&e);
        throw PosError::fromApi(e);
    }
    if (alive)
        notify();
}

} // namespace pos
