/*
 * Writes a promotion as JSON, building the fuller form on top of the payload form.
 */
#include "sell/applied_promotion.h"

namespace pos {

Json AppliedPromotion::toPayload() const
{
    Json j = Json::object();
    j["promotionId"] = utf8(promotionId);
    j["name"] = utf8(name);
    j["type"] = utf8(type);
    j["amount"] = utf8(amount.toFixed(2));
    return j;
}

Json AppliedPromotion::toJson() const
{
    Json j = toPayload();
    Json lines = Json::object();
    // A repeated line key would keep only its last share; an amount of 2.5 is written as the text
    // "2.50".
    for (const auto& share : byLine)
        lines[utf8(share.key)] = utf8(share.amount.toFixed(2));
    j["lines"] = std::move(lines);
    j["freeDelivery"] = freeDelivery;
    return j;
}

} // namespace pos
