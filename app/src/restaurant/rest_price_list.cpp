/*
 * Chooses a product's price from quantity tiers, tells whether a list serves an order, and builds
 * lists from the setup's JSON. The lookups only read the loaded fields, so a list can be asked
 * repeatedly and in either order.
 */
#include "restaurant/rest_price_list.h"

#include "restaurant/rest_json.h"

namespace pos {

namespace rj = restjson;

std::optional<Dec> PriceList::priceOf(const QString& productId, const std::optional<Dec>& qty) const
{
    const Dec quantity = qty.value_or(Dec::one());
    const Item* best = nullptr;
    for (const Item& item : items) {
        if (item.productId != productId || item.minQty > quantity)
            continue;
        // Every tier is compared, so they may be stored in any order. With tiers from 1 at 10 and
        // from 5 at 8, quantity 4 gives 10 and quantity 12 gives 8.
        if (!best || item.minQty > best->minQty)
            best = &item;
    }
    return best ? std::optional<Dec>(best->price) : std::nullopt;
}

bool PriceList::fits(const QString& orderTypeWire, const QString& channel) const
{
    if (!orderTypes.isEmpty() && !orderTypes.contains(orderTypeWire))
        return false;
    if (channels.isEmpty())
        return true;
    // Reached only once the order type has passed.
    return channels.contains(channel) || channels.contains(orderTypeWire);
}

PriceList PriceList::fromJson(const Json& json)
{
    const QString what = QStringLiteral("price list");
    PriceList list;
    list.id = rj::s(rj::at(json, "id"));
    list.name = rj::s(rj::at(json, "name"));
    list.orderTypes = rj::texts(rj::at(json, "orderTypes"), "orderTypes", what);
    list.channels = rj::texts(rj::at(json, "channels"), "channels", what);
    for (const Json& element : rj::objects(rj::at(json, "items"), "items", what)) {
        Item item;
        item.minQty = rj::decOf(element, "minQty", "1", what);
        item.price = rj::decOf(element, "price", "0", what);
        item.productId = rj::s(rj::at(element, "productId"));
        list.items.push_back(std::move(item));
    }
    return list;
}

} // namespace pos
