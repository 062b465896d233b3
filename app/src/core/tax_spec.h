#pragma once

#include "core/tax_category.h"

#include <QString>

#include <optional>

namespace pos {

// The VAT treatment of a line or allowance: category, rate in percent as a
// decimal text ("15") and the category's exemption reason code, if any.
class TaxSpec {
public:
    TaxSpec(TaxCategory category, QString percent, std::optional<QString> exemptionCode = std::nullopt);

    // Standard rate, 15 %, no exemption code: the tax of anything that has
    // none of its own.
    static const TaxSpec& standard();

    // The tax of a catalog product. "Z", "E" and "O" (exactly) give that
    // category at 0 % whatever percent was given; anything else is standard,
    // at the given percent or 15 when none. The exemption code passes through.
    static TaxSpec forProduct(const std::optional<QString>& category, const std::optional<QString>& percent,
        const std::optional<QString>& exemptionCode = std::nullopt);

    TaxCategory category() const { return m_category; }
    const QString& percent() const { return m_percent; }
    const std::optional<QString>& exemptionCode() const { return m_exemptionCode; }

    // The tax group: "<category>|<percent with 2 places>|<exemption code>",
    // e.g. "S|15.00|". Specs with the same key are one group. Throws
    // FormatError when the percent is not a decimal.
    QString key() const;

    bool operator==(const TaxSpec& other) const = default;

private:
    TaxCategory m_category;
    QString m_percent;
    std::optional<QString> m_exemptionCode;
};

} // namespace pos
