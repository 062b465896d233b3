#pragma once

#include "core/json.h"
#include "core/pos_error.h"
#include "pos_controller/restaurant_link.h"
#include "pos_controller/single_flight.h"
#include "restaurant/order_op.h"
#include "restaurant/rest_order.h"
#include "restaurant/restaurant_api.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace t1api {
class T1ApiException;
}

namespace pos {

class PosController;
struct CashierSession;

// Everything the restaurant side of the till knows: the device's restaurant
// orders and their outbox, its restaurant preferences and what the kitchen
// side keeps. One per app, made by the till controller, which drives its
// life (start, onOnline, tick, stop). Listeners rebuild on changed().
//
// Stored keys: "rest.prefs" (survives unpairing), "rest.orders",
// "rest.queue", "rest.setup", and the kitchen side's "rest.hub",
// "rest.lanOutbox", "rest.cloudActions" and "rest.tickets". A stored element
// that cannot be read is skipped and reported; the key's whole text is first
// kept aside under "<key>.unreadable.<ms>" so nothing is lost when the key is
// written again.
class RestaurantController : public QObject, public RestaurantLink {
    Q_OBJECT
public:
    explicit RestaurantController(PosController& pos, QObject* parent = nullptr);
    ~RestaurantController() override;

    // --- life (RestaurantLink) ---------------------------------------------
    QCoro::Task<void> start() override;
    QCoro::Task<void> onOnline() override;
    QCoro::Task<void> tick(bool full) override;
    QCoro::Task<void> stop() override;
    int queuedOps() const override { return static_cast<int>(m_queue.size()); }
    bool cashierRestaurant() const override;

    // --- state ---------------------------------------------------------------
    bool loaded() const { return m_loaded; }
    bool setupLoaded() const { return m_setupLoaded; }
    const QString& lanRole() const { return m_lanRole; }
    const std::optional<QString>& lanHost() const { return m_lanHost; }
    const QString& lanCode() const { return m_lanCode; }
    const QString& cashierMode() const { return m_cashierMode; }
    const QSet<QString>& kdsFilter() const { return m_kdsFilter; }
    bool sound() const { return m_sound; }
    const std::map<QString, QString>& listByType() const { return m_listByType; }
    // Local ids in insertion order.
    QStringList orderIds() const { return m_orderIds; }
    // Copies of the queued operations, in queue order.
    std::vector<OrderOp> queue() const;
    const std::vector<Json>& lanOutbox() const { return m_lanOutbox; }
    const std::vector<QMap<QString, QString>>& cloudActions() const { return m_cloudActions; }
    // Kitchen tickets as stored, by ticket key.
    const std::map<QString, Json>& tickets() const { return m_tickets; }
    const std::optional<Json>& hub() const { return m_hub; }
    bool flushing() const { return m_flush.running(); }
    // The device mode as the restaurant side reads it ("cashier" without device info).
    QString deviceMode() const;

    // --- orders ----------------------------------------------------------------
    std::optional<RestOrder> byLocal(const QString& localId) const;
    // Forgets an order that never reached the back office and has nothing queued.
    void discard(const QString& localId);
    // The order, refreshed from the back office when possible.
    QCoro::Task<std::optional<RestOrder>> loadOrder(QString localId);

    // --- outbox ----------------------------------------------------------------
    // Queued operations without an error.
    int pendingOps() const;
    // Queued operations that carry an error, in queue order.
    std::vector<OrderOp> failedOps() const;
    void dropOp(const QString& opId);
    QCoro::Task<void> retryOp(QString opId);
    // Replays the queue once. A call during a running flush waits for it and
    // makes it run once more.
    QCoro::Task<void> flush();

    // --- shared by the restaurant operations --------------------------------
    // Stores an order, saves, updates the customer display, notifies.
    void put(const RestOrder& order);
    void saveOrders();
    void savePrefs();
    void saveQueue();
    void notify() { emit changed(); }
    // Makes sure the back office has everything queued for these orders;
    // throws PosError otherwise.
    QCoro::Task<void> ready(QStringList localIds);
    PosError fail(const t1api::T1ApiException& e);
    static PosError need(const QString& what);
    CashierSession staff() const;
    // Queues an operation of the signed-in user.
    OrderOp op(const QString& kind, const QString& localId, Json payload);
    // The error for operations that need the back office.
    static PosError onlineRequired();

    // Sets the preferences (each saves them).
    void setCashierMode(const QString& mode);
    void setSound(bool on);

signals:
    void changed();

private:
    enum class Run { done, wait, offline, rejected };

    void load();
    void putOrder(const RestOrder& order);
    void saveKey(const QString& key, const Json& list);
    // Keeps the raw text of a key aside and reports what could not be read.
    void keepUnreadable(const QString& key, const QString& raw, const QString& what);
    std::optional<Json> readList(const QString& key);
    void updateDisplay(const RestOrder& order);

    QCoro::Task<void> runFlush();
    QCoro::Task<Run> run(std::shared_ptr<OrderOp> op, QString bearer);
    QCoro::Task<Run> runRequest(std::shared_ptr<OrderOp> op, RestOrder order, QString bearer);
    // Writes an answer back onto the local order; claimed pairs sent items
    // with server item ids (else by position among the answer's new items).
    void adopt(const RestOrder& local, const Json& server, const std::vector<RestItem>& sent,
               const std::optional<QStringList>& claimed = std::nullopt);
    bool hasQueued(const QString& localId) const;

    // Seams the setup, live link and kitchen side fill; nothing yet.
    QCoro::Task<void> startNetwork();
    QCoro::Task<void> stopNetwork();
    void applySetup(const Json& setup);

    PosController& m_pos;
    std::unique_ptr<RestaurantApi> m_api;
    RestaurantApi& api();

    bool m_setupLoaded = false;
    QString m_lanRole = QStringLiteral("off");
    std::optional<QString> m_lanHost;
    QString m_lanCode;
    QString m_cashierMode = QStringLiteral("auto");
    QSet<QString> m_kdsFilter;
    bool m_sound = true;
    std::map<QString, QString> m_listByType;

    QStringList m_orderIds;
    std::map<QString, RestOrder> m_orders;
    // Shared so a try in flight keeps its operation when the queue changes.
    std::vector<std::shared_ptr<OrderOp>> m_queue;
    std::vector<Json> m_lanOutbox;
    std::vector<QMap<QString, QString>> m_cloudActions;
    std::map<QString, Json> m_tickets;
    std::optional<Json> m_hub;
    bool m_loaded = false;
    // Raised by stop: a flush pass started before it ends at its next wait.
    int m_generation = 0;

    SingleFlight m_flush;
    bool m_flushAgain = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace pos
