#include "restaurant/restaurant_controller.h"

#include "sell/cart.h"

#include "core/cashier_session.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/cloud_live.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <algorithm>

namespace pos {
namespace {

const QString kPrefs = QStringLiteral("rest.prefs");
const QString kQueue = QStringLiteral("rest.queue");
const QString kSetup = QStringLiteral("rest.setup");
const QString kHub = QStringLiteral("rest.hub");
const QString kCloudActions = QStringLiteral("rest.cloudActions");

bool isActive(const QString& status)
{
    return RestOrder::isActiveStatus(status);
}

} // namespace

RestaurantController::RestaurantController(PosController& pos, QObject* parent)
    : QObject(parent)
    , m_pos(pos)
{
    // The customer picked on the cashier screen lives in the till's cart
    // until an order's payment loads the cart anew.
    connect(&m_pos.cart(), &Cart::changed, this, &RestaurantController::rememberCartCustomer);
}

RestaurantController::~RestaurantController()
{
    *m_alive = false;
}

RestaurantApi& RestaurantController::api()
{
    if (!m_api)
        m_api = std::make_unique<RestaurantApi>(m_pos.api());
    return *m_api;
}

QString RestaurantController::deviceMode() const
{
    return m_pos.device() ? m_pos.device()->mode : QStringLiteral("cashier");
}

bool RestaurantController::cashierRestaurant() const
{
    if (m_cashierMode == u"on")
        return true;
    if (m_cashierMode == u"off")
        return false;
    // "auto": a setup with floors, kitchen stations or product options.
    return !m_floors.empty() || !m_stations.empty() || !m_productOptions.empty();
}

std::vector<OrderOp> RestaurantController::queue() const
{
    std::vector<OrderOp> out;
    out.reserve(m_queue.size());
    for (const auto& op : m_queue)
        out.push_back(*op);
    return out;
}

// --- loading and saving ------------------------------------------------------

void RestaurantController::keepUnreadable(const QString& key, const QString& raw, const QString& what)
{
    PosStore& store = m_pos.store();
    store.setKv(key + QStringLiteral(".unreadable.") + QString::number(m_pos.now().toMSecsSinceEpoch()), raw);
    m_pos.report(std::make_exception_ptr(FormatError(what)), QStringLiteral("restaurant: ") + what);
}

std::optional<Json> RestaurantController::readList(const QString& key)
{
    const std::optional<QString> raw = m_pos.store().kv(key);
    if (!raw)
        return std::nullopt;
    const std::optional<Json> json = tryParseJson(utf8(*raw));
    if (!json || !json->is_array()) {
        keepUnreadable(key, *raw, QStringLiteral("stored %1 is not a list").arg(key));
        return std::nullopt;
    }
    return json;
}

void RestaurantController::load()
{
    PosStore& store = m_pos.store();
    if (const std::optional<QString> raw = store.kv(kSetup)) {
        const std::optional<Json> setup = tryParseJson(utf8(*raw));
        if (setup && setup->is_object())
            applySetup(*setup);
        else
            keepUnreadable(kSetup, *raw, QStringLiteral("stored rest.setup is not an object"));
    }

    Json prefs = Json::object();
    if (const std::optional<QString> raw = store.kv(kPrefs)) {
        const std::optional<Json> json = tryParseJson(utf8(*raw));
        if (json && json->is_object())
            prefs = *json;
        else
            keepUnreadable(kPrefs, *raw, QStringLiteral("stored rest.prefs is not an object"));
    }
    const auto textOr = [&](const char* key, const QString& fallback) {
        const Json& v = rows::field(prefs, key);
        return v.is_string() ? qstr(v.get<std::string>()) : fallback;
    };
    m_lanRole = textOr("lanRole", QStringLiteral("off"));
    const Json& host = rows::field(prefs, "lanHost");
    m_lanHost = host.is_string() ? std::optional<QString>(qstr(host.get<std::string>())) : std::nullopt;
    m_lanCode = textOr("lanCode", QString());
    m_cashierMode = textOr("cashierMode", QStringLiteral("auto"));
    const QStringList filter = rows::textList(rows::field(prefs, "kdsFilter"));
    m_kdsFilter = QSet<QString>(filter.begin(), filter.end());
    m_sound = !rows::isFalse(rows::field(prefs, "sound"));
    m_listByType.clear();
    const Json& byType = rows::field(prefs, "listByType");
    if (byType.is_object()) {
        for (const auto& [k, v] : byType.items())
            m_listByType[qstr(k)] = rows::text(v);
    }

    const bool ordersToWrite = readRows(m_orderRows, QStringLiteral("restaurant orders"), [&](const Json& element) {
        try {
            const RestOrder order = RestOrder::fromJson(element);
            if (!element.is_object() || order.localId.isEmpty())
                return QString();
            putOrder(order);
            // The order's customer is stored beside it; an order stored
            // without one has none known here.
            if (const Json& kept = rows::field(element, "customer"); order.customerId && kept.is_object())
                if (const std::optional<Customer> customer = Customer::fromRow(kept);
                    customer && customer->id == *order.customerId)
                    m_customers[customer->id] = *customer;
            return order.localId;
        } catch (const T1Error&) {
            return QString();
        }
    });
    loadSplits();
    QHash<QString, int> seenOps;
    const bool queueToWrite = readRows(m_queueRows, QStringLiteral("restaurant operations"), [&](const Json& element) {
        if (!element.is_object() || rows::textAt(element, "orderLocalId").isEmpty())
            return QString();
        auto op = std::make_shared<OrderOp>(OrderOp::fromJson(element));
        // An earlier version's whole list read after the records: the same
        // operation there is the one that stands.
        if (!op->id.isEmpty()) {
            const auto same = std::find_if(m_queue.begin(), m_queue.end(),
                                           [&](const std::shared_ptr<OrderOp>& held) { return held->id == op->id; });
            if (same != m_queue.end()) {
                *same = std::move(op);
                return (*same)->id;
            }
        }
        const QString id = queueRowId(*op, qstr(element.dump()), seenOps);
        m_queue.push_back(std::move(op));
        return id;
    });
    loadUnsettled();
    QHash<QString, int> seenFrames;
    const bool outboxToWrite = readRows(m_lanOutboxRows, QStringLiteral("kitchen hub frames"), [&](const Json& element) {
        if (!element.is_object())
            return QString();
        m_lanOutbox.push_back(element);
        return StoredRows::elementId(qstr(element.dump()), seenFrames);
    });
    QHash<QString, int> seenActions;
    const bool actionsToWrite = readRows(m_cloudActionRows, QStringLiteral("kitchen actions"), [&](const Json& element) {
        if (!element.is_object())
            return QString();
        QMap<QString, QString> action;
        for (const auto& [k, v] : element.items())
            action.insert(qstr(k), rows::text(v));
        m_cloudActions.push_back(std::move(action));
        return StoredRows::elementId(qstr(element.dump()), seenActions);
    });
    const bool ticketsToWrite = readRows(m_ticketRows, QStringLiteral("kitchen tickets"), [&](const Json& element) {
        const QString key = rows::textAt(element, "key");
        if (!element.is_object() || key.isEmpty())
            return QString();
        m_tickets[key] = element;
        return key;
    });
    if (const std::optional<QString> raw = store.kv(kHub)) {
        const std::optional<Json> json = tryParseJson(utf8(*raw));
        if (json)
            m_hub = *json;
        else
            keepUnreadable(kHub, *raw, QStringLiteral("stored rest.hub is not JSON"));
    }
    // An operation is stored before the order it changes: a stop between
    // the two writes leaves, say, a void queued on a line the stored order
    // still has live, which a payment would then charge. The queue is what
    // staff did, so it is laid over the orders it names.
    bool queuedToApply = false;
    for (const QString& localId : QStringList(m_orderIds)) {
        if (!hasQueued(localId))
            continue;
        const RestOrder& stored = m_orders.at(localId);
        RestOrder applied = withQueuedChanges(stored);
        if (applied.toJson() != stored.toJson()) {
            putOrder(applied);
            queuedToApply = true;
        }
    }
    // An earlier version's whole lists, or records that did not read: the
    // store is brought to the records now, each list in one transaction.
    if (ordersToWrite || queuedToApply)
        saveOrders();
    if (outboxToWrite)
        saveLanOutbox();
    if (ticketsToWrite)
        saveTickets();
    if (queueToWrite)
        saveQueue();
    if (actionsToWrite)
        saveCloudActions();
}

bool RestaurantController::readRows(StoredRows& rows, const QString& what,
                                    const std::function<QString(const Json&)>& take)
{
    rows.clear();
    PosStore& store = m_pos.store();
    bool toWrite = false;
    QStringList bad;
    for (const StoredRows::Row& row : rows.read(store)) {
        const std::optional<Json> element = tryParseJson(utf8(row.text));
        const QString id = element ? take(*element) : QString();
        if (id.isEmpty()) {
            bad << row.text;
            rows.drop(row.key);
            toWrite = true;
            continue;
        }
        rows.adopt(id, row);
    }
    if (!bad.isEmpty())
        keepUnreadable(rows.base(), QLatin1Char('[') + bad.join(QLatin1Char(',')) + QLatin1Char(']'),
                       QStringLiteral("%1 stored %2 could not be read").arg(bad.size()).arg(what));
    // The whole list an earlier version kept under the key itself.
    if (const std::optional<Json> list = readList(rows.base())) {
        toWrite = true;
        int skipped = 0;
        for (const Json& element : *list) {
            if (take(element).isEmpty())
                ++skipped;
        }
        if (skipped > 0)
            keepUnreadable(rows.base(), *m_pos.store().kv(rows.base()),
                           QStringLiteral("%1 stored %2 could not be read").arg(skipped).arg(what));
    } else if (store.kv(rows.base())) {
        // Not a list: kept aside by readList; the next save removes it.
        toWrite = true;
    }
    return toWrite;
}

void RestaurantController::saveKey(const QString& key, const Json& list)
{
    (m_saveInto ? *m_saveInto : m_pos.store()).setKv(key, qstr(list.dump()));
}

bool RestaurantController::hasQueued(const QString& localId) const
{
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const auto& op) { return op->orderLocalId == localId; });
}

