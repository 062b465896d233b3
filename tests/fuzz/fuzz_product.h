/*
 * Flattens a product, or its absence, into a single string, so that two ways of reading the same
 * row can be compared with a plain text comparison and a difference in any field written here
 * shows up.
 */
#pragma once

// What the product targets compare: a product as one text.

#include "sell/product.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

namespace t1fuzz {

// Every field of a product, or "not sold".
inline QString describe(const std::optional<pos::Product>& p)
{
    if (!p)
        return QStringLiteral("not sold");
    // Present texts are quoted so that an empty one, written as '', stays distinct from a missing
    // one, written as none. Other optional values go through QString::number.
    const auto opt = [](const auto& value) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<QString>>)
            return value ? QStringLiteral("'") + *value + QStringLiteral("'") : QStringLiteral("none");
        else
            return value ? QString::number(*value) : QStringLiteral("none");
    };
    QStringList parts{p->id, p->sku, p->nameAr, opt(p->nameEn), p->type, p->tracking,
                      p->isWeighted ? QStringLiteral("weighed") : QStringLiteral("counted"), opt(p->baseUnitId),
                      opt(p->categoryId), p->salePrice, opt(p->minSalePrice), QString::number(int(p->tax.category())),
                      p->tax.percent(), opt(p->tax.exemptionCode())};
    for (const pos::BarcodeEntry& b : p->barcodes)
        parts << b.code << opt(b.unitId) << opt(b.variantId);
    for (const pos::ProductUnit& u : p->units)
        parts << u.unitId << u.factor << opt(u.salePrice);
    parts << opt(p->calories) << opt(p->caffeineMg) << p->allergens.join(QLatin1Char('|'))
          << (p->highSalt ? QStringLiteral("salty") : QStringLiteral("-")) << opt(p->prepTimeMin);
    // A control character separates the parts, since ordinary punctuation could occur inside a
    // name or code and blur where one field ends.
    return parts.join(QLatin1Char('\x1f'));
}

} // namespace t1fuzz
