/*
 * Tests the restaurant side of a till, from opening an order through adding, sending, firing,
 * voiding and cancelling, against a fake back office, a local store and a clock the tests move by
 * hand. Orders change locally at once, and what the back office must learn is queued as operations
 * that a flush replays in order. Tests that inspect queue entries go offline first, because online
 * a send empties the queue before it returns. Most expectations look at three places: the order as
 * rest holds it, the queued payloads, and what the fake office or the store ended up with.
 */
#include "restaurant_fixture.h"

#include "sell/product.h"

#include <functional>

namespace pos::test {
namespace {

// A dine-in service charge of 10 %, a sauce group on the burger, a side
// slot on the meal and one sold-out dish.
Json kitchenSetup()
{
    // The group has three modifiers but allows two, so a test can exceed the limit with valid ids.
    // It is attached to p-burger alone, and p-meal must fill its one slot: fries add nothing to
    // the price, salad adds 1.
    return Json::parse(R"({
        "device": {"serviceChargePct": "10"},
        "groups": [{"id": "g-sauce", "nameAr": "صوص", "maxSelect": 2, "modifiers": [
            {"id": "m-chili", "groupId": "g-sauce", "nameAr": "حار", "nameEn": "Chili", "price": "2"},
            {"id": "m-garlic", "groupId": "g-sauce", "nameAr": "ثوم", "nameEn": "Garlic", "price": "3"},
            {"id": "m-cheese", "groupId": "g-sauce", "nameAr": "جبن", "nameEn": "Cheese", "price": "1"}]}],
        "productGroups": [{"groupId": "g-sauce", "productId": "p-burger", "sort": 0}],
        "combos": [{"id": "s-side", "productId": "p-meal", "nameAr": "جانبي", "options": [
            {"productId": "p-fries", "upcharge": "0"}, {"productId": "p-salad", "upcharge": "1"}]}],
        "soldOut": ["p-gone"]
    })");
}

// Prices are passed as decimal text so that a value such as 1.005 stays exact for the rounding
// tests. Both names are built from the id, which lets a test expect "Dish p-burger" without
// repeating the product.
Product dish(const char* id, const char* price)
{
    Product p;
    p.id = QString::fromLatin1(id);
    p.nameAr = QStringLiteral("طبق ") + p.id;
    p.nameEn = QStringLiteral("Dish ") + p.id;
    p.type = QStringLiteral("stocked");
    p.tracking = QStringLiteral("none");
    p.categoryId = QStringLiteral("c-main");
    p.salePrice = QString::fromLatin1(price);
    return p;
}

// Builds the "keys" array of a queued payload. The order of the arguments counts, since payloads
// are compared as dumped text.
Json keysOf(std::initializer_list<QString> list)
{
    Json out = Json::array();
    for (const QString& key : list)
        out.push_back(utf8(key));
    return out;
}

// Each pick has quantity 1. The order given is kept, and it matters: the same modifiers in another
// order make a different line.
std::vector<ModifierPick> picksOf(std::initializer_list<const char*> ids)
{
    std::vector<ModifierPick> out;
    for (const char* id : ids)
        out.push_back(ModifierPick{QString::fromLatin1(id), 1});
    return out;
}

// A paired till whose cashier (u-cashier) may take orders, signed in, with
// the restaurant side started over kitchenSetup(). The supervisor (u-super)
// may void and cancel what reached the kitchen, but not take orders.
class RestaurantOpsTest : public RestaurantFixture {
protected:
    // The permission is granted before any sign-in, so the cashier's session starts with it. The
    // supervisor signs in first and the cashier last, which leaves the cashier as the current
    // user; the earlier supervisor sign-in is what lets tests switch to u-super after goOffline().
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        for (FakeStaff& s : office.state().staff) {
            if (s.userId == u"u-cashier")
                s.permissions.append(QStringLiteral("orders.create"));
        }
        pairDemo();
        useSetup(kitchenSetup());
        // The supervisor's first sign-in on a device must be online.
        signInAs("u-super", "2222");
        signInAs("u-cashier", "1111");
    }

    // The setup as stored and as the back office serves it, since start
    // refreshes it when online.
    void useSetup(const Json& setup)
    {
        // Both copies must be in place before remake() and start(): the stored one is what a fresh
        // start finds, and a refresh from the office then brings the same content instead of
        // replacing it. A test may call this again later to change the setup; the signed-in
        // session carries on.
        office.state().restaurant.setup = setup;
        store->setKv(QStringLiteral("rest.setup"), qstr(setup.dump()));
        remake();
        await(rest->start());
    }

    // Locks first, so the previous user's session has ended before the new PIN is tried. This also
    // works offline for a user who has signed in on this device before.
    void signInAs(const char* userId, const char* pin)
    {
        controller->lock();
        await(controller->pinLogin(member(QString::fromLatin1(userId)), QString::fromLatin1(pin)));
    }

    // Cuts the fake network and also tells the controller, so that it counts as offline now and
    // not after some later failed request. The function returns void because the ASSERT macros
    // need that.
    void goOffline()
    {
        offline();
        controller->networkDown();
        ASSERT_FALSE(controller->online());
    }

    // Returns a copy, so a value taken earlier does not follow later changes; call it again after
    // each operation. The order must exist, because the result of byLocal() is dereferenced
    // unchecked. Use byLocal() itself to test that an order is gone.
    RestOrder now(const QString& localId) { return *rest->byLocal(localId); }
    RestItem itemOf(const QString& localId, const QString& key)
    {
        // Looping over a member of the returned temporary is sound: binding its items keeps the
        // whole order alive until the loop ends. The item is returned by value for the same
        // reason.
        for (const RestItem& i : now(localId).items) {
            if (i.key == key)
                return i;
        }
        ADD_FAILURE() << "no item " << qPrintable(key);
        return {};
    }
    // Statuses in the order the items were added, so one comparison covers the whole order,
    // including how many items it has.
    QStringList statuses(const QString& localId)
    {
        QStringList out;
        for (const RestItem& i : now(localId).items)
            out.append(i.status);
        return out;
    }
    // Index 0 is the oldest operation still waiting.
    Json payload(std::size_t index) { return rest->queue().at(index).payload; }

