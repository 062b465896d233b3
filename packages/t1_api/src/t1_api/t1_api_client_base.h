#pragma once

#include "t1_api/format_error.h"
#include "t1_api/t1_api_exception.h"
#include "t1_api/t1_cookie_jar.h"
#include "t1_api/t1_json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace t1api {

// The kind of client, sent as "x-t1-client". Every client of the till is `pos`.
enum class T1ClientKind { web, pos };
std::optional<QString> headerValue(T1ClientKind kind);

// Extra request headers: a header whose value is none (nullopt) is not sent,
// and a default of that name stays in place.
using T1Headers = QList<QPair<QString, std::optional<QString>>>;

// One answer: the decoded JSON, the answer text when it is not JSON (as a JSON
// string), or null when the body is empty; the "x-request-id" header; the
// HTTP status.
struct T1Answer {
    Json json;
    // The body as it came (inflated), for a call that asked for it instead
    // of its JSON (T1RequestOptions::rawBody).
    QByteArray body;
    std::optional<QString> requestId;
    int status = 0;
};

// The size past which an answer asked to be read off the loop is.
inline constexpr qint64 kReadOffLoopPast = 256 * 1024;

// Reply size limits. Past its limit a reply is cut off at once and the call
// fails with "response.invalid": a hostile or broken back office must not be
// able to fill the till's memory.
inline constexpr qint64 kReplyLimit = 4 * 1024 * 1024;      // every ordinary call
inline constexpr qint64 kBulkReplyLimit = 64 * 1024 * 1024; // catalog pages, sync pull

// Options of one request. Query values: null is skipped, a list gives one
// parameter per non-null element, numbers and bools their text form; pass a
// JSON object so the parameters keep their order.
struct T1RequestOptions {
    Json body = nullptr;
    bool hasBody = false;
    T1Headers headers = {};
    Json query = nullptr;
    std::optional<QString> tenantId = std::nullopt;
    // Most bytes of the reply body (after decompression) the call accepts.
    qint64 replyLimit = kReplyLimit;
    // A successful answer's body is handed over undecoded (T1Answer::body),
    // for a caller that reads a big reply off the event loop; a refusal is
    // still read and thrown here.
    bool rawBody = false;
    // A successful answer past kReadOffLoopPast bytes is decoded and read on
    // a worker, for a call whose answers can hold thousands of records.
    bool readOffLoop = false;
};

// The runtime under every back-office call: builds the URL and the standard
// headers, sends the request, reads the whole answer within the time-out and
// the size limit, keeps cookies when asked, decodes JSON answers and turns
// every failure into T1ApiException ("network.unreachable" for transport
// failures and the time-out, the back office's refusal for non-2xx statuses,
// "response.invalid" for unreadable answers: too big, not decompressible,
// not UTF-8, not JSON, or nested deeper than kMaxJsonDepth). TLS is always
// verified.
//
// Lives on the event loop thread; it must outlive the requests it started.
class T1ApiClientBase {
public:
    T1ApiClientBase(const QUrl& baseUri, const QString& acceptLanguage, std::chrono::milliseconds timeout,
                    bool useCookies);
    virtual ~T1ApiClientBase();
    T1ApiClientBase(const T1ApiClientBase&) = delete;
    T1ApiClientBase& operator=(const T1ApiClientBase&) = delete;

    QUrl baseUri() const { return m_baseUri; }
    T1ClientKind kind() const { return m_kind; }
    std::optional<QString> token() const { return m_token; }
    void setToken(const std::optional<QString>& token) { m_token = token; }
    QString acceptLanguage() const { return m_acceptLanguage; }
    void setAcceptLanguage(const QString& language) { m_acceptLanguage = language; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // For requests started from now on.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    bool useCookies() const { return m_useCookies; }
    const T1CookieJar& cookies() const { return m_cookies; }

    QUrl buildUri(const QString& path, const Json& query = Json()) const;
    // Lower-case header names and values, in sending order.
    QList<QPair<QByteArray, QByteArray>> buildHeaders(const T1Headers& extra, bool hasBody,
                                                       const std::optional<QString>& tenantId) const;

    // The answer's JSON value, its text when it is not JSON, or null when empty.
    QCoro::Task<Json> request(const QByteArray& method, const QString& path, T1RequestOptions options = {});
    // The successful answer's body bytes as they came (inflated, within the
    // size limit), undecoded; failures as for request.
    QCoro::Task<QByteArray> requestBody(const QByteArray& method, const QString& path, T1RequestOptions options = {});

    // POST with a JSON body; `decode` makes the result of the answer's JSON.
    // A FormatError or JSON type error of `decode` becomes "response.invalid".
    template <typename Decode>
    auto requestAs(const QString& path, Json body, Decode decode) -> QCoro::Task<decltype(decode(Json()))>;

protected:
    // The one place where requests are made.
    QCoro::Task<T1Answer> send(const QByteArray& method, const QString& path, const T1RequestOptions& options);

private:
    // Form encoding of one query value ("+" for a blank).
    static QString queryValue(const Json& value);

    QUrl m_baseUri;
    T1ClientKind m_kind = T1ClientKind::pos;
    std::optional<QString> m_token;
    QString m_acceptLanguage;
    std::chrono::milliseconds m_timeout;
    bool m_useCookies;
    T1CookieJar m_cookies;
    std::unique_ptr<QNetworkAccessManager> m_http;
};

template <typename Decode>
auto T1ApiClientBase::requestAs(const QString& path, Json body, Decode decode)
    -> QCoro::Task<decltype(decode(Json()))>
{
    T1RequestOptions options;
    options.body = std::move(body);
    options.hasBody = true;
    const T1Answer answer = co_await send(QByteArrayLiteral("POST"), path, options);
    std::optional<QString> failure;
    try {
        co_return decode(answer.json);
    } catch (const FormatError& e) {
        failure = e.message();
    } catch (const Json::type_error& e) {
        failure = QString::fromUtf8(e.what());
    }
    throw T1ApiException::invalid(answer.status, *failure, answer.requestId);
}

} // namespace t1api
