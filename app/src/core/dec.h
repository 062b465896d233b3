#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>

namespace pos {

namespace detail {
struct DecBig;
}

// An exact decimal: a reduced fraction of two integers with a positive
// denominator. Money, prices, quantities, weights and rates all use it; binary
// floating point never touches an amount. Values are immutable; rounding
// happens only where asked for, always half away from zero.
//
// Values whose numerator and denominator fit in 64 bits are kept in machine
// integers; anything larger moves to big integers transparently, so results
// are exact at any size.
class Dec {
public:
    // Zero.
    Dec() = default;

    static Dec fromInt(qint64 value);

    static Dec fromUnsigned(std::uint64_t value);

    // The value of a loosely typed input: a Dec as is, an integer, or a
    // decimal text (blank means zero). Binary floating point is refused at
    // compile time; a malformed text throws FormatError "not a decimal". The
    // JSON form is decFromJson (core/dec_json.h).
    static Dec of(const Dec& value) { return value; }
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    static Dec of(T value)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64))
            return fromUnsigned(std::uint64_t(value));
        else
            return fromInt(qint64(value));
    }
    static Dec of(const QString& text);
    static Dec of(const char* text);
    static Dec of(double) = delete;

    // Reads a decimal text: optional sign, digits with an optional point (at
    // least one digit on either side), optional exponent (e or E, |e| <= 4096).
    // Blanks around the text are ignored; only ASCII digits count. Anything
    // else throws FormatError "not a decimal" with the untrimmed text as source.
    static Dec parse(const QString& text);
    static Dec parse(std::string_view text);
    static Dec parse(const char* text);
    // As parse, but a malformed (or null) text gives no value.
    static std::optional<Dec> tryParse(const QString& text);
    static std::optional<Dec> tryParse(std::string_view text);
    static std::optional<Dec> tryParse(const char* text);

    static Dec zero() { return Dec(); }
    static Dec one() { return fromInt(1); }
    static Dec hundred() { return fromInt(100); }

    // On a tie both return the first argument.
    static Dec min(const Dec& a, const Dec& b);
    static Dec max(const Dec& a, const Dec& b);

    Dec operator+(const Dec& other) const;
    Dec operator-(const Dec& other) const;
    Dec operator*(const Dec& other) const;
    // Throws ArgumentError "division by zero" for a zero divisor.
    Dec operator/(const Dec& other) const;
    Dec operator-() const;
    Dec& operator+=(const Dec& other) { return *this = *this + other; }
    Dec& operator-=(const Dec& other) { return *this = *this - other; }
    Dec& operator*=(const Dec& other) { return *this = *this * other; }
    Dec& operator/=(const Dec& other) { return *this = *this / other; }

    Dec abs() const;
    // The integer part, toward zero.
    Dec trunc() const;
    // Rounded half away from zero to `places` decimals (places >= 0, else
    // ArgumentError).
    Dec round(int places) const;

    int compareTo(const Dec& other) const;
    bool operator==(const Dec& other) const;
    std::strong_ordering operator<=>(const Dec& other) const;

    bool isZero() const;
    bool isPositive() const;

    // Integer part toward zero; RangeError when it does not fit in 64 bits.
    qint64 toIntTruncated() const;
    // Integer part toward zero, or no value when it does not fit in 64 bits.
    std::optional<qint64> tryIntTruncated() const;
    // Exactly `places` decimals after rounding; no sign when it rounds to zero.
    QString toFixed(int places) const;
    // The shortest exact text (12, 1.5, -0.05); a value without a finite
    // decimal expansion is written rounded to 12 places.
    QString toString() const;

private:
    Dec(std::int64_t num, std::int64_t den) : m_num(num), m_den(den) {}
    explicit Dec(std::shared_ptr<const detail::DecBig> big) : m_big(std::move(big)) {}
    friend struct detail::DecBig;
    friend class DecOps;

    // When m_big is null the value is m_num / m_den (reduced, m_den > 0);
    // otherwise m_big holds it, and it never fits the small form.
    std::int64_t m_num = 0;
    std::int64_t m_den = 1;
    std::shared_ptr<const detail::DecBig> m_big;
};

// x rounded to 2 places.
Dec round2(const Dec& x);

// Zero plus every element, in order.
template <typename Range>
Dec sumDec(const Range& values)
{
    Dec sum;
    for (const Dec& v : values)
        sum += v;
    return sum;
}

// Writes toString(); lets test frameworks print values.
std::ostream& operator<<(std::ostream& out, const Dec& value);

} // namespace pos
