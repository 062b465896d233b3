// The restaurant setup (floors, stations, routes, menu options, price lists,
// the device's own settings) and the merge of the branch's open orders.

#include "restaurant/restaurant_controller.h"

#include "core/cashier_session.h"
#include "core/errors.h"
#include "core/json_read.h"
#include "core/shown_text.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/rest_json.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace pos {
namespace {

namespace rj = restjson;

const QString kSetupKey = QStringLiteral("rest.setup");

// The object elements of a setup list; a missing list or another kind of
// value counts as empty.
std::vector<Json> objectsOf(const Json& setup, const char* key)
{
    std::vector<Json> out;
    const Json& list = rj::at(setup, key);
    if (!list.is_array())
        return out;
    for (const Json& element : list) {
        if (element.is_object())
            out.push_back(element);
    }
    return out;
}

QStringList textsOf(const Json& object, const char* key)
{
    QStringList out;
    const Json& list = rj::at(object, key);
    if (!list.is_array())
        return out;
    for (const Json& element : list)
        out.append(rj::s(element));
    return out;
}

// Reads each element with read; an element that is not a record of its kind
// is left out rather than failing the whole setup.
template <typename T, typename Read>
std::vector<T> readAll(const std::vector<Json>& elements, Read read, int& bad)
{
    std::vector<T> out;
    out.reserve(elements.size());
    for (const Json& element : elements) {
        try {
            out.push_back(read(element));
        } catch (const T1Error&) {
            ++bad;
        }
    }
    return out;
}

// A record of the setup that did not read, and whether its last good copy
// took its place. A record staff know by a name (a price list, on the
// price-list chip) is named by it; the others by their id.
struct Unread {
    QString whatAr;
    QString whatEn;
    QString id;
    bool kept = false;
    QString name = {};
};

// The device's service-charge percentage as a bill can carry it: a decimal
// from 0 to 100 (a JSON number is read from its text form too); none when
// it is not one.
std::optional<Dec> servicePct(const Json& value)
{
    std::optional<Dec> pct = value.is_number() ? Dec::tryParse(rj::s(value)) : rj::tryDec(value);
    if (pct && (*pct < Dec::zero() || *pct > Dec::of(100)))
        pct.reset();
    return pct;
}

// No percentage at all (missing, null or an empty text): no service charge.
bool noServicePct(const Json& value)
{
    return !rj::ns(value).has_value();
}

// The setup with each record that does not read replaced by the copy of the
// same id in the setup applied before, when that one reads: what the till
// goes on with is its last good copy, not nothing. A record without such a
// copy stays as sent (and is left out when applied).
Json withLastGood(const Json& answer, const Json& previous, std::vector<Unread>& unread)
{
    struct Kind {
        const char* key;
        const char* whatAr;
        const char* whatEn;
        void (*read)(const Json&);
        bool named = false;
    };
    static const Kind kinds[] = {
        {"floors", "الصالة", "floor", [](const Json& j) { Floor::fromJson(j); }},
        {"stations", "محطة المطبخ", "kitchen station", [](const Json& j) { KitchenStation::fromJson(j); }},
        {"routes", "توجيه المطبخ", "kitchen route", [](const Json& j) { StationRoute::fromJson(j); }},
        {"groups", "مجموعة الإضافات", "modifier group", [](const Json& j) { ModifierGroup::fromJson(j); }},
        {"combos", "خيار الكومبو", "combo slot", [](const Json& j) { ComboSlot::fromJson(j); }},
        {"priceLists", "قائمة الأسعار", "price list", [](const Json& j) { PriceList::fromJson(j); }, true},
    };
    const auto reads = [](const Kind& kind, const Json& record) {
        try {
            kind.read(record);
            return true;
        } catch (const T1Error&) {
            return false;
        }
    };
    Json mended = answer;
    if (!mended.is_object())
        return mended;
    for (const Kind& kind : kinds) {
        if (!mended.contains(kind.key) || !mended[kind.key].is_array())
            continue;
        for (Json& record : mended[kind.key]) {
            if (!record.is_object() || reads(kind, record))
                continue;
            Unread bad{QString::fromUtf8(kind.whatAr), QString::fromLatin1(kind.whatEn), rj::s(rj::at(record, "id"))};
            if (kind.named)
                bad.name = rj::s(rj::at(record, "name"));
            const Json& before = rj::at(previous, kind.key);
            if (!bad.id.isEmpty() && before.is_array()) {
                for (const Json& old : before) {
                    if (old.is_object() && rj::s(rj::at(old, "id")) == bad.id && reads(kind, old)) {
                        if (kind.named && bad.name.isEmpty())
                            bad.name = rj::s(rj::at(old, "name"));
                        record = old;
                        bad.kept = true;
                        break;
                    }
                }
            }
            unread.push_back(std::move(bad));
        }
    }
    // A service-charge percentage that does not read ("10%", "150") keeps
    // the last good one: dine-in orders opened meanwhile are charged as
    // before, not silently without it.
    if (mended.contains("device") && mended["device"].is_object()) {
        Json& device = mended["device"];
        const Json& pct = rj::at(device, "serviceChargePct");
        if (!noServicePct(pct) && !servicePct(pct)) {
            Unread bad{QStringLiteral("نسبة رسوم الخدمة"), QStringLiteral("service charge percentage"),
                       pct.is_string() ? rj::s(pct) : qstr(pct.dump())};
            const Json& before = rj::at(rj::at(previous, "device"), "serviceChargePct");
            if (servicePct(before)) {
                device["serviceChargePct"] = before;
                bad.kept = true;
            }
            unread.push_back(std::move(bad));
        }
    }
    return mended;
}

// "1 record", "2 records"; in Arabic the noun agrees with the count (one,
// two, three to ten, eleven and more).
QString recordsAr(std::size_t n)
{
    if (n == 1)
        return QStringLiteral("سجل واحد");
    if (n == 2)
        return QStringLiteral("سجلين");
    if (n <= 10)
        return QStringLiteral("%1 سجلات").arg(n);
    return QStringLiteral("%1 سجل").arg(n);
}

PosError setupUnreadable(const std::vector<Unread>& unread)
{
    QStringList namesAr;
    QStringList namesEn;
    bool allKept = true;
    bool noneKept = true;
    for (const Unread& u : unread) {
        const QString called = shownText(u.name.isEmpty() ? u.id : u.name);
        namesAr << (called.isEmpty() ? u.whatAr : u.whatAr + QStringLiteral(" «") + called + QStringLiteral("»"));
        namesEn << (called.isEmpty() ? u.whatEn : u.whatEn + QStringLiteral(" \"") + called + QStringLiteral("\""));
        allKept = allKept && u.kept;
        noneKept = noneKept && !u.kept;
    }
    const std::size_t n = unread.size();
    const bool one = n == 1;
    QString ar = QStringLiteral("ما انقرأ %1 من إعدادات المطعم القادمة من لوحة التحكم: %2. ")
                     .arg(recordsAr(n), namesAr.join(QStringLiteral("، ")));
    QString en = (one ? QStringLiteral("1 record of the restaurant setup from the back office could not be read: %1. ")
                      : QStringLiteral("%1 records of the restaurant setup from the back office could not be read: %2. ")
                            .arg(n))
                     .arg(namesEn.join(QStringLiteral(", ")));
    if (allKept) {
        ar += one ? QStringLiteral("هذا الجهاز يكمل بآخر نسخة سليمة منه؛ صحّحه في لوحة التحكم.")
                  : QStringLiteral("هذا الجهاز يكمل بآخر نسخة سليمة منها؛ صحّحها في لوحة التحكم.");
        en += one ? QStringLiteral("This device goes on with its last good copy of it; correct it in the back office.")
                  : QStringLiteral("This device goes on with its last good copy of them; correct them in the back office.");
    } else if (noneKept) {
        ar += one ? QStringLiteral("ما عند هذا الجهاز نسخة سليمة منه، فهو متروك لين ينصلح في لوحة التحكم.")
                  : QStringLiteral("ما عند هذا الجهاز نسخة سليمة منها، فهي متروكة لين تنصلح في لوحة التحكم.");
        en += one ? QStringLiteral("This device has no good copy of it: it is left out until it is corrected in the back "
                                   "office.")
                  : QStringLiteral("This device has no good copy of them: they are left out until they are corrected in "
                                   "the back office.");
    } else {
        ar += QStringLiteral("هذا الجهاز يكمل بآخر نسخة سليمة عنده منها، واللي ما له نسخة منها متروك لين تنصلح في لوحة "
                             "التحكم.");
        en += QStringLiteral("This device goes on with its last good copy of those it had; the others are left out "
                             "until they are corrected in the back office.");
    }
    return PosError(QStringLiteral("restaurant.setup_unreadable"), ar, en);
}

} // namespace