    // The PosError a synchronous operation fails with.
    template <typename F>
    PosError refusedBy(F f)
    {
        try {
            f();
        } catch (const PosError& e) {
            return e;
        }
        // ADD_FAILURE records the failure without leaving the function, so something must still be
        // returned. The blank error only lets the caller carry on to its own comparison.
        ADD_FAILURE() << "the operation did not fail";
        return PosError(QString(), QString(), QString());
    }
};

TEST_F(RestaurantOpsTest, NewOrderTakesTheDeviceAndSessionDetailsAndQueuesNothing)
{
    const RestOrder dineIn = rest->newOrder(OrderType::dineIn, QStringLiteral("t-1"), 4);
    EXPECT_EQ(dineIn.status, u"open");
    // value_or() with a value that differs from the expected one turns an absent field into a
    // failed expectation, where dereferencing an empty optional would be undefined.
    EXPECT_EQ(dineIn.tableId.value_or(QString()), u"t-1");
    EXPECT_EQ(dineIn.guests.value_or(0), 4);
    EXPECT_EQ(dineIn.serviceChargePct.value_or(Dec::zero()), Dec::of(10));
    EXPECT_EQ(dineIn.waiterName.value_or(QString()), controller->session()->name);
    EXPECT_EQ(dineIn.createdAt->toMSecsSinceEpoch(), clock.wallMs());
    // The id is the back office's and stays absent until the order has been sent; until then
    // localId is the only handle.
    EXPECT_FALSE(dineIn.id);
    EXPECT_TRUE(dineIn.items.empty());
    EXPECT_EQ(rest->byLocal(dineIn.localId)->localId, dineIn.localId);
    ASSERT_EQ(stored("rest.orders")->size(), 1u);

    // The 10 % service charge of the setup goes to dine-in orders; a takeaway order carries no
    // percentage at all, not a zero.
    const RestOrder takeaway = rest->newOrder(OrderType::takeaway);
    EXPECT_FALSE(takeaway.serviceChargePct);
    EXPECT_NE(takeaway.localId, dineIn.localId);
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/orders")).isEmpty());
}

TEST_F(RestaurantOpsTest, ATableTakesOneActiveOrder)
{
    const RestOrder first = rest->newOrder(OrderType::dineIn, QStringLiteral("t-1"));
    EXPECT_EQ(refusedBy([&] { rest->newOrder(OrderType::dineIn, QStringLiteral("t-1")); }).code(), u"table.occupied");
    EXPECT_EQ(rest->orderIds().size(), 1);

    // Once the order there is paid or cancelled the table takes a new one.
    rest->put(first.copyWith({.status = QStringLiteral("paid")}));
    const RestOrder second = rest->newOrder(OrderType::dineIn, QStringLiteral("t-1"));
    await(rest->cancelOrder(second.localId, QString()));
    EXPECT_NO_THROW(rest->newOrder(OrderType::dineIn, QStringLiteral("t-1")));
}

TEST_F(RestaurantOpsTest, SessionAndPermissionAreTestedBeforeAnythingChanges)
{
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    const RestItem k = rest->addItem(o.localId, dish("p-tea", "5"), 1, std::nullopt);

    // The order and its item were made by the permitted cashier, so send() has something to send
    // and the permission is the only thing in its way.
    signInAs("u-cashier-nd", "4444"); // may sell, may not take orders
    EXPECT_EQ(refusedBy([&] { rest->newOrder(OrderType::takeaway); }).code(), u"perm.denied");
    EXPECT_EQ(refusal(rest->send(o.localId)).code(), u"perm.denied");

    controller->lock();
    EXPECT_EQ(refusedBy([&] { rest->newOrder(OrderType::takeaway); }).code(), u"auth.session_expired");
    EXPECT_EQ(refusal(rest->send(o.localId)).code(), u"auth.session_expired");
    // Sending without firing needs a session too, although nothing would reach the kitchen.
    EXPECT_EQ(refusal(rest->send(o.localId, std::nullopt, false)).code(), u"auth.session_expired");
    EXPECT_EQ(rest->orderIds().size(), 1);
    EXPECT_EQ(statuses(o.localId), QStringList{QStringLiteral("new")});

    // Adding and changing unsent items needs nobody.
    rest->addItem(o.localId, dish("p-tea", "5"), 1, std::nullopt);
    EXPECT_EQ(itemOf(o.localId, k.key).qty, Dec::of(2));

    signIn();
    // The item is sent but held, which gives the three refusals below something they could act on.
    // The reasons passed to voidItem() and cancelOrder() are long enough, so it is the missing
    // session that refuses them and not the reason rule.
    await(rest->send(o.localId, std::nullopt, false));
    controller->lock();
    EXPECT_EQ(refusal(rest->fireCourse(o.localId, 1)).code(), u"auth.session_expired");
    EXPECT_EQ(refusal(rest->voidItem(o.localId, k.key, QStringLiteral("spilled"))).code(), u"auth.session_expired");
    EXPECT_EQ(refusal(rest->cancelOrder(o.localId, QStringLiteral("left"))).code(), u"auth.session_expired");
    EXPECT_EQ(statuses(o.localId), QStringList{QStringLiteral("held")});
    EXPECT_EQ(now(o.localId).status, u"open");
    EXPECT_TRUE(rest->queue().empty());
}

