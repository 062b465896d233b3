#include "sell/product.h"

#include "core/dec.h"
#include "sell/row_readers.h"

namespace pos {

namespace {

QList<BarcodeEntry> readBarcodes(const Json& value)
{
    QList<BarcodeEntry> out;
    if (!value.is_array())
        return out;
    for (const auto& element : value) {
        if (!element.is_object())
            continue;
        out.append({rows::s(element, "code"), rows::ns(element, "unitId"), rows::ns(element, "variantId")});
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
        out.append({rows::s(element, "unitId"), rows::s(element, "factor"), rows::ns(element, "salePrice")});
    }
    return out;
}

bool availableIn(const Json& row, const std::optional<QString>& branchId)
{
    const Json& branches = rows::field(row, "available_branches");
    if (!branchId || !branches.is_array() || branches.empty())
        return true;
    return rows::textList(branches).contains(*branchId);
}

QString readSalePrice(const Json& row, const std::optional<QString>& branchId)
{
    std::optional<QString> price;
    if (branchId) {
        const Json& branchPrices = rows::field(row, "branch_prices");
        price = rows::ns(branchPrices, utf8(*branchId).c_str());
    }
    QString text = price ? *price : rows::s(row, "sale_price");
    return text.isEmpty() ? QStringLiteral("0") : text;
}

} // namespace

std::optional<Product> Product::fromRow(const Json& row, const std::optional<QString>& branchId)
{
    if (!rows::field(row, "archived_at").is_null())
        return std::nullopt;
    if (rows::isFalse(rows::field(row, "sellable")))
        return std::nullopt;
    if (!availableIn(row, branchId))
        return std::nullopt;

    Product p;
    p.id = rows::s(row, "id");
    p.sku = rows::s(row, "sku");
    p.nameAr = rows::s(row, "name_ar");
    p.nameEn = rows::ns(row, "name_en");
    p.type = rows::s(row, "type");
    p.tracking = rows::ns(row, "tracking").value_or(QStringLiteral("none"));
    p.isWeighted = rows::isTrue(rows::field(row, "is_weighted"));
    p.baseUnitId = rows::ns(row, "base_unit_id");
    p.categoryId = rows::ns(row, "category_id");
    p.salePrice = readSalePrice(row, branchId);
    p.minSalePrice = rows::ns(row, "min_sale_price");
    p.tax = TaxSpec::forProduct(rows::ns(row, "tax_category"), rows::ns(row, "tax_rate"),
                                rows::ns(row, "exemption_code"));
    p.barcodes = readBarcodes(rows::field(row, "barcodes"));
    p.units = readUnits(rows::field(row, "units"));
    p.calories = rows::ni(row, "calories");
    p.caffeineMg = rows::ni(row, "caffeine_mg");
    p.allergens = rows::textList(rows::field(row, "allergens"));
    p.highSalt = rows::isTrue(rows::field(row, "high_salt"));
    p.prepTimeMin = rows::ni(row, "prep_time_min");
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
    for (const auto& unit : units) {
        const auto fault = unit.salePrice ? bad(QStringLiteral("units[%1].salePrice").arg(unit.unitId), *unit.salePrice)
                                          : bad(QStringLiteral("units[%1].factor").arg(unit.unitId), unit.factor);
        if (fault)
            return fault;
    }
    return std::nullopt;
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
        return (Dec::parse(salePrice) * Dec::parse(unit.factor)).toFixed(2);
    }
    return salePrice;
}

} // namespace pos
