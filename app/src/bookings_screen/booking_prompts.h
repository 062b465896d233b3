#pragma once

#include "bookings/booking_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace pos {

// Asks whether one of the booking's usable packages pays for the visit
// ("bk-package-dialog"): the subscription id of the package picked, the
// empty text for "without the package", nothing when left with Back or the
// close control (or when the screen went away).
QCoro::Task<std::optional<QString>> askPackage(QWidget* context, PosBooking booking, QList<BookingPackage> usable);

// Asks for the booking's performer ("bk-staff-sheet"): the id picked, or
// nothing when the sheet was closed.
QCoro::Task<std::optional<QString>> askPerformer(QWidget* context, PosBooking booking, QList<Performer> performers);

} // namespace pos
