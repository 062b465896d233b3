/*
 * Splits an instant into Riyadh date, minute-precise time and weekday; the modulo turns Qt's
 * Sunday 7 into 0.
 */
#include "sell/promo_cart.h"

#include "core/riyadh_time.h"

namespace pos {

PromoClock PromoCart::clock(const QDateTime& instant)
{
    const QDateTime wall = riyadhWall(instant);
    PromoClock c;
    c.date = riyadhDate(instant);
    c.time = wall.toString(QStringLiteral("HH:mm"));
    // Qt counts Monday 1 … Sunday 7.
    c.weekday = wall.date().dayOfWeek() % 7;
    return c;
}

} // namespace pos
