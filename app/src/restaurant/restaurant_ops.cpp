// Building an order: open it, add and change items, send and fire courses,
// void and cancel.
//
// Every operation changes the local order first (the till works offline),
// queues what the back office must learn, and tells the kitchen hub what the
// kitchen must learn. Items that were never sent stay on this device: they
// are changed or deleted in place and nothing is queued for them.

#include "restaurant/restaurant_controller.h"

#include "restaurant/lan/lan_frames.h"

#include "core/cashier_session.h"
#include "core/ids.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/menu_rules.h"
#include "sell/product.h"

#include <algorithm>

namespace pos {
namespace {

// What the cashier can do without the permission: this device asks for no
// supervisor's PIN here.
PosError voidNeedsPermission(bool wholeOrder)
{
    return wholeOrder
               ? PosError(QStringLiteral("pos.supervisor_required"),
                          QStringLiteral("إلغاء طلب وصل المطبخ يحتاج صلاحية «اعتماد الإلغاء». اطلب من مشرف عنده "
                                         "الصلاحية يلغيه من جهازه، أو يعطيك الصلاحية من لوحة التحكم."),
                          QStringLiteral("Cancelling an order that reached the kitchen needs the void approval "
                                         "permission. Ask a supervisor who has it to cancel it on their device, or to "
                                         "grant it to you in the back office."))
               : PosError(QStringLiteral("pos.supervisor_required"),
                          QStringLiteral("إلغاء صنف وصل المطبخ يحتاج صلاحية «اعتماد الإلغاء». اطلب من مشرف عنده "
                                         "الصلاحية يلغيه من جهازه، أو يعطيك الصلاحية من لوحة التحكم."),
                          QStringLiteral("Voiding an item that reached the kitchen needs the void approval permission. "
                                         "Ask a supervisor who has it to void it on their device, or to grant it to "
                                         "you in the back office."));
}

const QString kNew = QStringLiteral("new");
const QString kHeld = QStringLiteral("held");
const QString kFired = QStringLiteral("fired");
const QString kVoid = QStringLiteral("void");

std::string mapsText(const std::vector<Json>& maps)
{
    Json list = Json::array();
    for (const Json& map : maps)
        list.push_back(map);
    return list.dump();
}

std::vector<Json> comboMaps(const std::vector<ComboPick>& combo)
{
    std::vector<Json> maps;
    maps.reserve(combo.size());
    for (const ComboPick& pick : combo) {
        Json map = Json::object();
        map["slotId"] = utf8(pick.slotId);
        map["productId"] = utf8(pick.productId);
        maps.push_back(std::move(map));
    }
    return maps;
}

// A quantity an item can carry all the way to the bill: above zero, and
// small enough for the till's cart to take it when the order is paid.
void checkQty(const Dec& qty, const QString& nameAr, const QString& nameEn)
{
    if (!qty.isPositive()) {
        throw PosError(QStringLiteral("pos.qty_positive"),
                       QStringLiteral("كمية «%1» لازم تكون أكبر من صفر.").arg(nameAr),
                       QStringLiteral("The quantity of \"%1\" must be above zero.").arg(nameEn));
    }
    if (!qty.tryIntTruncated())
        throw PosError::fromCode(QStringLiteral("pos.qty_too_large"));
}

Json keyList(const QStringList& keys)
{
    Json list = Json::array();
    for (const QString& key : keys)
        list.push_back(utf8(key));
    return list;
}

} // namespace

// --- opening an order ------------------------------------------------------------

RestOrder RestaurantController::newOrder(OrderType type, const std::optional<QString>& tableId,
                                         const std::optional<int>& guests)
{
    const CashierSession user = staff();
    if (!user.can(QStringLiteral("orders.create")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    if (tableId && orderForTable(*tableId))
        throw PosError::fromCode(QStringLiteral("table.occupied"));

    RestOrder order;
    order.localId = uuidV4();
    order.type = type;
    order.status = QStringLiteral("open");
    order.tableId = tableId;
    order.guests = guests;
    if (type == OrderType::dineIn)
        order.serviceChargePct = m_serviceChargePct;
    order.waiterName = user.name;
    order.createdAt = m_pos.now();
    order.billPrinted = false;
    order.priceListId = rememberedList(type);
    // Nothing is queued: the back office learns of the order when it is
    // first sent.
    put(order);
    return order;
}

// --- items before sending ----------------------------------------------------------

RestItem RestaurantController::addItem(const QString& localId, const Product& product, int course,
                                       std::optional<int> seat, const std::vector<ModifierPick>& picks,
                                       const std::vector<ComboPick>& combo, const std::optional<Dec>& qty,
                                       const std::optional<QString>& notes)
{
    const std::optional<RestOrder> found = byLocal(localId);
    if (!found)
        throw PosError::fromCode(QStringLiteral("not_found"));
    const RestOrder& order = *found;
    if (m_soldOut.contains(product.id))
        throw PosError::fromCode(QStringLiteral("menu.item_unavailable"));
    if (!servedAtTables(product, m_pos.catalog())) {
        throw PosError(QStringLiteral("menu.not_served"),
                       QStringLiteral("«%1» يُباع برقمه التسلسلي أو بمقاسه ولونه، فما يُطلب على الطاولات. بِعه من شاشة البيع.")
                           .arg(product.nameAr),
                       QStringLiteral("\"%1\" is sold by its serial number or its size and colour, so it cannot go "
                                      "on an order. Sell it on the sales screen.")
                           .arg(product.name(false)));
    }
    if (needsPriceList(&order))
        throw PosError::fromCode(QStringLiteral("order.price_list_required"));
    const ProductOptions& options = optionsFor(product.id);
    if (const std::optional<PickProblem> problem = checkPicks(options, picks, combo))
        throw PosError(problem->code, problem->message(true), problem->message(false));
    const Dec amount = qty.value_or(Dec::one());
    checkQty(amount, product.nameAr, product.name(false));

    const Dec base = basePrice(product, &order, amount);
    const PricedItem priced = priceItem(base, combo, options, picks, amount);
    const std::vector<Json> comboJson = comboMaps(combo);
    const std::string modifiersText = mapsText(priced.modifiers);
    const std::string comboText = mapsText(comboJson);
    const QString note = notes.value_or(QString());

    std::vector<RestItem> items = order.items;
    for (RestItem& item : items) {
        const bool same = item.isNew() && item.productId == product.id && item.seat == seat &&
                          item.course == course && item.notes.value_or(QString()) == note &&
                          mapsText(item.modifiers) == modifiersText && mapsText(item.combo) == comboText;
        if (!same)
            continue;
        // The unit price already on the line stays: it is what staff saw
        // when it was first added.
        const Dec total = item.qty + amount;
        checkQty(total, product.nameAr, product.name(false));
        item = item.copyWith({.lineTotal = (item.unitPrice * total).round(2), .qty = total});
        const RestItem merged = item;
        put(order.copyWith({.items = std::move(items)}));
        return merged;
    }

    RestItem added;
    added.key = uuidV4();
    added.productId = product.id;
    added.nameAr = product.nameAr;
    added.nameEn = product.nameEn;
    added.categoryId = product.categoryId;
    added.qty = amount;
    added.unitPrice = priced.unitPrice;
    added.lineTotal = priced.lineTotal;
    added.modifiers = priced.modifiers;
    added.combo = comboJson;
    added.seat = seat;
    added.course = course;
    added.notes = notes;
    added.status = kNew;
    items.push_back(added);
    put(order.copyWith({.items = std::move(items)}));
    return added;
}

void RestaurantController::setNewQty(const QString& localId, const QString& key, const Dec& qty)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        return;
    std::vector<RestItem> items = order->items;
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const RestItem& item) { return item.key == key && item.isNew(); });
    if (it == items.end())
        return;
    if (qty.isPositive()) {
        checkQty(qty, it->nameAr, it->nameEn.value_or(it->nameAr));
        *it = it->copyWith({.lineTotal = (it->unitPrice * qty).round(2), .qty = qty});
    } else {
        items.erase(it);
    }
    put(order->copyWith({.items = std::move(items)}));
}

