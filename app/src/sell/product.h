#pragma once

#include "core/json.h"
#include "core/tax_spec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pos {

// A code a product is sold under, with the unit and variant it stands for
// (both none for the product itself in its base unit).
struct BarcodeEntry {
    QString code;
    std::optional<QString> unitId;
    std::optional<QString> variantId;
};

// A sale unit of a product besides its base unit.
struct ProductUnit {
    QString unitId;
    // How many base units one such unit holds (decimal text).
    QString factor;
    std::optional<QString> salePrice;
};

// A product sellable on this till (catalog scope "products").
struct Product {
    QString id;
    QString sku;
    QString nameAr;
    std::optional<QString> nameEn;
    // The back office's product type: "stocked", "variant_parent", "composite",
    // "bundle", "recipe", "digital", "service", ...
    QString type;
    // "none", "serial", "imei" or "batch".
    QString tracking;
    bool isWeighted = false;
    std::optional<QString> baseUnitId;
    std::optional<QString> categoryId;
    // Decimal text: the branch price when the branch has one, else the general price.
    QString salePrice;
    std::optional<QString> minSalePrice;
    TaxSpec tax = TaxSpec::standard();
    QList<BarcodeEntry> barcodes;
    QList<ProductUnit> units;
    // Nutrition facts, shown by the restaurant screens only.
    std::optional<qint64> calories;
    std::optional<qint64> caffeineMg;
    QStringList allergens;
    bool highSalt = false;
    std::optional<qint64> prepTimeMin;

    // None when the product is not sold on this till: archived, marked not
    // sellable, or limited to other branches than branchId.
    static std::optional<Product> fromRow(const Json& row, const std::optional<QString>& branchId);

    bool serialTracked() const;
    bool batchTracked() const;
    bool isVariantParent() const;
    QString name(bool ar) const;

    // The first number the till sells the product by that is not a decimal,
    // as "<field>: <text>" (the sale price, the rate of a standard-rated tax,
    // a unit's own price or, without one, its factor); none when all are.
    // Such a product would fail at the counter, so the catalog refuses it.
    std::optional<QString> badNumber() const;
    // A zero-rated, exempt or out-of-scope product must say why on every
    // e-invoice (the exemption reason code): without one it cannot be sold.
    // What is missing, as "exemption_code: missing for Z", or none.
    std::optional<QString> missingExemption() const;

    // The price of one unit (none or the base unit: the sale price); a unit
    // without its own price costs the sale price times its factor, 2 places.
    // Throws FormatError when those texts are not decimals.
    QString priceFor(const std::optional<QString>& unitId) const;
};

} // namespace pos