TEST_F(RestaurantOpsTest, AddItemPricesTheLineWithItsOptions)
{
    const RestOrder o = rest->newOrder(OrderType::dineIn);
    // The arguments after the product are course, seat, modifiers, combo picks, quantity and note.
    // The unit price includes the modifiers: 20 + 2 + 3 = 25, and two of them make a line total of
    // 50.
    const RestItem burger = rest->addItem(o.localId, dish("p-burger", "20"), 1, 2, picksOf({"m-chili", "m-garlic"}),
                                          {}, Dec::of(2), QStringLiteral("well done"));
    EXPECT_EQ(burger.status, u"new");
    EXPECT_EQ(burger.productId.value_or(QString()), u"p-burger");
    EXPECT_EQ(burger.nameEn.value_or(QString()), u"Dish p-burger");
    EXPECT_EQ(burger.categoryId.value_or(QString()), u"c-main");
    EXPECT_EQ(burger.unitPrice, Dec::of(25));
    EXPECT_EQ(burger.lineTotal, Dec::of(50));
    EXPECT_EQ(burger.seat.value_or(0), 2);
    EXPECT_EQ(burger.notes.value_or(QString()), u"well done");
    ASSERT_EQ(burger.modifiers.size(), 2u);
    EXPECT_EQ(rows::textAt(burger.modifiers[1], "modifierId"), u"m-garlic");

    // The salad's upcharge goes into the unit price, 30 + 1 = 31. No quantity is given, so it is
    // 1.
    const RestItem meal = rest->addItem(o.localId, dish("p-meal", "30"), 2, std::nullopt, {},
                                        {ComboPick{QStringLiteral("s-side"), QStringLiteral("p-salad")}});
    EXPECT_EQ(meal.unitPrice, Dec::of(31));
    EXPECT_EQ(meal.course, 2);
    ASSERT_EQ(meal.combo.size(), 1u);
    // Json keeps the fields in the order they were inserted (sorted, productId would come first),
    // so comparing dumped text here and for the queue payloads also pins the field order.
    EXPECT_EQ(meal.combo[0].dump(), R"({"slotId":"s-side","productId":"p-salad"})");

    // Kept as added, and in the order's total with the service charge.
    const RestOrder stored = now(o.localId);
    ASSERT_EQ(stored.items.size(), 2u);
    EXPECT_EQ(stored.items[0].key, burger.key);
    // The lines give 50 + 31 = 81, and the 10 % service charge adds 8.10.
    EXPECT_EQ(stored.total(), Dec::of("89.10"));
    EXPECT_TRUE(rest->queue().empty());
}

