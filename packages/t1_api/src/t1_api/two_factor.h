#pragma once

#include "t1_api/t1_json.h"
#include "t1_api/two_factor_method.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace t1api {

// Request of POST /v1/auth/2fa: asks for a code (no code) or sends one. Its
// text form masks the token and the code.
struct TwoFactor {
    QString mfaToken;
    TwoFactorMethod method = TwoFactorMethod::unknown;
    std::optional<QString> code;

    // "code" only when present; "method" null for `unknown`.
    Json toJson() const;
    QString toString() const;
    std::size_t hash() const;
    bool operator==(const TwoFactor&) const = default;
};

} // namespace t1api
