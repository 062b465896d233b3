#pragma once

#include "core/json.h"

#include <QString>

namespace pos {

// A cart put on hold: the caller's id and the cart's stored form.
struct HeldCart {
    QString id{};
    Json cart = Json::object();

    bool operator==(const HeldCart&) const = default;
};

} // namespace pos
