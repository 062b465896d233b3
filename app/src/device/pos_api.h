#pragma once

#include "core/json.h"
#include "core/json_read.h"

#include "t1_api/t1_api_client.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

// Options of one device call (see PosApi::map).
struct PosApiCall {
    std::optional<QString> bearer = std::nullopt; // a staff member's token
    Json body = nullptr;                          // sent as JSON unless null
    bool device = true;                           // send the device header and bearer
    Json query = nullptr;                         // object; null values are left out
    bool bulk = false;                            // a catalog page or sync pull: the generous reply limit
    // Sent as "idempotency-key": the back office applies a repeat once.
    std::optional<QString> idempotencyKey = std::nullopt;
    // An answer that can hold thousands of records: read on a worker.
    bool readOffLoop = false;
};

// The device request of POST /v1/devices/pair.
struct PairRequest {
    QString code = {};
    QString deviceTime = {}; // UTC ISO text with milliseconds and "Z"
    std::optional<QString> model = std::nullopt;
    QString platform = {};
};

// The supervisor's approval of POST /v1/pos/approve. The bearer is the
// signed-in cashier's token (none when nobody is signed in); the supervisor
// proves the approval with the user id and PIN.
struct ApproveRequest {
    std::optional<QString> bearer = std::nullopt;
    QString permission = {};
    QString pin = {};
    QString reason = {};
    QString userId = {};
};

// One path segment made from an id: percent-encoded, so an id holding "/",
// "?", "#" or ".." cannot reach another path or add a query. ArgumentError
// for an empty id, "." and "..".
QString pathSegment(const QString& id);

// The till's side of the back office: one call per device operation. Every
// call carries the device token as "x-t1-device" (except pairing and the time
// check) and, where a staff member acts, that member's bearer token. Replies
// must be JSON objects (the staff list a JSON list); anything else fails with
// "response.invalid" (status 200, the reply as details). Failures of the
// client pass through unchanged, "network.unreachable" included.
class PosApi {
public:
    explicit PosApi(t1api::T1ApiClient& client);

    t1api::T1ApiClient& client() const { return m_client; }
    std::optional<QString> deviceToken() const { return m_deviceToken; }
    void setDeviceToken(const std::optional<QString>& token) { m_deviceToken = token; }

    // The device headers for a call with an optional bearer; an absent value
    // means the header is not sent.
    t1api::T1Headers headers(const std::optional<QString>& bearer = std::nullopt) const;

    // One call whose reply must be a JSON object. The sync engine and other
    // areas make their own device calls through it.
    QCoro::Task<Json> map(QByteArray method, QString path, PosApiCall call = {});
    // The same call with the successful reply's body handed over as it came,
    // undecoded: for a big reply its caller reads off the event loop.
    QCoro::Task<QByteArray> body(QByteArray method, QString path, PosApiCall call = {});
    // One call whose reply must be a JSON list: its object elements, in order
    // (other elements are dropped).
    QCoro::Task<QList<Json>> list(QByteArray method, QString path, PosApiCall call = {});
    // GET /v1/pos/staff: the objects of the staff list, in order (other
    // elements are dropped).
    QCoro::Task<QList<Json>> staffList();

    QCoro::Task<Json> pair(PairRequest request);
    QCoro::Task<Json> time();
    QCoro::Task<Json> settings();
    QCoro::Task<Json> pinLogin(QString userId, QString pin);
    QCoro::Task<Json> me(QString token);
    QCoro::Task<Json> clock(QString deviceTime);
    QCoro::Task<Json> approve(ApproveRequest request);
    QCoro::Task<Json> shiftX(QString shiftId, QString token);
    QCoro::Task<Json> lookupDocument(QString number, QString token);
    QCoro::Task<Json> einvoiceStatus(std::optional<QString> since);
    // With the key of the outbox item the document would be queued under, so
    // a post that timed out and the later push of that item apply it once.
    QCoro::Task<Json> sale(Json body, QString token, std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<Json> refund(Json body, QString token, std::optional<QString> idempotencyKey = std::nullopt);
    QCoro::Task<Json> sellGiftCards(Json body, QString token);
    QCoro::Task<Json> topupWallet(Json body, QString token);
    QCoro::Task<Json> loyaltyLookup(QString phone, QString token);
    QCoro::Task<Json> wallet(QString walletId, QString token);
    QCoro::Task<Json> giftCardLookup(QString code, QString token);

    // One path segment made from an id: percent-encoded, so an id holding
    // "/", "?", "#" or ".." cannot reach another path or add a query. Throws
    // ArgumentError for an empty id, "." and "..".
    static QString pathSegment(const QString& id);

    // The app version sent at pairing.
    static constexpr const char* kAppVersion = "1.0.4";

private:
    t1api::T1RequestOptions options(PosApiCall call) const;

    t1api::T1ApiClient& m_client;
    std::optional<QString> m_deviceToken;
};

// A whole number of a back-office reply (wholeNumberAt of `key`, none when
// missing or null). A value that is not a whole number in [min, max] fails
// as any reply of the wrong shape does: "response.invalid", naming the key.
std::optional<qint64> replyWholeNumber(const Json& reply, const char* key, qint64 min, qint64 max, const QString& what,
                                       Fraction fraction = Fraction::refuse);

} // namespace pos
