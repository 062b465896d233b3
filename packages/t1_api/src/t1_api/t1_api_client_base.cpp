#include "t1_api/t1_api_client_base.h"

#include "t1_api/reply_inflater.h"
#include "t1_api/t1_json_parse.h"
#include "t1_api/trusted_roots.h"

#include <QIODevice>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace t1api {
namespace {

// What Qt may hold of a reply before we have read it.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

// Qt's own cookie handling stays off: the client's T1CookieJar is the only
// jar, and it must not keep what the back office sets or add cookies of its own.
class NoCookieJar final : public QNetworkCookieJar {
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

struct ReplyDeleter {
    // The reply may still be inside its finished() emission when we are done.
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

QString errorName(QNetworkReply::NetworkError error)
{
    // The name of the error, never Qt's error text: that one can carry the URL.
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QStringLiteral("NetworkError %1").arg(int(error));
}

// Errors Qt derives from the HTTP status: the answer arrived whole and its
// status decides. Every other error (connection, TLS, proxy, a broken or cut
// answer) is a transport failure.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299)
        || error == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

// The body as text: strict UTF-8, else the charset the content type names.
// Bytes in neither are never guessed at (Latin-1 would turn a broken code
// into another, plausible one): none for a success, whose data would be
// wrong; for an error answer, UTF-8 with replacement characters, so the
// refusal and its status still reach the caller.
std::optional<QString> bodyText(const QByteArray& bytes, const QByteArray& contentType, bool success)
{
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = strict.decode(bytes);
    if (!strict.hasError())
        return text;
    QByteArray charset;
    for (const QByteArray& param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    if (!charset.isEmpty() && charset.toLower() != "utf-8" && charset.toLower() != "utf8") {
        QStringDecoder named(charset.constData(), QStringDecoder::Flag::Stateless);
        if (named.isValid()) {
            QString decoded = named.decode(bytes);
            if (!named.hasError())
                return decoded;
        }
    }
    if (success)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

// Failures that come before any byte of the request is written: nothing of
// it reached the back office.
bool beforeAnyRequestByte(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

// The body of a write, handed to Qt once. When a connection closes before
// its answer, Qt's HTTP layer sends the request again on a new connection by
// itself, rewinding the body for it; it does so for every method, and a
// write the back office already applied would then be applied twice. A body
// that cannot be rewound makes Qt give up with ContentReSendError instead,
// so a write goes out at most once per call and a lost answer reaches the
// caller as one. A write without a body gets an empty one for the same
// reason.
class OnceBody final : public QIODevice {
public:
    OnceBody(QByteArray data, QObject* parent)
        : QIODevice(parent)
        , m_data(std::move(data))
    {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_data.size(); }
    bool reset() override { return false; }
    bool seek(qint64 pos) override { return pos == QIODevice::pos() && QIODevice::seek(pos); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 at = QIODevice::pos();
        const qint64 n = std::min(max, qint64(m_data.size()) - at);
        if (n <= 0)
            return 0;
        std::memcpy(out, m_data.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
};

std::optional<QString> headerText(const QNetworkReply* reply, const char* name)
{
    if (!reply->hasRawHeader(name))
        return std::nullopt;
    return QString::fromUtf8(reply->rawHeader(name));
}

} // namespace

std::optional<QString> headerValue(T1ClientKind kind)
{
    if (kind == T1ClientKind::pos)
        return QStringLiteral("pos");
    return std::nullopt;
}

T1ApiClientBase::T1ApiClientBase(const QUrl& baseUri, const QString& acceptLanguage,
                                 std::chrono::milliseconds timeout, bool useCookies)
    : m_baseUri(baseUri)
    , m_acceptLanguage(acceptLanguage)
    , m_timeout(timeout)
    , m_useCookies(useCookies)
    , m_http(std::make_unique<QNetworkAccessManager>())
{
    m_http->setCookieJar(new NoCookieJar);
    // Follow redirects (of reads, see send) only within the back office, so
    // the bearer token and the cookies never travel to another host.
    m_http->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

T1ApiClientBase::~T1ApiClientBase() = default;

QString T1ApiClientBase::queryValue(const Json& value)
{
    QString text;
    if (value.is_string())
        text = qstr(value.get<std::string>());
    else
        text = qstr(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    // Form encoding: unreserved characters stay, a blank becomes "+",
    // everything else is percent-encoded (a literal "+" too).
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArray(" "))).replace(QLatin1Char(' '), QLatin1Char('+'));
}

QUrl T1ApiClientBase::buildUri(const QString& path, const Json& query) const
{
    QString basePath = m_baseUri.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);

    QStringList params;
    if (query.is_object()) {
        for (auto it = query.begin(); it != query.end(); ++it) {
            const QString name = QString::fromLatin1(QByteArray::fromStdString(it.key()).toPercentEncoding(" "))
                                     .replace(QLatin1Char(' '), QLatin1Char('+'));
            const Json& value = it.value();
            if (value.is_null())
                continue;
            if (value.is_array()) {
                for (const Json& element : value) {
                    if (!element.is_null())
                        params.append(name + QLatin1Char('=') + queryValue(element));
                }
            } else {
                params.append(name + QLatin1Char('=') + queryValue(value));
            }
        }
    }

    QUrl url;
    url.setScheme(m_baseUri.scheme());
    if (!m_baseUri.userInfo().isEmpty())
        url.setUserInfo(m_baseUri.userInfo(QUrl::FullyEncoded), QUrl::StrictMode);
    url.setHost(m_baseUri.host());
    if (m_baseUri.port() != -1)
        url.setPort(m_baseUri.port());
    url.setPath(basePath + path, QUrl::TolerantMode);
    if (!params.isEmpty())
        url.setQuery(params.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QList<QPair<QByteArray, QByteArray>> T1ApiClientBase::buildHeaders(const T1Headers& extra, bool hasBody,
                                                                    const std::optional<QString>& tenantId) const
{
    QList<QPair<QByteArray, QByteArray>> headers;
    auto put = [&headers](const QByteArray& name, const std::optional<QString>& value) {
        for (qsizetype i = 0; i < headers.size(); ++i) {
            if (headers[i].first == name) {
                if (value)
                    headers[i].second = value->toUtf8();
                else
                    headers.removeAt(i);
                return;
            }
        }
        if (value)
            headers.append({name, value->toUtf8()});
    };

    put("accept", QStringLiteral("application/json"));
    if (hasBody)
        put("content-type", QStringLiteral("application/json"));
    put("x-t1-client", headerValue(m_kind));
    if (m_token && !m_token->isEmpty())
        put("authorization", QStringLiteral("Bearer ") + *m_token);
    else if (m_useCookies)
        put("cookie", m_cookies.header());
    if (tenantId && !tenantId->isEmpty())
        put("x-t1-tenant", *tenantId);
    if (!m_acceptLanguage.isEmpty())
        put("accept-language", m_acceptLanguage);
    // A caller's header without a value is simply not sent: it never takes
    // away a default (PosApi passes an "authorization" that may be absent).
    for (const auto& [name, value] : extra) {
        if (value)
            put(name.toLower().toUtf8(), value);
    }
    return headers;
}

namespace {

// The JSON of a successful answer read from its bytes; T1ApiException
// "response.invalid" when they do not read. Touches nothing else, so it may
// run on a worker.
Json readAnswer(const QByteArray& bytes, const QByteArray& contentType, int status,
                const std::optional<QString>& requestId)
{
    const std::optional<QString> decoded = bodyText(bytes, contentType, true);
    if (!decoded)
        throw T1ApiException::invalid(status, QStringLiteral("reply is not valid UTF-8"), requestId);
    const QString& text = *decoded;
    if (text.trimmed().isEmpty())
        return nullptr;

    bool isJson = false;
    if (contentType.toLower().contains("json")) {
        isJson = true;
    } else if (contentType.trimmed().isEmpty()) {
        for (QChar c : text) {
            if (c.isSpace())
                continue;
            isJson = c == QLatin1Char('[') || c == QLatin1Char('{') || c == QLatin1Char('"');
            break;
        }
    }
    if (!isJson)
        return utf8(text);
    try {
        return parseJsonBounded(text.toStdString());
    } catch (const std::exception& e) {
        // Not only syntax errors: a number too large for a double ("1e999")
        // fails as out_of_range, and is just as unreadable.
        throw T1ApiException::invalid(status, QString::fromUtf8(e.what()), requestId);
    }
}

// What a worker read of an answer.
struct Read {
    Json json;
    std::exception_ptr error;
};

} // namespace

QCoro::Task<Json> T1ApiClientBase::request(const QByteArray& method, const QString& path, T1RequestOptions options)
{
    // Moved out, not copied: a feed's answer can hold thousands of objects.
    T1Answer answer = co_await send(method, path, options);
    co_return std::move(answer.json);
}

QCoro::Task<QByteArray> T1ApiClientBase::requestBody(const QByteArray& method, const QString& path,
                                                     T1RequestOptions options)
{
    options.rawBody = true;
    T1Answer answer = co_await send(method, path, options);
    co_return std::move(answer.body);
}

QCoro::Task<T1Answer> T1ApiClientBase::send(const QByteArray& method, const QString& path,
                                            const T1RequestOptions& options)
{
    // The start reads the trusted roots in the background: a request made
    // before they are in waits for them.
    waitForTrustedRoots();
    QNetworkRequest request(buildUri(path, options.query));
    for (const auto& [name, value] : buildHeaders(options.headers, options.hasBody, options.tenantId)) {
        if (name == "content-type" && options.hasBody)
            request.setRawHeader(name, "application/json; charset=utf-8");
        else
            request.setRawHeader(name, value);
    }
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Only reads follow a redirect. Qt would turn a redirected POST into a
    // GET of the new address, and that answer would pass for the write's
    // success; a write's 3xx answer fails as its status instead.
    if (method != "GET" && method != "HEAD")
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Compressed replies are welcome, but inflated here (ReplyInflater), not
    // by Qt: naming the encodings ourselves turns Qt's own inflating off.
    request.setRawHeader("accept-encoding", "gzip, deflate");

    QNetworkReply* raw = nullptr;
    const bool write = method != "GET" && method != "HEAD";
    QByteArray payload;
    if (options.hasBody)
        payload = QByteArray::fromStdString(options.body.dump(-1, ' ', false, Json::error_handler_t::replace));
    if (write) {
        // Streamed from OnceBody as it stands (not copied into a buffer Qt
        // could rewind), which needs the length up front.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(payload.size()));
        auto* body = new OnceBody(std::move(payload), nullptr);
        raw = m_http->sendCustomRequest(request, method, body);
        // Qt reads the body until the reply has finished; it goes with it.
        body->setParent(raw);
    } else if (options.hasBody) {
        raw = m_http->sendCustomRequest(request, method, payload);
    } else {
        raw = m_http->sendCustomRequest(request, method);
    }
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    // Whether any of the request went out, for a failure to tell "never
    // sent" from "answer lost".
    auto sent = std::make_shared<bool>(false);
    QObject::connect(raw, &QNetworkReply::requestSent, raw, [sent]() { *sent = true; });
    QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [sent](qint64 bytes, qint64) {
        if (bytes > 0)
            *sent = true;
    });
    // Qt reads the socket on a thread of its own; with no bound on its
    // buffer it can take an endless body far faster than this loop counts
    // it. Bounded, it waits for us, so the limit below holds in memory too.
    raw->setReadBufferSize(kReadBufferBytes);

    // The limit covers sending and reading the whole answer. Qt's transfer
    // time-out only measures silence, so a slow trickle would never end.
    auto timedOut = std::make_shared<bool>(false);
    auto* timer = new QTimer(raw);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, raw, [raw, timedOut]() {
        *timedOut = true;
        raw->abort();
    });
    timer->start(m_timeout);

    // The body is taken as it arrives, inflated when compressed, and
    // counted: past the limit the reply is aborted and what came is dropped
    // at once, so an endless body or a compression bomb never piles up
    // (neither here nor in Qt's own buffer).
    struct Incoming {
        QByteArray body;
        qint64 limit = 0;
        bool tooLarge = false;
        bool corrupt = false;
        std::unique_ptr<ReplyInflater> inflater;
    };
    auto incoming = std::make_shared<Incoming>();
    incoming->limit = options.replyLimit;
    auto refuse = [raw, incoming](bool tooLarge) {
        (tooLarge ? incoming->tooLarge : incoming->corrupt) = true;
        QByteArray().swap(incoming->body);
        incoming->inflater.reset();
        raw->abort();
    };
    auto take = [raw, incoming, refuse]() {
        if (!raw->isOpen())
            return; // aborted: nothing more to read
        if (incoming->tooLarge || incoming->corrupt) {
            raw->readAll();
            return;
        }
        if (!incoming->inflater)
            incoming->inflater = std::make_unique<ReplyInflater>(raw->rawHeader("content-encoding"));
        const ReplyInflater::Step step = incoming->inflater->feed(raw->readAll(), incoming->body, incoming->limit);
        if (step != ReplyInflater::Step::ok)
            refuse(step == ReplyInflater::Step::tooLarge);
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    const bool head = method == "HEAD";
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, incoming, refuse, head]() {
        // A declared length past the limit needs no reading at all (unless
        // the body is compressed: the limit is on what it inflates to; and
        // the answer to HEAD has no body whatever its length says).
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!head && !incoming->tooLarge && raw->rawHeader("content-encoding").isEmpty() && length.isValid()
            && length.toLongLong() > incoming->limit)
            refuse(true);
    });

    if (!raw->isFinished())
        co_await raw;
    timer->stop();
    if (!incoming->tooLarge && !incoming->corrupt)
        take();

    const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (*timedOut)
        throw T1ApiException::network(QStringLiteral("timed out after %1 ms").arg(m_timeout.count()));
    if (incoming->tooLarge) {
        throw T1ApiException::invalid(status, QStringLiteral("reply larger than %1 bytes").arg(incoming->limit),
                                      headerText(raw, "x-request-id"));
    }
    if (incoming->corrupt) {
        throw T1ApiException::invalid(status, QStringLiteral("reply body cannot be decompressed"),
                                      headerText(raw, "x-request-id"));
    }
    if (!statusAttr.isValid() || !isStatusError(raw->error()))
        throw T1ApiException::network(errorName(raw->error()), !*sent && beforeAnyRequestByte(raw->error()));
    // The answer came whole; a compressed body must also have come to its end.
    if (incoming->inflater && incoming->inflater->finish() != ReplyInflater::Step::ok) {
        throw T1ApiException::invalid(status, QStringLiteral("reply body cannot be decompressed"),
                                      headerText(raw, "x-request-id"));
    }

    T1Answer answer;
    answer.status = status;
    answer.requestId = headerText(raw, "x-request-id");

    if (m_useCookies) {
        const QByteArray setCookie = raw->rawHeader("set-cookie");
        if (!setCookie.isEmpty())
            m_cookies.capture(QString::fromUtf8(setCookie));
    }

    const bool success = answer.status >= 200 && answer.status <= 299;
    const QByteArray contentType = raw->rawHeader("content-type");
    QByteArray bytes = std::exchange(incoming->body, QByteArray());
    if (success && options.rawBody) {
        answer.body = std::move(bytes);
        co_return answer;
    }
    // An error body too deep to read is no refusal the till can trust.
    if (!success && jsonTooDeep(std::string_view(bytes.constData(), size_t(bytes.size()))))
        throw T1ApiException::invalid(answer.status, QString::fromUtf8(JsonTooDeep().what()), answer.requestId);
    if (!success) {
        const std::optional<QString> decoded = bodyText(bytes, contentType, false);
        if (!decoded)
            throw T1ApiException::invalid(answer.status, QStringLiteral("reply is not valid UTF-8"), answer.requestId);
        throw T1ApiException::fromResponse(answer.status, *decoded, answer.requestId);
    }
    if (options.readOffLoop && bytes.size() >= kReadOffLoopPast) {
        // Made before it is awaited: a temporary in the awaited expression
        // would be destroyed twice (GCC 12).
        QFuture<Read> reading = QtConcurrent::run(
            [bytes = std::move(bytes), contentType, status = answer.status, requestId = answer.requestId] {
                Read read;
                try {
                    read.json = readAnswer(bytes, contentType, status, requestId);
                } catch (...) {
                    read.error = std::current_exception();
                }
                return read;
            });
        Read read = co_await reading;
        if (read.error)
            std::rethrow_exception(read.error);
        answer.json = std::move(read.json);
        co_return answer;
    }
    answer.json = readAnswer(bytes, contentType, answer.status, answer.requestId);
    co_return answer;
}

} // namespace t1api
