// Pairing the till with a branch, unpairing it, and the branch staff list.
#include "pos_controller/pos_controller.h"

#include "core/pos_error.h"
#include "core/secret_store.h"
#include "device/pos_api.h"
#include "pos_controller/loop_timer.h"
#include "pos_controller/restaurant_link.h"
#include "store/pos_store.h"
#include "sync/catalog_loader.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

#include <utility>

namespace pos {
namespace {

// The scopes whose pull cursors unpairing forgets, so the next pairing pulls
// the catalog from the start.
const char* const kCatalogScopes[] = {"units",     "categories", "reasons", "products",   "customers",
                                      "variants", "batches",    "serials", "promotions", "price_lists"};

// The device's id, tenant and code must be real texts: a code stored as
// "null" would number every sale "null-000001".
bool identifies(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    if (it == reply.end())
        return false;
    // An empty string is refused, and so are null, fractions and booleans, which fall through to
    // the integer test. Both "B2" and 17 pass.
    if (it->is_string())
        return !it->get<std::string>().empty();
    return it->is_number_integer();
}

} // namespace

// Asks the server to pair, checks the whole reply, and only then keeps anything. The token goes to
// the secret store and the device record to the local store, after which the till is locked and
// its data loaded.
QCoro::Task<void> PosController::pair(QString code)
{
    QPointer<PosController> alive(this);
    PairRequest request;
    request.code = code.trimmed();
    request.deviceTime = now().toString(Qt::ISODateWithMs);
    request.model = m_model;
    request.platform = m_platform;
    Json reply;
    std::optional<qint64> clockOffset;
    try {
        reply = co_await m_api.pair(std::move(request));
        if (!identifies(reply, "deviceId") || !identifies(reply, "tenantId") || !identifies(reply, "code")
            || !identifies(reply, "deviceToken")) {
            // Thrown inside the try so that the catch below turns it into a PosError, like a
            // failure of the request itself.
            throw t1api::T1ApiException::invalid(
                200, QStringLiteral("the pairing reply lacks the device id, tenant, code or token"), std::nullopt);
        }
        // Read before anything is kept: an offset no clock can have refuses
        // the pairing.
        clockOffset = replyWholeNumber(reply, "clockOffsetMs", -ClockGuard::kMaxServerOffsetMs,
                                       ClockGuard::kMaxServerOffsetMs, QStringLiteral("pairing reply"));
    } catch (const t1api::T1ApiException& e) {
        throw PosError::fromApi(e);
    }
    if (!alive)
        co_return;
    const DeviceInfo device = DeviceInfo::fromPair(reply);
    const Json tokenJson = reply["deviceToken"];
    // identifies also lets an integer token through, so a token of 17 is kept as the text "17".
    const QString token = tokenJson.is_string() ? qstr(tokenJson.get<std::string>()) : qstr(tokenJson.dump());
    // Written before the device record, so a failing write leaves no stored device without its
    // token.
    co_await m_secrets.write(QStringLiteral("t1.pos.device"), token);
    if (!alive)
        co_return;
    m_api.setDeviceToken(token);
    m_store.setKvJson(QStringLiteral("device"), device.toJson());
    m_device = device;
    if (clockOffset) {
        m_clockGuard.recordServerCheck(*clockOffset);
        m_serverOffsetMs = *clockOffset;
    }
    // Runs after the server offset has been recorded, so the verdict is taken with it. A reply
    // without an offset still gets a verdict.
    m_clockVerdict = m_clockGuard.check();
    m_online = true;
    m_phase = PosPhase::locked;
    notify();

    // Awaited before the timer and the first push start, while those two are spawned so that
    // pairing does not wait for them.
    co_await refreshServerData();
    if (!alive)
        co_return;
    startTimer();
    spawn(syncNow(true), QStringLiteral("push after pairing"));
    if (RestaurantLink* link = restaurant())
        spawn(link->start(), QStringLiteral("restaurant start"));
}

// Refuses while work is still queued, then removes the secrets, the stored data and the state in
// memory, in that order. The phase changes last, once nothing of the old pairing is left to show.
QCoro::Task<void> PosController::unpair()
{
    QPointer<PosController> alive(this);
    // Restaurant order changes still queued count too: unpairing forgets them.
    RestaurantLink* rest = restaurant();
    // Two pending outbox entries and one queued restaurant change make 3, and that number is shown
    // in the message. A till without a restaurant link adds 0.
    const int pending = outboxCount(OutboxStatus::pending) + (rest ? rest->queuedOps() : 0);
    if (pending > 0) {
        const QString n = QString::number(pending);
        throw PosError(
            QStringLiteral("pos.unpair_pending"),
            QStringLiteral("فيه %1 عمليات ما وصلت للخادم. اتصل بالإنترنت وانتظر المزامنة قبل فك الربط.").arg(n),
            QStringLiteral("There are %1 operations not yet on the server. Connect and let them sync before unpairing.")
                .arg(n));
    }
    // Every user whose secrets this device ever stored, not only today's
    // staff list: someone removed from the branch keeps no token here.
    QStringList users = secretUsers();
    for (const StaffMember& member : m_staff) {
        if (!users.contains(member.id))
            users.append(member.id);
    }
    SecretStore& secrets = m_secrets; // outlives the controller
    // There is no alive test inside the loop on purpose: it uses only locals and the secret store,
    // so the remaining tokens are removed even if the controller goes away halfway.
    for (const QString& id : users) {
        co_await secrets.remove(QStringLiteral("t1.pos.token.") + id);
        co_await secrets.remove(QStringLiteral("t1.pos.pinv.") + id);
    }
    co_await secrets.remove(QStringLiteral("t1.pos.device"));
    if (!alive)
        co_return;
    // Cleared only after the secrets are gone. If a removal throws, the stored user list and
    // device record remain and unpairing can be tried again.
    m_store.setKv(QStringLiteral("secrets.users"), std::nullopt);
    m_store.setKv(QStringLiteral("device"), std::nullopt);
    m_store.clearCatalog();
    for (const char* scope : kCatalogScopes)
        m_store.setKv(QStringLiteral("cursor.") + QLatin1String(scope), std::nullopt);
    if (RestaurantLink* link = restaurant()) {
        // Stopped while the device and its token are still set, since both are cleared just below.
        co_await link->stop();
        if (!alive)
            co_return;
    }
    m_device.reset();
    m_session.reset();
    m_api.setDeviceToken(std::nullopt);
    // The exchange puts an empty catalog in m_catalog in the same step as the old one is handed
    // over for release, so the member never refers to released data.
    CatalogLoader::release(std::exchange(m_catalog, Catalog()));
    ++m_catalogGeneration;
    m_phase = PosPhase::unpaired;
    m_timer->stop();
    notify();
}

// Replaces the staff list in memory and in the store with the one from the server. On failure the
// list already held stays in use.
QCoro::Task<void> PosController::refreshStaff()
{
    QPointer<PosController> alive(this);
    try {
        const QList<Json> rows = co_await m_api.staffList();
        if (!alive)
            co_return;
        QList<StaffMember> staff;
        Json stored = Json::array();
        // Both lists are built aside, so a row that throws while being parsed leaves m_staff and
        // the stored copy as they were. The store gets the parsed member written back out, not the
        // raw row.
        for (const Json& row : rows) {
            staff.append(StaffMember::fromJson(row));
            stored.push_back(staff.last().toJson());
        }
        m_staff = std::move(staff);
        m_store.setKv(QStringLiteral("staff"), qstr(stored.dump()));
        notify();
    } catch (const t1api::T1ApiException& e) {
        if (!alive)
            co_return;
        // An unreachable server marks the till offline and an unreadable reply is reported. Other
        // API errors end here quietly, with the old list kept.
        if (e.code() == QLatin1String("network.unreachable"))
            markOffline(&e);
        else if (e.code() == QLatin1String("response.invalid"))
            report(std::current_exception(), QStringLiteral("staff list refused")); // the staff held stay
    }
}

} // namespace pos
