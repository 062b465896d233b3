/*
 * Turns amounts, numbers and times into display text and reduces phone input to a Saudi mobile
 * number. Numbers pass through formatDecimalString, which checks, rounds and groups the digits as
 * text, and then through shape, which may swap in Arabic-Indic characters. The order matters:
 * formatDecimalString takes only ASCII digits, so shaped text cannot be fed back into it. Within
 * T1Format the language decides only the AM/PM suffix; the digit style is a separate choice.
 */
#include "t1_ui/core/t1_format.h"

#include "t1_ui/core/t1_errors.h"
#include "t1_ui/core/t1_l10n.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace t1ui {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Adds one to the decimal digit string, carrying through nines.
QString incremented(QString digits)
{
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
    }
    // Reached when no digit stopped the carry: "99" has become "00" and returns as "100".
    return QLatin1Char('1') + digits;
}

QString grouped(const QString& integer)
{
    if (integer.size() <= 3)
        return integer;
    QString out;
    // Length of the short first group. "1234567" has lead 1, so commas go before indexes 1 and 4;
    // with lead 0 the i > 0 test prevents a comma at the front.
    const qsizetype lead = integer.size() % 3;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            out += QLatin1Char(',');
        out += integer[i];
    }
    return out;
}

} // namespace

QString formatDecimalString(const QString& amount, bool grouping, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    QString text = amount.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("0");

    bool negative = false;
    // Only one sign is removed; a second one stays in the text and fails the character check
    // below.
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1Char('+'))) {
        text.remove(0, 1);
    }

    // ASCII digits and at most one point, not the point alone.
    int points = 0;
    // points doubles as the reject flag: a character that is neither digit nor point sets it
    // straight to 2.
    for (QChar c : text) {
        if (c == QLatin1Char('.'))
            ++points;
        else if (!isAsciiDigit(c))
            points = 2;
        if (points > 1)
            break;
    }
    if (points > 1 || text == QLatin1String("."))
        throw T1FormatError(QStringLiteral("Not a decimal string"), amount);

    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    QString integer = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // Lets ".5" through as "0.5".
    if (integer.isEmpty())
        integer = QStringLiteral("0");

    if (fraction.size() > decimals) {
        const QChar dropped = fraction[decimals];
        fraction.truncate(decimals);
        if (dropped >= QLatin1Char('5')) {
            // Both parts are rounded as one digit string so that a carry can cross the point:
            // "9.996" at 2 decimals gives "999", then "1000", which splits into "10" and "00".
            const QString joined = incremented(integer + fraction);
            integer = joined.left(joined.size() - decimals);
            fraction = joined.right(decimals);
            if (integer.isEmpty())
                integer = QStringLiteral("0");
        }
    } else {
        fraction = fraction.leftJustified(decimals, QLatin1Char('0'));
    }

    qsizetype firstNonZero = 0;
    // Stops before the last digit, so "007" becomes "7" but "000" keeps one "0".
    while (firstNonZero < integer.size() - 1 && integer[firstNonZero] == QLatin1Char('0'))
        ++firstNonZero;
    integer = integer.mid(firstNonZero);

    // Tested after rounding, so that "-0.004" at 2 decimals comes out as "0.00" without its sign.
    const bool zero = integer == QLatin1String("0")
        && std::all_of(fraction.cbegin(), fraction.cend(), [](QChar c) { return c == QLatin1Char('0'); });

    QString out = grouping ? grouped(integer) : integer;
    if (decimals > 0)
        out += QLatin1Char('.') + fraction;
    if (negative && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

T1Format::T1Format(QString language, T1Digits digits)
    : m_language(std::move(language))
    , m_digits(digits)
{
}

T1Format T1Format::of(const std::optional<QLocale>& locale, T1Digits digits)
{
    return T1Format(T1L10n::isAr(locale) ? QStringLiteral("ar") : QStringLiteral("en"), digits);
}

QString T1Format::shape(const QString& text) const
{
    if (m_digits == T1Digits::latin)
        return text;
    // Every replaced character is in the BMP and so are their replacements;
    // surrogate pairs pass through untouched.
    QString out = text;
    // Works on a copy, one character for one: "7" becomes U+0660 + 7 = U+0667.
    for (QChar& c : out) {
        if (isAsciiDigit(c))
            c = QChar(0x0660 + (c.unicode() - '0'));
        else if (c == QLatin1Char(','))
            c = QChar(0x066C);
        else if (c == QLatin1Char('.'))
            c = QChar(0x066B);
    }
    return out;
}

QString T1Format::decimal(const QString& amount, int decimals) const
{
    // Malformed text throws T1FormatError from here, and so also from money and percent.
    return shape(formatDecimalString(amount, true, decimals));
}

QString T1Format::money(const QString& amount, int decimals) const
{
    return decimal(amount, decimals);
}

QString T1Format::number(std::int64_t value) const
{
    return decimal(QString::number(value), 0);
}

QString T1Format::number(double value) const
{
    // Infinity and NaN would print as words that formatDecimalString rejects, so they show as 0.
    if (!std::isfinite(value))
        return decimal(QStringLiteral("0"), 0);
    // The 'f' format avoids exponents such as "1e+06", which would also be rejected. A value like
    // -0.4 rounds to "-0" and loses its sign later.
    return decimal(QString::number(std::round(value), 'f', 0), 0);
}

QString T1Format::percent(const QString& value) const
{
    return decimal(value, 0) + QLatin1Char('%');
}

QString T1Format::time(const QTime& t) const
{
    // Hours 0 and 12 both leave remainder 0 and show as 12: 0:05 is 12:05 AM, 13:05 is 1:05 PM.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    const bool am = t.hour() < 12;
    const QString clock = QStringLiteral("%1:%2").arg(hour12).arg(t.minute(), 2, 10, QLatin1Char('0'));
    QString suffix;
    if (m_language == QLatin1String("ar"))
        suffix = am ? QStringLiteral("ص") : QStringLiteral("م");
    else
        suffix = am ? QStringLiteral("AM") : QStringLiteral("PM");
    return shape(clock) + QLatin1Char(' ') + suffix;
}

QString T1Format::time(const QDateTime& t) const
{
    return time(t.time());
}

std::optional<QString> T1Format::saudiMobileLocal(const QString& text)
{
    QString digits;
    // Spaces, dashes, a plus sign and Arabic-Indic digits are all dropped, not rejected.
    for (QChar c : text) {
        if (isAsciiDigit(c))
            digits += c;
    }
    // The order matters: removing a single 0 first would leave "0966" and hide the country code.
    // As written, 009665xxxxxxxx, 9665xxxxxxxx and 05xxxxxxxx all reduce to 5xxxxxxxx, and a 0
    // after the country code goes too.
    if (digits.startsWith(QLatin1String("00966")))
        digits.remove(0, 5);
    if (digits.startsWith(QLatin1String("966")))
        digits.remove(0, 3);
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // The length is checked last, so extra or lacking digits give nothing instead of a cut number.
    if (digits.size() == 9 && digits.startsWith(QLatin1Char('5')))
        return digits;
    return std::nullopt;
}

std::optional<QString> T1Format::phoneE164(const QString& text)
{
    const auto local = saudiMobileLocal(text);
    if (!local)
        return std::nullopt;
    return QStringLiteral("+966") + *local;
}

} // namespace t1ui
