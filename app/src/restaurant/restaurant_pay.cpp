// Paying a restaurant order through the till's sale, and splitting it.

#include "restaurant/restaurant_controller.h"

#include "core/cashier_session.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "core/pos_error.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "pos_controller/qt_loop_timer.h"
#include "restaurant/menu_rules.h"
#include "restaurant/rest_json.h"
#include "sell/batch.h"
#include "sell/cart.h"
#include "sell/cart_totals.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <algorithm>

namespace pos {

namespace rj = restjson;

namespace {

constexpr int kCallTrackAttempts = 6;
constexpr int kCallTrackGapMs = 700;
constexpr int kCallTrackTimeoutMs = 4000;
constexpr int kCallTrackWaitMs = 1500;
// How long paying waits for the back office's copy of the order.
constexpr int kOrderCheckTimeoutMs = 5000;
const QString kSplits = QStringLiteral("rest.splits");

const Json& nothing()
{
    static const Json null;
    return null;
}

// A wait that ends once: when its run ends or its timer fires, whichever
// comes first.
struct Race {
    SingleFlight flight;
    std::optional<Json> answer;
};

QCoro::Task<void> answer(QCoro::Task<Json> request, std::shared_ptr<Race> race)
{
    try {
        Json reply = co_await std::move(request);
        if (race->flight.running())
            race->answer = std::move(reply);
    } catch (...) {
        // Any failure: no address, and the payment goes on without one.
    }
    race->flight.end();
}

PosError notActive()
{
    return PosError::fromCode(QStringLiteral("pos.order_not_payable"));
}

PosError cartChanged()
{
    return PosError::fromCode(QStringLiteral("pos.order_cart_changed"));
}

PosError orderChanged()
{
    return PosError(QStringLiteral("pos.order_changed"),
                    QStringLiteral("الطلب تغيّر بعد تحميله للدفع (أصناف أضيفت أو تغيّرت). اضغط دفع من جديد."),
                    QStringLiteral("The order changed after it was loaded for payment (items were added or changed). "
                                   "Press Pay again."));
}

// The back office's copy of the order, read before the money, is not the
// bill the cashier has: the till now shows that copy.
PosError changedElsewhere()
{
    return PosError(QStringLiteral("pos.order_changed_elsewhere"),
                    QStringLiteral("الطلب تغيّر على جهاز آخر: راجع الفاتورة."),
                    QStringLiteral("The order changed on another device: check the bill."));
}

PosError splitBusy()
{
    return PosError(QStringLiteral("pos.split_in_progress"),
                    QStringLiteral("هذا الطلب قيد التقسيم الآن. انتظر حتى ينتهي."),
                    QStringLiteral("This order is being split right now. Wait for it to finish."));
}

PosError splitMismatch(const Dec& parts, const Dec& total)
{
    const QString p = parts.toFixed(2);
    const QString t = total.toFixed(2);
    return PosError(QStringLiteral("pos.split_mismatch"),
                    QStringLiteral("أجزاء التقسيم من الخادم مجموعها %1 وإجمالي الطلب %2. الأجزاء موقوفة عن الدفع: "
                                   "صحّح التقسيم في لوحة التحكم ثم افتح الجزء من جديد.")
                        .arg(p, t),
                    QStringLiteral("The parts the server made add up to %1 but the order total is %2. The parts are "
                                   "held from payment: correct the split in the back office, then open the part again.")
                        .arg(p, t));
}

TaxSpec taxOf(const Catalog& catalog, const QString& productId)
{
    const Product* product = catalog.productById(productId);
    return product ? product->tax : TaxSpec::standard();
}

} // namespace

// The call-track lookup preparePay started, until pay takes it.
struct RestaurantController::CallTrackLookup {
    SingleFlight flight;
    std::optional<QString> url;
};

std::unique_ptr<LoopTimer> RestaurantController::payTimer()
{
    if (callTrackTimers)
        return callTrackTimers();
    return std::make_unique<QtLoopTimer>();
}

bool RestaurantController::splitParent(const RestOrder& order) const
{
    if (m_splits.contains(order.localId))
        return true;
    if (!order.id)
        return false;
    return std::any_of(m_orders.begin(), m_orders.end(),
                       [&](const auto& entry) { return entry.second.parentOrderId == order.id; });
}

// --- preparing -----------------------------------------------------------------

QCoro::Task<void> RestaurantController::preparePay(QString localId)
{
    std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        throw PosError::fromCode(QStringLiteral("not_found"));
    const CashierSession user = staff();
    if (!user.can(QStringLiteral("pos.sell")))
        throw need(QStringLiteral("perm"));
    if (!m_pos.shift() || m_pos.shift()->status != u"open")
        throw PosError::fromCode(QStringLiteral("shift.not_found"));
    if (!order->isActive() || splitParent(*order))
        throw notActive();
    // A change the back office refused stands on the order: the bill would
    // not be the order it keeps until that change is sent again or dropped.
    if (const std::optional<PosError> refused = refusedOp(localId))
        throw *refused;
    const std::shared_ptr<bool> alive = m_alive;
    if (const std::optional<QString> parent = splitOfPart(localId); parent && checkSplit(*parent)) {
        // Held: the parts are read again, the back office may have set them right.
        const Json parts = rows::field(m_splits[*parent], "parts");
        for (const Json& id : parts.is_array() ? parts : Json::array()) {
            if (!id.is_string())
                continue;
            co_await loadOrder(qstr(id.get<std::string>()));
            if (!*alive)
                co_return;
        }
        if (const std::optional<PosError> mismatch = checkSplit(*parent))
            throw *mismatch;
    }
    order = byLocal(localId);
    if (!order)
        throw PosError::fromCode(QStringLiteral("not_found"));
    if (order->live().empty())
        throw PosError(QStringLiteral("document.lines_required"), QStringLiteral("الطلب فاضي. أضف صنفًا أولًا."),
                       QStringLiteral("The order is empty. Add an item first."));

    if (const std::optional<PosError> wrong = wrongAmounts(*order))
        throw *wrong;

    // The bill as the cashier saw it when paying began.
    const QString shown = orderMark(*order);
    if (order->hasNew()) {
        co_await send(localId, std::nullopt, true);
        if (!*alive)
            co_return;
        // The back office refused what was just sent: the bill would not
        // be the order it keeps.
        if (const std::optional<PosError> refused = refusedOp(localId))
            throw *refused;
        order = byLocal(localId);
        if (!order)
            throw PosError::fromCode(QStringLiteral("not_found"));
        if (!order->isActive())
            throw notActive();
    }
    co_await checkOpenThere(localId, shown);
    if (!*alive)
        co_return;
    order = byLocal(localId);
    if (!order)
        throw PosError::fromCode(QStringLiteral("not_found"));
    if (const std::optional<PosError> wrong = wrongAmounts(*order))
        throw *wrong;

    loadIntoCart(*order);

    auto lookup = std::make_shared<CallTrackLookup>();
    lookup->flight.begin();
    m_callTracks[localId] = lookup;
    pos::spawn(lookUpCallTrack(localId, lookup), QStringLiteral("restaurant call-track"));
}

QList<CartLine> RestaurantController::payLines(const RestOrder& order) const
{
    const Catalog& catalog = m_pos.catalog();
    // A dish kept by batch (bottled water) is sold from the batch the till
    // sells first, as the retail screen would pick it: earliest expiry
    // first, none expired.
    const auto withBatch = [this, &catalog](CartLine& line) {
        const Product* product = line.productId ? catalog.productById(*line.productId) : nullptr;
        if (!product || !product->batchTracked())
            return;
        const std::optional<Batch> batch = m_pos.defaultBatch(*product);
        if (!batch)
            return;
        line.tracking = product->tracking;
        line.batchId = batch->id;
        line.batchCode = batch->code;
        line.batchExpiry = batch->expiry;
    };
    // A product the menu does not serve (kept by serial number, or sold by
    // its variants) that still reached the order, from another device or
    // the back office, is sold by the name, price and tax the order holds:
    // no order line says which piece or variant it was, and the table must
    // still close.
    const auto unlinkUnserved = [&catalog](CartLine& line) {
        const Product* product = line.productId ? catalog.productById(*line.productId) : nullptr;
        if (product && !servedAtTables(*product, catalog))
            line.productId.reset();
    };
    QList<CartLine> lines;
    for (const RestItem& item : order.live()) {
        CartLine line;
        line.key = item.key;
        line.productId = item.productId;
        line.nameAr = item.nameAr;
        line.nameEn = item.nameEn;
        if (!item.modifiers.empty()) {
            line.nameAr = item.nameAr + QStringLiteral(" (") + item.modifierNames(true).join(QStringLiteral("، "))
                          + QStringLiteral(")");
            line.description = line.nameAr;
        }
        line.quantity = item.qty;
        line.unitPrice = item.unitPrice;
        line.tax = item.productId ? taxOf(catalog, *item.productId) : TaxSpec::standard();
        line.weighed = false;
        line.tracking = QStringLiteral("none");
        line.promoEligible = false;
        line.listPriced = false;
        withBatch(line);
        unlinkUnserved(line);
        lines.append(line);

        for (const Json& modifier : item.modifiers) {
            const std::optional<QString> productId = rj::ns(rj::twin(modifier, "productId", "product_id"));
            if (!productId)
                continue;
            CartLine extra;
            extra.key = uuidV4();
            extra.productId = productId;
            extra.nameAr = QStringLiteral("+ ") + rj::s(rj::twin(modifier, "nameAr", "name_ar"));
            extra.quantity = item.qty * Dec::of(rj::modifierQty(modifier).value_or(1));
            extra.unitPrice = Dec::zero();
            extra.tax = taxOf(catalog, *productId);
            extra.weighed = false;
            extra.description = extra.nameAr;
            extra.tracking = QStringLiteral("none");
            extra.promoEligible = false;
            extra.listPriced = false;
            withBatch(extra);
            unlinkUnserved(extra);
            lines.append(extra);
        }
    }
    const auto fee = [&lines](const QString& name, const Dec& amount) { lines.append(Cart::customLine(name, amount)); };
    const Dec service = order.serviceCharge();
    if (service.isPositive())
        fee(QStringLiteral("رسوم خدمة"), service);
    if (order.deliveryFee && order.deliveryFee->isPositive())
        fee(QStringLiteral("رسوم توصيل"), *order.deliveryFee);
    return lines;
}

QString RestaurantController::billVat(const RestOrder& order) const
{
    return CartTotals::of(payLines(order), std::nullopt, std::nullopt, m_pos.cart().pricesIncludeTax()).doc.taxTotal;
}

std::optional<Customer> RestaurantController::orderCustomer(const RestOrder& order) const
{
    if (!order.customerId)
        return std::nullopt;
    const std::optional<Customer>& inCart = m_pos.cart().customer();
    if (inCart && inCart->id == *order.customerId)
        return inCart;
    const auto known = m_customers.find(*order.customerId);
    if (known != m_customers.end())
        return known->second;
    return std::nullopt;
}

void RestaurantController::rememberCartCustomer()
{
    const std::optional<Customer>& customer = m_pos.cart().customer();
    if (!customer || customer->id.isEmpty())
        return;
    const auto known = m_customers.find(customer->id);
    if (known != m_customers.end() && known->second.toJson() == customer->toJson())
        return;
    m_customers[customer->id] = *customer;
    // The records of the orders for this customer are written anew with it
    // at their next save.
    for (const auto& [localId, order] : m_orders) {
        if (order.customerId == customer->id)
            m_orderTexts.erase(localId);
    }
}

void RestaurantController::loadIntoCart(const RestOrder& order)
{
    Cart& cart = m_pos.cart();
    rememberCartCustomer();
    // The order's customer goes with it: clearing the cart forgets the one
    // picked for it.
    const std::optional<Customer> customer = orderCustomer(order);
    cart.clear();
    for (const CartLine& line : payLines(order))
        cart.addLine(line);
    if (customer)
        cart.setCustomer(customer);
    if (order.number) {
        bool ok = false;
        const qint64 number = order.number->toLongLong(&ok);
        cart.setOrderNo(ok ? std::optional<qint64>(number) : std::nullopt);
    }
    m_pos.cartChanged();
    m_payCart = PayCart{order.localId, cartMark(), orderMark(order)};
}

// An invoice line's net price is never negative, and the fees are what the
// guest sees on the bill: a negative price, a service charge outside 0 to
// 100 % or a negative delivery fee is refused before any money is taken.
std::optional<PosError> RestaurantController::wrongAmounts(const RestOrder& order)
{
    for (const RestItem& item : order.live()) {
        if (item.unitPrice >= Dec::zero())
            continue;
        const QString name = item.nameAr.isEmpty() ? item.nameEn.value_or(QString()) : item.nameAr;
        const QString nameEn = item.nameEn && !item.nameEn->isEmpty() ? *item.nameEn : name;
        const QString price = item.unitPrice.toFixed(2);
        return PosError(QStringLiteral("pos.order_negative_price"),
                        QStringLiteral("سعر «%1» بالسالب (%2). صحّح السعر في لوحة التحكم ثم حدّث الطلب.").arg(name, price),
                        QStringLiteral("The price of \"%1\" is negative (%2). Correct the price in the back office, "
                                       "then refresh the order.")
                            .arg(nameEn, price));
    }
    const Dec pct = order.serviceChargePct.value_or(Dec::zero());
    const Dec fee = order.deliveryFee.value_or(Dec::zero());
    if (pct < Dec::zero() || pct > Dec::of(100) || fee < Dec::zero()) {
        return PosError(QStringLiteral("pos.order_fee_invalid"),
                        QStringLiteral("رسوم الطلب غير صحيحة (خدمة %1٪، توصيل %2). صحّحها في لوحة التحكم ثم حدّث الطلب.")
                            .arg(pct.toString(), fee.toFixed(2)),
                        QStringLiteral("The order's fees are not valid (service %1 %, delivery %2). Correct them in the "
                                       "back office, then refresh the order.")
                            .arg(pct.toString(), fee.toFixed(2)));
    }
    return std::nullopt;
}

QString RestaurantController::orderMark(const RestOrder& order)
{
    QStringList parts;
    for (const RestItem& item : order.live()) {
        parts << item.key << item.productId.value_or(QString()) << item.qty.toString() << item.unitPrice.toString()
              << item.lineTotal.toString();
    }
    parts << order.total().toFixed(2);
    return parts.join(QChar(0x1f));
}

std::optional<PosError> RestaurantController::refusedOp(const QString& localId) const
{
    for (const auto& op : m_queue) {
        if (op->orderLocalId == localId && op->error) {
            const Json& e = *op->error;
            const auto said = [](const QString& message, const QString& hint) {
                return message.isEmpty() ? hint : message + QLatin1Char(' ') + hint;
            };
            return PosError(rows::textAt(e, "code"),
                            said(rows::textAt(e, "messageAr"),
                                 QStringLiteral("أعد العملية المرفوضة أو تجاهلها من الشريط، ثم ادفع.")),
                            said(rows::textAt(e, "messageEn"),
                                 QStringLiteral("Retry or dismiss the refused change on the banner, then pay.")));
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<Json>> RestaurantController::orderOnce(QString orderId, QString token)
{
    auto race = std::make_shared<Race>();
    race->flight.begin();
    std::unique_ptr<LoopTimer> timer = payTimer();
    timer->start(kOrderCheckTimeoutMs, [race] { race->flight.end(); });
    pos::spawn(answer(api().order(orderId, token), race), QStringLiteral("restaurant order check"));
    co_await race->flight.wait();
    timer->stop();
    co_return race->answer;
}

void RestaurantController::throwIfClosedThere(const QString& localId, const Json& server)
{
    const QString status = rows::textAt(server, "status");
    if (!status.isEmpty() && !RestOrder::isActiveStatus(status)) {
        if (const std::optional<RestOrder> current = byLocal(localId); current && current->isActive())
            put(current->copyWith({.status = status}));
        throw notActive();
    }
}

QCoro::Task<void> RestaurantController::checkStillOpen(QString localId)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        throw PosError::fromCode(QStringLiteral("not_found"));
    if (!order->isActive())
        throw notActive();
    if (!order->id || !m_pos.session() || !m_pos.online())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<Json> server = co_await orderOnce(*order->id, m_pos.session()->token);
    if (!*alive || !server || !server->is_object())
        co_return;
    if (const QString named = rows::textAt(*server, "id"); !named.isEmpty() && named != *order->id)
        co_return; // an answer about another order says nothing of this one
    throwIfClosedThere(localId, *server);
}

QCoro::Task<void> RestaurantController::checkOpenThere(QString localId, QString billMark)
{
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order || !order->id || !m_pos.session() || !m_pos.online())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    // The order's writes on this till so far: an answer that comes after a
    // later write (an open-orders refresh that merged a line, say) was made
    // before it, and takes nothing away from what the till holds now.
    const quint64 asked = m_orderWrites;
    const std::optional<Json> server = co_await orderOnce(*order->id, m_pos.session()->token);
    if (!*alive || !server || !server->is_object())
        co_return;
    throwIfClosedThere(localId, *server);

    // Its lines, quantities, prices and total are the bill: what this till
    // has not told the back office yet stays over them.
    const std::optional<RestOrder> current = byLocal(localId);
    if (!current || !current->isActive())
        co_return;
    if (const QString named = rows::textAt(*server, "id"); !named.isEmpty() && named != *order->id)
        co_return; // an answer about another order says nothing of this one
    RestOrder there;
    try {
        there = overServerCopy(RestOrder::fromServer(*server, &*current), *current);
    } catch (const T1Error&) {
        m_pos.report(std::current_exception(), QStringLiteral("restaurant: an order read before payment cannot be read"));
        co_return; // unread, as without an answer: the till's copy stands
    }
    if (const auto written = m_orderWritten.find(localId); written != m_orderWritten.end() && written->second > asked) {
        // Older than the till's copy: the bill is that copy, and the cashier
        // sees it before any money when it is not the one they had.
        if (orderMark(*current) != billMark || orderMark(there) != billMark) {
            loadIntoCart(*current);
            throw changedElsewhere();
        }
        co_return;
    }
    if (!there.id)
        there.id = current->id;
    // Fees the answer does not mention are not changed by it.
    if (!server->contains("serviceChargePct"))
        there.serviceChargePct = current->serviceChargePct;
    if (!there.deliveryFee && !server->contains("totals") && !server->contains("delivery"))
        there.deliveryFee = current->deliveryFee;
    if (orderMark(there) != orderMark(*current))
        put(there);
    if (orderMark(there) != billMark) {
        // The cashier sees the bill the back office holds before any money.
        loadIntoCart(there);
        throw changedElsewhere();
    }
}

// What makes the cart the order's: its lines (key, product, quantity, unit
// price, name) and its order number. Discounts, the customer and the other
// choices of the payment stay free.
QString RestaurantController::cartMark() const
{
    const Cart& cart = m_pos.cart();
    QStringList parts;
    for (const CartLine& line : cart.lines()) {
        parts << line.key << line.productId.value_or(QString()) << line.quantity.toString()
              << line.unitPrice.toString() << line.nameAr;
    }
    parts << (cart.orderNo() ? QString::number(*cart.orderNo()) : QStringLiteral("-"));
    return parts.join(QChar(0x1f));
}

// --- the call-track address ----------------------------------------------------

QCoro::Task<void> RestaurantController::lookUpCallTrack(QString localId, std::shared_ptr<CallTrackLookup> lookup)
{
    std::optional<QString> url;
    try {
        url = co_await callTrack(localId);
    } catch (const std::exception&) {
        // Never fails the payment: no address.
    }
    lookup->url = std::move(url);
    lookup->flight.end();
}

QCoro::Task<std::optional<Json>> RestaurantController::callTrackOnce(QString orderId, QString token)
{
    auto race = std::make_shared<Race>();
    race->flight.begin();
    std::unique_ptr<LoopTimer> timer = payTimer();
    timer->start(kCallTrackTimeoutMs, [race] { race->flight.end(); });
    // The request runs on its own: one that answers after the time-out is
    // dropped there.
    pos::spawn(answer(api().callTrack(orderId, token), race), QStringLiteral("restaurant call-track request"));
    co_await race->flight.wait();
    timer->stop();
    co_return race->answer;
}

QCoro::Task<std::optional<QString>> RestaurantController::callTrack(QString localId)
{
    const Json& feature = rows::field(m_pos.posSettings(), "tavloCall");
    if (!rows::isTrue(rows::field(feature.is_object() ? feature : nothing(), "enabled")))
        co_return std::nullopt;
    const std::shared_ptr<bool> alive = m_alive;
    for (int attempt = 0; attempt < kCallTrackAttempts; ++attempt) {
        if (attempt > 0) {
            auto gap = std::make_shared<SingleFlight>();
            gap->begin();
            std::unique_ptr<LoopTimer> timer = payTimer();
            timer->start(kCallTrackGapMs, [gap] { gap->end(); });
            co_await gap->wait();
            timer->stop();
            if (!*alive)
                co_return std::nullopt;
        }
        const std::optional<RestOrder> order = byLocal(localId);
        if (!order || !order->id || !m_pos.session() || !m_pos.online())
            co_return std::nullopt;
        const std::optional<Json> reply = co_await callTrackOnce(*order->id, m_pos.session()->token);
        if (!*alive || !reply)
            co_return std::nullopt;
        const Json& trackUrl = rows::field(*reply, "trackUrl");
        if (trackUrl.is_string()) {
            const QString url = qstr(trackUrl.get<std::string>());
            if (url.startsWith(QLatin1String("https://")))
                co_return url;
        }
        const Json& status = rows::field(*reply, "status");
        if (!status.is_string() || status.get<std::string>() != "pending")
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

// --- paying --------------------------------------------------------------------

QCoro::Task<IssuedDoc> RestaurantController::pay(QString localId, QList<Tender> tenders, std::optional<Dec> tips)
{
    if (!byLocal(localId))
        throw PosError::fromCode(QStringLiteral("not_found"));
    staff();
    const std::shared_ptr<bool> alive = m_alive;

    // The address, when the lookup has it within the wait; a later one is
    // not waited for.
    std::optional<QString> url;
    if (const auto it = m_callTracks.find(localId); it != m_callTracks.end()) {
        const std::shared_ptr<CallTrackLookup> lookup = it->second;
        m_callTracks.erase(it);
        if (lookup->flight.running()) {
            auto wait = std::make_shared<SingleFlight>();
            wait->begin();
            std::unique_ptr<LoopTimer> timer = payTimer();
            timer->start(kCallTrackWaitMs, [wait] { wait->end(); });
            pos::spawn(
                [](std::shared_ptr<CallTrackLookup> l, std::shared_ptr<SingleFlight> w) -> QCoro::Task<void> {
                    co_await l->flight.wait();
                    w->end();
                }(lookup, wait),
                QStringLiteral("restaurant call-track wait"));
            co_await wait->wait();
            timer->stop();
            if (!*alive)
                throw StateError(QStringLiteral("the restaurant side stopped while paying"));
        }
        if (!lookup->flight.running())
            url = lookup->url;
    }

    // Checked after the wait: the order may have been paid or closed by
    // another device meanwhile, and the cart must still be the one loaded.
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        throw PosError::fromCode(QStringLiteral("not_found"));
    staff();
    if (!order->isActive() || splitParent(*order))
        throw notActive();
    if (!m_payCart || m_payCart->localId != localId || m_payCart->mark != cartMark())
        throw cartChanged();
    // The bill is the order as loaded: lines a refresh, a merge or another
    // device added since would be settled without being charged.
    const QString billMark = m_payCart->orderMark;
    if (billMark != orderMark(*order))
        throw orderChanged();
    if (const std::optional<PosError> refused = refusedOp(localId))
        throw *refused;
    co_await checkOpenThere(localId, billMark);
    if (!*alive)
        throw StateError(QStringLiteral("the restaurant side stopped while paying"));
    if (const std::optional<RestOrder> now = byLocal(localId); !now || !now->isActive())
        throw notActive();

    SaleExtras extras;
    if (order->number)
        extras.notes = QStringLiteral("طلب ") + *order->number;
    extras.tips = tips;
    if (url)
        extras.extra["callTrackUrl"] = utf8(*url);

    // The settle and the paid state are written in the sale's own
    // transaction: a till that stops at any point has both or neither.
    struct Undo {
        std::optional<RestOrder> order;
        QString opId;
        QString localNumber;
        bool done = false;
    };
    auto undo = std::make_shared<Undo>();
    const QString userId = staff().userId;
    extras.inTransaction = [this, alive, localId, userId, billMark, undo](PosStore& tx, const LocalDoc& doc) {
        // Without the restaurant side the settle could not be kept: no sale.
        if (!*alive)
            throw StateError(QStringLiteral("the restaurant side stopped while paying"));
        const std::optional<RestOrder> current = byLocal(localId);
        if (!current)
            throw PosError::fromCode(QStringLiteral("not_found"));
        // Paid or cancelled elsewhere while the sale was being made.
        if (!current->isActive())
            throw notActive();
        // The order as it stands now is what is marked paid: a line that
        // reached it while the sale was on its way (an open-orders refresh,
        // a merge) was not charged, and a change refused meanwhile stands.
        if (orderMark(*current) != billMark)
            throw orderChanged();
        if (const std::optional<PosError> refused = refusedOp(localId))
            throw *refused;
        undo->localNumber = doc.localNumber;
        struct Into {
            PosStore*& into;
            Into(PosStore*& i, PosStore& tx) : into(i) { into = &tx; }
            ~Into() { into = nullptr; }
        } into(m_saveInto, tx);
        undo->order = current;
        RestOrder paid = current->copyWith({.status = QStringLiteral("paid")});
        putOrder(paid);
        undo->done = true;
        // Queued for the cashier who took the payment, though the session
        // may have ended while the sale was being issued.
        auto settle = std::make_shared<OrderOp>();
        settle->id = uuidV4();
        settle->kind = QStringLiteral("settle");
        settle->orderLocalId = localId;
        settle->userId = userId;
        settle->payload = Json{{"localNumber", utf8(doc.localNumber)}};
        m_queue.push_back(settle);
        undo->opId = settle->id;
        saveQueue();
        saveOrders();
    };

    IssuedDoc issued;
    try {
        issued = co_await m_pos.issueSale(std::move(tenders), std::move(extras));
    } catch (...) {
        // A sale that failed after the hook ran and whose transaction did
        // not commit leaves the order as it was. One that committed (a
        // failure after the commit) stays paid with its settle queued: it
        // is issued and must not be paid again.
        if (*alive && undo->done) {
            if (m_pos.store().doc(undo->localNumber)) {
                m_payCart.reset();
                saveQueue();
                saveOrders();
                notify();
                if (m_pos.online())
                    m_pos.spawn(flush(), QStringLiteral("restaurant flush after paying"));
            } else {
                std::erase_if(m_queue, [&](const auto& queued) { return queued->id == undo->opId; });
                if (undo->order)
                    putOrder(*undo->order);
                notify();
            }
        }
        throw;
    }
    if (!*alive)
        co_return issued;
    m_payCart.reset();
    if (const std::optional<RestOrder> paid = byLocal(localId))
        put(*paid);
    if (m_pos.online())
        m_pos.spawn(flush(), QStringLiteral("restaurant flush after paying"));
    co_return issued;
}

// --- splitting -----------------------------------------------------------------

QCoro::Task<std::vector<RestOrder>> RestaurantController::split(QString localId, QString by, std::optional<int> parts,
                                                               std::optional<std::vector<QStringList>> groups,
                                                               std::optional<std::vector<Dec>> amounts)
{
    if (!staff().can(QStringLiteral("pos.sell")))
        throw need(QStringLiteral("perm"));
    // One split per order: a second one while the first is in flight, or
    // after it, would make a second set of bills for the same dishes.
    if (m_splitting.contains(localId))
        throw splitBusy();
    if (const std::optional<RestOrder> known = byLocal(localId); known && (!known->isActive() || splitParent(*known)))
        throw notActive();
    const std::shared_ptr<bool> alive = m_alive;
    m_splitting.insert(localId);
    struct Splitting {
        RestaurantController* self;
        std::shared_ptr<bool> alive;
        QString localId;
        ~Splitting()
        {
            if (*alive)
                self->m_splitting.remove(localId);
        }
    } splitting{this, alive, localId};
    QStringList ids;
    ids << localId;
    co_await ready(ids);
    if (!*alive)
        throw onlineRequired();
    const std::optional<RestOrder> order = byLocal(localId);
    if (!order)
        throw PosError::fromCode(QStringLiteral("not_found"));
    if (!order->id)
        throw onlineRequired();

    Json body = Json::object();
    body["by"] = utf8(by);
    if (parts)
        body["parts"] = *parts;
    if (groups) {
        Json list = Json::array();
        for (const QStringList& group : *groups) {
            Json ids = Json::array();
            for (const QString& key : group) {
                const auto item = std::find_if(order->items.begin(), order->items.end(),
                                               [&](const RestItem& i) { return i.key == key && !i.isVoid(); });
                if (item == order->items.end() || !item->id)
                    throw PosError::fromCode(QStringLiteral("pos.split_unknown_item"));
                ids.push_back(utf8(*item->id));
            }
            list.push_back(std::move(ids));
        }
        body["groups"] = std::move(list);
    }
    if (amounts) {
        Json list = Json::array();
        for (const Dec& amount : *amounts)
            list.push_back(utf8(amount.toFixed(2)));
        body["amounts"] = std::move(list);
    }

    const QString token = staff().token;
    QList<Json> reply;
    try {
        reply = co_await api().split(*order->id, std::move(body), token);
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            throw onlineRequired();
        throw fail(e);
    }
    if (!*alive)
        throw onlineRequired();

    std::vector<RestOrder> made;
    for (const Json& entry : reply) {
        if (!entry.is_object())
            continue;
        Json copy = entry;
        copy["localId"] = utf8(uuidV4());
        made.push_back(RestOrder::fromServer(copy));
    }
    // The mark goes first: a till that stops before the parts are kept
    // still never bills the parent, and finds the parts among the branch's
    // open orders.
    const std::optional<RestOrder> parent = byLocal(localId);
    Json mark{{"parentId", utf8(*order->id)},
              {"total", utf8((parent ? *parent : *order).total().toFixed(2))},
              {"parts", Json::array()},
              {"held", false}};
    for (const RestOrder& part : made)
        mark["parts"].push_back(utf8(part.localId));
    m_splits[localId] = std::move(mark);
    saveSplits();
    if (parent)
        putOrder(parent->copyWith({.status = QStringLiteral("billed")}));
    const QDateTime now = m_pos.now().toUTC();
    for (const RestOrder& part : made) {
        RestOrder kept = RestOrder::fromJson(part.toJson());
        kept.number = part.number;
        kept.createdAt = now;
        putOrder(kept);
    }
    saveOrders();
    const std::optional<PosError> mismatch = checkSplit(localId);
    notify();
    if (mismatch)
        throw *mismatch;
    co_return made;
}

// --- split parents -------------------------------------------------------------

void RestaurantController::loadSplits()
{
    m_splits.clear();
    const std::optional<QString> raw = m_pos.store().kv(kSplits);
    if (!raw)
        return;
    const std::optional<Json> json = tryParseJson(utf8(*raw));
    if (!json || !json->is_object()) {
        keepUnreadable(kSplits, *raw, QStringLiteral("stored rest.splits is not an object"));
        return;
    }
    bool gone = false;
    for (const auto& [parent, mark] : json->items()) {
        // A parent no longer kept here can no longer be paid here.
        if (!mark.is_object() || !m_orders.contains(qstr(parent))) {
            gone = true;
            continue;
        }
        m_splits[qstr(parent)] = mark;
    }
    if (gone)
        saveSplits();
}

void RestaurantController::saveSplits()
{
    Json all = Json::object();
    for (const auto& [parent, mark] : m_splits)
        all[utf8(parent)] = mark;
    saveKey(kSplits, all);
}

std::optional<QString> RestaurantController::splitOfPart(const QString& partLocalId) const
{
    for (const auto& [parent, mark] : m_splits) {
        const Json& parts = rows::field(mark, "parts");
        if (parts.is_array() && std::any_of(parts.begin(), parts.end(), [&](const Json& id) {
                return id.is_string() && qstr(id.get<std::string>()) == partLocalId;
            }))
            return parent;
    }
    return std::nullopt;
}

// What the till charges for the parts, each its own bill with its own fees,
// must be the parent's total to the halala; a part paid while they do not
// would charge a dish twice or not at all.
std::optional<PosError> RestaurantController::checkSplit(const QString& parentLocalId)
{
    const auto it = m_splits.find(parentLocalId);
    if (it == m_splits.end())
        return std::nullopt;
    Json& mark = it->second;
    const std::optional<Dec> total = Dec::tryParse(rows::textAt(mark, "total"));
    Dec parts = Dec::zero();
    bool empty = false;
    const Json& ids = rows::field(mark, "parts");
    for (const Json& id : ids.is_array() ? ids : Json::array()) {
        const std::optional<RestOrder> part = id.is_string() ? byLocal(qstr(id.get<std::string>())) : std::nullopt;
        if (!part)
            continue; // paid and no longer kept: its amount was checked before it was paid
        empty = empty || part->live().empty();
        parts += part->total();
    }
    const bool paidAny = std::any_of(ids.begin(), ids.end(), [&](const Json& id) {
        return !id.is_string() || !byLocal(qstr(id.get<std::string>())) || !byLocal(qstr(id.get<std::string>()))->isActive();
    });
    // Once a part is paid the rest are what is left of a checked split.
    const bool held = !paidAny && total && (empty || parts.toFixed(2) != total->toFixed(2));
    if (held != rows::isTrue(rows::field(mark, "held"))) {
        mark["held"] = held;
        saveSplits();
    }
    if (!held)
        return std::nullopt;
    return splitMismatch(parts, *total);
}

} // namespace pos
