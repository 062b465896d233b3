#pragma once

#include <QPointer>

namespace pos {

class PosController;

// Marks a payment as open on the till for as long as it lives (or until
// release()): the idle lock waits for it. Once the till is gone it touches
// nothing.
class PaymentHold {
public:
    explicit PaymentHold(PosController& controller);
    ~PaymentHold();
    PaymentHold(const PaymentHold&) = delete;
    PaymentHold& operator=(const PaymentHold&) = delete;

    void release();

private:
    QPointer<PosController> m_controller;
};

} // namespace pos
