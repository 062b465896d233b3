#include "sell/promotion_engine.h"

#include "core/json_read.h"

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
    // The same number for every line with this key: shares and what is left
    // of a line are kept per key.
    int slot;
    Dec qty;
    Dec unitPrice;
    Dec gross;
    qint64 wholeUnits;
};

struct Prepared {
    std::vector<Line> lines;
    // The key of each slot.
    std::vector<const QString*> keys;
};

Prepared prepare(const PromoCart& cart)
{
    Prepared out;
    out.lines.reserve(static_cast<size_t>(cart.lines.size()));
    QHash<QString, int> slotOfKey;
    slotOfKey.reserve(cart.lines.size());
    for (const auto& l : cart.lines) {
        auto it = slotOfKey.constFind(l.key);
        if (it == slotOfKey.cend()) {
            it = slotOfKey.insert(l.key, int(out.keys.size()));
            out.keys.push_back(&l.key);
        }
        const Dec qty = Dec::parse(l.qty);
        const Dec price = Dec::parse(l.unitPrice);
        // A line whose pieces cannot be counted in 64 bits (only a stored
        // cart can hold one: the cart refuses such a quantity) takes no part
        // in the promotions rather than stopping every cart operation.
        const std::optional<qint64> whole = qty.tryIntTruncated();
        if (!whole)
            continue;
        out.lines.push_back({&l, *it, qty, price, round2(qty * price), *whole > 0 ? *whole : 0});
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

// A promotion's shares per line slot, in the order first met.
class Shares {
public:
    explicit Shares(size_t slotOfKey) : m_position(slotOfKey, -1) {}

    void add(const Line* line, const Dec& amount)
    {
        if (!amount.isPositive())
            return;
        int& position = m_position[size_t(line->slot)];
        if (position < 0) {
            position = int(m_list.size());
            m_list.emplace_back(line->slot, amount);
        } else {
            m_list[size_t(position)].second += amount;
        }
    }
    const std::vector<std::pair<int, Dec>>& list() const { return m_list; }

private:
    std::vector<int> m_position;
    std::vector<std::pair<int, Dec>> m_list;
};

// A promotion found to apply, with its shares per line slot.
struct Found {
    QString id;
    QString name;
    QString type;
    std::vector<std::pair<int, Dec>> shares;
    Dec amount;
};

AppliedPromotion toApplied(const Found& found, const Prepared& prepared)
{
    AppliedPromotion applied{found.id, found.name, found.type, found.amount, {}, false};
    applied.byLine.reserve(qsizetype(found.shares.size()));
    for (const auto& [slot, amount] : found.shares)
        applied.byLine.append({*prepared.keys[size_t(slot)], amount});
    return applied;
}

// A percent as a factor, so each line costs one product and one rounding.
Dec factorOf(const Dec& percent)
{
    return percent / Dec::hundred();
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

// Unit counts and the counts derived from them (groups, units taken) are
// kept in 128 bits: the whole parts of several huge quantities, or a huge
// "buyQty" plus "getQty", may not fit in 64.
using UnitCount = __int128;

std::vector<UnitRun> cheapestFirst(const std::vector<const Line*>& scope, UnitCount& total)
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
void cheapestUnits(const std::vector<UnitRun>& runs, UnitCount take, const Dec& percent, Shares& shares)
{
    const Dec factor = factorOf(percent);
    for (const auto& run : runs) {
        if (take <= 0)
            break;
        const qint64 n = take < run.units ? qint64(take) : run.units;
        take -= n;
        shares.add(run.line, round2(run.line->unitPrice * factor) * Dec::fromInt(n));
    }
}

struct Tier {
    Dec threshold;
    std::optional<Dec> percent;
    Dec amount;
};

// The tiers, highest threshold first (stable). A tier that is not an object,
// or whose numbers are unreadable or negative, breaks the row: the whole
// promotion then gives nothing rather than a discount from its other tiers.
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
            throw Malformed{};
        Tier tier{nonNegative(decimal(t, thresholdKey, Dec::zero())), std::nullopt, Dec::zero()};
        if (!rows::field(t, "percent").is_null())
            tier.percent = nonNegative(decimal(t, "percent", Dec::zero()));
        else if (withAmount)
            tier.amount = nonNegative(decimal(t, "amount", Dec::zero()));
        else
            tier.percent = Dec::zero();
        out.push_back(tier);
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
            shares.add(l, amount - given);
            break;
        }
        const Dec share = total.isZero() ? Dec::zero() : round2(amount * l->gross / total);
        given = given + share;
        shares.add(l, share);
    }
}

