/*
 * Builds a login's request JSON, text form and hash from both fields; the key "password" is
 * spelled in toJson() and toString() alike.
 */
#include "t1_api/login.h"

#include "t1_api/t1_json_readers.h"

namespace t1api {

Json Login::toJson() const
{
    return Json{{"identifier", utf8(identifier)}, {"password", utf8(password)}};
}

QString Login::toString() const
{
    return t1Describe(QStringLiteral("Login"), toJson(), {QStringLiteral("password")});
}

std::size_t Login::hash() const
{
    return t1Hash(Json::array({utf8(identifier), utf8(password)}));
}

} // namespace t1api
