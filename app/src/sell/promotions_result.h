#pragma once

#include "sell/applied_promotion.h"

#include <QList>

namespace pos {

// The promotions applied to a cart, in the order applied.
struct PromotionsResult {
    QList<AppliedPromotion> applied;
    bool freeDelivery = false;

    // The empty result.
    static PromotionsResult none() { return {}; }

    // Per line key, the sum of its shares over all applied promotions (exact),
    // in the order first met.
    QList<LineShare> byLine() const;
};

} // namespace pos
