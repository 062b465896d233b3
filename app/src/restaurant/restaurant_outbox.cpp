// The order outbox: queued changes of restaurant orders replayed against the
// back office with the bearer token of the user who queued each one.
//
// Each order's operations go in the order they were queued. A refused
// operation keeps its place and holds back the later operations of its
// order until a user retries or drops it, so a retried "create" still comes
// before the "add" and "fire" that need its server id.

#include "restaurant/restaurant_controller.h"

#include "restaurant/lan/lan_frames.h"

#include "core/cashier_session.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "pos_controller/pos_controller.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <algorithm>

namespace pos {
namespace {

std::vector<RestItem> itemsOfKeys(const RestOrder& order, const Json& keys)
{
    std::vector<RestItem> out;
    for (const QString& key : rows::textList(keys)) {
        for (const RestItem& item : order.items) {
            if (item.key == key)
                out.push_back(item);
        }
    }
    return out;
}

QString norm(const QString& text)
{
    return text.simplified().toCaseFolded();
}

// A server item stands for a sent one when product, quantity and modifier
// texts agree.
bool sameLine(const RestItem& sent, const RestItem& server)
{
    if (sent.productId.value_or(QString()) != server.productId.value_or(QString()) || sent.qty != server.qty)
        return false;
    const QStringList a = sent.modifierNames(true);
    const QStringList b = server.modifierNames(true);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (norm(a[i]) != norm(b[i]))
            return false;
    }
    return true;
}

// A refusal (4xx) answers that nothing was applied: the next try sends
// afresh instead of looking for lines the back office never made, which
// could be another device's lines of the same dish.
// So does a request that never left the till (the connection was refused,
// the host not found): a lost answer, by contrast, may stand for an applied
// write, and is looked for before anything is sent again.
void refusedUnapplied(OrderOp& op, const t1api::T1ApiException& e)
{
    if ((e.status() >= 400 && e.status() < 500) || e.neverSent())
        op.sent = false;
}

// The answer about one order, which names it or no order at all: one that
// names another order is not about this one and would re-point the order
// here, so it is refused as unreadable. One without an id is this order's.
Json forOrder(Json answer, const QString& id)
{
    const QString named = rows::textAt(answer, "id");
    if (named.isEmpty())
        answer["id"] = utf8(id);
    else if (named != id)
        throw FormatError(QStringLiteral("the answer for order %1 is about order %2").arg(id, named));
    return answer;
}

// A made order answers with the local id it was made with, when it names one.
Json madeFor(Json answer, const QString& localId)
{
    const QString named = rows::textAt(answer, "localId");
    if (!named.isEmpty() && named != localId)
        throw FormatError(QStringLiteral("the new order %1 came back as %2").arg(localId, named));
    return answer;
}

// The stored error of an operation kept failed for staff to retry or drop.
Json errorOf(const PosError& error)
{
    Json out = Json::object();
    out["code"] = utf8(error.code());
    out["messageAr"] = utf8(error.messageAr());
    out["messageEn"] = utf8(error.messageEn());
    return out;
}

// The order's stored record did not read when the till started (it was
// kept aside): nothing of it can be sent, and a settle among them means
// the back office was never told of a sale taken here.
PosError unreadableOrder(const OrderOp& op)
{
    const QString code = QStringLiteral("pos.order_unreadable");
    if (op.kind == u"settle") {
        const QString sale = rows::textAt(op.payload, "localNumber");
        return PosError(code,
                        QStringLiteral("سجل هذا الطلب على الجهاز ما انقرأ، فلوحة التحكم ما تدري إنه انْدفع (الفاتورة %1). "
                                       "أغلق الطلب في لوحة التحكم ثم تجاهل هذه العملية.")
                            .arg(sale),
                        QStringLiteral("This order's record on this till could not be read, so the back office was not "
                                       "told it was paid (sale %1). Close the order in the back office, then dismiss this.")
                            .arg(sale));
    }
    return PosError(code,
                    QStringLiteral("سجل هذا الطلب على الجهاز ما انقرأ، فتغييره ما انرسل للوحة التحكم. راجع الطلب هناك ثم "
                                   "تجاهل هذه العملية."),
                    QStringLiteral("This order's record on this till could not be read, so its change was not sent to "
                                   "the back office. Check the order there, then dismiss this."));
}

PosError maybeSent()
{
    return PosError(QStringLiteral("pos.order_maybe_sent"),
                    QStringLiteral("ضاع رد الخادم على إرسال هذا الطلب، والطلب مو بين الطلبات المفتوحة: يمكن إنه وصل لوحة "
                                   "التحكم وانْدفع أو انقفل من جهاز ثاني. راجعه هناك، ثم أعد إرساله إذا ما هو موجود أو "
                                   "تجاهل هذه العملية."),
                    QStringLiteral("The answer to sending this order was lost, and it is not among the back office's open "
                                   "orders: it may already be there, paid or closed on another device. Check it there, "
                                   "then send it again if it is missing, or dismiss this."));
}

} // namespace

