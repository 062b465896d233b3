#pragma once

#include "core/json.h"
#include "sell/applied_promotion.h"
#include "sell/promo_cart.h"
#include "sell/promotions_result.h"

#include <optional>
#include <vector>

namespace pos {

// What one promotion row would take off the cart on its own: none when it is
// inactive, out of its schedule or scope, gives nothing, or is malformed (a
// malformed row never divides by zero and never throws).
std::optional<AppliedPromotion> promotionDiscount(const Json& promotion, const PromoCart& cart);

// Applies the promotion rows to the cart: the candidates sorted by priority
// then amount, a non-stackable winner alone or every stackable one, each
// taking at most what earlier ones left of a line's gross. A pure function:
// no clock, no store, no state.
PromotionsResult applyPromotions(const std::vector<Json>& promotions, const PromoCart& cart);

} // namespace pos
