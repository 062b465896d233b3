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
#include "restaurant/rest_json.h"
#include "sell/cart.h"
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
    if (order->live().empty())
        throw PosError(QStringLiteral("document.lines_required"), QStringLiteral("الطلب فاضي. أضف صنفًا أولًا."),
                       QStringLiteral("The order is empty. Add an item first."));

    if (order->hasNew()) {
        const std::shared_ptr<bool> alive = m_alive;
        co_await send(localId, std::nullopt, true);
        if (!*alive)
            co_return;
        order = byLocal(localId);
        if (!order)
            throw PosError::fromCode(QStringLiteral("not_found"));
        if (!order->isActive())
            throw notActive();
    }

    loadIntoCart(*order);

    auto lookup = std::make_shared<CallTrackLookup>();
    lookup->flight.begin();
    m_callTracks[localId] = lookup;
    pos::spawn(lookUpCallTrack(localId, lookup), QStringLiteral("restaurant call-track"));
}

void RestaurantController::loadIntoCart(const RestOrder& order)
{
    Cart& cart = m_pos.cart();
    const Catalog& catalog = m_pos.catalog();
    cart.clear();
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
        cart.addLine(line);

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
            cart.addLine(extra);
        }
    }
    const Dec service = order.serviceCharge();
    if (service.isPositive())
        cart.addCustom(QStringLiteral("رسوم خدمة"), service);
    if (order.deliveryFee && order.deliveryFee->isPositive())
        cart.addCustom(QStringLiteral("رسوم توصيل"), *order.deliveryFee);
    if (order.number) {
        bool ok = false;
        const qint64 number = order.number->toLongLong(&ok);
        cart.setOrderNo(ok ? std::optional<qint64>(number) : std::nullopt);
    }
    m_pos.cartChanged();
    m_payCart = PayCart{order.localId, cartMark()};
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
        bool done = false;
    };
    auto undo = std::make_shared<Undo>();
    const QString userId = staff().userId;
    extras.inTransaction = [this, alive, localId, userId, undo](PosStore& tx, const LocalDoc& doc) {
        // Without the restaurant side the settle could not be kept: no sale.
        if (!*alive)
            throw StateError(QStringLiteral("the restaurant side stopped while paying"));
        const std::optional<RestOrder> current = byLocal(localId);
        if (!current)
            throw PosError::fromCode(QStringLiteral("not_found"));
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
        // A sale that failed after the hook ran (its transaction did not
        // commit) leaves the order as it was.
        if (*alive && undo->done) {
            std::erase_if(m_queue, [&](const auto& queued) { return queued->id == undo->opId; });
            if (undo->order)
                putOrder(*undo->order);
            notify();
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
    const std::shared_ptr<bool> alive = m_alive;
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
    if (const std::optional<RestOrder> parent = byLocal(localId))
        putOrder(parent->copyWith({.status = QStringLiteral("billed")}));
    const QDateTime now = m_pos.now().toUTC();
    for (const RestOrder& part : made) {
        RestOrder kept = RestOrder::fromJson(part.toJson());
        kept.number = part.number;
        kept.createdAt = now;
        putOrder(kept);
    }
    saveOrders();
    notify();
    co_return made;
}

} // namespace pos
