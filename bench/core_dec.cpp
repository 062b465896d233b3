// Exact decimals against plain 64-bit integer cents doing the same work on
// typical money values. Each Dec benchmark has an Int64 twin; compare the
// two figures side by side.
#include "core/dec.h"
#include "core/tax_calc.h"

#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>

using pos::Dec;

namespace {

// Eight entries let the benchmarks wrap an index with & 7: after 7 comes 0 again.
const std::array<const char*, 8> kPrices = {"12.50", "3.75", "199.99", "0.95", "1250.00", "7.10", "45.25", "18.40"};
const std::array<const char*, 8> kQuantities = {"1", "2", "1.235", "3", "0.5", "10", "1.5", "4"};

// --- integer cents helpers: the same jobs, done the way a cents-based till would.

std::int64_t parseCents(std::string_view text)
{
    // No character is checked: the text must hold digits with at most one dot, and a whole part
    // small enough for 64 bits.
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    for (; i < text.size() && text[i] != '.'; ++i)
        whole = whole * 10 + (text[i] - '0');
    if (i < text.size())
        ++i;
    // Places after the second are dropped without rounding, so "1.239" gives 123.
    for (; i < text.size() && fracDigits < 2; ++i, ++fracDigits)
        frac = frac * 10 + (text[i] - '0');
    // Fills up a short fraction: "7.1" leaves 1 after one digit, which becomes 10, and the result
    // is 710.
    for (; fracDigits < 2; ++fracDigits)
        frac *= 10;
    const std::int64_t cents = whole * 100 + frac;
    // The sign is applied last, so "-0.95" keeps it although its whole part is 0.
    return negative ? -cents : cents;
}

// Quantities in thousandths.
std::int64_t parseMilli(std::string_view text)
{
    // A sign is not handled here, so the text must be unsigned. "1.235" gives 1235 and "0.5" gives
    // 500.
    std::int64_t whole = 0;
    std::int64_t frac = 0;
    int fracDigits = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != '.'; ++i)
        whole = whole * 10 + (text[i] - '0');
    if (i < text.size())
        ++i;
    for (; i < text.size() && fracDigits < 3; ++i, ++fracDigits)
        frac = frac * 10 + (text[i] - '0');
    for (; fracDigits < 3; ++fracDigits)
        frac *= 10;
    return whole * 1000 + frac;
}

// value / divisor rounded half away from zero.
std::int64_t divRound(std::int64_t value, std::int64_t divisor)
{
    // The divisor must be positive. Division cuts toward zero, so half is added to the magnitude
    // and the sign put back: 2500 by 1000 gives 3, and -2500 gives -3.
    const std::int64_t half = divisor / 2;
    return value >= 0 ? (value + half) / divisor : -((-value + half) / divisor);
}

QString centsText(std::int64_t cents)
{
    // Digits come out lowest first, so the buffer is filled backwards from its end. 19 digits, a
    // dot and a sign need 21 of the 32 characters.
    char buf[32];
    char* end = buf + sizeof(buf);
    char* p = end;
    const bool negative = cents < 0;
    std::uint64_t v = negative ? std::uint64_t(-cents) : std::uint64_t(cents);
    // Two decimals are written in any case, and the do loop below adds at least one digit before
    // the dot, so 5 becomes "0.05".
    for (int i = 0; i < 2; ++i) {
        *--p = char('0' + v % 10);
        v /= 10;
    }
    *--p = '.';
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

// Callers convert the prices before their timed loop, so the arithmetic benchmarks do not count
// parsing.
std::array<Dec, 8> decPrices()
{
    std::array<Dec, 8> out;
    for (std::size_t i = 0; i < kPrices.size(); ++i)
        out[i] = Dec::parse(kPrices[i]);
    return out;
}

std::array<std::int64_t, 8> centPrices()
{
    std::array<std::int64_t, 8> out;
    for (std::size_t i = 0; i < kPrices.size(); ++i)
        out[i] = parseCents(kPrices[i]);
    return out;
}

// --- parse

void BM_Parse_Dec(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(Dec::parse(kPrices[i++ & 7]));
    }
}
BENCHMARK(BM_Parse_Dec);

void BM_Parse_Int64(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseCents(kPrices[i++ & 7]));
    }
}
BENCHMARK(BM_Parse_Int64);

// --- add

void BM_Add_Dec(benchmark::State& state)
{
    const auto prices = decPrices();
    Dec sum;
    std::size_t i = 0;
    for (auto _ : state) {
        // The sum carries over from pass to pass, so each addition depends on the one before.
        sum = sum + prices[i++ & 7];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Add_Dec);

void BM_Add_Int64(benchmark::State& state)
{
    const auto prices = centPrices();
    std::int64_t sum = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        // Eight passes add 153794 cents, which leaves the 64-bit range far out of reach.
        sum = sum + prices[i++ & 7];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Add_Int64);

// --- multiply: price × quantity, kept exact (cents × thousandths)

void BM_Multiply_Dec(benchmark::State& state)
{
    const auto prices = decPrices();
    std::array<Dec, 8> quantities;
    for (std::size_t i = 0; i < 8; ++i)
        quantities[i] = Dec::parse(kQuantities[i]);
    std::size_t i = 0;
    for (auto _ : state) {
        // The shift by 3 pairs the first price, 12.50, with the fourth quantity, 3. The integer
        // twin uses the same pairs, which keeps the two comparable.
        benchmark::DoNotOptimize(prices[i & 7] * quantities[(i + 3) & 7]);
        ++i;
    }
}
BENCHMARK(BM_Multiply_Dec);

void BM_Multiply_Int64(benchmark::State& state)
{
    const auto prices = centPrices();
    std::array<std::int64_t, 8> quantities;
    for (std::size_t i = 0; i < 8; ++i)
        quantities[i] = parseMilli(kQuantities[i]);
    std::size_t i = 0;
    for (auto _ : state) {
        // The product is in cents times thousandths: 1250 * 3000 = 3750000 stands for 37.50000.
        benchmark::DoNotOptimize(prices[i & 7] * quantities[(i + 3) & 7]);
        ++i;
    }
}
BENCHMARK(BM_Multiply_Int64);

// --- round2 of a line amount with more places (price × fractional quantity)

void BM_Round2_Dec(benchmark::State& state)
{
    const auto prices = decPrices();
    std::array<Dec, 8> amounts;
    // Three more places give the rounding something to do: 12.50 * 1.235 = 15.4375.
    for (std::size_t i = 0; i < 8; ++i)
        amounts[i] = prices[i] * Dec::parse("1.235");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pos::round2(amounts[i++ & 7]));
    }
}
BENCHMARK(BM_Round2_Dec);

