#include "sale/discount_flow.h"

namespace pos {

QCoro::Task<bool> discountFlow(QWidget*, std::optional<CartLine>)
{
    co_return false;
}

} // namespace pos
