/*
 * Builds the request body in toJson and reuses it for the masked log text, while hash covers the
 * same three fields.
 */
#include "t1_api/two_factor.h"

#include "t1_api/t1_json_readers.h"

namespace t1api {

Json TwoFactor::toJson() const
{
    Json json{{"mfaToken", utf8(mfaToken)}, {"method", t1api::toJson(method)}};
    if (code)
        json["code"] = utf8(*code);
    return json;
}

QString TwoFactor::toString() const
{
    return t1Describe(QStringLiteral("TwoFactor"), toJson(), {QStringLiteral("mfaToken"), QStringLiteral("code")});
}

std::size_t TwoFactor::hash() const
{
    // An absent code takes its place as null, so the array keeps three elements.
    return t1Hash(Json::array({utf8(mfaToken), t1api::toJson(method), code ? Json(utf8(*code)) : Json()}));
}

} // namespace t1api
