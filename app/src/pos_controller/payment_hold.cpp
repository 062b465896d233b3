/*
 * Opens one payment on the controller and ends it at most once, because release() empties its
 * pointer before calling endPayment().
 */
#include "pos_controller/payment_hold.h"

#include "pos_controller/pos_controller.h"

namespace pos {

PaymentHold::PaymentHold(PosController& controller)
    : m_controller(&controller)
{
    controller.beginPayment();
}

PaymentHold::~PaymentHold()
{
    release();
}

void PaymentHold::release()
{
    if (PosController* controller = std::exchange(m_controller, nullptr).data())
        controller->endPayment();
}

} // namespace pos
