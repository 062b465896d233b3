/*
 * Swaps the fake back office's bookings for a generated day. Performers go in first, and the
 * appointments then refer to them by id and repeat their names. Apart from the date, everything
 * follows from the index, so the load has the same shape on each run.
 */
#include "support/busy_day.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/riyadh_time.h"

#include <string>

namespace t1bench {

using pos::Json;

void seedBusyDay(pos::test::FakeBackOffice& office)
{
    // The day is Riyadh's, while the start times below are written in UTC.
    const QString day = pos::riyadhDate(pos::SystemClock().now());
    auto& bookings = office.state().bookings;
    // Both lists are emptied first, so calling this twice does not double the day.
    bookings.bookings.clear();
    bookings.performers.clear();
    for (int i = 0; i < 50; ++i) {
        bookings.performers.append(Json{{"id", "perf-" + std::to_string(i)},
                                        {"nameAr", "مقدّمة خدمة " + std::to_string(i)},
                                        {"nameEn", "Performer " + std::to_string(i)},
                                        {"titleAr", "أخصائية"}});
    }
    for (int i = 0; i < 500; ++i) {
        // Steps of 7 minutes wrap within 12 hours. As 7 and 720 share no factor, the 500 starts
        // all differ, but the list is not in time order: i = 102 gives 714, i = 103 gives 1.
        const int minutes = (i * 7) % 720;
        // Starts run from 06:00Z to at most 17:59Z, which is 09:00 to 20:59 in Riyadh, so each
        // stays on `day` there. For i = 100, 700 minutes gives 17:40Z.
        const QString start = QStringLiteral("%1T%2:%3:00Z")
                                  .arg(day)
                                  .arg(6 + minutes / 60, 2, 10, QLatin1Char('0'))
                                  .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        // The remainder by 50 must match the performer count above, giving each performer ten
        // appointments. Every third booking is pending, 167 in all, and the rest are confirmed.
        bookings.bookings.append(Json{
            {"id", "bk-" + std::to_string(i)},
            {"number", "BK-" + std::to_string(10000 + i)},
            {"customerId", "c-" + std::to_string(i)},
            {"customerName", "عميلة " + std::to_string(i)},
            {"customerPhone", "05500" + std::to_string(10000 + i)},
            {"serviceId", "svc-" + std::to_string(i % 20)},
            {"serviceAr", "خدمة " + std::to_string(i % 20)},
            {"serviceEn", "Service " + std::to_string(i % 20)},
            {"staffId", "perf-" + std::to_string(i % 50)},
            {"staffAr", "مقدّمة خدمة " + std::to_string(i % 50)},
            {"staffEn", "Performer " + std::to_string(i % 50)},
            {"startAt", start.toStdString()},
            {"endAt", start.toStdString()},
            {"status", i % 3 == 0 ? "pending" : "confirmed"},
            {"price", "150.00"},
            {"depositAmount", nullptr},
            {"depositStatus", nullptr},
            {"documentId", nullptr},
            {"packages", Json::array({Json{{"subscriptionId", "sub-" + std::to_string(i)},
                                           {"planAr", "باقة ١٠ جلسات"},
                                           {"remaining", 4},
                                           {"endDate", "2027-06-30"}}})},
        });
    }
}

} // namespace t1bench
