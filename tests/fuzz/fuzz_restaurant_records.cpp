// Restaurant records as the back office sends them and as the till stores
// them: any object may arrive. Reading gives a record or a clear error (a
// T1Error naming the record); the stored form reads back to itself; and a
// split of the order's lines always adds up to the order's total when its
// fees are whole halalas.
#include "core/errors.h"
#include "core/json_read.h"
#include "restaurant/bill_split.h"
#include "restaurant/dining_table.h"
#include "restaurant/menu_rules.h"
#include "restaurant/pending_online.h"
#include "restaurant/rest_order.h"
#include "restaurant/rest_price_list.h"

#include "fuzz_input.h"

#include <QCoreApplication>

namespace {

template <typename Read>
void tolerate(Read read)
{
    try {
        read();
    } catch (const pos::T1Error&) {
    }
}

void checkOrder(const pos::RestOrder& order)
{
    const pos::Json stored = order.toJson();
    if (pos::RestOrder::fromJson(stored).toJson() != stored)
        t1fuzz::fail("stored order does not read back to itself", pos::qstr(stored.dump()));
    (void)order.courses();
    for (const pos::RestItem& item : order.items) {
        (void)item.toInput();
        (void)item.modifierNames(false);
    }
    std::vector<pos::SplitLine> lines;
    for (const pos::RestItem& item : order.live())
        lines.push_back(pos::SplitLine{item.key, item.lineTotal, item.seat});
    const pos::Dec fee = order.deliveryFee.value_or(pos::Dec::zero());
    if (pos::round2(fee) != fee)
        return;
    tolerate([&] {
        const pos::Dec total = order.total();
        const auto parts = pos::splitBySeat(lines, {order.serviceCharge(), fee});
        pos::Dec sum;
        for (const pos::SplitPart& part : parts)
            sum += part.amount;
        if (sum != total)
            t1fuzz::fail("seat parts do not add up to the total", total.toString() + QStringLiteral(" ") + sum.toString());
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pos::Json record;
    try {
        record = pos::parseJsonObject(t1fuzz::bytes(data, size), QStringLiteral("fuzzed restaurant record"));
    } catch (const pos::T1Error&) {
        return 0;
    }
    tolerate([&] {
        const pos::RestOrder order = pos::RestOrder::fromJson(record);
        checkOrder(order);
        tolerate([&] { checkOrder(pos::RestOrder::fromServer(record, &order)); });
    });
    tolerate([&] { (void)pos::Floor::fromJson(record).toJson(); });
    tolerate([&] {
        const pos::PendingOnline pending = pos::PendingOnline::fromJson(record);
        (void)pending.providerLabel(true);
    });
    tolerate([&] {
        pos::ProductOptions options;
        options.groups.push_back(pos::ModifierGroup::fromJson(record));
        options.combo.push_back(pos::ComboSlot::fromJson(record));
        const pos::DefaultPicks picks = pos::defaultPicks(options);
        (void)pos::checkPicks(options, picks.modifiers, picks.combo);
        (void)pos::priceItem(pos::Dec::one(), picks.combo, options, picks.modifiers, pos::Dec::fromInt(2));
        (void)pos::groupRule(options.groups.front(), false);
    });
    tolerate([&] { (void)pos::PriceList::fromJson(record).priceOf(QStringLiteral("p"), std::nullopt); });
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}
