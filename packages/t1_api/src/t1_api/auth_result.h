#pragma once

#include "t1_api/t1_json.h"
#include "t1_api/two_factor_method.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace t1api {

// Reply of both sign-in calls. fromJson throws FormatError naming
// "AuthResult" and the key when a field is missing or of the wrong type.
// The text form masks every token.
struct AuthResult {
    bool ok = false;
    std::optional<bool> mfaRequired;
    std::optional<QString> mfaToken;
    std::optional<QList<AuthResultMethods>> methods;
    std::optional<QString> token;
    std::optional<QString> verifiedToken;
    std::optional<QString> resetToken;
    std::optional<bool> sent;
    std::optional<QString> channel;
    std::optional<double> expiresInSec;

    static AuthResult fromJson(const Json& json);
    // "ok" always, every other key only when present, in field order.
    Json toJson() const;
    QString toString() const;
    std::size_t hash() const;
    bool operator==(const AuthResult&) const = default;
};

} // namespace t1api
