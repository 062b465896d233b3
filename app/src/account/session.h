#pragma once

#include "core/json.h"
#include "core/secret_store.h"

#include "t1_api/t1_api_client.h"
#include "t1_api/t1_api_exception.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

enum class SessionStatus { restoring, signedOut, mfaRequired, signedIn };

// A pending second sign-in step: the reply's token and the offered methods
// ("totp", "whatsapp", "sms"; unknown ones left out), in the reply's order.
struct MfaChallenge {
    QString mfaToken;
    QStringList methods;
};

// The account's profile as GET /v1/me gave it.
class Profile {
public:
    explicit Profile(Json json);

    const Json& json() const { return m_json; }
    // The user's name, else e-mail, else phone, else empty.
    QString name() const;
    // None without a tenant; the Arabic name for Arabic, else the English
    // name falling back to the Arabic one.
    std::optional<QString> tenantName(bool arabic) const;

private:
    const Json* user() const;
    const Json* tenant() const;

    Json m_json;
};

// The account session's secrets in the device's secure storage: the bearer
// token ("t1.session.token") and the last profile ("t1.session.me").
class SecureTokenStore {
public:
    explicit SecureTokenStore(SecretStore& secrets);

    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<void> writeToken(QString token);
    // The cached profile object; none when absent or not a JSON object.
    QCoro::Task<std::optional<Json>> readProfile();
    QCoro::Task<void> writeProfile(Json profile);
    // Deletes the token, then the profile.
    QCoro::Task<void> clear();

    static constexpr const char* kTokenKey = "t1.session.token";
    static constexpr const char* kProfileKey = "t1.session.me";

private:
    SecretStore& m_secrets;
};

// The back-office account signed in on this device (to pair it or to set
// staff PINs; staff PIN sign-in is the till controller's). Signs in with an
// identifier and password, runs the optional second step, keeps the bearer
// token in secure storage, caches the profile, restores the session at start
// (offline from the cache) and signs out. Works on the session client, whose
// token it sets and clears. Emits changed() at every status change.
//
// One operation at a time: the screens disable their actions while busy.
class SessionController : public QObject {
    Q_OBJECT
public:
    SessionController(t1api::T1ApiClient& client, SecureTokenStore store, QObject* parent = nullptr);

    t1api::T1ApiClient& client() const { return m_client; }
    SessionStatus status() const { return m_status; }
    const std::optional<MfaChallenge>& challenge() const { return m_challenge; }
    const std::optional<Profile>& profile() const { return m_profile; }
    // Why the session went back to signedOut on its own (the profile could
    // not be loaded after the second step), for the sign-in page to show;
    // cleared when the next operation starts.
    const std::optional<t1api::T1ApiException>& error() const { return m_error; }

    // Settles the status from the stored token: signedIn when the profile
    // loads (or, offline, from the cached profile), else signedOut with the
    // stored values forgotten. Failures other than T1ApiException propagate
    // and leave the status restoring.
    QCoro::Task<void> restore();
    // Signs in; ends mfaRequired or signedIn. A failure is thrown unchanged
    // and changes nothing ("auth.no_token" when the reply has no token).
    QCoro::Task<void> login(QString identifier, QString password);
    // Asks for a code by the named method; nothing without a challenge.
    QCoro::Task<void> sendMfaCode(QString method);
    // Finishes the second step; a refused code is thrown and keeps the
    // challenge. Nothing without a challenge. When the code is accepted but
    // the profile then fails to load, the spent challenge is dropped, the
    // status goes back to signedOut with error() set and the failure is
    // thrown; the token stays stored, so restore() retries the profile.
    QCoro::Task<void> verifyMfa(QString method, QString code);
    void cancelMfa();
    // Signs out on the back office when it can, and always locally.
    QCoro::Task<void> logout();

signals:
    void changed();

private:
    QCoro::Task<void> complete(std::optional<QString> token);
    QCoro::Task<void> loadProfile();
    QCoro::Task<void> forget();
    void set(SessionStatus status);
    static t1api::TwoFactorMethod method(const QString& name);

    t1api::T1ApiClient& m_client;
    SecureTokenStore m_store;
    SessionStatus m_status = SessionStatus::restoring;
    std::optional<MfaChallenge> m_challenge;
    std::optional<Profile> m_profile;
    std::optional<t1api::T1ApiException> m_error;
};

} // namespace pos
