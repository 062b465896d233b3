/*
 * Reads bookings, their prepaid packages and performers from JSON into plain records, and writes
 * packages and performers back. PosBooking::fromJson passes its fields through small helpers,
 * builds packages with BookingPackage::fromJson and keeps the received object beside them. An
 * unreadable start time falls back to a default, but a bad price or package count throws
 * FormatError, so the caller gets no booking at all. The query methods work from the loaded fields
 * alone and change nothing.
 */
#include "bookings/booking_records.h"

#include "core/errors.h"
#include "core/json_read.h"


#include <cmath>

namespace pos {
namespace {

// An optional text whose empty form counts as none.
std::optional<QString> optionalText(const Json& json, const char* key)
{
    std::optional<QString> text = rows::optionalTextAt(json, key);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// Tries ISO with milliseconds first, then plain ISO. An offset is folded into UTC, so
// "2024-05-01T10:00:00+03:00" becomes 07:00 UTC; a text without one is read as local time. It
// never throws, so callers must take the epoch as "no time".
QDateTime instantOf(const Json& json, const char* key)
{
    const Json& value = rows::field(json, key);
    if (value.is_string()) {
        QDateTime at = QDateTime::fromString(qstr(value.get<std::string>()), Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(qstr(value.get<std::string>()), Qt::ISODate);
        if (at.isValid())
            return at.toUTC();
    }
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

// A price is a decimal text or a whole JSON number; a fraction in a JSON
// number is refused, since a binary number cannot carry an amount exactly.
Dec priceOf(const Json& json)
{
    const Json& value = rows::field(json, "price");
    if (value.is_null())
        return Dec::zero();
    if (std::optional<Dec> price = rows::dec(value, /*acceptFraction=*/false))
        return *price;
    throw FormatError(QStringLiteral("booking: \"price\" is not an amount"), qstr(value.dump()));
}

std::optional<Dec> depositOf(const Json& json)
{
    const Json& value = rows::field(json, "depositAmount");
    // A text that is empty or only spaces and tabs means no deposit, and is settled here before it
    // reaches the decimal reader.
    if (value.is_string() && value.get<std::string>().find_first_not_of(" \t") == std::string::npos)
        return std::nullopt;
    return rows::dec(value, /*acceptFraction=*/true);
}

} // namespace

BookingPackage BookingPackage::fromJson(const Json& json)
{
    BookingPackage p;
    p.subscriptionId = rows::textAt(json, "subscriptionId");
    p.planAr = rows::textAt(json, "planAr");
    const Json& remaining = rows::field(json, "remaining");
    if (remaining.is_number_integer()) {
        p.remaining = remaining.get<qint64>();
    } else if (remaining.is_number()) {
        const double value = remaining.get<double>();
        // The bound lies well inside the range of qint64, which keeps the cast below defined.
        if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
            throw FormatError(QStringLiteral("booking package: \"remaining\" is out of range"), qstr(remaining.dump()));
        // Truncation goes towards zero: 2.9 gives 2 sessions, and 0.9 gives 0, which usable()
        // refuses.
        p.remaining = static_cast<qint64>(std::trunc(value));
    } else if (!remaining.is_null()) {
        throw FormatError(QStringLiteral("booking package: \"remaining\" is not a number"), qstr(remaining.dump()));
    }
    p.endDate = optionalText(json, "endDate");
    return p;
}

Json BookingPackage::toJson() const
{
    Json j = Json::object();
    j["subscriptionId"] = utf8(subscriptionId);
    j["planAr"] = utf8(planAr);
    // None must go out as null, not 0: read back, null means unlimited while 0 means used up.
    j["remaining"] = remaining ? Json(*remaining) : Json();
    j["endDate"] = textOrNull(endDate);
    return j;
}

bool BookingPackage::usable() const
{
    return !remaining || *remaining > 0;
}

PosBooking PosBooking::fromJson(const Json& json)
{
    PosBooking b;
    b.id = rows::textAt(json, "id");
    b.number = optionalText(json, "number");
    b.customerId = optionalText(json, "customerId");
    b.customerName = optionalText(json, "customerName");
    b.customerPhone = optionalText(json, "customerPhone");
    b.serviceId = rows::textAt(json, "serviceId");
    b.serviceAr = rows::textAt(json, "serviceAr");
    b.serviceEn = optionalText(json, "serviceEn");
    b.staffId = optionalText(json, "staffId");
    b.staffAr = optionalText(json, "staffAr");
    b.staffEn = optionalText(json, "staffEn");
    b.startAt = instantOf(json, "startAt");
    b.status = rows::textAt(json, "status");
    b.price = priceOf(json);
    b.depositAmount = depositOf(json);
    b.depositStatus = optionalText(json, "depositStatus");
    b.documentId = optionalText(json, "documentId");
    const Json& packages = rows::field(json, "packages");
    if (packages.is_array()) {
        for (const Json& element : packages) {
            // Elements that are not objects are skipped, but an object with a bad "remaining"
            // throws and fails the whole booking.
            if (element.is_object())
                b.packages.append(BookingPackage::fromJson(element));
        }
    }
    // Keeps json an object even when the input was something else.
    b.json = json.is_object() ? json : Json::object();
    return b;
}

bool PosBooking::done() const
{
    return status == QLatin1String("completed");
}

bool PosBooking::canCheckIn() const
{
    return status == QLatin1String("pending") || status == QLatin1String("confirmed");
}

bool PosBooking::depositPaid() const
{
    // The amount is tested for presence before it is dereferenced. A status of "paid" with no
    // amount, or with zero, does not count.
    return depositStatus == QStringLiteral("paid") && depositAmount && *depositAmount > Dec::zero();
}

// The pointer leads into this booking's own list, so it must not outlive the booking or a change
// to packages. With duplicate ids the first one wins.
const BookingPackage* PosBooking::package(const QString& subscriptionId) const
{
    for (const BookingPackage& p : packages) {
        if (p.subscriptionId == subscriptionId)
            return &p;
    }
    return nullptr;
}

Performer Performer::fromJson(const Json& json)
{
    Performer p;
    p.id = rows::textAt(json, "id");
    p.nameAr = rows::textAt(json, "nameAr");
    // Empty text becomes none here, so toJson writes it back as null.
    p.nameEn = optionalText(json, "nameEn");
    p.titleAr = optionalText(json, "titleAr");
    return p;
}

Json Performer::toJson() const
{
    Json j = Json::object();
    j["id"] = utf8(id);
    j["nameAr"] = utf8(nameAr);
    j["nameEn"] = textOrNull(nameEn);
    j["titleAr"] = textOrNull(titleAr);
    return j;
}

} // namespace pos
