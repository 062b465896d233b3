#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QList>
#include <QString>

namespace pos {

// A promotion's share of one cart line.
struct LineShare {
    QString key;
    Dec amount;
};

// One promotion applied to the cart.
struct AppliedPromotion {
    QString promotionId;
    QString name;
    QString type;
    // The total taken off: the sum of byLine.
    Dec amount = Dec::zero();
    // Line key → share, every share above zero, in the order first met.
    QList<LineShare> byLine;
    bool freeDelivery = false;

    // {"promotionId", "name", "type", "amount" (2 places)}: the promotion as
    // the sale payload and the stored sale carry it.
    Json toPayload() const;
    // toPayload plus "lines" (line key → share, 2 places) and "freeDelivery".
    Json toJson() const;
};

} // namespace pos