int RestaurantController::pendingOps() const
{
    return static_cast<int>(std::count_if(m_queue.begin(), m_queue.end(), [](const auto& op) { return !op->error; }));
}

std::vector<OrderOp> RestaurantController::failedOps() const
{
    std::vector<OrderOp> out;
    for (const auto& op : m_queue) {
        if (op->error)
            out.push_back(*op);
    }
    return out;
}

OrderOp RestaurantController::op(const QString& kind, const QString& localId, Json payload)
{
    const CashierSession user = staff();
    auto queued = std::make_shared<OrderOp>();
    queued->id = uuidV4();
    queued->kind = kind;
    queued->orderLocalId = localId;
    queued->userId = user.userId;
    queued->payload = payload.is_object() ? std::move(payload) : Json::object();
    m_queue.push_back(queued);
    saveQueue();
    return *queued;
}

void RestaurantController::dropOp(const QString& opId)
{
    std::vector<std::shared_ptr<OrderOp>> dropped;
    for (const auto& op : m_queue) {
        if (op->id != opId)
            continue;
        if (op->kind == u"settle")
            keepUnsettled(*op);
        dropped.push_back(op);
    }
    std::erase_if(m_queue, [&](const auto& op) { return op->id == opId; });
    saveQueue();
    // A void the back office never applied: the dish is on the order, and
    // on its bill, again.
    for (const auto& op : dropped) {
        if (op->kind == u"void")
            undoVoid(*op);
    }
    notify();
}

void RestaurantController::undoVoid(const OrderOp& dropped)
{
    const std::optional<RestOrder> order = byLocal(dropped.orderLocalId);
    const QString key = rows::textAt(dropped.payload, "key");
    if (!order || !order->isActive() || key.isEmpty())
        return;
    // Another void of the same dish still queued keeps it off.
    if (std::any_of(m_queue.begin(), m_queue.end(), [&](const auto& op) {
            return op->orderLocalId == dropped.orderLocalId && op->kind == u"void"
                && rows::textAt(op->payload, "key") == key;
        }))
        return;
    QString was = rows::textAt(dropped.payload, "was");
    if (was.isEmpty() || was == u"void" || was == u"new")
        was = QStringLiteral("fired");
    std::vector<RestItem> items = order->items;
    bool back = false;
    for (RestItem& item : items) {
        if (item.key == key && item.isVoid() && item.id) {
            item = item.copyWith({.status = was});
            back = true;
        }
    }
    if (back)
        put(order->copyWith({.items = std::move(items)}));
}

QCoro::Task<void> RestaurantController::retryOp(QString opId)
{
    for (const auto& op : m_queue) {
        if (op->id == opId)
            op->error.reset();
    }
    saveQueue();
    co_await flush();
}

QCoro::Task<void> RestaurantController::flush()
{
    if (m_flush.running()) {
        m_flushAgain = true;
        co_await m_flush.wait();
        co_return;
    }
    if (!m_pos.online())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_flush.begin();
    try {
        do {
            m_flushAgain = false;
            co_await runFlush();
        } while (*alive && m_flushAgain && m_pos.online());
    } catch (...) {
        if (*alive) {
            m_flush.end();
            notify();
        }
        throw;
    }
    if (!*alive)
        co_return;
    m_flush.end();
    notify();
}

