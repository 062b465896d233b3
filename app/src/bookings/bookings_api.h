#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

class PosApi;

// The till's client of the back office's bookings paths. Every request goes
// through the device client with the device token ("x-t1-device", left out
// when the device has none) and the signed-in cashier's bearer token, which
// the caller passes in. Nothing is queued or retried: failures surface as
// the client's T1ApiException ("network.unreachable" when the server cannot
// be reached); a list reply that is not a JSON array, or an action reply that
// is not a JSON object, fails with "response.invalid" (status 200). A booking
// id always travels as one percent-encoded path segment.
class BookingsApi {
public:
    explicit BookingsApi(PosApi& api);

    // GET /v1/pos/bookings/today: the objects of the reply, in order (other
    // elements are dropped).
    QCoro::Task<QList<Json>> today(QString token);
    // GET /v1/pos/bookings/staff: the performer objects, in order.
    QCoro::Task<QList<Json>> staff(QString token);
    // POST /v1/pos/bookings/<id>/check-in, with {"subscriptionId"} when a
    // package session pays for the appointment, else {}.
    QCoro::Task<Json> checkIn(QString bookingId, std::optional<QString> subscriptionId, QString token);
    // POST /v1/pos/bookings/<id>/assign with {"staffId"}.
    QCoro::Task<Json> assign(QString bookingId, QString performerId, QString token);
    // POST /v1/pos/bookings/<id>/complete with {}.
    QCoro::Task<Json> complete(QString bookingId, QString token);

private:
    QCoro::Task<QList<Json>> list(QString path, QString token);
    QCoro::Task<Json> action(QString bookingId, QString action, Json body, QString token);

    PosApi& m_api;
};

} // namespace pos
