/*
 * Offers the till's back-office endpoints as coroutines. An endpoint method fills a PosApiCall and
 * passes it to map or list, which turn it into client options, await the reply and check its JSON
 * shape; body returns the raw bytes instead. A reply of the wrong shape is thrown as a
 * T1ApiException, so callers handle it like other API errors. The client is held by reference and
 * must outlive the calls under way.
 */
#include "device/pos_api.h"

#include "core/errors.h"
#include "t1_api/t1_api_exception.h"

#include <QUrl>

namespace pos {
namespace {

// Carries status 200 because the request itself went through; the reply is kept in details for
// diagnosis.
t1api::T1ApiException unexpected(const Json& reply)
{
    return t1api::T1ApiException(200, QStringLiteral("response.invalid"),
                                 {.messageAr = QStringLiteral("وصل رد غير متوقع من الخادم."),
                                  .messageEn = QStringLiteral("Unexpected server response."),
                                  .details = reply});
}

} // namespace

QString pathSegment(const QString& id)
{
    return PosApi::pathSegment(id);
}

QString PosApi::pathSegment(const QString& id)
{
    // Dots are never encoded in a URL path, so "." and ".." would still name
    // this or the parent folder; an empty id would drop the segment.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw ArgumentError(QStringLiteral("not an id for a path: \"%1\"").arg(id));
    // A slash is encoded as well, so "a/b" becomes "a%2Fb" and stays one segment. The encoded form
    // is pure ASCII, which makes fromLatin1 lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

PosApi::PosApi(t1api::T1ApiClient& client)
    : m_client(client)
{
}

// Without a bearer the authorization entry has no value, rather than a "Bearer " with nothing
// behind it.
t1api::T1Headers PosApi::headers(const std::optional<QString>& bearer) const
{
    return {
        {QStringLiteral("x-t1-device"), m_deviceToken},
        {QStringLiteral("authorization"),
         bearer ? std::optional<QString>(QStringLiteral("Bearer ") + *bearer) : std::nullopt},
    };
}

// Takes the call by value so that body and query can be moved out of it instead of copied.
t1api::T1RequestOptions PosApi::options(PosApiCall call) const
{
    t1api::T1RequestOptions options;
    // Read before the body is moved away, as the source can't be relied on afterwards. A JSON null
    // means no body, while an empty object still counts as one.
    options.hasBody = !call.body.is_null();
    options.body = std::move(call.body);
    options.query = std::move(call.query);
    options.replyLimit = call.bulk ? t1api::kBulkReplyLimit : t1api::kReplyLimit;
    options.readOffLoop = call.readOffLoop;
    // The bearer travels only with the device headers: on a call with device off it is ignored.
    if (call.device)
        options.headers = headers(call.bearer);
    // Comes after the assignment above, which replaces the whole header list and would discard the
    // key.
    if (call.idempotencyKey)
        options.headers.append({QStringLiteral("idempotency-key"), call.idempotencyKey});
    return options;
}

// The parameters are values so that the coroutine frame owns them; references to a caller's
// temporaries could dangle once the coroutine is suspended.
QCoro::Task<Json> PosApi::map(QByteArray method, QString path, PosApiCall call)
{
    Json reply = co_await m_client.request(method, path, options(std::move(call)));
    if (!reply.is_object())
        throw unexpected(reply);
    co_return std::move(reply);
}

// Unlike map and list, this does no shape check; interpreting the bytes is left to the caller.
QCoro::Task<QByteArray> PosApi::body(QByteArray method, QString path, PosApiCall call)
{
    QByteArray reply = co_await m_client.requestBody(method, path, options(std::move(call)));
    co_return std::move(reply);
}

// Only a reply that is not an array is refused as a whole.
QCoro::Task<QList<Json>> PosApi::list(QByteArray method, QString path, PosApiCall call)
{
    Json reply = co_await m_client.request(method, path, options(std::move(call)));
    if (!reply.is_array())
        throw unexpected(reply);
    QList<Json> objects;
    objects.reserve(qsizetype(reply.size()));
    for (Json& element : reply) {
        // Elements that are no objects are skipped silently, so the result can be shorter than the
        // reply.
        if (element.is_object())
            objects.append(std::move(element));
    }
    co_return objects;
}

QCoro::Task<QList<Json>> PosApi::staffList()
{
    co_return co_await list(QByteArrayLiteral("GET"), QStringLiteral("/v1/pos/staff"));
}

// Sent with device off, so a token still held from before doesn't go along with the pairing code.
QCoro::Task<Json> PosApi::pair(PairRequest request)
{
    Json body{{"code", utf8(request.code)}, {"platform", utf8(request.platform)}};
    if (request.model)
        body["model"] = utf8(*request.model);
    body["appVersion"] = kAppVersion;
    body["deviceTime"] = utf8(request.deviceTime);
    PosApiCall call{.body = std::move(body), .device = false};
    co_return co_await map(QByteArrayLiteral("POST"), QStringLiteral("/v1/devices/pair"), std::move(call));
}

QCoro::Task<Json> PosApi::time()
{
    PosApiCall call{.device = false};
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/time"), std::move(call));
}

QCoro::Task<Json> PosApi::settings()
{
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/pos/settings"));
}

QCoro::Task<Json> PosApi::pinLogin(QString userId, QString pin)
{
    PosApiCall call{.body = Json{{"userId", utf8(userId)}, {"pin", utf8(pin)}}};
    co_return co_await map(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/pin-login"), std::move(call));
}

QCoro::Task<Json> PosApi::me(QString token)
{
    PosApiCall call{.bearer = token};
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/me"), std::move(call));
}

QCoro::Task<Json> PosApi::clock(QString deviceTime)
{
    PosApiCall call{.body = Json{{"deviceTime", utf8(deviceTime)}}};
    co_return co_await map(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/clock"), std::move(call));
}

// The userId and PIN go in the body and the bearer in the header, so the two need not belong to
// the same person.
QCoro::Task<Json> PosApi::approve(ApproveRequest request)
{
    Json body{{"userId", utf8(request.userId)},
              {"pin", utf8(request.pin)},
              {"permission", utf8(request.permission)},
              {"reason", utf8(request.reason)}};
    PosApiCall call{.bearer = request.bearer, .body = std::move(body)};
    co_return co_await map(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/approve"), std::move(call));
}

// An id that pathSegment refuses ends in an ArgumentError before anything is sent; as this is a
// coroutine, the caller meets it on awaiting the task.
QCoro::Task<Json> PosApi::shiftX(QString shiftId, QString token)
{
    PosApiCall call{.bearer = token};
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/shifts/") + pathSegment(shiftId) + QStringLiteral("/x"), std::move(call));
}

QCoro::Task<Json> PosApi::lookupDocument(QString number, QString token)
{
    PosApiCall call{.bearer = token, .query = Json{{"number", utf8(number)}}};
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/pos/documents/lookup"), std::move(call));
}

// Without since the query stays an empty object and the parameter is left out.
QCoro::Task<Json> PosApi::einvoiceStatus(std::optional<QString> since)
{
    Json query = Json::object();
    if (since)
        query["since"] = utf8(*since);
    PosApiCall call{.query = std::move(query)};
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/pos/einvoice-status"), std::move(call));
}

// A retry of the same sale should pass the same idempotency key, which is what lets a server
// recognise the repeat; without a key the header is not sent.
QCoro::Task<Json> PosApi::sale(Json body, QString token, std::optional<QString> idempotencyKey)
{
    PosApiCall call{.bearer = token, .body = std::move(body), .idempotencyKey = std::move(idempotencyKey)};
    co_return co_await map(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/sales"), std::move(call));
}

QCoro::Task<Json> PosApi::refund(Json body, QString token, std::optional<QString> idempotencyKey)
{
    PosApiCall call{.bearer = token, .body = std::move(body), .idempotencyKey = std::move(idempotencyKey)};
    co_return co_await map(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/refunds"), std::move(call));
}

QCoro::Task<Json> PosApi::sellGiftCards(Json body, QString token)
{
    PosApiCall call{.bearer = token, .body = std::move(body)};
    co_return co_await map(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/gift-cards"), std::move(call));
}

QCoro::Task<Json> PosApi::topupWallet(Json body, QString token)
{
    PosApiCall call{.bearer = token, .body = std::move(body)};
    co_return co_await map(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/wallet-topups"), std::move(call));
}

QCoro::Task<Json> PosApi::loyaltyLookup(QString phone, QString token)
{
    PosApiCall call{.bearer = token, .query = Json{{"phone", utf8(phone)}}};
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/loyalty/lookup"), std::move(call));
}

// The id becomes part of the path and so goes through pathSegment; giftCardLookup passes its code
// as a query value and needs no such step.
QCoro::Task<Json> PosApi::wallet(QString walletId, QString token)
{
    PosApiCall call{.bearer = token};
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/wallets/") + pathSegment(walletId), std::move(call));
}

QCoro::Task<Json> PosApi::giftCardLookup(QString code, QString token)
{
    PosApiCall call{.bearer = token, .query = Json{{"code", utf8(code)}}};
    co_return co_await map(QByteArrayLiteral("GET"), QStringLiteral("/v1/gift-cards/lookup"), std::move(call));
}

// Gives a bad number in a reply the same exception type as other API failures, so callers needn't
// catch FormatError separately.
std::optional<qint64> replyWholeNumber(const Json& reply, const char* key, qint64 min, qint64 max, const QString& what,
                                       Fraction fraction)
{
    try {
        return wholeNumberAt(reply, key, min, max, what, fraction);
    } catch (const FormatError& e) {
        // Status 200 again, since the server answered and only the content was unusable; the
        // FormatError's message is passed on.
        throw t1api::T1ApiException::invalid(200, e.message(), std::nullopt);
    }
}

} // namespace pos
