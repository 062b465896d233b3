#pragma once

#include "core/json.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace pos {

// A sellable variation of a product (a size, a colour), read from a row of
// the catalog scope "variants".
struct Variant {
    QString id;
    QString productId;
    QString sku;
    // Attribute name → value, in the row's order.
    QList<QPair<QString, QString>> attributes;
    std::optional<QString> salePrice;

    // None for an archived row.
    static std::optional<Variant> fromRow(const Json& row);

    // The attribute values that are not blank, joined with " / "; the SKU
    // when there is none.
    QString label() const;
};

} // namespace pos
