#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "core/tax_calc.h"
#include "core/tax_spec.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pos {

// A quantity as it travels: rounded to 4 places, no trailing zeros, no
// trailing point (2.5, 3, 1.2346).
QString qtyWire(const Dec& quantity);

// A unit price as it travels: rounded to 6 places with up to four trailing
// zeros cut, so at least 2 decimals stay (12.50, 1.23456, 7.000001).
QString priceWire(const Dec& price);

// The changes a copy of a line takes; a field left empty keeps its value.
struct CartLineChanges {
    std::optional<QString> batchCode = {};
    std::optional<QString> batchExpiry = {};
    std::optional<QString> batchId = {};
    bool clearDiscount = false;
    bool clearPromo = false;
    std::optional<Dec> discount = {};
    std::optional<Dec> promo = {};
    std::optional<QStringList> promoNames = {};
    std::optional<Dec> quantity = {};
    std::optional<QStringList> serials = {};
    std::optional<QString> unitId = {};
    std::optional<QString> unitLabel = {};
    std::optional<Dec> unitPrice = {};
};

// One line of the sale being built; also the line of held carts and stored
// sale documents (toJson), of the sale payload (toPayload) and the VAT input
// (input). An immutable value: changes make a new line under the same key.
struct CartLine {
    QString key = {};
    // None for a free-text line (custom item, service charge, delivery fee).
    std::optional<QString> productId = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    std::optional<QString> sku = {};
    std::optional<QString> barcode = {};
    Dec quantity = Dec::one();
    // In the document's tax basis (VAT included when the cart's prices are).
    Dec unitPrice = Dec::zero();
    // Manual discount for the whole line.
    std::optional<Dec> discount = {};
    std::optional<QString> unitId = {};
    std::optional<QString> unitLabel = {};
    TaxSpec tax = TaxSpec::standard();
    bool weighed = false;
    std::optional<QString> note = {};
    std::optional<QString> minPrice = {};
    std::optional<QString> description = {};
    std::optional<QString> categoryId = {};
    std::optional<QString> variantId = {};
    std::optional<QString> variantLabel = {};
    // "none", "serial", "imei" or "batch".
    QString tracking = QStringLiteral("none");
    std::optional<QString> productType = {};
    std::optional<QString> batchId = {};
    std::optional<QString> batchCode = {};
    std::optional<QString> batchExpiry = {};
    QStringList serials = {};
    // The line's share of the applied promotions (set by repricing only).
    std::optional<Dec> promo = {};
    QStringList promoNames = {};
    bool promoEligible = false;
    std::optional<QString> sourceLineId = {};
    std::optional<QString> bookingId = {};
    // The price was chosen automatically, so price lists may change it.
    bool listPriced = false;

    // quantity × unit price, exact.
    Dec gross() const;
    // Manual discount plus promotion share.
    Dec totalDiscount() const;
    // round2(gross − total discount).
    Dec lineTotal() const;
    LineInput input() const;
    bool serialTracked() const;
    bool batchTracked() const;
    QString name(bool ar) const;

    CartLine copyWith(const CartLineChanges& changes) const;

    // The stored form, keys in a fixed order.
    Json toJson() const;
    // Throws TypeError for a field of the wrong kind and FormatError
    // ("not a decimal") for a bad quantity or unit price.
    static CartLine fromJson(const Json& json);
    // The line of the sale payload sent to the back office.
    Json toPayload() const;
};

} // namespace pos