void RestaurantController::setItemSeatCourse(const QString& localId, const QString& key, int course)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        return;
    std::vector<RestItem> items = order->items;
    for (RestItem& item : items) {
        if (item.key == key && item.isNew())
            item = item.copyWith({.course = course});
    }
    put(order->copyWith({.items = std::move(items)}));
}

// --- voiding and cancelling --------------------------------------------------------

QCoro::Task<void> RestaurantController::voidItem(QString localId, QString key, QString reason)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        co_return;
    const auto it = std::find_if(order->items.begin(), order->items.end(),
                                 [&](const RestItem& item) { return item.key == key; });
    if (it == order->items.end() || it->isVoid())
        co_return;
    if (it->isNew()) {
        // Never sent: it simply goes.
        setNewQty(localId, key, Dec::zero());
        co_return;
    }
    const QString why = reason.trimmed();
    if (why.size() < 3)
        throw PosError::fromCode(QStringLiteral("order.reason_required"));
    const CashierSession user = staff();
    // A held item never reached the kitchen; anything further needs approval.
    if (it->status != kHeld && !user.can(QStringLiteral("pos.void.approve")))
        throw voidNeedsPermission(false);

    Json payload = Json::object();
    payload["key"] = utf8(key);
    payload["reason"] = utf8(why);
    // What the dish was, should the void be dropped unsent.
    payload["was"] = utf8(it->status);
    op(QStringLiteral("void"), localId, std::move(payload));
    std::vector<RestItem> items = order->items;
    for (RestItem& item : items) {
        if (item.key == key)
            item = item.copyWith({.status = kVoid});
    }
    put(order->copyWith({.items = std::move(items)}));
    lan(lanVoidFrame(localId, key));
    co_await pushOps();
}

