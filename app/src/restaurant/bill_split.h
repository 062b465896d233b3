#pragma once

#include "core/dec.h"
#include "core/errors.h"

#include <QString>

#include <optional>
#include <vector>

// Dividing a restaurant bill into parts. Everything is counted in whole
// halalas, so the parts always add up exactly to the rounded amounts they
// were made from. Pure functions.
namespace pos {

// The refusal of a split that cannot be made: message "order.split_invalid";
// for a part count out of range, the argument's name and value too.
class SplitInvalidError : public ArgumentError {
public:
    SplitInvalidError(const QString& argument = {}, qint64 value = 0);
    QString argument() const { return m_argument; }
    qint64 value() const { return m_value; }

private:
    QString m_argument;
    qint64 m_value;
};

// One line of the order as the split sees it: its key, its line total, its
// seat (none counts as seat 0).
struct SplitLine {
    QString id = {};
    Dec amount = Dec::zero();
    std::optional<int> seat = {};
};

// One part: its lines plus its share of the fees; the seat only from
// splitBySeat (0 for the lines without a seat).
struct SplitPart {
    Dec amount = Dec::zero();
    std::optional<int> seat = {};

    bool operator==(const SplitPart&) const = default;
};

// The amount rounded to 2 places, in halalas. RangeError when that does not
// fit in 64 bits.
qint64 halalas(const Dec& amount);

// `n` parts (2 to 20) of the total, the first taking the odd halalas:
// 100.00 in 3 gives 33.34, 33.33, 33.33. SplitInvalidError for another n or a
// total beyond 64-bit halalas.
std::vector<Dec> equalParts(const Dec& total, int n);

// The given amounts, followed by the rest of the total when they leave one;
// none when an amount is below one halala or they exceed the total.
std::optional<std::vector<Dec>> amountParts(const Dec& total, const std::vector<Dec>& amounts);

// `n` units shared over the weights in proportion, by largest remainder
// (ties to the lower index); the shares add up to n. Negative weights count
// as 0; when no weight is positive the first share takes everything. A
// negative n is shared as its opposite.
std::vector<qint64> byWeights(qint64 n, const std::vector<qint64>& weights);

// Parts by groups of line ids, in group order, with the lines of no group as
// a last part; each fee shared over the parts by their subtotals. Every line
// counts once (a group naming an id takes every line with it). Empty groups
// are dropped. SplitInvalidError when an id is named twice or names no line,
// or when fewer than two parts remain.
std::vector<SplitPart> splitByItems(const std::vector<SplitLine>& lines, const std::vector<std::vector<QString>>& groups,
                                    const std::vector<Dec>& fees);

// One part per seat, in order of first appearance, each fee shared by the
// seats' subtotals. SplitInvalidError when fewer than two seats are used.
std::vector<SplitPart> splitBySeat(const std::vector<SplitLine>& lines, const std::vector<Dec>& fees);

} // namespace pos
