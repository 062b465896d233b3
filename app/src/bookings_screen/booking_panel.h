#pragma once

#include "bookings/booking_records.h"

#include <QWidget>

#include <functional>

namespace pos {

class BookingsController;

// The detail panel of the selected booking ("bk-panel-<id>"): customer,
// packages, service, performer and price, the assign button, the package
// session note, why it cannot be sold, the amount due and the main button
// (pay, complete, or completed).
class BookingPanel : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool busy = false;
        bool online = true;
    };
    struct Actions {
        std::function<void()> onAssign;
        std::function<void()> onPay;
    };

    BookingPanel(const PosBooking& booking, const BookingsController& controller, State state, Actions actions,
                 QWidget* parent);
};

} // namespace pos
