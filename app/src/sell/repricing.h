#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "sell/cart_line.h"
#include "sell/customer.h"
#include "sell/promotions_result.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pos {

// What the cart asks the price-list hook about a product.
struct ListPriceQuery {
    std::optional<Customer> customer;
    Dec qty;
    std::optional<QString> unitId;
    std::optional<QString> variantId;
};

// The price of a product for the query, or none for a product the catalog
// does not hold.
using ListPriceHook = std::function<std::optional<Dec>(const QString& productId, const ListPriceQuery& query)>;

// Where and when promotions are evaluated: the device's branch and the
// controller's clock. A context without a clock counts as none (no
// promotion applies), so the system clock is never read here.
struct PromoContext {
    std::optional<QString> branchId;
    std::function<QDateTime()> now;
};

// Asks the hook again for every automatically priced product line and gives
// the line the answer when it differs, capping a manual discount at the new
// gross. Nothing without a hook. A failing hook propagates; lines already
// changed stay changed.
void relistLines(QList<CartLine>& lines, const ListPriceHook& hook, const std::optional<Customer>& customer);

// Runs the promotions over the promotion-eligible lines and writes each
// line's share and promotion names; a share never exceeds what the line's
// manual discount leaves of it. Returns the applied promotions as clipped.
PromotionsResult repriceLines(QList<CartLine>& lines, const std::vector<Json>& promotions,
                              const std::optional<PromoContext>& context, const std::optional<Customer>& customer);

} // namespace pos
