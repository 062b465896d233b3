#include "sale/payment_dialog.h"

namespace pos {

QCoro::Task<std::optional<IssuedDoc>> paymentDialog(QWidget*, PrintService&, IssueSale, std::optional<Dec>)
{
    co_return std::nullopt;
}

} // namespace pos