QCoro::Task<void> RestaurantController::runFlush()
{
    const std::shared_ptr<bool> alive = m_alive;
    const int generation = m_generation;
    QSet<QString> blocked;
    const std::vector<std::shared_ptr<OrderOp>> pass = m_queue;
    for (const std::shared_ptr<OrderOp>& op : pass) {
        const auto inQueue = [&] { return std::find(m_queue.begin(), m_queue.end(), op) != m_queue.end(); };
        if (!inQueue())
            continue; // dropped meanwhile
        if (op->error || blocked.contains(op->orderLocalId)) {
            blocked.insert(op->orderLocalId);
            continue;
        }
        const std::optional<QString> token = co_await m_pos.tokenFor(op->userId);
        if (!*alive || generation != m_generation)
            co_return;
        if (!token || !inQueue()) {
            blocked.insert(op->orderLocalId);
            continue;
        }
        const Run result = co_await run(op, *token);
        if (!*alive || generation != m_generation)
            co_return;
        switch (result) {
        case Run::offline:
            co_return;
        case Run::wait:
        case Run::rejected:
            // A refused operation keeps its place; its order waits behind it.
            blocked.insert(op->orderLocalId);
            break;
        case Run::done: {
            std::erase(m_queue, op);
            saveQueue();
            // A final order leaves the stored list with its last operation;
            // every change of the order itself was saved where it was made.
            const auto order = m_orders.find(op->orderLocalId);
            if (order != m_orders.end() && !order->second.isActive() && !hasQueued(op->orderLocalId))
                saveOrders();
            break;
        }
        }
    }
}

QCoro::Task<RestaurantController::Run> RestaurantController::run(std::shared_ptr<OrderOp> op, QString bearer)
{
    const std::optional<RestOrder> order = byLocal(op->orderLocalId);
    if (!order) {
        // Orders with queued operations are kept until those are done, so
        // a missing one is a record that did not read: the operation is not
        // done, it waits where staff see it.
        op->error = errorOf(unreadableOrder(*op));
        saveQueue();
        m_pos.report(std::make_exception_ptr(StateError(QStringLiteral("order record unreadable"))),
                     QStringLiteral("restaurant: a queued \"%1\" names order %2, whose record could not be read")
                         .arg(op->kind, op->orderLocalId));
        co_return Run::rejected;
    }
    static const QStringList needsServerId{QStringLiteral("add"),    QStringLiteral("fire"),
                                           QStringLiteral("void"),   QStringLiteral("move"),
                                           QStringLiteral("cancel"), QStringLiteral("settle")};
    if (needsServerId.contains(op->kind) && !order->id)
        co_return Run::wait;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_return co_await runRequest(op, *order, bearer);
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return Run::offline;
        ++op->attempts;
        if (e.code() == u"network.unreachable") {
            m_pos.networkDown(&e);
            saveQueue();
            co_return Run::offline;
        }
        if (e.status() >= 500) {
            saveQueue();
            co_return Run::wait;
        }
        op->error = errorOf(PosError::fromApi(e));
        saveQueue();
        co_return Run::rejected;
    } catch (const T1Error& e) {
        // An answer this till cannot read, or an id that cannot go into a
        // path, refuses this operation only: it keeps the error for a retry
        // or a drop, its order waits, the other orders go on.
        if (!*alive)
            co_return Run::offline;
        ++op->attempts;
        m_pos.report(std::current_exception(),
                     QStringLiteral("restaurant: the answer to a queued \"%1\" cannot be read").arg(op->kind));
        op->error = errorOf(PosError::fromApi(t1api::T1ApiException::invalid(200, e.message(), std::nullopt)));
        saveQueue();
        co_return Run::rejected;
    }
}