// Orders and queue are written only while the stored state is loaded: a
// write before start, or from a try that ends after stop, would replace
// stored work this process never read.
void RestaurantController::saveOrders()
{
    if (!m_loaded)
        return;
    // Texts of orders forgotten since (unpairing, a discard) go first.
    if (m_orderTexts.size() > m_orders.size())
        std::erase_if(m_orderTexts, [&](const auto& entry) { return !m_orders.contains(entry.first); });
    QSet<QString> queued;
    for (const auto& op : m_queue)
        queued.insert(op->orderLocalId);
    StoredRows::Wanted wanted;
    wanted.reserve(std::size_t(m_orderIds.size()));
    for (const QString& id : m_orderIds) {
        const RestOrder& order = m_orders.at(id);
        if (!isActive(order.status) && !queued.contains(id))
            continue;
        auto cached = m_orderTexts.find(id);
        if (cached == m_orderTexts.end())
            cached = m_orderTexts.emplace(id, storedOrderText(order)).first;
        wanted.emplace_back(id, &cached->second);
    }
    // Only the changed orders are written. Inside a sale's transaction
    // (paying) they go with the sale, and again after it, as it may roll back.
    m_orderRows.sync(m_saveInto ? *m_saveInto : m_pos.store(), wanted, m_saveInto != nullptr);
}

