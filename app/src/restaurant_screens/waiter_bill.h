#pragma once

#include "print/pre_bill.h"
#include "restaurant/rest_order.h"
#include "sell/catalog.h"

namespace pos {

// The bill before payment of an order, as the pre-bill printout reads it.
PreBillOrder waiterPreBill(const RestOrder& order, const Catalog& catalog);

} // namespace pos
