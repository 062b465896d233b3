/*
 * Decodes scale labels: length, digits, prefix and check digit are tested in that order before the
 * item code and weight are cut out.
 */
#include "core/weight_barcode.h"

#include "core/dec.h"
#include "core/errors.h"

#include <QHashFunctions>

namespace pos {
namespace {

bool isAsciiDigit(QChar c)
{
    // A plain range test, because QChar::isDigit also accepts digits of other scripts, which the
    // subtraction of '0' would turn into wrong values.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString WeightBarcode::toString() const
{
    return QStringLiteral("WeightBarcode(") + itemCode + QStringLiteral(", kg=") + kg + QStringLiteral(", price=")
        + price.value_or(QStringLiteral("null")) + QLatin1Char(')');
}

size_t qHash(const WeightBarcode& barcode, size_t seed)
{
    return qHashMulti(seed, barcode.itemCode, barcode.kg, barcode.price.has_value(), barcode.price.value_or(QString()));
}

int ean13CheckDigit(const QString& digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const QChar c = digits.at(i);
        if (!isAsciiDigit(c))
            throw ArgumentError(QStringLiteral("not a digit text: ") + digits);
        sum += (c.unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    }
    // The outer modulo turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - sum % 10) % 10;
}

std::optional<WeightBarcode> parseWeightBarcode(const QString& text)
{
    if (text.size() != 13)
        return std::nullopt;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
    }
    if (text.at(0) != QLatin1Char('2'))
        return std::nullopt;
    if (ean13CheckDigit(text.left(12)) != text.at(12).unicode() - '0')
        return std::nullopt;
    // "2012345015005" gives item "12345" and grams "01500", so kg is "1.500"; its weighted sum is
    // 45 and the check digit 5.
    const Dec grams = Dec::parse(text.mid(7, 5));
    return WeightBarcode{text.mid(2, 5), (grams / Dec::fromInt(1000)).toFixed(3), std::nullopt};
}

} // namespace pos
