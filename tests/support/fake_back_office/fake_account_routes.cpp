// The account paths: sign-in, second step, sign-out and the profile.
#include "fake_back_office/fake_back_office.h"

namespace pos::test {
namespace {

// The pair routes define the same helper name; the anonymous namespace keeps the two apart at link
// time.
std::string s(const QString& text) { return text.toStdString(); }

// Tolerates bad input: a body that is no object, a missing key or a value of another type, such as
// {"password": 123}, gives an empty string, so the handlers need no type checks of their own.
QString text(const Json& body, const char* key)
{
    auto it = body.is_object() ? body.find(key) : body.end();
    if (!body.is_object() || it == body.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

FakeReply unauthenticated()
{
    return FakeReply::error(401, QStringLiteral("auth.unauthenticated"),
                            QStringLiteral("انتهت الجلسة. سجّل الدخول من جديد."),
                            QStringLiteral("Your session has ended. Sign in again."));
}

Json stringList(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& item : list)
        out.push_back(s(item));
    return out;
}

// Makes two credentials for one user: the token in the body, sent back as a bearer, and the sid in
// the cookie. Both are stored before the reply is built, and earlier sign-ins of the account are
// left in the maps.
FakeReply signedIn(FakeBackOfficeState& state, const FakeAccount& account)
{
    const QString token = state.issueToken(QStringLiteral("acc"));
    const QString sid = state.issueToken(QStringLiteral("sid"));
    state.accountTokens.insert(token, account.userId);
    state.sessions.insert(sid, account.userId);
    return FakeReply::json(Json{{"ok", true}, {"token", s(token)}})
        .withHeader("set-cookie", "t1_session=" + sid.toUtf8() + "; Path=/; HttpOnly; SameSite=Lax");
}

QString sessionCookie(const FakeRequest& request)
{
    const QByteArray cookies = request.header("cookie").value_or(QByteArray());
    // A header such as "a=1; t1_session=X" splits into "a=1" and " t1_session=X"; the trim removes
    // the space that would defeat startsWith(). The 11 is the length of "t1_session=", so X is
    // what remains.
    for (const QByteArray& part : cookies.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.startsWith("t1_session="))
            return QString::fromUtf8(p.mid(11));
    }
    return {};
}

} // namespace

void installAccountRoutes(FakeBackOffice& office)
{
    FakeBackOfficeState& state = office.state();

    office.route("POST", QStringLiteral("/v1/auth/login"), [&state](FakeRequest& request) {
        const Json body = request.json();
        FakeAccount* account = state.accountByIdentifier(text(body, "identifier"));
        // An unknown identifier and a wrong password get one and the same answer. The null test
        // has to come first, as the second half reads the account.
        if (!account || account->password != text(body, "password")) {
            return FakeReply::error(401, QStringLiteral("auth.invalid_credentials"),
                                    QStringLiteral("البريد أو كلمة المرور غير صحيحة."),
                                    QStringLiteral("Wrong email or password."));
        }
        // With a second step pending neither token nor cookie is issued; the mfaToken only links
        // the next request to this user.
        if (!account->mfaMethods.isEmpty()) {
            const QString mfaToken = state.issueToken(QStringLiteral("mfa"));
            state.mfaTokens.insert(mfaToken, account->userId);
            return FakeReply::json(Json{{"ok", true},
                                        {"mfaRequired", true},
                                        {"mfaToken", s(mfaToken)},
                                        {"methods", stringList(account->mfaMethods)}});
        }
        return signedIn(state, *account);
    });

    office.route("POST", QStringLiteral("/v1/auth/2fa"), [&state](FakeRequest& request) {
        const Json body = request.json();
        const QString userId = state.mfaTokens.value(text(body, "mfaToken"));
        FakeAccount* account = state.account(userId);
        if (!account) {
            return FakeReply::error(401, QStringLiteral("auth.mfa_expired"),
                                    QStringLiteral("انتهت صلاحية التحقق. سجّل الدخول من جديد."),
                                    QStringLiteral("The verification expired. Sign in again."));
        }
        const QString method = text(body, "method");
        // One path serves two calls. Without a code the request is for sending one: nothing
        // changes in the state, and the mfaToken stays usable for the call that brings the code.
        if (!body.contains("code")) {
            return FakeReply::json(Json{{"ok", true}, {"sent", true}, {"channel", s(method)}, {"expiresInSec", 300}});
        }
        if (text(body, "code") != account->mfaCode) {
            return FakeReply::error(422, QStringLiteral("auth.mfa_code_invalid"),
                                    QStringLiteral("رمز التحقق غير صحيح."),
                                    QStringLiteral("The verification code is wrong."));
        }
        // Removed only on success: after a wrong code the client can try again with the same
        // mfaToken, while after a right one a repeat no longer finds its user.
        state.mfaTokens.remove(text(body, "mfaToken"));
        return signedIn(state, *account);
    });

    office.route("POST", QStringLiteral("/v1/auth/logout"), [&state](FakeRequest& request) {
        // Bearer and cookie are dropped separately, each only if sent. Removing an unknown key
        // does nothing, so signing out twice is answered with ok as well.
        state.accountTokens.remove(request.bearer());
        state.sessions.remove(sessionCookie(request));
        return FakeReply::json(Json{{"ok", true}})
            .withHeader("set-cookie", "t1_session=; Path=/; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT");
    });

    // Accounts and staff share the profile path: an account sees its tenant,
    // a staff member (token of the PIN sign-in) its permissions.
    office.route("GET", QStringLiteral("/v1/me"), [&state](FakeRequest& request) {
        const QString bearer = request.bearer();
        QString accountId = state.accountTokens.value(bearer);
        // The cookie is read only when no bearer came: a stale bearer next to a good cookie is not
        // rescued by it.
        if (bearer.isEmpty())
            accountId = state.sessions.value(sessionCookie(request));
        if (const FakeAccount* account = state.account(accountId)) {
            Json profile{{"user", {{"id", s(account->userId)}, {"name", s(account->name)},
                                   {"email", s(account->email)}, {"phone", s(account->phone)}}}};
            // Without a matching tenant the key is left out, not sent as null.
            if (const FakeTenant* tenant = state.tenant(account->tenantId)) {
                profile["tenant"] = {{"id", s(tenant->id)}, {"nameAr", s(tenant->nameAr)},
                                     {"nameEn", s(tenant->nameEn)}};
            }
            profile["permissions"] = stringList(account->permissions);
            profile["isOwner"] = account->isOwner;
            return FakeReply::json(profile);
        }
        if (const FakeStaff* member = state.staffMember(state.staffTokens.value(bearer))) {
            return FakeReply::json(Json{{"user", {{"id", s(member->userId)}, {"name", s(member->name)}}},
                                        {"permissions", stringList(member->permissions)},
                                        {"isOwner", member->isOwner}});
        }
        return unauthenticated();
    });
}

} // namespace pos::test
