/*
 * Shifts an instant to UTC+3 and formats its date and time fields by hand as fixed digit patterns.
 */
#include "core/riyadh_time.h"

namespace pos {
namespace {

constexpr qint64 kRiyadhOffsetSecs = 3 * 3600;

// Zero-fills on the left: pad(5, 2) is "05" and pad(42, 3) is "042".
QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString dateText(const QDateTime& wall)
{
    const QDate d = wall.date();
    return QString::number(d.year()) + QLatin1Char('-') + pad(d.month(), 2) + QLatin1Char('-') + pad(d.day(), 2);
}

QString timeText(const QDateTime& wall)
{
    const QTime t = wall.time();
    return pad(t.hour(), 2) + QLatin1Char(':') + pad(t.minute(), 2) + QLatin1Char(':') + pad(t.second(), 2);
}

} // namespace

// The result is still marked as UTC, so converting it again would add three more hours. 22:30 UTC
// on 6 March reads 01:30 on 7 March.
QDateTime riyadhWall(const QDateTime& instant)
{
    return instant.toUTC().addSecs(kRiyadhOffsetSecs);
}

QString riyadhDate(const QDateTime& instant)
{
    return dateText(riyadhWall(instant));
}

QString riyadhTime(const QDateTime& instant)
{
    return timeText(riyadhWall(instant));
}

QString riyadhIso(const QDateTime& instant)
{
    const QDateTime wall = riyadhWall(instant);
    return dateText(wall) + QLatin1Char('T') + timeText(wall) + QLatin1Char('.') + pad(wall.time().msec(), 3)
        + QStringLiteral("+03:00");
}

} // namespace pos
