#pragma once

#include "bookings/booking_records.h"

#include "t1_ui/pos/t1_pos_pressable.h"

#include <functional>

namespace pos {

// One booking in the day's list ("bk-<id>"): start time, customer, service
// and performer, status badge and, while the booking can be checked in, the
// "Check in" button ("bk-checkin-<id>"). Tapping the row selects it.
class BookingRow : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onSelect;
        std::function<void()> onCheckIn; // none: the button is disabled
    };

    BookingRow(const PosBooking& booking, bool selected, Actions actions, QWidget* parent);

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    bool m_selected;
};

} // namespace pos
