/*
 * Brings the cart lines' list prices and promotion amounts up to date, editing the list in place.
 * relistLines asks a hook for the unit price of list-priced products. repriceLines rebuilds
 * promotions from scratch: it snapshots the eligible lines, runs applyPromotions on their full
 * gross, then clips the shares to what manual discounts leave. Unit prices feed that gross, so
 * when both run, relisting has to come first.
 */
#include "sell/repricing.h"

#include "sell/promo_cart.h"
#include "sell/promotion_engine.h"

#include <QHash>

#include <vector>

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
        // The quantity is part of the query, so the hook can price by it. No price, or an
        // unchanged one, leaves the line as it is.
        const auto price = hook(*l.productId, ListPriceQuery{customer, l.quantity, l.unitId, l.variantId});
        if (!price || *price == l.unitPrice)
            continue;
        CartLine changed = l.copyWith({.unitPrice = *price});
        const Dec gross = l.quantity * *price;
        // A lower price must not leave a discount above the gross: for 2 pieces with 15 off, a
        // drop from 10 to 6 each makes the gross 12 and cuts the discount to 12.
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
    // No promotion can apply here, so amounts from an earlier run are removed rather than left
    // stale.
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

    // What promotions may still take of each line: its gross less its manual
    // discount. Kept per key, the first line of a key standing for it.
    QHash<QString, qsizetype> slotOf;
    slotOf.reserve(lines.size());
    std::vector<Dec> remaining;
    remaining.reserve(size_t(lines.size()));
    for (const auto& l : lines) {
        // The engine is not given manual discounts, so they come off here: a gross of 20 with 15
        // off leaves 5.
        const Dec left = round2(l.quantity * l.unitPrice) - l.discount.value_or(Dec::zero());
        const auto it = slotOf.constFind(l.key);
        if (it == slotOf.cend()) {
            slotOf.insert(l.key, qsizetype(remaining.size()));
            remaining.push_back(left);
        } else {
            remaining[size_t(*it)] = left;
        }
    }

    struct LineResult {
        Dec promo;
        QStringList names;
    };
    std::vector<LineResult> perSlot(remaining.size());

    QList<AppliedPromotion> kept;
    for (const auto& promotion : engine.applied) {
        AppliedPromotion clipped{promotion.promotionId, promotion.name, promotion.type, Dec::zero(), {}, false};
        for (const auto& share : promotion.byLine) {
            const auto it = slotOf.constFind(share.key);
            const Dec r = it == slotOf.cend() ? Dec::zero() : remaining[size_t(*it)];
            // With 5 left, a share of 8 becomes 5 and the next promotion finds 0. A discount above
            // the gross makes the remainder negative, which counts as nothing.
            Dec v = Dec::min(r, share.amount);
            if (!v.isPositive())
                v = Dec::zero();
            if (it == slotOf.cend() || !v.isPositive())
                continue;
            remaining[size_t(*it)] = r - v;
            clipped.byLine.append({share.key, v});
            clipped.amount += v;
            LineResult& line = perSlot[size_t(*it)];
            line.promo += v;
            line.names.append(promotion.name);
        }
        if (!clipped.byLine.isEmpty())
            kept.append(std::move(clipped));
    }

    // The engine's own result decides between "nothing applied" and "applied
    // but clipped away by manual discounts".
    PromotionsResult result;
    if (!engine.applied.isEmpty())
        result.applied = kept;

    for (auto& l : lines) {
        // Each line's key got a slot above, so this lookup finds one; a line without a share now
        // loses its old promo.
        const LineResult& line = perSlot[size_t(slotOf.value(l.key))];
        if (line.promo.isPositive())
            l = l.copyWith({.promo = line.promo, .promoNames = line.names});
        else if (l.promo)
            l = l.copyWith({.clearPromo = true});
    }
    return result;
}

} // namespace pos