std::string RestaurantController::kitchenSetupText() const
{
    Json out = Json::array();
    for (const KitchenStation& station : m_stations)
        out.push_back(station.toJson());
    for (const StationRoute& route : m_routes)
        out.push_back(route.toJson());
    return out.dump();
}

void RestaurantController::applySetup(const Json& setup)
{
    int bad = 0;
    const std::string kitchenBefore = kitchenSetupText();

    m_floors = readAll<Floor>(objectsOf(setup, "floors"), &Floor::fromJson, bad);
    std::stable_sort(m_floors.begin(), m_floors.end(), [](const Floor& a, const Floor& b) { return a.sort < b.sort; });
    m_stations = readAll<KitchenStation>(objectsOf(setup, "stations"), &KitchenStation::fromJson, bad);
    std::stable_sort(m_stations.begin(), m_stations.end(),
                     [](const KitchenStation& a, const KitchenStation& b) { return a.sort < b.sort; });
    m_routes = readAll<StationRoute>(objectsOf(setup, "routes"), &StationRoute::fromJson, bad);

    std::map<QString, ModifierGroup> groups;
    for (const Json& element : objectsOf(setup, "groups")) {
        try {
            ModifierGroup group = ModifierGroup::fromJson(element);
            groups.insert_or_assign(rj::s(rj::at(element, "id")), std::move(group));
        } catch (const T1Error&) {
            ++bad;
        }
    }

    // Products in the order they first appear: linked ones first, then
    // those with combo slots only.
    QStringList linkedOrder;
    std::map<QString, std::vector<std::pair<int, const ModifierGroup*>>> links;
    for (const Json& link : objectsOf(setup, "productGroups")) {
        const auto group = groups.find(rj::s(rj::at(link, "groupId")));
        if (group == groups.end())
            continue;
        const QString productId = rj::s(rj::at(link, "productId"));
        if (!links.contains(productId))
            linkedOrder.append(productId);
        links[productId].emplace_back(rj::i(rj::at(link, "sort"), 0), &group->second);
    }
    QStringList comboOrder;
    std::map<QString, std::vector<ComboSlot>> combos;
    for (const Json& element : objectsOf(setup, "combos")) {
        try {
            ComboSlot slot = ComboSlot::fromJson(element);
            const QString productId = rj::s(rj::at(element, "productId"));
            if (!combos.contains(productId))
                comboOrder.append(productId);
            combos[productId].push_back(std::move(slot));
        } catch (const T1Error&) {
            ++bad;
        }
    }
    m_productOptions.clear();
    m_productOptionOrder.clear();
    const auto optionsOf = [&](const QString& productId) {
        ProductOptions options;
        if (const auto it = links.find(productId); it != links.end()) {
            auto linked = it->second;
            std::stable_sort(linked.begin(), linked.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [sort, group] : linked)
                options.groups.push_back(*group);
        }
        if (const auto it = combos.find(productId); it != combos.end())
            options.combo = it->second;
        m_productOptionOrder.append(productId);
        m_productOptions.insert_or_assign(productId, std::move(options));
    };
    for (const QString& productId : linkedOrder)
        optionsOf(productId);
    for (const QString& productId : comboOrder) {
        if (!links.contains(productId))
            optionsOf(productId);
    }

    const QStringList soldOut = textsOf(setup, "soldOut");
    m_soldOut = QSet<QString>(soldOut.begin(), soldOut.end());

    const Json& device = rj::at(setup, "device");
    m_stationIds = textsOf(device, "stationIds");
    // A percentage no bill can carry is not taken: the total shown would
    // not be the total charged (a refresh put the last good one in its place).
    const Json& pct = rj::at(device, "serviceChargePct");
    m_serviceChargePct = servicePct(pct);
    if (!m_serviceChargePct && !noServicePct(pct))
        ++bad;

    m_priceLists = readAll<PriceList>(objectsOf(setup, "priceLists"), &PriceList::fromJson, bad);
    m_priceListId = rj::ns(rj::at(device, "priceListId"));
    m_requirePriceList = rj::isTrue(rj::at(device, "requirePriceList"));
    m_setupLoaded = true;
    // The hub's state is handed the setup only when its stations or routes
    // changed: that rewrites it whole.
    if (kitchenSetupText() != kitchenBefore)
        applyKitchenSetup();

    if (bad > 0)
        m_pos.report(std::make_exception_ptr(FormatError(QStringLiteral("restaurant setup"))),
                     QStringLiteral("restaurant: %1 setup records could not be read").arg(bad));
}

