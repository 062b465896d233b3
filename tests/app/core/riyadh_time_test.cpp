/*
 * Checks that an instant becomes Riyadh date, time and ISO texts through a fixed shift of three
 * hours from UTC, whatever zone the QDateTime itself carries. The tests build their instants from
 * UTC texts with one helper and compare the results down to the millisecond.
 */
#include "core/riyadh_time.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pos;

namespace {

QDateTime utc(const char* iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    return t.toUTC();
}

TEST(RiyadhTime, Texts)
{
    struct Case {
        const char* instant;
        const char* date;
        const char* time;
        const char* iso;
    };
    // The rows around 21:00 UTC hold the day change: 20:59:59.999 is still 23:59:59 on 7 March,
    // and one millisecond later it is 00:00:00 on 8 March. The time text cuts milliseconds rather
    // than rounding them.
    const Case cases[] = {
        {"2025-12-31T21:30:00.000Z", "2026-01-01", "00:30:00", "2026-01-01T00:30:00.000+03:00"},
        {"2025-03-07T06:05:00.042Z", "2025-03-07", "09:05:00", "2025-03-07T09:05:00.042+03:00"},
        {"2025-03-07T20:59:59.999Z", "2025-03-07", "23:59:59", "2025-03-07T23:59:59.999+03:00"},
        {"2025-03-07T21:00:00.000Z", "2025-03-08", "00:00:00", "2025-03-08T00:00:00.000+03:00"},
        {"2024-02-28T22:00:00.000Z", "2024-02-29", "01:00:00", "2024-02-29T01:00:00.000+03:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instant);
        const QDateTime t = utc(c.instant);
        EXPECT_EQ(riyadhDate(t), c.date);
        EXPECT_EQ(riyadhTime(t), c.time);
        EXPECT_EQ(riyadhIso(t), c.iso);
    }
}

TEST(RiyadhTime, ZoneOfTheInstantDoesNotMatter)
{
    const QDateTime instant = utc("2025-12-31T21:30:00.123Z");
    const QDateTime tokyo = instant.toTimeZone(QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
    const QDateTime offset = instant.toOffsetFromUtc(-5 * 3600);
    for (const QDateTime& t : {tokyo, offset, instant.toLocalTime()}) {
        EXPECT_EQ(riyadhIso(t), riyadhIso(instant));
        EXPECT_EQ(riyadhDate(t), "2026-01-01");
    }
}

TEST(RiyadhTime, WallIsUtcMovedThreeHours)
{
    const QDateTime wall = riyadhWall(utc("2025-12-31T21:30:00.007Z"));
    // The result is tagged UTC although its fields read as Riyadh time, so it no longer names the
    // same instant. Passing it to riyadhIso would add the three hours twice.
    EXPECT_EQ(wall.timeSpec(), Qt::UTC);
    EXPECT_EQ(wall.date(), QDate(2026, 1, 1));
    EXPECT_EQ(wall.time(), QTime(0, 30, 0, 7));
}

TEST(RiyadhTime, MillisecondsAreTruncated)
{
    // 7 ms and 999 µs: the instant type keeps milliseconds only.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(1'700'000'000'007, Qt::UTC);
    EXPECT_TRUE(riyadhIso(t).endsWith(".007+03:00"));
}

} // namespace
