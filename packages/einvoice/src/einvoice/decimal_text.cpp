/*
 * Normalises decimal texts by moving digits around, never through a floating-point number, so no
 * value is rounded. A text already in the wanted form is returned after a mere scan; any other is
 * parsed into sign, digits and scale and then rebuilt. trimmed builds on exact, first filling the
 * fraction up to the larger number of places and then cutting zeros, so both share one input check
 * and one error for lost digits.
 */
#include "einvoice/decimal_text.h"

#include "einvoice/errors.h"

namespace einvoice {

namespace {

// The value is digits divided by ten to the power of scale, with the sign kept apart: "-12.50"
// becomes negative, "1250" and 2. Leading zeros are still present in digits.
struct ParsedDecimal
{
    bool negative = false;
    QString digits; // integer and fraction digits without the point
    int scale = 0;  // digits after the point
};

ParsedDecimal parse(const QString& text)
{
    ParsedDecimal d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype intStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    // A digit is needed before the point and, once there is a point, after it too, so ".5" and
    // "5." are both refused.
    bool ok = i > intStart;
    d.digits = text.mid(intStart, i - intStart);
    if (ok && i < n && text[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < n && isDigit(text[i]))
            ++i;
        ok = i > fracStart;
        d.digits += text.mid(fracStart, i - fracStart);
        d.scale = int(i - fracStart);
    }
    // i != n catches leftovers such as an exponent, a blank or a second point.
    if (!ok || i != n)
        throw FormatError(QStringLiteral("not a decimal string: \"") + text + u'"');
    return d;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The text is already what exact() would make of it: an optional minus, no
// leading zeros, exactly `places` decimals, and not a negative zero. Most
// amounts arrive this way; returning them as they are saves the rebuild.
bool alreadyExact(const QString& text, int places)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool negative = n > 0 && text[0] == u'-';
    if (negative)
        ++i;
    const qsizetype intStart = i;
    bool nonZero = false;
    while (i < n && isDigit(text[i])) {
        nonZero = nonZero || text[i] != u'0';
        ++i;
    }
    const qsizetype intLength = i - intStart;
    // A plus sign also ends here, since it leaves no digits at the start; exact() then removes it.
    if (intLength == 0 || (intLength > 1 && text[intStart] == u'0'))
        return false;
    if (places > 0) {
        if (i >= n || text[i] != u'.')
            return false;
        ++i;
        const qsizetype fracStart = i;
        while (i < n && isDigit(text[i])) {
            nonZero = nonZero || text[i] != u'0';
            ++i;
        }
        if (i - fracStart != places)
            return false;
    }
    return i == n && (!negative || nonZero);
}

// The text is already what trimmed() would make of it.
bool alreadyTrimmed(const QString& text, int least, int most)
{
    // With these bounds no zero may be cut, so the exact form is the only finished one.
    if (least >= most)
        return alreadyExact(text, most);
    const qsizetype point = text.indexOf(u'.');
    const qsizetype fraction = point < 0 ? 0 : text.size() - point - 1;
    if (fraction < least || fraction > most)
        return false;
    if (fraction > least && text.back() == u'0')
        return false;
    return alreadyExact(text, int(fraction));
}

} // namespace

QString exact(const QString& text, int places, const QString& label)
{
    if (alreadyExact(text, places))
        return text;
    ParsedDecimal d = parse(text);
    QString digits = d.digits;
    if (d.scale <= places) {
        digits += QString(places - d.scale, u'0');
    } else {
        const qsizetype drop = d.scale - places;
        // Only zeros may go: to two places, "1.500" loses one zero, while "1.505" is refused.
        for (qsizetype i = digits.size() - drop; i < digits.size(); ++i) {
            if (digits[i] != u'0')
                throw FormatError(label + u' ' + text + QStringLiteral(" has more than ") + QString::number(places)
                                  + QStringLiteral(" decimals"));
        }
        digits.chop(drop);
    }
    qsizetype firstNonZero = 0;
    while (firstNonZero < digits.size() && digits[firstNonZero] == u'0')
        ++firstNonZero;
    const bool zero = firstNonZero == digits.size();
    digits = digits.mid(firstNonZero);
    // Puts back enough zeros for one digit before the point: "+0.05" to two places has digits
    // "005", is stripped to "5", padded to "005" and ends as "0.05". A zero value, stripped to
    // nothing, becomes "0.00" the same way.
    if (digits.size() < places + 1)
        digits.prepend(QString(places + 1 - digits.size(), u'0'));
    if (places > 0)
        digits.insert(digits.size() - places, u'.');
    if (d.negative && !zero)
        digits.prepend(u'-');
    return digits;
}

QString trimmed(const QString& text, int least, int most, const QString& label)
{
    if (alreadyTrimmed(text, least, most))
        return text;
    QString s = exact(text, most, label);
    if (least >= most)
        return s;
    const qsizetype point = s.indexOf(u'.');
    if (point < 0)
        return s;
    QString intPart = s.left(point);
    QString frac = s.mid(point + 1);
    while (!frac.isEmpty() && frac.endsWith(u'0'))
        frac.chop(1);
    // The loop may have cut too much: "2.000" with least 2 and most 4 becomes "2.0000", loses its
    // whole fraction and is refilled to "2.00".
    if (frac.size() < least)
        frac += QString(least - frac.size(), u'0');
    return frac.isEmpty() ? intPart : intPart + u'.' + frac;
}

} // namespace einvoice
