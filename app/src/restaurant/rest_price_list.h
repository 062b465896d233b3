#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pos {

// A restaurant price list from the setup: prices by product, in quantity
// tiers, for some order types and channels.
struct PriceList {
    struct Item {
        Dec minQty = Dec::one();
        Dec price = Dec::zero();
        QString productId = {};
    };

    QString id = {};
    QString name = {};
    // Order-type wire values; empty: every type.
    QStringList orderTypes = {};
    // Empty: every channel.
    QStringList channels = {};
    std::vector<Item> items = {};

    // The price of the product's largest tier whose minimum quantity the
    // quantity reaches (none counts as 1; the first of equal tiers wins), or
    // none when no tier applies.
    std::optional<Dec> priceOf(const QString& productId, const std::optional<Dec>& qty) const;
    // Whether the list serves an order of this type (wire value) taken
    // through this channel ("kiosk" or "pos"); a channel list may also name
    // order types.
    bool fits(const QString& orderTypeWire, const QString& channel) const;

    // TypeError when "orderTypes", "channels" or "items" is not a list,
    // FormatError when a tier's "minQty" or "price" is not a decimal.
    static PriceList fromJson(const Json& json);
};

} // namespace pos
