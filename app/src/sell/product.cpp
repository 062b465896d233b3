/*
 * Turns a stored product row into a Product for one branch, then answers from its kept texts how
 * it is tracked, whether its numbers and exemption code can be used, and what a unit costs. Prices
 * and factors stay decimal text from the row on, and are parsed only when badNumber checks them or
 * priceFor multiplies them. The two must agree on which texts matter: a text priceFor comes to
 * parse has to be checked in badNumber too.
 */
#include "sell/product.h"

#include "core/dec.h"
#include "core/tax_category.h"
#include "core/json_read.h"

namespace pos {

namespace {

// A value that is not a list gives no barcodes, and an element that is not an object is skipped,
// so one odd entry does not cost the product its other codes.
QList<BarcodeEntry> readBarcodes(const Json& value)
{
    QList<BarcodeEntry> out;
    if (!value.is_array())
        return out;
    for (const auto& element : value) {
        if (!element.is_object())
            continue;
        out.append({rows::textAt(element, "code"), rows::optionalTextAt(element, "unitId"), rows::optionalTextAt(element, "variantId")});
    }
    return out;
}

QList<ProductUnit> readUnits(const Json& value)
{
    QList<ProductUnit> out;
    if (!value.is_array())
        return out;
    for (const auto& element : value) {
        if (!element.is_object())
            continue;
        out.append({rows::textAt(element, "unitId"), rows::textAt(element, "factor"), rows::optionalTextAt(element, "salePrice")});
    }
    return out;
}

bool availableIn(const Json& row, const std::optional<QString>& branchId)
{
    const Json& branches = rows::field(row, "available_branches");
    // No branch, no list or an empty list means no limit. With ["b1"] the product is sold in b1
    // and left out for b2.
    if (!branchId || !branches.is_array() || branches.empty())
        return true;
    return rows::textList(branches).contains(*branchId);
}

QString readSalePrice(const Json& row, const std::optional<QString>& branchId)
{
    std::optional<QString> price;
    if (branchId) {
        const Json& branchPrices = rows::field(row, "branch_prices");
        price = rows::optionalTextAt(branchPrices, utf8(*branchId).c_str());
    }
    // Only an absent branch price falls back to the general one. A branch price of "0" is kept, so
    // it wins over a sale_price of "5.00".
    QString text = price ? *price : rows::textAt(row, "sale_price");
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace

// The catalog loader reads the same members straight from a row's text
// (sell/product_text.cpp): a member read here must be read there too, and the
// tests that hold both to the same result must know it.
std::optional<Product> Product::fromRow(const Json& row, const std::optional<QString>& branchId)
{
    if (!rows::field(row, "archived_at").is_null())
        return std::nullopt;
    if (rows::isFalse(rows::field(row, "sellable")))
        return std::nullopt;
    if (!availableIn(row, branchId))
        return std::nullopt;

    Product p;
    p.id = rows::textAt(row, "id");
    p.sku = rows::textAt(row, "sku");
    p.nameAr = rows::textAt(row, "name_ar");
    p.nameEn = rows::optionalTextAt(row, "name_en");
    p.type = rows::textAt(row, "type");
    // With "none" as the default, serialTracked and batchTracked are both false for a row that
    // names no tracking.
    p.tracking = rows::optionalTextAt(row, "tracking").value_or(QStringLiteral("none"));
    p.isWeighted = rows::isTrue(rows::field(row, "is_weighted"));
    p.baseUnitId = rows::optionalTextAt(row, "base_unit_id");
    p.categoryId = rows::optionalTextAt(row, "category_id");
    p.salePrice = readSalePrice(row, branchId);
    p.minSalePrice = rows::optionalTextAt(row, "min_sale_price");
    p.tax = TaxSpec::forProduct(rows::optionalTextAt(row, "tax_category"), rows::optionalTextAt(row, "tax_rate"),
                                rows::optionalTextAt(row, "exemption_code"));
    p.barcodes = readBarcodes(rows::field(row, "barcodes"));
    p.units = readUnits(rows::field(row, "units"));
    p.calories = rows::optionalIntAt(row, "calories");
    p.caffeineMg = rows::optionalIntAt(row, "caffeine_mg");
    p.allergens = rows::textList(rows::field(row, "allergens"));
    p.highSalt = rows::isTrue(rows::field(row, "high_salt"));
    p.prepTimeMin = rows::optionalIntAt(row, "prep_time_min");
    return p;
}

bool Product::serialTracked() const
{
    return tracking == QLatin1String("serial") || tracking == QLatin1String("imei");
}

bool Product::batchTracked() const
{
    return tracking == QLatin1String("batch");
}

bool Product::isVariantParent() const
{
    return type == QLatin1String("variant_parent");
}

QString Product::name(bool ar) const
{
    if (!ar && nameEn && !nameEn->isEmpty())
        return *nameEn;
    return nameAr;
}

// Checks run in a fixed order (sale price, tax rate, then units in row order) and stop at the
// first fault, so a product with several bad numbers reports one.
std::optional<QString> Product::badNumber() const
{
    const auto bad = [](const QString& field, const QString& text) -> std::optional<QString> {
        if (Dec::tryParse(text))
            return std::nullopt;
        return field + QStringLiteral(": ") + text;
    };
    if (auto fault = bad(QStringLiteral("sale_price"), salePrice))
        return fault;
    if (tax.category() == TaxCategory::S) {
        if (auto fault = bad(QStringLiteral("tax_rate"), tax.percent()))
            return fault;
    }
    // The factor is checked only where priceFor would use it. A unit "box" with the price "20.00"
    // passes with the factor "x"; without a price it gives "units[box].factor: x".
    for (const auto& unit : units) {
        const auto fault = unit.salePrice ? bad(QStringLiteral("units[%1].salePrice").arg(unit.unitId), *unit.salePrice)
                                          : bad(QStringLiteral("units[%1].factor").arg(unit.unitId), unit.factor);
        if (fault)
            return fault;
    }
    return std::nullopt;
}

std::optional<QString> Product::missingExemption() const
{
    if (tax.category() == TaxCategory::S)
        return std::nullopt;
    // A code of blanks alone counts as missing.
    const std::optional<QString>& code = tax.exemptionCode();
    if (code && !code->trimmed().isEmpty())
        return std::nullopt;
    return QStringLiteral("exemption_code: missing for ") + taxCategoryName(tax.category());
}

QString Product::priceFor(const std::optional<QString>& unitId) const
{
    if (!unitId || unitId == baseUnitId)
        return salePrice;
    for (const auto& unit : units) {
        if (unit.unitId != *unitId)
            continue;
        if (unit.salePrice)
            return *unit.salePrice;
        // A sale price of "2.50" and a factor of "12" give "30.00". Both texts were checked if
        // badNumber returned none, so neither parse throws then.
        return (Dec::parse(salePrice) * Dec::parse(unit.factor)).toFixed(2);
    }
    // A unit the product does not list is charged at the base unit's sale price, with no error to
    // tell the caller.
    return salePrice;
}

} // namespace pos
