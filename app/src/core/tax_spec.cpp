/*
 * Builds tax specs and the text key that groups them. The percent is stored as given and parsed
 * only when needed, so a malformed one shows up in key(), not on construction.
 */
#include "core/tax_spec.h"

#include "core/dec.h"

namespace pos {

TaxSpec::TaxSpec(TaxCategory category, QString percent, std::optional<QString> exemptionCode)
    : m_category(category)
    , m_percent(std::move(percent))
    , m_exemptionCode(std::move(exemptionCode))
{
}

const TaxSpec& TaxSpec::standard()
{
    static const TaxSpec spec(TaxCategory::S, QStringLiteral("15"));
    return spec;
}

TaxSpec TaxSpec::forProduct(const std::optional<QString>& category, const std::optional<QString>& percent,
    const std::optional<QString>& exemptionCode)
{
    const TaxCategory parsed = category ? parseTaxCategory(*category).value_or(TaxCategory::S) : TaxCategory::S;
    if (parsed != TaxCategory::S)
        return TaxSpec(parsed, QStringLiteral("0"), exemptionCode);
    return TaxSpec(TaxCategory::S, percent.value_or(QStringLiteral("15")), exemptionCode);
}

QString TaxSpec::key() const
{
    // Two fixed places make "15" and "15.0" share the key "S|15.00|", although operator== tells
    // those specs apart.
    return taxCategoryName(m_category) + QLatin1Char('|') + Dec::parse(m_percent).toFixed(2) + QLatin1Char('|')
        + m_exemptionCode.value_or(QString());
}

} // namespace pos
