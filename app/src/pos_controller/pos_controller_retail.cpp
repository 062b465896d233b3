// What adding a product to the cart needs from the till: the batch a sale
// takes by default and the price lists.
#include "pos_controller/pos_controller.h"

#include "core/riyadh_time.h"
#include "store/pos_store.h"

namespace pos {

std::optional<Batch> PosController::defaultBatch(const Product& product) const
{
    return m_catalog.fefo(product.id, riyadhDate(now()));
}

void PosController::useListPrices()
{
    if (m_cart->hasListPriceHook())
        return;
    // The hook reads the catalog of the moment (a reload replaces it), and
    // the stored price lists are read once per catalog, on the first price
    // asked of it.
    m_cart->setListPriceHook(
        [this](const QString& productId, const ListPriceQuery& query) { return listPrice(productId, query); });
}

std::optional<Dec> PosController::listPrice(const QString& productId, const ListPriceQuery& query) const
{
    return m_catalog.priceOf(productId, query.customer, riyadhDate(now()),
                             [this] { return m_store.catalog(QStringLiteral("price_lists")); }, query.qty, query.unitId,
                             query.variantId);
}

} // namespace pos
