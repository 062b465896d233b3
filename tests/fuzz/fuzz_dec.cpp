// Dec against GMP rationals: the same texts are read by Dec::tryParse and by
// a reference reader into mpq_class, then added, subtracted, multiplied,
// divided, compared and rounded both ways. Input: "<a>;<b>;<places>".
#include "core/dec.h"
#include "core/errors.h"

#include "fuzz_input.h"

#include <QStringList>

#include <gmpxx.h>

#include <optional>
#include <string>

namespace {

bool isBlank(QChar c)
{
    return c.isSpace();
}

// The decimal text grammar, read straight into a rational: optional sign,
// digits with an optional point and at least one digit, optional exponent
// with at least one digit and |e| <= 4096; blanks around ignored; ASCII only.
std::optional<mpq_class> reference(const QString& raw)
{
    qsizetype b = 0;
    qsizetype e = raw.size();
    while (b < e && isBlank(raw.at(b)))
        ++b;
    while (e > b && isBlank(raw.at(e - 1)))
        --e;
    std::string s;
    for (qsizetype i = b; i < e; ++i) {
        if (raw.at(i).unicode() > 0x7f)
            return std::nullopt;
        s += char(raw.at(i).unicode());
    }
    size_t p = 0;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-'))
        negative = s[p++] == '-';
    std::string intDigits;
    std::string fracDigits;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9')
        intDigits += s[p++];
    if (p < s.size() && s[p] == '.') {
        ++p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9')
            fracDigits += s[p++];
    }
    if (intDigits.empty() && fracDigits.empty())
        return std::nullopt;
    long exponent = 0;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-'))
            expNegative = s[p++] == '-';
        size_t first = p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
            exponent = exponent * 10 + (s[p++] - '0');
            if (exponent > 4096)
                return std::nullopt;
        }
        if (p == first)
            return std::nullopt; // an exponent needs digits
        if (expNegative)
            exponent = -exponent;
    }
    if (p != s.size())
        return std::nullopt;
    const std::string digits = intDigits + fracDigits;
    mpz_class num(digits.empty() ? std::string("0") : digits, 10);
    if (negative)
        num = -num;
    const long scale = exponent - long(fracDigits.size());
    mpz_class pow;
    mpz_ui_pow_ui(pow.get_mpz_t(), 10, (unsigned long)(scale < 0 ? -scale : scale));
    mpq_class value = scale >= 0 ? mpq_class(num * pow) : mpq_class(num, pow);
    value.canonicalize();
    return value;
}

// `value` rounded half away from zero to `places` decimals, written with
// exactly that many places and no sign when it rounds to zero.
QString fixed(const mpq_class& value, int places)
{
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, (unsigned long)places);
    const mpq_class scaled = abs(value) * scale;
    mpz_class q = scaled.get_num() / scaled.get_den();
    const mpz_class r = scaled.get_num() % scaled.get_den();
    if (2 * r >= scaled.get_den())
        ++q;
    std::string digits = q.get_str();
    if (places > 0) {
        if (digits.size() <= size_t(places))
            digits.insert(0, size_t(places) + 1 - digits.size(), '0');
        digits.insert(digits.size() - size_t(places), ".");
    }
    if (value < 0 && q != 0)
        digits.insert(0, "-");
    return QString::fromStdString(digits);
}

void check(const char* what, const pos::Dec& got, const mpq_class& want, int places)
{
    const QString a = got.toFixed(places);
    const QString b = fixed(want, places);
    if (a != b)
        t1fuzz::fail(what, a + QStringLiteral(" != ") + b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 512)
        return 0;
    const QString input = t1fuzz::text(data, size);
    const QStringList parts = input.split(QLatin1Char(';'));
    if (parts.size() < 2)
        return 0;
    const int places = parts.size() > 2 ? int(qHash(parts[2]) % 25) : 2;

    std::optional<pos::Dec> decs[2];
    std::optional<mpq_class> refs[2];
    for (int i = 0; i < 2; ++i) {
        decs[i] = pos::Dec::tryParse(parts[i]);
        refs[i] = reference(parts[i]);
        if (decs[i].has_value() != refs[i].has_value())
            t1fuzz::fail(decs[i] ? "Dec accepts a text the grammar refuses:" : "Dec refuses a decimal text:", parts[i]);
        if (decs[i])
            check("parse", *decs[i], *refs[i], places);
    }
    if (!decs[0] || !decs[1])
        return 0;
    const pos::Dec& a = *decs[0];
    const pos::Dec& b = *decs[1];
    const mpq_class& x = *refs[0];
    const mpq_class& y = *refs[1];

    check("a + b", a + b, x + y, places);
    check("a - b", a - b, x - y, places);
    check("a * b", a * b, x * y, places);
    if (y != 0) {
        check("a / b", a / b, x / y, places);
    } else {
        try {
            (void)(a / b);
            t1fuzz::fail("division by zero did not throw");
        } catch (const pos::ArgumentError&) {
        }
    }
    const int cmp = a.compareTo(b);
    const int want = x < y ? -1 : x > y ? 1 : 0;
    if ((cmp > 0) - (cmp < 0) != want)
        t1fuzz::fail("compareTo", a.toString() + QStringLiteral(" vs ") + b.toString());
    if ((a == b) != (x == y))
        t1fuzz::fail("==", a.toString() + QStringLiteral(" vs ") + b.toString());
    // Rounding, then reading the rounded text back, keeps the value.
    const pos::Dec rounded = a.round(places);
    check("round", rounded, x, places);
    if (pos::Dec::parse(a.toFixed(places)) != rounded)
        t1fuzz::fail("toFixed does not read back as round", a.toFixed(places));
    // A value with a finite decimal expansion is written exactly.
    mpz_class den = x.get_den();
    while (den % 2 == 0)
        den /= 2;
    while (den % 5 == 0)
        den /= 5;
    if (den == 1 && pos::Dec::parse(a.toString()) != a)
        t1fuzz::fail("toString is not exact", a.toString());
    return 0;
}
