/*
 * Reads a stored customer row into a Customer, writes one out as JSON, and decides from its texts
 * which invoice and which name the buyer gets. toJson writes under the keys fromRow reads, so a
 * key changed in one must change in the other. The invoice choice builds on isBusiness and
 * crNumber.
 */
#include "sell/customer.h"

#include "core/json_read.h"

namespace pos {

std::optional<Customer> Customer::fromRow(const Json& row)
{
    if (!rows::field(row, "archived_at").is_null())
        return std::nullopt;
    Customer c;
    c.id = rows::textAt(row, "id");
    c.code = rows::textAt(row, "code");
    c.kind = rows::textAt(row, "kind");
    c.nameAr = rows::textAt(row, "name_ar");
    c.nameEn = rows::optionalTextAt(row, "name_en");
    c.phone = rows::optionalTextAt(row, "phone");
    c.vatNumber = rows::optionalTextAt(row, "vat_number");
    c.creditLimit = rows::optionalTextAt(row, "credit_limit");
    // Any value other than null blocks the customer; what it says is not read.
    c.blocked = !rows::field(row, "blocked_at").is_null();
    c.otherIdScheme = rows::optionalTextAt(row, "other_id_scheme");
    c.otherId = rows::optionalTextAt(row, "other_id");
    c.priceListId = rows::optionalTextAt(row, "price_list_id");
    return c;
}

Json Customer::toJson() const
{
    Json j = Json::object();
    j["id"] = utf8(id);
    j["code"] = utf8(code);
    j["kind"] = utf8(kind);
    j["name_ar"] = utf8(nameAr);
    j["name_en"] = textOrNull(nameEn);
    j["phone"] = textOrNull(phone);
    j["vat_number"] = textOrNull(vatNumber);
    j["credit_limit"] = textOrNull(creditLimit);
    j["other_id_scheme"] = textOrNull(otherIdScheme);
    j["other_id"] = textOrNull(otherId);
    j["price_list_id"] = textOrNull(priceListId);
    return j;
}

bool Customer::isBusiness() const
{
    // The match is exact, so every other non-empty kind is a business; an empty one is not.
    return !kind.isEmpty() && kind != QLatin1String("individual");
}

std::optional<QString> Customer::crNumber() const
{
    // The scheme matches in any letter case, so "crn" passes, but it is not trimmed.
    if (otherIdScheme.value_or(QString()).toUpper() != QLatin1String("CRN"))
        return std::nullopt;
    const QString number = otherId.value_or(QString()).trimmed();
    if (number.isEmpty())
        return std::nullopt;
    return number;
}

bool Customer::canTakeStandardInvoice() const
{
    // A VAT number of blanks alone counts as none.
    return isBusiness() && (!vatNumber.value_or(QString()).trimmed().isEmpty() || crNumber().has_value());
}

QString Customer::name(bool ar) const
{
    if (!ar && nameEn && !nameEn->isEmpty())
        return *nameEn;
    return nameAr;
}

} // namespace pos
