/*
 * Checks how a bill is divided: into equal parts, by given amounts, by weights, by groups of items
 * and by seat. The tables of cases pin down rounding, who gets a leftover halala, and which
 * requests are refused. Refusals come in two forms: amountParts returns no value, while
 * equalParts, splitByItems and splitBySeat throw SplitInvalidError. The last test splits random
 * orders and requires the parts to add up to the order's total.
 */
#include "restaurant/bill_split.h"

#include "core/json_read.h"
#include "restaurant/rest_order.h"

#include <gtest/gtest.h>

#include <random>

namespace pos {
namespace {

Dec d(const char* text)
{
    return Dec::parse(text);
}

std::vector<Dec> decs(std::initializer_list<const char*> texts)
{
    std::vector<Dec> out;
    for (const char* t : texts)
        out.push_back(d(t));
    return out;
}

Dec sum(const std::vector<SplitPart>& parts)
{
    Dec total;
    for (const SplitPart& p : parts)
        total += p.amount;
    return total;
}

// Amounts become whole halalas in a signed 64-bit integer. The largest one, 9223372036854775807,
// is 92233720368547758.07, so one halala more must throw instead of wrapping round.
TEST(BillSplit, HalalasRoundHalfAwayFromZero)
{
    EXPECT_EQ(halalas(d("0.005")), 1);
    EXPECT_EQ(halalas(d("-0.005")), -1);
    EXPECT_EQ(halalas(d("12.344")), 1234);
    EXPECT_EQ(halalas(d("92233720368547758.07")), std::numeric_limits<qint64>::max());
    EXPECT_THROW(halalas(d("92233720368547758.08")), RangeError);
}

TEST(BillSplit, EqualPartsGiveTheRemainderToTheFirst)
{
    struct Case {
        const char* total;
        int n;
        std::vector<Dec> parts;
    };
    const Case cases[] = {
        {"100.00", 3, decs({"33.34", "33.33", "33.33"})},
        {"0.005", 2, decs({"0.01", "0.00"})},
        {"10.00", 20, std::vector<Dec>(20, d("0.50"))},
        {"-10.00", 3, decs({"-3.34", "-3.33", "-3.33"})},
        {"0", 2, decs({"0", "0"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.total) + "/" + std::to_string(c.n));
        EXPECT_EQ(equalParts(d(c.total), c.n), c.parts);
    }
    // Both sides of the limits are covered: 20 parts pass in the table above, while 1 and 21 are
    // refused.
    for (int n : {1, 21, 0, -3}) {
        SCOPED_TRACE(n);
        // Caught by hand instead of with EXPECT_THROW because the message, argument name and value
        // are checked as well.
        try {
            equalParts(d("10.00"), n);
            ADD_FAILURE() << "split";
        } catch (const SplitInvalidError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("order.split_invalid"));
            EXPECT_EQ(e.argument(), QStringLiteral("n"));
            EXPECT_EQ(e.value(), n);
        }
    }
    // Too large for 64-bit halalas, yet the caller still sees the split error and not the
    // RangeError that halalas itself throws.
    EXPECT_THROW(equalParts(d("1e30"), 2), SplitInvalidError);
}

// Amounts are rounded to halalas first, so 33.335 counts as 33.34 and leaves 66.66. An exact fit
// adds no empty last part, and no amounts at all leaves the whole total as one part. In the last
// case each amount fits in 64 bits but their sum does not.
TEST(BillSplit, AmountPartsLeaveTheRestAsALastPart)
{
    struct Case {
        const char* name;
        std::vector<Dec> amounts;
        std::optional<std::vector<Dec>> parts;
    };
    const Case cases[] = {
        {"rest_part", decs({"30", "20"}), decs({"30.00", "20.00", "50.00"})},
        {"exact", decs({"60", "40"}), decs({"60.00", "40.00"})},
        {"too_much", decs({"60", "50"}), std::nullopt},
        {"below_a_halala", decs({"0.004", "10"}), std::nullopt},
        {"negative", decs({"-5", "10"}), std::nullopt},
        {"rounded_half_up", decs({"33.335"}), decs({"33.34", "66.66"})},
        {"none", {}, decs({"100.00"})},
        {"beyond_64_bits", decs({"1e30"}), std::nullopt},
        {"sum_beyond_64_bits", decs({"92233720368547758", "92233720368547758"}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(amountParts(d("100.00"), c.amounts), c.parts);
    }
}

// Each share is rounded down, then the units left over go to the largest remainders, the earlier
// entry winning a tie. For 100 over 1:2 the exact shares are 33.33 and 66.67, so the second gets
// the spare unit. With no positive weight the first entry takes everything, so nothing is lost.
TEST(BillSplit, ByWeightsHandsLeftoversToTheLargestRemainders)
{
    struct Case {
        qint64 n;
        std::vector<qint64> weights;
        std::vector<qint64> shares;
    };
    const Case cases[] = {
        {10, {1, 1, 1}, {4, 3, 3}},
        {100, {1, 2}, {33, 67}},
        {5, {0, 0}, {5, 0}},
        {150, {1000, 500}, {100, 50}},
        {7, {0, 3, 0, 3}, {0, 4, 0, 3}},
        {0, {4, 5}, {0, 0}},
        {-10, {1, 1, 1}, {-4, -3, -3}},
        // A negative weight takes no share.
        {10, {-5, 5, 5}, {0, 5, 5}},
        {10, {-5, -5}, {10, 0}},
        // Products past 64 bits are still exact.
        {std::numeric_limits<qint64>::max(), {std::numeric_limits<qint64>::max(), 1},
         {std::numeric_limits<qint64>::max() - 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(byWeights(c.n, c.weights), c.shares);
    }
    // With no weights there is nobody to give the 5 to; the result is empty rather than an error.
    EXPECT_TRUE(byWeights(5, {}).empty());
}

std::vector<SplitLine> lines(std::initializer_list<SplitLine> list)
{
    return list;
}

TEST(BillSplit, SplitByItemsGroupsTheLinesAndSharesTheFees)
{
    // Line c is in no group, so it becomes a last part of its own.
    const auto abc = lines({{"a", d("10.00")}, {"b", d("5.00")}, {"c", d("2.50")}});
    EXPECT_EQ(splitByItems(abc, {{"a"}, {"b"}}, {}),
              (std::vector<SplitPart>{{d("10.00")}, {d("5.00")}, {d("2.50")}}));

    const auto ab = lines({{"a", d("10.00")}, {"b", d("5.00")}});
    // The empty group makes no part: the result is a, then the ungrouped b. The fee of 1.50 is
    // shared 10 : 5, giving 1.00 and 0.50.
    const auto parts = splitByItems(ab, {{"a"}, {}}, decs({"1.50"}));
    EXPECT_EQ(parts, (std::vector<SplitPart>{{d("11.00")}, {d("5.50")}}));
    EXPECT_EQ(sum(parts), d("16.50"));

    // Two fees, each shared on its own: 1.00 → 0.67/0.33, 0.01 → 0.01/0.
    EXPECT_EQ(splitByItems(ab, {{"b"}, {"a"}}, decs({"1.00", "0.01"})),
              (std::vector<SplitPart>{{d("5.33")}, {d("10.68")}}));

    // Lines adding up to zero: the first part takes the whole fee.
    const auto zeros = lines({{"a", d("0")}, {"b", d("0")}});
    EXPECT_EQ(splitByItems(zeros, {{"a"}}, decs({"3"})), (std::vector<SplitPart>{{d("3")}, {d("0")}}));

    struct Bad {
        const char* name;
        std::vector<std::vector<QString>> groups;
    };
    // A split needs at least two parts, and a line may be named once. The first and the last case
    // both leave a single part: one group holds everything, or everything is left over.
    const Bad bad[] = {
        {"one_group_of_all", {{"a", "b"}}},
        {"id_in_two_groups", {{"a"}, {"a", "b"}}},
        {"id_twice_in_one_group", {{"a", "a"}}},
        {"unknown_id", {{"a"}, {"z"}}},
        {"nothing", {}},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(splitByItems(ab, c.groups, {}), SplitInvalidError);
    }
}

TEST(BillSplit, EveryLineCountsOnceEvenWhenKeysRepeat)
{
    // Two lines under one key: a group naming it takes both, once each; left
    // in no group, they make the last part once each.
    const auto twins = lines({{"x", d("4.00")}, {"y", d("1.00")}, {"x", d("6.00")}});
    EXPECT_EQ(splitByItems(twins, {{"x"}}, {}), (std::vector<SplitPart>{{d("10.00")}, {d("1.00")}}));
    EXPECT_EQ(splitByItems(twins, {{"y"}}, {}), (std::vector<SplitPart>{{d("1.00")}, {d("10.00")}}));

    // The same holds by seat: the lines at seat 1 make 4.00 + 1.00 although the key x also occurs
    // at seat 2.
    const auto seated = lines({{"x", d("4.00"), 1}, {"x", d("6.00"), 2}, {"x", d("1.00"), 1}});
    EXPECT_EQ(splitBySeat(seated, {}), (std::vector<SplitPart>{{d("5.00"), 1}, {d("6.00"), 2}}));
}

// The parts follow the lines, not the seat numbers: 2, then no seat (reported as 0), then 1. The
// 1.20 fee is shared 8 : 3 : 1, giving 0.80, 0.30 and 0.10. Fewer than two different seats is
// refused.
TEST(BillSplit, SplitBySeatInOrderOfFirstAppearance)
{
    const auto seats = lines({{"a", d("6.00"), 2}, {"b", d("3.00")}, {"c", d("1.00"), 1}, {"d", d("2.00"), 2}});
    const auto parts = splitBySeat(seats, decs({"1.20"}));
    EXPECT_EQ(parts, (std::vector<SplitPart>{{d("8.80"), 2}, {d("3.30"), 0}, {d("1.10"), 1}}));
    EXPECT_EQ(sum(parts), d("13.20"));

    EXPECT_THROW(splitBySeat(lines({{"a", d("1"), 3}, {"b", d("2"), 3}}), {}), SplitInvalidError);
    EXPECT_THROW(splitBySeat(lines({{"a", d("1")}, {"b", d("2")}}), {}), SplitInvalidError);
    EXPECT_THROW(splitBySeat({}, {}), SplitInvalidError);
    // No seat and seat 0 are the same seat.
    EXPECT_THROW(splitBySeat(lines({{"a", d("1"), 0}, {"b", d("2")}}), {}), SplitInvalidError);
}

// Random orders with fees of two decimals: however they are split, the parts
// add up to the order's total, and every part has at most two decimals.
TEST(BillSplit, PartsAlwaysAddUpToTheOrderTotal)
{
    // A fixed seed makes a failing round repeatable; the round number is in the failure message.
    std::mt19937 random(20251218);
    const auto cents = [&](int max) { return Dec::fromInt(std::uniform_int_distribution<int>(0, max)(random)) / Dec::hundred(); };
    for (int round = 0; round < 500; ++round) {
        RestOrder order;
        const int count = std::uniform_int_distribution<int>(2, 30)(random);
        for (int k = 0; k < count; ++k) {
            RestItem item;
            item.key = QStringLiteral("k%1").arg(k);
            // In every seventh round a line costs at most 0.03, so shares are tiny and lines worth
            // zero are common.
            item.lineTotal = cents(round % 7 == 0 ? 3 : 20000);
            // About a quarter of the items get no seat, and seat 0 can be drawn too, so the two
            // are mixed within one order.
            if (std::uniform_int_distribution<int>(0, 3)(random) > 0)
                item.seat = std::uniform_int_distribution<int>(0, 5)(random);
            item.status = std::uniform_int_distribution<int>(0, 9)(random) == 0 ? QStringLiteral("void") : QStringLiteral("fired");
            order.items.push_back(item);
        }
        // Gives 0 to 12.5 in steps of 0.5, so service charges often do not come out at whole
        // halalas.
        order.serviceChargePct = Dec::fromInt(std::uniform_int_distribution<int>(0, 25)(random)) / Dec::fromInt(2);
        if (round % 2)
            order.deliveryFee = cents(3000);

        std::vector<SplitLine> split;
        for (const RestItem& item : order.live())
            split.push_back(SplitLine{item.key, item.lineTotal, item.seat});
        if (split.size() < 2)
            continue;
        const std::vector<Dec> fees = {order.serviceCharge(), order.deliveryFee.value_or(Dec::zero())};

        std::vector<std::vector<QString>> groups(3);
        for (const SplitLine& line : split) {
            // A draw of 3 puts the line in no group, which exercises the leftover part. Groups may
            // also stay empty.
            const int g = std::uniform_int_distribution<int>(0, 3)(random);
            if (g < 3)
                groups[size_t(g)].push_back(line.id);
        }
        std::vector<std::vector<SplitPart>> splits;
        // Chance can put the lines all in one group or at one seat, which is rightly refused. Such
        // a split is skipped, and only those that were made are checked below.
        try {
            splits.push_back(splitByItems(split, groups, fees));
        } catch (const SplitInvalidError&) {
        }
        try {
            splits.push_back(splitBySeat(split, fees));
        } catch (const SplitInvalidError&) {
        }
        for (const std::vector<SplitPart>& parts : splits) {
            // Compared with the order's own total, so the lines and fees passed in must cover
            // exactly what the order charges.
            ASSERT_EQ(sum(parts), order.total()) << "round " << round;
            for (const SplitPart& part : parts)
                ASSERT_EQ(part.amount, round2(part.amount)) << "round " << round;
        }
        const auto equal = equalParts(order.total(), std::uniform_int_distribution<int>(2, 20)(random));
        ASSERT_EQ(sumDec(equal), order.total()) << "round " << round;
    }
}

} // namespace
} // namespace pos
