#pragma once

#include "core/dec.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pos {

// A prepaid package of sessions the booking's customer holds and that can
// pay for the appointment.
struct BookingPackage {
    QString subscriptionId = {};
    QString planAr = {};
    // Sessions left; none: unlimited.
    std::optional<qint64> remaining = {};
    std::optional<QString> endDate = {};

    // Throws FormatError when "remaining" is present and not a number.
    static BookingPackage fromJson(const Json& json);
    // {"subscriptionId", "planAr", "remaining", "endDate"}, none as null.
    Json toJson() const;
    // Unlimited, or at least one session left.
    bool usable() const;
};

// One appointment of the day, as the back office lists it. Read leniently:
// texts may come as numbers, a missing key takes its default; json keeps the
// object as received, which is what the stored copy of the day writes back.
struct PosBooking {
    QString id = {};
    std::optional<QString> number = {};
    std::optional<QString> customerId = {};
    std::optional<QString> customerName = {};
    std::optional<QString> customerPhone = {};
    QString serviceId = {};
    QString serviceAr = {};
    std::optional<QString> serviceEn = {};
    std::optional<QString> staffId = {};
    std::optional<QString> staffAr = {};
    std::optional<QString> staffEn = {};
    // UTC; the epoch when "startAt" is absent or unreadable.
    QDateTime startAt = {};
    QString status = {};
    Dec price = Dec::zero();
    std::optional<Dec> depositAmount = {};
    std::optional<QString> depositStatus = {};
    std::optional<QString> documentId = {};
    QList<BookingPackage> packages = {};
    Json json = Json::object();

    // Throws FormatError for a "price" that is neither a decimal text nor a
    // whole number, and for a package's "remaining" that is not a number.
    static PosBooking fromJson(const Json& json);

    bool done() const;
    bool canCheckIn() const;
    bool depositPaid() const;
    // The package with that subscription id, if the booking lists it.
    const BookingPackage* package(const QString& subscriptionId) const;
};

// A staff member of the branch who performs services.
struct Performer {
    QString id = {};
    QString nameAr = {};
    std::optional<QString> nameEn = {};
    std::optional<QString> titleAr = {};

    static Performer fromJson(const Json& json);
    // {"id", "nameAr", "nameEn", "titleAr"}, none as null.
    Json toJson() const;
};

} // namespace pos
