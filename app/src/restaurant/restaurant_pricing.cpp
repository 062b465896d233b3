// Menu prices for an order and the choice of its price list.

#include "restaurant/restaurant_controller.h"

#include "core/cashier_session.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/menu_rules.h"
#include "restaurant/rest_json.h"
#include "sell/product.h"

#include "t1_api/t1_api_exception.h"

#include <algorithm>

namespace pos {

// Prices menu products for an order, picks the price list those prices come from, and marks
// products as sold out. A price is looked up by settling on a list id, resolving it among the
// loaded lists and falling back to the product's own sale price when the list gives none. Changing
// an order's list remembers the choice for that order type, reprices the items still new and
// stores the rebuilt order. The remembered choice then steers prices shown before an order exists.
const ProductOptions& RestaurantController::optionsFor(const QString& productId) const
{
    static const ProductOptions none;
    const auto it = m_productOptions.find(productId);
    return it == m_productOptions.end() ? none : it->second;
}

// The returned pointer points into m_priceLists, so it must not be kept across a change to that
// container. An absent id and an id no longer loaded both give null, which callers treat as "use
// the sale price".
const PriceList* RestaurantController::priceList(const std::optional<QString>& id) const
{
    if (!id)
        return nullptr;
    for (const PriceList& list : m_priceLists) {
        if (list.id == *id)
            return &list;
    }
    return nullptr;
}

std::vector<PriceList> RestaurantController::listsFor(OrderType type) const
{
    const QString wire = orderTypeWire(type);
    const QString channel = type == OrderType::kiosk ? QStringLiteral("kiosk") : QStringLiteral("pos");
    std::vector<PriceList> out;
    for (const PriceList& list : m_priceLists) {
        // The default list is offered even when it does not fit the type or channel.
        if ((m_priceListId && list.id == *m_priceListId) || list.fits(wire, channel))
            out.push_back(list);
    }
    return out;
}

std::optional<QString> RestaurantController::rememberedList(OrderType type) const
{
    const auto it = m_listByType.find(orderTypeWire(type));
    if (it == m_listByType.end())
        return m_priceListId;
    // A remembered id counts only while its list is still offered for this type; otherwise the
    // default applies, which may itself be empty.
    for (const PriceList& list : listsFor(type)) {
        if (list.id == it->second)
            return it->second;
    }
    return m_priceListId;
}

// An order uses its own list or the default, never the one remembered for its type. Without an
// order, the remembered list decides, with takeaway assumed when no type is given. Quantity
// matters because a list may price by it; a missing one counts as one.
Dec RestaurantController::basePrice(const Product& product, const RestOrder* order, const std::optional<Dec>& qty,
                                    const std::optional<OrderType>& type) const
{
    const std::optional<QString> listId =
        order ? (order->priceListId ? order->priceListId : m_priceListId)
              : rememberedList(type.value_or(OrderType::takeaway));
    if (const PriceList* list = priceList(listId)) {
        if (const std::optional<Dec> price = list->priceOf(product.id, qty.value_or(Dec::one())))
            return *price;
    }
    return Dec::parse(product.salePrice);
}

bool RestaurantController::needsPriceList(const RestOrder* order, const std::optional<OrderType>& type) const
{
    if (!m_requirePriceList || m_priceLists.empty())
        return false;
    const std::optional<QString> chosen =
        order ? order->priceListId : rememberedList(type.value_or(OrderType::takeaway));
    return !chosen && !m_priceListId;
}

QString RestaurantController::menuPrice(const Product& product, const std::optional<QString>& localId,
                                        const std::optional<OrderType>& type) const
{
    // An unknown local id is handled like no id at all, so the price then follows the type.
    const auto it = localId ? m_orders.find(*localId) : m_orders.end();
    const RestOrder* order = it == m_orders.end() ? nullptr : &it->second;
    return basePrice(product, order, std::nullopt, type).toFixed(2);
}

void RestaurantController::setPriceList(const QString& localId, const std::optional<QString>& priceListId)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        return;
    // A create operation still in the queue locks the list just as an assigned id does, even
    // though the order has no id yet.
    const bool created = std::any_of(m_queue.begin(), m_queue.end(), [&](const auto& op) {
        return op->orderLocalId == localId && op->kind == u"create";
    });
    if (order->id || created)
        throw PosError::fromCode(QStringLiteral("order.price_list_locked"));

    // Choosing no list keeps the one remembered for the type.
    if (priceListId)
        m_listByType[orderTypeWire(order->type)] = *priceListId;
    savePrefs();

    // With no list chosen, items are priced from the default while the order stores null, matching
    // how basePrice resolves such an order later.
    const PriceList* list = priceList(priceListId ? priceListId : m_priceListId);
    Json items = Json::array();
    for (const RestItem& item : order->items) {
        // Items that are not new, have no product id or are gone from the catalog keep their
        // stored prices.
        const Product* product = item.isNew() && item.productId ? m_pos.catalog().productById(*item.productId) : nullptr;
        if (!product) {
            items.push_back(item.toJson());
            continue;
        }
        std::optional<Dec> base = list ? list->priceOf(product->id, item.qty) : std::nullopt;
        if (!base)
            base = Dec::parse(product->salePrice);
        std::vector<ModifierPick> picks;
        for (const Json& modifier : item.modifiers)
            picks.push_back({.modifierId = restjson::s(restjson::at(modifier, "modifierId")),
                             .qty = static_cast<int>(restjson::modifierQty(modifier).value_or(1))});
        std::vector<ComboPick> combo;
        for (const Json& pick : item.combo)
            combo.push_back({.slotId = restjson::s(restjson::at(pick, "slotId")),
                             .productId = restjson::s(restjson::at(pick, "productId"))});
        const PricedItem priced = priceItem(*base, combo, optionsFor(product->id), picks, item.qty);
        // The modifier maps stay as they are: their prices come from the
        // options, not from the list.
        Json form = item.toJson();
        form["unitPrice"] = utf8(priced.unitPrice.toString());
        form["lineTotal"] = utf8(priced.lineTotal.toFixed(2));
        items.push_back(std::move(form));
    }
    Json form = order->toJson();
    form["items"] = std::move(items);
    form["priceListId"] = restjson::textOrNull(priceListId);
    put(RestOrder::fromJson(form));
}

QCoro::Task<void> RestaurantController::setSoldOut(QString productId, bool soldOut)
{
    const CashierSession user = staff();
    if (!user.can(QStringLiteral("pos.sell")))
        throw need(QStringLiteral("perm"));
    if (!m_pos.online())
        throw onlineRequired();
    // The flag is shared and held by the coroutine itself, so it can still be read after the
    // controller is destroyed during the wait. Members may be touched only after checking it.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        // The call takes availability, the inverse of the argument: soldOut true sends false.
        co_await api().setAvailability(productId, !soldOut, user.token);
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return;
        throw fail(e);
    }
    if (!*alive)
        co_return;
    // Reached only once the call has succeeded, so a failure leaves the local set unchanged.
    QSet<QString> next = m_soldOut;
    if (soldOut)
        next.insert(productId);
    else
        next.remove(productId);
    m_soldOut = std::move(next);
    notify();
}

} // namespace pos