QCoro::Task<RestaurantController::Run> RestaurantController::runRequest(std::shared_ptr<OrderOp> op, RestOrder order,
                                                                       QString bearer)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString kind = op->kind;
    const auto succeeded = [&] {
        ++op->attempts;
        return Run::done;
    };
    const auto current = [&]() { return byLocal(op->orderLocalId); };

    if (kind == u"create") {
        const std::vector<RestItem> items = itemsOfKeys(order, op->payload.value("keys", Json::array()));
        // The kitchen hub learns the order's server id, so the back office's
        // tickets and events for it join the order's own.
        const auto tellLink = [&] {
            const auto linked = m_orders.find(order.localId);
            if (!order.id && linked != m_orders.end() && linked->second.id)
                lan(lanLinkFrame(LanLink{order.localId, *linked->second.id, linked->second.number}));
        };
        if (op->sent) {
            // The last request may have made the order with its answer lost:
            // an open order there under this local id is ours, not one to
            // make a second time.
            const QList<Json> open = co_await api().openOrders(bearer);
            if (!*alive)
                co_return Run::offline;
            // More than one (made twice, by a network or a proxy that sent
            // the request again): the first is followed, the others are
            // listed beside it for staff to cancel (showTwins).
            qsizetype twins = 0;
            for (const Json& row : open) {
                if (row.is_object() && rows::textAt(row, "localId") == order.localId)
                    ++twins;
            }
            for (const Json& row : open) {
                if (!row.is_object() || rows::textAt(row, "localId") != order.localId)
                    continue;
                Json server = row;
                if (!rows::field(row, "items").is_array()) {
                    const QString found = rows::textAt(row, "id");
                    server = forOrder(co_await api().order(found, bearer), found);
                    if (!*alive)
                        co_return Run::offline;
                }
                // Its first lines are the ones the create made; other
                // devices' lines come after them.
                QStringList made;
                const Json& lines = rows::field(server, "items");
                if (lines.is_array()) {
                    for (const Json& line : lines) {
                        if (made.size() < static_cast<qsizetype>(items.size()) && line.is_object())
                            made.append(rows::textAt(line, "id"));
                    }
                }
                if (current()) {
                    adopt(order, server, items, made);
                    tellLink();
                }
                if (twins > 1)
                    showTwins(order.localId, rows::textAt(row, "id"), open);
                co_return succeeded();
            }
            // Not open there. After a server error it was not made: it is
            // sent again. After a lost answer the back office may have made
            // it and closed it since (paid on another device), and it has no
            // look-up of a closed order by this till's id. Making it again
            // could take a paid order's lines once more, so staff decide:
            // sent afresh on a retry, or dismissed.
            if (!m_createsAnswered.remove(op->id)) {
                ++op->attempts;
                op->sent = false;
                op->error = errorOf(maybeSent());
                saveQueue();
                co_return Run::rejected;
            }
        }
        op->sent = true;
        saveQueue();
        Json body = Json::object();
        body["type"] = utf8(orderTypeWire(order.type));
        body["localId"] = utf8(order.localId);
        // The kitchen hub's number of the order, when it came first: the
        // back office keeps it rather than giving the order a second one.
        if (order.number)
            body["number"] = utf8(*order.number);
        if (order.tableId)
            body["tableId"] = utf8(*order.tableId);
        if (order.guests)
            body["guests"] = *order.guests;
        if (order.notes)
            body["notes"] = utf8(*order.notes);
        if (order.customerId)
            body["customerId"] = utf8(*order.customerId);
        if (order.serviceChargePct)
            body["serviceChargePct"] = utf8(order.serviceChargePct->toString());
        if (order.priceListId)
            body["priceListId"] = utf8(*order.priceListId);
        if (order.type == OrderType::kiosk)
            body["channel"] = "kiosk";
        Json inputs = Json::array();
        for (const RestItem& item : items)
            inputs.push_back(item.toInput());
        body["items"] = std::move(inputs);
        body["fire"] = rows::isTrue(rows::field(op->payload, "fire"));
        Json answer;
        try {
            answer = madeFor(co_await api().create(std::move(body), bearer), order.localId);
        } catch (const t1api::T1ApiException& e) {
            refusedUnapplied(*op, e);
            if (*alive) {
                // The back office's own fault says the order was not made; a
                // gateway's (bad gateway, time-out) says nothing of what
                // stood behind it, as a lost answer does not.
                if (e.status() >= 500 && e.status() != 502 && e.status() != 504)
                    m_createsAnswered.insert(op->id);
                else
                    m_createsAnswered.remove(op->id);
            }
            throw;
        }
        if (!*alive)
            co_return Run::offline;
        // An order forgotten meanwhile (unpairing) is not brought back.
        if (current()) {
            adopt(order, answer, items);
            tellLink();
        }
        co_return succeeded();
    }

    if (kind == u"add") {
        std::vector<RestItem> items;
        for (const RestItem& item : itemsOfKeys(order, op->payload.value("keys", Json::array()))) {
            if (!item.id)
                items.push_back(item);
        }
        if (items.empty())
            co_return Run::done;
        if (op->sent) {
            // The last request may have reached the back office with its
            // answer lost: claim its items only when they are plainly ours.
            const Json fetched = forOrder(co_await api().order(*order.id, bearer), *order.id);
            if (!*alive)
                co_return Run::offline;
            const RestOrder server = RestOrder::fromServer(fetched);
            QStringList claimed;
            std::size_t next = 0;
            for (const RestItem& candidate : server.items) {
                if (next == items.size())
                    break;
                if (!candidate.id || op->knownItemIds.contains(*candidate.id))
                    continue;
                if (sameLine(items[next], candidate)) {
                    claimed.append(*candidate.id);
                    ++next;
                }
            }
            if (next == items.size()) {
                if (const std::optional<RestOrder> now = current())
                    adopt(*now, fetched, items, claimed);
                co_return succeeded();
            }
        }
        op->knownItemIds.clear();
        for (const RestItem& item : order.items) {
            if (item.id)
                op->knownItemIds.append(*item.id);
        }
        op->sent = true;
        saveQueue();
        Json inputs = Json::array();
        for (const RestItem& item : items)
            inputs.push_back(item.toInput());
        Json answer;
        try {
            answer = forOrder(co_await api().addItems(*order.id, std::move(inputs), bearer), *order.id);
        } catch (const t1api::T1ApiException& e) {
            refusedUnapplied(*op, e);
            throw;
        }
        if (!*alive)
            co_return Run::offline;
        if (current())
            adopt(order, answer, items);
        co_return succeeded();
    }

    if (kind == u"fire") {
        std::optional<int> course;
        const Json& c = rows::field(op->payload, "course");
        if (c.is_number())
            course = static_cast<int>(rows::optInt(c).value_or(0));
        bool nothingToFire = false;
        try {
            const Json answer = co_await api().fire(*order.id, bearer, course);
            if (!*alive)
                co_return Run::offline;
            const Json& server = rows::field(answer, "order");
            if (server.is_object()) {
                const Json fired = forOrder(server, *order.id);
                if (const std::optional<RestOrder> now = current())
                    adopt(*now, fired, {});
            }
        } catch (const t1api::T1ApiException& e) {
            if (e.code() != u"order.nothing_to_fire")
                throw;
            nothingToFire = true;
        }
        if (nothingToFire && op->attempts > 0) {
            // An earlier try may have fired with its answer lost: the order
            // is read back so the lines show what the kitchen got.
            const Json fetched = forOrder(co_await api().order(*order.id, bearer), *order.id);
            if (!*alive)
                co_return Run::offline;
            if (const std::optional<RestOrder> now = current())
                adopt(*now, fetched, {});
        }
        co_return succeeded();
    }

    if (kind == u"void") {
        const QString key = rows::textAt(op->payload, "key");
        const auto it = std::find_if(order.items.begin(), order.items.end(),
                                     [&](const RestItem& item) { return item.key == key; });
        if (it == order.items.end() || !it->id)
            co_return Run::done;
        try {
            const Json answer = forOrder(
                co_await api().voidItem(*order.id, *it->id, rows::textAt(op->payload, "reason"), bearer), *order.id);
            if (!*alive)
                co_return Run::offline;
            if (const std::optional<RestOrder> now = current())
                adopt(*now, answer, {});
        } catch (const t1api::T1ApiException& e) {
            if (e.status() != 404)
                throw;
        }
        co_return succeeded();
    }

    if (kind == u"move") {
        const Json answer =
            forOrder(co_await api().move(*order.id, rows::textAt(op->payload, "tableId"), bearer), *order.id);
        if (!*alive)
            co_return Run::offline;
        if (const std::optional<RestOrder> now = current())
            adopt(*now, answer, {});
        co_return succeeded();
    }

    if (kind == u"cancel") {
        try {
            co_await api().cancel(*order.id, rows::textAt(op->payload, "reason"), bearer);
        } catch (const t1api::T1ApiException& e) {
            if (e.code() != u"order.closed")
                throw;
        }
        if (!*alive)
            co_return Run::offline;
        // The answers of the operations before it put the server's status
        // back on the order; the cancel is the last word.
        if (const std::optional<RestOrder> now = current(); now && now->isActive()) {
            putOrder(now->copyWith({.status = QStringLiteral("cancelled")}));
            saveOrders();
        }
        co_return succeeded();
    }

    if (kind == u"settle") {
        if (m_pos.outboxCount(OutboxStatus::pending) > 0) {
            co_await m_pos.syncNow();
            if (!*alive)
                co_return Run::offline;
        }
        try {
            co_await api().settleOrder(*order.id, rows::textAt(op->payload, "localNumber"), bearer);
        } catch (const t1api::T1ApiException& e) {
            if (e.code() == u"order.document_pending")
                co_return Run::wait;
            throw;
        }
        if (!*alive)
            co_return Run::offline;
        if (const std::optional<RestOrder> now = current()) {
            putOrder(now->copyWith({.status = QStringLiteral("paid")}));
            saveOrders();
        }
        co_return succeeded();
    }

    // A kind this till does not know: nothing to send.
    co_return succeeded();
}

