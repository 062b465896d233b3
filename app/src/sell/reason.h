#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// A reason offered in till dialogs: kind "drawer" for drawer operations,
// "refund" or "return" for refunds (catalog scope "reasons").
struct Reason {
    QString id;
    QString kind;
    QString nameAr;
    std::optional<QString> nameEn;

    static Reason fromRow(const Json& row);
};

} // namespace pos
