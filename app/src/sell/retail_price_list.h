#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pos {

// One price of a price list: the product (in a unit, from a quantity on).
struct PriceListItem {
    QString productId;
    std::optional<QString> unitId;
    Dec minQty;
    Dec price;
    std::optional<Dec> minPrice;

    // Missing "minQty" reads as 1, missing "price" as 0; a "minPrice" that is
    // missing, empty or not a decimal reads as none. Throws FormatError when
    // "minQty" or "price" is present but not a decimal.
    static PriceListItem fromJson(const Json& object);
};

// The price a list gives: the list, and its item's price and minimum price.
struct ListPricePick {
    QString listId;
    std::optional<Dec> minPrice;
    Dec price;
};

// A retail price list (catalog scope "price_lists"): special prices for some
// customers, branches or the till channel, valid between two dates.
struct RetailPriceList {
    QString id;
    qint64 priority = 0;
    // "YYYY-MM-DD", inclusive; none means no bound.
    std::optional<QString> validFrom;
    std::optional<QString> validTo;
    bool active = true;
    QStringList customerIds;
    QStringList categories;
    QStringList branchIds;
    QStringList channels;
    QList<PriceListItem> items;
    // Positions in items by product id, in item order; made by fromRow. A
    // list put together by hand without it is searched item by item.
    QHash<QString, QList<qsizetype>> itemsByProduct;

    // None for an archived row. Items that are not objects, or whose quantity
    // or price is unreadable, are skipped so the rest of the list still loads.
    static std::optional<RetailPriceList> fromRow(const Json& row);

    bool validOn(const QString& date) const;
    // Fills itemsByProduct from items.
    void indexItems();
};

// The price of the first list, in order of specificity then priority, that
// has an item for the product, unit and quantity; the largest quantity break
// of that list wins. The customer's own list (by customerPriceListId) counts
// whatever its scope; other lists must be in scope for the customer, branch
// and the "pos" channel. None when no list prices the product.
std::optional<ListPricePick> pickListPrice(const QList<RetailPriceList>& lists,
                                           const std::optional<QString>& baseUnitId,
                                           const std::optional<QString>& branchId,
                                           const std::optional<QString>& customerId,
                                           const std::optional<QString>& customerPriceListId,
                                           const QString& date, const QString& productId, const Dec& quantity,
                                           const std::optional<QString>& unitId);

} // namespace pos
