#include "sell/repricing.h"

#include "sell/promo_cart.h"
#include "sell/promotion_engine.h"

#include <QHash>

namespace pos {

namespace {

void clearPromos(QList<CartLine>& lines)
{
    for (auto& l : lines) {
        if (l.promo)
            l = l.copyWith({.clearPromo = true});
    }
}

} // namespace

void relistLines(QList<CartLine>& lines, const ListPriceHook& hook, const std::optional<Customer>& customer)
{
    if (!hook)
        return;
    for (auto& l : lines) {
        if (!l.listPriced || !l.productId)
            continue;
        const auto price = hook(*l.productId, ListPriceQuery{customer, l.quantity, l.unitId, l.variantId});
        if (!price || *price == l.unitPrice)
            continue;
        CartLine changed = l.copyWith({.unitPrice = *price});
        const Dec gross = l.quantity * *price;
        if (changed.discount && *changed.discount > gross)
            changed.discount = round2(gross);
        l = std::move(changed);
    }
}

PromotionsResult repriceLines(QList<CartLine>& lines, const std::vector<Json>& promotions,
                              const std::optional<PromoContext>& context, const std::optional<Customer>& customer)
{
    PromoCart cart;
    for (const auto& l : lines) {
        if (l.promoEligible)
            cart.lines.append({l.key, l.productId, l.categoryId, qtyWire(l.quantity), priceWire(l.unitPrice)});
    }
    if (!context || !context->now || promotions.empty() || cart.lines.isEmpty()) {
        clearPromos(lines);
        return PromotionsResult::none();
    }

    const PromoClock clock = PromoCart::clock(context->now());
    cart.branchId = context->branchId;
    cart.channel = QStringLiteral("pos");
    cart.customerId = customer ? std::optional(customer->id) : std::nullopt;
    cart.date = clock.date;
    cart.time = clock.time;
    cart.weekday = clock.weekday;

    const PromotionsResult engine = applyPromotions(promotions, cart);

    QHash<QString, Dec> remaining;
    remaining.reserve(lines.size());
    for (const auto& l : lines)
        remaining.insert(l.key, round2(l.quantity * l.unitPrice) - l.discount.value_or(Dec::zero()));

    QList<AppliedPromotion> kept;
    for (const auto& promotion : engine.applied) {
        AppliedPromotion clipped{promotion.promotionId, promotion.name, promotion.type, Dec::zero(), {}, false};
        for (const auto& share : promotion.byLine) {
            auto it = remaining.find(share.key);
            const Dec r = it == remaining.end() ? Dec::zero() : *it;
            Dec v = Dec::min(r, share.amount);
            if (!v.isPositive())
                v = Dec::zero();
            if (it != remaining.end())
                *it = r - v;
            if (v.isPositive()) {
                clipped.byLine.append({share.key, v});
                clipped.amount = clipped.amount + v;
            }
        }
        if (!clipped.byLine.isEmpty())
            kept.append(std::move(clipped));
    }

    PromotionsResult result;
    if (!engine.byLine().isEmpty())
        result.applied = kept;

    // Per line: its total share and the names of the promotions behind it.
    QHash<QString, std::pair<Dec, QStringList>> perLine;
    for (const auto& promotion : kept) {
        for (const auto& share : promotion.byLine) {
            auto it = perLine.find(share.key);
            if (it == perLine.end()) {
                perLine.insert(share.key, {share.amount, QStringList{promotion.name}});
            } else {
                it->first = it->first + share.amount;
                it->second.append(promotion.name);
            }
        }
    }
    for (auto& l : lines) {
        const auto it = perLine.constFind(l.key);
        if (it != perLine.cend() && it->first.isPositive())
            l = l.copyWith({.promo = it->first, .promoNames = it->second});
        else if (l.promo)
            l = l.copyWith({.clearPromo = true});
    }
    return result;
}

} // namespace pos
