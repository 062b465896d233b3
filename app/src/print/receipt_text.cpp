/*
 * Rewrites an amount text and a wall-clock time into their printed receipt forms, by character and
 * integer steps alone.
 */
#include "print/receipt_text.h"

namespace pos {

QString groupAmount(const QString& amount)
{
    QString text = amount;
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // Counted from the right end: "1234567" gets its commas before i = 1 and i = 4, where 6
        // and 3 digits remain.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += whole.at(i);
    }
    if (dot >= 0)
        grouped += QLatin1Char('.') + text.mid(dot + 1);
    return negative ? QLatin1Char('-') + grouped : grouped;
}

QString receiptDateTime(const QDateTime& wall)
{
    const QDate date = wall.date();
    const QTime time = wall.time();
    // 13 gives 1, while 0 and 12 both give 0 and are set to 12 below.
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QStringLiteral("%1/%2/%3 %4:%5 %6")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("ص") : QStringLiteral("م"));
}

} // namespace pos
