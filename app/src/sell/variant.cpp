/*
 * Reads a product variation from a catalog row and builds a label for it, joining the attribute
 * values without their names and falling back to the SKU.
 */
#include "sell/variant.h"

#include "core/json_read.h"

#include <QStringList>

namespace pos {

std::optional<Variant> Variant::fromRow(const Json& row)
{
    if (!rows::field(row, "archived_at").is_null())
        return std::nullopt;
    Variant v;
    v.id = rows::textAt(row, "id");
    v.productId = rows::textAt(row, "product_id");
    v.sku = rows::textAt(row, "sku");
    const Json& attributes = rows::field(row, "attributes");
    if (attributes.is_object()) {
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            v.attributes.append({qstr(it.key()), rows::text(it.value())});
    }
    v.salePrice = rows::optionalTextAt(row, "sale_price");
    return v;
}

QString Variant::label() const
{
    QStringList parts;
    for (const auto& [name, value] : attributes) {
        // Blank values are left out so that no separator stands beside a gap: "M", "" and "Red"
        // give "M / Red".
        if (!value.trimmed().isEmpty())
            parts.append(value);
    }
    return parts.isEmpty() ? sku : parts.join(QStringLiteral(" / "));
}

} // namespace pos
