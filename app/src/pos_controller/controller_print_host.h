#pragma once

#include "print/print_host.h"

namespace pos {

class PosController;

// The print service's view of the till: the receipt source of this moment,
// the till's clock, and delivery through the controller's sendToPrinter.
class ControllerPrintHost : public PrintHost {
public:
    explicit ControllerPrintHost(PosController& controller);

    ReceiptSource receiptSource() const override;
    QDateTime now() const override;
    QCoro::Task<void> sendToPrinter(QByteArray job) override;

private:
    PosController& m_controller;
};

} // namespace pos
