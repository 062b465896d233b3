// The restaurant's pure money rules at a busy counter's sizes: checking and
// pricing the choices of an item with 10 modifier groups of 20 options each
// (and a two-slot meal), and splitting a 200-line bill by seat and by items.

#include "restaurant/bill_split.h"
#include "restaurant/menu_rules.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using pos::Dec;

constexpr int kGroups = 10;
constexpr int kOptions = 20;
constexpr int kLines = 200;

// Groups alternate between a required single-size style group and an
// optional extras group with two free units and repeats allowed.
pos::ProductOptions bigOptions()
{
    pos::ProductOptions options;
    for (int g = 0; g < kGroups; ++g) {
        pos::ModifierGroup group;
        group.id = QStringLiteral("g%1").arg(g);
        group.nameAr = QStringLiteral("مجموعة %1").arg(g);
        group.nameEn = QStringLiteral("Group %1").arg(g);
        group.minSelect = g % 2 == 0 ? 1 : 0;
        group.maxSelect = 6;
        group.freeCount = g % 2 == 0 ? 0 : 2;
        group.allowRepeat = g % 2 != 0;
        group.sort = g;
        for (int o = 0; o < kOptions; ++o) {
            pos::ModifierOption option;
            option.id = QStringLiteral("g%1-o%2").arg(g).arg(o);
            option.groupId = group.id;
            option.nameAr = QStringLiteral("إضافة %1").arg(o);
            option.nameEn = QStringLiteral("Extra %1").arg(o);
            option.price = Dec::parse("0.75") + Dec::of(o % 5);
            option.available = o != kOptions - 1;
            option.sort = o;
            group.options.push_back(std::move(option));
        }
        options.groups.push_back(std::move(group));
    }
    for (int s = 0; s < 2; ++s) {
        pos::ComboSlot slot;
        slot.id = QStringLiteral("slot%1").arg(s);
        slot.nameAr = QStringLiteral("جزء %1").arg(s);
        for (int o = 0; o < 6; ++o)
            slot.options.push_back(pos::ComboOption{QStringLiteral("p-side-%1-%2").arg(s).arg(o), Dec::of(o), o == 0});
        options.combo.push_back(std::move(slot));
    }
    return options;
}

// Three options of every group, one of them twice in the groups that allow
// repeats, and one product per meal slot.
std::vector<pos::ModifierPick> bigPicks()
{
    std::vector<pos::ModifierPick> picks;
    for (int g = 0; g < kGroups; ++g) {
        if (g % 2 == 0) {
            picks.push_back(pos::ModifierPick{QStringLiteral("g%1-o%2").arg(g).arg(3 + g), 1});
            continue;
        }
        for (int o = 0; o < 3; ++o)
            picks.push_back(pos::ModifierPick{QStringLiteral("g%1-o%2").arg(g).arg(o * 5), o == 0 ? 2 : 1});
    }
    return picks;
}

std::vector<pos::ComboPick> bigCombo()
{
    return {pos::ComboPick{QStringLiteral("slot0"), QStringLiteral("p-side-0-2")},
            pos::ComboPick{QStringLiteral("slot1"), QStringLiteral("p-side-1-0")}};
}

void BM_RestPickCheckAndPrice10x20(benchmark::State& state)
{
    const pos::ProductOptions options = bigOptions();
    const std::vector<pos::ModifierPick> picks = bigPicks();
    const std::vector<pos::ComboPick> combo = bigCombo();
    const Dec base = Dec::parse("24.50");
    const Dec qty = Dec::of(2);
    if (const auto problem = pos::checkPicks(options, picks, combo)) {
        state.SkipWithError(qPrintable(QStringLiteral("the picks break a rule: ") + problem->toString()));
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(pos::checkPicks(options, picks, combo));
        benchmark::DoNotOptimize(pos::priceItem(base, combo, options, picks, qty));
    }
}
BENCHMARK(BM_RestPickCheckAndPrice10x20)->Unit(benchmark::kMicrosecond);

// A 200-line bill over eight seats, lines of varied amounts.
std::vector<pos::SplitLine> bigBill()
{
    std::vector<pos::SplitLine> lines;
    for (int i = 0; i < kLines; ++i) {
        pos::SplitLine line;
        line.id = QStringLiteral("k-%1").arg(i);
        line.amount = Dec::parse("7.35") + Dec::of(i % 17);
        if (i % 9 != 0)
            line.seat = 1 + i % 8;
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<Dec> kFees{Dec::parse("15.03"), Dec::parse("12.00")};

void BM_RestSplitBySeat200(benchmark::State& state)
{
    const std::vector<pos::SplitLine> lines = bigBill();
    for (auto _ : state)
        benchmark::DoNotOptimize(pos::splitBySeat(lines, kFees));
}
BENCHMARK(BM_RestSplitBySeat200)->Unit(benchmark::kMicrosecond);

// Four groups of 40 lines; the 40 lines left make the last part.
void BM_RestSplitByItems200(benchmark::State& state)
{
    const std::vector<pos::SplitLine> lines = bigBill();
    std::vector<std::vector<QString>> groups(4);
    for (int i = 0; i < 160; ++i)
        groups[static_cast<std::size_t>(i % 4)].push_back(lines[static_cast<std::size_t>(i)].id);
    for (auto _ : state)
        benchmark::DoNotOptimize(pos::splitByItems(lines, groups, kFees));
}
BENCHMARK(BM_RestSplitByItems200)->Unit(benchmark::kMicrosecond);

void BM_RestSplitEqual(benchmark::State& state)
{
    Dec total = Dec::zero();
    for (const pos::SplitLine& line : bigBill())
        total = total + line.amount;
    for (auto _ : state)
        benchmark::DoNotOptimize(pos::equalParts(total, 7));
}
BENCHMARK(BM_RestSplitEqual)->Unit(benchmark::kMicrosecond);

} // namespace
