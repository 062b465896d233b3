// The machine-integer form must give exactly what big rationals give. Checks
// the arithmetic against GMP on deterministic pseudo-random operands, from
// money-sized values to values at the edge of 64 bits.
#include "core/dec.h"

#include <gmpxx.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using pos::Dec;

namespace {

struct Operand {
    Dec dec;
    mpq_class big;
};

std::string text(const mpq_class& q)
{
    return q.get_str();
}

Operand make(std::int64_t num, std::int64_t den)
{
    Operand o{Dec::fromInt(num) / Dec::fromInt(den), mpq_class(0)};
    mpz_set_si(o.big.get_num_mpz_t(), long(num));
    mpz_set_si(o.big.get_den_mpz_t(), long(den));
    o.big.canonicalize();
    return o;
}

// q rounded half away from zero to 80 places, written like toFixed. Two
// different results of these operands (denominators below 2^126) differ by
// more than 10^-76, so equal texts mean equal values.
std::string fixed80(const mpq_class& q)
{
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, 80);
    const mpz_class n = abs(q.get_num());
    const mpz_class d = q.get_den();
    const mpz_class k = (2 * n * scale + d) / (2 * d);
    std::string digits = k.get_str();
    if (digits.size() < 81)
        digits.insert(0, 81 - digits.size(), '0');
    std::string out = (sgn(q) < 0 && k != 0) ? "-" : "";
    out += digits.substr(0, digits.size() - 80) + "." + digits.substr(digits.size() - 80);
    return out;
}

bool same(const Dec& d, const mpq_class& q)
{
    return d.toFixed(80).toStdString() == fixed80(q);
}

TEST(DecFastPath, MatchesBigRationals)
{
    std::mt19937_64 rng(20260101);
    const std::int64_t dens[] = {1, 2, 4, 5, 10, 20, 25, 100, 1000, 3, 7, 1'000'000, 999'999'937, 4'611'686'018'427'387'904LL};
    std::uniform_int_distribution<int> pick(0, int(std::size(dens)) - 1);
    std::uniform_int_distribution<std::int64_t> money(-10'000'000, 10'000'000);
    std::uniform_int_distribution<std::int64_t> wide(-INT64_MAX, INT64_MAX);
    for (int i = 0; i < 4000; ++i) {
        const bool edge = i % 4 == 0;
        const Operand a = make(edge ? wide(rng) : money(rng), dens[pick(rng)]);
        const Operand b = make(edge ? wide(rng) : money(rng), dens[pick(rng)]);
        SCOPED_TRACE(text(a.big) + " , " + text(b.big));
        ASSERT_TRUE(same(a.dec + b.dec, a.big + b.big));
        ASSERT_TRUE(same(a.dec - b.dec, a.big - b.big));
        ASSERT_TRUE(same(a.dec * b.dec, a.big * b.big));
        if (sgn(b.big) != 0) {
            ASSERT_TRUE(same(a.dec / b.dec, a.big / b.big));
        }
        ASSERT_EQ(a.dec.compareTo(b.dec), (cmp(a.big, b.big) > 0) - (cmp(a.big, b.big) < 0));
        ASSERT_EQ(a.dec == b.dec, a.big == b.big);
    }
}

} // namespace
