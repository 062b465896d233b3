// The restaurant paths: orders and their items, firing, moving, voiding,
// cancelling, bills, splits, merges and settlement; the setup, sold-out
// products, delivery-app orders, the ready board and kitchen tickets.
#include "fake_back_office/fake_back_office.h"
#include "fake_back_office/fake_live_link.h"
#include "fake_back_office/fake_restaurant_pricing.h"

#include <algorithm>
#include <utility>

namespace pos::test {

namespace {

using Handler = FakeBackOffice::Handler;

// A missing or null value becomes an empty string, which callers test with isEmpty. A string gives
// its own text and any other value its JSON text, so 17 and "17" both read as 17 and compare
// equal.
QString textOf(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// The token is looked up as it came in the header. A request without the header is looked up with
// an empty token.
bool deviceKnown(FakeBackOfficeState& state, const FakeRequest& request)
{
    return state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray()))) != nullptr;
}

// Device paths answer a paired device; staff paths also want a signed-in
// member's bearer token.
Handler deviceOnly(FakeBackOfficeState& state, Handler inner)
{
    // The handler is copied into the wrapper but the state is held by reference, so the state must
    // outlive the routes. Handlers behind this check may count on deviceByToken finding a device
    // for the same header.
    return [&state, inner](FakeRequest& request) {
        if (!deviceKnown(state, request))
            return FakeReply::error(401, QStringLiteral("device.invalid"));
        return inner(request);
    };
}

Handler staff(FakeBackOfficeState& state, Handler inner)
{
    // The device is checked before the member, so a request that fails both is told device.invalid
    // and not auth.session_expired. The handler runs only when both checks pass, so a refused
    // request changes nothing in the restaurant state.
    return [&state, inner](FakeRequest& request) {
        if (!deviceKnown(state, request))
            return FakeReply::error(401, QStringLiteral("device.invalid"));
        if (!state.staffTokens.contains(request.bearer()))
            return FakeReply::error(401, QStringLiteral("auth.session_expired"));
        return inner(request);
    };
}

// The one answer for an order id the state does not hold, with its message in Arabic and English.
FakeReply notFound()
{
    return FakeReply::error(404, QStringLiteral("order.not_found"), QStringLiteral("الطلب غير موجود."),
                            QStringLiteral("Order not found."));
}

// Copies the lines and gives each a fresh id and the status "held", over whatever id or status it
// came with. The counter belongs to the whole restaurant, so "i-7" is one line in one order.
// Anything but an array gives an empty list. Prices are not set here: callers pass each line to
// priceRestaurantItem afterwards.
Json itemsWithIds(FakeRestaurantState& restaurant, const Json& inputs)
{
    Json items = Json::array();
    if (!inputs.is_array())
        return items;
    for (const Json& input : inputs) {
        Json item = input;
        item["id"] = "i-" + std::to_string(restaurant.nextItem++);
        item["status"] = "held";
        items.push_back(std::move(item));
    }
    return items;
}

// The branch of the device that asks.
QString branchOf(FakeBackOfficeState& state, const FakeRequest& request)
{
    // An unknown token gives an empty branch id and no error. The routes that call this sit behind
    // staff, which has already turned such a device away.
    const FakeDevice* device = state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
    return device ? device->branchId : QString();
}

// The back office tells the branch's other devices that an order was paid
// or cancelled, so none of them goes on offering it.
void tellBranch(FakeBackOffice& office, const FakeRequest& request, const char* type, const QString& orderId)
{
    FakeBackOfficeState& state = office.state();
    const FakeDevice* device = state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
    // The sender's own device id goes along with the branch, so the live link can tell the device
    // that made the change from the others.
    if (!device)
        return;
    office.live().pushToBranch(device->branchId, device->deviceId, QString::fromLatin1(type),
                               Json{{"orderId", orderId.toStdString()}});
}

