#pragma once

#include "print/pre_bill.h"

namespace pos {

class Catalog;
class RestaurantController;
struct RestOrder;

// What the pre-bill prints of a restaurant order: every line (void ones
// marked), each with the VAT inside its total at its product's rate from the
// catalog (standard when the product is unknown, none for zero-rated and
// exempt products), and the service charge and delivery fee with the
// standard VAT inside them, as the sale will charge them.
PreBillOrder preBillOf(const RestOrder& order, const Catalog& catalog);

// The same, with the VAT the sale of the order will carry: what the bill
// prints.
PreBillOrder preBillOf(const RestOrder& order, const RestaurantController& rest, const Catalog& catalog);

} // namespace pos