// An order's record: the order, and the customer picked for it, so that its
// cart gets the customer after a restart too.
std::string RestaurantController::storedOrderText(const RestOrder& order) const
{
    Json json = order.toJson();
    if (order.customerId)
        if (const auto customer = m_customers.find(*order.customerId); customer != m_customers.end())
            json["customer"] = customer->second.toJson();
    return json.dump();
}

void RestaurantController::savePrefs()
{
    Json prefs = Json::object();
    prefs["lanRole"] = utf8(m_lanRole);
    prefs["lanHost"] = textOrNull(m_lanHost);
    prefs["lanCode"] = utf8(m_lanCode);
    prefs["cashierMode"] = utf8(m_cashierMode);
    QStringList filter(m_kdsFilter.begin(), m_kdsFilter.end());
    filter.sort();
    Json kds = Json::array();
    for (const QString& id : filter)
        kds.push_back(utf8(id));
    prefs["kdsFilter"] = std::move(kds);
    prefs["sound"] = m_sound;
    Json byType = Json::object();
    for (const auto& [k, v] : m_listByType)
        byType[utf8(k)] = utf8(v);
    prefs["listByType"] = std::move(byType);
    saveKey(kPrefs, prefs);
}

void RestaurantController::saveQueue()
{
    if (!m_loaded)
        return;
    // One record per operation: a change writes the operations that changed.
    // Operations change in place, so a kept text is used only while its
    // operation still equals the value it was made from.
    std::unordered_map<const OrderOp*, std::pair<OrderOp, std::string>> kept;
    kept.reserve(m_queue.size());
    for (const auto& op : m_queue) {
        std::pair<OrderOp, std::string> entry;
        const auto cached = m_opTexts.find(op.get());
        if (cached != m_opTexts.end() && cached->second.first == *op)
            entry = std::move(cached->second);
        else
            entry = {*op, op->toJson().dump()};
        kept.emplace(op.get(), std::move(entry));
    }
    m_opTexts = std::move(kept);
    QHash<QString, int> seen;
    std::vector<QString> ids;
    ids.reserve(m_queue.size());
    StoredRows::Wanted wanted;
    wanted.reserve(m_queue.size());
    for (const auto& op : m_queue) {
        const std::string& text = m_opTexts.at(op.get()).second;
        ids.push_back(queueRowId(*op, qstr(text), seen));
    }
    for (std::size_t i = 0; i < m_queue.size(); ++i)
        wanted.emplace_back(ids[i], &m_opTexts.at(m_queue[i].get()).second);
    // Inside a sale's transaction (paying) the settle goes with the sale.
    m_queueRows.sync(m_saveInto ? *m_saveInto : m_pos.store(), wanted, m_saveInto != nullptr);
}