// A created order under the id asked for (nextOrderId), answered without
// the lines the state says to leave out.
Handler createLevers(FakeRestaurantState& r, Handler inner)
{
    return [&r, inner](FakeRequest& request) {
        // The order is made and stored before any lever is looked at. The levers below change the
        // answer only, except nextOrderId, which also renames the stored order.
        FakeReply reply = inner(request);
        // Parsing with exceptions off gives a discarded value for a body that is not JSON. That
        // value is not an object, so such an answer passes through untouched, as does one whose
        // status is not 200.
        Json body = Json::parse(reply.body, nullptr, false);
        if (reply.status != 200 || !body.is_object())
            return reply;
        // This comes before the other levers, so a lost answer does not use up nextOrderId: the id
        // waits for the next create that is answered. The count goes down by one for each create
        // lost.
        if (r.createAnswersLost > 0) {
            --r.createAnswersLost;
            return FakeReply::dropped();
        }
        const QString made = textOf(body.value("id", Json()));
        if (r.nextOrderId && r.orders.contains(made)) {
            // The exchange empties the lever as it reads it, so just one order gets the id asked
            // for.
            const QString id = *std::exchange(r.nextOrderId, std::nullopt);
            Json order = r.orders.take(made);
            order["id"] = id.toStdString();
            r.orders.insert(id, order);
            // The new id takes the old one's place in orderIds, so the list keeps its order. Both
            // containers must change together, because the order listing looks up each id of
            // orderIds in orders.
            r.orderIds.replace(r.orderIds.indexOf(made), id);
            body["id"] = id.toStdString();
        }
        Json& items = body["items"];
        // Lines go from the end of the answer, and the loop stops early when none are left. With
        // three lines and a count of 2 the answer keeps the first, while the stored order keeps
        // all three.
        for (int n = r.createAnswerLeavesOut; n > 0 && items.is_array() && !items.empty(); --n)
            items.erase(items.size() - 1);
        if (r.createAnswerPrice && items.is_array()) {
            for (Json& item : items) {
                // The quantity may be a number or text. A missing one counts as 1, and text that
                // is not a whole number reads as 0, which the max below lifts to 1. A unit price
                // of "12.50" with quantity 3 is 1250 times 3, so the line total is "37.50".
                const long long qty = textOf(item.value("qty", Json("1"))).toLongLong();
                item["unitPrice"] = *r.createAnswerPrice;
                item["lineTotal"] = moneyText(halalasOf(Json(*r.createAnswerPrice)) * std::max(qty, 1LL));
            }
        }
        if (r.createAnswerStatus)
            body["status"] = *r.createAnswerStatus;
        return FakeReply::json(body, reply.status);
    };
}

// An answer about one order given as another order (answerAsOrder): that
// order's copy, or the asked one's under the other id.
Handler otherOrderLever(FakeRestaurantState& r, Handler inner)
{
    return [&r, inner](FakeRequest& request) {
        // The request is carried out on the order that was asked for, whatever the lever says.
        // Only the answer is swapped, so an added, fired, voided or moved line changes the right
        // order in the state.
        FakeReply reply = inner(request);
        Json body = Json::parse(reply.body, nullptr, false);
        if (!r.answerAsOrder || reply.status != 200 || !body.is_object())
            return reply;
        const auto other = [&r](Json order) {
            // A known order is answered from its stored copy, with its own lines and status. An
            // unknown id is put on the asked order's copy, so the answer differs from the true one
            // in its id alone.
            if (r.orders.contains(*r.answerAsOrder))
                return r.orders[*r.answerAsOrder];
            order["id"] = r.answerAsOrder->toStdString();
            return order;
        };
        // Firing answers with the order inside an object, next to the number of lines fired. The
        // other wrapped routes answer with the order itself.
        if (body.contains("order") && body["order"].is_object())
            body["order"] = other(body["order"]);
        else
            body = other(body);
        return FakeReply::json(body, reply.status);
    };
}

} // namespace

