#include "ui/printing/order_pre_bill.h"

#include "core/tax_spec.h"
#include "restaurant/rest_order.h"
#include "restaurant/restaurant_controller.h"
#include "sell/catalog.h"

namespace pos {

namespace {

// The VAT inside a tax-inclusive amount at the tax's rate.
Dec vatInside(const Dec& amount, const TaxSpec& tax)
{
    // A rate that does not read counts as the standard one: the bill before
    // payment is no tax document, and it must still print.
    const Dec rate = Dec::tryParse(tax.percent()).value_or(Dec::fromInt(15));
    if (!rate.isPositive())
        return Dec::zero();
    const Dec factor = Dec::one() + rate / Dec::fromInt(100);
    return amount - amount / factor;
}

} // namespace

PreBillOrder preBillOf(const RestOrder& order, const Catalog& catalog)
{
    PreBillOrder bill;
    bill.number = order.number;
    bill.guests = order.guests;
    for (const RestItem& item : order.items) {
        const Product* product = item.productId ? catalog.productById(*item.productId) : nullptr;
        const TaxSpec tax = product ? product->tax : TaxSpec::standard();
        PreBillItem line;
        line.nameAr = item.nameAr;
        line.quantity = item.qty;
        line.lineTotal = item.lineTotal;
        line.vat = vatInside(item.lineTotal, tax);
        line.modifierNames = item.modifierNames(true);
        line.notes = item.notes;
        line.voided = item.isVoid();
        bill.items.push_back(std::move(line));
    }
    bill.serviceCharge = order.serviceCharge();
    bill.serviceChargePct = order.serviceChargePct;
    bill.deliveryFee = order.deliveryFee.value_or(Dec::zero());
    bill.chargesVat = vatInside(bill.serviceCharge + bill.deliveryFee, TaxSpec::standard());
    return bill;
}

PreBillOrder preBillOf(const RestOrder& order, const RestaurantController& rest, const Catalog& catalog)
{
    PreBillOrder bill = preBillOf(order, catalog);
    bill.saleVat = Dec::tryParse(rest.billVat(order));
    return bill;
}

} // namespace pos