void RestaurantController::showTwins(const QString& localId, const QString& followed, const QList<Json>& open)
{
    QStringList numbers;
    TwinOrders twins{localId, {}, {}};
    for (const Json& row : open) {
        if (!row.is_object() || rows::textAt(row, "localId") != localId)
            continue;
        const QString id = rows::textAt(row, "id");
        // Its number ("#41" as the screens show it), or its id while it has none.
        const QString number = rows::textAt(row, "number");
        numbers.append(number.isEmpty() ? id : number);
        const QString shown = number.isEmpty() ? id : QLatin1Char('#') + number;
        if (id == followed)
            twins.followed = shown;
        else
            twins.others.append(shown);
        if (id == followed || id.isEmpty())
            continue;
        const bool known = std::any_of(m_orders.begin(), m_orders.end(),
                                       [&](const auto& entry) { return entry.second.id == id; });
        if (known)
            continue;
        // Its own order in the till's list, under its server id, as an
        // order made on another device is: staff see it and can cancel it.
        try {
            RestOrder twin = RestOrder::fromServer(row);
            twin.localId = id;
            putOrder(twin);
        } catch (const T1Error&) {
            continue; // unreadable: still named in the report below
        }
    }
    saveOrders();
    noteTwins(std::move(twins));
    m_pos.report(std::make_exception_ptr(StateError(QStringLiteral("order made twice"))),
                 QStringLiteral("restaurant: the back office holds %1 open orders for order %2 of this till (%3); "
                                "this till follows %4, the others are listed beside it for staff to cancel")
                     .arg(numbers.size())
                     .arg(localId, numbers.join(QStringLiteral(", ")), followed));
}