QCoro::Task<void> RestaurantController::cancelOrder(QString localId, QString reason)
{
    const std::optional<RestOrder> order = byLocal(localId);
    // A paid, closed or cancelled order stays as it is: cancelling it would
    // mark a paid order cancelled on this device.
    if (!order || !order->isActive())
        co_return;
    if (!order->id && !hasQueued(localId)) {
        // The back office never heard of it: it is simply dropped.
        m_orders.erase(localId);
        m_orderIds.removeAll(localId);
        saveOrders();
        updateDisplay(order->copyWith({.status = QStringLiteral("cancelled")}));
        lan(lanDoneFrame(localId));
        notify();
        co_return;
    }
    const QString why = reason.trimmed();
    if (why.size() < 3)
        throw PosError::fromCode(QStringLiteral("order.reason_required"));
    const CashierSession user = staff();
    const bool reachedKitchen = std::any_of(order->items.begin(), order->items.end(), [](const RestItem& item) {
        return item.status != kNew && item.status != kVoid && item.status != kHeld;
    });
    if (reachedKitchen && !user.can(QStringLiteral("pos.void.approve")))
        throw voidNeedsPermission(true);

    Json payload = Json::object();
    payload["reason"] = utf8(why);
    op(QStringLiteral("cancel"), localId, std::move(payload));
    put(order->copyWith({.status = QStringLiteral("cancelled")}));
    lan(lanDoneFrame(localId));
    co_await pushOps();
}

// --- customer and type ---------------------------------------------------------------

void RestaurantController::setOrderInfo(const QString& localId, const std::optional<QString>& customerId,
                                        const std::optional<OrderType>& type)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        return;
    // The type is fixed once the back office knows the order.
    RestOrderChanges changes{.customerId = customerId};
    if (!order->id)
        changes.type = type;
    put(order->copyWith(changes));
    if (!type || order->id || *type == order->type || hasQueued(localId))
        return;

    // The order's list stays while the new type still offers it.
    std::optional<QString> choice;
    if (order->priceListId) {
        const std::vector<PriceList> lists = listsFor(*type);
        if (std::any_of(lists.begin(), lists.end(), [&](const PriceList& list) { return list.id == *order->priceListId; }))
            choice = order->priceListId;
    }
    if (!choice)
        choice = rememberedList(*type);
    if (choice != order->priceListId)
        setPriceList(localId, choice);
}

// --- sending and firing -----------------------------------------------------------

