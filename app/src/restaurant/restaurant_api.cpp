/*
 * Turns restaurant actions into HTTP requests to the back office and hands back the JSON answers.
 * A request method builds its path, gathers the staff token, query and body it needs in a
 * PosApiCall, and awaits PosApi: through map where one object is expected, through list where an
 * array is. The only member is a reference to that PosApi, so overlapping calls share no state of
 * this class. liveUrl sends nothing; it derives the live link's address from the same client and
 * device token.
 */
#include "restaurant/restaurant_api.h"

#include "device/pos_api.h"


namespace pos {
namespace {

const QByteArray kGet = QByteArrayLiteral("GET");
const QByteArray kPost = QByteArrayLiteral("POST");

// Encoding the id keeps a "/" or "?" inside it from changing the route: id "a/b" gives
// "/v1/orders/a%2Fb". Callers append their fixed suffix after this, unencoded, so its slash still
// separates segments.
QString orderPath(const QString& orderId)
{
    return QStringLiteral("/v1/orders/") + pathSegment(orderId);
}

// The action is appended as it is, so it must be a plain path word; the callers here pass the
// literals "settle" and "merge".
QString restaurantOrderPath(const QString& orderId, const char* action)
{
    return QStringLiteral("/v1/pos/restaurant/orders/") + pathSegment(orderId) + QLatin1Char('/')
        + QLatin1String(action);
}

} // namespace

// Holds a reference, not a copy: the PosApi must outlive this object and any call still waiting
// for its answer.
RestaurantApi::RestaurantApi(PosApi& api)
    : m_api(api)
{
}

// Parameters are taken by value here and in the other calls because a coroutine keeps its own
// copies across a suspension; a reference could outlive the caller's variable while the request is
// under way.
QCoro::Task<Json> RestaurantApi::create(Json order, Bearer bearer)
{
    PosApiCall call{.bearer = bearer, .body = std::move(order)};
    co_return co_await m_api.map(kPost, QStringLiteral("/v1/orders"), std::move(call));
}

QCoro::Task<Json> RestaurantApi::addItems(QString orderId, Json items, Bearer bearer)
{
    const QString path = orderPath(orderId) + QStringLiteral("/items");
    Json body = Json::object();
    body["items"] = std::move(items);
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::fire(QString orderId, Bearer bearer, std::optional<int> course)
{
    const QString path = orderPath(orderId) + QStringLiteral("/fire");
    Json body = Json::object();
    // Without a course the key is left out, not sent as null, and the body stays {}. Course 2
    // gives {"course": 2}.
    if (course)
        body["course"] = *course;
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::voidItem(QString orderId, QString itemId, QString reason, Bearer bearer)
{
    const QString path = orderPath(orderId) + QStringLiteral("/items/") + pathSegment(itemId);
    // This request has no body, so the reason travels in the query instead, unlike in cancel and
    // rejectOnline.
    Json query = Json::object();
    query["reason"] = utf8(reason);
    PosApiCall call{.bearer = bearer, .query = std::move(query)};
    co_return co_await m_api.map(QByteArrayLiteral("DELETE"), path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::move(QString orderId, QString tableId, Bearer bearer)
{
    const QString path = orderPath(orderId) + QStringLiteral("/move");
    Json body = Json::object();
    body["tableId"] = utf8(tableId);
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::cancel(QString orderId, QString reason, Bearer bearer)
{
    const QString path = orderPath(orderId) + QStringLiteral("/cancel");
    Json body = Json::object();
    body["reason"] = utf8(reason);
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::settleOrder(QString orderId, QString localNumber, Bearer bearer)
{
    const QString path = restaurantOrderPath(orderId, "settle");
    Json body = Json::object();
    body["localNumber"] = utf8(localNumber);
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<QList<Json>> RestaurantApi::split(QString orderId, Json body, Bearer bearer)
{
    // The resulting orders come as a list; any other answer is refused like
    // every other list request's, so a split is never taken for done on a
    // reply the till cannot read.
    const QString path = orderPath(orderId) + QStringLiteral("/split");
    // The body goes out as the caller built it, with no check of its shape here.
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.list(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::merge(QString orderId, QString otherOrderId, Bearer bearer)
{
    const QString path = restaurantOrderPath(orderId, "merge");
    Json body = Json::object();
    // Two orders are named: the path carries orderId and the body's "orderId" carries
    // otherOrderId. Swapped arguments still make a well-formed request, so callers must mind the
    // order.
    body["orderId"] = utf8(otherOrderId);
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::billPrinted(QString orderId, Bearer bearer)
{
    const QString path = orderPath(orderId) + QStringLiteral("/bill");
    // There is nothing to tell beyond the id in the path, yet an explicit empty object is set so
    // that the POST carries {}.
    PosApiCall call{.bearer = bearer, .body = Json::object()};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::setAvailability(QString productId, bool available, Bearer bearer)
{
    // The product id goes in the body, so the path is fixed and nothing needs encoding as a
    // segment.
    Json body = Json::object();
    body["productId"] = utf8(productId);
    body["available"] = available;
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, QStringLiteral("/v1/menu-items/availability"), std::move(call));
}

QCoro::Task<Json> RestaurantApi::order(QString orderId, Bearer bearer)
{
    const QString path = orderPath(orderId);
    PosApiCall call{.bearer = bearer};
    co_return co_await m_api.map(kGet, path, std::move(call));
}

QCoro::Task<QList<Json>> RestaurantApi::openOrders(Bearer bearer)
{
    Json query = Json::object();
    query["status"] = "open";
    PosApiCall call{.bearer = bearer, .query = std::move(query)};
    co_return co_await m_api.list(kGet, QStringLiteral("/v1/orders"), std::move(call));
}

// Takes no bearer, so it can be called while no staff member is signed in.
QCoro::Task<Json> RestaurantApi::setup()
{
    co_return co_await m_api.map(kGet, QStringLiteral("/v1/pos/restaurant"));
}

QCoro::Task<QList<Json>> RestaurantApi::pending(Bearer bearer)
{
    PosApiCall call{.bearer = bearer};
    co_return co_await m_api.list(kGet, QStringLiteral("/v1/pos/restaurant/pending"), std::move(call));
}

QCoro::Task<Json> RestaurantApi::acceptOnline(QString pendingId, int prepMinutes, Bearer bearer)
{
    const QString path = QStringLiteral("/v1/aggregators/orders/") + pathSegment(pendingId) + QStringLiteral("/accept");
    Json body = Json::object();
    // Sent as a JSON number without a range check; a sensible value is up to the caller.
    body["prepMinutes"] = prepMinutes;
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::rejectOnline(QString pendingId, QString reason, Bearer bearer)
{
    const QString path = QStringLiteral("/v1/aggregators/orders/") + pathSegment(pendingId) + QStringLiteral("/reject");
    Json body = Json::object();
    body["reason"] = utf8(reason);
    PosApiCall call{.bearer = bearer, .body = std::move(body)};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<QList<Json>> RestaurantApi::readyBoard()
{
    co_return co_await m_api.list(kGet, QStringLiteral("/v1/pos/restaurant/ready-board"));
}

QCoro::Task<Json> RestaurantApi::ticket(QString ticketId, QString action)
{
    // The action comes from the caller here, so it is encoded like the id; one holding a "/" stays
    // a single segment and cannot reach another route.
    const QString path = QStringLiteral("/v1/kds/tickets/") + pathSegment(ticketId) + QLatin1Char('/') + pathSegment(action);
    PosApiCall call{.body = Json::object()};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::itemAction(QString ticketId, QString itemId, QString action)
{
    // Both ids are needed: the item is addressed within its ticket, and each value is encoded
    // separately so the slashes between them remain separators.
    const QString path = QStringLiteral("/v1/kds/tickets/") + pathSegment(ticketId) + QStringLiteral("/items/")
        + pathSegment(itemId) + QLatin1Char('/') + pathSegment(action);
    PosApiCall call{.body = Json::object()};
    co_return co_await m_api.map(kPost, path, std::move(call));
}

QCoro::Task<Json> RestaurantApi::callTrack(QString orderId, Bearer bearer)
{
    const QString path = orderPath(orderId) + QStringLiteral("/call-track");
    PosApiCall call{.bearer = bearer};
    co_return co_await m_api.map(kGet, path, std::move(call));
}

QCoro::Task<QList<Json>> RestaurantApi::kitchenFeed(QString stationId)
{
    const QString path = QStringLiteral("/v1/kds/") + pathSegment(stationId) + QStringLiteral("/feed");
    // A station's feed can list thousands of tickets.
    co_return co_await m_api.list(kGet, path, PosApiCall{.readOffLoop = true});
}

QUrl RestaurantApi::liveUrl(const QStringList& topics) const
{
    // Works on a copy of the base address, so host and port carry over while the client's own
    // address stays unchanged. The path is replaced outright, not appended to.
    QUrl url = m_api.client().baseUri();
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(QStringLiteral("/v1/ws"));
    // Each value percent-encoded in full, so a token or topic holding "&",
    // "=" or "+" stays one value.
    const QString query = QStringLiteral("device=")
        + QString::fromLatin1(QUrl::toPercentEncoding(m_api.deviceToken().value_or(QString())))
        + QStringLiteral("&topics=") + QString::fromLatin1(QUrl::toPercentEncoding(topics.join(QLatin1Char(',')), ","));
    // The comma is exempt from encoding so that it still separates topics, which therefore must
    // not contain one. Token "a&b" with topics "x" and "y" gives device=a%26b&topics=x,y; with no
    // device token the value after "device=" is empty.
    url.setQuery(query);
    // A WebSocket address may not have a fragment, and a user name or password in the base address
    // must not be carried into this one.
    url.setFragment(QString());
    url.setUserInfo(QString());
    return url;
}

} // namespace pos
