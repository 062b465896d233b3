/*
 * Signs an account in and out against the back office and keeps its bearer token and last profile
 * in the secret store, so a later start can restore the session. login() either completes at once
 * or leaves a challenge for verifyMfa() to finish; both paths go through complete(), which puts
 * the token on the client and in the store before it loads the profile. Status changes go through
 * set(), which emits changed(), so the data that belongs to a status is written before it.
 */
#include "account/session.h"

#include "core/json_read.h"
#include "t1_api/t1_api_exception.h"

#include <exception>

namespace pos {
namespace {

// A null object, an absent key, a value that is not a string and an empty string all give none, so
// callers can chain fallbacks: with name "" and a phone but no email, Profile::name() returns the
// phone.
std::optional<QString> textOf(const Json* object, const char* key)
{
    if (!object)
        return std::nullopt;
    auto it = object->find(key);
    if (it == object->end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    return qstr(it->get<std::string>());
}

} // namespace

Profile::Profile(Json json)
    : m_json(std::move(json))
{
}

// The pointer leads into m_json and is valid only as long as this profile is. A "user" that is
// null or not an object counts as absent.
const Json* Profile::user() const
{
    auto it = m_json.find("user");
    return it != m_json.end() && it->is_object() ? &*it : nullptr;
}

const Json* Profile::tenant() const
{
    auto it = m_json.find("tenant");
    return it != m_json.end() && it->is_object() ? &*it : nullptr;
}

QString Profile::name() const
{
    const Json* u = user();
    for (const char* key : {"name", "email", "phone"}) {
        if (auto text = textOf(u, key))
            return *text;
    }
    return {};
}

std::optional<QString> Profile::tenantName(bool arabic) const
{
    const Json* t = tenant();
    if (!t)
        return std::nullopt;
    // No fallback on this side: a tenant with only nameEn gives none for Arabic, while one with
    // only nameAr gives that name for both.
    if (arabic)
        return textOf(t, "nameAr");
    if (auto english = textOf(t, "nameEn"))
        return english;
    return textOf(t, "nameAr");
}

SecureTokenStore::SecureTokenStore(SecretStore& secrets)
    : m_secrets(secrets)
{
}

QCoro::Task<std::optional<QString>> SecureTokenStore::readToken()
{
    co_return co_await m_secrets.read(QString::fromLatin1(kTokenKey));
}

QCoro::Task<void> SecureTokenStore::writeToken(QString token)
{
    co_await m_secrets.write(QString::fromLatin1(kTokenKey), token);
}

QCoro::Task<std::optional<Json>> SecureTokenStore::readProfile()
{
    const std::optional<QString> text = co_await m_secrets.read(QString::fromLatin1(kProfileKey));
    if (!text)
        co_return std::nullopt;
    // A damaged cache (bad or too deeply nested JSON) reads as no cache.
    const std::string bytes = utf8(*text);
    std::optional<Json> json = tryParseJson(bytes);
    // Valid JSON of another kind, such as an array, is refused too, since Profile looks up keys in
    // it.
    if (!json || !json->is_object())
        co_return std::nullopt;
    co_return json;
}

QCoro::Task<void> SecureTokenStore::writeProfile(Json profile)
{
    // Written compactly. The replace handler turns invalid UTF-8 into replacement characters; the
    // default one would throw and the profile would not be cached.
    co_await m_secrets.write(QString::fromLatin1(kProfileKey), qstr(profile.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

QCoro::Task<void> SecureTokenStore::clear()
{
    // The token goes first: if removing the profile then fails, the next restore() finds no token
    // and signs out without reading the cache.
    co_await m_secrets.remove(QString::fromLatin1(kTokenKey));
    co_await m_secrets.remove(QString::fromLatin1(kProfileKey));
}

SessionController::SessionController(t1api::T1ApiClient& client, SecureTokenStore store, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_store(std::move(store))
{
}

QCoro::Task<void> SessionController::restore()
{
    m_error.reset();
    const std::optional<QString> token = co_await m_store.readToken();
    if (!token) {
        set(SessionStatus::signedOut);
        co_return;
    }
    // Set before loadProfile(), whose request goes out on this client.
    m_client.setToken(token);
    std::optional<t1api::T1ApiException> failure;
    try {
        co_await loadProfile();
    } catch (const t1api::T1ApiException& e) {
        // Copied out because co_await is not allowed inside a catch block, and the handling below
        // awaits.
        failure = e;
    }
    if (!failure) {
        set(SessionStatus::signedIn);
        co_return;
    }
    // No answer at all means offline: the cached profile carries the session
    // until the back office can be asked again. Any answer (401 and the
    // like) ends it.
    if (failure->status() == 0) {
        // Offline without a usable cached profile falls through to forget(), which erases the
        // stored token as well.
        if (std::optional<Json> cached = co_await m_store.readProfile()) {
            m_profile = Profile(std::move(*cached));
            set(SessionStatus::signedIn);
            co_return;
        }
    }
    co_await forget();
    set(SessionStatus::signedOut);
}

QCoro::Task<void> SessionController::login(QString identifier, QString password)
{
    // Request values are made before co_await: GCC 12 mishandles braced
    // temporaries inside a co_await expression.
    m_error.reset();
    // Only the identifier is trimmed; spaces at the ends of a password may belong to it.
    t1api::Login request{identifier.trimmed(), password};
    const t1api::AuthResult reply = co_await m_client.authLogin(std::move(request));
    // mfaRequired is optional, and an absent value does not equal true. Such a reply, like one
    // without an mfaToken, goes on to complete() and is judged by its token.
    if (reply.mfaRequired == true && reply.mfaToken) {
        MfaChallenge challenge{*reply.mfaToken, {}};
        for (t1api::AuthResultMethods m : reply.methods.value_or(QList<t1api::AuthResultMethods>())) {
            if (m != t1api::AuthResultMethods::unknown)
                challenge.methods.append(t1api::memberName(m));
        }
        m_challenge = std::move(challenge);
        set(SessionStatus::mfaRequired);
        co_return;
    }
    co_await complete(reply.token);
}

QCoro::Task<void> SessionController::sendMfaCode(QString methodName)
{
    if (!m_challenge)
        co_return;
    // The same call as in verifyMfa(), but with no code in it.
    t1api::TwoFactor request{m_challenge->mfaToken, method(methodName), std::nullopt};
    co_await m_client.authTwoFactor(std::move(request));
}

QCoro::Task<void> SessionController::verifyMfa(QString methodName, QString code)
{
    if (!m_challenge)
        co_return;
    m_error.reset();
    t1api::TwoFactor request{m_challenge->mfaToken, method(methodName), code};
    // A refused code throws here, before the try, so the challenge and the status stay as they
    // are.
    const t1api::AuthResult reply = co_await m_client.authTwoFactor(std::move(request));
    // complete() drops m_challenge only after the token is stored, so whether it is still set
    // tells a failure before that point from a later one.
    std::exception_ptr failure;
    try {
        co_await complete(reply.token);
    } catch (...) {
        // Once the token is taken the back office has spent the challenge:
        // staying in mfaRequired would leave a verification page whose
        // verify does nothing. Back to sign-in, with the reason kept for that
        // page. (A reply without a token leaves the challenge standing.)
        if (m_challenge)
            throw;
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const t1api::T1ApiException& e) {
            // Only an API failure can be kept for the page; other kinds leave m_error empty, yet
            // are thrown to the caller all the same.
            m_error = e;
        } catch (...) {
        }
        set(SessionStatus::signedOut);
        std::rethrow_exception(failure);
    }
}

void SessionController::cancelMfa()
{
    m_error.reset();
    m_challenge.reset();
    set(SessionStatus::signedOut);
}

QCoro::Task<void> SessionController::logout()
{
    m_error.reset();
    try {
        co_await m_client.authLogout();
    } catch (const t1api::T1ApiException&) {
        // Offline, an expired token or a server error: the local sign-out
        // below happens all the same.
    }
    co_await forget();
    set(SessionStatus::signedOut);
}

QCoro::Task<void> SessionController::complete(std::optional<QString> token)
{
    // An empty token counts as none. This throws before the client, the store or the status is
    // touched; 200 because the request itself succeeded.
    if (!token || token->isEmpty()) {
        throw t1api::T1ApiException(
            200, QStringLiteral("auth.no_token"),
            {.messageAr = QStringLiteral("لم يُرجع الخادم رمز جلسة لهذا التطبيق. حدّث التطبيق أو تواصل مع الدعم."),
             .messageEn = QStringLiteral("The server did not return a session token for this app. Update the app or contact support.")});
    }
    m_client.setToken(token);
    co_await m_store.writeToken(*token);
    m_challenge.reset();
    co_await loadProfile();
    set(SessionStatus::signedIn);
}

QCoro::Task<void> SessionController::loadProfile()
{
    Json reply = co_await m_client.profile();
    // A reply of another kind becomes {}, which gives an empty name and still passes the object
    // check in readProfile(). A request that throws has by now left the cached profile untouched,
    // which restore() relies on when offline.
    if (!reply.is_object())
        reply = Json::object();
    m_profile = Profile(reply);
    co_await m_store.writeProfile(std::move(reply));
}

QCoro::Task<void> SessionController::forget()
{
    // Memory is cleared before storage, so the client has lost the token even if clear() throws.
    // The status is left to the caller.
    m_client.setToken(std::nullopt);
    m_profile.reset();
    m_challenge.reset();
    co_await m_store.clear();
}

// Emits even when the status stays the same, so listeners must not take each signal for a
// transition.
void SessionController::set(SessionStatus status)
{
    m_status = status;
    emit changed();
}

t1api::TwoFactorMethod SessionController::method(const QString& name)
{
    using t1api::TwoFactorMethod;
    for (TwoFactorMethod m : {TwoFactorMethod::totp, TwoFactorMethod::whatsapp, TwoFactorMethod::sms}) {
        if (t1api::memberName(m) == name)
            return m;
    }
    // A name that matches none is not refused here; the request goes out with unknown.
    return TwoFactorMethod::unknown;
}

} // namespace pos
