// Menu prices for an order and the choice of its price list.

#include "restaurant/restaurant_controller.h"

#include "pos_controller/pos_controller.h"
#include "sell/product.h"

namespace pos {

const ProductOptions& RestaurantController::optionsFor(const QString& productId) const
{
    static const ProductOptions none;
    const auto it = m_productOptions.find(productId);
    return it == m_productOptions.end() ? none : it->second;
}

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
    for (const PriceList& list : listsFor(type)) {
        if (list.id == it->second)
            return it->second;
    }
    return m_priceListId;
}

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

QString RestaurantController::menuPrice(const Product& product, const std::optional<QString>&,
                                        const std::optional<OrderType>& type) const
{
    return basePrice(product, nullptr, std::nullopt, type).toFixed(2);
}

void RestaurantController::setPriceList(const QString&, const std::optional<QString>&)
{
}

QCoro::Task<void> RestaurantController::setSoldOut(QString, bool)
{
    co_return;
}

} // namespace pos