void RestaurantController::noteTwins(TwinOrders twins)
{
    std::erase_if(m_twinOrders, [&](const TwinOrders& t) { return t.localId == twins.localId; });
    m_twinOrders.push_back(std::move(twins));
    notify();
}

void RestaurantController::dismissTwins(const QString& localId)
{
    std::erase_if(m_twinOrders, [&](const TwinOrders& t) { return t.localId == localId; });
    notify();
}

void RestaurantController::adopt(const RestOrder& local, const Json& server, const std::vector<RestItem>& sent,
                                 const std::optional<QStringList>& claimed)
{
    QSet<QString> known;
    for (const RestItem& item : local.items) {
        if (item.id)
            known.insert(*item.id);
    }
    QStringList ids;
    if (claimed) {
        ids = *claimed;
    } else {
        const Json& items = rows::field(server, "items");
        if (items.is_array()) {
            for (const Json& item : items) {
                if (!item.is_object())
                    continue;
                const QString id = rows::textAt(item, "id");
                if (!id.isEmpty() && !known.contains(id))
                    ids.append(id);
            }
        }
    }
    // The back office appends the lines a request makes, so when the
    // answer holds more new lines than were sent, the first ones came from
    // another device meanwhile: the sent lines are the last ones.
    if (!claimed && static_cast<std::size_t>(ids.size()) > sent.size())
        ids = ids.mid(ids.size() - static_cast<qsizetype>(sent.size()));
    RestOrder prior = local;
    const std::size_t pairs = std::min(sent.size(), static_cast<std::size_t>(ids.size()));
    for (std::size_t j = 0; j < pairs; ++j) {
        for (RestItem& item : prior.items) {
            if (item.key == sent[j].key)
                item.id = ids[static_cast<qsizetype>(j)];
        }
    }
    RestOrder result = RestOrder::fromServer(server, &prior);
    QSet<QString> keys;
    for (RestItem& item : result.items) {
        keys.insert(item.key);
        const auto first = std::find_if(local.items.begin(), local.items.end(),
                                        [&](const RestItem& l) { return l.key == item.key; });
        if (first != local.items.end() && first->status == u"held" && item.status == u"new")
            item.status = QStringLiteral("held");
    }
    // Items not sent yet (later operations send them) stay, after the server's.
    const RestOrder now = byLocal(local.localId).value_or(prior);
    // A number the order got meanwhile (the kitchen hub's ack, which can
    // come while the request is out) stays the order's number.
    if (now.number)
        result.number = now.number;
    // An answer to this till's own change does not close an open order: a
    // back office takes no change on a paid or cancelled order, and an
    // order marked paid here is one this till took the money for. Whether
    // it is still open there is read before any money is taken.
    if (now.isActive() && !result.isActive())
        result.status = now.status;
    for (const RestItem& item : now.items) {
        if (!item.id && !keys.contains(item.key)) {
            const auto sentNow = std::find_if(prior.items.begin(), prior.items.end(),
                                              [&](const RestItem& p) { return p.key == item.key && p.id; });
            if (sentNow == prior.items.end())
                result.items.push_back(item);
        }
    }
    putOrder(withQueuedChanges(std::move(result)));
    saveOrders();
}

