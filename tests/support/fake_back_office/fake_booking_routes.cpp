// Today's appointments: the lists, check-in, assign and complete, and the
// completion of a booking by a sale whose line carries its id.
#include "fake_back_office/fake_back_office.h"

#include <QDateTime>

namespace pos::test {
namespace {

using Json = nlohmann::ordered_json;

std::string s(const QString& text) { return text.toStdString(); }

// Turns an id or status into text whatever its JSON type: "42" and 42 both give "42", and null
// gives an empty string. The type is tested first because get<std::string>() throws on a value
// that is not a string.
QString textOf(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

// Runs at the start of each booking route. An empty optional lets the request go on; otherwise the
// caller returns the reply held in it. The device is checked before the staff session, so a
// request that fails both is answered "device.invalid".
std::optional<FakeReply> refuseCaller(FakeBackOfficeState& state, const FakeRequest& request)
{
    const FakeDevice* device = state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
    if (!device || !device->active)
        return FakeReply::error(401, QStringLiteral("device.invalid"));
    // Only the presence of the bearer counts here; the staff member behind it is not looked up,
    // and no permission is checked.
    if (!state.staffTokens.contains(request.bearer()))
        return FakeReply::error(401, QStringLiteral("auth.session_expired"));
    return std::nullopt;
}

Json listOf(const QList<Json>& items)
{
    // Starting from an explicit array makes an empty list come out as [] rather than null.
    Json out = Json::array();
    for (const Json& item : items)
        out.push_back(item);
    return out;
}

// Called after the change has been made, so even the short form carries the new status.
FakeReply answer(const FakeBookingsState& bookings, const Json& booking)
{
    if (bookings.partialReplies)
        return FakeReply::json(Json{{"id", booking.value("id", Json())}, {"status", booking.value("status", Json())}});
    return FakeReply::json(booking);
}

// Handles the three booking actions in one order: check the caller, log the request, find the
// booking, change it in place, answer. Each refusal returns before the booking's status or
// performer is changed, so a failed action leaves those as they were.
FakeReply action(FakeBackOfficeState& state, FakeRequest& request, const QString& kind)
{
    if (std::optional<FakeReply> refusal = refuseCaller(state, request))
        return *refusal;
    FakeBookingsState& bookings = state.bookings;
    const QString id = request.params.value(QStringLiteral("id"));
    const Json body = request.json();
    // Logged before the booking is looked up, so requests for an unknown booking or in a wrong
    // status are recorded too. Those turned away by refuseCaller are not.
    bookings.actions.append(Json{{"id", s(id)}, {"action", s(kind)}, {"body", body}});
    // Points into the state's list, so the edits below show up in the next GET of today's
    // bookings.
    Json* booking = bookings.booking(id);
    if (!booking)
        return FakeReply::error(404, QStringLiteral("booking.not_found"), QStringLiteral("الحجز غير موجود."),
                                QStringLiteral("Booking not found."));
    // A copy taken before any change; the checks below all judge the status the booking had when
    // the request came in.
    const QString status = textOf(booking->value("status", Json()));
    if (kind == u"check-in") {
        // Must come before the 409 below. A resent check-in finds the booking already "checked_in"
        // and has to be dropped like the first, not refused; returning here also keeps it from
        // taking a second session off the package.
        if (bookings.loseCheckInAnswers && status != u"pending" && status != u"confirmed")
            return FakeReply::dropped();
        if (status != u"pending" && status != u"confirmed")
            return FakeReply::error(409, QStringLiteral("booking.bad_status"), QStringLiteral("حالة الحجز لا تسمح."),
                                    QStringLiteral("The booking's status does not allow this."));
        // value() throws on anything but an object, so a missing or odd body counts as a check-in
        // without a package.
        const QString subscription = body.is_object() ? textOf(body.value("subscriptionId", Json())) : QString();
        if (!subscription.isEmpty()) {
            Json* used = nullptr;
            // There is no break, so the last package with that subscription id is the one used. A
            // booking without "packages" gets a null entry from the [] access, which loops zero
            // times and ends in the 404.
            for (Json& p : (*booking)["packages"]) {
                if (textOf(p.value("subscriptionId", Json())) == subscription)
                    used = &p;
            }
            if (!used)
                return FakeReply::error(404, QStringLiteral("subscription.not_found"));
            Json& remaining = (*used)["remaining"];
            // A package whose "remaining" is not a number is not counted down and never runs out.
            if (remaining.is_number()) {
                // Tested before the status is set, so a used-up package leaves the booking open
                // for a check-in without it.
                if (remaining.get<qint64>() <= 0)
                    return FakeReply::error(409, QStringLiteral("subscription.exhausted"));
                // For "bk-1" with "sub-77", 3 becomes 2; after three such check-ins the count is 0
                // and the next is refused as exhausted.
                remaining = remaining.get<qint64>() - 1;
            }
        }
        (*booking)["status"] = "checked_in";
        if (bookings.loseCheckInAnswers)
            return FakeReply::dropped();
    } else if (kind == u"assign") {
        // A body without "staffId" gives an empty id, which none of the demo performers has, so it
        // ends in "staff.not_found".
        const QString staffId = body.is_object() ? textOf(body.value("staffId", Json())) : QString();
        const Json* performer = nullptr;
        for (const Json& p : bookings.performers) {
            if (textOf(p.value("id", Json())) == staffId)
                performer = &p;
        }
        // The names are copied into the booking below, since the list route serves bookings as
        // they stand without joining performers. A null "nameEn", as "perf-2" has, is copied as
        // null. The booking's status plays no part in an assign.
        if (!performer)
            return FakeReply::error(404, QStringLiteral("staff.not_found"));
        (*booking)["staffId"] = s(staffId);
        (*booking)["staffAr"] = performer->value("nameAr", Json());
        (*booking)["staffEn"] = performer->value("nameEn", Json());
    } else {
        // Reached for "complete", the one other kind that is routed here. Any status except
        // "completed" may be completed, even "pending", so no check-in is needed first.
        if (status == u"completed")
            return FakeReply::error(409, QStringLiteral("booking.bad_status"));
        (*booking)["status"] = "completed";
    }
    return answer(bookings, *booking);
}

// Builds the fields every demo booking shares; the caller merges in the rest with update().
Json bookingAt(const QString& day, int hourRiyadh, const char* id, const char* number)
{
    // Riyadh is three hours ahead of UTC, so hour 9 adds 6 hours to midnight UTC and is stored as
    // 06:00Z. An hour below 3 would give a negative shift and land on the previous UTC day.
    const QDateTime start = QDateTime::fromString(day + QStringLiteral("T00:00:00Z"), Qt::ISODate)
                                .addSecs(qint64(hourRiyadh - 3) * 3600);
    Json b = Json::object();
    b["id"] = id;
    b["number"] = number;
    b["startAt"] = s(start.toString(Qt::ISODate));
    // Each appointment lasts one hour, so the four demo bookings follow one another without a gap.
    b["endAt"] = s(start.addSecs(3600).toString(Qt::ISODate));
    return b;
}

} // namespace

// Compares ids as text, so a booking that a test adds with a numeric id is found as well. The
// pointer is good only until the list changes.
Json* FakeBookingsState::booking(const QString& id)
{
    for (Json& b : bookings) {
        if (textOf(b.value("id", Json())) == id)
            return &b;
    }
    return nullptr;
}

void FakeBookingsState::seedDemo(const QString& day)
{
    // Assigned, not appended: seeding again resets the performers and bookings, while the logged
    // actions and the two reply flags stay as they are.
    performers = {
        Json{{"id", "perf-1"}, {"nameAr", "نورة السبيعي"}, {"nameEn", "Noura"}, {"titleAr", "أخصائية بشرة"}},
        Json{{"id", "perf-2"}, {"nameAr", "ريم العتيبي"}, {"nameEn", nullptr}, {"titleAr", nullptr}},
    };

    Json b1 = bookingAt(day, 9, "bk-1", "BK-1001");
    b1.update(Json{{"customerId", "cust-501"}, {"customerName", "هند الشهري"}, {"customerPhone", "0551234567"},
                   {"serviceId", "svc-facial"}, {"serviceAr", "جلسة تنظيف بشرة"}, {"serviceEn", "Facial session"},
                   {"staffId", "perf-1"}, {"staffAr", "نورة السبيعي"}, {"staffEn", "Noura"}, {"status", "confirmed"},
                   {"price", "250.00"}, {"depositAmount", nullptr}, {"depositStatus", nullptr}, {"documentId", nullptr}});
    // The one demo booking with a package, for trying a check-in with a "subscriptionId".
    b1["packages"] = Json::array({Json{{"subscriptionId", "sub-77"}, {"planAr", "باقة ٣ جلسات بشرة"},
                                       {"remaining", 3}, {"endDate", "2027-03-31"}}});

    // No performer yet, which makes it the one to assign; the walk-in customer has a name and
    // phone but no id. The deposit keys are left out here, where "bk-1" has them as null, so a
    // reader meets both forms.
    Json b2 = bookingAt(day, 10, "bk-2", "BK-1002");
    b2.update(Json{{"customerId", nullptr}, {"customerName", "مها الدوسري"}, {"customerPhone", "0559876543"},
                   {"serviceId", "svc-hair"}, {"serviceAr", "قص شعر"}, {"serviceEn", "Haircut"}, {"staffId", nullptr},
                   {"staffAr", nullptr}, {"staffEn", nullptr}, {"status", "pending"}, {"price", "120.00"},
                   {"packages", Json::array()}});

    // Its performer has no English name, so "staffEn" is null although "staffId" is set.
    Json b3 = bookingAt(day, 11, "bk-3", "BK-1003");
    b3.update(Json{{"customerId", "cust-502"}, {"customerName", "لمى الحربي"}, {"customerPhone", "0553332211"},
                   {"serviceId", "svc-nails"}, {"serviceAr", "عناية أظافر"}, {"serviceEn", "Manicure"},
                   {"staffId", "perf-2"}, {"staffAr", "ريم العتيبي"}, {"staffEn", nullptr}, {"status", "confirmed"},
                   {"price", "90.00"}, {"packages", Json::array()}});

    // The customer's phone and id are both null; the paid deposit is a part of the price, 100.00
    // of 300.00.
    Json b4 = bookingAt(day, 12, "bk-4", "BK-1004");
    b4.update(Json{{"customerId", nullptr}, {"customerName", "عبير القرني"}, {"customerPhone", nullptr},
                   {"serviceId", "svc-massage"}, {"serviceAr", "جلسة مساج"}, {"serviceEn", "Massage"},
                   {"staffId", "perf-1"}, {"staffAr", "نورة السبيعي"}, {"staffEn", "Noura"}, {"status", "confirmed"},
                   {"price", "300.00"}, {"depositAmount", "100.00"}, {"depositStatus", "paid"},
                   {"packages", Json::array()}});

    // The back office's order is not the day's order.
    bookings = {b3, b1, b4, b2};
}

void installBookingRoutes(FakeBackOffice& office)
{
    // The handlers keep a reference to this state, so what a test changes after installation
    // counts from the next request on. The office must outlive them.
    FakeBackOfficeState& state = office.state();
    office.route("GET", QStringLiteral("/v1/pos/bookings/today"), [&state](FakeRequest& request) {
        if (std::optional<FakeReply> refusal = refuseCaller(state, request))
            return *refusal;
        return FakeReply::json(listOf(state.bookings.bookings));
    });
    office.route("GET", QStringLiteral("/v1/pos/bookings/staff"), [&state](FakeRequest& request) {
        if (std::optional<FakeReply> refusal = refuseCaller(state, request))
            return *refusal;
        return FakeReply::json(listOf(state.bookings.performers));
    });
    for (const char* kind : {"check-in", "assign", "complete"}) {
        // Captured by value below, because this string is gone at the end of each loop turn while
        // the handler lives on.
        const QString name = QString::fromLatin1(kind);
        office.route("POST", QStringLiteral("/v1/pos/bookings/:id/") + name,
                     [&state, name](FakeRequest& request) { return action(state, request, name); });
    }
    // A sale reaching the back office completes the bookings its lines carry
    // and ties them to the invoice.
    state.sync.onApplied = [&state](const FakePushedItem& item) {
        // Runs for pushed items of other kinds too, which have no bookings to complete.
        if (item.kind != u"sale")
            return;
        // A sale without "lines" yields an empty array and completes nothing.
        const Json lines = item.payload.value("lines", Json::array());
        if (!lines.is_array())
            return;
        for (const Json& line : lines) {
            // An ordinary product line has no "bookingId" and gives an empty string. It is skipped
            // before the search, which would otherwise match a booking whose own id is null or
            // missing.
            const QString bookingId = line.is_object() ? textOf(line.value("bookingId", Json())) : QString();
            // An unknown id is ignored, so the sale itself still stands. The booking's status is
            // not checked: a sale completes it even if it was never checked in, and a later sale
            // replaces the "documentId".
            if (Json* booking = bookingId.isEmpty() ? nullptr : state.bookings.booking(bookingId)) {
                (*booking)["status"] = "completed";
                (*booking)["documentId"] = s(item.entityId);
            }
        }
    };
}

} // namespace pos::test
