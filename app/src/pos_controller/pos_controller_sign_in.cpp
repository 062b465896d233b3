// Staff PIN sign-in, online and offline, the offline lock-out, and the
// supervisor's approval.
#include "pos_controller/pos_controller.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "core/pin_verifier.h"
#include "core/pos_error.h"
#include "core/secret_store.h"
#include "device/pos_api.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

#include <limits>

namespace pos {
namespace {

// Arabic and English texts of the same refusal. firstLoginOnline() pairs them under one code, so a
// change to one text needs the same change in the other.
const QString kFirstLoginAr =
    QStringLiteral("أول دخول لك على هذا الجهاز لازم يكون والجهاز متصل. اتصل بالإنترنت ثم ادخل برمزك.");
const QString kFirstLoginEn = QStringLiteral("Your first sign-in on this device must be online. Connect, then enter your PIN.");

// Refusal for an offline sign-in with nothing usable to check against: the verifier, token or
// profile is missing, or the verifier is damaged. An online sign-in writes all three again, so one
// message fits both cases.
PosError firstLoginOnline()
{
    return PosError(QStringLiteral("pos.first_login_online"), kFirstLoginAr, kFirstLoginEn);
}

// Decides whether the offline path may run. Any other API error is an answer from the back office
// and is final; falling back on it would let the stored verifier overrule a refusal.
bool isNetwork(const t1api::T1ApiException& e)
{
    return e.code() == QLatin1String("network.unreachable");
}

// A sign-in setting of the map "config". The settings were checked when
// they arrived; a stored copy damaged since gives the default.
int configInt(const Json& settings, const char* key, int fallback)
{
    try {
        // The bounds are those of int, so the cast loses nothing. An absent value takes the
        // fallback through value_or, a malformed one through the catch.
        return int(wholeNumberAt(rows::field(settings, "config"), key, std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max(), QStringLiteral("POS settings"))
                       .value_or(fallback));
    } catch (const FormatError&) {
        return fallback;
    }
}

// A stopwatch reading or span of a stored lock-out record; none when it is
// missing or damaged (the record's wall-clock end then decides).
std::optional<qint64> lockReading(const Json& record, const char* key)
{
    try {
        // Negative readings are refused. The upper bound of 2^53 also keeps the sum of two
        // readings in checkPinLock at 2^54 or less, far inside qint64.
        return wholeNumberAt(record, key, 0, qint64(1) << 53, QStringLiteral("stored lock-out"));
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

QStringList textList(const Json& value)
{
    QStringList out;
    // Anything but an array means an empty list, which for permissions grants nothing.
    if (!value.is_array())
        return out;
    for (const Json& element : value)
        out.append(element.is_string() ? qstr(element.get<std::string>()) : qstr(element.dump()));
    return out;
}

QString utcIso(const QDateTime& at)
{
    // Written in UTC, so a change of the device's time zone does not move a stored lock's end.
    // checkPinLock parses it back with the same Qt format, so the two must change together.
    return at.toUTC().toString(Qt::ISODateWithMs);
}

// PINs have 4 to 6 digits; a wrong PIN of 6 cannot be the start of another.
constexpr int kLongestPin = 6;

} // namespace

// Asks the back office first and falls back to the secrets stored on the device when the network
// fails. Both ways fill the same local session, then meet at the pos.sell check. Every refusal is
// thrown, and m_session is not replaced until that check has passed.
QCoro::Task<CashierSession> PosController::pinLogin(StaffMember member, QString pin, bool mayGoOn)
{
    if (!m_device)
        throw PosError::fromCode(QStringLiteral("device.invalid"));
    // The controller can be destroyed while a call is suspended. The QPointer then reads null,
    // which is what the tests after the waits look for before members are used again.
    QPointer<PosController> alive(this);
    const QString id = member.id;
    std::optional<CashierSession> session;
    // C++ forbids co_await inside a catch handler, so the network error is kept here and the
    // offline work, which must wait for the secret store, runs after the try block.
    std::optional<t1api::T1ApiException> networkError;
    try {
        const Json reply = co_await m_api.pinLogin(id, pin);
        if (!alive)
            throw StateError(QStringLiteral("the till closed during sign-in"));
        const Json tokenJson = reply.value("token", Json());
        const QString token = tokenJson.is_string() ? qstr(tokenJson.get<std::string>()) : qstr(tokenJson.dump());
        QStringList permissions;
        bool isOwner = false;
        try {
            // The profile is asked for with the new token. Its failure is caught by the inner try,
            // so it neither refuses a good PIN nor sends the sign-in down the offline path.
            const Json me = co_await m_api.me(token);
            if (!alive)
                throw StateError(QStringLiteral("the till closed during sign-in"));
            permissions = textList(me.value("permissions", Json::array()));
            const auto owner = me.find("isOwner");
            // Only a JSON true counts as the owner flag; the text "true" does not. The wildcard
            // permission makes an owner too.
            isOwner = (owner != me.end() && owner->is_boolean() && owner->get<bool>())
                      || permissions.contains(QStringLiteral("*"));
        } catch (const t1api::T1ApiException&) {
            // The PIN was good; without a profile the member may only sell.
            permissions = {QStringLiteral("pos.sell")};
            isOwner = member.isOwner;
        }
        session = CashierSession{id, member.name, token, QSet<QString>(permissions.begin(), permissions.end()), isOwner};
        co_await m_secrets.write(QStringLiteral("t1.pos.token.") + id, token);
        if (!alive)
            throw StateError(QStringLiteral("the till closed during sign-in"));
        // Token, verifier and profile are what a later offline sign-in needs. The verifier is made
        // from the PIN just accepted, so a changed PIN replaces the old one at the next online
        // sign-in.
        co_await m_secrets.write(QStringLiteral("t1.pos.pinv.") + id, makePinVerifier(pin));
        if (!alive)
            throw StateError(QStringLiteral("the till closed during sign-in"));
        rememberSecretUser(id);
        // isOwner is stored with the wildcard already worked in. The offline path and approve()
        // therefore read the flag alone and do not look for "*" again.
        Json profile = {{"name", utf8(member.name)}, {"permissions", Json::array()}, {"isOwner", isOwner}};
        for (const QString& permission : permissions)
            profile["permissions"].push_back(utf8(permission));
        m_store.setKvJson(QStringLiteral("cashier.") + id, profile);
        // The back office accepted this PIN: wrong offline tries before it
        // no longer count, and a lock from them ends.
        m_store.setKv(QStringLiteral("pinfail.") + id, std::nullopt);
        // A held wrong start of this member ends with the good PIN. One held for another member
        // stays, because it still has to be counted against that member.
        if (m_provisionalPin && m_provisionalPin->first == id)
            m_provisionalPin.reset();
        m_online = true;
    } catch (const t1api::T1ApiException& e) {
        if (!isNetwork(e))
            throw PosError::fromApi(e);
        networkError = e;
    }
    if (!alive)
        throw StateError(QStringLiteral("the till closed during sign-in"));

    // No session at this point means the back office could not be reached, since every other
    // failure has already thrown.
    if (!session) {
        markOffline(&*networkError);
        const std::optional<QString> verifier = co_await m_secrets.read(QStringLiteral("t1.pos.pinv.") + id);
        if (!alive)
            throw StateError(QStringLiteral("the till closed during sign-in"));
        const std::optional<QString> token = co_await m_secrets.read(QStringLiteral("t1.pos.token.") + id);
        if (!alive)
            throw StateError(QStringLiteral("the till closed during sign-in"));
        const std::optional<Json> profile = m_store.kvJson(QStringLiteral("cashier.") + id);
        if (!verifier || !token || !profile)
            throw firstLoginOnline();
        // Settling comes before the lock check because an earlier held entry may be the one that
        // locks. With a limit of 5 and 4 failures counted, a held "1234" followed by "5678"
        // becomes the fifth failure, and checkPinLock then refuses "5678" before it is compared.
        settleProvisionalPinFail(id, pin);
        checkPinLock(id);
        bool good = false;
        try {
            good = checkPinVerifier(*verifier, pin);
        } catch (const FormatError&) {
            // A damaged verifier cannot say yes or no. Refuse this offline
            // sign-in without counting a failure; an online sign-in writes a
            // fresh verifier.
            report(std::current_exception(), QStringLiteral("pin verifier"));
            throw firstLoginOnline();
        }
        if (!good) {
            // A short wrong PIN may be the start of a longer one, so it is held, not counted. With
            // mayGoOn set, a wrong 123456 tried at each length is held at "1234", held again at
            // "12345" and counted once at six digits. Without mayGoOn a wrong entry counts at
            // once.
            if (mayGoOn && pin.size() < kLongestPin) {
                holdProvisionalPinFail(id, pin);
            } else {
                m_provisionalPin.reset();
                pinFailed(id);
            }
            throw PosError::fromCode(QStringLiteral("pos.pin_invalid"));
        }
        // A right PIN offline clears the count and any held start, as an online sign-in does.
        m_store.setKv(QStringLiteral("pinfail.") + id, std::nullopt);
        m_provisionalPin.reset();
        const QStringList permissions = textList(profile->value("permissions", Json::array()));
        const auto owner = profile->find("isOwner");
        const bool isOwner = owner != profile->end() && owner->is_boolean() && owner->get<bool>();
        // The session carries the token of the last online sign-in, since no new one can be issued
        // offline.
        session = CashierSession{id, member.name, *token, QSet<QString>(permissions.begin(), permissions.end()),
                                 isOwner};
    }

    // Tested after either path, so the permission rule is the same online and offline. The secrets
    // and profile of a refused member have been stored by then, but nobody is signed in by it.
    if (!session->can(QStringLiteral("pos.sell")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    m_session = session;
    touch();
    m_shift = currentShiftFromStore();
    // All three conditions matter: a shift already found needs no recovery, recovery needs the
    // back office, and any open shift in the local store rules out taking over another.
    if (!m_shift && m_online && !m_store.openShift()) {
        // The back office may hold a shift open for this device (opened
        // before a reinstall); take it over rather than open a second one.
        std::optional<LocalShift> recovered = co_await recoverShift(*session);
        if (!alive)
            throw StateError(QStringLiteral("the till closed during sign-in"));
        m_shift = recovered;
    }
    // Set after the wait for shift recovery, so the selling phase starts with m_shift settled.
    m_phase = PosPhase::selling;
    notify();
    // The sync runs on its own; sign-in returns without waiting for it.
    if (m_online)
        spawn(syncNow(false), QStringLiteral("push after sign-in"));
    co_return *session;
}

// Throws pos.pin_locked while a lock runs and returns otherwise, without changing the record. It
// must run before a PIN is compared, or a locked member could go on trying.
void PosController::checkPinLock(const QString& userId)
{
    const std::optional<Json> record = m_store.kvJson(QStringLiteral("pinfail.") + userId);
    if (!record)
        return;
    // A record without an end holds just a count or a held start, which locks nothing.
    const auto until = record->find("until");
    if (until == record->end() || !until->is_string())
        return;
    // The lock is measured on the boot-time stopwatch while the machine has
    // not restarted, so setting the wall clock forward cannot end it early;
    // a reading from an earlier boot means nothing (the stopwatch began
    // again, and passes the old reading again some time later), so the wall
    // time of its end is all there is.
    std::optional<qint64> remainingMs;
    const std::optional<qint64> lockedAt = lockReading(*record, "lockedAtMs");
    const std::optional<qint64> lockMs = lockReading(*record, "lockMs");
    const auto boot = record->find("boot");
    const QString bootId = m_clock.bootId();
    // An empty boot id never matches, even an empty stored one, so a machine that gives none is
    // measured by the wall clock.
    const bool sameBoot = !bootId.isEmpty() && boot != record->end() && boot->is_string()
                          && qstr(boot->get<std::string>()) == bootId;
    if (sameBoot && lockedAt && lockMs && m_clock.elapsedMs() >= *lockedAt) {
        // For example, locked at reading 1,000,000 for 900,000 ms and read at 1,300,000: 600,000
        // ms remain.
        remainingMs = *lockedAt + *lockMs - m_clock.elapsedMs();
    } else {
        const QDateTime end = QDateTime::fromString(qstr(until->get<std::string>()), Qt::ISODateWithMs);
        if (!end.isValid())
            return;
        remainingMs = now().msecsTo(end);
    }
    if (*remainingMs <= 0)
        return;
    // Whole minutes plus one, so the text never says 0: 30,000 ms gives 1 and 90,000 ms gives 2.
    const QString minutes = QString::number(*remainingMs / 60'000 + 1);
    throw PosError(
        QStringLiteral("pos.pin_locked"),
        QStringLiteral("الرمز مقفل بعد محاولات خاطئة متكررة. حاول بعد %1 دقيقة أو اطلب من المدير.").arg(minutes),
        QStringLiteral("The PIN is locked after repeated wrong tries. Try again in %1 min or ask a manager.").arg(minutes));
}

// The same check given as a value, for callers that want to know about a lock without trying a
// PIN. Exceptions other than PosError still pass through.
std::optional<PosError> PosController::pinLock(const QString& userId)
{
    try {
        checkPinLock(userId);
    } catch (const PosError& e) {
        return e;
    }
    return std::nullopt;
}

// Counts one wrong entry, or starts the lock when it reaches the limit. Either write replaces the
// whole record, so a provisional flag or the fields of an ended lock do not survive it.
void PosController::pinFailed(const QString& userId)
{
    const QString key = QStringLiteral("pinfail.") + userId;
    const std::optional<Json> record = m_store.kvJson(key);
    // The count of wrong tries so far; a damaged count starts again from 0.
    qint64 n = 0;
    if (record) {
        try {
            n = wholeNumberAt(*record, "n", 0, std::numeric_limits<int>::max(), QStringLiteral("stored lock-out"))
                    .value_or(0);
        } catch (const FormatError&) {
        }
    }
    const int maxAttempts = configInt(m_posSettings, "pinMaxAttempts", 5);
    const int lockMinutes = configInt(m_posSettings, "pinLockMinutes", 15);
    // With the default of 5, the first four failures store n as 1 to 4. The fifth finds n = 4, and
    // 5 < 5 is false, so it locks.
    if (n + 1 < maxAttempts) {
        m_store.setKvJson(key, Json{{"n", n + 1}});
        return;
    }
    // Widened before multiplying, because an int would overflow above 35,791 minutes. The default
    // of 15 gives 900,000 ms.
    const qint64 lockMs = qint64(lockMinutes) * 60'000;
    // n goes back to 0, so a full set of tries is open after the lock. The end is kept twice: as
    // wall time, and as stopwatch reading, span and boot id, which checkPinLock prefers within the
    // same boot.
    m_store.setKvJson(key, Json{{"n", 0},
                                {"until", utf8(utcIso(now().addMSecs(lockMs)))},
                                {"lockedAtMs", m_clock.elapsedMs()},
                                {"lockMs", lockMs},
                                {"boot", utf8(m_clock.bootId())}});
}

// Decides what becomes of an earlier short wrong entry when the next PIN arrives. The flag is in
// the store but the digits are in memory alone, so a flag found without its digits is counted as a
// failure.
void PosController::settleProvisionalPinFail(const QString& userId, const QString& pin)
{
    const QString key = QStringLiteral("pinfail.") + userId;
    const std::optional<Json> record = m_store.kvJson(key);
    if (!record)
        return;
    const auto flag = record->find("provisional");
    if (flag == record->end() || !flag->is_boolean() || !flag->get<bool>())
        return;
    // Typing on after a wrong start is the same entry: its start is not
    // counted on its own.
    const bool goesOn = m_provisionalPin && m_provisionalPin->first == userId
                        && pin.size() > m_provisionalPin->second.size() && pin.startsWith(m_provisionalPin->second);
    // "12345" after a held "1234" goes on and stays uncounted. "1234" again is not longer, and
    // "9876" does not start with it, so either one gets the held entry counted.
    if (goesOn)
        return;
    m_provisionalPin.reset();
    pinFailed(userId); // writes the record afresh, without the flag
}

// Marks a wrong entry as not yet counted. The next settleProvisionalPinFail for this user counts
// or passes over it, and a right PIN clears it.
void PosController::holdProvisionalPinFail(const QString& userId, const QString& pin)
{
    const QString key = QStringLiteral("pinfail.") + userId;
    // The existing record is extended, not replaced, so the failures already counted in n are
    // kept.
    Json record = m_store.kvJson(key).value_or(Json::object());
    // Setting a key on a JSON value that is neither object nor null throws, so a damaged record is
    // started afresh.
    if (!record.is_object())
        record = Json::object();
    record["provisional"] = true;
    m_store.setKvJson(key, record);
    m_provisionalPin = std::make_pair(userId, pin);
}

// Keeps a list of the users whose secrets are on this device, each id once, however often they
// sign in.
void PosController::rememberSecretUser(const QString& userId)
{
    QStringList users = secretUsers();
    if (users.contains(userId))
        return;
    users.append(userId);
    Json list = Json::array();
    for (const QString& id : users)
        list.push_back(utf8(id));
    m_store.setKvJson(QStringLiteral("secrets.users"), Json{{"users", list}});
}

// A list that cannot be read counts as empty, so it does not make a good sign-in fail.
QStringList PosController::secretUsers()
{
    std::optional<Json> stored;
    try {
        stored = m_store.kvJson(QStringLiteral("secrets.users"));
    } catch (const FormatError&) {
    } catch (const TypeError&) {
    }
    return stored ? textList(stored->value("users", Json::array())) : QStringList();
}

// approve() calls this for every permission; the filter here leaves a held drawer approval
// untouched by the others. The requester's id is empty when nobody was signed in.
void PosController::holdDrawerApproval(const QString& permission, const Json& record, const QString& supervisorId,
                                       const std::optional<CashierSession>& requester)
{
    if (permission != QLatin1String("pos.drawer"))
        return;
    m_drawerApproval = DrawerApproval{record, supervisorId, requester ? requester->userId : QString()};
}

// Checks a supervisor's PIN for one permission and returns the supervisor's id, without signing
// the supervisor in. The result is left in m_lastApproval. Like pinLogin, it goes offline on a
// network failure alone.
QCoro::Task<QString> PosController::approve(StaffMember supervisor, QString pin, QString permission, QString reason)
{
    // The requester is whoever is signed in now; an idle lock during the
    // call must not change whose request this was.
    const std::optional<CashierSession> session = m_session;
    // Nobody may approve their own request, except for the drawer.
    if (session && session->userId == supervisor.id && permission != QLatin1String("pos.drawer"))
        throw PosError::fromCode(QStringLiteral("approvals.same_approver"));
    QPointer<PosController> alive(this);
    const QString id = supervisor.id;
    std::optional<t1api::T1ApiException> networkError;
    try {
        ApproveRequest request;
        request.bearer = session ? std::optional<QString>(session->token) : std::nullopt;
        request.permission = permission;
        request.pin = pin;
        request.reason = reason;
        request.userId = id;
        const Json reply = co_await m_api.approve(std::move(request));
        if (!alive)
            co_return id;
        Json approval = {{"permission", utf8(permission)}};
        const auto approvalId = reply.find("approvalId");
        // The back office's approval id is preferred, with a number turned to text, so 42 becomes
        // "42". Without one, the supervisor's user id stands in the record.
        if (approvalId != reply.end() && !approvalId->is_null())
            approval["approvalId"] = approvalId->is_string() ? approvalId->get<std::string>() : approvalId->dump();
        else
            approval["userId"] = utf8(id);
        approval["approvedAt"] = utf8(utcIso(now()));
        m_lastApproval = approval;
        holdDrawerApproval(permission, approval, id, session);
        co_return id;
    } catch (const t1api::T1ApiException& e) {
        if (!isNetwork(e))
            throw PosError::fromApi(e);
        networkError = e;
    }
    if (!alive)
        throw StateError(QStringLiteral("the till closed during approval"));
    markOffline(&*networkError);
    const std::optional<QString> verifier = co_await m_secrets.read(QStringLiteral("t1.pos.pinv.") + id);
    if (!alive)
        throw StateError(QStringLiteral("the till closed during approval"));
    const std::optional<Json> profile = m_store.kvJson(QStringLiteral("cashier.") + id);
    if (!verifier || !profile) {
        throw PosError(QStringLiteral("pos.supervisor_offline"),
                       QStringLiteral("المشرف ما دخل على هذا الجهاز وهو متصل من قبل، فما نقدر نتحقق من رمزه بدون إنترنت."),
                       QStringLiteral("This supervisor never signed in on this device online, so the PIN cannot be "
                                      "checked offline."));
    }
    // Guessing a supervisor's PIN offline is as bounded as guessing one's own:
    // one wrong entry counts once, however many of its lengths were tried.
    settleProvisionalPinFail(id, pin);
    // The same record per user serves sign-in and approval, so wrong tries in one place count
    // towards the lock in the other.
    checkPinLock(id);
    bool good = false;
    try {
        good = checkPinVerifier(*verifier, pin);
    } catch (const FormatError&) {
        report(std::current_exception(), QStringLiteral("pin verifier"));
        throw PosError(QStringLiteral("pos.supervisor_offline"),
                       QStringLiteral("المشرف ما دخل على هذا الجهاز وهو متصل من قبل، فما نقدر نتحقق من رمزه بدون إنترنت."),
                       QStringLiteral("This supervisor never signed in on this device online, so the PIN cannot be "
                                      "checked offline."));
    }
    if (!good) {
        // There is no mayGoOn here: each wrong PIN under six digits is held, and is counted when
        // the next entry for this supervisor does not continue it.
        if (pin.size() < kLongestPin) {
            holdProvisionalPinFail(id, pin);
        } else {
            m_provisionalPin.reset();
            pinFailed(id);
        }
        throw PosError::fromCode(QStringLiteral("pos.pin_invalid"));
    }
    // Cleared before the permission test, because the PIN was right even if this person may not
    // approve.
    m_store.setKv(QStringLiteral("pinfail.") + id, std::nullopt);
    m_provisionalPin.reset();
    const auto owner = profile->find("isOwner");
    const bool isOwner = owner != profile->end() && owner->is_boolean() && owner->get<bool>();
    if (!isOwner && !hasPermission(textList(profile->value("permissions", Json::array())), permission))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    // An offline approval has no approval id, so it names the supervisor and carries an offline
    // mark that tells it from one given by the back office.
    m_lastApproval = Json{{"permission", utf8(permission)},
                          {"userId", utf8(id)},
                          {"approvedAt", utf8(utcIso(now()))},
                          {"offline", true}};
    holdDrawerApproval(permission, *m_lastApproval, id, session);
    co_return id;
}

} // namespace pos
