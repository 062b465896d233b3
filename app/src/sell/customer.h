#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// A buyer (catalog scope "customers"); also the customer of a held cart, kept
// in the form of toJson.
struct Customer {
    QString id;
    QString code;
    // "individual" or a business kind such as "business".
    QString kind;
    QString nameAr;
    std::optional<QString> nameEn;
    std::optional<QString> phone;
    std::optional<QString> vatNumber;
    std::optional<QString> creditLimit;
    bool blocked = false;
    // "CRN" for a commercial registration.
    std::optional<QString> otherIdScheme;
    std::optional<QString> otherId;
    // The customer's own price list.
    std::optional<QString> priceListId;

    // None for an archived row.
    static std::optional<Customer> fromRow(const Json& row);

    // Keys "id", "code", "kind", "name_ar", "name_en", "phone", "vat_number",
    // "credit_limit", "other_id_scheme", "other_id", "price_list_id"; the
    // blocked flag is not kept.
    Json toJson() const;

    bool isBusiness() const;
    // The trimmed commercial registration number when the other id is one.
    std::optional<QString> crNumber() const;
    // A business with a VAT number or a commercial registration may take a
    // standard (business) tax invoice.
    bool canTakeStandardInvoice() const;
    // The Arabic name, or for English the English name when it is set and not
    // empty.
    QString name(bool ar) const;
};

} // namespace pos