QString RestaurantController::queueRowId(const OrderOp& op, const QString& text, QHash<QString, int>& seen)
{
    // An operation is known by its id; one stored without an id by its text.
    if (!op.id.isEmpty() && !seen.contains(op.id)) {
        seen.insert(op.id, 1);
        return op.id;
    }
    return StoredRows::elementId(text, seen);
}

void RestaurantController::setCashierMode(const QString& mode)
{
    m_cashierMode = mode;
    savePrefs();
    notify();
}

void RestaurantController::setSound(bool on)
{
    m_sound = on;
    savePrefs();
    notify();
}

// --- life --------------------------------------------------------------------

QCoro::Task<void> RestaurantController::start()
{
    if (!m_pos.device())
        co_return;
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
    const std::shared_ptr<bool> alive = m_alive;
    co_await startNetwork();
    if (!*alive)
        co_return;
    if (m_pos.online()) {
        co_await onOnline();
        if (!*alive)
            co_return;
    }
    notify();
}

QCoro::Task<void> RestaurantController::onOnline()
{
    if (!m_pos.device())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    co_await refreshSetup();
    if (!*alive)
        co_return;
    ensureLive();
    // A display or board that no hub link feeds reloads from the back
    // office. The hub device's own view comes from its kitchen state.
    if (!lanConnected() && !m_kitchen) {
        if (isKitchen())
            co_await refreshTickets(false);
        else if (isBoard())
            co_await refreshBoard(false);
        if (!*alive)
            co_return;
    }
    if (m_pos.session()) {
        co_await refreshOrders();
        if (!*alive)
            co_return;
        if (deviceMode() == u"cashier")
            co_await refreshPending(true);
        if (!*alive)
            co_return;
    }
    co_await flush();
    if (!*alive)
        co_return;
    co_await flushCloudActions();
}