void BM_Round2_Int64(benchmark::State& state)
{
    const auto prices = centPrices();
    std::array<std::int64_t, 8> amounts; // cents × thousandths
    for (std::size_t i = 0; i < 8; ++i)
        amounts[i] = prices[i] * 1235;
    std::size_t i = 0;
    for (auto _ : state) {
        // Dividing by 1000 takes the thousandths out again: 1250 * 1235 = 1543750 becomes 1544
        // cents, or 15.44.
        benchmark::DoNotOptimize(divRound(amounts[i++ & 7], 1000));
    }
}
BENCHMARK(BM_Round2_Int64);

// --- toFixed(2)

void BM_ToFixed_Dec(benchmark::State& state)
{
    const auto prices = decPrices();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(prices[i++ & 7].toFixed(2));
    }
}
BENCHMARK(BM_ToFixed_Dec);

void BM_ToFixed_Int64(benchmark::State& state)
{
    const auto prices = centPrices();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(centsText(prices[i++ & 7]));
    }
}
BENCHMARK(BM_ToFixed_Int64);

// --- a 200-line document, tax-inclusive shelf prices, one 15 % group

QList<pos::LineInput> documentLines()
{
    QList<pos::LineInput> lines;
    for (int i = 0; i < 200; ++i) {
        pos::LineInput line;
        line.quantity = QString::fromLatin1(kQuantities[std::size_t(i) & 7]);
        line.unitPrice = QString::fromLatin1(kPrices[std::size_t(i * 3) & 7]);
        if (i % 10 == 0)
            line.discount = QStringLiteral("0.50");
        lines.append(line);
    }
    return lines;
}

void BM_CalcDocument200_Dec(benchmark::State& state)
{
    const QList<pos::LineInput> lines = documentLines();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pos::calcDocument(std::nullopt, lines, true));
    }
}
BENCHMARK(BM_CalcDocument200_Dec)->Unit(benchmark::kMicrosecond);

// The same document with integers: unit net in millionths, amounts in cents,
// same rounding, same texts out.
struct IntLineResult {
    QString net;
    QString vat;
    QString total;
    QString unitNet;
};

void BM_CalcDocument200_Int64(benchmark::State& state)
{
    const QList<pos::LineInput> lines = documentLines();
    for (auto _ : state) {
        QList<IntLineResult> results;
        results.reserve(lines.size());
        std::int64_t taxable = 0;
        std::int64_t shelf = 0;
        // The texts are parsed anew in each pass, so parsing is part of the time measured here.
        for (const pos::LineInput& line : lines) {
            const std::int64_t rateBp = parseCents(line.spec.percent().toStdString()); // 15 % = 1500 hundredths
            const std::int64_t qty = parseMilli(line.quantity.toStdString());
            const std::int64_t price = parseCents(line.unitPrice.toStdString());
            const std::int64_t discount = line.discount ? parseCents(line.discount->toStdString()) : 0;
            // unit net in millionths: price / (1 + rate)
            const std::int64_t unitMicro = divRound(price * 10'000 * 10'000, 10'000 + rateBp);
            // The discount includes tax like the price, so it is reduced the same way: 50 cents at
            // 15 % become 434783 millionths.
            const std::int64_t discountMicro = divRound(discount * 10'000 * 10'000, 10'000 + rateBp);
            const std::int64_t net = divRound(qty * unitMicro / 1000 - discountMicro, 10'000);
            const std::int64_t vat = divRound(net * rateBp, 10'000);
            results.append({centsText(net), centsText(vat), centsText(net + vat), QString::number(unitMicro)});
            taxable += net;
            shelf += divRound(price * qty - discount * 1000, 1000);
        }
        // The tax is worked out once on the summed net, not added up from the rounded line
        // amounts. The fixed 1500 requires that all lines are at 15 %.
        const std::int64_t tax = divRound(taxable * 1500, 10'000);
        const std::int64_t inclusive = taxable + tax;
        const std::int64_t diff = shelf - inclusive;
        const std::int64_t rounding = diff >= -5 && diff <= 5 ? diff : 0;
        benchmark::DoNotOptimize(results);
        benchmark::DoNotOptimize(centsText(inclusive + rounding));
    }
}
BENCHMARK(BM_CalcDocument200_Int64)->Unit(benchmark::kMicrosecond);

} // namespace
