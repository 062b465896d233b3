/*
 * Builds the requests for the day's bookings and hands them to the shared PosApi. The two reads
 * meet in list(), which sends the GET with its own headers and filters the array; the three
 * changes meet in action(), which builds the path and leaves the POST to PosApi::map. Strings are
 * taken by value, so each coroutine owns its arguments while it is suspended.
 */
#include "bookings/bookings_api.h"

#include "device/pos_api.h"

#include "t1_api/t1_api_client.h"
#include "t1_api/t1_api_exception.h"

namespace pos {
namespace {

// The offending reply travels in details, so whoever catches the exception can see what came.
t1api::T1ApiException unexpected(const Json& reply)
{
    return t1api::T1ApiException(200, QStringLiteral("response.invalid"),
                                 {.messageAr = QStringLiteral("وصل رد غير متوقع من الخادم."),
                                  .messageEn = QStringLiteral("Unexpected server response."),
                                  .details = reply});
}

} // namespace

BookingsApi::BookingsApi(PosApi& api)
    : m_api(api)
{
}

QCoro::Task<QList<Json>> BookingsApi::today(QString token)
{
    co_return co_await list(QStringLiteral("/v1/pos/bookings/today"), std::move(token));
}

QCoro::Task<QList<Json>> BookingsApi::staff(QString token)
{
    co_return co_await list(QStringLiteral("/v1/pos/bookings/staff"), std::move(token));
}

QCoro::Task<Json> BookingsApi::checkIn(QString bookingId, std::optional<QString> subscriptionId, QString token)
{
    Json body = Json::object();
    // Only an absent optional leaves the key out; an empty string would still be sent.
    if (subscriptionId)
        body["subscriptionId"] = utf8(*subscriptionId);
    co_return co_await action(std::move(bookingId), QStringLiteral("check-in"), std::move(body), std::move(token));
}

QCoro::Task<Json> BookingsApi::assign(QString bookingId, QString performerId, QString token)
{
    Json body = Json::object();
    body["staffId"] = utf8(performerId);
    co_return co_await action(std::move(bookingId), QStringLiteral("assign"), std::move(body), std::move(token));
}

QCoro::Task<Json> BookingsApi::complete(QString bookingId, QString token)
{
    co_return co_await action(std::move(bookingId), QStringLiteral("complete"), Json::object(), std::move(token));
}

QCoro::Task<QList<Json>> BookingsApi::list(QString path, QString token)
{
    t1api::T1RequestOptions options;
    options.headers = m_api.headers(token);
    const Json reply = co_await m_api.client().request(QByteArrayLiteral("GET"), path, std::move(options));
    if (!reply.is_array())
        throw unexpected(reply);
    QList<Json> objects;
    for (const Json& element : reply) {
        // A reply of [{"id":"a"}, null, 7] gives a list of one.
        if (element.is_object())
            objects.append(element);
    }
    co_return objects;
}

QCoro::Task<Json> BookingsApi::action(QString bookingId, QString action, Json body, QString token)
{
    // Only the id is encoded here; action is one of this class's own literals, such as "check-in".
    const QString path = QStringLiteral("/v1/pos/bookings/") + PosApi::pathSegment(bookingId) + QLatin1Char('/') + action;
    PosApiCall call;
    call.bearer = token;
    call.body = std::move(body);
    co_return co_await m_api.map(QByteArrayLiteral("POST"), path, std::move(call));
}

} // namespace pos
