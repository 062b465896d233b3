/*
 * Maps the VAT categories to their one-letter names and back; an unknown name yields no value,
 * which leaves the fallback to the caller.
 */
#include "core/tax_category.h"

namespace pos {

QString taxCategoryName(TaxCategory category)
{
    switch (category) {
    case TaxCategory::S:
        return QStringLiteral("S");
    case TaxCategory::Z:
        return QStringLiteral("Z");
    case TaxCategory::E:
        return QStringLiteral("E");
    case TaxCategory::O:
        return QStringLiteral("O");
    }
    // Reached only by a value outside the enumerators, since the switch returns for each of them.
    return QStringLiteral("S");
}

std::optional<TaxCategory> parseTaxCategory(const QString& name)
{
    if (name == QLatin1String("S"))
        return TaxCategory::S;
    if (name == QLatin1String("Z"))
        return TaxCategory::Z;
    if (name == QLatin1String("E"))
        return TaxCategory::E;
    if (name == QLatin1String("O"))
        return TaxCategory::O;
    return std::nullopt;
}

} // namespace pos