QCoro::Task<void> RestaurantController::refreshSetup()
{
    if (!m_pos.device() || m_setupLoading)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const int generation = m_generation;
    m_setupLoading = true;
    notify();
    try {
        const Json answer = co_await api().setup();
        if (!*alive)
            co_return;
        // An answer that comes after unpairing is not stored again.
        if (generation == m_generation && m_pos.device()) {
            // Records that do not read keep their last good copy, which is
            // stored with the rest so that it holds after a restart too.
            std::vector<Unread> unread;
            Json previous = Json::object();
            if (const std::optional<QString> raw = m_pos.store().kv(kSetupKey))
                if (const std::optional<Json> json = tryParseJson(utf8(*raw)); json && json->is_object())
                    previous = *json;
            const Json setup = withLastGood(answer, previous, unread);
            // The same setup as stored (most refreshes) changes nothing: it
            // is neither written nor applied again, and the live link stays.
            const QString text = qstr(setup.dump());
            if (!m_setupLoaded || m_pos.store().kv(kSetupKey) != text) {
                const QStringList topics = liveTopics();
                m_pos.store().setKv(kSetupKey, text);
                applySetup(setup);
                // The live link's topics follow the device's stations.
                if (liveUp() && liveTopics() != topics)
                    restartLive();
            }
            if (unread.empty())
                m_setupError.reset();
            else
                m_setupError = setupUnreadable(unread);
        }
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return;
        if (e.code() == u"network.unreachable")
            m_pos.networkDown(&e);
        else
            m_setupError = PosError::fromApi(e);
    } catch (...) {
        if (*alive) {
            m_setupLoading = false;
            notify();
        }
        throw;
    }
    m_setupLoading = false;
    notify();
}

