/*
 * Turns back-office price-list rows into RetailPriceList records and finds the price they give for
 * one product, unit and quantity. RetailPriceList::fromRow reads the items one by one and ends
 * with indexItems, so pickListPrice can go straight to a product's items. A pick gathers the lists
 * that count for the sale, orders them by specificity and priority, and takes the first list with
 * a fitting item, even if a later one is cheaper. Days are compared as text, so the date passed in
 * must be in YYYY-MM-DD form like the bounds.
 */
#include "sell/retail_price_list.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <algorithm>
#include <vector>

namespace pos {

namespace {

// Price lists accept a fractional JSON number as the decimal it shows: the
// back office's editor may send 9.5 for 9.50.
Dec readDec(const Json& value, const Dec& fallback, const char* key)
{
    // The fallback stands in for null alone; a blank text comes back from rows::dec as zero, so a
    // minQty of "" becomes 0 and not 1.
    if (value.is_null())
        return fallback;
    if (auto d = rows::dec(value, true))
        return *d;
    throw FormatError(QStringLiteral("not a decimal"), QStringLiteral("%1: %2").arg(QLatin1String(key), rows::text(value)));
}

std::optional<QString> readDay(const Json& value)
{
    const auto text = rows::optText(value);
    if (!text || text->isEmpty())
        return std::nullopt;
    // Cutting to ten characters drops a time part: "2025-03-01T00:00:00Z" becomes "2025-03-01",
    // which validOn can compare with a plain day.
    return text->left(10);
}

int specificity(const RetailPriceList& list, const std::optional<QString>& customerPriceListId)
{
    // The weights double from 1 to 8, so one kind of limit outranks the lighter kinds together:
    // customers (8) beat categories, branches and channels (4 + 2 + 1 = 7). The customer's own
    // list adds 100, more than the 15 another list can reach, and so sorts first.
    int s = 0;
    if (customerPriceListId && list.id == *customerPriceListId)
        s += 100;
    if (!list.customerIds.isEmpty())
        s += 8;
    if (!list.categories.isEmpty())
        s += 4;
    if (!list.branchIds.isEmpty())
        s += 2;
    if (!list.channels.isEmpty())
        s += 1;
    return s;
}

bool inScope(const RetailPriceList& list, const QString& date, const std::optional<QString>& customerId,
             const std::optional<QString>& branchId)
{
    if (!list.validOn(date))
        return false;
    if (!list.customerIds.isEmpty() && (!customerId || !list.customerIds.contains(*customerId)))
        return false;
    // A list limited to categories never applies through its scope at the till.
    if (!list.categories.isEmpty())
        return false;
    if (!list.branchIds.isEmpty() && (!branchId || !list.branchIds.contains(*branchId)))
        return false;
    if (!list.channels.isEmpty() && !list.channels.contains(QLatin1String("pos")))
        return false;
    return true;
}

bool unitFits(const PriceListItem& item, const std::optional<QString>& baseUnitId,
              const std::optional<QString>& unitId)
{
    // An item without a unit is priced in the base unit, so it fits a query that names no unit or
    // names the base unit. An item in another unit needs that same unit in the query.
    if (!item.unitId || item.unitId == baseUnitId)
        return !unitId || unitId == baseUnitId;
    return unitId == item.unitId;
}

} // namespace

PriceListItem PriceListItem::fromJson(const Json& object)
{
    PriceListItem item{rows::textAt(object, "productId"), std::nullopt, Dec::one(), Dec::zero(), std::nullopt};
    if (auto unit = rows::optionalTextAt(object, "unitId"); unit && !unit->isEmpty())
        item.unitId = unit;
    item.minQty = readDec(rows::field(object, "minQty"), Dec::one(), "minQty");
    item.price = readDec(rows::field(object, "price"), Dec::zero(), "price");
    const Json& minPrice = rows::field(object, "minPrice");
    if (minPrice.is_string() || minPrice.is_number()) {
        const QString t = rows::text(minPrice);
        // rows::dec reads a blank text as zero, which would turn "no minimum" into a minimum of 0,
        // so blanks are held back here.
        if (!t.trimmed().isEmpty())
            item.minPrice = rows::dec(minPrice, true);
    }
    return item;
}

std::optional<RetailPriceList> RetailPriceList::fromRow(const Json& row)
{
    if (!rows::field(row, "archived_at").is_null())
        return std::nullopt;
    RetailPriceList list;
    list.id = rows::textAt(row, "id");
    list.priority = rows::optionalIntAt(row, "priority").value_or(0);
    list.validFrom = readDay(rows::field(row, "valid_from"));
    list.validTo = readDay(rows::field(row, "valid_to"));
    list.active = !rows::isFalse(rows::field(row, "active"));
    const Json& scope = rows::field(row, "scope");
    list.customerIds = rows::textList(rows::field(scope, "customerIds"));
    list.categories = rows::textList(rows::field(scope, "categories"));
    list.branchIds = rows::textList(rows::field(scope, "branchIds"));
    list.channels = rows::textList(rows::field(scope, "channels"));
    const Json& items = rows::field(row, "items");
    if (items.is_array()) {
        for (const auto& element : items) {
            if (!element.is_object())
                continue;
            try {
                list.items.append(PriceListItem::fromJson(element));
            } catch (const FormatError&) {
                // One unreadable price must not take the whole list down.
            }
        }
    }
    // The index holds positions, so it is built after unreadable items have been left out; a later
    // change to items needs indexItems again.
    list.indexItems();
    return list;
}

void RetailPriceList::indexItems()
{
    itemsByProduct.clear();
    for (qsizetype i = 0; i < items.size(); ++i)
        itemsByProduct[items[i].productId].append(i);
}

bool RetailPriceList::validOn(const QString& date) const
{
    return active && (!validFrom || date >= *validFrom) && (!validTo || date <= *validTo);
}

std::optional<ListPricePick> pickListPrice(const QList<RetailPriceList>& lists,
                                           const std::optional<QString>& baseUnitId,
                                           const std::optional<QString>& branchId,
                                           const std::optional<QString>& customerId,
                                           const std::optional<QString>& customerPriceListId,
                                           const QString& date, const QString& productId, const Dec& quantity,
                                           const std::optional<QString>& unitId)
{
    struct Candidate {
        const RetailPriceList* list;
        int specificity;
    };
    std::vector<Candidate> candidates;
    for (const auto& list : lists) {
        // The customer's own list skips the scope test but must still be active and within its
        // dates.
        const bool own = customerPriceListId && list.id == *customerPriceListId;
        if (own ? list.validOn(date) : inScope(list, date, customerId, branchId))
            candidates.push_back({&list, specificity(list, customerPriceListId)});
    }
    // A stable sort keeps lists of equal specificity and priority in the order they came in, so
    // the earlier one is asked first.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.specificity != b.specificity)
            return a.specificity > b.specificity;
        return a.list->priority > b.list->priority;
    });

    // A question looks only at the candidates' items for the product, so its
    // cost does not grow with the size of the lists.
    for (const auto& candidate : candidates) {
        const RetailPriceList& list = *candidate.list;
        const PriceListItem* best = nullptr;
        auto consider = [&](const PriceListItem& item) {
            if (item.productId != productId || !unitFits(item, baseUnitId, unitId) || item.minQty > quantity)
                return;
            // With breaks at 1, 10 and 50 and a quantity of 12, the 50 is turned away above and 10
            // replaces 1. The strict comparison keeps the earlier item when two have the same
            // minQty.
            if (!best || item.minQty > best->minQty)
                best = &item;
        };
        if (list.itemsByProduct.isEmpty()) {
            for (const auto& item : list.items)
                consider(item);
        } else if (const auto it = list.itemsByProduct.constFind(productId); it != list.itemsByProduct.cend()) {
            for (const qsizetype i : *it)
                consider(list.items[i]);
        }
        if (best)
            return ListPricePick{list.id, best->minPrice, best->price};
    }
    return std::nullopt;
}

} // namespace pos