bool RestaurantController::queuedToSend(const QString& localId, const QString& key) const
{
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const auto& op) {
        return op->orderLocalId == localId && (op->kind == u"create" || op->kind == u"add")
            && rows::textList(rows::field(op->payload, "keys")).contains(key);
    });
}

RestOrder RestaurantController::overServerCopy(RestOrder server, const RestOrder& local) const
{
    QSet<QString> held; // server lines a line here already stands for
    QSet<QString> keys;
    for (const RestItem& item : server.items) {
        keys.insert(item.key);
        if (item.id && std::any_of(local.items.begin(), local.items.end(),
                                   [&](const RestItem& l) { return l.id == item.id; }))
            held.insert(*item.id);
    }
    for (const RestItem& line : local.items) {
        if (line.id || keys.contains(line.key))
            continue;
        if (line.status == u"new" || queuedToSend(local.localId, line.key)) {
            // Not sent yet: it stays, after the server's lines.
            server.items.push_back(line);
            keys.insert(line.key);
            continue;
        }
        // Sent, but its answer gave it no id: it is the back office's line
        // of the same dish that no line here stands for, never a line
        // beside it. None: the back office does not hold it.
        const auto same = std::find_if(server.items.begin(), server.items.end(), [&](const RestItem& s) {
            return s.id && !held.contains(*s.id) && sameLine(line, s);
        });
        if (same != server.items.end()) {
            held.insert(*same->id);
            keys.remove(same->key);
            same->key = line.key;
            if (!same->categoryId)
                same->categoryId = line.categoryId;
            keys.insert(line.key);
        }
    }
    return withQueuedChanges(std::move(server));
}

