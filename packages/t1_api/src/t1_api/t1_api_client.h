#pragma once

#include "t1_api/auth_result.h"
#include "t1_api/login.h"
#include "t1_api/t1_api_client_base.h"
#include "t1_api/two_factor.h"

namespace t1api {

// The typed client of the back office's account endpoints. Both clients of
// the app (the session client with cookies and the device client without)
// are instances of it; device calls use the inherited request().
class T1ApiClient : public T1ApiClientBase {
public:
    using T1ApiClientBase::T1ApiClientBase;

    // POST /v1/auth/login. A reply that is not a readable AuthResult fails
    // with "response.invalid".
    QCoro::Task<AuthResult> authLogin(Login login);
    // POST /v1/auth/2fa: asks for a code (none given) or checks it.
    QCoro::Task<AuthResult> authTwoFactor(TwoFactor twoFactor);
    // POST /v1/auth/logout; the answer is of no interest to callers.
    QCoro::Task<Json> authLogout();
    // GET /v1/me: the signed-in account's profile.
    QCoro::Task<Json> profile();
};

} // namespace t1api
