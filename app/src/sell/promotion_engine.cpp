#include "sell/promotion_engine.h"

#include "sell/row_readers.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pos {

namespace {

// Thrown by the row readers below when a promotion row breaks its format; the
// row then gives no discount.
struct Malformed {};

// A cart line with its numbers parsed once per engine run.
struct Line {
    const PromoLine* source;
    Dec qty;
    Dec unitPrice;
    Dec gross;
    qint64 wholeUnits;
};

std::vector<Line> prepare(const PromoCart& cart)
{
    std::vector<Line> out;
    out.reserve(static_cast<size_t>(cart.lines.size()));
    for (const auto& l : cart.lines) {
        const Dec qty = Dec::parse(l.qty);
        const Dec price = Dec::parse(l.unitPrice);
        const Dec whole = qty.trunc();
        out.push_back({&l, qty, price, round2(qty * price), whole.isPositive() ? whole.toIntTruncated() : 0});
    }
    return out;
}

const Json& objectOrEmpty(const Json& value)
{
    static const Json empty = Json::object();
    if (value.is_null())
        return empty;
    if (!value.is_object())
        throw Malformed{};
    return value;
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json& v = rows::field(object, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        throw Malformed{};
    const QString t = qstr(v.get_ref<const std::string&>());
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

QStringList textList(const Json& object, const char* key)
{
    const Json& v = rows::field(object, key);
    if (v.is_null())
        return {};
    if (!v.is_array())
        throw Malformed{};
    return rows::textList(v);
}

// A decimal rule value: a JSON integer or a decimal text; missing is the default.
Dec decimal(const Json& object, const char* key, const Dec& fallback)
{
    const Json& v = rows::field(object, key);
    if (v.is_null())
        return fallback;
    if (auto d = rows::dec(v, false))
        return *d;
    throw Malformed{};
}

// A count rule value: a JSON number, by its integer part.
qint64 count(const Json& object, const char* key, qint64 fallback)
{
    const Json& v = rows::field(object, key);
    if (v.is_null())
        return fallback;
    if (!v.is_number())
        throw Malformed{};
    if (auto n = rows::optInt(v))
        return *n;
    throw Malformed{};
}

qint64 priority(const Json& promotion)
{
    return count(promotion, "priority", 0);
}

bool scheduleAllows(const Json& promotion, const PromoCart& cart)
{
    const Json& schedule = objectOrEmpty(rows::field(promotion, "schedule"));
    const auto from = optionalText(schedule, "from");
    const auto to = optionalText(schedule, "to");
    if (from && cart.date < *from)
        return false;
    if (to && cart.date > *to)
        return false;

    const Json& days = rows::field(schedule, "days");
    if (!days.is_null()) {
        if (!days.is_array())
            throw Malformed{};
        if (!days.empty()) {
            bool listed = false;
            for (const auto& day : days) {
                if (!day.is_number())
                    throw Malformed{};
                if (rows::optInt(day) == cart.weekday)
                    listed = true;
            }
            if (!listed)
                return false;
        }
    }

    const auto start = optionalText(schedule, "startTime");
    const auto end = optionalText(schedule, "endTime");
    if (!start || !end)
        return true;
    if (*start > *end)
        return cart.time >= *start || cart.time < *end;
    return *start <= cart.time && cart.time < *end;
}

// The lines a promotion reaches, or none when it does not apply at all.
std::optional<std::vector<const Line*>> linesInScope(const Json& promotion, const PromoCart& cart,
                                                     const std::vector<Line>& lines)
{
    const Json& scope = objectOrEmpty(rows::field(promotion, "scope"));
    const QStringList branchIds = textList(scope, "branchIds");
    if (!branchIds.isEmpty() && (!cart.branchId || !branchIds.contains(*cart.branchId)))
        return std::nullopt;
    const QStringList channels = textList(scope, "channels");
    if (!channels.isEmpty() && !channels.contains(QLatin1String("pos")))
        return std::nullopt;
    // The retail till sells without an order type.
    if (!textList(scope, "orderTypes").isEmpty())
        return std::nullopt;
    const QStringList customerIds = textList(scope, "customerIds");
    if (!customerIds.isEmpty() && (!cart.customerId || !customerIds.contains(*cart.customerId)))
        return std::nullopt;

    // Sets, so a long product list costs one probe per line.
    const QStringList productList = textList(scope, "productIds");
    const QStringList categoryList = textList(scope, "categoryIds");
    std::vector<const Line*> out;
    out.reserve(lines.size());
    if (productList.isEmpty() && categoryList.isEmpty()) {
        for (const auto& l : lines)
            out.push_back(&l);
        return out;
    }
    const QSet<QString> products(productList.cbegin(), productList.cend());
    const QSet<QString> categories(categoryList.cbegin(), categoryList.cend());
    for (const auto& l : lines) {
        const auto& p = l.source->productId;
        const auto& c = l.source->categoryId;
        if ((p && products.contains(*p)) || (c && categories.contains(*c)))
            out.push_back(&l);
    }
    return out;
}

class Shares {
public:
    void add(const QString& key, const Dec& amount)
    {
        if (!amount.isPositive())
            return;
        const auto it = m_index.constFind(key);
        if (it == m_index.cend()) {
            m_index.insert(key, m_list.size());
            m_list.append({key, amount});
        } else {
            m_list[*it].amount = m_list[*it].amount + amount;
        }
    }
    const QList<LineShare>& list() const { return m_list; }

private:
    QList<LineShare> m_list;
    QHash<QString, qsizetype> m_index;
};

Dec percentOf(const Dec& value, const Dec& percent)
{
    return round2(value * percent / Dec::fromInt(100));
}

Dec nonNegative(const Dec& value)
{
    if (value.isPositive() || value.isZero())
        return value;
    throw Malformed{};
}

// The units of the lines in scope, cheapest first, as runs of equal units per
// line (a line of 10,000 pieces is one run, not 10,000 entries).
struct UnitRun {
    const Line* line;
    qint64 units;
};

std::vector<UnitRun> cheapestFirst(const std::vector<const Line*>& scope, qint64& total)
{
    std::vector<UnitRun> runs;
    total = 0;
    for (const Line* l : scope) {
        if (l->wholeUnits > 0) {
            runs.push_back({l, l->wholeUnits});
            total += l->wholeUnits;
        }
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const UnitRun& a, const UnitRun& b) { return a.line->unitPrice < b.line->unitPrice; });
    return runs;
}

// Takes off `take` of the cheapest units, each at `percent` of its price.
void cheapestUnits(const std::vector<UnitRun>& runs, qint64 take, const Dec& percent, Shares& shares)
{
    for (const auto& run : runs) {
        if (take <= 0)
            break;
        const qint64 n = std::min(take, run.units);
        take -= n;
        shares.add(run.line->source->key, percentOf(run.line->unitPrice, percent) * Dec::fromInt(n));
    }
}

struct Tier {
    Dec threshold;
    std::optional<Dec> percent;
    Dec amount;
};

// The valid tiers, highest threshold first (stable); a tier that is not an
// object or whose numbers are unreadable or negative is skipped.
std::vector<Tier> readTiers(const Json& rules, const char* thresholdKey, bool withAmount)
{
    const Json& tiers = rows::field(rules, "tiers");
    std::vector<Tier> out;
    if (tiers.is_null())
        return out;
    if (!tiers.is_array())
        throw Malformed{};
    for (const auto& t : tiers) {
        if (!t.is_object())
            continue;
        try {
            Tier tier{nonNegative(decimal(t, thresholdKey, Dec::zero())), std::nullopt, Dec::zero()};
            if (!rows::field(t, "percent").is_null())
                tier.percent = nonNegative(decimal(t, "percent", Dec::zero()));
            else if (withAmount)
                tier.amount = nonNegative(decimal(t, "amount", Dec::zero()));
            else
                tier.percent = Dec::zero();
            out.push_back(tier);
        } catch (const Malformed&) {
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Tier& a, const Tier& b) { return a.threshold > b.threshold; });
    return out;
}

void spread(const Dec& amount, const std::vector<const Line*>& scope, const Dec& total, Shares& shares)
{
    Dec given = Dec::zero();
    for (size_t i = 0; i < scope.size(); ++i) {
        const Line* l = scope[i];
        if (i + 1 == scope.size()) {
            shares.add(l->source->key, amount - given);
            break;
        }
        const Dec share = total.isZero() ? Dec::zero() : round2(amount * l->gross / total);
        given = given + share;
        shares.add(l->source->key, share);
    }
}

std::optional<AppliedPromotion> discountOf(const Json& promotion, const PromoCart& cart,
                                           const std::vector<Line>& lines)
{
    if (!promotion.is_object() || rows::isFalse(rows::field(promotion, "active")))
        return std::nullopt;
    if (!scheduleAllows(promotion, cart))
        return std::nullopt;
    const QString type = rows::s(promotion, "type");
    const auto scope = linesInScope(promotion, cart, lines);
    if (!scope || scope->empty())
        return std::nullopt;

    Dec total = Dec::zero();
    for (const Line* l : *scope)
        total = total + l->gross;

    const Json& rules = objectOrEmpty(rows::field(promotion, "rules"));
    Shares shares;
    if (type == QLatin1String("item_discount")) {
        if (!rows::field(rules, "percent").is_null()) {
            const Dec percent = nonNegative(decimal(rules, "percent", Dec::zero()));
            for (const Line* l : *scope)
                shares.add(l->source->key, percentOf(l->gross, percent));
        } else {
            const Dec amount = nonNegative(decimal(rules, "amount", Dec::zero()));
            for (const Line* l : *scope)
                shares.add(l->source->key, Dec::min(round2(amount * l->qty), l->gross));
        }
    } else if (type == QLatin1String("buy_x_get_y")) {
        const qint64 buy = count(rules, "buyQty", 1);
        const qint64 get = count(rules, "getQty", 1);
        const Dec percent = nonNegative(decimal(rules, "getPercent", Dec::fromInt(100)));
        if (buy < 0 || get < 0 || buy + get <= 0)
            throw Malformed{};
        qint64 units = 0;
        const auto runs = cheapestFirst(*scope, units);
        const qint64 groups = units / (buy + get);
        cheapestUnits(runs, get * groups, percent, shares);
    } else if (type == QLatin1String("buy_n_cheapest_off")) {
        const qint64 n = count(rules, "n", 3);
        const Dec percent = nonNegative(decimal(rules, "percent", Dec::fromInt(100)));
        if (n <= 0)
            throw Malformed{};
        qint64 units = 0;
        const auto runs = cheapestFirst(*scope, units);
        if (units < n)
            return std::nullopt;
        cheapestUnits(runs, units / n, percent, shares);
    } else if (type == QLatin1String("qty_tiers")) {
        const auto tiers = readTiers(rules, "minQty", false);
        for (const Line* l : *scope) {
            for (const auto& tier : tiers) {
                if (tier.threshold <= l->qty) {
                    shares.add(l->source->key, percentOf(l->gross, *tier.percent));
                    break;
                }
            }
        }
    } else if (type == QLatin1String("amount_tiers")) {
        const auto tiers = readTiers(rules, "minAmount", true);
        const Tier* chosen = nullptr;
        for (const auto& tier : tiers) {
            if (tier.threshold <= total) {
                chosen = &tier;
                break;
            }
        }
        if (!chosen)
            return std::nullopt;
        const Dec amount = chosen->percent ? percentOf(total, *chosen->percent) : Dec::min(total, chosen->amount);
        spread(amount, *scope, total, shares);
    } else {
        // "new_customer", "free_delivery" and unknown types give nothing at the till.
        return std::nullopt;
    }

    if (shares.list().isEmpty())
        return std::nullopt;
    AppliedPromotion applied;
    applied.promotionId = rows::s(promotion, "id");
    applied.name = rows::s(promotion, "name");
    applied.type = type;
    applied.byLine = shares.list();
    Dec sum = Dec::zero();
    for (const auto& share : applied.byLine)
        sum = sum + share.amount;
    applied.amount = sum;
    return applied;
}

std::optional<AppliedPromotion> safeDiscountOf(const Json& promotion, const PromoCart& cart,
                                               const std::vector<Line>& lines)
{
    try {
        return discountOf(promotion, cart, lines);
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<AppliedPromotion> promotionDiscount(const Json& promotion, const PromoCart& cart)
{
    const auto lines = prepare(cart);
    return safeDiscountOf(promotion, cart, lines);
}

PromotionsResult applyPromotions(const std::vector<Json>& promotions, const PromoCart& cart)
{
    const auto lines = prepare(cart);

    struct Candidate {
        AppliedPromotion applied;
        qint64 priority;
        bool stackable;
    };
    std::vector<Candidate> candidates;
    for (const auto& row : promotions) {
        qint64 rank = 0;
        try {
            rank = priority(row);
        } catch (const Malformed&) {
            continue;
        }
        if (auto applied = safeDiscountOf(row, cart, lines))
            candidates.push_back({std::move(*applied), rank, rows::isTrue(rows::field(row, "stackable"))});
    }
    if (candidates.empty())
        return PromotionsResult::none();

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.priority != b.priority)
            return a.priority > b.priority;
        return a.applied.amount > b.applied.amount;
    });

    std::vector<const Candidate*> chosen;
    if (candidates.front().stackable) {
        for (const auto& c : candidates) {
            if (c.stackable)
                chosen.push_back(&c);
        }
    } else {
        chosen.push_back(&candidates.front());
    }

    QHash<QString, Dec> remaining;
    remaining.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& l : lines)
        remaining.insert(l.source->key, l.gross);

    PromotionsResult result;
    for (const Candidate* c : chosen) {
        AppliedPromotion kept{c->applied.promotionId, c->applied.name, c->applied.type, Dec::zero(), {}, false};
        for (const auto& share : c->applied.byLine) {
            auto it = remaining.find(share.key);
            const Dec r = it == remaining.end() ? Dec::zero() : *it;
            const Dec s = Dec::min(share.amount, r);
            if (it != remaining.end())
                *it = r - s;
            if (s.isPositive()) {
                kept.byLine.append({share.key, s});
                kept.amount = kept.amount + s;
            }
        }
        if (!kept.byLine.isEmpty())
            result.applied.append(std::move(kept));
    }
    return result;
}

} // namespace pos