TEST_F(RestaurantOpsTest, AddingTheSameLineAgainAddsToItsQuantity)
{
    // The first and second fields describe two additions of the same product, and items is the
    // number of lines expected afterwards: 1 when the second merged into the first, 2 when it
    // became a line of its own. To merge, course, seat, note and modifiers must agree and the
    // existing line must still be new.
    struct Case {
        const char* name;
        std::optional<int> firstSeat;
        std::optional<QString> firstNotes;
        std::vector<ModifierPick> firstPicks;
        std::optional<int> secondSeat;
        int secondCourse;
        std::optional<QString> secondNotes;
        std::vector<ModifierPick> secondPicks;
        bool sendFirst;
        std::size_t items;
    };
    const std::vector<ModifierPick> chili = picksOf({"m-chili"});
    const Case cases[] = {
        {"same line", 1, std::nullopt, chili, 1, 1, std::nullopt, chili, false, 1},
        {"no seat twice", std::nullopt, std::nullopt, {}, std::nullopt, 1, std::nullopt, {}, false, 1},
        {"absent and empty note", 1, std::nullopt, {}, 1, 1, QString(), {}, false, 1},
        {"other note", 1, std::nullopt, {}, 1, 1, QStringLiteral("no onion"), {}, false, 2},
        {"other seat", 1, std::nullopt, {}, 2, 1, std::nullopt, {}, false, 2},
        {"seat and no seat", 1, std::nullopt, {}, std::nullopt, 1, std::nullopt, {}, false, 2},
        {"other course", 1, std::nullopt, {}, 1, 2, std::nullopt, {}, false, 2},
        {"other modifier", 1, std::nullopt, chili, 1, 1, std::nullopt, picksOf({"m-garlic"}), false, 2},
        {"same modifiers in another order", 1, std::nullopt, picksOf({"m-chili", "m-garlic"}), 1, 1, std::nullopt,
         picksOf({"m-garlic", "m-chili"}), false, 2},
        {"first already sent", 1, std::nullopt, {}, 1, 1, std::nullopt, {}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own order, so lines left by an earlier case cannot merge with this
        // one. Takeaway avoids the one-order-per-table rule.
        const RestOrder o = rest->newOrder(OrderType::takeaway);
        const Product burger = dish("p-burger", "1.005");
        rest->addItem(o.localId, burger, 1, c.firstSeat, c.firstPicks, {}, std::nullopt, c.firstNotes);
        // Sending with fire off is enough to close the line: the item becomes held, and what the
        // back office was told must not grow afterwards.
        if (c.sendFirst)
            await(rest->send(o.localId, std::nullopt, false));
        const RestItem second =
            rest->addItem(o.localId, burger, c.secondCourse, c.secondSeat, c.secondPicks, {}, std::nullopt, c.secondNotes);
        const RestOrder after = now(o.localId);
        ASSERT_EQ(after.items.size(), c.items);
        if (c.items == 1) {
            EXPECT_EQ(second.key, after.items[0].key);
            EXPECT_EQ(second.qty, Dec::of(2));
            EXPECT_EQ(after.items[0].qty, Dec::of(2));
        } else {
            // A line that does not merge is appended, so its key is that of the second item, and
            // addItem() returns the new line with its own quantity of 1.
            EXPECT_EQ(second.key, after.items[1].key);
            EXPECT_EQ(second.qty, Dec::one());
        }
    }
}

TEST_F(RestaurantOpsTest, AMergedLineKeepsItsUnitPriceAndRoundsItsTotalOnce)
{
    // 1.005 is chosen because rounding early shows: one piece rounds to 1.01, so adding rounded
    // totals would give 2.02, while rounding 1.005 × 2 = 2.010 once gives 2.01.
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    const RestItem first = rest->addItem(o.localId, dish("p-odd", "1.005"), 1, std::nullopt);
    EXPECT_EQ(first.lineTotal, Dec::of("1.01"));
    // The menu price changed meanwhile; the line keeps the price it had.
    const RestItem merged = rest->addItem(o.localId, dish("p-odd", "9"), 1, std::nullopt);
    EXPECT_EQ(merged.unitPrice, Dec::of("1.005"));
    EXPECT_EQ(merged.qty, Dec::of(2));
    EXPECT_EQ(merged.lineTotal, Dec::of("2.01")); // round2(1.005 × 2), not 1.01 + 1.01

    // Other combo parts are another line; the same ones merge.
    const ComboPick fries{QStringLiteral("s-side"), QStringLiteral("p-fries")};
    const ComboPick salad{QStringLiteral("s-side"), QStringLiteral("p-salad")};
    rest->addItem(o.localId, dish("p-meal", "30"), 1, std::nullopt, {}, {fries});
    rest->addItem(o.localId, dish("p-meal", "30"), 1, std::nullopt, {}, {salad});
    rest->addItem(o.localId, dish("p-meal", "30"), 1, std::nullopt, {}, {fries});
    // Three lines remain: the odd dish, the meal with fries, and the meal with salad. The third
    // meal joined the fries line although the salad line was added in between, so the search
    // covers more than the last line.
    const RestOrder after = now(o.localId);
    ASSERT_EQ(after.items.size(), 3u);
    EXPECT_EQ(after.items[1].qty, Dec::of(2));
    EXPECT_EQ(after.items[2].qty, Dec::one());
}

// Each refusal must come before the order is touched. The tea already on the order gives a wrong
// merge something to damage, and its quantity is tested again after every case.
TEST_F(RestaurantOpsTest, AddItemRefusalsLeaveTheOrderAsItWas)
{
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    rest->addItem(o.localId, dish("p-tea", "5"), 1, std::nullopt);
    const std::vector<RestItem> before = now(o.localId).items;
    struct Case {
        const char* name;
        std::function<void()> add;
        const char* code;
    };
    // The callables capture the order by reference and run later, inside refusedBy(), so building
    // the table adds nothing.
    const Case cases[] = {
        {"no such order", [&] { rest->addItem(QStringLiteral("nope"), dish("p-tea", "5"), 1, std::nullopt); },
         "not_found"},
        {"sold out", [&] { rest->addItem(o.localId, dish("p-gone", "5"), 1, std::nullopt); }, "menu.item_unavailable"},
        {"unknown modifier",
         [&] { rest->addItem(o.localId, dish("p-burger", "20"), 1, std::nullopt, picksOf({"m-nope"})); },
         "modifiers.not_allowed"},
        {"too many modifiers",
         [&] {
             rest->addItem(o.localId, dish("p-burger", "20"), 1, std::nullopt,
                           picksOf({"m-chili", "m-garlic", "m-cheese"}));
         },
         "modifiers.too_many"},
        {"a combo part missing", [&] { rest->addItem(o.localId, dish("p-meal", "30"), 1, std::nullopt); },
         "combo.slot_count"},
        {"zero quantity", [&] { rest->addItem(o.localId, dish("p-tea", "5"), 1, std::nullopt, {}, {}, Dec::zero()); },
         "pos.qty_positive"},
        {"a slip of twenty-four digits",
         [&] {
             rest->addItem(o.localId, dish("p-tea", "5"), 1, std::nullopt, {}, {},
                           Dec::parse("100000000000000000000000"));
         },
         "pos.qty_too_large"},
        {"negative quantity merging",
         [&] { rest->addItem(o.localId, dish("p-tea", "5"), 1, std::nullopt, {}, {}, Dec::of(-1)); },
         "pos.qty_positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PosError e = refusedBy(c.add);
        EXPECT_EQ(e.code(), QLatin1String(c.code));
        EXPECT_FALSE(e.messageAr().isEmpty());
        EXPECT_FALSE(e.messageEn().isEmpty());
        EXPECT_EQ(now(o.localId).items.size(), before.size());
        EXPECT_EQ(now(o.localId).items[0].qty, Dec::one());
    }
    // A rule broken by the picks speaks of the group concerned.
    const PosError tooMany = refusedBy([&] {
        rest->addItem(o.localId, dish("p-burger", "20"), 1, std::nullopt, picksOf({"m-chili", "m-garlic", "m-cheese"}));
    });
    // The group in the setup has no English name, so the English message falls back on the Arabic
    // one.
    EXPECT_EQ(tooMany.messageAr(), u"الحد الأعلى في «صوص» هو 2.");
    EXPECT_EQ(tooMany.messageEn(), u"\"صوص\" allows at most 2.");
}

TEST_F(RestaurantOpsTest, AnOrderWithoutTheRequiredPriceListTakesNoItems)
{
    // The list is offered for dine-in only, so the takeaway order starts without one and the rule
    // applies to it.
    Json setup = kitchenSetup();
    setup["device"]["requirePriceList"] = true;
    setup["priceLists"] = Json::parse(R"([{"id": "pl-vip", "name": "VIP", "orderTypes": ["dine_in"],
                                           "items": [{"productId": "p-tea", "price": "7"}]}])");
    useSetup(setup);
    const RestOrder takeaway = rest->newOrder(OrderType::takeaway);
    const PosError e = refusedBy([&] { rest->addItem(takeaway.localId, dish("p-tea", "5"), 1, std::nullopt); });
    EXPECT_EQ(e.code(), u"order.price_list_required");
    EXPECT_EQ(e.messageEn(), u"Choose the price list for this order first — this device requires one on every order.");
    EXPECT_EQ(e.messageAr(),
              u"اختر قائمة الأسعار لهذا الطلب أولًا — الجهاز مضبوط على إلزام قائمة أسعار لكل طلب.");
    EXPECT_TRUE(now(takeaway.localId).items.empty());

    // With a list chosen the item takes the list's price.
    RestOrder listed = rest->newOrder(OrderType::dineIn);
    listed.priceListId = QStringLiteral("pl-vip");
    rest->put(listed);
    // The product's own price is 5; the list's 7 replaces it.
    EXPECT_EQ(rest->addItem(listed.localId, dish("p-tea", "5"), 1, std::nullopt).unitPrice, Dec::of(7));
}

