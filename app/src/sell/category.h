#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// A product category shown in the category bar (catalog scope "categories").
struct Category {
    QString id;
    QString nameAr;
    std::optional<QString> nameEn;
    // Display order; 0 when the row has none.
    qint64 sort = 0;

    static Category fromRow(const Json& row);
};

} // namespace pos
