/*
 * Splits a bill equally, by given amounts, by items or by seat. The item and seat splits first
 * sort line indexes into groups, then both go through byGroups, which adds up each group and
 * shares every fee with byWeights. Sharing is done on whole halalas in 64-bit integers, so a
 * remainder is handed out and not lost to rounding. Input that can't be split ends in
 * SplitInvalidError, except in amountParts, which returns nothing instead.
 */
#include "restaurant/bill_split.h"

#include <QStringView>

#include <algorithm>
#include <numeric>

namespace pos {

SplitInvalidError::SplitInvalidError(const QString& argument, qint64 value)
    : ArgumentError(QStringLiteral("order.split_invalid")), m_argument(argument), m_value(value)
{
}

namespace {

Dec fromHalalas(qint64 h)
{
    return Dec::fromInt(h) / Dec::hundred();
}

// Halalas of an amount of a split that must be refused when out of range.
qint64 splitHalalas(const Dec& amount)
{
    // Turns the RangeError of halalas() into the refusal the callers of a split are told to
    // expect.
    try {
        return halalas(amount);
    } catch (const RangeError&) {
        throw SplitInvalidError();
    }
}

// Parts over groups of line indexes: each group's exact subtotal plus its
// share of every fee, the fees shared by the subtotals in halalas.
std::vector<SplitPart> byGroups(const std::vector<SplitLine>& lines, const std::vector<std::vector<size_t>>& groups,
                                const std::vector<Dec>& fees, const std::vector<int>* seats)
{
    // For subtotals 30.00 and 10.00 with a fee of 5.01, the weights are 3000 and 1000, the shares
    // 376 and 125, and the parts 33.76 and 11.25.
    std::vector<Dec> subtotals;
    std::vector<qint64> weights;
    for (const auto& group : groups) {
        Dec subtotal;
        for (size_t index : group)
            subtotal += lines[index].amount;
        subtotals.push_back(subtotal);
        weights.push_back(splitHalalas(subtotal));
    }
    std::vector<qint64> feeHalalas(groups.size(), 0);
    for (const Dec& fee : fees) {
        const std::vector<qint64> shares = byWeights(splitHalalas(fee), weights);
        for (size_t g = 0; g < groups.size(); ++g) {
            // Every share fits in 64 bits, but the shares of several fees added together may not.
            if (__builtin_add_overflow(feeHalalas[g], shares[g], &feeHalalas[g]))
                throw SplitInvalidError();
        }
    }
    std::vector<SplitPart> parts;
    for (size_t g = 0; g < groups.size(); ++g) {
        SplitPart part;
        part.amount = subtotals[g] + fromHalalas(feeHalalas[g]);
        if (seats)
            part.seat = (*seats)[g];
        parts.push_back(part);
    }
    return parts;
}

} // namespace

qint64 halalas(const Dec& amount)
{
    // Rounding comes first, so the product is already whole and the truncation cuts nothing off.
    return (round2(amount) * Dec::hundred()).toIntTruncated();
}

std::vector<Dec> equalParts(const Dec& total, int n)
{
    if (n < 2 || n > 20)
        throw SplitInvalidError(QStringLiteral("n"), n);
    const qint64 t = splitHalalas(total);
    const qint64 q = t / n;
    // What the division leaves, below n in size, goes to the first part: 0.02 in 3 gives q = 0 and
    // r = 2, so 0.02, 0.00, 0.00.
    const qint64 r = t - q * n;
    std::vector<Dec> parts;
    parts.push_back(fromHalalas(q + r));
    for (int k = 1; k < n; ++k)
        parts.push_back(fromHalalas(q));
    return parts;
}

std::optional<std::vector<Dec>> amountParts(const Dec& total, const std::vector<Dec>& amounts)
{
    try {
        const qint64 t = halalas(total);
        qint64 sum = 0;
        std::vector<Dec> parts;
        for (const Dec& amount : amounts) {
            const qint64 h = halalas(amount);
            // Tested after rounding, so 0.004 counts as 0 and is refused.
            if (h < 1)
                return std::nullopt;
            if (__builtin_add_overflow(sum, h, &sum))
                return std::nullopt;
            parts.push_back(fromHalalas(h));
        }
        if (sum > t)
            return std::nullopt;
        // 20.00 out of 50.00 adds a part of 30.00; amounts that meet the total add none.
        if (sum < t)
            parts.push_back(fromHalalas(t - sum));
        return parts;
    } catch (const RangeError&) {
        return std::nullopt;
    }
}

std::vector<qint64> byWeights(qint64 n, const std::vector<qint64>& weights)
{
    std::vector<qint64> out(weights.size(), 0);
    if (weights.empty())
        return out;
    // The products n × w and the sum of the weights may pass 64 bits.
    using Wide = __int128;
    const bool negative = n < 0;
    // Widened before the minus, because the lowest 64-bit value has no 64-bit opposite.
    const Wide units = negative ? -Wide(n) : Wide(n);
    Wide total = 0;
    for (qint64 w : weights)
        total += std::max<qint64>(w, 0);
    // Also keeps the divisions below from dividing by zero.
    if (total < 1) {
        out[0] = n;
        return out;
    }
    struct Rest {
        Wide f;
        size_t k;
    };
    // 100 over weights 1, 2, 3 gives 16, 33, 50 with remainders 4, 2, 0; the one unit left goes to
    // the first, making 17, 33, 50.
    std::vector<Rest> rests;
    Wide given = 0;
    for (size_t k = 0; k < weights.size(); ++k) {
        const Wide share = units * std::max<qint64>(weights[k], 0);
        out[k] = qint64(share / total);
        given += out[k];
        rests.push_back(Rest{share % total, k});
    }
    // The remainders were added in index order, and a stable sort keeps that order among equal
    // ones.
    std::stable_sort(rests.begin(), rests.end(), [](const Rest& a, const Rest& b) { return a.f > b.f; });
    // Fewer units are left than there are shares: each remainder is below one
    // unit of its share.
    for (Wide left = units - given, j = 0; left > 0; --left, ++j)
        ++out[rests[size_t(j)].k];
    if (negative) {
        for (qint64& share : out)
            share = -share;
    }
    return out;
}

std::vector<SplitPart> splitByItems(const std::vector<SplitLine>& lines, const std::vector<std::vector<QString>>& groups,
                                    const std::vector<Dec>& fees)
{
    // The lines sorted by id (then position), so each named id finds its
    // lines by binary search instead of a pass over the whole bill.
    std::vector<size_t> byId(lines.size());
    for (size_t index = 0; index < lines.size(); ++index)
        byId[index] = index;
    std::stable_sort(byId.begin(), byId.end(),
                     [&](size_t a, size_t b) { return QStringView(lines[a].id) < QStringView(lines[b].id); });
    // Marked by the position in byId of an id's first line, so one mark stands for the id however
    // many lines share it; taken is marked by line index.
    std::vector<bool> named(lines.size(), false);
    std::vector<std::vector<size_t>> indexGroups;
    std::vector<bool> taken(lines.size(), false);
    for (const auto& group : groups) {
        if (group.empty())
            continue;
        std::vector<size_t> indexes;
        for (const QString& id : group) {
            const QStringView key(id);
            const auto first = std::lower_bound(byId.begin(), byId.end(), key,
                                                [&](size_t index, QStringView k) { return QStringView(lines[index].id) < k; });
            // The search stops at the first id not below the key, which for an unknown id is a
            // different one or the end.
            if (first == byId.end() || QStringView(lines[*first].id) != key)
                throw SplitInvalidError();
            const size_t at = size_t(first - byId.begin());
            if (named[at])
                throw SplitInvalidError();
            named[at] = true;
            for (auto it = first; it != byId.end() && QStringView(lines[*it].id) == key; ++it) {
                indexes.push_back(*it);
                taken[*it] = true;
            }
        }
        indexGroups.push_back(std::move(indexes));
    }
    std::vector<size_t> rest;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (!taken[index])
            rest.push_back(index);
    }
    // With lines A, B, C and groups {A} and {C}, B becomes the third part.
    if (!rest.empty())
        indexGroups.push_back(std::move(rest));
    // A single group naming every line leaves no rest, so it is refused here.
    if (indexGroups.size() < 2)
        throw SplitInvalidError();
    return byGroups(lines, indexGroups, fees, nullptr);
}

std::vector<SplitPart> splitBySeat(const std::vector<SplitLine>& lines, const std::vector<Dec>& fees)
{
    std::vector<int> seats;
    std::vector<std::vector<size_t>> indexGroups;
    for (size_t index = 0; index < lines.size(); ++index) {
        // A line stored with seat 0 shares a part with those that have no seat.
        const int seat = lines[index].seat.value_or(0);
        const auto it = std::find(seats.begin(), seats.end(), seat);
        if (it == seats.end()) {
            seats.push_back(seat);
            indexGroups.push_back({index});
        } else {
            indexGroups[size_t(it - seats.begin())].push_back(index);
        }
    }
    if (seats.size() < 2)
        throw SplitInvalidError();
    // seats and indexGroups grow together, so byGroups can read a part's seat at its group's
    // index.
    return byGroups(lines, indexGroups, fees, &seats);
}

} // namespace pos