TEST_F(RestaurantOpsTest, OnlyNewItemsChangeQuantityOrCourse)
{
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    // This item is sent before the others are added, so the order holds one item that is no longer
    // new next to three that are. It must come through every call below unchanged.
    const RestItem sent = rest->addItem(o.localId, dish("p-sent", "4"), 1, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));
    const RestItem a = rest->addItem(o.localId, dish("p-a", "1.005"), 1, 3);
    const RestItem b = rest->addItem(o.localId, dish("p-b", "2"), 1, std::nullopt);
    const RestItem c = rest->addItem(o.localId, dish("p-c", "2"), 1, std::nullopt);

    rest->setNewQty(o.localId, a.key, Dec::of(3));
    EXPECT_EQ(itemOf(o.localId, a.key).qty, Dec::of(3));
    EXPECT_EQ(itemOf(o.localId, a.key).lineTotal, Dec::of("3.02")); // 3.015 rounded half away from zero
    // Zero or a negative quantity removes a new item. For an item already sent, an unknown key or
    // an unknown order the call does nothing and raises no error, so just the sent item and the
    // first new one remain.
    rest->setNewQty(o.localId, b.key, Dec::zero());
    rest->setNewQty(o.localId, c.key, Dec::of(-2));
    rest->setNewQty(o.localId, sent.key, Dec::zero());
    rest->setNewQty(o.localId, sent.key, Dec::of(5));
    rest->setNewQty(o.localId, QStringLiteral("nope"), Dec::of(5));
    rest->setNewQty(QStringLiteral("nope"), a.key, Dec::of(5));
    RestOrder after = now(o.localId);
    ASSERT_EQ(after.items.size(), 2u);
    EXPECT_EQ(after.items[0].key, sent.key);
    EXPECT_EQ(after.items[0].qty, Dec::one());
    EXPECT_EQ(after.items[1].key, a.key);

    // The seat is left out here, and an absent argument keeps the value, so the item stays at seat
    // 3 while its course moves from 1 to 2.
    rest->setItemSeatCourse(o.localId, a.key, 2);
    rest->setItemSeatCourse(o.localId, sent.key, 2);
    EXPECT_EQ(itemOf(o.localId, a.key).course, 2);
    EXPECT_EQ(itemOf(o.localId, a.key).seat.value_or(0), 3);
    EXPECT_EQ(itemOf(o.localId, sent.key).course, 1);
    // Nothing but the send reached the queue, and it went at once.
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/orders")).size(), 1);
}

TEST_F(RestaurantOpsTest, SendWithoutFireHoldsThenALaterSendAddsAndFires)
{
    goOffline();
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    const RestItem a = rest->addItem(o.localId, dish("p-a", "5"), 1, std::nullopt);
    const RestItem b = rest->addItem(o.localId, dish("p-b", "5"), 2, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));
    EXPECT_EQ(kinds(), QStringList{QStringLiteral("create ") + o.localId});
    // One create carries both items even though they are in different courses: without a course
    // given, send() takes everything new. The fire flag is false, so the order itself stays open.
    EXPECT_EQ(payload(0).dump(), (Json{{"keys", keysOf({a.key, b.key})}, {"fire", false}}.dump()));
    EXPECT_EQ(statuses(o.localId), (QStringList{QStringLiteral("held"), QStringLiteral("held")}));
    EXPECT_EQ(now(o.localId).status, u"open");

    // Nothing new and no fire: nothing at all.
    await(rest->send(o.localId, std::nullopt, false));
    EXPECT_EQ(rest->queue().size(), 1u);

    // The queued create counts as known to the back office.
    const RestItem c = rest->addItem(o.localId, dish("p-c", "5"), 2, std::nullopt);
    // With a course given, only the new items of that course go out. As the create is already
    // queued, they need two operations, an add and then a fire, and the fire must come second
    // because it names keys the add introduces.
    await(rest->send(o.localId, 2));
    ASSERT_EQ(rest->queue().size(), 3u);
    EXPECT_EQ(rest->queue()[1].kind, u"add");
    EXPECT_EQ(payload(1).dump(), (Json{{"keys", keysOf({c.key})}}.dump()));
    EXPECT_EQ(rest->queue()[2].kind, u"fire");
    // The fire names just the item being sent. The other item of course 2 was held before and
    // stays held, which is why the keys travel along with the course number.
    EXPECT_EQ(payload(2).dump(), (Json{{"course", 2}, {"keys", keysOf({c.key})}}.dump()));
    EXPECT_EQ(statuses(o.localId), (QStringList{QStringLiteral("held"), QStringLiteral("held"), QStringLiteral("fired")}));
    EXPECT_EQ(now(o.localId).status, u"fired");
    // Kept across a restart.
    ASSERT_EQ(stored("rest.queue")->size(), 3u);
}

