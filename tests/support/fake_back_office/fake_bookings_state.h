#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace pos::test {

// Today's appointments of the branch and its performers, as the bookings
// paths serve them, open for tests to arrange and inspect.
struct FakeBookingsState {
    // Booking objects in the back office's own order (not by start time).
    QList<nlohmann::ordered_json> bookings;
    // Performer objects {"id", "nameAr", "nameEn", "titleAr"}.
    QList<nlohmann::ordered_json> performers;
    // Every action received: {"id", "action", "body"}, in order.
    QList<nlohmann::ordered_json> actions;
    // Actions answer with only {"id", "status"} (the till merges them).
    bool partialReplies = false;
    // Check-ins are applied, then their answer is lost: the connection
    // drops before it (a resent request is dropped too, and not applied
    // twice).
    bool loseCheckInAnswers = false;

    // The booking with that id, or null.
    nlohmann::ordered_json* booking(const QString& id);

    // Four appointments today, starting at 09:00, 10:00, 11:00 and 12:00
    // Riyadh time of the given UTC day ("2026-12-18"): "bk-1" confirmed with a
    // 3-session package, "bk-2" pending without a performer, "bk-3" confirmed
    // and unpaid, "bk-4" confirmed with a paid deposit; two performers.
    void seedDemo(const QString& day);
};

} // namespace pos::test
