/*
 * Turns amounts into display text, with a minus sign on request, and feeds that text to the
 * T1Amount base. Dec values become two-decimal text first, so the zero test sees what will be
 * shown.
 */
#include "ui/common/money.h"

#include <QRegularExpression>

namespace pos {

QString Money::textFor(const Dec& value, bool negative)
{
    return textFor(value.toFixed(2), negative);
}

QString Money::textFor(const QString& value, bool negative)
{
    static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
    // With the flag set, "5.00" becomes "-5.00", while "0.00" and "-5.00" stay as they are.
    if (negative && !value.startsWith(QLatin1Char('-')) && value.contains(nonZeroDigit))
        return QLatin1Char('-') + value;
    return value;
}

Money::Money(const Dec& value, std::optional<t1ui::T1TextStyle> style, bool negative, QWidget* parent)
    : t1ui::T1Amount(textFor(value, negative), style, 2, parent)
{
}

Money::Money(const QString& value, std::optional<t1ui::T1TextStyle> style, bool negative, QWidget* parent)
    : t1ui::T1Amount(textFor(value, negative), style, 2, parent)
{
}

void Money::setValue(const Dec& value, bool negative)
{
    setAmount(textFor(value, negative));
}

} // namespace pos
