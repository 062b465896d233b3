/*
 * Builds the exception for a failed back-office call: a status, a code and texts in Arabic and
 * English. Three factories feed one constructor: fromResponse reads a refusal and fills gaps from
 * the HTTP status, network stands for a call without a usable answer, and invalid for an answer
 * that could not be read. messageFor later picks the text for a language, while toString makes the
 * diagnostic line the constructor stores.
 */
#include "t1_api/t1_api_exception.h"

#include "t1_api/t1_json_parse.h"

namespace t1api {
namespace {

const QString kNetworkAr = QStringLiteral("تعذّر الاتصال بالخادم. تأكد من الإنترنت ثم حاول مرة أخرى.");
const QString kNetworkEn = QStringLiteral("Could not reach the server. Check the internet connection and try again.");
const QString kInvalidAr = QStringLiteral("وصل رد غير متوقع من الخادم. حدّث التطبيق ثم حاول مرة أخرى.");
const QString kInvalidEn = QStringLiteral("The server sent an unexpected response. Update the app and try again.");

// Counted in UTF-16 units before the conversion to UTF-8, so 500 Arabic letters are kept and take
// about 1000 bytes.
constexpr int kDetailsLimit = 500;

// A missing key and a value that is not a string both give none; an empty string is returned as it
// is.
std::optional<QString> textMember(const Json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return qstr(it->get<std::string>());
}

} // namespace

T1ApiException::T1ApiException(int status, const QString& code, Extra extra)
    : m_status(status)
    , m_code(code)
    , m_extra(std::move(extra))
{
    // Must follow the initialisers, since toString reads the status, the code and the extras.
    m_what = toString().toStdString();
}

T1ApiException T1ApiException::fromResponse(int status, const QString& body,
                                            const std::optional<QString>& headerRequestId)
{
    Json value;
    if (!body.isEmpty()) {
        // Unreadable, or nested too deep to read safely: no JSON value.
        try {
            value = parseJsonBounded(body.toStdString());
        } catch (const std::exception&) {
            value = Json();
        }
    }
    const QString httpCode = QStringLiteral("http.%1").arg(status);

    // Anything else falls through to the status texts below: {"error":"x"} has no error object, so
    // its whole text ends up in the details.
    if (value.is_object()) {
        auto errIt = value.find("error");
        if (errIt != value.end() && errIt->is_object()) {
            const Json& err = *errIt;
            const std::optional<QString> serverCode = textMember(err, "code");
            Extra extra;
            extra.message = textMember(err, "message");
            extra.messageAr = textMember(err, "messageAr");
            extra.messageEn = textMember(err, "messageEn");
            // Without a code of its own the answer gets our status texts, so
            // a PosError made from it always has both languages.
            if (!extra.messageAr && !serverCode)
                extra.messageAr = httpAr(status);
            if (!extra.messageEn && !serverCode)
                extra.messageEn = httpEn(status);
            if (auto it = err.find("details"); it != err.end())
                extra.details = *it;
            extra.requestId = textMember(err, "requestId");
            // The id in the body wins; the header's only fills in when the body names none.
            if (!extra.requestId)
                extra.requestId = headerRequestId;
            // An empty code counts as none here: status 503 with code "" gives "http.503".
            const QString code = serverCode && !serverCode->isEmpty() ? *serverCode : httpCode;
            return T1ApiException(status, code, std::move(extra));
        }
    }

    Extra extra;
    extra.messageAr = httpAr(status);
    extra.messageEn = httpEn(status);
    if (!body.isEmpty())
        extra.details = (body.size() > kDetailsLimit ? body.left(kDetailsLimit) : body).toStdString();
    extra.requestId = headerRequestId;
    return T1ApiException(status, httpCode, std::move(extra));
}

T1ApiException T1ApiException::network(const QString& cause, bool neverSent)
{
    // Status 0 because no HTTP status applies. send passes neverSent as true only when nothing was
    // written and the error precedes the first request byte.
    return T1ApiException(0, QStringLiteral("network.unreachable"),
                          {.message = kNetworkAr, .messageAr = kNetworkAr, .messageEn = kNetworkEn, .cause = cause,
                           .neverSent = neverSent});
}

T1ApiException T1ApiException::invalid(int status, const QString& error,
                                       const std::optional<QString>& requestId)
{
    // The status stays the answer's own, so it can be 200 although the call failed. The technical
    // reason goes into the details, which toString does not print.
    return T1ApiException(status, QStringLiteral("response.invalid"),
                          {.messageAr = kInvalidAr, .messageEn = kInvalidEn,
                           .details = error.toStdString(), .requestId = requestId});
}

QString T1ApiException::httpAr(int status)
{
    return QStringLiteral("حدث خطأ غير متوقع من الخادم (HTTP %1). حاول مرة أخرى بعد قليل.").arg(status);
}

QString T1ApiException::httpEn(int status)
{
    return QStringLiteral("The server returned an unexpected error (HTTP %1). Try again shortly.").arg(status);
}

// Goes by the code, not by status 0, because send can also pass 0 to invalid when the reply has no
// status.
bool T1ApiException::isNetwork() const
{
    return m_code == QLatin1String("network.unreachable");
}

// Any language not starting with "en" gets Arabic first, so "fr" does too. The neutral message
// comes next, then the other language, and the bare code last.
QString T1ApiException::messageFor(const QString& languageCode) const
{
    const bool english = languageCode.toLower().startsWith(QLatin1String("en"));
    const std::optional<QString> order[3] = {
        english ? m_extra.messageEn : m_extra.messageAr,
        m_extra.message,
        english ? m_extra.messageAr : m_extra.messageEn,
    };
    for (const auto& text : order) {
        if (text)
            return *text;
    }
    return m_code;
}

QString T1ApiException::toString() const
{
    // The code is substituted last, so a "%1" inside it stays literal.
    QString out = QStringLiteral("T1ApiException(%1 %2").arg(m_status).arg(m_code);
    if (const auto text = m_extra.messageEn ? m_extra.messageEn : m_extra.message ? m_extra.message : m_extra.messageAr)
        out += QStringLiteral(": ") + *text;
    if (m_extra.requestId)
        out += QStringLiteral(" [requestId=") + *m_extra.requestId + QLatin1Char(']');
    if (m_extra.cause)
        out += QStringLiteral(" cause=") + *m_extra.cause;
    out += QLatin1Char(')');
    return out;
}

} // namespace t1api
