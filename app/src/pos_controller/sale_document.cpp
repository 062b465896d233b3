#include "pos_controller/sale_document.h"

#include "core/riyadh_time.h"
#include "sell/cart.h"

namespace pos {

DocStamp DocStamp::of(const QDateTime& instant)
{
    return {riyadhIso(instant), riyadhDate(instant), riyadhTime(instant)};
}

SaleSnapshot SaleSnapshot::fromCart(const Cart&)
{
    return {};
}

Json salePayload(const SaleSnapshot&)
{
    return Json::object();
}

Json saleDocument(const SaleSnapshot& sale, const Json&)
{
    return saleDocument(sale);
}

Json saleDocument(const SaleSnapshot&)
{
    return Json::object();
}

} // namespace pos
