#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

class PosApi;

// The back office's restaurant requests, one typed call each, over the till's
// device API: every call carries the device token ("x-t1-device") and, where
// a staff member acts, that member's bearer token ("authorization"); a header
// without a value is not sent. Ids go into paths as one percent-encoded
// segment each. Keeps no state and retries nothing: the client's
// T1ApiException passes through unchanged ("network.unreachable", the back
// office's refusals), and an answer of the wrong shape fails with
// "response.invalid" (status 200).
class RestaurantApi {
public:
    using Bearer = std::optional<QString>;

    explicit RestaurantApi(PosApi& api);

    // POST /v1/orders: the server order.
    QCoro::Task<Json> create(Json order, Bearer bearer);
    // POST /v1/orders/{id}/items with {"items": item inputs}: the server order.
    QCoro::Task<Json> addItems(QString orderId, Json items, Bearer bearer);
    // POST /v1/orders/{id}/fire with {"course"} or {}: an object, maybe with "order".
    QCoro::Task<Json> fire(QString orderId, Bearer bearer, std::optional<int> course);
    // DELETE /v1/orders/{id}/items/{itemId}?reason=…, no body: the server order.
    QCoro::Task<Json> voidItem(QString orderId, QString itemId, QString reason, Bearer bearer);
    // POST /v1/orders/{id}/move with {"tableId"}: the server order.
    QCoro::Task<Json> move(QString orderId, QString tableId, Bearer bearer);
    // POST /v1/orders/{id}/cancel with {"reason"}.
    QCoro::Task<Json> cancel(QString orderId, QString reason, Bearer bearer);
    // POST /v1/pos/restaurant/orders/{id}/settle with {"localNumber"}.
    QCoro::Task<Json> settleOrder(QString orderId, QString localNumber, Bearer bearer);
    // POST /v1/orders/{id}/split with the caller's body: the resulting orders.
    QCoro::Task<QList<Json>> split(QString orderId, Json body, Bearer bearer);
    // POST /v1/pos/restaurant/orders/{id}/merge with {"orderId": the other's server id}.
    QCoro::Task<Json> merge(QString orderId, QString otherOrderId, Bearer bearer);
    // POST /v1/orders/{id}/bill with {}.
    QCoro::Task<Json> billPrinted(QString orderId, Bearer bearer);
    // POST /v1/menu-items/availability with {"productId", "available"}.
    QCoro::Task<Json> setAvailability(QString productId, bool available, Bearer bearer);
    // GET /v1/orders/{id}: the server order.
    QCoro::Task<Json> order(QString orderId, Bearer bearer);
    // GET /v1/orders?status=open: the open server orders.
    QCoro::Task<QList<Json>> openOrders(Bearer bearer);
    // GET /v1/pos/restaurant (device header only): the restaurant setup.
    QCoro::Task<Json> setup();
    // GET /v1/pos/restaurant/pending: the delivery-app orders waiting.
    QCoro::Task<QList<Json>> pending(Bearer bearer);
    // POST /v1/aggregators/orders/{id}/accept with {"prepMinutes"}.
    QCoro::Task<Json> acceptOnline(QString pendingId, int prepMinutes, Bearer bearer);
    // POST /v1/aggregators/orders/{id}/reject with {"reason"}.
    QCoro::Task<Json> rejectOnline(QString pendingId, QString reason, Bearer bearer);
    // GET /v1/pos/restaurant/ready-board (device header only).
    QCoro::Task<QList<Json>> readyBoard();
    // POST /v1/kds/tickets/{id}/{action} with {} (device header only).
    QCoro::Task<Json> ticket(QString ticketId, QString action);
    // POST /v1/kds/tickets/{id}/items/{itemId}/{action} with {} (device header only).
    QCoro::Task<Json> itemAction(QString ticketId, QString itemId, QString action);
    // GET /v1/orders/{id}/call-track: {"trackUrl", "status"}.
    QCoro::Task<Json> callTrack(QString orderId, Bearer bearer);
    // GET /v1/kds/{stationId}/feed (device header only): the station's tickets.
    QCoro::Task<QList<Json>> kitchenFeed(QString stationId);

    // The live link's address: the base address with "wss" for "https" (else
    // "ws"), path "/v1/ws", and the query device=<device token>&topics=<a,b>.
    // It carries the device token: never log or report it.
    QUrl liveUrl(const QStringList& topics) const;

private:
    PosApi& m_api;
};

} // namespace pos