std::optional<Found> discountOf(const Json& promotion, const PromoCart& cart, const Prepared& prepared)
{
    if (!promotion.is_object() || rows::isFalse(rows::field(promotion, "active")))
        return std::nullopt;
    if (!scheduleAllows(promotion, cart))
        return std::nullopt;
    const QString type = rows::textAt(promotion, "type");
    const auto scope = linesInScope(promotion, cart, prepared.lines);
    if (!scope || scope->empty())
        return std::nullopt;

    Dec total = Dec::zero();
    for (const Line* l : *scope)
        total = total + l->gross;

    const Json& rules = objectOrEmpty(rows::field(promotion, "rules"));
    Shares shares(prepared.keys.size());
    if (type == QLatin1String("item_discount")) {
        if (!rows::field(rules, "percent").is_null()) {
            const Dec factor = factorOf(nonNegative(decimal(rules, "percent", Dec::zero())));
            for (const Line* l : *scope)
                shares.add(l, round2(l->gross * factor));
        } else {
            const Dec amount = nonNegative(decimal(rules, "amount", Dec::zero()));
            for (const Line* l : *scope)
                shares.add(l, Dec::min(round2(amount * l->qty), l->gross));
        }
    } else if (type == QLatin1String("buy_x_get_y")) {
        const qint64 buy = count(rules, "buyQty", 1);
        const qint64 get = count(rules, "getQty", 1);
        const Dec percent = nonNegative(decimal(rules, "getPercent", Dec::fromInt(100)));
        if (buy < 0 || get < 0 || UnitCount(buy) + get <= 0)
            throw Malformed{};
        UnitCount units = 0;
        const auto runs = cheapestFirst(*scope, units);
        const UnitCount groups = units / (UnitCount(buy) + get);
        cheapestUnits(runs, get * groups, percent, shares);
    } else if (type == QLatin1String("buy_n_cheapest_off")) {
        const qint64 n = count(rules, "n", 3);
        const Dec percent = nonNegative(decimal(rules, "percent", Dec::fromInt(100)));
        if (n <= 0)
            throw Malformed{};
        UnitCount units = 0;
        const auto runs = cheapestFirst(*scope, units);
        if (units < n)
            return std::nullopt;
        cheapestUnits(runs, units / n, percent, shares);
    } else if (type == QLatin1String("qty_tiers")) {
        const auto tiers = readTiers(rules, "minQty", false);
        for (const Line* l : *scope) {
            for (const auto& tier : tiers) {
                if (tier.threshold <= l->qty) {
                    shares.add(l, round2(l->gross * factorOf(*tier.percent)));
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
        const Dec amount =
            chosen->percent ? round2(total * factorOf(*chosen->percent)) : Dec::min(total, chosen->amount);
        spread(amount, *scope, total, shares);
    } else {
        // "new_customer", "free_delivery" and unknown types give nothing at the till.
        return std::nullopt;
    }

    if (shares.list().empty())
        return std::nullopt;
    Found found{rows::textAt(promotion, "id"), rows::textAt(promotion, "name"), type, shares.list(), Dec::zero()};
    for (const auto& share : found.shares)
        found.amount += share.second;
    return found;
}

std::optional<Found> safeDiscountOf(const Json& promotion, const PromoCart& cart, const Prepared& prepared)
{
    try {
        return discountOf(promotion, cart, prepared);
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<AppliedPromotion> promotionDiscount(const Json& promotion, const PromoCart& cart)
{
    const Prepared prepared = prepare(cart);
    const auto found = safeDiscountOf(promotion, cart, prepared);
    if (!found)
        return std::nullopt;
    return toApplied(*found, prepared);
}

PromotionsResult applyPromotions(const std::vector<Json>& promotions, const PromoCart& cart)
{
    const Prepared prepared = prepare(cart);

    struct Candidate {
        Found found;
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
        if (auto found = safeDiscountOf(row, cart, prepared))
            candidates.push_back({std::move(*found), rank, rows::isTrue(rows::field(row, "stackable"))});
    }
    if (candidates.empty())
        return PromotionsResult::none();

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.priority != b.priority)
            return a.priority > b.priority;
        return a.found.amount > b.found.amount;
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

    // What is left of each line; with repeated keys the last line's gross
    // counts, as a map by key would keep it.
    std::vector<Dec> remaining(prepared.keys.size());
    for (const auto& l : prepared.lines)
        remaining[size_t(l.slot)] = l.gross;

    PromotionsResult result;
    for (const Candidate* c : chosen) {
        Found kept{c->found.id, c->found.name, c->found.type, {}, Dec::zero()};
        for (const auto& [slot, share] : c->found.shares) {
            Dec& r = remaining[size_t(slot)];
            const Dec s = Dec::min(share, r);
            r -= s;
            if (s.isPositive()) {
                kept.shares.emplace_back(slot, s);
                kept.amount += s;
            }
        }
        if (!kept.shares.empty())
            result.applied.append(toApplied(kept, prepared));
    }
    return result;
}

} // namespace pos
