// Attendance punches: with the member's PIN on the PIN screen or by the
// signed-in cashier, sent at once or kept on the device and sent later.
#include "pos_controller/pos_controller.h"

#include "core/errors.h"
#include "core/pin_verifier.h"
#include "core/pos_error.h"
#include "core/secret_store.h"
#include "device/pos_api.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <QLoggingCategory>
#include <QPointer>

namespace pos {

namespace {

Q_LOGGING_CATEGORY(lcPunch, "t1.pos.punch")

const QString kPunches = QStringLiteral("punches");

// Null becomes empty text, strings come without quotes, and other values come as their JSON form.
QString jsonText(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// Failures worth another try later: the back office was out of reach, busy
// or briefly broken, or the user's token has to be renewed by a sign-in.
bool worthRetrying(const t1api::T1ApiException& e)
{
    // A 503 or 429 is worth another try, while a 422 is final. The 401 counts for the queue, but
    // sendPunch treats it as a refusal because the user is there to sign in again.
    const int status = e.status();
    return e.code() == QLatin1String("network.unreachable") || status == 0 || status == 401 || status == 408
           || status == 429 || status >= 500;
}

// Shown when this device cannot check the PIN by itself: no verifier or token is stored for the
// user, or the stored verifier cannot be read.
PosError firstLoginOnline()
{
    return PosError(QStringLiteral("pos.first_login_online"),
                    QStringLiteral("أول دخول لك على هذا الجهاز لازم يكون والجهاز متصل. اتصل بالإنترنت ثم سجّل حضورك."),
                    QStringLiteral("Your first sign-in on this device must be online. Connect, then clock in."));
}

} // namespace

// Missing, unreadable or non-array text all give an empty list. The parse is told not to throw,
// and its failed result is not an array, so the last line covers that case too.
Json PosController::pendingPunches()
{
    const std::optional<QString> text = m_store.kv(kPunches);
    if (!text)
        return Json::array();
    Json list = Json::parse(utf8(*text), nullptr, /*allow_exceptions=*/false);
    return list.is_array() ? list : Json::array();
}

// Suggests the opposite of the last punch kept on this device: after "in" comes "out". With
// nothing stored, or another value, it returns nullopt and leaves the choice to the caller.
std::optional<QString> PosController::nextPunchKind(const QString& userId)
{
    const std::optional<QString> last = m_store.kv(QStringLiteral("punch.last.") + userId);
    if (last == QLatin1String("in"))
        return QStringLiteral("out");
    if (last == QLatin1String("out"))
        return QStringLiteral("in");
    return std::nullopt;
}

// Confirms the PIN with the back office when online, or else against the verifier kept on the
// device, and then hands the resulting token to sendPunch. An online sign-in also stores what a
// later offline punch will need.
QCoro::Task<PunchResult> PosController::punch(StaffMember member, QString pin, QString kind)
{
    if (!m_device)
        throw PosError::fromCode(QStringLiteral("device.invalid"));
    QPointer<PosController> alive(this);
    const QString id = member.id;
    std::optional<QString> token;
    if (m_online) {
        try {
            const Json reply = co_await m_api.pinLogin(id, pin);
            if (!alive)
                throw StateError(QStringLiteral("the till closed during the punch"));
            const QString fresh = jsonText(reply.value("token", Json()));
            co_await m_secrets.write(QStringLiteral("t1.pos.token.") + id, fresh);
            co_await m_secrets.write(QStringLiteral("t1.pos.pinv.") + id, makePinVerifier(pin));
            token = fresh;
        } catch (const t1api::T1ApiException& e) {
            // An answer from the back office is final: a refused PIN is not tried against the
            // stored verifier. Only an unreachable server leads on to the offline check.
            if (e.code() != QLatin1String("network.unreachable"))
                throw PosError::fromApi(e);
            if (alive)
                markOffline(&e);
        }
        if (!alive)
            throw StateError(QStringLiteral("the till closed during the punch"));
    }
    // No token here means that the till was offline or lost the connection during the sign-in.
    if (!token) {
        const std::optional<QString> verifier = co_await m_secrets.read(QStringLiteral("t1.pos.pinv.") + id);
        const std::optional<QString> stored = co_await m_secrets.read(QStringLiteral("t1.pos.token.") + id);
        if (!alive)
            throw StateError(QStringLiteral("the till closed during the punch"));
        if (!verifier || !stored)
            throw firstLoginOnline();
        // Comes before the PIN is compared, so the lock applies even to a correct PIN.
        checkPinLock(id);
        bool good = false;
        try {
            good = checkPinVerifier(*verifier, pin);
        } catch (const FormatError&) {
            throw firstLoginOnline();
        }
        if (!good) {
            pinFailed(id);
            throw PosError::fromCode(QStringLiteral("pos.pin_invalid"));
        }
        // A correct PIN clears the failure record, so earlier mistakes do not count towards a
        // later lock.
        m_store.setKv(QStringLiteral("pinfail.") + id, std::nullopt);
        token = stored;
    }
    PunchResult result = co_await sendPunch(id, member.name, *token, kind);
    co_return result;
}

// Needs no PIN because the cashier is already signed in. The session supplies the id, name and
// token.
QCoro::Task<PunchResult> PosController::punchSelf(QString kind)
{
    const CashierSession session = sessionOrThrow();
    PunchResult result = co_await sendPunch(session.userId, session.name, session.token, kind);
    co_return result;
}

// Tries to send the punch at once and otherwise queues it with its original time. The last field
// of the result tells the two apart: false for sent, true for kept on the device.
QCoro::Task<PunchResult> PosController::sendPunch(QString userId, QString name, QString token, QString kind)
{
    // Taken once, so the body, the key and the result carry the same moment even if sending takes
    // a while.
    const QDateTime at = now();
    const QString deviceId = m_device ? m_device->deviceId : QString();
    Json body = Json::object();
    body["kind"] = utf8(kind);
    body["at"] = utf8(at.toUTC().toString(Qt::ISODateWithMs));
    // Device T1, user 7, time 1700000000000 and kind "in" give "pos-T1-7-1700000000000-in". The
    // queue keeps this key and the flush repeats it, so a resend after a lost reply carries the
    // same key as the first attempt.
    body["idempotencyKey"] = utf8(QStringLiteral("pos-%1-%2-%3-%4").arg(deviceId, userId).arg(at.toMSecsSinceEpoch()).arg(kind));
    QPointer<PosController> alive(this);
    if (m_online) {
        try {
            const Json reply = co_await callMap(QByteArrayLiteral("POST"), QStringLiteral("/v1/attendance/punch"), token, body);
            if (!alive)
                throw StateError(QStringLiteral("the till closed during the punch"));
            const Json log = reply.value("log", Json::object());
            const bool hasKind = log.is_object() && log.contains("kind") && log["kind"].is_string();
            // The kind the back office logged wins over the one asked for, and it decides what
            // nextPunchKind suggests next.
            const QString recorded = hasKind ? jsonText(log["kind"]) : kind;
            m_store.setKv(QStringLiteral("punch.last.") + userId, recorded);
            QDateTime when;
            if (log.is_object() && log.contains("at"))
                when = QDateTime::fromString(jsonText(log["at"]), Qt::ISODateWithMs);
            // The logged time is used when it parses, and the local time stands in when it is
            // missing or invalid.
            PunchResult result{name, recorded, when.isValid() ? when : at, false};
            co_return result;
        } catch (const t1api::T1ApiException& e) {
            // A punch the back office could not take now is kept for the
            // next flush rather than lost; only a real refusal is shown.
            if (!worthRetrying(e) || e.status() == 401)
                throw PosError::fromApi(e);
            if (alive && e.code() == QLatin1String("network.unreachable"))
                markOffline(&e);
        }
        if (!alive)
            throw StateError(QStringLiteral("the till closed during the punch"));
    }
    // The token is left out of the queued punch. The flush looks it up by userId, so a token
    // renewed in the meantime is the one used.
    Json queued = Json::object();
    queued["userId"] = utf8(userId);
    queued["name"] = utf8(name);
    for (auto it = body.begin(); it != body.end(); ++it)
        queued[it.key()] = it.value();
    queuePunch(queued);
    // Recorded for a queued punch too, so the next suggestion is right while the till is still
    // offline.
    m_store.setKv(QStringLiteral("punch.last.") + userId, kind);
    notify();
    PunchResult result{name, kind, at, true};
    co_return result;
}

// During a flush the punch is also noted in m_punchesDuringFlush, because the flush ends by
// overwriting the stored queue with its own list and would otherwise lose it.
void PosController::queuePunch(const Json& punch)
{
    Json list = pendingPunches();
    list.push_back(punch);
    m_store.setKv(kPunches, qstr(list.dump()));
    if (m_flushingPunches)
        m_punchesDuringFlush.append(punch);
}

// Sends a snapshot of the queue and rewrites the stored queue once, at the end. With A and B
// queued, B failing for now and C punched meanwhile, the new queue is B, C.
QCoro::Task<void> PosController::flushPunches()
{
    // One flush at a time: ticks and going online may both ask.
    if (m_flushingPunches || !m_online)
        co_return;
    const Json queue = pendingPunches();
    if (queue.empty())
        co_return;
    // Set before the first co_await, so a second call arriving while this one is suspended returns
    // at once.
    m_flushingPunches = true;
    m_punchesDuringFlush.clear();
    QPointer<PosController> alive(this);
    Json kept = Json::array();
    try {
        for (const Json& punch : queue) {
            if (!punch.is_object())
                continue;
            const QString userId = jsonText(punch.value("userId", Json()));
            const std::optional<QString> token = co_await m_secrets.read(QStringLiteral("t1.pos.token.") + userId);
            // Leaving early does not touch the stored queue. Punches already sent stay in it and
            // go out again later under the same idempotency key.
            if (!alive)
                co_return;
            // Without a stored token the punch cannot be sent as its user, so it waits for a flush
            // that finds one.
            if (!token) {
                kept.push_back(punch);
                continue;
            }
            Json body = Json::object();
            if (punch.contains("kind"))
                body["kind"] = punch["kind"];
            body["at"] = punch.value("at", Json());
            body["idempotencyKey"] = punch.value("idempotencyKey", Json());
            try {
                // Uses call rather than callMap because the reply is not read: any answer without
                // an exception counts as delivered, whatever its shape.
                co_await call(QByteArrayLiteral("POST"), QStringLiteral("/v1/attendance/punch"), *token, body);
            } catch (const t1api::T1ApiException& e) {
                if (!alive)
                    co_return;
                if (e.code() == QLatin1String("network.unreachable"))
                    markOffline(&e);
                // Here a 401 keeps the punch, since a later sign-in can store a new token. A final
                // refusal is logged and dropped, or it would be sent again on every flush.
                if (worthRetrying(e)) {
                    kept.push_back(punch);
                } else {
                    qCWarning(lcPunch).noquote() << "attendance punch refused and dropped:" << e.code() << "status"
                                                 << e.status() << "user" << userId << "kind"
                                                 << jsonText(punch.value("kind", Json()));
                }
            }
            if (!alive)
                co_return;
        }
    } catch (...) {
        // The stored queue still holds every punch, those queued meanwhile too.
        if (alive) {
            // Without this reset, later flushes would return at the first check and the queue
            // would never be sent.
            m_flushingPunches = false;
            m_punchesDuringFlush.clear();
        }
        throw;
    }
    // There is no co_await from here to the write of the new queue, so no punch can be added
    // between merging the late ones and storing the result.
    for (const Json& punch : m_punchesDuringFlush)
        kept.push_back(punch);
    m_punchesDuringFlush.clear();
    m_flushingPunches = false;
    m_store.setKv(kPunches, qstr(kept.dump()));
    notify();
}

} // namespace pos
