#pragma once

#include <QString>

#include <optional>

namespace pos {

// VAT category codes; they travel by their names "S", "Z", "E", "O".
enum class TaxCategory {
    S, // standard rate
    Z, // zero-rated
    E, // exempt
    O, // outside the scope of VAT
};

QString taxCategoryName(TaxCategory category);
// The category of exactly that name (upper case), else no value.
std::optional<TaxCategory> parseTaxCategory(const QString& name);

} // namespace pos
