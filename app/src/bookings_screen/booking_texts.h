#pragma once

#include "bookings/booking_records.h"

#include "t1_ui/t1_enums.h"

#include <QString>

class QWidget;

namespace pos {

// The texts of a booking as the screen shows them, in the UI language of the
// widget: in Arabic the Arabic names, otherwise the English ones when they
// are present and not empty, else the Arabic ones.
QString bookingService(const QWidget* w, const PosBooking& booking);
std::optional<QString> bookingPerformer(const QWidget* w, const PosBooking& booking);
QString bookingCustomer(const QWidget* w, const PosBooking& booking);
QString performerName(const QWidget* w, const Performer& performer);
// "Confirmed · deposit 100.00", "Checked in", or the status as it came.
QString statusLabel(const QWidget* w, const PosBooking& booking);
t1ui::T1ToneName statusTone(const PosBooking& booking);
char16_t statusIcon(const PosBooking& booking);
// "<plan>: 2 sessions left" / "<plan>: unlimited sessions".
QString packageLine(const QWidget* w, const BookingPackage& package);
// "2 sessions left" / "Unlimited sessions".
QString sessionsLeft(const QWidget* w, const BookingPackage& package);
// A name of the other writing direction set apart from the words around it
// (first-strong isolate), so "<plan>: 2 sessions left" keeps its order.
QString isolated(const QString& text);
// The start time as Riyadh wall time, short form.
QString bookingTime(const QWidget* w, const QDateTime& instant);

} // namespace pos