QCoro::Task<void> RestaurantController::tick(bool full)
{
    if (!m_pos.device() || !m_pos.online())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    co_await flush();
    if (!*alive)
        co_return;
    co_await flushCloudActions();
    if (!*alive || !full)
        co_return;
    co_await refreshSetup();
    if (!*alive)
        co_return;
    if (m_pos.session() && deviceMode() == u"cashier")
        co_await refreshPending(true);
    if (!*alive)
        co_return;
    // No event tells a handheld of a split or merge made at the counter:
    // its floor catches up with the back office's open orders here.
    if (m_pos.session() && deviceMode() == u"waiter")
        co_await refreshOrders();
    if (!*alive)
        co_return;
    // A display or board whose hub link is down (or that has none) is fed
    // by the back office.
    if (m_lanStatus != LanStatus::connected && m_lanStatus != LanStatus::hub && !m_kitchen) {
        if (isBoard())
            co_await refreshBoard(false);
        else if (isKitchen())
            co_await refreshTickets(false);
    }
}

QCoro::Task<void> RestaurantController::stop()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await stopNetwork();
    if (!*alive)
        co_return;
    PosStore& store = m_pos.store();
    for (const QString& key : {kSetup, kQueue, kCloudActions, QStringLiteral("rest.unsettled")})
        store.setKv(key, std::nullopt);
    m_unsettled.clear();
    m_orderRows.removeAll(store);
    m_lanOutboxRows.removeAll(store);
    m_ticketRows.removeAll(store);
    m_queueRows.removeAll(store);
    m_cloudActionRows.removeAll(store);
    m_kitchenStore.remove(store);
    m_orderIds.clear();
    m_orders.clear();
    m_orderTexts.clear();
    m_splits.clear();
    store.setKv(QStringLiteral("rest.splits"), std::nullopt);
    m_queue.clear();
    m_opTexts.clear();
    m_tickets.clear();
    m_lanOutbox.clear();
    m_cloudActions.clear();
    m_fireRefusals.clear();
    m_hubWrongCodes = 0;
    m_hub.reset();
    m_floors.clear();
    m_stations.clear();
    m_routes.clear();
    m_productOptions.clear();
    m_productOptionOrder.clear();
    m_setupLoaded = false;
    m_loaded = false;
    ++m_generation;
}

// --- orders --------------------------------------------------------------------

void RestaurantController::putOrder(const RestOrder& order)
{
    if (!m_orders.contains(order.localId))
        m_orderIds.append(order.localId);
    m_orders.insert_or_assign(order.localId, order);
    m_orderWritten[order.localId] = ++m_orderWrites;
    m_orderTexts.erase(order.localId);
}

std::optional<RestOrder> RestaurantController::byLocal(const QString& localId) const
{
    const auto it = m_orders.find(localId);
    if (it == m_orders.end())
        return std::nullopt;
    return it->second;
}

void RestaurantController::updateDisplay(const RestOrder& order)
{
    if (deviceMode() != u"cashier")
        return;
    const std::vector<RestItem> live = order.live();
    if (!isActive(order.status) || live.empty()) {
        m_pos.showOrderOnDisplay(std::nullopt);
        return;
    }
    Json lines = Json::array();
    for (const RestItem& item : live) {
        QStringList name{item.nameAr};
        name += item.modifierNames(true);
        Json line = Json::object();
        line["name"] = utf8(name.join(QStringLiteral(" — ")));
        line["qty"] = utf8(item.qty.toString());
        line["total"] = utf8(item.lineTotal.toFixed(2));
        lines.push_back(std::move(line));
    }
    Json shown = Json::object();
    shown["lines"] = std::move(lines);
    shown["total"] = utf8(order.total().toFixed(2));
    shown["number"] = textOrNull(order.number);
    // The charges the total holds beside the lines, each on a row of its
    // own so the guest can add them up; left out where there is none, so a
    // display that does not know them reads what it always did.
    const Dec service = order.serviceCharge();
    if (service.isPositive())
        shown["serviceCharge"] = utf8(service.toFixed(2));
    if (order.deliveryFee && order.deliveryFee->isPositive())
        shown["deliveryFee"] = utf8(order.deliveryFee->toFixed(2));
    m_pos.showOrderOnDisplay(shown);
}