RestOrder RestaurantController::withQueuedChanges(RestOrder order) const
{
    for (const auto& op : m_queue) {
        if (op->orderLocalId != order.localId)
            continue;
        if (op->kind == u"void") {
            const QString key = rows::textAt(op->payload, "key");
            for (RestItem& item : order.items) {
                if (item.key == key)
                    item.status = QStringLiteral("void");
            }
        } else if (op->kind == u"fire") {
            const QStringList fired = rows::textList(rows::field(op->payload, "keys"));
            for (RestItem& item : order.items) {
                if (fired.contains(item.key) && (item.status == u"held" || item.status == u"new"))
                    item.status = QStringLiteral("fired");
            }
        } else if (op->kind == u"move") {
            order.tableId = rows::textAt(op->payload, "tableId");
        } else if (op->kind == u"cancel") {
            order.status = QStringLiteral("cancelled");
        }
    }
    return order;
}

// --- settlements dropped here ------------------------------------------------

namespace {
const QString kUnsettled = QStringLiteral("rest.unsettled");
}

void RestaurantController::loadUnsettled()
{
    m_unsettled.clear();
    if (const std::optional<Json> list = readList(kUnsettled)) {
        for (const Json& element : *list) {
            if (element.is_object())
                m_unsettled.push_back(element);
        }
    }
}

// The sale stays as issued and the order stays paid on this till; only the
// back office is not told. The mark keeps the sale's number beside the
// order's ids, so the back office's copy can be closed by hand, and lasts
// until the back office no longer lists the order as open.
void RestaurantController::keepUnsettled(const OrderOp& settle)
{
    const std::optional<RestOrder> order = byLocal(settle.orderLocalId);
    Json mark = Json::object();
    mark["orderLocalId"] = utf8(settle.orderLocalId);
    mark["orderId"] = order ? textOrNull(order->id) : Json();
    mark["localNumber"] = utf8(rows::textAt(settle.payload, "localNumber"));
    m_unsettled.push_back(std::move(mark));
    saveKey(kUnsettled, Json(m_unsettled));
    m_pos.report(std::make_exception_ptr(StateError(QStringLiteral("settlement dropped"))),
                 QStringLiteral("restaurant: the settlement of order %1 (sale %2) was dropped; the order stays paid "
                                "on this till and the back office was not told (check the order there, and refund "
                                "the sale if it was paid twice)")
                     .arg(order && order->id ? *order->id : settle.orderLocalId,
                          rows::textAt(settle.payload, "localNumber")));
}

bool RestaurantController::paidHere(const QString& id, const QString& rowLocalId, const RestOrder* local) const
{
    if (local && local->status == u"paid")
        return true;
    return std::any_of(m_unsettled.begin(), m_unsettled.end(), [&](const Json& mark) {
        const QString markId = rows::textAt(mark, "orderId");
        const QString markLocal = rows::textAt(mark, "orderLocalId");
        return (!markId.isEmpty() && markId == id) || (!rowLocalId.isEmpty() && markLocal == rowLocalId)
            || (local && markLocal == local->localId);
    });
}

void RestaurantController::pruneUnsettled(const QSet<QString>& stillOpen)
{
    const std::size_t before = m_unsettled.size();
    std::erase_if(m_unsettled, [&](const Json& mark) {
        const QString markId = rows::textAt(mark, "orderId");
        return !markId.isEmpty() && !stillOpen.contains(markId);
    });
    if (m_unsettled.size() != before)
        saveKey(kUnsettled, Json(m_unsettled));
}

} // namespace pos