// The floor plan follows the orders on it, as a back office's does: the
// table an order is on names it as its current order, and no table names
// an order that left it or was closed. Every setup holding the table shows
// it.
void seatOrder(FakeRestaurantState& r, const QString& orderId, const Json& tableId)
{
    // A null or empty tableId only frees the order's table, which is how cancelling, settling,
    // splitting and merging use it. The id is matched as text against each table's currentOrderId.
    const std::string id = orderId.toStdString();
    const auto each = [&](Json& setup) {
        Json* floors = setup.is_object() && setup.contains("floors") ? &setup["floors"] : nullptr;
        if (!floors || !floors->is_array())
            return;
        for (Json& floor : *floors) {
            if (!floor.is_object() || !floor.contains("tables") || !floor["tables"].is_array())
                continue;
            for (Json& table : floor["tables"]) {
                if (!table.is_object())
                    continue;
                // Clearing comes before seating, so an order moved to the table it is already on
                // is cleared and then named again. In the other order of steps the table would end
                // up without it.
                if (table.value("currentOrderId", Json()) == id)
                    table["currentOrderId"] = nullptr;
                // The table takes the new order even when it named another one before.
                if (tableId.is_string() && !tableId.get<std::string>().empty() && table.value("id", Json()) == tableId)
                    table["currentOrderId"] = id;
            }
        }
    };
    // The common setup and the branch setups are separate copies, and the same table can stand in
    // several of them, so all are walked.
    each(r.setup);
    for (Json& setup : r.setups)
        each(setup);
}