void RestaurantController::put(const RestOrder& order)
{
    putOrder(order);
    saveOrders();
    updateDisplay(order);
    notify();
}

void RestaurantController::discard(const QString& localId)
{
    const auto it = m_orders.find(localId);
    if (it == m_orders.end() || it->second.id || hasQueued(localId))
        return;
    m_orders.erase(it);
    m_orderIds.removeAll(localId);
    saveOrders();
    notify();
}

QCoro::Task<std::optional<RestOrder>> RestaurantController::loadOrder(QString localId)
{
    const std::optional<RestOrder> local = byLocal(localId);
    if (!local || !local->id || !m_pos.session() || !m_pos.online())
        co_return local;
    const QString token = m_pos.session()->token;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const Json server = co_await api().order(*local->id, token);
        if (!*alive)
            co_return std::nullopt;
        // Merge over the order as it is now: it may have changed meanwhile.
        // What this till has not told the back office yet wins over its copy.
        const RestOrder current = byLocal(localId).value_or(*local);
        if (const QString named = rows::textAt(server, "id"); !named.isEmpty() && named != *local->id)
            throw FormatError(QStringLiteral("the answer for order %1 is about order %2").arg(*local->id, named));
        RestOrder merged = overServerCopy(RestOrder::fromServer(server, &current), current);
        if (!merged.id)
            merged.id = local->id;
        put(merged);
        co_return merged;
    } catch (const T1Error&) {
        // An answer that cannot be read, or is about another order, leaves
        // the order as this till has it.
        if (!*alive)
            co_return std::nullopt;
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: an order read from the back office cannot be read"));
        co_return byLocal(localId);
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return std::nullopt;
        if (e.code() == u"network.unreachable")
            m_pos.networkDown(&e);
        co_return byLocal(localId);
    }
}

// --- shared helpers --------------------------------------------------------------

PosError RestaurantController::onlineRequired()
{
    return PosError(QStringLiteral("pos.online_required"),
                    QStringLiteral("هذه العملية تحتاج اتصال بالخادم. تأكد من الإنترنت ثم أعد المحاولة."),
                    QStringLiteral("This needs the server. Check the connection, then retry."));
}

QCoro::Task<void> RestaurantController::ready(QStringList localIds)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (m_pos.online()) {
        co_await flush();
        if (!*alive)
            throw onlineRequired();
        const bool waiting = std::any_of(m_queue.begin(), m_queue.end(), [&](const auto& op) {
            return localIds.contains(op->orderLocalId) && op->kind != u"settle";
        });
        if (!waiting)
            co_return;
    }
    for (const auto& op : m_queue) {
        if (localIds.contains(op->orderLocalId) && op->error) {
            const Json& e = *op->error;
            throw PosError(rows::textAt(e, "code"), rows::textAt(e, "messageAr"), rows::textAt(e, "messageEn"));
        }
    }
    throw onlineRequired();
}

PosError RestaurantController::fail(const t1api::T1ApiException& e)
{
    if (e.code() == u"network.unreachable") {
        m_pos.networkDown(&e);
        return onlineRequired();
    }
    return PosError::fromApi(e);
}

PosError RestaurantController::need(const QString& what)
{
    return PosError::fromCode(what == u"session" ? QStringLiteral("auth.session_expired")
                                                 : QStringLiteral("perm.denied"));
}

CashierSession RestaurantController::staff() const
{
    if (!m_pos.session())
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    return *m_pos.session();
}

} // namespace pos