TEST_F(RestaurantOpsTest, AFirstSendWithFireCreatesWithTheCourseAndReachesTheBackOfficeAtOnce)
{
    const RestOrder o = rest->newOrder(OrderType::dineIn, QStringLiteral("t-4"), 2);
    rest->addItem(o.localId, dish("p-a", "5"), 1, 1);
    const RestItem b = rest->addItem(o.localId, dish("p-b", "5"), 2, 1);

    goOffline();
    await(rest->send(o.localId, 2));
    // A first send needs no separate fire operation: the create carries the flag and the course
    // itself. The item of course 1 is not among the keys and stays new.
    EXPECT_EQ(payload(0).dump(), (Json{{"keys", keysOf({b.key})}, {"fire", true}, {"course", 2}}.dump()));
    EXPECT_EQ(statuses(o.localId), (QStringList{QStringLiteral("new"), QStringLiteral("fired")}));

    // Online, the send waits for the flush.
    online();
    // The tick is what makes the controller notice that the network is back; until then it would
    // go on treating the till as offline.
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    rest->addItem(o.localId, dish("p-c", "5"), 1, 1);
    // Without a course, send() takes both items that are still new, the one left behind earlier
    // and the one just added, so the back office ends with three. Each then has an id of its own,
    // learned from the answers.
    await(rest->send(o.localId));
    EXPECT_TRUE(rest->queue().empty());
    const RestOrder sent = now(o.localId);
    ASSERT_TRUE(sent.id);
    const Json& server = office.state().restaurant.orders[*sent.id];
    EXPECT_EQ(server["tableId"], "t-4");
    ASSERT_EQ(server["items"].size(), 3u);
    for (const RestItem& i : sent.items) {
        EXPECT_TRUE(i.id) << qPrintable(i.key);
        EXPECT_EQ(i.status, u"fired") << qPrintable(i.key);
    }
}

TEST_F(RestaurantOpsTest, FiringWithNothingNewFiresTheHeldItemsOfTheCourse)
{
    goOffline();
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    const RestItem a = rest->addItem(o.localId, dish("p-a", "5"), 1, std::nullopt);
    const RestItem b = rest->addItem(o.localId, dish("p-b", "5"), 2, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));

    // send() with nothing new fires course 1.
    await(rest->send(o.localId));
    ASSERT_EQ(rest->queue().size(), 2u);
    EXPECT_EQ(payload(1).dump(), (Json{{"course", 1}, {"keys", keysOf({a.key})}}.dump()));
    EXPECT_EQ(statuses(o.localId), (QStringList{QStringLiteral("fired"), QStringLiteral("held")}));
    EXPECT_EQ(now(o.localId).status, u"fired");

    // Course 1 has nothing held any more. This is an error and not a silent success, so the
    // cashier learns that nothing went to the kitchen; the queue stays as it was.
    const PosError none = refusal(rest->send(o.localId));
    EXPECT_EQ(none.code(), u"order.nothing_to_fire");
    EXPECT_EQ(refusal(rest->fireCourse(o.localId, 3)).code(), u"order.nothing_to_fire");
    EXPECT_EQ(rest->queue().size(), 2u);

    await(rest->fireCourse(o.localId, 2));
    EXPECT_EQ(payload(2).dump(), (Json{{"course", 2}, {"keys", keysOf({b.key})}}.dump()));
    EXPECT_EQ(statuses(o.localId), (QStringList{QStringLiteral("fired"), QStringLiteral("fired")}));
    await(rest->fireCourse(QStringLiteral("nope"), 1));
}

TEST_F(RestaurantOpsTest, FiringACourseWithNewItemsSendsThem)
{
    goOffline();
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    const RestItem held = rest->addItem(o.localId, dish("p-a", "5"), 2, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));
    const RestItem fresh = rest->addItem(o.localId, dish("p-b", "5"), 2, std::nullopt);
    const RestItem other = rest->addItem(o.localId, dish("p-c", "5"), 1, std::nullopt);

    // New items of the course come first: they are sent and fired, while the item already held in
    // the same course stays held. The new item of course 1 is left alone.
    await(rest->fireCourse(o.localId, 2));
    EXPECT_EQ(kinds(), (QStringList{QStringLiteral("create ") + o.localId, QStringLiteral("add ") + o.localId,
                                    QStringLiteral("fire ") + o.localId}));
    EXPECT_EQ(payload(1).dump(), (Json{{"keys", keysOf({fresh.key})}}.dump()));
    EXPECT_EQ(payload(2).dump(), (Json{{"course", 2}, {"keys", keysOf({fresh.key})}}.dump()));
    EXPECT_EQ(itemOf(o.localId, fresh.key).status, u"fired");
    EXPECT_EQ(itemOf(o.localId, other.key).status, u"new");
    EXPECT_EQ(itemOf(o.localId, held.key).status, u"held");
}

TEST_F(RestaurantOpsTest, VoidingAnItemDependsOnHowFarItWent)
{
    goOffline();
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    // The three items stand for the three stages. The first is created and fired, the second is
    // added as held, and the third is never sent, so two operations are queued before the first
    // void.
    const RestItem fired = rest->addItem(o.localId, dish("p-f", "5"), 1, std::nullopt);
    await(rest->send(o.localId));
    const RestItem held = rest->addItem(o.localId, dish("p-h", "5"), 2, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));
    const RestItem fresh = rest->addItem(o.localId, dish("p-n", "5"), 1, std::nullopt);
    const std::size_t queued = rest->queue().size();

    // A new item just goes, without a reason.
    await(rest->voidItem(o.localId, fresh.key, QString()));
    EXPECT_EQ(now(o.localId).items.size(), 2u);
    EXPECT_EQ(rest->queue().size(), queued);

    // Blanks are trimmed before the length is tested, so this reason counts as 2 characters, one
    // short of the minimum of 3.
    EXPECT_EQ(refusal(rest->voidItem(o.localId, held.key, QStringLiteral("  ab  "))).code(), u"order.reason_required");
    const PosError noApproval = refusal(rest->voidItem(o.localId, fired.key, QStringLiteral("wrong dish")));
    EXPECT_EQ(noApproval.code(), u"pos.supervisor_required");
    EXPECT_EQ(statuses(o.localId), (QStringList{QStringLiteral("fired"), QStringLiteral("held")}));
    EXPECT_EQ(rest->queue().size(), queued);

    // A held item never reached the kitchen: no approval needed.
    await(rest->voidItem(o.localId, held.key, QStringLiteral("  guest changed mind ")));
    ASSERT_EQ(rest->queue().size(), queued + 1);
    EXPECT_EQ(rest->queue().back().kind, u"void");
    // The reason is stored trimmed, and "was" records the status before the void, because the item
    // itself now says void.
    EXPECT_EQ(rest->queue().back().payload.dump(),
              (Json{{"key", utf8(held.key)}, {"reason", "guest changed mind"}, {"was", "held"}}.dump()));
    EXPECT_EQ(itemOf(o.localId, held.key).status, u"void");

    signInAs("u-super", "2222");
    await(rest->voidItem(o.localId, fired.key, QStringLiteral("wrong dish")));
    EXPECT_EQ(itemOf(o.localId, fired.key).status, u"void");
    // An operation belongs to whoever is signed in when it is made, not to the user who opened the
    // order.
    EXPECT_EQ(rest->queue().back().userId, u"u-super");

    // Voiding again, or what is not there, does nothing.
    await(rest->voidItem(o.localId, fired.key, QString()));
    await(rest->voidItem(o.localId, QStringLiteral("nope"), QString()));
    await(rest->voidItem(QStringLiteral("nope"), fired.key, QString()));
    EXPECT_EQ(rest->queue().size(), queued + 2);
}