QCoro::Task<void> RestaurantController::refreshOrders()
{
    // One refresh at a time: a call during a run waits for it and makes it
    // run once more, so the caller sees an answer asked after its call.
    if (m_ordersFlight.running()) {
        m_ordersAgain = true;
        co_await m_ordersFlight.wait();
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    m_ordersFlight.begin();
    try {
        do {
            m_ordersAgain = false;
            co_await runRefreshOrders();
        } while (*alive && m_ordersAgain);
    } catch (...) {
        if (*alive)
            m_ordersFlight.end();
        throw;
    }
    if (*alive)
        m_ordersFlight.end();
}

QCoro::Task<void> RestaurantController::runRefreshOrders()
{
    const std::optional<CashierSession>& session = m_pos.session();
    if (!session || !m_pos.online() || !session->can(QStringLiteral("orders.view")))
        co_return;
    const QString token = session->token;
    const std::shared_ptr<bool> alive = m_alive;
    const int generation = m_generation;
    // Orders written after this point are newer than the answer.
    const quint64 asked = m_orderWrites;
    m_ordersLoading = true;
    notify();
    try {
        QList<Json> rows = co_await api().openOrders(token);
        if (!*alive)
            co_return;
        if (generation == m_generation) {
            mergeOpenOrders(std::move(rows), asked);
            m_ordersError.reset();
        }
    } catch (const t1api::T1ApiException& e) {
        if (!*alive)
            co_return;
        if (e.code() == u"network.unreachable")
            m_pos.networkDown(&e);
        else
            m_ordersError = PosError::fromApi(e);
    } catch (...) {
        if (*alive) {
            m_ordersLoading = false;
            notify();
        }
        throw;
    }
    m_ordersLoading = false;
    notify();
}

void RestaurantController::mergeOpenOrders(QList<Json> rows, quint64 asked)
{
    const auto changedSince = [&](const QString& localId) {
        const auto it = m_orderWritten.find(localId);
        return it != m_orderWritten.end() && it->second > asked;
    };
    // Each server id's first order in the till's list.
    std::unordered_map<QString, QString> byServerId;
    const auto indexOrders = [&] {
        byServerId.clear();
        byServerId.reserve(std::size_t(m_orderIds.size()));
        for (const QString& localId : m_orderIds) {
            const RestOrder& order = m_orders.at(localId);
            if (order.id)
                byServerId.try_emplace(*order.id, localId);
        }
    };
    indexOrders();
    QSet<QString> seen;
    // The local id each listed order names.
    QHash<QString, QString> listed;
    for (const Json& row : rows)
        listed.insert(rj::s(rj::at(row, "id")), rj::s(rj::at(row, "localId")));
    int bad = 0;
    bool wrote = false;
    for (Json& row : rows) {
        if (!row.is_object()) {
            ++bad;
            continue;
        }
        const QString id = rj::s(rj::at(row, "id"));
        seen.insert(id);

        const RestOrder* local = nullptr;
        if (const auto it = byServerId.find(id); it != byServerId.end())
            local = &m_orders.at(it->second);
        const QString rowLocalId = rj::s(rj::at(row, "localId"));
        bool twin = false;
        if (!local && !rowLocalId.isEmpty()) {
            if (const auto it = m_orders.find(rowLocalId); it != m_orders.end()) {
                // A second open order made for the same order here (made
                // twice; the one this till follows, listed too, names the
                // same local id): shown as an order of its own, never laid
                // over the followed one.
                twin = it->second.id && *it->second.id != id && listed.contains(*it->second.id)
                    && listed.value(*it->second.id) == rowLocalId;
                if (!twin)
                    local = &it->second;
            }
        }
        // Local changes go to the back office first; a change made while
        // the request was out is newer than this answer.
        if (local && (hasQueued(local->localId) || changedSince(local->localId)))
            continue;
        // Paid here: the back office listing it open does not reopen it.
        if (paidHere(id, rowLocalId, local))
            continue;
        // The row this order was last merged from, and no write since: the
        // merge would give the order as it stands.
        if (local) {
            const auto last = m_mergedRows.find(local->localId);
            const auto written = m_orderWritten.find(local->localId);
            if (last != m_mergedRows.end() && written != m_orderWritten.end()
                && last->second.second == written->second && last->second.first == row)
                continue;
        }

        Json merged;
        const bool keepItems = local && rj::at(row, "items").is_null();
        if (keepItems) {
            merged = local->toJson();
            Json items = merged["items"];
            for (const auto& [key, value] : row.items())
                merged[key] = value;
            merged["items"] = std::move(items);
            merged["localId"] = utf8(local->localId);
        } else {
            merged = row;
            merged["localId"] = utf8(local ? local->localId : !rowLocalId.isEmpty() && !twin ? rowLocalId : id);
        }
        const std::optional<QString> number = local && local->number ? local->number : rj::ns(rj::at(row, "number"));
        merged["number"] = rj::textOrNull(number);
        merged["id"] = utf8(id);
        if (rj::at(row, "createdAt").is_null())
            merged["createdAt"] = rj::instantOrNull(local ? local->createdAt : std::nullopt);
        else
            merged["createdAt"] = rj::at(row, "createdAt");

        RestOrder result;
        try {
            result = RestOrder::fromJson(merged);
        } catch (const T1Error&) {
            ++bad;
            continue;
        }
        if (local && !keepItems) {
            // Lines the till knows keep their local keys, and lines not
            // sent yet stay, after the server's; a sent line still without
            // an id is the server's line, never one beside it.
            for (RestItem& item : result.items) {
                const auto same = std::find_if(local->items.begin(), local->items.end(),
                                               [&](const RestItem& l) { return l.id && l.id == item.id; });
                if (same != local->items.end())
                    item.key = same->key;
            }
            result = overServerCopy(std::move(result), *local);
        }
        const QString localId = result.localId;
        const auto before = m_orders.find(localId);
        const bool added = before == m_orders.end();
        const bool idKept = !added && before->second.id == result.id;
        putOrder(result);
        wrote = true;
        // A new order comes last in the list; an order given another id
        // may change which order comes first for an id.
        if (added && result.id)
            byServerId.try_emplace(*result.id, localId);
        else if (!added && !idKept)
            indexOrders();
        m_mergedRows.insert_or_assign(localId, std::pair{std::move(row), m_orderWritten.at(localId)});
    }

    // The back office no longer lists these as open: closed elsewhere.
    for (const QString& localId : QStringList(m_orderIds)) {
        const RestOrder& order = m_orders.at(localId);
        if (!order.id || !order.isActive() || seen.contains(*order.id) || hasQueued(localId)
            || changedSince(localId))
            continue;
        putOrder(order.copyWith({.status = QStringLiteral("closed")}));
        wrote = true;
    }
    std::erase_if(m_mergedRows, [&](const auto& entry) { return !m_orders.contains(entry.first); });
    pruneUnsettled(seen);
    // An answer that changes nothing leaves the stored orders as they are.
    if (wrote)
        saveOrders();

    if (bad > 0)
        m_pos.report(std::make_exception_ptr(FormatError(QStringLiteral("open orders"))),
                     QStringLiteral("restaurant: %1 open orders could not be read").arg(bad));
}

} // namespace pos
