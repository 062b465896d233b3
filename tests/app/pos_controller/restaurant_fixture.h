#pragma once

#include "controller_fixture.h"

#include "restaurant/lan/kitchen_store.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant/stored_rows.h"

#include "core/json_read.h"

namespace pos::test {


inline RestItem item(const QString& key, const QString& product)
{
    RestItem i;
    i.key = key;
    i.productId = product;
    i.nameAr = QStringLiteral("برجر");
    i.qty = Dec::one();
    i.unitPrice = Dec::of(10);
    i.lineTotal = Dec::of(10);
    return i;
}

inline RestOrder order(const QString& localId, std::vector<RestItem> items)
{
    RestOrder o;
    o.localId = localId;
    o.items = std::move(items);
    return o;
}

inline Json keys(std::initializer_list<const char*> list)
{
    Json out = Json::array();
    for (const char* k : list)
        out.push_back(k);
    return out;
}

// A paired till with the restaurant side over it, remade as a new process
// would make it.
// What is stored under key as one JSON value: the lists kept one record per
// element joined into one list (empty when none is stored), the kitchen
// state with its tickets.
inline std::optional<Json> storedIn(PosStore& store, const char* key)
{
    const QString name = QString::fromLatin1(key);
    if (name == u"rest.hub")
        return KitchenStore::stored(store);
    if (name == u"rest.orders" || name == u"rest.tickets" || name == u"rest.lanOutbox" || name == u"rest.queue"
        || name == u"rest.cloudActions")
        return tryParseJson(utf8(StoredRows::listText(store, name).value_or(QStringLiteral("[]"))));
    const std::optional<QString> raw = store.kv(name);
    return raw ? tryParseJson(utf8(*raw)) : std::nullopt;
}

class RestaurantFixture : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        remake();
    }
    void TearDown() override
    {
        rest.reset();
        ControllerFixture::TearDown();
    }
    // A restaurant side over the current till, as a new process makes it.
    void remake()
    {
        rest = std::make_unique<RestaurantController>(*controller);
        QObject::connect(rest.get(), &RestaurantController::changed, [this] { ++restNotifications; });
    }
    void restart()
    {
        rest.reset();
        make();
        await(controller->init());
        remake();
    }
    void signIn() { await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111"))); }
    std::optional<Json> stored(const char* key) { return storedIn(*store, key); }
    // The text of a list kept one record per element: the records' texts
    // joined, "[]" when none is stored.
    std::optional<QString> storedText(const char* key)
    {
        return StoredRows::listText(*store, QString::fromLatin1(key)).value_or(QStringLiteral("[]"));
    }
    // Anything at all under key: the key itself or records of its list or state.
    bool anyStored(const char* key)
    {
        const QString name = QString::fromLatin1(key);
        return store->kv(name) || !store->kvWithPrefix(name + QLatin1Char('#')).empty()
               || (name == u"rest.hub" && !store->kvWithPrefix(QStringLiteral("rest.hub.ticket#")).empty());
    }
    QStringList kinds()
    {
        QStringList out;
        for (const OrderOp& op : rest->queue())
            out.append(op.kind + QLatin1Char(' ') + op.orderLocalId);
        return out;
    }

    std::unique_ptr<RestaurantController> rest;
    int restNotifications = 0;
};

} // namespace pos::test
