// Delivery-app orders waiting for the restaurant to accept or reject them.

#include "restaurant/restaurant_controller.h"

#include "core/cashier_session.h"
#include "core/errors.h"
#include "pos_controller/pos_controller.h"

#include "t1_api/t1_api_exception.h"

#include <QSet>

namespace pos {
namespace {

// The online-orders tab flashes this long after a refresh brought a new order.
constexpr qint64 kFlashMs = 20 * 1000;

using Request = std::function<QCoro::Task<Json>(QString bearer)>;

} // namespace

bool RestaurantController::pendingFlash() const
{
    return m_pendingFlashUntil && m_pos.now() < *m_pendingFlashUntil;
}

void RestaurantController::seenPending()
{
    m_pendingFlashUntil.reset();
    notify();
}

QCoro::Task<void> RestaurantController::refreshPending(bool silent)
{
    // One load at a time: a call during a run waits for it and makes it run
    // once more, so a burst of delivery-app events costs two loads, not one
    // request each.
    const std::shared_ptr<SingleFlight> flight = m_pendingFlight;
    if (flight->running()) {
        m_pendingAgain = true;
        co_await flight->wait();
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    flight->begin();
    std::exception_ptr error;
    try {
        do {
            m_pendingAgain = false;
            co_await runRefreshPending(silent);
        } while (*alive && m_pendingAgain);
    } catch (...) {
        error = std::current_exception();
    }
    flight->end();
    if (error)
        std::rethrow_exception(error);
}

void RestaurantController::refreshPendingSoon()
{
    // A run in flight takes this call too: nothing more waits on it.
    if (m_pendingFlight->running()) {
        m_pendingAgain = true;
        return;
    }
    m_pos.spawn(refreshPending(true), QStringLiteral("restaurant: delivery-app orders after a live event"));
}

QCoro::Task<void> RestaurantController::runRefreshPending(bool silent)
{
    const std::optional<CashierSession>& session = m_pos.session();
    if (!session || !m_pos.online() || !session->can(QStringLiteral("orders.view")) || !cashierRestaurant())
        co_return;
    const QString token = session->token;
    if (!silent) {
        m_pendingLoading = true;
        notify();
    }
    QSet<QString> known;
    for (const PendingOnline& entry : m_pending)
        known.insert(entry.id);
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const QList<Json> answer = co_await api().pending(token);
        if (!*alive)
            co_return;
        // The whole answer is read before anything changes: an entry that
        // cannot be read keeps the list as it was and shows the error.
        std::vector<PendingOnline> fresh;
        for (const Json& element : answer) {
            if (element.is_object())
                fresh.push_back(PendingOnline::fromJson(element));
        }
        const bool arrived = std::any_of(fresh.begin(), fresh.end(),
                                         [&](const PendingOnline& entry) { return !known.contains(entry.id); });
        m_pending = std::move(fresh);
        m_pendingError.reset();
        if (arrived) {
            m_pendingFlashUntil = m_pos.now().addMSecs(kFlashMs);
            if (onEvent)
                onEvent(QStringLiteral("online"));
        }
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return;
        if (e.code() == u"network.unreachable")
            m_pos.networkDown(&e);
        else
            m_pendingError = PosError::fromApi(e);
    } catch (const T1Error&) {
        if (!*alive)
            co_return;
        m_pendingError = PosError::fromCode(QStringLiteral("response.invalid"));
    }
    m_pendingLoading = false;
    notify();
}

QCoro::Task<void> RestaurantController::acceptPending(QString pendingId, int prepMinutes)
{
    // Named, not a temporary of the co_await: it lives in this frame until
    // the decision ends.
    const Request request = [this, pendingId, prepMinutes](QString bearer) {
        return api().acceptOnline(pendingId, prepMinutes, bearer);
    };
    co_await decide(pendingId, request);
}

QCoro::Task<void> RestaurantController::rejectPending(QString pendingId, QString reason)
{
    const QString trimmed = reason.trimmed();
    if (trimmed.size() < 3)
        throw PosError(QStringLiteral("order.reason_required"), QStringLiteral("اكتب سبب الرفض (3 أحرف على الأقل)."),
                       QStringLiteral("Type the reason (at least 3 characters)."));
    const Request request = [this, pendingId, trimmed](QString bearer) {
        return api().rejectOnline(pendingId, trimmed, bearer);
    };
    co_await decide(pendingId, request);
}

QCoro::Task<void> RestaurantController::decide(QString pendingId, const Request& request)
{
    const CashierSession session = staff();
    if (!session.can(QStringLiteral("orders.manage")))
        throw need(QStringLiteral("orders.manage"));
    if (!m_pos.online())
        throw onlineRequired();
    // One decision per order at a time, whichever screen asks: a second
    // Accept would reach the delivery app as a second decision.
    if (m_deciding.contains(pendingId))
        throw decisionBusy();
    const std::shared_ptr<bool> alive = m_alive;
    m_deciding.insert(pendingId);
    notify();
    struct Deciding {
        RestaurantController* self;
        std::shared_ptr<bool> alive;
        QString id;
        ~Deciding()
        {
            if (*alive) {
                self->m_deciding.remove(id);
                self->notify();
            }
        }
    } deciding{this, alive, pendingId};
    try {
        co_await request(session.token);
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            throw onlineRequired();
        // Decided elsewhere or expired: the refresh takes the stale entry away.
        if (e.code() == u"aggregator.not_pending")
            m_pos.spawn(refreshPending(true), QStringLiteral("restaurant: delivery-app orders after a stale decision"));
        throw fail(e);
    }
    if (!*alive)
        co_return;
    std::erase_if(m_pending, [&](const PendingOnline& entry) { return entry.id == pendingId; });
    notify();
    m_pos.spawn(refreshOrders(), QStringLiteral("restaurant: open orders after a delivery-app decision"));
}

PosError RestaurantController::decisionBusy()
{
    return PosError(QStringLiteral("pos.decision_in_progress"),
                    QStringLiteral("قرار هذا الطلب في الطريق للخادم. انتظر الرد."),
                    QStringLiteral("A decision on this order is on its way to the server. Wait for the answer."));
}

} // namespace pos
