#pragma once

#include "t1_api/t1_json.h"

#include <QString>

#include <cstddef>

namespace t1api {

// Request of POST /v1/auth/login. Its text form masks the password.
struct Login {
    QString identifier;
    QString password;

    Json toJson() const;
    QString toString() const;
    std::size_t hash() const;
    bool operator==(const Login&) const = default;
};

} // namespace t1api