TEST_F(RestaurantOpsTest, AnOrderNeverSentIsDroppedWithoutAReason)
{
    const RestOrder o = rest->newOrder(OrderType::dineIn, QStringLiteral("t-1"));
    rest->addItem(o.localId, dish("p-a", "5"), 1, std::nullopt);
    ASSERT_TRUE(controller->displayOrder());
    const int before = restNotifications;
    // Nobody outside the till knows this order, so it is removed altogether and not kept as
    // cancelled. Nothing is queued for the back office, and the order also leaves the display,
    // with a notification to the listeners.
    await(rest->cancelOrder(o.localId, QString()));
    EXPECT_FALSE(rest->byLocal(o.localId));
    EXPECT_TRUE(rest->orderIds().isEmpty());
    EXPECT_TRUE(stored("rest.orders")->empty());
    EXPECT_TRUE(rest->queue().empty());
    EXPECT_FALSE(controller->displayOrder());
    EXPECT_GT(restNotifications, before);
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/orders")).isEmpty());
    await(rest->cancelOrder(QStringLiteral("nope"), QString()));
}

TEST_F(RestaurantOpsTest, CancellingASentOrderNeedsAReasonAndApprovalOnceItReachedTheKitchen)
{
    goOffline();
    const RestOrder held = rest->newOrder(OrderType::takeaway);
    rest->addItem(held.localId, dish("p-a", "5"), 1, std::nullopt);
    await(rest->send(held.localId, std::nullopt, false));
    const RestOrder fired = rest->newOrder(OrderType::takeaway);
    rest->addItem(fired.localId, dish("p-a", "5"), 1, std::nullopt);
    await(rest->send(fired.localId));
    ASSERT_EQ(rest->queue().size(), 2u);

    // The reason is needed as soon as the order was sent, even if held; approval is needed in
    // addition once something was fired. The cashier can therefore cancel the first order but not
    // the second.
    const PosError shortReason = refusal(rest->cancelOrder(held.localId, QStringLiteral(" x ")));
    EXPECT_EQ(shortReason.code(), u"order.reason_required");
    EXPECT_EQ(shortReason.messageEn(), u"Type the reason (at least 3 characters).");
    EXPECT_EQ(shortReason.messageAr(), u"اكتب سبب الإلغاء (3 أحرف على الأقل).");
    EXPECT_EQ(refusal(rest->cancelOrder(fired.localId, QStringLiteral("guest left"))).code(),
              u"pos.supervisor_required");
    EXPECT_EQ(now(fired.localId).status, u"fired");

    await(rest->cancelOrder(held.localId, QStringLiteral(" guest left ")));
    EXPECT_EQ(now(held.localId).status, u"cancelled");
    EXPECT_EQ(rest->queue().back().kind, u"cancel");
    EXPECT_EQ(rest->queue().back().payload.dump(), (Json{{"reason", "guest left"}}.dump()));

    signInAs("u-super", "2222");
    await(rest->cancelOrder(fired.localId, QStringLiteral("guest left")));
    EXPECT_EQ(now(fired.localId).status, u"cancelled");
    EXPECT_EQ(rest->queue().size(), 4u);
    // Cancelled orders stay stored while their operations wait.
    EXPECT_EQ(stored("rest.orders")->size(), 2u);

    // Cancelling again, or cancelling a paid order, changes nothing.
    await(rest->cancelOrder(fired.localId, QStringLiteral("again")));
    // The order is set to paid directly, just to have one in that state. cancelOrder() must leave
    // a paid order alone without an error.
    rest->put(now(held.localId).copyWith({.status = QStringLiteral("paid")}));
    await(rest->cancelOrder(held.localId, QStringLiteral("guest left")));
    EXPECT_EQ(now(held.localId).status, u"paid");
    EXPECT_EQ(rest->queue().size(), 4u);
}

