/*
 * Maps each account call to a path and awaits the inherited request functions. Login and
 * two-factor replies are read into an AuthResult by one shared reader; logout and profile hand
 * back the JSON as it is.
 */
#include "t1_api/t1_api_client.h"

#include "t1_api/t1_json_readers.h"

namespace t1api {
namespace {

AuthResult readAuthResult(const Json& json)
{
    return AuthResult::fromJson(t1Map(json));
}

} // namespace

// Taken by value, so the coroutine's frame owns the login across suspensions.
QCoro::Task<AuthResult> T1ApiClient::authLogin(Login login)
{
    co_return co_await requestAs(QStringLiteral("/v1/auth/login"), login.toJson(), readAuthResult);
}

QCoro::Task<AuthResult> T1ApiClient::authTwoFactor(TwoFactor twoFactor)
{
    co_return co_await requestAs(QStringLiteral("/v1/auth/2fa"), twoFactor.toJson(), readAuthResult);
}

QCoro::Task<Json> T1ApiClient::authLogout()
{
    co_return co_await request(QByteArrayLiteral("POST"), QStringLiteral("/v1/auth/logout"));
}

QCoro::Task<Json> T1ApiClient::profile()
{
    co_return co_await request(QByteArrayLiteral("GET"), QStringLiteral("/v1/me"));
}

} // namespace t1api
