#pragma once

#include "t1_api/t1_json.h"

#include <QString>

#include <optional>

namespace t1api {

// How a second sign-in step is done. The app sends TwoFactorMethod and reads
// AuthResultMethods from sign-in replies; both travel by their wire texts and
// `unknown` has none (it goes out as null).
enum class TwoFactorMethod { totp, whatsapp, sms, unknown };
enum class AuthResultMethods { totp, whatsapp, sms, unknown };

std::optional<QString> wireText(TwoFactorMethod method);
std::optional<QString> wireText(AuthResultMethods method);
// The member's name ("sms", "unknown").
QString memberName(TwoFactorMethod method);
QString memberName(AuthResultMethods method);
// "TwoFactorMethod.sms"
QString toString(TwoFactorMethod method);
QString toString(AuthResultMethods method);
// The wire text, or null for `unknown`.
Json toJson(TwoFactorMethod method);
Json toJson(AuthResultMethods method);

// The member whose wire text matches; anything else (another text, a number,
// null) reads as `unknown`.
AuthResultMethods authResultMethodFromJson(const Json& value);

} // namespace t1api