TEST_F(RestaurantOpsTest, OperationsReachTheBackOfficeInTheOrderTheyWereMade)
{
    goOffline();
    const RestOrder o = rest->newOrder(OrderType::dineIn, QStringLiteral("t-2"), 2);
    const RestItem a = rest->addItem(o.localId, dish("p-a", "5"), 1, std::nullopt);
    rest->addItem(o.localId, dish("p-b", "6"), 1, std::nullopt);
    await(rest->send(o.localId, std::nullopt, false));
    rest->addItem(o.localId, dish("p-c", "7"), 1, std::nullopt);
    await(rest->send(o.localId));
    await(rest->voidItem(o.localId, a.key, QStringLiteral("wrong table")));
    signInAs("u-super", "2222");
    await(rest->cancelOrder(o.localId, QStringLiteral("guests left")));
    // Five operations come from four calls: create, add and fire from the two sends, then the void
    // and the cancel. The cashier may void the held item, but the cancel needs the supervisor
    // because the third item was fired.
    EXPECT_EQ(rest->queue().size(), 5u);

    online();
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    // Cleared after the tick, so that the list below holds just the calls made by flush(). That
    // the create is among them shows the tick had not sent the queue already.
    office.clearRequests();
    await(rest->flush());
    EXPECT_TRUE(rest->queue().empty());
    QStringList calls;
    for (const FakeRequest& r : office.requests()) {
        if (r.path.startsWith(QStringLiteral("/v1/orders")))
            calls.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
    }
    // value(0) gives an empty string when the office holds no order, so the ASSERT below reports
    // it before the id is used as a key.
    const QString id = office.state().restaurant.orderIds.value(0);
    ASSERT_FALSE(id.isEmpty());
    const Json& server = office.state().restaurant.orders[id];
    ASSERT_EQ(server["items"].size(), 3u);
    // The queued void names the item by its local key, while the DELETE path needs the back
    // office's id. That id exists only once the create has been answered, which is one reason the
    // queue must be replayed in order.
    const QString voided = QString::fromStdString(server["items"][0]["id"].get<std::string>());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("POST /v1/orders"), QStringLiteral("POST /v1/orders/%1/items").arg(id),
                                  QStringLiteral("POST /v1/orders/%1/fire").arg(id),
                                  QStringLiteral("DELETE /v1/orders/%1/items/%2").arg(id, voided),
                                  QStringLiteral("POST /v1/orders/%1/cancel").arg(id)}));
    EXPECT_EQ(server["status"], "cancelled");
    EXPECT_EQ(server["items"][0]["status"], "void");
    EXPECT_EQ(server["items"][0]["voidReason"], "wrong table");
    EXPECT_EQ(server["items"][2]["status"], "fired");
    EXPECT_EQ(server["tableId"], "t-2");
    EXPECT_TRUE(office.state().restaurant.log.contains(QStringLiteral("cancel %1 guests left").arg(id)));
    // The answers replayed before the cancel do not bring the order back;
    // final with nothing left to send, it is no longer stored.
    EXPECT_EQ(now(o.localId).status, u"cancelled");
    EXPECT_TRUE(rest->openOrders().empty());
    EXPECT_TRUE(stored("rest.orders")->empty());
}

TEST_F(RestaurantOpsTest, TheTypeChangesOnlyUntilTheBackOfficeKnowsTheOrder)
{
    const RestOrder o = rest->newOrder(OrderType::takeaway);
    rest->addItem(o.localId, dish("p-a", "5"), 1, std::nullopt);
    rest->setOrderInfo(o.localId, QStringLiteral("c-1"), OrderType::delivery);
    EXPECT_EQ(now(o.localId).type, OrderType::delivery);
    EXPECT_EQ(now(o.localId).customerId.value_or(QString()), u"c-1");
    // An absent argument keeps the field.
    rest->setOrderInfo(o.localId, std::nullopt, OrderType::takeaway);
    EXPECT_EQ(now(o.localId).customerId.value_or(QString()), u"c-1");

    await(rest->send(o.localId));
    ASSERT_TRUE(now(o.localId).id);
    // Once the order has an id, a new type is ignored without an error, while the customer given
    // in the same call is still taken.
    rest->setOrderInfo(o.localId, QStringLiteral("c-2"), OrderType::dineIn);
    EXPECT_EQ(now(o.localId).type, OrderType::takeaway);
    EXPECT_EQ(now(o.localId).customerId.value_or(QString()), u"c-2");
    rest->setOrderInfo(QStringLiteral("nope"), QStringLiteral("c-3"));
}

TEST_F(RestaurantOpsTest, OpenOrdersAreTheActiveOnesOldestFirst)
{
    const RestOrder first = rest->newOrder(OrderType::takeaway);
    // The clock moves between the orders so that each has a different creation time and the sort
    // has one right answer.
    clock.advance(60'000);
    const RestOrder second = rest->newOrder(OrderType::takeaway);
    clock.advance(60'000);
    const RestOrder third = rest->newOrder(OrderType::takeaway);
    // Stored before: an earlier time, and one without a time at all.
    RestOrder earlier = order(QStringLiteral("E"), {});
    // One hour before the current time, which is 58 minutes before the first order, as the clock
    // has moved on two minutes since. It was stored last and must still come ahead of the others.
    earlier.createdAt = QDateTime::fromMSecsSinceEpoch(clock.wallMs() - 3'600'000);
    rest->put(earlier);
    rest->put(order(QStringLiteral("U"), {}));
    rest->put(second.copyWith({.status = QStringLiteral("paid")}));

    QStringList ids;
    for (const RestOrder& o : rest->openOrders())
        ids.append(o.localId);
    // An order without a time sorts before those that have one, and the paid order is left out.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("U"), QStringLiteral("E"), first.localId, third.localId}));
}

TEST_F(RestaurantOpsTest, ACashierShowsTheRestaurantScreensBySettingOrBySetup)
{
    // In auto the setup decides: menu options, a floor or a station each suffice alone. "on" and
    // "off" override the setup in either direction.
    struct Case {
        const char* name;
        Json setup;
        const char* mode;
        bool shown;
    };
    const Case cases[] = {
        {"auto, bare setup", Json::object(), "auto", false},
        {"auto, menu options", kitchenSetup(), "auto", true},
        {"auto, a floor", Json::parse(R"({"floors": [{"id": "f-1", "name": "Hall", "tables": []}]})"), "auto", true},
        {"auto, a station", Json::parse(R"({"stations": [{"id": "st-1", "nameAr": "شواية"}]})"), "auto", true},
        {"on, bare setup", Json::object(), "on", true},
        {"off, menu options", kitchenSetup(), "off", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set after the setup is loaded, so what an earlier case left in the stored
        // preferences has no say in this one.
        useSetup(c.setup);
        rest->setCashierMode(QString::fromLatin1(c.mode));
        EXPECT_EQ(rest->cashierRestaurant(), c.shown);
        EXPECT_EQ(rows::textAt(*stored("rest.prefs"), "cashierMode"), QLatin1String(c.mode));
    }
}

} // namespace
} // namespace pos::test
