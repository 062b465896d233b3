/*
 * Checks how the restaurant till picks a price list, prices products and order items from it, and
 * marks products sold out. The fixture plants a setup in the fake back office and starts the
 * restaurant part, so the tests drive it through `rest` and then read back orders, stored rows,
 * remembered lists and the office log. A price comes from the order's own list, else the device
 * default; with no order it comes from the list remembered for the order type. A product missing
 * from the chosen list keeps its catalogue price. Changing the office setup mid-test has no effect
 * on `rest` until refreshSetup has been awaited.
 */
#include "restaurant_fixture.h"

#include "sell/product.h"

namespace pos::test {
namespace {

// The house list is the device default (for delivery by its own terms, yet
// offered for every type); dine-in, kiosk and takeaway lists beside it.
Json pricingSetup(bool withDefault = true)
{
    // The prices differ so that a result shows which list it came from: water costs 1.00 in
    // pl-house and 1.25 in pl-take, juice 6.00 in pl-dine and 6.50 in pl-kiosk. Juice also has a
    // tier in pl-dine, 5.00 from three pieces. The kiosk list is limited by channel alone, with no
    // orderTypes. Tests reach into this array by index, so keep pl-dine second.
    Json setup = Json::parse(R"({
      "groups": [{"id": "g-extra", "nameAr": "إضافات", "maxSelect": 3, "allowRepeat": true,
                  "modifiers": [{"id": "m-shot", "groupId": "g-extra", "nameAr": "شوت", "price": "2"}]}],
      "productGroups": [{"groupId": "g-extra", "productId": "p-coffee"}],
      "device": {"requirePriceList": true},
      "priceLists": [
        {"id": "pl-house", "name": "البيت", "orderTypes": ["delivery"], "items": [{"productId": "p-water", "price": "1.00"}]},
        {"id": "pl-dine", "name": "الصالة", "orderTypes": ["dine_in"], "channels": ["pos"],
         "items": [{"productId": "p-juice", "price": "6.00"}, {"productId": "p-juice", "minQty": "3", "price": "5.00"}]},
        {"id": "pl-kiosk", "name": "الكشك", "channels": ["kiosk"], "items": [{"productId": "p-juice", "price": "6.50"}]},
        {"id": "pl-take", "name": "سفري", "orderTypes": ["takeaway"], "items": [{"productId": "p-water", "price": "1.25"}]}
      ]
    })");
    // Without this key requirePriceList stays true with nothing to fall back on, which is the
    // state where a list must be chosen.
    if (withDefault)
        setup["device"]["priceListId"] = "pl-house";
    return setup;
}

// Keeps the order of the lists, so comparing the result checks their sequence as well as their
// membership.
QStringList idsOf(const std::vector<PriceList>& lists)
{
    QStringList out;
    for (const PriceList& l : lists)
        out.append(l.id);
    return out;
}

class RestaurantPricingTest : public RestaurantFixture {
protected:
    // The setup has to be in the office before start() is awaited, because the four lists counted
    // at the end are loaded from it. That count is an ASSERT: a fatal failure in SetUp keeps
    // GoogleTest from running the test body against missing lists.
    void SetUp() override
    {
        RestaurantFixture::SetUp();
        office.state().seedDemoCatalog(QString());
        pairDemo();
        signIn();
        office.state().restaurant.setup = pricingSetup();
        await(rest->start());
        ASSERT_EQ(rest->priceLists().size(), 4u);
    }
    const Product& product(const char* id)
    {
        const Product* p = controller->catalog().productById(QString::fromLatin1(id));
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
    // Remembers a list for a type the way the price-list picker does.
    void remember(OrderType type, const char* list)
    {
        // A throwaway order carries the type, since setPriceList takes no type itself and files
        // the choice under that of the order. Discarding the order leaves the remembered choice in
        // place.
        RestOrder o = order(QStringLiteral("pick"), {});
        o.type = type;
        rest->put(o);
        rest->setPriceList(QStringLiteral("pick"), QString::fromLatin1(list));
        rest->discard(QStringLiteral("pick"));
    }
};

TEST_F(RestaurantPricingTest, ListsOfferedAndRememberedPerType)
{
    // The default comes first for each type, even though its own orderTypes name only delivery.
    // The kiosk list is not offered for dine-in although it names no order types, because its
    // channel rules it out.
    EXPECT_EQ(idsOf(rest->listsFor(OrderType::dineIn)), (QStringList{QStringLiteral("pl-house"), QStringLiteral("pl-dine")}));
    EXPECT_EQ(idsOf(rest->listsFor(OrderType::kiosk)), (QStringList{QStringLiteral("pl-house"), QStringLiteral("pl-kiosk")}));
    EXPECT_EQ(idsOf(rest->listsFor(OrderType::takeaway)), (QStringList{QStringLiteral("pl-house"), QStringLiteral("pl-take")}));
    EXPECT_EQ(rest->priceList(QStringLiteral("pl-kiosk"))->name, u"الكشك");
    EXPECT_EQ(rest->priceList(std::nullopt), nullptr);
    EXPECT_EQ(rest->priceList(QStringLiteral("nope")), nullptr);

    // Nothing remembered: the device default.
    EXPECT_EQ(rest->rememberedList(OrderType::dineIn).value_or(QString()), u"pl-house");
    remember(OrderType::dineIn, "pl-dine");
    EXPECT_EQ(rest->rememberedList(OrderType::dineIn).value_or(QString()), u"pl-dine");
    // The choice is also written to the stored preferences, keyed by the type's text name.
    EXPECT_EQ(rows::textAt(rows::field(*stored("rest.prefs"), "listByType"), "dine_in"), u"pl-dine");
    // A list remembered for a type that no longer offers it.
    remember(OrderType::kiosk, "pl-dine");
    EXPECT_EQ(rest->rememberedList(OrderType::kiosk).value_or(QString()), u"pl-house");

    // The dine-in list stops serving dine-in: new dine-in orders fall back.
    Json setup = pricingSetup();
    // Index 1 is pl-dine in pricingSetup.
    setup["priceLists"][1]["orderTypes"] = Json::array({"takeaway"});
    office.state().restaurant.setup = setup;
    await(rest->refreshSetup());
    EXPECT_EQ(rest->rememberedList(OrderType::dineIn).value_or(QString()), u"pl-house");
    // The saved choice survives. Only rememberedList falls back, by checking on reading whether
    // the type still offers the list.
    EXPECT_EQ(rest->listByType().at(QStringLiteral("dine_in")), u"pl-dine");
}

TEST_F(RestaurantPricingTest, BaseAndMenuPrices)
{
    // Both types get a remembered list that differs from the device default, so a price taken from
    // the wrong source shows up in the cases below.
    remember(OrderType::takeaway, "pl-take");
    remember(OrderType::dineIn, "pl-dine");
    RestOrder dine = order(QStringLiteral("D"), {});
    dine.type = OrderType::dineIn;
    dine.priceListId = QStringLiteral("pl-dine");
    rest->put(dine);
    RestOrder plain = order(QStringLiteral("P"), {});
    rest->put(plain);

    // `order` points at the local orders above, and null means no order. An empty `qty` gives the
    // price without a quantity tier, and an empty `type` counts as takeaway when there is no
    // order.
    struct Case {
        const char* what;
        const char* product;
        const RestOrder* order;
        std::optional<Dec> qty;
        std::optional<OrderType> type;
        const char* price;
    };
    const Case cases[] = {
        {"no order, no type: the takeaway list", "p-water", nullptr, std::nullopt, std::nullopt, "1.25"},
        {"no order, dine-in: its remembered list", "p-juice", nullptr, std::nullopt, OrderType::dineIn, "6"},
        {"a product the list lacks: catalogue price", "p-bread", nullptr, std::nullopt, OrderType::dineIn, "3"},
        {"the order's list and a quantity tier", "p-juice", &dine, Dec::of(3), std::nullopt, "5"},
        {"under the tier", "p-juice", &dine, Dec::of(2), std::nullopt, "6"},
        {"an order without a list: the device default", "p-water", &plain, std::nullopt, OrderType::dineIn, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rest->basePrice(product(c.product), c.order, c.qty, c.type), Dec::parse(QString::fromLatin1(c.price)))
            << c.what;

    // Menu cards show the one-piece price of the order's list, or the type's.
    EXPECT_EQ(rest->menuPrice(product("p-juice"), QStringLiteral("D")), u"6.00");
    // Order P exists but has no list, so the device default's 1.00 wins over the 1.25 of the
    // remembered takeaway list.
    EXPECT_EQ(rest->menuPrice(product("p-water"), QStringLiteral("P"), OrderType::takeaway), u"1.00");
    // An unknown order id is treated like no order, so the type's remembered list applies.
    EXPECT_EQ(rest->menuPrice(product("p-water"), QStringLiteral("gone"), OrderType::takeaway), u"1.25");
    // Nothing is remembered for kiosk, so pl-house is used. It has no juice, which leaves the
    // catalogue's 7.25 and not the 6.50 of pl-kiosk.
    EXPECT_EQ(rest->menuPrice(product("p-juice"), std::nullopt, OrderType::kiosk), u"7.25");
}

TEST_F(RestaurantPricingTest, WhetherAListMustStillBeChosen)
{
    RestOrder o = order(QStringLiteral("L"), {});
    // A device default exists.
    EXPECT_FALSE(rest->needsPriceList(nullptr, OrderType::dineIn));
    EXPECT_FALSE(rest->needsPriceList(&o));

    office.state().restaurant.setup = pricingSetup(/*withDefault=*/false);
    await(rest->refreshSetup());
    EXPECT_TRUE(rest->needsPriceList(nullptr, OrderType::dineIn));
    EXPECT_TRUE(rest->needsPriceList(&o));
    // This order was never put into `rest`: the answer depends on the object passed in, so setting
    // the field here is enough.
    o.priceListId = QStringLiteral("pl-dine");
    EXPECT_FALSE(rest->needsPriceList(&o));
    // With no order to look at, a list remembered for the type also settles the question.
    remember(OrderType::dineIn, "pl-dine");
    EXPECT_FALSE(rest->needsPriceList(nullptr, OrderType::dineIn));

    // Required, but the setup has no lists at all.
    Json none = pricingSetup(false);
    // The requirement applies only while there is something to choose from, so an empty array
    // lifts it.
    none["priceLists"] = Json::array();
    office.state().restaurant.setup = none;
    await(rest->refreshSetup());
    EXPECT_FALSE(rest->needsPriceList(nullptr, OrderType::takeaway));
}

TEST_F(RestaurantPricingTest, ChangingTheListRepricesOnlyNewCatalogueItems)
{
    // Four items cover the cases: juice reaches the tier of three, coffee is not in the list but
    // has a paid option, one item is held, and one names a product outside the catalogue. The last
    // two must keep their price of 10.
    RestItem juice = item(QStringLiteral("juice"), QStringLiteral("p-juice"));
    juice.qty = Dec::of(3);
    RestItem coffee = item(QStringLiteral("coffee"), QStringLiteral("p-coffee"));
    // The 9 on the item deliberately differs from the 2 in the setup, to show which of them
    // repricing uses.
    coffee.modifiers = {Json{{"modifierId", "m-shot"}, {"groupId", "g-extra"}, {"nameAr", "شوت"}, {"price", "9"}, {"qty", 2}}};
    RestItem held = item(QStringLiteral("held"), QStringLiteral("p-juice"));
    held.status = QStringLiteral("held");
    RestItem gone = item(QStringLiteral("gone"), QStringLiteral("p-retired"));
    RestOrder o = order(QStringLiteral("L"), {juice, coffee, held, gone});
    o.type = OrderType::dineIn;
    rest->put(o);

    rest->setPriceList(QStringLiteral("L"), QStringLiteral("pl-dine"));
    RestOrder after = *rest->byLocal(QStringLiteral("L"));
    EXPECT_EQ(after.priceListId.value_or(QString()), u"pl-dine");
    EXPECT_EQ(after.items[0].unitPrice, Dec::of(5));
    EXPECT_EQ(after.items[0].lineTotal, Dec::of(15));
    // 32 plus two shots at the option's price of 2.
    EXPECT_EQ(after.items[1].unitPrice, Dec::of(36));
    // Repricing reads the option's price from the setup but leaves the item's own modifier data,
    // including its 9, as it was.
    EXPECT_EQ(after.items[1].modifiers, coffee.modifiers);
    for (int k : {2, 3}) {
        EXPECT_EQ(after.items[k].unitPrice, Dec::of(10)) << k;
        EXPECT_EQ(after.items[k].lineTotal, Dec::of(10)) << k;
    }
    EXPECT_EQ(rest->listByType().at(QStringLiteral("dine_in")), u"pl-dine");
    // The new list is saved with the order's stored row, not just held in memory.
    EXPECT_EQ(rows::textAt(stored("rest.orders")->at(0), "priceListId"), u"pl-dine");

    // No list: the order takes the device default, the type keeps its choice.
    rest->setPriceList(QStringLiteral("L"), std::nullopt);
    after = *rest->byLocal(QStringLiteral("L"));
    EXPECT_FALSE(after.priceListId);
    // The default list has no juice, so the catalogue price returns: 3 × 7.25 = 21.75.
    EXPECT_EQ(after.items[0].lineTotal, Dec::parse(QStringLiteral("21.75")));
    EXPECT_EQ(rest->listByType().at(QStringLiteral("dine_in")), u"pl-dine");

    // An unknown order id is ignored without an error, and no order is created for it.
    rest->setPriceList(QStringLiteral("missing"), QStringLiteral("pl-take"));
    EXPECT_FALSE(rest->byLocal(QStringLiteral("missing")));
}

TEST_F(RestaurantPricingTest, TheListIsFixedOnceTheOrderIsSent)
{
    rest->put(order(QStringLiteral("Q"), {item(QStringLiteral("q1"), QStringLiteral("p-juice"))}));
    // The create call meets a server error, yet Q counts as sent from then on. K is locked for
    // another reason: it already carries a server id.
    office.script(QStringLiteral("/v1/orders"), FakeReply::error(503, QStringLiteral("server.busy")));
    rest->op(QStringLiteral("create"), QStringLiteral("Q"), Json{{"keys", keys({"q1"})}});
    RestOrder known = order(QStringLiteral("K"), {});
    known.id = QStringLiteral("o-1");
    rest->put(known);
    for (const char* local : {"Q", "K"}) {
        try {
            rest->setPriceList(QString::fromLatin1(local), QStringLiteral("pl-take"));
            ADD_FAILURE() << local;
        } catch (const PosError& e) {
            EXPECT_EQ(e.code(), u"order.price_list_locked");
            EXPECT_EQ(e.messageAr(), u"قائمة الأسعار ثابتة بعد إرسال الطلب. ابدأ طلبًا جديدًا لقائمة أخرى.");
            EXPECT_EQ(e.messageEn(), u"The price list is fixed once the order is sent. Start a new order for another list.");
        }
        EXPECT_FALSE(rest->byLocal(QString::fromLatin1(local))->priceListId) << local;
    }
    // A refused change must not be remembered for the type either.
    EXPECT_FALSE(rest->listByType().contains(QStringLiteral("takeaway")));
}

TEST_F(RestaurantPricingTest, SoldOutGoesThroughTheBackOffice)
{
    // Each change tells the listeners (the till's background work may tell
    // them more besides, so each call is counted on its own).
    const auto notifies = [&](QCoro::Task<void> change) {
        const int before = restNotifications;
        await(std::move(change));
        return restNotifications > before;
    };
    EXPECT_TRUE(notifies(rest->setSoldOut(QStringLiteral("p-juice"), true)));
    EXPECT_TRUE(notifies(rest->setSoldOut(QStringLiteral("p-water"), true)));
    EXPECT_EQ(rest->soldOut(), (QSet<QString>{QStringLiteral("p-juice"), QStringLiteral("p-water")}));
    EXPECT_TRUE(notifies(rest->setSoldOut(QStringLiteral("p-water"), false)));
    EXPECT_EQ(rest->soldOut(), QSet<QString>{QStringLiteral("p-juice")});
    // The office records availability, the reverse of sold out: marking juice sold out logs
    // "available p-juice false".
    EXPECT_EQ(office.state().restaurant.log.filter(QStringLiteral("available")),
              (QStringList{QStringLiteral("available p-juice false"), QStringLiteral("available p-water false"),
                           QStringLiteral("available p-water true")}));
    EXPECT_EQ(office.lastRequest().bearer(), controller->session()->token);

    // Refused: the server's code, nothing changes.
    office.scriptOnce(QStringLiteral("/v1/menu-items/availability"),
                      FakeReply::error(404, QStringLiteral("product.not_found")));
    EXPECT_EQ(refusal(rest->setSoldOut(QStringLiteral("p-bread"), true)).code(), u"product.not_found");
    // The network fails during the call, then the till is offline.
    office.script(QStringLiteral("/v1/menu-items/availability"), FakeReply::dropped());
    // The dropped connection is reported with the same code as being offline, and it also switches
    // the controller to offline.
    EXPECT_EQ(refusal(rest->setSoldOut(QStringLiteral("p-bread"), true)).code(), u"pos.online_required");
    EXPECT_FALSE(controller->online());
    // Emptied so that the check below sees only the next call, which must be refused on the till
    // without sending a request.
    office.clearRequests();
    EXPECT_EQ(refusal(rest->setSoldOut(QStringLiteral("p-juice"), false)).code(), u"pos.online_required");
    EXPECT_TRUE(office.requests().isEmpty());
    EXPECT_EQ(rest->soldOut(), QSet<QString>{QStringLiteral("p-juice")});
}

TEST_F(RestaurantPricingTest, SoldOutNeedsSomeoneSignedIn)
{
    controller->lock();
    // With the till locked the call fails before it reaches the office, so both the office log and
    // the local sold-out set stay empty.
    EXPECT_EQ(refusal(rest->setSoldOut(QStringLiteral("p-juice"), true)).code(), u"auth.session_expired");
    EXPECT_TRUE(office.state().restaurant.log.filter(QStringLiteral("available")).isEmpty());
    EXPECT_TRUE(rest->soldOut().isEmpty());
}

} // namespace
} // namespace pos::test
