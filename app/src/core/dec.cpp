/*
 * Does exact arithmetic on reduced fractions, using 64-bit parts with 128-bit intermediates while
 * they fit and GMP rationals beyond that. The public operators mostly forward to DecOps, which
 * picks the path and brings the result back to a canonical Dec. One rule holds it together: a
 * value that fits the small form is kept in it, reduced and with a positive denominator, so
 * equality can compare fields and zero has a single form. Text enters through parseAscii,
 * whichever overload is called, and leaves through toString, toFixed and round in that order.
 */
#include "core/dec.h"

#include "core/errors.h"

#include <gmpxx.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <ostream>
#include <string>

namespace pos {

namespace detail {
// Reached through a shared pointer to const, so copies of a large Dec share one rational. Nothing
// may change q after fromBig has stored it.
struct DecBig {
    mpq_class q; // canonical, never fits the small form
};
} // namespace detail

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// Exponents beyond this are refused: 10^e would need memory and time in
// proportion to e, and no amount, rate or quantity comes near it.
constexpr std::int64_t kMaxExponent = 4096;
// Up to 10^18 fits in a signed 64-bit integer.
constexpr int kMaxSmallPow = 18;

// Entry n is 10^n, for n from 0 to kMaxSmallPow. Code that indexes it must check that range first.
constexpr std::uint64_t kPow10[] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

const QString kNotADecimal = QStringLiteral("not a decimal");

[[noreturn]] void throwNotADecimal(const QString& source)
{
    throw FormatError(kNotADecimal, source);
}

// The small form accepts magnitudes up to 2^63 - 1 on both signs. INT64_MIN is left out so that a
// small numerator can be negated without overflow.
constexpr u128 kMax64 = u128(INT64_MAX);

// Adding 1 before negating keeps the lowest i128 in range; the 1 is put back once the value is
// unsigned.
u128 uabs(i128 v) { return v < 0 ? u128(-(v + 1)) + 1 : u128(v); }

// One Euclid step brings a large numerator down to the size of a money
// denominator; binary GCD finishes without further divisions.
std::uint64_t gcd64(std::uint64_t a, std::uint64_t b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    if (a > b)
        a %= b;
    else
        b %= a;
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    // Counts the factors of two that both numbers share. The loop works on odd values only, so
    // this shift restores those factors in the result.
    const int shift = __builtin_ctzll(a | b);
    a >>= __builtin_ctzll(a);
    do {
        b >>= __builtin_ctzll(b);
        if (a > b)
            std::swap(a, b);
        // Both are odd here and b >= a, so the difference is even and the next pass can strip at
        // least one bit from it. For 9 and 15 the pair goes 9 and 6, then 3 and 9, then 3 and 6,
        // then 3 and 0, giving 3.
        b -= a;
    } while (b != 0);
    return a << shift;
}

// Uses the faster 64-bit routine when both values fit, otherwise plain Euclid. A zero argument
// gives the other one back.
u128 gcd128(u128 a, u128 b)
{
    if (a <= UINT64_MAX && b <= UINT64_MAX)
        return gcd64(std::uint64_t(a), std::uint64_t(b));
    while (b != 0) {
        const u128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// GMP takes at most an unsigned long at a time, so the value is put together as hi * 2^64 + lo.
// The assertion stops the build on platforms where long has 32 bits and half of each part would be
// lost.
void setMpz(mpz_class& out, u128 magnitude, bool negative)
{
    const std::uint64_t hi = std::uint64_t(magnitude >> 64);
    const std::uint64_t lo = std::uint64_t(magnitude);
    static_assert(sizeof(unsigned long) == 8, "64-bit unsigned long expected");
    out = (unsigned long)hi;
    out <<= 64;
    out += (unsigned long)lo;
    if (negative)
        out = -out;
}

// Decimal digits of |k|, padded with zeros to at least places + 1 digits,
// with the point inserted and the sign in front when negative.
QString fixedText(std::string digits, bool negative, int places)
{
    // For digits "5" and 2 places the text is padded to "005", which leaves a zero before the
    // point: "0.05".
    if (digits.size() < std::size_t(places) + 1)
        digits.insert(0, std::size_t(places) + 1 - digits.size(), '0');
    std::string out;
    out.reserve(digits.size() + 2);
    if (negative)
        out.push_back('-');
    if (places > 0) {
        out.append(digits, 0, digits.size() - std::size_t(places));
        out.push_back('.');
        out.append(digits, digits.size() - std::size_t(places), std::string::npos);
    } else {
        out.append(digits);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

// The same text as fixedText, built in place for a magnitude below 2^128.
QString fixedTextSmall(u128 k, bool negative, int places)
{
    // Large enough for the 39 digits of a 128-bit value with a point and a sign. A larger number
    // of places would need a larger buffer; the caller passes at most kMaxSmallPow.
    char buf[64];
    char* const end = buf + sizeof(buf);
    char* p = end;
    int written = 0;
    if (k <= UINT64_MAX) {
        std::uint64_t v = std::uint64_t(k);
        // Digits are written from the last to the first. The loop goes on until places + 1 digits
        // are out, so 5 with 2 places becomes 5, 0, the point, 0, which reads 0.05. With 0 places
        // the count never equals places after a digit, so no point appears.
        do {
            *--p = char('0' + int(v % 10));
            v /= 10;
            ++written;
            if (written == places)
                *--p = '.';
        } while (v != 0 || written <= places);
    } else {
        do {
            *--p = char('0' + int(k % 10));
            k /= 10;
            ++written;
            if (written == places)
                *--p = '.';
        } while (k != 0 || written <= places);
    }
    if (negative)
        *--p = '-';
    return QString::fromLatin1(p, qsizetype(end - p));
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

// Private arithmetic on the two representations.
class DecOps {
public:
    static bool small(const Dec& d) { return !d.m_big; }

    static Dec fromBig(mpq_class q)
    {
        // q is canonical. Demote to machine integers when it fits, so that
        // equal values always share one representation.
        const mpz_class& n = q.get_num();
        const mpz_class& d = q.get_den();
        if (mpz_fits_slong_p(n.get_mpz_t()) && mpz_fits_slong_p(d.get_mpz_t())) {
            const long nv = n.get_si();
            // LONG_MIN fits a long but is outside the symmetric range of the small form, so -2^63
            // stays big. Letting it through would make negation overflow and give one value two
            // forms.
            if (nv != LONG_MIN)
                return Dec(std::int64_t(nv), std::int64_t(d.get_si()));
        }
        auto big = std::make_shared<detail::DecBig>();
        big->q = std::move(q);
        return Dec(std::shared_ptr<const detail::DecBig>(std::move(big)));
    }

    // The small parts are already reduced with a positive denominator, so the rational is
    // canonical without a canonicalize call.
    static mpq_class toBig(const Dec& d)
    {
        if (d.m_big)
            return d.m_big->q;
        mpq_class q;
        mpz_set_si(q.get_num_mpz_t(), long(d.m_num));
        mpz_set_si(q.get_den_mpz_t(), long(d.m_den));
        return q;
    }

    // Reduces num/den (den != 0) into a Dec; the one general constructor.
    static Dec norm(i128 num, i128 den)
    {
        if (den == 0)
            throw ArgumentError(QStringLiteral("division by zero"));
        // The sign moves to the numerator, since comparison and reduction count on a positive
        // denominator.
        if (den < 0) {
            num = -num;
            den = -den;
        }
        if (num == 0)
            return Dec();
        u128 a = uabs(num);
        u128 b = u128(den);
        if (b != 1) {
            const u128 g = gcd128(a, b);
            if (g > 1) {
                // Dividing as 64-bit integers when both fit avoids the slower 128-bit division.
                if (a <= UINT64_MAX && b <= UINT64_MAX) {
                    a = std::uint64_t(a) / std::uint64_t(g);
                    b = std::uint64_t(b) / std::uint64_t(g);
                } else {
                    a /= g;
                    b /= g;
                }
            }
        }
        const bool negative = num < 0;
        // Checked after reduction, so a fraction with large parts still ends up small when its
        // lowest terms fit.
        if (a <= kMax64 && b <= kMax64)
            return Dec(negative ? -std::int64_t(a) : std::int64_t(a), std::int64_t(b));
        mpq_class q;
        setMpz(q.get_num(), a, negative);
        setMpz(q.get_den(), b, false);
        return fromBig(std::move(q));
    }

    // num/den already reduced, den > 0.
    static Dec reduced(i128 num, u128 den)
    {
        const u128 a = uabs(num);
        if (a <= kMax64 && den <= kMax64)
            return Dec(std::int64_t(num), std::int64_t(den));
        mpq_class q;
        setMpz(q.get_num(), a, num < 0);
        setMpz(q.get_den(), den, false);
        return fromBig(std::move(q));
    }

    // GMP expects canonical operands, so the fraction is reduced here before it is used or stored.
    // The zero test has to come first, because a rational with a zero denominator cannot be
    // canonicalized.
    static Dec normBig(mpz_class num, mpz_class den)
    {
        if (den == 0)
            throw ArgumentError(QStringLiteral("division by zero"));
        mpq_class q(std::move(num), std::move(den));
        q.canonicalize();
        return fromBig(std::move(q));
    }

    static Dec add(const Dec& a, const Dec& b, bool subtract)
    {
        if (small(a) && small(b)) {
            const i128 r = subtract ? -i128(b.m_num) : i128(b.m_num);
            if (a.m_den == b.m_den)
                return norm(i128(a.m_num) + r, a.m_den);
            // Henrici: with g = gcd(q, s) only the small factor g can be
            // shared by the sum and the new denominator.
            const std::uint64_t q = std::uint64_t(a.m_den);
            const std::uint64_t s = std::uint64_t(b.m_den);
            const std::uint64_t g = gcd64(q, s);
            // With coprime denominators the sum is already in lowest terms. Each product stays
            // below 2^126, so the sum of two cannot overflow an i128.
            if (g == 1)
                return reduced(i128(a.m_num) * i128(s) + r * i128(q), u128(q) * s);
            // For 1/6 + 1/10, g is 2 and t is 1 * 5 + 1 * 3 = 8. The factor shared with g is 2, so
            // the result is 4 over 3 * 5, which is 4/15.
            const i128 t = i128(a.m_num) * i128(s / g) + r * i128(q / g);
            if (t == 0)
                return Dec();
            const u128 magnitude = uabs(t);
            if (magnitude <= UINT64_MAX) {
                // Stay in 64-bit arithmetic: 128-bit division is a slow library call.
                const std::uint64_t m = std::uint64_t(magnitude);
                // gcd(m % g, g) equals gcd(m, g), and the smaller operand makes it cheaper.
                const std::uint64_t g2 = gcd64(m % g, g);
                if (g2 == 1)
                    return reduced(t, u128(q / g) * s);
                const i128 num = i128(m / g2);
                return reduced(t < 0 ? -num : num, u128(q / g) * (s / g2));
            }
            const std::uint64_t g2 = gcd64(std::uint64_t(magnitude % g), g);
            return reduced(t / g2, u128(q / g) * (s / g2));
        }
        // Each branch is wrapped in mpq_class because GMP's sum and difference are expression
        // objects of different types, which the conditional operator could not combine.
        mpq_class q = subtract ? mpq_class(toBig(a) - toBig(b)) : mpq_class(toBig(a) + toBig(b));
        return fromBig(std::move(q));
    }

    static Dec mul(const Dec& a, const Dec& b)
    {
        if (small(a) && small(b)) {
            if (a.m_num == 0 || b.m_num == 0)
                return Dec();
            // Cross-reduce first: the product of two reduced fractions is
            // then reduced already, and the parts stay small.
            const std::uint64_t p = std::uint64_t(uabs(a.m_num));
            const std::uint64_t r = std::uint64_t(uabs(b.m_num));
            // Each numerator is reduced against the other fraction's denominator. For 3/4 * 2/9,
            // g1 is 3 and g2 is 2, which leaves 1 * 1 over 2 * 3, or 1/6 with no further
            // reduction.
            const std::uint64_t g1 = gcd64(p, std::uint64_t(b.m_den));
            const std::uint64_t g2 = gcd64(r, std::uint64_t(a.m_den));
            const u128 num = u128(p / g1) * (r / g2);
            const u128 den = u128(std::uint64_t(a.m_den) / g2) * (std::uint64_t(b.m_den) / g1);
            const bool negative = (a.m_num < 0) != (b.m_num < 0);
            if (num <= kMax64 && den <= kMax64)
                return Dec(negative ? -std::int64_t(num) : std::int64_t(num), std::int64_t(den));
            mpq_class q;
            setMpz(q.get_num(), num, negative);
            setMpz(q.get_den(), den, false);
            return fromBig(std::move(q));
        }
        return fromBig(toBig(a) * toBig(b));
    }

    static Dec div(const Dec& a, const Dec& b)
    {
        if (b.isZero())
            throw ArgumentError(QStringLiteral("division by zero"));
        if (small(b)) {
            // Inverting swaps the parts and keeps the denominator positive: -2/5 becomes -5/2. The
            // negation cannot overflow, because a small numerator is not INT64_MIN. The zero test
            // above must stay first, or the inverse would get a zero denominator.
            const Dec inverse = b.m_num < 0 ? Dec(-b.m_den, -b.m_num) : Dec(b.m_den, b.m_num);
            return mul(a, inverse);
        }
        return fromBig(toBig(a) / toBig(b));
    }

    static int compare(const Dec& a, const Dec& b)
    {
        if (small(a) && small(b)) {
            if (a.m_den == b.m_den)
                return a.m_num < b.m_num ? -1 : (a.m_num > b.m_num ? 1 : 0);
            // Both denominators are positive, so cross-multiplying keeps the order, and products
            // of two 64-bit values are exact in 128 bits.
            const i128 l = i128(a.m_num) * b.m_den;
            const i128 r = i128(b.m_num) * a.m_den;
            return l < r ? -1 : (l > r ? 1 : 0);
        }
        const int c = cmp(toBig(a), toBig(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }

    static bool equal(const Dec& a, const Dec& b)
    {
        // Since a value that fits the small form is not kept big, two different forms mean two
        // different values.
        if (small(a) != small(b))
            return false;
        if (small(a))
            return a.m_num == b.m_num && a.m_den == b.m_den;
        return a.m_big->q == b.m_big->q;
    }

    static Dec round(const Dec& v, int places)
    {
        if (places < 0)
            throw ArgumentError(QStringLiteral("negative number of decimal places: %1").arg(places));
        if (small(v) && places <= kMaxSmallPow) {
            const std::uint64_t s = kPow10[places];
            const std::uint64_t q = std::uint64_t(v.m_den);
            // The denominator divides 10^places exactly when the value needs no more than that
            // many decimals.
            if (s % q == 0)
                return v; // already has at most `places` decimals
            const u128 m = uabs(v.m_num) * u128(s);
            u128 k;
            u128 r;
            if (m <= UINT64_MAX) {
                k = std::uint64_t(m) / q;
                r = std::uint64_t(m) % q;
            } else {
                k = m / q;
                r = m % q;
            }
            // Works on the magnitude, so ties go away from zero on both sides. 1.005 is 201/200;
            // at 2 places m is 20100, k is 100 and r is 100, and 2 * 100 >= 200 lifts k to 101,
            // giving 1.01. For -1/8, k goes from 12 to 13 and the sign is put back, giving -0.13.
            if (2 * r >= q)
                ++k;
            const i128 signedK = v.m_num < 0 ? -i128(k) : i128(k);
            return norm(signedK, i128(s));
        }
        // The same steps in big integers, for large values and also for small ones when places is
        // above 18, where the power table ends.
        const mpq_class q = toBig(v);
        mpz_class s;
        mpz_ui_pow_ui(s.get_mpz_t(), 10, (unsigned long)places);
        mpz_class m = abs(q.get_num()) * s;
        mpz_class k;
        mpz_class r;
        mpz_tdiv_qr(k.get_mpz_t(), r.get_mpz_t(), m.get_mpz_t(), q.get_den_mpz_t());
        if (2 * r >= q.get_den())
            ++k;
        if (sgn(q.get_num()) < 0)
            k = -k;
        return normBig(std::move(k), std::move(s));
    }

    static QString toFixed(const Dec& value, int places)
    {
        const Dec v = round(value, places);
        if (small(v) && places <= kMaxSmallPow) {
            // Exact, because after rounding the denominator divides 10^places. 3/2 at 2 places has
            // factor 50 and digits 150, which is written 1.50.
            const std::uint64_t factor = kPow10[places] / std::uint64_t(v.m_den);
            return fixedTextSmall(uabs(v.m_num) * u128(factor), v.m_num < 0, places);
        }
        const mpq_class q = toBig(v);
        mpz_class s;
        mpz_ui_pow_ui(s.get_mpz_t(), 10, (unsigned long)places);
        const mpz_class k = q.get_num() * (s / q.get_den());
        return fixedText(mpz_class(abs(k)).get_str(), sgn(k) < 0, places);
    }

    // A fraction in lowest terms ends as a decimal only if its denominator has no prime factor but
    // 2 and 5, so those are stripped and counted. For 1/40, one ten comes out, then two twos,
    // giving 1 + 2 = 3 places and the text 0.025. For 1/3 a 3 is left over, so 12 places are used.
    static QString toString(const Dec& v)
    {
        int c = 0;
        int i = 0;
        int j = 0;
        bool finite;
        if (small(v)) {
            std::uint64_t d = std::uint64_t(v.m_den);
            while (d % 10 == 0) {
                d /= 10;
                ++c;
            }
            while (d % 2 == 0) {
                d /= 2;
                ++i;
            }
            while (d % 5 == 0) {
                d /= 5;
                ++j;
            }
            finite = d == 1;
        } else {
            mpz_class d = v.m_big->q.get_den();
            mpz_class ten(10);
            mpz_class two(2);
            mpz_class five(5);
            // mpz_remove strips the factor from d and returns how many times it divided.
            c = int(mpz_remove(d.get_mpz_t(), d.get_mpz_t(), ten.get_mpz_t()));
            i = int(mpz_remove(d.get_mpz_t(), d.get_mpz_t(), two.get_mpz_t()));
            j = int(mpz_remove(d.get_mpz_t(), d.get_mpz_t(), five.get_mpz_t()));
            finite = d == 1;
        }
        return toFixed(v, finite ? c + std::max(i, j) : 12);
    }

    // Reads an ASCII text already stripped of surrounding blanks. Returns
    // false when it is not a decimal.
    static bool parseAscii(const char* p, const char* end, Dec& out)
    {
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        const char* intBegin = p;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
        const char* intEnd = p;
        const char* fracBegin = p;
        const char* fracEnd = p;
        if (p != end && *p == '.') {
            fracBegin = ++p;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
            fracEnd = p;
        }
        // Digits on one side of the point are enough, so "5." and ".5" pass while "." and a lone
        // sign do not.
        if (intBegin == intEnd && fracBegin == fracEnd)
            return false;
        std::int64_t exponent = 0;
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            bool expNegative = false;
            if (p != end && (*p == '+' || *p == '-')) {
                expNegative = *p == '-';
                ++p;
            }
            if (p == end)
                return false;
            while (p != end && *p >= '0' && *p <= '9') {
                exponent = exponent * 10 + (*p - '0');
                // Tested after each digit, so a long run of exponent digits is refused before it
                // can overflow.
                if (exponent > kMaxExponent)
                    return false;
                ++p;
            }
            if (expNegative)
                exponent = -exponent;
        }
        // The whole text must be used up; this also rejects "1ex", where no digit follows the
        // exponent letter.
        if (p != end)
            return false;

        // Significant digits: integer part then fraction, leading zeros skipped.
        const std::int64_t scale = exponent - std::int64_t(fracEnd - fracBegin);
        std::uint64_t small = 0;
        int significant = 0;
        bool fitsSmall = true;
        // Collects at most 18 significant digits, which a 64-bit integer can hold. On the 19th it
        // gives up, and the partial number is dropped in favour of the big path. Zeros before the
        // first other digit do not count, so 0.05 has one significant digit.
        auto take = [&](const char* b, const char* e) {
            for (; b != e; ++b) {
                if (significant == 0 && *b == '0')
                    continue;
                if (++significant > kMaxSmallPow) {
                    fitsSmall = false;
                    return;
                }
                small = small * 10 + std::uint64_t(*b - '0');
            }
        };
        take(intBegin, intEnd);
        if (fitsSmall)
            take(fracBegin, fracEnd);
        // Decided before any power of ten is computed, so "0e4096" costs nothing extra.
        if (fitsSmall && significant == 0) {
            out = Dec(); // all zeros, whatever the exponent or sign
            return true;
        }
        // The first limit keeps the scaled numerator below 10^18, and together the two limits keep
        // both table indexes within 0 to 18.
        if (fitsSmall && significant + std::max<std::int64_t>(scale, 0) <= kMaxSmallPow && -scale <= kMaxSmallPow) {
            i128 num = small;
            i128 den = 1;
            if (scale >= 0)
                num *= kPow10[scale];
            else
                den = kPow10[-scale];
            out = norm(negative ? -num : num, den);
            return true;
        }
        std::string digits(intBegin, intEnd);
        digits.append(fracBegin, fracEnd);
        // The base must be given: GMP's default would take a leading 0 as a sign of octal or
        // another base.
        mpz_class num(digits, 10);
        if (negative)
            num = -num;
        mpz_class pow;
        // The size of this power is bounded by kMaxExponent plus the number of fraction digits in
        // the text.
        mpz_ui_pow_ui(pow.get_mpz_t(), 10, (unsigned long)(scale < 0 ? -scale : scale));
        if (scale >= 0)
            out = normBig(num * pow, mpz_class(1));
        else
            out = normBig(std::move(num), std::move(pow));
        return true;
    }

    // Trims Unicode blanks, then narrows the rest to ASCII for parseAscii, using the heap only
    // beyond 64 characters. A failure leaves out untouched.
    static bool parseQString(const QString& text, Dec& out)
    {
        const QChar* b = text.constData();
        const QChar* e = b + text.size();
        while (b != e && b->isSpace())
            ++b;
        while (e != b && e[-1].isSpace())
            --e;
        char small[64];
        std::string large;
        char* ascii = small;
        if (e - b > qsizetype(sizeof(small))) {
            large.resize(std::size_t(e - b));
            ascii = large.data();
        }
        char* p = ascii;
        for (const QChar* c = b; c != e; ++c) {
            if (c->unicode() > 0x7f)
                return false; // only ASCII can match
            *p++ = char(c->unicode());
        }
        return parseAscii(ascii, p, out);
    }

    // Pure ASCII text is parsed in place without a copy. One byte above 0x7f sends the whole text
    // through parseQString, which knows the wider blanks and rejects such a character inside the
    // number.
    static bool parseUtf8(std::string_view text, Dec& out)
    {
        for (char c : text) {
            if (static_cast<unsigned char>(c) > 0x7f) // non-ASCII blanks trim the Unicode way
                return parseQString(QString::fromUtf8(text.data(), qsizetype(text.size())), out);
        }
        const char* b = text.data();
        const char* e = b + text.size();
        while (b != e && isAsciiSpace(*b))
            ++b;
        while (e != b && isAsciiSpace(e[-1]))
            --e;
        return parseAscii(b, e, out);
    }
};

Dec Dec::fromInt(qint64 value)
{
    // The magnitude 2^63 is one past the small range, so this single value has to go through norm,
    // which stores it big.
    if (value == INT64_MIN)
        return DecOps::norm(i128(value), 1);
    return Dec(value, 1);
}

// Blank or null text counts as zero here, whereas parse throws for the same input.
Dec Dec::of(const QString& text)
{
    if (text.trimmed().isEmpty())
        return Dec();
    return parse(text);
}

Dec Dec::of(const char* text)
{
    if (text == nullptr)
        return Dec();
    return of(QString::fromUtf8(text));
}

Dec Dec::fromUnsigned(std::uint64_t value)
{
    // Values above INT64_MAX end up in the big form; norm chooses.
    return DecOps::norm(i128(value), 1);
}

Dec Dec::parse(const QString& text)
{
    Dec out;
    if (!DecOps::parseQString(text, out))
        throwNotADecimal(text);
    return out;
}

Dec Dec::parse(std::string_view text)
{
    Dec out;
    if (!DecOps::parseUtf8(text, out))
        throwNotADecimal(QString::fromUtf8(text.data(), qsizetype(text.size())));
    return out;
}

Dec Dec::parse(const char* text)
{
    // Must come first, since building a string_view from a null pointer is undefined.
    if (text == nullptr)
        throwNotADecimal(QString());
    return parse(std::string_view(text));
}

std::optional<Dec> Dec::tryParse(const QString& text)
{
    Dec out;
    if (text.isNull() || !DecOps::parseQString(text, out))
        return std::nullopt;
    return out;
}

std::optional<Dec> Dec::tryParse(std::string_view text)
{
    Dec out;
    if (!DecOps::parseUtf8(text, out))
        return std::nullopt;
    return out;
}

std::optional<Dec> Dec::tryParse(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    return tryParse(std::string_view(text));
}

Dec Dec::min(const Dec& a, const Dec& b)
{
    return a.compareTo(b) <= 0 ? a : b;
}

Dec Dec::max(const Dec& a, const Dec& b)
{
    return a.compareTo(b) >= 0 ? a : b;
}

Dec Dec::operator+(const Dec& other) const
{
    return DecOps::add(*this, other, false);
}

Dec Dec::operator-(const Dec& other) const
{
    return DecOps::add(*this, other, true);
}

Dec Dec::operator*(const Dec& other) const
{
    return DecOps::mul(*this, other);
}

Dec Dec::operator/(const Dec& other) const
{
    return DecOps::div(*this, other);
}

// Neither form changes on negation. A small numerator is not INT64_MIN, so -m_num is in range, and
// 2^63 negated stays big because fromBig excludes LONG_MIN.
Dec Dec::operator-() const
{
    if (!m_big)
        return Dec(-m_num, m_den);
    return DecOps::fromBig(-m_big->q);
}

Dec Dec::abs() const
{
    return (m_big ? sgn(m_big->q) < 0 : m_num < 0) ? -*this : *this;
}

Dec Dec::trunc() const
{
    // Integer division in C++ drops the fraction toward zero, so -7/2 gives -3.
    if (!m_big)
        return Dec(m_num / m_den, 1);
    mpz_class k;
    mpz_tdiv_q(k.get_mpz_t(), m_big->q.get_num_mpz_t(), m_big->q.get_den_mpz_t());
    return DecOps::normBig(std::move(k), mpz_class(1));
}

Dec Dec::round(int places) const
{
    return DecOps::round(*this, places);
}

int Dec::compareTo(const Dec& other) const
{
    return DecOps::compare(*this, other);
}

bool Dec::operator==(const Dec& other) const
{
    return DecOps::equal(*this, other);
}

std::strong_ordering Dec::operator<=>(const Dec& other) const
{
    return DecOps::compare(*this, other) <=> 0;
}

bool Dec::isZero() const
{
    // Zero fits the small form, so a big value cannot be zero.
    return !m_big && m_num == 0;
}

bool Dec::isPositive() const
{
    return m_big ? sgn(m_big->q) > 0 : m_num > 0;
}

qint64 Dec::toIntTruncated() const
{
    if (const auto n = tryIntTruncated())
        return *n;
    throw RangeError(QStringLiteral("integer part does not fit in 64 bits: %1").arg(toFixed(0)));
}

std::optional<qint64> Dec::tryIntTruncated() const
{
    if (!m_big)
        return m_num / m_den;
    mpz_class k;
    mpz_tdiv_q(k.get_mpz_t(), m_big->q.get_num_mpz_t(), m_big->q.get_den_mpz_t());
    // The full signed range is accepted here, so -2^63 is returned although its Dec is big. A big
    // value may also have a short integer part: 1/10^30 gives 0.
    if (!mpz_fits_slong_p(k.get_mpz_t()))
        return std::nullopt;
    return k.get_si();
}

QString Dec::toFixed(int places) const
{
    return DecOps::toFixed(*this, places);
}

QString Dec::toString() const
{
    return DecOps::toString(*this);
}

Dec round2(const Dec& x)
{
    return x.round(2);
}

std::ostream& operator<<(std::ostream& out, const Dec& value)
{
    return out << value.toString().toStdString();
}

} // namespace pos