// Registers the restaurant paths on the office. The handlers keep references to the office and its
// state, so both must outlive the routes, and they share one FakeRestaurantState: what one request
// changes, the next one sees.
void installRestaurantRoutes(FakeBackOffice& office)
{
    FakeBackOfficeState& state = office.state();
    FakeRestaurantState& r = state.restaurant;
    // Finds the order named by the path's id. The pointer leads into the stored map, so writing
    // through it changes the order itself, and it holds only while that entry stays in the map.
    // Null means there is no such order, and each handler checks for it before use.
    const auto order = [&r](FakeRequest& request) -> Json* {
        const auto it = r.orders.find(request.params.value(QStringLiteral("id")));
        return it == r.orders.end() ? nullptr : &*it;
    };

    office.route("POST", QStringLiteral("/v1/orders"), staff(state, createLevers(r, [&office, &state, &r](FakeRequest& request) {
        const Json body = request.json();
        if (!body.is_object())
            return FakeReply::error(400, QStringLiteral("validation.failed"));
        // The body is kept whole, so fields this code does not know come back in the answer and in
        // later reads. The id, status and items are then set over whatever the till sent.
        Json created = body;
        const QString id = QStringLiteral("o-%1").arg(r.nextOrder++);
        created["id"] = id.toStdString();
        created["status"] = "open";
        created["items"] = itemsWithIds(r, body.value("items", Json::array()));
        // Lines are priced after they have their ids and sit in the order, because pricing takes
        // the order as well as the line. The price lists used are those of the calling device's
        // branch.
        for (Json& item : created["items"])
            priceRestaurantItem(state, branchOf(state, request), created, item);
        // Numbered on create, unless the order comes with a number.
        if (r.numberOnCreate && textOf(body.value("number", Json())).isEmpty())
            created["number"] = std::to_string(r.nextNumber++);
        // Created with fire: its items go to the kitchen at once.
        if (body.value("fire", false) == true) {
            created["status"] = "fired";
            for (Json& item : created["items"])
                item["status"] = "fired";
        }
        // The order is stored with its final status, lines and number, so this must stay below the
        // steps above: a later change to created would not reach the stored copy. The map and the
        // id list are filled together.
        r.orders.insert(id, created);
        r.orderIds.append(id);
        seatOrder(r, id, created.value("tableId", Json()));
        // Tickets are made after the lines have turned to "fired", so the copies handed over carry
        // that status, and before the create is answered.
        if (body.value("fire", false) == true)
            publishKitchenTickets(office, branchOf(state, request), created,
                                  std::vector<Json>(created["items"].begin(), created["items"].end()));
        return FakeReply::json(created);
    })));

    office.route("GET", QStringLiteral("/v1/orders"), staff(state, [&r](FakeRequest& request) {
        const bool openOnly = request.queryValue(QStringLiteral("status")) == QStringLiteral("open");
        Json list = Json::array();
        // Walking orderIds gives the orders in the sequence they were made, which the map, sorted
        // by id text, would not: there "o-10" comes before "o-2". Every id in the list must have
        // its order in the map.
        for (const QString& id : r.orderIds) {
            const Json& o = r.orders[id];
            const std::string status = o.value("status", "open");
            // Open means not finished: a fired or billed order is still listed. An order without a
            // status counts as open. Any other status query, or none, lists everything.
            const bool final = status == "paid" || status == "closed" || status == "cancelled";
            if (!openOnly || !final)
                list.push_back(o);
        }
        return FakeReply::json(list);
    }));

    office.route("GET", QStringLiteral("/v1/orders/:id"), staff(state, otherOrderLever(r, [order](FakeRequest& request) {
        Json* o = order(request);
        return o ? FakeReply::json(*o) : notFound();
    })));

    office.route("POST", QStringLiteral("/v1/orders/:id/items"), staff(state, otherOrderLever(r, [&state, &r, order](FakeRequest& request) {
        Json* o = order(request);
        if (!o)
            return notFound();
        // New lines start as "held" and are priced against the order they join. The order's own
        // status is left alone, so an order already fired can hold waiting lines until the next
        // fire.
        for (Json& item : itemsWithIds(r, request.json().value("items", Json::array()))) {
            priceRestaurantItem(state, branchOf(state, request), *o, item);
            (*o)["items"].push_back(std::move(item));
        }
        return FakeReply::json(*o);
    })));

    office.route("POST", QStringLiteral("/v1/orders/:id/fire"), staff(state, otherOrderLever(r, [&office, &state, order](FakeRequest& request) {
        Json* o = order(request);
        if (!o)
            return notFound();
        // Without a course every waiting line is fired. With one, only the lines of that course
        // are, and a line that names no course belongs to course 1. For lines of courses 1, 1 and
        // 2, firing course 1 fires two and leaves the third held.
        const Json course = request.json().value("course", Json());
        int fired = 0;
        std::vector<Json> firedItems;
        for (Json& item : (*o)["items"]) {
            const bool waiting = item.value("status", "") == "held" || item.value("status", "") == "new";
            if (waiting && (course.is_null() || item.value("course", 1) == course)) {
                item["status"] = "fired";
                // The copy is taken after the status changes, so the ticket shows a fired line.
                // Lines fired earlier are not among them and get no second ticket.
                firedItems.push_back(item);
                ++fired;
            }
        }
        // A repeated fire finds nothing waiting and is refused here, before the order's status is
        // touched or any ticket is made.
        if (fired == 0)
            return FakeReply::error(409, QStringLiteral("order.nothing_to_fire"));
        (*o)["status"] = "fired";
        publishKitchenTickets(office, branchOf(state, request), *o, firedItems);
        return FakeReply::json(Json{{"fired", fired}, {"order", *o}});
    })));

    office.route("DELETE", QStringLiteral("/v1/orders/:id/items/:itemId"), staff(state, otherOrderLever(r, [order](FakeRequest& request) {
        Json* o = order(request);
        if (!o)
            return notFound();
        const std::string itemId = request.params.value(QStringLiteral("itemId")).toStdString();
        for (Json& item : (*o)["items"]) {
            if (item.value("id", "") == itemId) {
                // A dish the guest already has is not taken off the bill.
                if (item.value("status", "") == "served")
                    return FakeReply::error(409, QStringLiteral("order.item_served"),
                                            QStringLiteral("الصنف تقدّم للضيف وما يمكن إلغاؤه."),
                                            QStringLiteral("The item was already served and cannot be voided."));
                // The line stays in the order and is only marked, so its id can still be found.
                // restaurantOrderTotal leaves void lines out of the sum. The reason comes from the
                // query and is stored as empty text when there is none.
                item["status"] = "void";
                item["voidReason"] = request.queryValue(QStringLiteral("reason")).value_or(QString()).toStdString();
                return FakeReply::json(*o);
            }
        }
        return FakeReply::error(404, QStringLiteral("order.item_not_found"));
    })));

    office.route("POST", QStringLiteral("/v1/orders/:id/move"), staff(state, otherOrderLever(r, [&r, order](FakeRequest& request) {
        Json* o = order(request);
        if (!o)
            return notFound();
        (*o)["tableId"] = request.json().value("tableId", Json());
        // The new table is stored first and then passed on. A request without a tableId stores
        // null, which leaves the order at no table and frees the one it had.
        seatOrder(r, request.params.value(QStringLiteral("id")), (*o)["tableId"]);
        return FakeReply::json(*o);
    })));

    office.route("POST", QStringLiteral("/v1/orders/:id/cancel"), staff(state, [&office, &r, order](FakeRequest& request) {
        Json* o = order(request);
        if (!o)
            return notFound();
        // False only for an order already cancelled. Cancelling it again is answered as done and
        // logged again, but the branch gets no second event.
        const bool wasOpen = o->value("status", "open") != "cancelled";
        (*o)["status"] = "cancelled";
        seatOrder(r, request.params.value(QStringLiteral("id")), Json());
        r.log << QStringLiteral("cancel %1 %2").arg(request.params.value(QStringLiteral("id")),
                                                    textOf(request.json().value("reason", Json())));
        if (wasOpen)
            tellBranch(office, request, "order.cancelled", request.params.value(QStringLiteral("id")));
        return FakeReply::json(Json{{"ok", true}});
    }));

    office.route("POST", QStringLiteral("/v1/pos/restaurant/orders/:id/settle"), staff(state, [&office, &r, order](FakeRequest& request) {
        Json* o = order(request);
        if (!o)
            return notFound();
        // Settled once: the same sale again is answered as done, any other
        // settlement of a closed order is refused.
        const std::string number = textOf(request.json().value("localNumber", Json())).toStdString();
        // The sale's local number decides whether this is a repeat. An order settled with 17
        // answers ok to 17 again and order.closed to 18. Both answers leave before the log and the
        // event, so one settlement is logged and told to the branch once.
        const std::string status = o->value("status", "open");
        if (status == "paid" || status == "closed" || status == "cancelled") {
            if (status == "paid" && o->value("settledWith", "") == number)
                return FakeReply::json(Json{{"ok", true}});
            return FakeReply::error(409, QStringLiteral("order.closed"), QStringLiteral("الطلب مقفل."),
                                    QStringLiteral("The order is closed."));
        }
        (*o)["status"] = "paid";
        (*o)["settledWith"] = number;
        seatOrder(r, request.params.value(QStringLiteral("id")), Json());
        r.log << QStringLiteral("settle %1 %2").arg(request.params.value(QStringLiteral("id")),
                                                    textOf(request.json().value("localNumber", Json())));
        tellBranch(office, request, "order.paid", request.params.value(QStringLiteral("id")));
        return FakeReply::json(Json{{"ok", true}});
    }));

    office.route("POST", QStringLiteral("/v1/orders/:id/split"), staff(state, [&r, order](FakeRequest& request) {
        Json* o = order(request);
        if (!o)
            return notFound();
        const QString parent = request.params.value(QStringLiteral("id"));
        Json result = Json::array();
        // Each part becomes a stored order of its own, with an id from the same counter as created
        // orders and a link to its parent. The parent pointer is used again after these inserts,
        // which works because adding an entry to an unshared QMap leaves its other entries in
        // place.
        for (Json part : splitRestaurantOrder(*o, request.json(), r.splitDropsLine)) {
            const QString id = QStringLiteral("o-%1").arg(r.nextOrder++);
            part["id"] = id.toStdString();
            part["parentOrderId"] = parent.toStdString();
            // The parts' lines get fresh ids, so no line of a part shares an id with a line of the
            // parent, which keeps its own lines after it is closed.
            for (Json& item : part["items"])
                item["id"] = "i-" + std::to_string(r.nextItem++);
            if (r.numberOnCreate)
                part["number"] = std::to_string(r.nextNumber++);
            r.orders.insert(id, part);
            r.orderIds.append(id);
            result.push_back(part);
        }
        (*o)["status"] = "closed";
        // The table holds the first part now.
        seatOrder(r, parent, Json());
        if (!result.empty())
            seatOrder(r, textOf(result[0].value("id", Json())), result[0].value("tableId", Json()));
        r.log << QStringLiteral("split %1").arg(parent);
        return FakeReply::json(result);
    }));

    office.route("POST", QStringLiteral("/v1/pos/restaurant/orders/:id/merge"), staff(state, [&r, order](FakeRequest& request) {
        Json* o = order(request);
        const QString otherId = textOf(request.json().value("orderId", Json()));
        const auto other = r.orders.find(otherId);
        // Both orders must exist before anything changes, so a merge with an unknown order leaves
        // the known one as it was.
        if (!o || other == r.orders.end())
            return notFound();
        // Lines move over as they are, with their ids, prices and statuses. The other order is
        // then emptied and closed, so no line is counted in two orders, and its table becomes free
        // while the receiving order keeps its own.
        for (const Json& item : (*other)["items"])
            (*o)["items"].push_back(item);
        (*other)["items"] = Json::array();
        (*other)["status"] = "closed";
        seatOrder(r, otherId, Json());
        r.log << QStringLiteral("merge %1 %2").arg(request.params.value(QStringLiteral("id")), otherId);
        return FakeReply::json(*o);
    }));

    // A billed order is not a finished one: it still appears among the open orders and can be
    // settled.
    office.route("POST", QStringLiteral("/v1/orders/:id/bill"), staff(state, [&r, order](FakeRequest& request) {
        Json* o = order(request);
        if (!o)
            return notFound();
        (*o)["status"] = "billed";
        r.log << QStringLiteral("bill %1").arg(request.params.value(QStringLiteral("id")));
        return FakeReply::json(Json{{"ok", true}});
    }));

    // The same tracking answer serves every order that exists. The id is only checked.
    office.route("GET", QStringLiteral("/v1/orders/:id/call-track"), staff(state, [&r, order](FakeRequest& request) {
        return order(request) ? FakeReply::json(r.callTrack) : notFound();
    }));

    office.route("POST", QStringLiteral("/v1/menu-items/availability"), staff(state, [&r](FakeRequest& request) {
        const Json body = request.json();
        const QString product = textOf(body.value("productId", Json()));
        // A body that leaves "available" out marks the product as available. A later request for
        // the same product replaces the earlier entry.
        const bool available = body.value("available", true);
        r.availability.insert(product, available);
        r.log << QStringLiteral("available %1 %2").arg(product, available ? QStringLiteral("true") : QStringLiteral("false"));
        return FakeReply::json(Json{{"productId", product.toStdString()}, {"available", available}});
    }));

    office.route("GET", QStringLiteral("/v1/pos/restaurant"), deviceOnly(state, [&state, &r](FakeRequest& request) {
        // The device is there: deviceOnly has just looked up the same header.
        const FakeDevice* device =
            state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
        const auto own = r.setups.constFind(device->branchId);
        // This is a copy, so the unreadable prices written below go into this answer alone. Once
        // the lever is cleared, the setup is answered with its real prices again.
        Json setup = own != r.setups.constEnd() ? *own : r.setup;
        if (r.unreadablePriceList && setup.contains("priceLists") && setup["priceLists"].is_array()) {
            for (Json& list : setup["priceLists"]) {
                if (!list.is_object() || textOf(list.value("id", Json())) != *r.unreadablePriceList)
                    continue;
                // An empty price list would have no price to spoil, so it is given one bare entry
                // to carry the unreadable price.
                if (!list.contains("items") || !list["items"].is_array() || list["items"].empty())
                    list["items"] = Json::array({Json::object()});
                for (Json& item : list["items"]) {
                    if (item.is_object())
                        item["price"] = "twelve";
                }
            }
        }
        return FakeReply::json(setup);
    }));

    office.route("GET", QStringLiteral("/v1/pos/restaurant/pending"), staff(state, [&r](FakeRequest&) {
        return FakeReply::json(r.pending);
    }));

    // Accept and reject differ only in the word logged and the body field read, so one handler
    // serves both. Each route captures its own copy of the verb.
    for (const char* action : {"accept", "reject"}) {
        const QString verb = QString::fromLatin1(action);
        office.route("POST", QStringLiteral("/v1/aggregators/orders/:id/") + verb, staff(state, [&r, verb](FakeRequest& request) {
            const std::string id = request.params.value(QStringLiteral("id")).toStdString();
            Json rest = Json::array();
            bool found = false;
            // The list is rebuilt without the entry that was answered, keeping the others in
            // order. Answering the same order twice finds nothing the second time and gets
            // aggregator.not_pending, with no log line.
            for (const Json& entry : r.pending) {
                if (entry.value("id", "") == id)
                    found = true;
                else
                    rest.push_back(entry);
            }
            if (!found)
                return FakeReply::error(409, QStringLiteral("aggregator.not_pending"));
            r.pending = rest;
            const Json body = request.json();
            // An accept logs the preparation minutes and a reject logs its reason. A field that
            // was not sent leaves the end of the line empty.
            r.log << QStringLiteral("%1 %2 %3").arg(verb, QString::fromStdString(id),
                                                    textOf(body.value(verb == QLatin1String("accept") ? "prepMinutes" : "reason", Json())));
            return FakeReply::json(Json{{"ok", true}});
        }));
    }

    office.route("GET", QStringLiteral("/v1/pos/restaurant/ready-board"), deviceOnly(state, [&r](FakeRequest&) {
        return FakeReply::json(r.readyBoard);
    }));

    // The action is taken from the path as it stands and only logged. Neither the feeds nor the
    // ready board change, so a test that wants a ticket to move on sets those itself.
    office.route("POST", QStringLiteral("/v1/kds/tickets/:id/:action"), deviceOnly(state, [&r](FakeRequest& request) {
        r.log << QStringLiteral("ticket %1 %2").arg(request.params.value(QStringLiteral("id")),
                                                    request.params.value(QStringLiteral("action")));
        return FakeReply::json(Json{{"ok", true}});
    }));

    // As for whole tickets, the call is recorded and nothing else changes.
    office.route("POST", QStringLiteral("/v1/kds/tickets/:id/items/:itemId/:action"), deviceOnly(state, [&r](FakeRequest& request) {
        r.log << QStringLiteral("item %1 %2 %3").arg(request.params.value(QStringLiteral("id")),
                                                     request.params.value(QStringLiteral("itemId")),
                                                     request.params.value(QStringLiteral("action")));
        return FakeReply::json(Json{{"ok", true}});
    }));

    office.route("GET", QStringLiteral("/v1/kds/:station/feed"), deviceOnly(state, [&r](FakeRequest& request) {
        // A station without a feed answers with an empty list, not an error.
        return FakeReply::json(r.feeds.value(request.params.value(QStringLiteral("station")), Json::array()));
    }));
}

} // namespace pos::test
