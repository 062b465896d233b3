/*
 * Converts an AuthResult to and from JSON and derives its text form and hash. Reading and writing
 * go key by key, and toString works on the output of toJson, so both show the same fields. The
 * hash builds its own array instead.
 */
#include "t1_api/auth_result.h"

#include "t1_api/t1_json_readers.h"

#include <cmath>
#include <limits>

namespace t1api {
namespace {

const QString kModel = QStringLiteral("AuthResult");

QList<AuthResultMethods> readMethods(const Json& value)
{
    return t1List(value, authResultMethodFromJson);
}

// 300.0 goes out as 300 and 2.5 stays 2.5. The bound lies below 2^53, where doubles still hold
// every integer exactly, and well inside int64. NaN and infinity fail the test and stay doubles.
Json numberJson(double value)
{
    // Whole numbers go back out as integers, as they came.
    if (std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return Json(static_cast<std::int64_t>(value));
    return Json(value);
}

} // namespace

AuthResult AuthResult::fromJson(const Json& json)
{
    AuthResult r;
    r.ok = t1Req(kModel, json, "ok", t1Bool);
    r.mfaRequired = t1Opt(kModel, json, "mfaRequired", t1Bool);
    r.mfaToken = t1Opt(kModel, json, "mfaToken", t1Str);
    r.methods = t1Opt(kModel, json, "methods", readMethods);
    r.token = t1Opt(kModel, json, "token", t1Str);
    r.verifiedToken = t1Opt(kModel, json, "verifiedToken", t1Str);
    r.resetToken = t1Opt(kModel, json, "resetToken", t1Str);
    r.sent = t1Opt(kModel, json, "sent", t1Bool);
    r.channel = t1Opt(kModel, json, "channel", t1Str);
    r.expiresInSec = t1Opt(kModel, json, "expiresInSec", t1Num);
    return r;
}

Json AuthResult::toJson() const
{
    Json json{{"ok", ok}};
    // These checks ask whether a value is present, not whether it is true: a present false is
    // written.
    if (mfaRequired)
        json["mfaRequired"] = *mfaRequired;
    if (mfaToken)
        json["mfaToken"] = utf8(*mfaToken);
    if (methods) {
        Json list = Json::array();
        // The namespace is spelled out because a bare toJson would find the member function here.
        for (AuthResultMethods m : *methods)
            list.push_back(t1api::toJson(m));
        json["methods"] = list;
    }
    if (token)
        json["token"] = utf8(*token);
    if (verifiedToken)
        json["verifiedToken"] = utf8(*verifiedToken);
    if (resetToken)
        json["resetToken"] = utf8(*resetToken);
    if (sent)
        json["sent"] = *sent;
    if (channel)
        json["channel"] = utf8(*channel);
    if (expiresInSec)
        json["expiresInSec"] = numberJson(*expiresInSec);
    return json;
}

// toJson holds the tokens in the clear, so a new secret field must also be added to this list of
// masked keys.
QString AuthResult::toString() const
{
    return t1Describe(kModel, toJson(),
                      {QStringLiteral("mfaToken"), QStringLiteral("token"), QStringLiteral("verifiedToken"),
                       QStringLiteral("resetToken")});
}

std::size_t AuthResult::hash() const
{
    auto text = [](const std::optional<QString>& t) { return t ? Json(utf8(*t)) : Json(); };
    auto flag = [](const std::optional<bool>& b) { return b ? Json(*b) : Json(); };
    // Absent methods stay null while an empty list becomes [], so the two enter the hash
    // differently.
    Json methodList;
    if (methods) {
        methodList = Json::array();
        for (AuthResultMethods m : *methods)
            methodList.push_back(int(m));
    }
    // Each field keeps its position, with null for an absent one, so the same text in `token` and
    // in `resetToken` gives different arrays.
    return t1Hash(Json::array({ok, flag(mfaRequired), text(mfaToken), methodList, text(token), text(verifiedToken),
                               text(resetToken), flag(sent), text(channel),
                               expiresInSec ? Json(*expiresInSec) : Json()}));
}

} // namespace t1api
