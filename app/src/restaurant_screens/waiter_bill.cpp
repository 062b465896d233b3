/*
 * Turns a restaurant order into the data for a printed pre-bill. Items keep their order and voided
 * ones stay in the list, flagged, while the service charge and delivery fee share one VAT figure.
 */
#include "restaurant_screens/waiter_bill.h"

#include "core/tax_spec.h"

namespace pos {

namespace {

Dec vatInside(const Dec& amount, const TaxSpec& spec)
{
    // A percent text that does not parse counts as 15; a rate of zero or below gives no VAT.
    const Dec rate = Dec::tryParse(spec.percent()).value_or(Dec::fromInt(15));
    if (!rate.isPositive())
        return Dec::zero();
    // The amount already contains the tax: 115 at 15 percent gives 115 - 115 / 1.15 = 15.
    return amount - amount / (Dec::one() + rate / Dec::fromInt(100));
}

} // namespace

PreBillOrder waiterPreBill(const RestOrder& order, const Catalog& catalog)
{
    PreBillOrder bill;
    bill.number = order.number;
    bill.guests = order.guests;
    for (const RestItem& item : order.items) {
        const Product* product = item.productId ? catalog.productById(*item.productId) : nullptr;
        PreBillItem line;
        line.nameAr = item.nameAr;
        line.quantity = item.qty;
        line.lineTotal = item.lineTotal;
        line.vat = vatInside(item.lineTotal, product ? product->tax : TaxSpec::standard());
        line.modifierNames = item.modifierNames(true);
        line.notes = item.notes;
        line.voided = item.isVoid();
        bill.items.push_back(std::move(line));
    }
    bill.serviceCharge = order.serviceCharge();
    bill.deliveryFee = order.deliveryFee.value_or(Dec::zero());
    bill.chargesVat = vatInside(bill.serviceCharge + bill.deliveryFee, TaxSpec::standard());
    return bill;
}

} // namespace pos
