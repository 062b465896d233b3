/*
 * Works out what a restaurant order comes to, converts it to and from its stored form, and merges
 * back-office answers into the order the till holds. Sums are computed from the items on each
 * call, so there is no cached figure to refresh after a change. For an answer, fromServer fills
 * missing figures from the prior order, reads the result like a stored order, settles the fields
 * whose source differs, and last gives the lines back their local identity. Lines are matched by
 * server id in both merge steps.
 */
#include "restaurant/rest_order.h"

#include "restaurant/rest_json.h"

#include <algorithm>

namespace pos {

namespace rj = restjson;

namespace {

const QString kWhat = QStringLiteral("restaurant order");

std::vector<RestItem> itemsOf(const Json& json)
{
    std::vector<RestItem> items;
    // Nothing is caught here, so one item that cannot be read refuses the whole order.
    for (const Json& element : rj::objects(rj::at(json, "items"), "items", kWhat))
        items.push_back(RestItem::fromJson(element));
    return items;
}

} // namespace

std::vector<RestItem> RestOrder::live() const
{
    std::vector<RestItem> out;
    out.reserve(items.size());
    for (const RestItem& item : items) {
        if (!item.isVoid())
            out.push_back(item);
    }
    return out;
}

// Adds the stored line totals and does not recompute quantity times price, so the sum agrees with
// the figures on the lines. Void lines stay in the list but count for nothing.
Dec RestOrder::subtotal() const
{
    Dec sum;
    for (const RestItem& item : items) {
        if (!item.isVoid())
            sum += item.lineTotal;
    }
    return sum;
}

Dec RestOrder::serviceCharge() const
{
    const Dec pct = serviceChargePct.value_or(Dec::zero());
    // Rounding happens here, so total adds the same amount that is shown as the charge. A subtotal
    // of 85.50 at 10 percent gives 8.55; no percentage gives zero.
    return round2(subtotal() * pct / Dec::hundred());
}

// The service charge is taken on the items alone, not on the delivery fee: 85.50 + 8.55 + a fee of
// 10.00 gives 104.05. The back office's own serverTotal plays no part.
Dec RestOrder::total() const
{
    return subtotal() + serviceCharge() + deliveryFee.value_or(Dec::zero());
}

bool RestOrder::hasNew() const
{
    return std::any_of(items.begin(), items.end(), [](const RestItem& item) { return item.isNew(); });
}

// Courses come in order of first appearance, not sorted: lines in courses 2, 1, 2 give 2, 1. A
// course whose lines are all void is left out.
std::vector<int> RestOrder::courses() const
{
    std::vector<int> out;
    for (const RestItem& item : items) {
        if (!item.isVoid() && std::find(out.begin(), out.end(), item.course) == out.end())
            out.push_back(item.course);
    }
    return out;
}

// An empty change keeps the old value, so a copy can gain or switch its customer, number or table
// but cannot lose one.
RestOrder RestOrder::copyWith(const RestOrderChanges& changes) const
{
    RestOrder copy = *this;
    if (changes.billPrinted)
        copy.billPrinted = *changes.billPrinted;
    if (changes.customerId)
        copy.customerId = changes.customerId;
    if (changes.items)
        copy.items = *changes.items;
    if (changes.number)
        copy.number = changes.number;
    if (changes.status)
        copy.status = *changes.status;
    if (changes.tableId)
        copy.tableId = changes.tableId;
    if (changes.type)
        copy.type = *changes.type;
    return copy;
}

Json RestOrder::toJson() const
{
    Json json = Json::object();
    json["localId"] = utf8(localId);
    json["id"] = rj::textOrNull(id);
    json["number"] = rj::textOrNull(number);
    json["type"] = utf8(orderTypeWire(type));
    json["status"] = utf8(status);
    json["tableId"] = rj::textOrNull(tableId);
    json["guests"] = rj::intOrNull(guests);
    json["notes"] = rj::textOrNull(notes);
    Json list = Json::array();
    for (const RestItem& item : items)
        list.push_back(item.toJson());
    json["items"] = std::move(list);
    json["serviceChargePct"] = serviceChargePct ? Json(utf8(serviceChargePct->toString())) : Json(nullptr);
    json["deliveryFee"] = deliveryFee ? Json(utf8(deliveryFee->toFixed(2))) : Json(nullptr);
    json["customerId"] = rj::textOrNull(customerId);
    json["waiterName"] = rj::textOrNull(waiterName);
    json["createdAt"] = rj::instantOrNull(createdAt);
    json["parentOrderId"] = rj::textOrNull(parentOrderId);
    json["billPrinted"] = billPrinted;
    json["serverTotal"] = serverTotal ? Json(utf8(serverTotal->toFixed(2))) : Json(nullptr);
    json["delivery"] = delivery ? *delivery : Json(nullptr);
    json["scheduledFor"] = rj::instantOrNull(scheduledFor);
    json["priceListId"] = rj::textOrNull(priceListId);
    return json;
}

RestOrder RestOrder::fromJson(const Json& json)
{
    RestOrder order;
    order.localId = rj::s(rj::at(json, "localId"));
    order.id = rj::ns(rj::at(json, "id"));
    order.number = rj::ns(rj::at(json, "number"));
    order.type = parseOrderType(rj::ns(rj::at(json, "type")));
    const Json& status = rj::at(json, "status");
    // A missing status keeps the default the struct starts with, where s(null) would blank it.
    if (!status.is_null())
        order.status = rj::s(status);
    order.tableId = rj::ns(rj::at(json, "tableId"));
    order.guests = rj::ni(rj::at(json, "guests"));
    order.notes = rj::ns(rj::at(json, "notes"));
    order.items = itemsOf(json);
    // An unreadable percentage, fee or server total becomes none and the order still loads,
    // whereas a bad decimal in an item throws.
    order.serviceChargePct = rj::tryDec(rj::at(json, "serviceChargePct"));
    order.deliveryFee = rj::tryDec(rj::at(json, "deliveryFee"));
    order.customerId = rj::ns(rj::at(json, "customerId"));
    order.waiterName = rj::ns(rj::at(json, "waiterName"));
    order.createdAt = rj::dt(rj::at(json, "createdAt"));
    order.parentOrderId = rj::ns(rj::at(json, "parentOrderId"));
    order.billPrinted = rj::isTrue(rj::at(json, "billPrinted"));
    order.serverTotal = rj::tryDec(rj::at(json, "serverTotal"));
    order.delivery = rj::objectOrNone(rj::at(json, "delivery"), "delivery", kWhat);
    order.scheduledFor = rj::dt(rj::at(json, "scheduledFor"));
    order.priceListId = rj::ns(rj::at(json, "priceListId"));
    return order;
}

// A line the till already knows (by its server id) that an answer gives
// without its quantity or prices keeps the till's: an answer that leaves a
// figure out says nothing of it, and reading it as zero would bill the dish
// at nothing.
static Json withKnownFigures(const Json& json, const RestOrder& prior)
{
    const auto items = json.find("items");
    // Without a list there is nothing to fill in; fromJson then reads a missing one as no items
    // and refuses another kind.
    if (items == json.end() || !items->is_array())
        return json;
    // The figures go into a copy, so fromServer can still read the answer itself afterwards.
    Json out = json;
    for (Json& line : out["items"]) {
        if (!line.is_object())
            continue;
        const Json& id = rj::at(line, "id");
        if (id.is_null())
            continue;
        const QString lineId = rj::s(id);
        // An unsent line has no id and so never equals lineId; only lines the back office already
        // knows can match.
        const auto known = std::find_if(prior.items.begin(), prior.items.end(),
                                        [&](const RestItem& item) { return item.id == lineId; });
        if (known == prior.items.end())
            continue;
        // Both spellings must be missing before a figure is filled in. Writing unitPrice beside a
        // unit_price the answer did give would hide the answer's value, since twin prefers the
        // camel key.
        const auto missing = [&line](const char* key, const char* twin) {
            return rj::at(line, key).is_null() && (!twin || rj::at(line, twin).is_null());
        };
        // Each figure is filled on its own. For a known line of 2 at 12.50, an answer with just
        // the id reads as 2, 12.50 and 25.00 instead of the defaults 1, 0 and 0.
        if (missing("qty", nullptr))
            line["qty"] = utf8(known->qty.toString());
        if (missing("unitPrice", "unit_price"))
            line["unitPrice"] = utf8(known->unitPrice.toString());
        if (missing("lineTotal", "line_total"))
            line["lineTotal"] = utf8(known->lineTotal.toFixed(2));
    }
    return out;
}

RestOrder RestOrder::fromServer(const Json& json, const RestOrder* prior)
{
    // Everything the server form shares with the stored form; the
    // differences are settled below.
    RestOrder order = fromJson(prior ? withKnownFigures(json, *prior) : json);

    // The answer's localId comes first, then the one the till already uses; an order first seen in
    // an answer without one takes its server id as its local id.
    const QString serverLocalId = rj::s(rj::at(json, "localId"));
    if (!serverLocalId.isEmpty())
        order.localId = serverLocalId;
    else if (prior)
        order.localId = prior->localId;
    else
        order.localId = rj::s(rj::at(json, "id"));

    // A number the till already has wins over the answer's, so it stays the same through
    // refreshes.
    if (prior && prior->number)
        order.number = prior->number;

    const std::optional<Json> totals = rj::objectOrNone(rj::at(json, "totals"), "totals", kWhat);
    const Json& totalsFee = totals ? rj::at(*totals, "deliveryFee") : rj::at(Json(), "deliveryFee");
    // This replaces whatever fromJson read from a top-level deliveryFee. The fee in totals comes
    // first, then the one in delivery; an unreadable fee in totals gives none and does not fall
    // through to delivery.
    order.deliveryFee = !totalsFee.is_null() ? rj::tryDec(totalsFee)
                                             : (order.delivery ? rj::tryDec(rj::at(*order.delivery, "fee")) : std::nullopt);
    const Json& totalsTotal = totals ? rj::at(*totals, "total") : rj::at(Json(), "total");
    // The total inside totals is preferred, with the top-level one used when it is missing or
    // null.
    order.serverTotal = rj::tryDec(totalsTotal.is_null() ? rj::at(json, "total") : totalsTotal);

    // The waiter's name and the printed mark come from the till alone: whatever the answer says is
    // dropped, and without a prior order they are none and false.
    order.waiterName = prior ? prior->waiterName : std::nullopt;
    order.billPrinted = prior && prior->billPrinted;
    // Here the answer comes first, and the prior order only fills a gap; the price list below
    // follows the same rule.
    if (!order.createdAt && prior)
        order.createdAt = prior->createdAt;
    if (!order.priceListId && prior)
        order.priceListId = prior->priceListId;

    if (prior) {
        // The answer decides which lines exist: a prior line it does not list is not added back.
        for (RestItem& item : order.items) {
            // Two empty optionals compare equal, so without this check a line with no id would
            // match the first unsent line and take over its key.
            if (!item.id)
                continue;
            const auto match = std::find_if(prior->items.begin(), prior->items.end(),
                                            [&](const RestItem& p) { return p.id == item.id; });
            if (match == prior->items.end())
                continue;
            // The line is rebuilt through its stored form because copyWith cannot change the key,
            // category or names. The key and category come from the prior line, while quantity,
            // prices and status stay as read above.
            Json form = item.toJson();
            form["key"] = utf8(match->key);
            form["categoryId"] = rj::textOrNull(match->categoryId);
            // An answer may carry a line without its names (a create answered
            // with ids only): the names this till already shows stay.
            if (item.nameAr.isEmpty() && (!item.nameEn || item.nameEn->isEmpty())) {
                // Both names are replaced together, and only when both are missing; an answer that
                // gives just one keeps it as it is.
                form["nameAr"] = utf8(match->nameAr);
                form["nameEn"] = rj::textOrNull(match->nameEn);
            }
            item = RestItem::fromJson(form);
        }
    }
    return order;
}

// Any other text, an unknown status included, counts as not active.
bool RestOrder::isActiveStatus(const QString& status)
{
    return status == u"open" || status == u"fired" || status == u"ready" || status == u"served"
        || status == u"billed";
}

bool RestOrder::isActive() const
{
    return isActiveStatus(status);
}

} // namespace pos