bool RestaurantController::createQueued(const QString& localId) const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&](const auto& op) { return op->orderLocalId == localId && op->kind == u"create"; });
}

QCoro::Task<void> RestaurantController::pushOps()
{
    if (!m_pos.online())
        co_return;
    // The change is made and queued: a failed push leaves it queued for the
    // next one and does not fail the operation.
    try {
        co_await flush();
    } catch (...) {
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: pushing order operations"));
    }
}

QCoro::Task<void> RestaurantController::send(QString localId, std::optional<int> course, bool fire)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        co_return;
    QStringList keys;
    for (const RestItem& item : order->items) {
        if (item.isNew() && (!course || item.course == *course))
            keys.append(item.key);
    }
    if (keys.isEmpty() && !fire)
        co_return;
    const CashierSession user = staff();
    if (!user.can(QStringLiteral("orders.create")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    if (keys.isEmpty()) {
        co_await fireCourse(localId, course.value_or(1));
        co_return;
    }

    if (order->id || createQueued(localId)) {
        op(QStringLiteral("add"), localId, Json{{"keys", keyList(keys)}});
        if (fire) {
            Json payload = Json::object();
            if (course)
                payload["course"] = *course;
            payload["keys"] = keyList(keys);
            op(QStringLiteral("fire"), localId, std::move(payload));
        }
    } else {
        Json payload = Json::object();
        payload["keys"] = keyList(keys);
        payload["fire"] = fire;
        if (course)
            payload["course"] = *course;
        op(QStringLiteral("create"), localId, std::move(payload));
    }

    std::vector<RestItem> items = order->items;
    for (RestItem& item : items) {
        if (keys.contains(item.key))
            item = item.copyWith({.status = fire ? kFired : kHeld});
    }
    RestOrderChanges changes{.items = std::move(items)};
    if (fire)
        changes.status = kFired;
    put(order->copyWith(changes));

    // The kitchen first, over the branch network: it takes the order by its
    // local id and numbers it, whatever the internet does. The back office
    // learns it after, and the hub then joins its server id ("link").
    if (fire)
        fireLan(localId, keys);
    co_await pushOps();
}

QCoro::Task<void> RestaurantController::fireCourse(QString localId, int course)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        co_return;
    const bool newInCourse = std::any_of(order->items.begin(), order->items.end(), [&](const RestItem& item) {
        return item.isNew() && item.course == course;
    });
    if (newInCourse) {
        co_await send(localId, course, true);
        co_return;
    }
    QStringList keys;
    for (const RestItem& item : order->items) {
        if (item.status == kHeld && item.course == course)
            keys.append(item.key);
    }
    if (keys.isEmpty())
        throw PosError::fromCode(QStringLiteral("order.nothing_to_fire"));
    staff();

    Json payload = Json::object();
    payload["course"] = course;
    payload["keys"] = keyList(keys);
    op(QStringLiteral("fire"), localId, std::move(payload));
    std::vector<RestItem> items = order->items;
    for (RestItem& item : items) {
        if (keys.contains(item.key))
            item = item.copyWith({.status = kFired});
    }
    put(order->copyWith({.items = std::move(items), .status = kFired}));

    // The kitchen first; the back office after (as in send).
    fireLan(localId, keys);
    co_await pushOps();
}

// --- lists and modes -------------------------------------------------------------

std::vector<RestOrder> RestaurantController::openOrders() const
{
    std::vector<RestOrder> out;
    for (const QString& id : m_orderIds) {
        const RestOrder& order = m_orders.at(id);
        if (order.isActive())
            out.push_back(order);
    }
    // Undated orders first, then by creation time; ties keep insertion order.
    std::stable_sort(out.begin(), out.end(), [](const RestOrder& a, const RestOrder& b) {
        if (!a.createdAt || !b.createdAt)
            return !a.createdAt && b.createdAt;
        return *a.createdAt < *b.createdAt;
    });
    return out;
}

bool RestaurantController::isWaiter() const
{
    return deviceMode() == u"waiter";
}

bool RestaurantController::isKiosk() const
{
    return deviceMode() == u"kiosk";
}

} // namespace pos
